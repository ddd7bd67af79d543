#pragma once
// One robot of a workspace as the console knows it: listed by the cloud,
// offline, connecting or connected through a runner of its own, its lock
// mode, its log and the lines nobody has read yet.

#include <QObject>
#include <QPointer>
#include <QString>

#include "model/logstore.h"
#include "model/signindata.h"

class ProcHandler;
class WorkspaceSession;

class RobotConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { Offline, Connecting, Connected };
    Q_ENUM(State)
    // Why a connection ends: the user asked (disconnect, sign-out, remove,
    // restart, quit), or its runner ended by itself (a crash, a kill, the network).
    enum class Ending { Asked, RunnerEnded };

    // A connection that ends is a drop only when the robot was connected and
    // nobody asked: that is what the user must hear of.
    static bool isDrop(State before, Ending how) { return before == State::Connected && how == Ending::RunnerEnded; }

    RobotConnection(const QString &id, const QString &name, WorkspaceSession *workspace);
    ~RobotConnection() override;

    WorkspaceSession *workspace() const { return m_workspace; }
    const QString &id() const { return m_id; }
    // As the cloud listed it; a name that cannot be shown as it is
    // (empty, a line break, direction controls) is shown by the view its own way.
    const QString &name() const { return m_name; }
    // False once a later robot list of the workspace left the robot out.
    bool isListed() const { return m_listed; }

    State state() const { return m_state; }
    bool isOffline() const { return m_state == State::Offline; }

    // The lock mode asked for: the marker file is there (the menu reads "Unlock").
    bool isLockRequested() const;
    // The lock mode in effect, as the row's lock icon shows it: a robot keeps
    // the mode it was started with until it is connected again.
    bool isLockShown() const { return m_lockShown; }

    // Lines that came while the robot's log was not on display.
    int unreadCount() const { return m_unread; }

    const LogStore &log() const { return m_log; }

    // Options of the next connection (the offline page's boxes). Like the log,
    // they start afresh when a connection ends.
    bool doNotAttach() const { return m_doNotAttach; }
    void setDoNotAttach(bool on) { m_doNotAttach = on; }
    bool sendCrashDump() const { return m_sendCrashDump; }
    void setSendCrashDump(bool on) { m_sendCrashDump = on; }

    // Its connection dropped: it keeps its session and log (the log says what
    // happened) until it is connected again or its workspace signs out.
    bool hasDropped() const { return m_dropped; }
    // The drop still wants the user's eye: until its log has been on screen or
    // it is connected again.
    bool needsAttention() const { return m_attention; }
    // The message of the last error line of its log (the newest lines only); empty without one.
    QString lastError() const;

    // What the robot's menu offers now.
    bool canConnect() const { return m_state == State::Offline; }
    bool canDisconnect() const { return m_state != State::Offline; }
    bool canClearLog() const { return m_state != State::Offline; }

    // The sign-in data its runner was started with.
    const SignInData &signIn() const { return m_signIn; }

    ProcHandler *runner() const;

signals:
    void stateChanged(RobotConnection::State state);
    void lockChanged();
    void unreadChanged(int count);
    // A line as the log keeps it (cut when too long).
    void lineAdded(const QString &line);
    void logCleared();
    // The robot was chosen, connected or disconnected: a connection (a
    // "session") began or ended. Views that kept how they left its log forget it.
    void sessionStarted();
    void sessionEnded();
    void attentionChanged(bool needed);

private:
    friend class WorkspaceSession;

    void setListed(bool listed) { m_listed = listed; }
    void setState(State state);
    void setLockShown(bool shown);
    void addLine(const QString &time, const QString &level, const QString &msg, bool read);
    void clearUnread();
    void clearLog();
    // The robot has a session: it was chosen, or is connecting or connected.
    bool hasSession() const { return m_hasSession; }
    void beginSession();
    void endSession();
    // Offline after a drop (the session and the log stay): wants attention
    // unless its log is before the user's eyes already.
    void markDropped(bool wantsAttention);
    void setAttention(bool needed);
    void clearDropped();

    WorkspaceSession *m_workspace;
    QString m_id;
    QString m_name;
    bool m_listed = true;
    State m_state = State::Offline;
    bool m_lockShown = false;
    int m_unread = 0;
    LogStore m_log;
    bool m_doNotAttach = false;
    bool m_sendCrashDump = true;
    bool m_hasSession = false;
    bool m_dropped = false;
    bool m_attention = false;
    SignInData m_signIn;
    QPointer<ProcHandler> m_runner;
};
