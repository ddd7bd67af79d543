#include "model/workspacesession.h"

#include "model/consolemodel.h"
#include "model/lockmarkers.h"
#include "model/robotconnection.h"
#include "model/signinrules.h"

#include "store/credentialstore.h"
#include "platform/platform.h"
#include "agent/prochandler.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>

#include <utility>

Q_LOGGING_CATEGORY(lcWorkspace, "carrowvane.model.workspace")

namespace {

const char *const kRunnerMissing =
    QT_TRANSLATE_NOOP("WorkspaceSession", "The Carrowvane robot runner could not be started. Please reinstall Carrowvane.");
const char *const kAgentMissing =
    QT_TRANSLATE_NOOP("WorkspaceSession", "The Carrowvane agent could not be started. Please reinstall Carrowvane.");
const char *const kSignInEnded =
    QT_TRANSLATE_NOOP("WorkspaceSession", "The sign-in ended unexpectedly. Please try again.");

QString unnamed()
{
    //: The name a workspace shows until it has signed in
    return WorkspaceSession::tr("Workspace");
}

Notice connectionFailed(const QString &text)
{
    return {NoticeKind::Error, WorkspaceSession::tr("Connection failed"), text, Notice::When::UnlessDialogOpen, QString()};
}

QList<RobotInfo> copied(const QList<RobotInfo *> &robots)
{
    QList<RobotInfo> result;
    result.reserve(robots.size());
    for (const RobotInfo *robot : robots) {
        if (robot)
            result.append(*robot);
    }
    return result;
}

} // namespace

WorkspaceSession::WorkspaceSession(ConsoleModel *console)
    : QObject(console)
    , m_console(console)
    , m_name(unnamed())
{
}

WorkspaceSession::~WorkspaceSession()
{
    releaseChildren();
}

bool WorkspaceSession::isCurrent() const
{
    return m_console->current() == this;
}

void WorkspaceSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void WorkspaceSession::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged(name);
}

void WorkspaceSession::setForm(const SignInData &form)
{
    if (m_form == form)
        return;
    m_form = form;
    emit formChanged();
}

bool WorkspaceSession::isFormComplete() const
{
    return signin::isComplete(m_form.workspace, m_form.identity, m_form.password);
}

void WorkspaceSession::setCredentials(const SignInData &data)
{
    m_credentials = data;
    emit credentialsChanged();
}

void WorkspaceSession::restoreFrom(const QString &storedName, const SignInData &form, const QList<QString> &robots)
{
    m_storedName = storedName;
    m_remembered = robots;
    setForm(form);
}

int WorkspaceSession::indexOf(const RobotConnection *robot) const
{
    return m_robots.indexOf(const_cast<RobotConnection *>(robot));
}

QString WorkspaceSession::signInHost(const QString &typed) const
{
    if (!m_storedName.isEmpty() && typed.compare(m_storedName, Qt::CaseInsensitive) == 0)
        return m_storedName;
    return signin::hostKey(typed);
}

bool WorkspaceSession::hostTakenByOther(const QString &host)
{
    WorkspaceSession *holder = m_console->workspaceByHost(host);
    if (!holder || holder == this)
        return false;
    emit m_console->notice({NoticeKind::Error, tr("Already connected"),
                            tr("This workspace is already connected."), Notice::When::Always, QString()});
    return true;
}

// ---------------------------------------------------------------------------
// Signing in and out
// ---------------------------------------------------------------------------

bool WorkspaceSession::signIn()
{
    if (m_state == State::SigningIn)
        return false;
    const QString host = signInHost(m_form.workspace);
    if (hostTakenByOther(host))
        return false;

    setSignInFailed(false);
    release(m_signInRunner);
    ProcHandler *runner = m_console->newHandler(ProcHandler::Runner);
    m_signInRunner = runner;
    wireSignInRunner(runner);
    // The runner remembers the sign-in under this host: the workspace stands for that entry now.
    m_storedName = host;
    setState(State::SigningIn);
    if (!startRunner(runner, {host, m_form.identity, m_form.password}, {QStringLiteral("-s")}))
        endSignIn(tr(kRunnerMissing));
    return true;
}

