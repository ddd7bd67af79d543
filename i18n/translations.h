#pragma once
// The program's texts in the user's language: its own translations (built
// into the program) and Qt's (for the standard dialogs' buttons and the
// command line's help), English where neither has the language.

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace translations {

// Installs the translations that fit `locale` (its uiLanguages, in order of
// preference) on `app`, which owns them. Returns the language taken, such as
// "de", or an empty text when the program stays in English.
QString install(QCoreApplication *app, const QLocale &locale = QLocale::system());

// Installs the program's texts from one .qm file and Qt's nothing: for the
// test that shows the windows under a made-up language.
bool installFile(QCoreApplication *app, const QString &qmFile);

// The languages the program ships besides English.
QStringList shippedLanguages();

} // namespace translations
