#pragma once
// The console's state without its window: the workspaces in the sidebar's
// order, the one on display, which host each signed-in workspace holds, and
// the children (runners and agents) they run.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "model/notice.h"
#include "agent/prochandler.h"

class RobotConnection;
class WorkspaceSession;
struct StoreResult;

class ConsoleModel : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleModel(QObject *parent = nullptr);
    // Ends every child; the stored robots stay as they were.
    ~ConsoleModel() override;

    // The stored workspaces, in the file's order (one empty workspace when
    // there are none); with `autoStart`, each with a password signs in at once.
    void restore(bool autoStart);

    const QList<WorkspaceSession *> &workspaces() const { return m_workspaces; }
    int indexOf(const WorkspaceSession *ws) const;
    WorkspaceSession *current() const;
    void setCurrent(WorkspaceSession *ws);

    // A new, empty workspace at `index` of the sidebar (-1: at the end); it becomes current.
    WorkspaceSession *addWorkspace(int index = -1);
    // Removes the workspace and, once its children have ended, its stored
    // entry. The console always keeps one workspace: removing the last adds a new one.
    void removeWorkspace(WorkspaceSession *ws);

    // The signed-in workspace holding a host (any letter case), or null.
    WorkspaceSession *workspaceByHost(const QString &host) const;

    // Whether the console window is on screen and the one the user works in:
    // what it has on display is then seen (a dropped robot's log, a failed sign-in).
    bool isOnScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);

    // Ends every child (quitting); nothing is forgotten.
    void endAll();

    // How a child's question other than the password is asked; by default a dialog.
    void setPromptHandler(ProcHandler::PromptFn prompt) { m_prompt = std::move(prompt); }

signals:
    void workspaceAdded(WorkspaceSession *ws, int index);
    void workspaceAboutToBeRemoved(WorkspaceSession *ws);
    void currentChanged(WorkspaceSession *ws);
    void notice(const Notice &notice);
    void robotConnected(WorkspaceSession *ws, RobotConnection *robot);

private:
    friend class WorkspaceSession;

    // A new, empty workspace at `index` (-1: at the end), not made current.
    WorkspaceSession *insertWorkspace(int index);
    ProcHandler *newHandler(int kind);
    // Detaches a handler from everyone, ends its child and deletes it once the child is gone.
    void releaseHandler(ProcHandler *handler);
    // A change the credentials file did not take (the store has logged it):
    // one notice names the file and the reason, however many fail at once.
    void reportStore(const StoreResult &result);
    void registerHost(WorkspaceSession *ws, const QString &hostKey);
    void unregisterHost(WorkspaceSession *ws);
    // Forgets the stored entry once every one of `children` has ended (so no
    // runner still signing in can write it back), unless a workspace stands for it by then.
    void forgetWhenEnded(const QString &storedName, const QList<ProcHandler *> &children);

    QList<WorkspaceSession *> m_workspaces;
    QPointer<WorkspaceSession> m_current;
    QMap<QString, WorkspaceSession *> m_hosts;
    ProcHandler::PromptFn m_prompt;
    bool m_onScreen = false;
};
