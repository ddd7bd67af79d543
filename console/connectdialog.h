#pragma once
// The connection console: the program's main window and the controller of its
// workspaces, sign-ins, robots and logs. Its implementation is split by concern:
//   connectdialog.cpp     construction, records, notices and questions
//   consolelayout.cpp     the window form and the session pages
//   workspaces.cpp        adding, selecting, signing in/out and removing workspaces
//   robots.cpp            robot lists, connecting, disconnecting, lock mode, exit
//   logpanel.cpp          log lines, unread badges, search, clearing, log folders
//   keyboard.cpp          names for screen readers, shortcuts, tab order, focus after actions

#include <QDialog>
#include <QFont>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "records.h"

struct StoreResult;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class QTreeView;
class QTreeWidgetItem;
class ProcHandler;
class TreeItem;
class TreeWidget;

namespace Ui { class ConnectDialog; }

class ConnectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectDialog(QWidget *parent = nullptr);
    ~ConnectDialog() override;

    // The notice ("OK") and question ("Yes"/"No") dialogs; kind 0 error, 1 info, 2 warning.
    QDialog *showNotice(int kind, const QString &title, const QString &text);
    void askQuestion(int kind, const QString &title, const QString &text, std::function<void(bool)> callback);

    // The cloud domain that completes a bare workspace name ("acme" -> "acme.carrowvane.cloud").
    static QString cloudDomain();

    // Read access for the tray and the tests.
    Workspace *workspaceById(const QString &id) const;
    Workspace *currentWs() const { return currentWorkspace; }
    const QList<QString> &workspaceIds() const { return workspaceOrder; }
    bool isDialogOpen() const { return dialogOpen; }
    static bool isRobotLocked(const QString &robotId);
    static QString lockDirectory();
    // The robot's lock marker: its id encoded into one file name of the lock folder.
    static QString lockMarkerPath(const QString &robotId);
    // The robot's log folder, or an empty string when a name would lead outside the logs folder.
    static QString logFolder(const QString &workspaceName, const QString &robotName);

    // Gives the keyboard focus to a robot's log when it is the log on display
    // (after the user connected it); the row code calls it too.
    void focusLog(Session *s);

signals:
    void connected(QString workspace);
    void minimizeToTray();

public slots:
    void exit();
    void doHide();

private slots:
    void handleConnect(Session *ws, QString robotId);
    Workspace *addConnect(int insertIndex);
    Workspace *addConnect();
    void handleWSClicked(QString id);
    void receivedLog(Session *s, QString time, QString level, QString msg);
    void authFailed(Session *s);
    void robotSelected(Session *s, RobotInfo *robot);
    void robotsListed(Session *s, QList<RobotInfo *> robots);
    void robotSelectionChanged(Workspace *ws);
    void robotConnected(Session *s, RobotInfo *robot);
    void doOpenLogs(Session *s);
    void doClearLogs(Session *s);
    void doLockRobot(Session *s, bool locked);
    void doDisconnect(Session *s, bool exiting);
    void doConnectRobot(Session *s, QString id, QModelIndex index);
    void robotExited(Session *s, int exitCode, QProcess::ExitStatus exitStatus);