bool WorkspaceSession::startRunner(ProcHandler *runner, const SignInData &data, const QStringList &flags)
{
    setCredentials(data);
    runner->SetPassword(data.password);
    // The password travels only on the runner's standard input, when it asks.
    const QStringList arguments = QStringList{QStringLiteral("connect"), QStringLiteral("-i"), data.identity,
                                              QStringLiteral("-w"), data.workspace, QStringLiteral("--stdin"),
                                              QStringLiteral("--remember")}
                                  + flags;
    const QString program = platform::findSibling(platform::Sibling::Runner);
    if (program.isEmpty()) {
        qCWarning(lcWorkspace) << "The robot runner was not found beside this program or on PATH";
        return false;
    }
    runner->Start(program, arguments);
    return true;
}

void WorkspaceSession::wireSignInRunner(ProcHandler *runner)
{
    connect(runner, &ProcHandler::loggedIn, this, &WorkspaceSession::setName);
    connect(runner, &ProcHandler::robotsListed, this, [this, runner](QList<RobotInfo *> robots) {
        if (runner == m_signInRunner)
            robotsListed(copied(robots), nullptr);
    });
    connect(runner, &ProcHandler::authFailed, this, [this, runner] {
        if (runner != m_signInRunner || m_state != State::SigningIn)
            return;
        setState(State::SignedOut);
        setSignInFailed(true);
        emit m_console->notice(connectionFailed(tr("Please check your credentials and try again.")));
    });
    connect(runner, &ProcHandler::onExit, this, [this, runner] {
        // A sign-in whose runner ends before listing the robots can go no further.
        if (runner == m_signInRunner && m_state == State::SigningIn)
            endSignIn(tr(kSignInEnded));
    });
    connect(runner->process(), &QProcess::errorOccurred, this, [this, runner](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && runner == m_signInRunner && m_state == State::SigningIn)
            endSignIn(tr(kRunnerMissing));
    });
}

void WorkspaceSession::endSignIn(const QString &text)
{
    if (m_state != State::SigningIn)
        return;
    setState(State::SignedOut);
    setSignInFailed(true);
    emit m_console->notice(connectionFailed(text));
}

void WorkspaceSession::setSignInFailed(bool failed)
{
    // A failure on display in a console on screen is seen as it happens.
    if (failed && m_console->isOnScreen() && isCurrent())
        failed = false;
    if (m_signInFailed == failed)
        return;
    m_signInFailed = failed;
    emit attentionChanged(failed);
}

void WorkspaceSession::seen()
{
    if (!m_console->isOnScreen() || !isCurrent())
        return;
    setSignInFailed(false);
    if (RobotConnection *r = selectedRobot())
        r->setAttention(false);
}

void WorkspaceSession::signOut()
{
    if (m_state != State::SignedIn)
        return;
    release(m_agent);
    m_agentStarted = false;
    // Every robot with a session ends as if the user disconnected it.
    QList<RobotConnection *> ended;
    for (RobotConnection *robot : std::as_const(m_robots)) {
        if (robot->hasSession())
            ended.append(robot);
    }
    std::sort(ended.begin(), ended.end(),
              [](const RobotConnection *a, const RobotConnection *b) { return a->id() < b->id(); });
    for (RobotConnection *robot : std::as_const(ended))
        endConnection(robot, true);
    release(m_signInRunner);
    m_console->unregisterHost(this);

    const std::optional<SignInData> kept = std::exchange(m_credentials, std::nullopt);
    emit credentialsChanged();
    setName(unnamed());
    clearRobots();
    m_remembered.clear();
    m_selectedRobotId.clear();
    emit selectionChanged(QString());
    if (m_badge != 0) {
        m_badge = 0;
        emit badgeChanged(0);
    }
    // Ready to sign in again with one click.
    if (kept)
        setForm(*kept);
    setState(State::SignedOut);
}

// ---------------------------------------------------------------------------
// The robot list
// ---------------------------------------------------------------------------

