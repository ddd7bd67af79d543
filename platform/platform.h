#pragma once
// Operating-system specifics behind one small interface. The parts that can be
// computed (command lines, registry values, desktop-entry text) are pure
// functions so that tests on any platform cover every branch's logic.

#include <QString>
#include <QStringList>

class QProcess;

namespace platform {

// ---- Sibling executables -------------------------------------------------
enum class Sibling { Runner, Agent };

// File name of a sibling executable on this platform
// ("carrowvane-runner.exe" on Windows, "carrowvane-runner" elsewhere).
QString siblingFileName(Sibling which);

// Folders searched for the siblings, in order: the program's own folder, then
// the folders of PATH. The current working directory is never searched.
QStringList siblingSearchDirs();
// Tests replace the search folders; an empty list restores the default.
void setSiblingSearchDirsForTesting(const QStringList &dirs);

// Absolute path of the sibling's executable, or an empty string when none of
// the search folders holds one.
QString findSibling(Sibling which);

// ---- Forcing a child to end ----------------------------------------------
// Ends the child that `process` runs: QProcess::kill, then on Windows the
// synchronous "taskkill /F /pid N". Never signals id 0 or a negative id.
void forceKill(QProcess *process);
// The taskkill command line for a process id (Windows form; pure).
QString taskkillCommand(qint64 pid);

// ---- Auto-start ----------------------------------------------------------
// Per-platform entry that starts the program at login with "--auto-start".
// Linux: XDG autostart desktop entry; macOS: launch-agent property list;
// Windows: value in the per-user Run key.
bool isAutoStartEnabled(const QString &appName);
void setAutoStart(const QString &appName, const QString &executablePath);
void unsetAutoStart(const QString &appName);

// Pure helpers behind the above.
QString windowsRunValue(const QString &executablePath);       // "\"C:\\x\\y.exe\" --auto-start"
QString desktopEntryText(const QString &templateText, const QString &executablePath);
QString launchAgentText(const QString &templateText, const QString &label, const QString &executablePath);
QString desktopExecQuote(const QString &arg);                  // quoting rules of the desktop-entry Exec key
QString autoStartFilePath(const QString &appName);             // Linux/macOS file the entry lives in

} // namespace platform