private:
    friend class ConsoleTestAccess;   // tests drive private slots through it

    // construction and layout
    void setupForm();
    void restoreWorkspaces(bool autoStart);
    Session *buildSessionPanel(Workspace *workspace, std::unique_ptr<RobotInfo> robot,
                               const QModelIndex &headerIndex, const QModelIndex &robotIndex);
    // A session's pages, one function each; all but the sign-in page are
    // built when first asked for.
    QWidget *newPage();
    void buildSignInPage(Session *s);
    void buildLogPage(Session *s);
    void buildNoRobotsPage(Session *s);
    void buildOfflinePage(Session *s);
    void showPage(QWidget *page);
    void showTree(TreeWidget *tree);

    // workspaces
    void removeWorkspace(Workspace *workspace, bool forget);
    void signOut(const QModelIndex &header, Workspace *workspace);
    void startRunner(Session *session, const QString &workspace, const QString &identity, const QString &password);
    void validateField(Session *session, QLineEdit *field);
    void completeWorkspace();
    void confirmRemove(Workspace *workspace);
    // Ends a session's children and releases it once the current event is done.
    void retireSession(Session *session);
    // Detaches a handler from the console, ends its child and deletes it once the child is gone.
    void releaseHandler(ProcHandler *handler, Session *session);
    // A sign-in that can go no further: the Sign In button returns to idle and a notice says why.
    void endSignIn(Session *session, const QString &text);
    // The runner could not be started: the sign-in ends, a robot's attempt is over.
    void runnerUnavailable(Session *session);
    // Hosts are names in the DNS: one workspace whatever the letter case.
    static QString hostKey(const QString &host) { return host.toLower(); }
    // The host a session signs in as: its workspace's stored entry when the
    // typed host names it, else the typed host in lower case.
    static QString signInHost(const Workspace *workspace, const QString &typed);
    // Removes the stored entry once every one of `children` has ended (so no
    // runner still signing in can write it back), unless a workspace of the
    // console stands for it by then.
    void forgetWhenEnded(const QString &storedName, const QList<QPointer<ProcHandler>> &children);
    bool isStoredNameInUse(const QString &storedName) const;
    // A change the credentials file did not take (the store has logged it):
    // one notice names the file and the reason, however many fail at once.
    void reportStoreFailure(const StoreResult &result);
    // The workspace's name on its button, tool tip and the panel heading.
    void showWorkspaceName(Workspace *ws);
    // The application's arguments, or the ones a test put in their place.
    static QStringList startArguments();
    static inline std::optional<QStringList> argumentsForTesting;

    // robots and logs
    void connectAll(Workspace *ws);
    void disconnectAll(Workspace *ws);
    TreeItem *rowOf(const Session *s) const;
    TreeItem *rowOf(Workspace *ws, const QModelIndex &index) const;
    void findInLog(Session *s, QLineEdit *searchField, bool backward = false);
    // A log view is built only for the log on display (or when asked for),
    // filled from the session's store and left as the last one was.
    void fillLogView(Session *s, QPlainTextEdit *view);
    void logPageShown(Session *s);
    // Keeps how the view was left and lets the page go.
    void releaseLogPage(Session *s);
    Session *logPageOwner(const QWidget *page) const;
    // Clear and select one item; the selection handler runs even when the
    // item was already the selection.
    void selectOnly(Workspace *ws, QTreeWidgetItem *item);
    QTreeWidgetItem *itemOf(const Session *s) const;
    QTreeWidgetItem *headerItemOf(const Workspace *ws) const;
    void wireRobotRow(Workspace *ws, Session *listing, TreeItem *row, const QString &id);
    // Makes or removes the robot's lock marker. When that fails the row's
    // entry goes back to the real state and the user is told; false then.
    bool applyLock(const QString &id, bool locked, TreeItem *row);

    Session *currentSession() const;

    // keyboard and screen readers
    void setupKeyboard();
    // The tab order follows the window's visual order; recomputed once per
    // pass of the event loop after the window's widgets changed.
    void scheduleTabOrder();
    void applyTabOrder();
    // The workspace button's accessible name (the workspace's name) and
    // description (its unread count).
    void describeWorkspace(Workspace *ws);
    QLineEdit *searchFieldOf(Session *s) const;
    void focusSearch();
    void findAgain(bool backward);
    // After the user switched to a workspace: its selected robot, or its form.
    void focusWorkspace(Workspace *ws);
    // After the user added a workspace: its first field.
    void focusSignIn(Workspace *ws);

    std::unique_ptr<Ui::ConnectDialog> ui;
    QFont regularFont;
    QFont boldFont;
    Workspace *currentWorkspace = nullptr;
    // The console owns every workspace from addConnect until removeWorkspace.
    std::map<QString, Workspace *> workspacesById;
    QMap<QString, Workspace *> workspacesByHost;
    QList<QString> workspaceOrder;
    bool dialogOpen = false;
    // The children's own notices ("already connected"): one open at a time.
    QPointer<QDialog> childNotice;
    QPointer<QDialog> storeNotice;
    // The page and the tree on display.
    QPointer<QWidget> shownPage;
    QPointer<QTreeView> shownTree;
    QPointer<QWidget> titlebar;
    QPointer<QPushButton> addWorkspaceButton;
    bool tabOrderPending = false;
};