void WorkspaceSession::robotsListed(const QList<RobotInfo> &robots, RobotConnection *from)
{
    setSignInFailed(false);
    setState(State::SignedIn);
    m_console->registerHost(this, signin::hostKey(m_credentials ? m_credentials->workspace : m_form.workspace));

    // An empty id cannot be told from the workspace's own page; a second
    // robot under an id already listed is the same row.
    QHash<QString, const RobotInfo *> incoming;
    for (const RobotInfo &robot : robots) {
        if (robot.id.isEmpty())
            continue;
        // One row per id, the first entry's: the row, its log and its folder
        // all name the same robot.
        if (const RobotInfo *first = incoming.value(robot.id)) {
            // (Quoted and escaped by the log: names may hold anything.)
            qCWarning(lcWorkspace) << "The robot list names the robot id" << robot.id
                                   << "more than once; shown is the first entry," << first->name << "not"
                                   << robot.name;
            continue;
        }
        incoming.insert(robot.id, &robot);
    }

    // A robot missing from this list is hidden; one that is back is shown again.
    QSet<QString> existing;
    for (RobotConnection *robot : std::as_const(m_robots)) {
        const bool listed = incoming.contains(robot->id());
        if (listed)
            existing.insert(robot->id());
        if (robot->isListed() != listed) {
            robot->setListed(listed);
            emit robotListedChanged(robot);
        }
    }

    const bool first = !m_hasRobotList;
    if (first)
        emit robotsAboutToBeReset();
    const int before = int(m_robots.size());
    QSet<QString> created;
    for (const RobotInfo &info : robots) {
        if (info.id.isEmpty() || existing.contains(info.id) || created.contains(info.id)
            || incoming.value(info.id) != &info)
            continue;
        auto *robot = new RobotConnection(info.id, info.name, this);
        m_robots.append(robot);
        m_byId.insert(info.id, robot);
        created.insert(info.id);
    }
    m_hasRobotList = true;
    if (first)
        emit robotsReset();
    else if (m_robots.size() > before)
        emit robotsAdded(before, int(m_robots.size()) - before);

    // Remembered robots that just got their row are connected again (which
    // puts them back among the remembered). Robots listed before this list
    // are the ones connected in this run: they stay remembered.
    const QList<QString> remembered = std::exchange(m_remembered, {});
    for (const QString &id : remembered) {
        if (created.contains(id))
            connectRobot(id);
        else if (existing.contains(id) && !m_remembered.contains(id))
            m_remembered.append(id);
    }

    // The listing runner has done its job (a robot's runner that listed
    // instead of selecting its robot ends the robot's attempt with it).
    if (!from)
        release(m_signInRunner);
    else if (from->runner())
        from->runner()->Kill();

    startAgent();
}

void WorkspaceSession::startAgent()
{
    // One agent per workspace between two sign-outs.
    if (m_agentStarted || !m_credentials)
        return;
    m_agentStarted = true;
    release(m_agent);
    ProcHandler *agent = m_console->newHandler(ProcHandler::Agent);
    m_agent = agent;
    agent->SetPassword(m_credentials->password);
    const QStringList arguments{QStringLiteral("connect"), QStringLiteral("-i"), m_credentials->identity,
                                QStringLiteral("-w"), m_credentials->workspace, QStringLiteral("--stdin")};
    const Notice missing{NoticeKind::Error, tr("Agent not started"), tr(kAgentMissing),
                         Notice::When::UnlessDialogOpen, QString()};
    connect(agent->process(), &QProcess::errorOccurred, this, [this, agent, missing](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && agent == m_agent) {
            qCWarning(lcWorkspace) << "The agent could not be started:" << agent->process()->errorString();
            emit m_console->notice(missing);
        }
    });
    const QString program = platform::findSibling(platform::Sibling::Agent);
    if (program.isEmpty()) {
        qCWarning(lcWorkspace) << "The agent program was not found beside this program or on PATH";
        emit m_console->notice(missing);
        return;
    }
    agent->Start(program, arguments);
}

// ---------------------------------------------------------------------------
// Robots
// ---------------------------------------------------------------------------

void WorkspaceSession::selectRobot(const QString &id)
{
    RobotConnection *chosen = robot(id);
    if (!id.isEmpty() && !chosen)
        return;
    if (chosen) {
        chosen->beginSession();
        clearUnread(chosen);
    }
    if (m_selectedRobotId != id) {
        m_selectedRobotId = id;
        emit selectionChanged(id);
    }
    seen();
}

bool WorkspaceSession::connectRobot(const QString &id)
{
    RobotConnection *r = robot(id);
    if (!r)
        return false;
    if (r->isOffline()) {
        const SignInData data = m_credentials.value_or(r->signIn());
        const QString host = signInHost(data.workspace);
        if (hostTakenByOther(host))
            return false;
        selectRobot(id);
        r->m_signIn = {host, data.identity, data.password};
        release(r->m_runner);
        ProcHandler *runner = m_console->newHandler(ProcHandler::Runner);
        runner->SetRobotId(id);
        r->m_runner = runner;
        wireRobotRunner(r, runner);
        r->setState(RobotConnection::State::Connecting);
        if (!m_remembered.contains(id))
            m_remembered.append(id);
        QStringList flags;
        if (lockmarkers::isLocked(id))
            flags << QStringLiteral("--lock");
        if (r->doNotAttach())
            flags << QStringLiteral("-n");
        if (r->sendCrashDump())
            flags << QStringLiteral("-s");
        if (!startRunner(runner, r->m_signIn, flags))
            runnerUnavailable(r);
    } else {
        selectRobot(id);
    }
    emit connectStarted(r);
    return true;
}

