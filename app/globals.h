#pragma once
// Process-wide objects, created by static initialisation before main runs.

#include <QString>

class QSettings;

// Window settings on HOME/AppData/Local/Carrowvane/tray.ini; never destroyed.
extern QSettings *const traySettings;
// Version text shown by the console.
extern const QString appVersion;
// QPushButton style-sheet template with numbered placeholders, filled by QButton.
extern const QString buttonStyleTemplate;
