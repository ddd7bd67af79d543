#pragma once
// Acting on the real program as a person would: xdotool for the mouse and the
// keyboard, ImageMagick's import for screenshots, all on this test's own X server.

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace desktop {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr);
QString xdotool(const QStringList &args);

// Visible windows of a process, and the one whose title matches exactly.
QList<qulonglong> visibleWindows(qint64 pid);
// True when the process shows a window that is not among `before` (a count
// would miss a menu that opens as a balloon or tooltip closes).
bool newWindowOf(qint64 pid, const QList<qulonglong> &before);
qulonglong windowByName(const QString &name, qint64 pid = 0);
QRect geometry(qulonglong window);

// Centre of the system tray's panel (trayer); the program's icon is the only one
// there. Null when no tray is shown. The icon window itself is reparented into the
// panel, where a window search does not find it.
QPoint trayIconCenter();

// What an EWMH window manager says: the ICCCM state ("Normal", "Iconic", or empty
// when unmapped), the active window, the stacking order (bottom first) and the
// work area of the first desktop.
QString wmState(qulonglong window);
qulonglong activeWindow();
// Whether an EWMH window manager has announced itself (_NET_SUPPORTING_WM_CHECK).
bool windowManagerPresent();
QList<qulonglong> stackingOrder();
QRect workArea();

void click(const QPoint &screenPos, int button = 1);
// Presses at `from`, moves to `to` in a few steps and releases: a drag. The
// first motion is a one-pixel nudge toward `to`: a window manager that takes
// a move over starts from there.
void drag(const QPoint &from, const QPoint &to);
void type(const QString &text);
void key(const QString &keys);
bool screenshot(const QString &path);

// The client messages sent to the root window, such as a window manager's
// _NET_WM_MOVERESIZE (xev); what came since the last take.
class RootMessages
{
public:
    RootMessages();
    ~RootMessages();
    QString take();

private:
    QProcess *m_xev;
};

// A process's children, and whether a process lives (and is not a zombie).
QList<qint64> childrenOf(qint64 pid);
bool alive(qint64 pid);

// The runner child of the program `appPid` that holds a robot (a stand-in
// runner keeps its robot's lock file open); 0 when none does.
qint64 runnerHolding(qint64 appPid, const QString &runtimeDir, const QString &host, const QString &robotId);

// A region of the screen as it shows now; null when it cannot be taken.
QImage grab(const QRect &area);

// What a screen reader reads of a process (tests/support/atspi_dump.py): its
// accessibility tree as JSON, empty when it cannot be read. The program must
// run with accessibilityEnvironment().
QJsonObject accessibilityTree(qint64 pid);
QProcessEnvironment accessibilityEnvironment();
// The nodes of a tree, depth first, that `match` accepts.
QList<QJsonObject> accessibleNodes(const QJsonObject &root, const std::function<bool(const QJsonObject &)> &match);

// Polls until the condition holds or the time runs out, keeping events flowing.
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

// The demo cloud as the whole-program tests use it, and places inside the
// console window, from its top-left corner.
inline const QString kHost = QStringLiteral("acme.carrowvane.cloud");
inline const QString kIdentity = QStringLiteral("demo@carrowvane.cloud");
inline const QString kPassword = QStringLiteral("carrowvane");
inline const QString kInvoiceBot = QStringLiteral("6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01");
inline const QString kConsoleTitle = QStringLiteral("Carrowvane Connect");
inline const QPoint kWorkspaceField(596, 293);
inline const QPoint kFirstRobotRow(146, 166);
// Entries of a robot row's menu, from the point where it was opened.
inline const QPoint kMenuConnect(40, 10);
inline const QPoint kMenuDisconnect(40, 76);

// Waits until the program with process id `pid` has signed in to the demo
// workspace: the runner remembered it in the credentials file, and the
// workspace's agent, which follows the robot list, runs.
bool signedInToDemo(qint64 pid, int timeoutMs = 20000);

// Types the demo account into the console's sign-in form (the bare workspace
// name, which Return completes) and presses Return, which signs in.
void typeSignIn(const QRect &console);
// The same with the keyboard alone, from the Workspace field.
void typeSignInFields();

// Connects a robot from its row's menu, trying again until `connected` holds
// (the robot list follows a sign-in); false when it never does.
bool connectFromRowMenu(const QPoint &row, const std::function<bool()> &connected, int timeoutMs = 30000);

// Fields of a node of accessibilityTree().
QString accessibleRole(const QJsonObject &node);
QString accessibleName(const QJsonObject &node);
QString accessibleDescription(const QJsonObject &node);
bool accessibleShowing(const QJsonObject &node);

// Where a whole-program test keeps things: the stand-ins' runtime folder
// (their robot lock files) and the screenshots.
struct TestPlaces
{
    QString runtimeDir;
    QString shots;
};
// Points the stand-ins at a runtime folder in the test's HOME, with a log
// line every 300 ms; screenshots go to CV_SCREENSHOT_DIR, else HOME/shots.
TestPlaces prepareStandIns();

// Whether a stand-in runner holds the robot: it keeps a lock file locked for
// every robot it has connected, in its runtime folder.
bool robotHeld(const QString &runtimeDir, const QString &host, const QString &robotId);

} // namespace desktop