void WorkspaceSession::wireRobotRunner(RobotConnection *r, ProcHandler *runner)
{
    connect(runner, &ProcHandler::receivedLog, r, [this, r](QString time, QString level, QString msg) {
        lineFrom(r, time, level, msg);
    });
    connect(runner, &ProcHandler::robotSelected, r, [this, r] {
        setCredentials(r->signIn());
        selectRobot(r->id());
    });
    connect(runner, &ProcHandler::robotsListed, r, [this, r, runner](QList<RobotInfo *> robots) {
        if (r->runner() == runner)
            robotsListed(copied(robots), r);
    });
    connect(runner, &ProcHandler::loggedIn, this, &WorkspaceSession::setName);
    connect(runner, &ProcHandler::robotConnected, r, [this, r, runner] {
        if (r->runner() != runner)
            return;
        r->clearDropped();
        r->setState(RobotConnection::State::Connected);
        r->setLockShown(lockmarkers::isLocked(r->id()));
        emit robotConnected(r);
    });
    connect(runner, &ProcHandler::authFailed, r, [this] {
        emit m_console->notice(connectionFailed(tr("Please check your credentials and try again.")));
    });
    // A robot's runner that ends, connected or still connecting, leaves the robot offline.
    connect(runner, &ProcHandler::onExit, r, [this, r, runner](int exitCode, QProcess::ExitStatus status) {
        if (r->runner() != runner)
            return;
        const QString why = status == QProcess::CrashExit
                                ? tr("Disconnected: the robot runner stopped unexpectedly.")
                                : tr("Disconnected: the robot runner ended (exit code %1).").arg(exitCode);
        endConnection(r, true, RobotConnection::Ending::RunnerEnded, why);
    });
    connect(runner->process(), &QProcess::errorOccurred, r, [this, r, runner](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && r->runner() == runner)
            runnerUnavailable(r);
    });
}

void WorkspaceSession::runnerUnavailable(RobotConnection *r)
{
    emit m_console->notice(connectionFailed(tr(kRunnerMissing)));
    // Later: the caller may still be setting the connection up.
    const QPointer<RobotConnection> robot(r);
    const QPointer<ProcHandler> runner(r->runner());
    QMetaObject::invokeMethod(
        this,
        [this, robot, runner] {
            if (robot && robot->runner() == runner)
                endConnection(robot, true);
        },
        Qt::QueuedConnection);
}

void WorkspaceSession::lineFrom(RobotConnection *r, const QString &time, const QString &level, const QString &msg)
{
    // The line of the robot whose log is on display is read as it comes.
    const bool onDisplay = isCurrent() && m_selectedRobotId == r->id();
    r->addLine(time, level, msg, onDisplay);
    if (onDisplay)
        return;
    ++m_unreadTotal;
    if (!isCurrent()) {
        m_badge = m_unreadTotal;
        emit badgeChanged(m_badge);
    }
}

void WorkspaceSession::clearUnread(RobotConnection *r)
{
    m_unreadTotal -= r->unreadCount();
    r->clearUnread();
}

void WorkspaceSession::becameCurrent()
{
    if (m_badge != 0) {
        m_badge = 0;
        emit badgeChanged(0);
    }
    if (RobotConnection *r = selectedRobot())
        clearUnread(r);
    seen();
}

void WorkspaceSession::disconnectRobot(const QString &id)
{
    if (RobotConnection *r = robot(id))
        endConnection(r, true);
}

