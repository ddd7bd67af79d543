#pragma once
// One workspace of the console: signed out, signing in or signed in, what its
// sign-in form holds, the robots the cloud listed and which of them is
// chosen, its agent, and the stored entry it stands for.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "model/robotconnection.h"
#include "model/signindata.h"

class ConsoleModel;
class ProcHandler;
struct RobotInfo;

class WorkspaceSession : public QObject
{
    Q_OBJECT
public:
    enum class State { SignedOut, SigningIn, SignedIn };
    Q_ENUM(State)

    explicit WorkspaceSession(ConsoleModel *console);
    ~WorkspaceSession() override;

    ConsoleModel *console() const { return m_console; }
    State state() const { return m_state; }
    bool isSignedIn() const { return m_state == State::SignedIn; }
    bool isCurrent() const;
    // "Workspace" until the cloud names it.
    const QString &name() const { return m_name; }

    // What the sign-in form holds.
    const SignInData &form() const { return m_form; }
    void setForm(const SignInData &form);
    bool isFormComplete() const;

    // The sign-in data of the last attempt, until sign-out.
    bool hasCredentials() const { return m_credentials.has_value(); }
    SignInData credentials() const { return m_credentials.value_or(SignInData()); }
    // The credentials entry this workspace stands for: the one it was
    // restored from, or the host it last signed in as.
    const QString &storedName() const { return m_storedName; }
    // Robots to connect once the cloud lists them, and those connected in this run.
    const QList<QString> &rememberedRobots() const { return m_remembered; }

    // The robots in the order the cloud first listed them.
    bool hasRobotList() const { return m_hasRobotList; }
    const QList<RobotConnection *> &robots() const { return m_robots; }
    RobotConnection *robot(const QString &id) const { return m_byId.value(id, nullptr); }
    int indexOf(const RobotConnection *robot) const;

    // The robot whose page is shown for this workspace; an empty id, the
    // workspace's own page (the sign-in form, or "no robots" once signed in).
    const QString &selectedRobotId() const { return m_selectedRobotId; }
    RobotConnection *selectedRobot() const { return robot(m_selectedRobotId); }
    // Its last sign-in failed, and the user has not looked at the workspace since.
    bool needsAttention() const { return m_signInFailed; }

    // Lines that came while the workspace was not on display; 0: no badge.
    int badgeCount() const { return m_badge; }

    // What the workspace's menu and form offer now.
    bool canSignIn() const { return m_state != State::SigningIn && isFormComplete(); }
    bool canSignOut() const { return m_state == State::SignedIn; }
    bool canRemove() const { return m_state != State::SignedIn; }

    // Signs in with the form; false when refused (the host is another
    // workspace's) or already under way.
    bool signIn();
    // Ends every robot and the agent; the form keeps the data last used.
    void signOut();

    void selectRobot(const QString &id);
    // Connects an offline robot (a running one is only chosen); false when
    // the robot is unknown or the connection was refused.
    bool connectRobot(const QString &id);
    void disconnectRobot(const QString &id);
    void connectAll();
    void disconnectAll();
    // Sets the robot's lock mode (its marker file); true when the robot runs
    // and takes the mode only when restarted.
    bool setRobotLocked(const QString &id, bool locked);
    // Disconnects and connects the robot again, remembered as it was.
    void restartRobot(const QString &id);
    void clearRobotLog(const QString &id);

signals:
    void stateChanged(WorkspaceSession::State state);
    void nameChanged(const QString &name);
    void formChanged();
    void credentialsChanged();
    // The robot list is replaced as a whole (the first list, sign-out).
    void robotsAboutToBeReset();
    void robotsReset();
    // Robots appended by a later list.
    void robotsAdded(int first, int count);
    // A robot left out of, or back in, the latest list.
    void robotListedChanged(RobotConnection *robot);
    void selectionChanged(const QString &robotId);
    void badgeChanged(int count);
    // A connection began, or a running robot was chosen to connect: its log is the page to show.
    void connectStarted(RobotConnection *robot);
    void robotConnected(RobotConnection *robot);
    // A connected robot's runner ended without the user asking (see
    // RobotConnection::isDrop); `lastError` from its log just before.
    void robotDropped(RobotConnection *robot, const QString &lastError);
    void attentionChanged(bool needed);

private:
    friend class ConsoleModel;

    void setState(State state);
    void setName(const QString &name);
    void setCredentials(const SignInData &data);
    void restoreFrom(const QString &storedName, const SignInData &form, const QList<QString> &robots);
    // The host a sign-in goes to: the stored entry when the typed host names
    // it, else the typed host in lower case.
    QString signInHost(const QString &typed) const;
    bool hostTakenByOther(const QString &host);
    bool startRunner(ProcHandler *runner, const SignInData &data, const QStringList &flags);
    void wireSignInRunner(ProcHandler *runner);
    void wireRobotRunner(RobotConnection *robot, ProcHandler *runner);
    void endSignIn(const QString &text);
    void setSignInFailed(bool failed);
    // What is on display in a console on screen has been seen: the drop of the
    // robot shown, the failed sign-in of the workspace shown.
    void seen();
    void robotsListed(const QList<RobotInfo> &robots, RobotConnection *from);
    void startAgent();
    void lineFrom(RobotConnection *robot, const QString &time, const QString &level, const QString &msg);
    void clearUnread(RobotConnection *robot);
    // Ends a robot's runner and session; `forget` also drops it from the
    // remembered robots (and the file), as a user's disconnection does. A
    // drop keeps the session and the log, which gets `why`.
    void endConnection(RobotConnection *robot, bool forget,
                       RobotConnection::Ending how = RobotConnection::Ending::Asked, const QString &why = QString());
    void storeRemembered(const QString &host);
    void runnerUnavailable(RobotConnection *robot);
    void clearRobots();
    void release(QPointer<ProcHandler> &handler);
    void releaseChildren();
    // Quitting: every child ends, nothing is forgotten.
    void endAll();
    QList<ProcHandler *> children() const;
    void becameCurrent();

    ConsoleModel *m_console;
    State m_state = State::SignedOut;
    QString m_name;
    SignInData m_form;
    std::optional<SignInData> m_credentials;
    QString m_storedName;
    QList<QString> m_remembered;
    bool m_hasRobotList = false;
    QList<RobotConnection *> m_robots;
    QHash<QString, RobotConnection *> m_byId;
    int m_unreadTotal = 0;
    QString m_selectedRobotId;
    int m_badge = 0;
    QPointer<ProcHandler> m_signInRunner;
    QPointer<ProcHandler> m_agent;
    bool m_agentStarted = false;
    bool m_signInFailed = false;
};
