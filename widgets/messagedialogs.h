#pragma once
// The console's own notice ("OK") and question ("Yes"/"No") dialogs: frameless,
// modal, shown without a nested event loop. Both return at once; the dialog
// deletes itself when it closes.
//
// kind: 0 error, 1 info, 2 warning; any other value shows no icon.

#include <QString>

#include <functional>

class QDialog;
class QFont;

// `onClosed` runs once when the dialog closes, however it closes ("OK", Escape).
QDialog *showNoticeDialog(const QFont &bold, const QFont &regular, int kind,
                          const QString &title, const QString &text,
                          std::function<void()> onClosed = {});

// "Yes" or "No" closes the dialog, runs `onClosed`, then `callback` (if any)
// with true for "Yes". Closing it otherwise (Escape) runs only `onClosed`.
QDialog *askQuestionDialog(const QFont &bold, const QFont &regular, int kind,
                           const QString &title, const QString &text,
                           std::function<void(bool)> callback,
                           std::function<void()> onClosed = {});