void WorkspaceSession::endConnection(RobotConnection *r, bool forget, RobotConnection::Ending how,
                                     const QString &why)
{
    if (!r->hasSession())
        return;
    const bool wasConnected = r->state() == RobotConnection::State::Connected;
    const bool dropped = RobotConnection::isDrop(r->state(), how);
    const QString host = r->signIn().workspace;
    release(r->m_runner);
    r->setState(RobotConnection::State::Offline);
    r->setLockShown(lockmarkers::isLocked(r->id()));

    // A robot the user disconnects is forgotten whether it had connected or
    // was still connecting; only quitting keeps it for the next start.
    if (forget) {
        const bool remembered = m_remembered.removeAll(r->id()) > 0;
        if (remembered || wasConnected)
            storeRemembered(host);
    }
    if (dropped) {
        // The session stays, and with it the log and the page on display: they tell what happened.
        const QString lastError = r->lastError();
        lineFrom(r, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 QStringLiteral("error"), why);
        // A drop on display is seen as it happens: no attention comes and goes.
        r->markDropped(!(m_console->isOnScreen() && isCurrent() && m_selectedRobotId == r->id()));
        emit robotDropped(r, lastError);
        return;
    }
    r->endSession();
    // Its page goes with the session: the workspace's own page takes its place.
    if (m_selectedRobotId == r->id()) {
        m_selectedRobotId.clear();
        emit selectionChanged(QString());
    }
}

void WorkspaceSession::storeRemembered(const QString &host)
{
    const QString name = !host.isEmpty() ? host : m_credentials ? m_credentials->workspace : QString();
    if (name.isEmpty())
        return;
    m_console->reportStore(storeConnectedRobots(name, m_remembered));
}

void WorkspaceSession::connectAll()
{
    const QList<RobotConnection *> robots = m_robots;
    for (RobotConnection *r : robots) {
        if (r->isListed() && r->canConnect())
            connectRobot(r->id());
    }
}

void WorkspaceSession::disconnectAll()
{
    const QList<RobotConnection *> robots = m_robots;
    for (RobotConnection *r : robots) {
        if (r->canDisconnect())
            endConnection(r, true);
    }
}

bool WorkspaceSession::setRobotLocked(const QString &id, bool locked)
{
    RobotConnection *r = robot(id);
    if (!r)
        return false;
    QString error;
    if (!lockmarkers::setLocked(id, locked, &error)) {
        // Nothing shows a mode that is not real: the menu reads the marker again.
        qCWarning(lcWorkspace) << "Lock mode of robot" << id << "could not be changed:" << error;
        emit m_console->notice({NoticeKind::Error, tr("Lock Mode"),
                                //: %1 says why, e.g. "Permission denied"
                                (locked ? tr("Lock mode could not be turned on: %1")
                                        : tr("Lock mode could not be turned off: %1"))
                                    .arg(error),
                                Notice::When::Always, QString()});
        emit r->lockChanged();
        return false;
    }
    emit r->lockChanged();
    // A running robot keeps the mode it was started with until it is restarted.
    if (!r->isOffline())
        return true;
    r->setLockShown(lockmarkers::isLocked(id));
    return false;
}

void WorkspaceSession::restartRobot(const QString &id)
{
    RobotConnection *r = robot(id);
    if (!r || r->isOffline())
        return;
    endConnection(r, false);
    connectRobot(id);
}

void WorkspaceSession::clearRobotLog(const QString &id)
{
    if (RobotConnection *r = robot(id))
        r->clearLog();
}

// ---------------------------------------------------------------------------
// Children and records
// ---------------------------------------------------------------------------

void WorkspaceSession::clearRobots()
{
    emit robotsAboutToBeReset();
    const QList<RobotConnection *> robots = std::exchange(m_robots, {});
    m_byId.clear();
    m_hasRobotList = false;
    m_unreadTotal = 0;
    for (RobotConnection *r : robots) {
        release(r->m_runner);
        r->deleteLater();
    }
    emit robotsReset();
}

QList<ProcHandler *> WorkspaceSession::children() const
{
    QList<ProcHandler *> result;
    for (ProcHandler *handler : {m_signInRunner.data(), m_agent.data()}) {
        if (handler)
            result.append(handler);
    }
    for (const RobotConnection *r : m_robots) {
        if (r->runner())
            result.append(r->runner());
    }
    return result;
}

void WorkspaceSession::release(QPointer<ProcHandler> &handler)
{
    // Released once: a second release would cut what waits for its end.
    m_console->releaseHandler(handler);
    handler = nullptr;
}

void WorkspaceSession::releaseChildren()
{
    release(m_signInRunner);
    release(m_agent);
    for (RobotConnection *r : std::as_const(m_robots))
        release(r->m_runner);
}

void WorkspaceSession::endAll()
{
    release(m_agent);
    for (RobotConnection *r : std::as_const(m_robots))
        endConnection(r, false);
    release(m_signInRunner);
}
