#pragma once
// The console's own notice ("OK") and question ("Yes"/"No") dialogs: frameless,
// modal, shown without a nested event loop. Both return at once; the dialog
// deletes itself when it closes.
// The kind picks the icon; a value outside the enum shows none.

#include <QString>

#include "settings/noticekind.h"

#include <functional>

class QDialog;
class QFont;

// `onClosed` runs once when the dialog closes, however it closes ("OK", Escape).
QDialog *showNoticeDialog(const QFont &bold, const QFont &regular, NoticeKind kind,
                          const QString &title, const QString &text,
                          std::function<void()> onClosed = {});

// "Yes" or "No" closes the dialog, runs `onClosed`, then `callback` (if any)
// with true for "Yes". Closing it otherwise (Escape) runs only `onClosed`.
QDialog *askQuestionDialog(const QFont &bold, const QFont &regular, NoticeKind kind,
                           const QString &title, const QString &text,
                           std::function<void(bool)> callback,
                           std::function<void()> onClosed = {});

// Asks for an answer the user types masked (a password, a secret), in the
// same look, with "OK" and "Cancel"; modal, in a nested event loop. The field
// starts empty. Returns false when the user cancels (Cancel, Escape).
bool askMaskedText(const QFont &bold, const QFont &regular, const QString &title,
                   const QString &label, QString *answer);
