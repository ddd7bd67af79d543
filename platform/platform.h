#pragma once
// Operating-system specifics behind one small interface. The parts that can be
// computed (command lines, registry values, desktop-entry text) are pure
// functions so that tests on any platform cover every branch's logic.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QProcess;

namespace platform {

// ---- Sibling executables -------------------------------------------------
enum class Sibling { Runner, Agent };

// File name of a sibling executable on this platform
// ("carrowvane-runner.exe" on Windows, "carrowvane-runner" elsewhere).
QString siblingFileName(Sibling which);

// Folders searched for the siblings, in order: the program's own folder, then
// the package's private helper folder beside it (siblingPrivateDirFromProgram),
// then the absolute folders of PATH. The current working directory is never searched.
QStringList siblingSearchDirs();
// The same list for a given program folder and PATH value (pure).
QStringList siblingSearchDirsFor(const QString &programDir, const QString &pathVariable);
// The private helper folder relative to the program's folder, fixed when the
// program is built from its install folders ("../libexec/carrowvane-tray").
QString siblingPrivateDirFromProgram();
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
// Per-user entry that starts the program at login with "--auto-start".
//   Windows: a value named `entryName` in the per-user Run key;
//   Linux:   the XDG autostart desktop entry "<entryName>.desktop", made from
//            `templateText` (a desktop entry);
//   macOS:   the launch agent "<entryName>.plist" in ~/Library/LaunchAgents,
//            made from `templateText` (a property list); `entryName` is the label.
// The templates are passed in, as this layer knows nothing of the resources.
// The results tell whether the store took the change.
bool isAutoStartEnabled(const QString &entryName);
bool setAutoStart(const QString &entryName, const QString &executablePath, const QString &templateText);
bool unsetAutoStart(const QString &entryName);

// Folder of the Linux/macOS entry files; tests point it at a folder of their
// own, an empty string restores the default.
QString autoStartDir();
void setAutoStartDirForTesting(const QString &dir);
// Linux/macOS file the entry lives in (empty on Windows).
QString autoStartFilePath(const QString &entryName);

// Pure helpers behind the above, available on every platform.
// The Run value: the path with backslashes, in double quotes, then " --auto-start".
QString windowsRunValue(const QString &executablePath);
// One argument of a desktop entry's Exec key, quoted where the Exec rules need it
// (before the key-file escaping of backslashes and control characters).
QString desktopExecQuote(const QString &arg);
// The whole desktop entry: the template's lines with LF endings, its Exec line
// replaced by this executable with "--auto-start", plus the keys that let a
// session start it after the tray. An empty template yields a minimal entry.
QString desktopEntryText(const QString &templateText, const QString &entryName,
                         const QString &executablePath);
// The launch-agent property list: the template with Label, Program and
// ProgramArguments filled in; an unreadable template yields the same keys built anew.
QString launchAgentText(const QString &templateText, const QString &label,
                        const QString &executablePath);

} // namespace platform

namespace platform {

// ---- The desktop's notification area -------------------------------------
// Asked of the desktop itself, never of Qt: Qt decides once per process whether
// the D-Bus tray exists, so asking it before the panel is up would keep the
// program off that tray for good.
// A StatusNotifierWatcher on the session bus with a registered host (KDE
// Plasma, GNOME with AppIndicator, Xfce, LXQt, ...).
bool statusNotifierHostRegistered();
// An owner of the X selection "_NET_SYSTEM_TRAY_S<screen>" (an XEmbed tray).
bool xembedTrayOwned();
// Either of the above on Linux; true elsewhere, where the system's own tray is
// always there and Qt asks it every time.
bool desktopTrayPresent();

// Whether the desktop's notifications server reads markup in a notification's
// body (its "body-markup" capability); such a body must carry outside text escaped.
bool notificationsTakeMarkup();

// Calls `callback` (in `context`'s thread, for as long as `context` lives) each
// time a StatusNotifierWatcher appears on the session bus: the panel was
// restarted, and the items it knew are forgotten. A no-op off Linux.
void onStatusNotifierWatcherStarted(QObject *context, std::function<void()> callback);

} // namespace platform
