// The console's rules on its model alone: what signing in, robot lists,
// connecting, disconnecting, lock mode, signing out and removing do, what is
// remembered when, and what the menus offer in each state. No window: the
// real stand-in children answer.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "store/credentialstore.h"
#include "model/consolemodel.h"
#include "model/datapaths.h"
#include "model/lockmarkers.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "store/peerwrites.h"
#include "platform/platform.h"
#include "simcloud.h"
#include "testsupport.h"

using State = WorkspaceSession::State;
using RobotState = RobotConnection::State;

namespace {

const QString kHost = simcloud::kHost;

SignInData goodForm(const QString &host = kHost)
{
    return {host, simcloud::kIdentity, simcloud::kPassword};
}

bool signIn(WorkspaceSession *ws, const QString &host = kHost)
{
    ws->setForm(goodForm(host));
    if (!ws->signIn())
        return false;
    return QTest::qWaitFor([ws] { return ws->isSignedIn(); }, 20000);
}

bool waitState(RobotConnection *r, RobotState state)
{
    return r && QTest::qWaitFor([r, state] { return r->state() == state; }, 20000);
}

QList<QString> storedRobots(const QString &host = kHost)
{
    for (const StoredWorkspace &w : readStoredWorkspaces()) {
        if (w.name == host)
            return w.robots;
    }
    return {QStringLiteral("<no entry>")};
}

void storeWorkspace(const QString &host, const QList<QString> &robots)
{
    rememberSignIn(host, simcloud::kIdentity, simcloud::kPassword);
    storeConnectedRobots(host, robots);
}

QStringList ids(const QList<RobotConnection *> &robots, bool listedOnly = true)
{
    QStringList out;
    for (const RobotConnection *r : robots) {
        if (!listedOnly || r->isListed())
            out << r->id();
    }
    return out;
}

QStringList runnerArguments(RobotConnection *r)
{
    return r && r->runner() ? r->runner()->process()->arguments() : QStringList();
}

int runningChildren(const QString &name)
{
    return int(cvtest::childProcesses(name).size());
}

} // namespace

class TestConsoleModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restoreInFileOrder_data();
    void restoreInFileOrder();
    void restoreOddStoredFiles_data();
    void restoreOddStoredFiles();
    void autoStartKeepsStoredSpelling();
    void signInListsRobotsAndStartsOneAgent();
    void signInFailuresEndTheAttempt_data();
    void signInFailuresEndTheAttempt();
    void hostHeldByAnotherWorkspaceIsRefused();
    void menusFollowTheStates();
    void rememberedRobotsReconnectOnlyWhenListed();
    void laterListsHideAndAppend();
    void connectAllThenDisconnectAllForgetsEveryRobot();
    void runnerEndingDisconnects_data();
    void runnerEndingDisconnects();
    void usersOwnEndsAreNoDrops_data();
    void usersOwnEndsAreNoDrops();
    void aDropOnDisplayIsSeenAsItHappens_data();
    void aDropOnDisplayIsSeenAsItHappens();
    void quittingForgetsNothing();
    void lockModeOfferedAndApplied();
    void signOutKeepsTheFormAndEndsEverything();
    void removeForgetsTheEntryOnceChildrenEnd();
    void unreadLinesAndTheBadge();
    void logFolderOnlyInsideTheLogsFolder_data();
    void logFolderOnlyInsideTheLogsFolder();

private:
    std::unique_ptr<ConsoleModel> model;
};

void TestConsoleModel::initTestCase()
{
    platform::setSiblingSearchDirsForTesting({cvtest::binDir()});
    QVERIFY(QFile::exists(cvtest::binDir() + "/carrowvane-runner"));
}

void TestConsoleModel::init()
{
    simcloud::quiet();
    QVERIFY(simcloud::write(simcloud::defaultRobots()));
    QFile::remove(credentialsFilePath());
    QFile::remove(legacyCredentialsFilePath());
    QDir(lockmarkers::directory()).removeRecursively();
    platform::setSiblingSearchDirsForTesting({cvtest::binDir()});
    model = std::make_unique<ConsoleModel>();
}

void TestConsoleModel::cleanup()
{
    model.reset();
    QTRY_COMPARE(runningChildren("carrowvane-runner") + runningChildren("carrowvane-agent"), 0);
}

void TestConsoleModel::restoreInFileOrder_data()
{
    QTest::addColumn<bool>("autoStart");
    QTest::newRow("plain start") << false;
    QTest::newRow("auto-start") << true;
}

void TestConsoleModel::restoreInFileOrder()
{
    QFETCH(bool, autoStart);
    storeWorkspace(kHost, {"r2"});
    storeWorkspace(simcloud::kOddHost, {});
    // An entry the peers have not signed in to is no stored login.
    storeConnectedRobots("nopass.carrowvane.cloud", {"r1"});

    model->restore(autoStart);
    const QList<WorkspaceSession *> &all = model->workspaces();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0)->form().workspace, kHost);
    QCOMPARE(all.at(0)->form().password, simcloud::kPassword);
    QCOMPARE(all.at(0)->rememberedRobots(), QList<QString>({"r2"}));
    QCOMPARE(all.at(1)->storedName(), simcloud::kOddHost);
    QCOMPARE(model->current(), all.at(1));

    if (!autoStart) {
        QCOMPARE(all.at(0)->state(), State::SignedOut);
        QCOMPARE(runningChildren("carrowvane-runner"), 0);
        return;
    }
    QCOMPARE(all.at(0)->state(), State::SigningIn);
    QCOMPARE(all.at(1)->state(), State::SigningIn);
    QTRY_VERIFY_WITH_TIMEOUT(all.at(0)->isSignedIn() && all.at(1)->isSignedIn(), 20000);
    // The remembered robot is connected again once listed.
    QVERIFY(waitState(all.at(0)->robot("r2"), RobotState::Connected));
}

// Only entries with a password stand for a stored login; one with an empty
// password is shown but never signed in at once; a file that holds no usable
// entry leaves one empty workspace; restoring writes nothing.
void TestConsoleModel::restoreOddStoredFiles_data()
{
    QTest::addColumn<QByteArray>("credentials");
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QStringList>("started");

    auto entry = [](const QString &host, const QByteArray &passwordLine) {
        return "  " + host.toUtf8() + ":\n    identity: " + simcloud::kIdentity.toUtf8() + "\n" + passwordLine
             + "    robots: []\n";
    };
    const QByteArray password = "    password: " + simcloud::kPassword.toUtf8().toBase64() + "\n";
    const QByteArray acmeNoKey = entry(kHost, QByteArray());
    const QByteArray oddComplete = entry(simcloud::kOddHost, password);
    const QStringList none{QString()};

    QTest::newRow("nothing stored") << QByteArray() << QByteArray() << none << QStringList();
    QTest::newRow("not YAML") << QByteArray("credentials: [unclosed\n  - {") << QByteArray() << none
                              << QStringList();
    QTest::newRow("only entry lacks its password") << "credentials:\n" + acmeNoKey << QByteArray() << none
                                                   << QStringList();
    QTest::newRow("beside a complete one") << "credentials:\n" + acmeNoKey + oddComplete << QByteArray()
                                           << QStringList{simcloud::kOddHost} << QStringList{simcloud::kOddHost};
    QTest::newRow("empty password") << "credentials:\n" + entry(kHost, "    password: \"\"\n") + oddComplete
                                    << QByteArray() << QStringList{kHost, simcloud::kOddHost}
                                    << QStringList{simcloud::kOddHost};
    QTest::newRow("legacy file naming no workspace") << QByteArray() << QByteArray("workspace = W\n") << none
                                                     << QStringList();
}

void TestConsoleModel::restoreOddStoredFiles()
{
    QFETCH(QByteArray, credentials);
    QFETCH(QByteArray, legacy);
    QFETCH(QStringList, hosts);
    QFETCH(QStringList, started);
    if (!credentials.isEmpty())
        QVERIFY(cvtest::writeFile(credentialsFilePath(), credentials));
    if (!legacy.isEmpty())
        QVERIFY(cvtest::writeFile(legacyCredentialsFilePath(), legacy));

    model->restore(true);
    QStringList gotHosts;
    QStringList gotStarted;
    for (WorkspaceSession *ws : model->workspaces()) {
        gotHosts << ws->form().workspace;
        QCOMPARE(ws->storedName(), ws->form().workspace);
        if (ws->state() == State::SigningIn)
            gotStarted << ws->form().workspace;
        if (ws->form().workspace.isEmpty()) {
            QVERIFY(ws->rememberedRobots().isEmpty());
            QVERIFY(!ws->canSignIn());
        }
    }
    QCOMPARE(gotHosts, hosts);
    QCOMPARE(gotStarted, started);
    QCOMPARE(model->current(), model->workspaces().constLast());
    // Restoring writes nothing, and migrates nothing from a legacy file.
    QCOMPARE(QFileInfo::exists(credentialsFilePath()), !credentials.isEmpty());
    if (!credentials.isEmpty())
        QCOMPARE(cvtest::readFile(credentialsFilePath()), credentials);
    if (!legacy.isEmpty())
        QCOMPARE(cvtest::readFile(legacyCredentialsFilePath()), legacy);
}

void TestConsoleModel::autoStartKeepsStoredSpelling()
{
    // A stored entry keeps its letter case: signing it in adds no second entry.
    const QString stored = QStringLiteral("ACME.carrowvane.cloud");
    storeWorkspace(stored, {});
    model->restore(true);
    WorkspaceSession *ws = model->current();
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 20000);
    QList<QString> names;
    for (const StoredWorkspace &w : readStoredWorkspaces())
        names << w.name;
    QCOMPARE(names, QList<QString>{stored});
    QCOMPARE(model->workspaceByHost(kHost), ws);
    QCOMPARE(ws->storedName(), stored);
}

void TestConsoleModel::signInListsRobotsAndStartsOneAgent()
{
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QSignalSpy reset(ws, &WorkspaceSession::robotsReset);
    QVERIFY(!ws->hasRobotList());
    QVERIFY(!ws->hasCredentials());
    QVERIFY(signIn(ws));

    QCOMPARE(ws->name(), QStringLiteral("Acme"));
    QCOMPARE(ids(ws->robots()), QStringList({"r1", "r2", "r3"}));
    QCOMPARE(reset.count(), 1);
    for (RobotConnection *r : ws->robots())
        QCOMPARE(r->state(), RobotState::Offline);
    QCOMPARE(ws->credentials(), goodForm());
    QCOMPARE(model->workspaceByHost("ACME.carrowvane.cloud"), ws);
    QTRY_COMPARE(runningChildren("carrowvane-agent"), 1);
    // The sign-in runner has done its job.
    QTRY_COMPARE(runningChildren("carrowvane-runner"), 0);

    // A robot's runner that lists instead of selecting makes no second agent.
    ws->connectRobot("r1");
    QVERIFY(waitState(ws->robot("r1"), RobotState::Connected));
    QCOMPARE(runningChildren("carrowvane-agent"), 1);
}

void TestConsoleModel::signInFailuresEndTheAttempt_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("runnerMissing");
    QTest::addColumn<QString>("text");
    QTest::newRow("wrong password") << "wrong-password" << false
                                    << "Please check your credentials and try again.";
    QTest::newRow("no runner") << simcloud::kPassword << true
                               << "The Carrowvane robot runner could not be started. Please reinstall Carrowvane.";
}

void TestConsoleModel::signInFailuresEndTheAttempt()
{
    QFETCH(QString, password);
    QFETCH(bool, runnerMissing);
    QFETCH(QString, text);
    if (runnerMissing)
        platform::setSiblingSearchDirsForTesting({QDir::homePath() + "/nothing-here"});
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QSignalSpy notices(model.get(), &ConsoleModel::notice);
    ws->setForm({kHost, simcloud::kIdentity, password});
    QVERIFY(ws->signIn());
    QTRY_COMPARE_WITH_TIMEOUT(ws->state(), State::SignedOut, 20000);
    QTRY_COMPARE(notices.count(), 1);
    const Notice n = notices.at(0).at(0).value<Notice>();
    QCOMPARE(n.title, QStringLiteral("Connection failed"));
    QCOMPARE(n.text, text);
    QCOMPARE(n.when, Notice::When::UnlessDialogOpen);
    QVERIFY(ws->canRemove());
    QVERIFY(!ws->canSignOut());
    QVERIFY(!ws->hasRobotList());
}

void TestConsoleModel::hostHeldByAnotherWorkspaceIsRefused()
{
    model->restore(false);
    WorkspaceSession *first = model->current();
    QVERIFY(signIn(first));
    WorkspaceSession *second = model->addWorkspace();
    QSignalSpy notices(model.get(), &ConsoleModel::notice);
    second->setForm(goodForm("Acme.Carrowvane.Cloud"));
    QVERIFY(!second->signIn());
    QCOMPARE(second->state(), State::SignedOut);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).value<Notice>().title, QStringLiteral("Already connected"));
    QCOMPARE(notices.at(0).at(0).value<Notice>().when, Notice::When::Always);
    QVERIFY(!second->hasCredentials());   // no runner was started for it
}

void TestConsoleModel::menusFollowTheStates()
{
    model->restore(false);
    WorkspaceSession *ws = model->current();
    // Signed out: Remove, no Sign Out; Sign In only with a complete form.
    QVERIFY(ws->canRemove() && !ws->canSignOut() && !ws->canSignIn());
    ws->setForm({"acme", simcloud::kIdentity, simcloud::kPassword});
    QVERIFY(!ws->canSignIn());   // not a host yet
    ws->setForm({kHost, simcloud::kIdentity, "123456"});
    QVERIFY(!ws->canSignIn());   // six characters are too few
    ws->setForm(goodForm());
    QVERIFY(ws->canSignIn());
    QVERIFY(ws->signIn());
    QCOMPARE(ws->state(), State::SigningIn);
    QVERIFY(ws->canRemove() && !ws->canSignOut() && !ws->canSignIn());
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 20000);
    QVERIFY(!ws->canRemove() && ws->canSignOut());

    RobotConnection *r = ws->robot("r1");
    struct Entries { bool connect, disconnect, clear; };
    auto entries = [r] { return Entries{r->canConnect(), r->canDisconnect(), r->canClearLog()}; };
    QVERIFY(entries().connect && !entries().disconnect && !entries().clear);
    ws->connectRobot("r1");
    QCOMPARE(r->state(), RobotState::Connecting);
    QVERIFY(!entries().connect && entries().disconnect && entries().clear);
    QVERIFY(waitState(r, RobotState::Connected));
    QVERIFY(!entries().connect && entries().disconnect && entries().clear);
    ws->disconnectRobot("r1");
    QCOMPARE(r->state(), RobotState::Offline);
    QVERIFY(entries().connect && !entries().disconnect && !entries().clear);
}

void TestConsoleModel::rememberedRobotsReconnectOnlyWhenListed()
{
    storeWorkspace(kHost, {"r2", "gone"});
    model->restore(true);
    WorkspaceSession *ws = model->current();
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 20000);
    QVERIFY(waitState(ws->robot("r2"), RobotState::Connected));
    QCOMPARE(ws->robot("r1")->state(), RobotState::Offline);
    // The id the cloud no longer lists is dropped; the connected one stays.
    QCOMPARE(ws->rememberedRobots(), QList<QString>({"r2"}));
    // Nothing is written by reconnecting.
    QCOMPARE(storedRobots(), QList<QString>({"r2", "gone"}));
    // The runner of the reconnected robot was told its robot and its options.
    QCOMPARE(ws->robot("r2")->runner()->robotId(), QStringLiteral("r2"));
    QVERIFY(runnerArguments(ws->robot("r2")).contains("-s"));
    QVERIFY(!runnerArguments(ws->robot("r2")).contains("--lock"));
}

void TestConsoleModel::laterListsHideAndAppend()
{
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    ws->connectRobot("r1");
    QVERIFY(waitState(ws->robot("r1"), RobotState::Connected));

    // The cloud drops r2 and gains r4; the next list (a robot's runner that
    // cannot find its robot lists instead) hides one and appends the other.
    QVERIFY(simcloud::write({{"r1", "Alpha"}, {"r3", "Gamma"}, {"r4", "Delta"}}));
    QSignalSpy added(ws, &WorkspaceSession::robotsAdded);
    QSignalSpy hidden(ws, &WorkspaceSession::robotListedChanged);
    ws->connectRobot("r2");
    QTRY_VERIFY_WITH_TIMEOUT(added.count() == 1, 20000);
    QCOMPARE(added.at(0).at(0).toInt(), 3);
    QCOMPARE(added.at(0).at(1).toInt(), 1);
    QCOMPARE(ids(ws->robots()), QStringList({"r1", "r3", "r4"}));
    QCOMPARE(ids(ws->robots(), false), QStringList({"r1", "r2", "r3", "r4"}));
    QCOMPARE(hidden.count(), 1);
    // The robot that could not be selected ends offline and forgotten; the
    // one connected in this run stays remembered.
    QVERIFY(waitState(ws->robot("r2"), RobotState::Offline));
    QCOMPARE(ws->rememberedRobots(), QList<QString>({"r1"}));
    QCOMPARE(ws->robot("r1")->state(), RobotState::Connected);
}

void TestConsoleModel::connectAllThenDisconnectAllForgetsEveryRobot()
{
    storeWorkspace(kHost, {});
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    ws->connectAll();
    for (RobotConnection *r : ws->robots())
        QVERIFY(waitState(r, RobotState::Connected));
    QCOMPARE(ws->rememberedRobots(), QList<QString>({"r1", "r2", "r3"}));

    ws->disconnectAll();
    for (RobotConnection *r : ws->robots())
        QCOMPARE(r->state(), RobotState::Offline);
    QVERIFY(ws->rememberedRobots().isEmpty());
    QCOMPARE(storedRobots(), QList<QString>());
    QCOMPARE(ws->selectedRobotId(), QString());
    QTRY_COMPARE(runningChildren("carrowvane-runner"), 0);
}

void TestConsoleModel::runnerEndingDisconnects_data()
{
    QTest::addColumn<bool>("whileConnecting");
    QTest::newRow("connected") << false;
    QTest::newRow("connecting") << true;
}

void TestConsoleModel::runnerEndingDisconnects()
{
    QFETCH(bool, whileConnecting);
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    ws->connectRobot("r2");
    QVERIFY(waitState(ws->robot("r2"), RobotState::Connected));
    RobotConnection *r = ws->robot("r1");
    ws->connectRobot("r1");
    if (whileConnecting)
        QCOMPARE(r->state(), RobotState::Connecting);
    else
        QVERIFY(waitState(r, RobotState::Connected));
    const QString before = r->log().isEmpty() ? QString() : r->log().line(r->log().size() - 1);
    QSignalSpy drops(ws, &WorkspaceSession::robotDropped);
    r->runner()->process()->kill();
    QVERIFY(waitState(r, RobotState::Offline));
    QCOMPARE(ws->rememberedRobots(), QList<QString>({"r2"}));
    QCOMPARE(storedRobots(), QList<QString>({"r2"}));
    if (whileConnecting) {
        // No connection was lost: nothing to tell.
        QVERIFY(r->log().isEmpty());
        QCOMPARE(drops.size(), 0);
        QVERIFY(!r->needsAttention());
        return;
    }
    // A drop: the log stays and says what happened; the robot wants attention.
    QCOMPARE(drops.size(), 1);
    QCOMPARE(drops.at(0).at(0).value<RobotConnection *>(), r);
    QVERIFY(r->hasDropped());
    QVERIFY(r->needsAttention());
    QVERIFY(!r->log().isEmpty());
    if (!before.isEmpty())
        QCOMPARE(r->log().line(r->log().size() - 2), before);
    QVERIFY2(r->log().line(r->log().size() - 1).contains(" ERROR Disconnected: the robot runner stopped"),
             qPrintable(r->log().line(r->log().size() - 1)));

    // Seen in the console on screen, then connected again: the attention goes, the log goes on.
    ws->selectRobot("r1");
    QVERIFY(r->needsAttention());   // the console is not on screen
    model->setOnScreen(true);
    QVERIFY(!r->needsAttention());
    QVERIFY(r->hasDropped());
    ws->connectRobot("r1");
    QVERIFY(waitState(r, RobotState::Connected));
    QVERIFY(!r->hasDropped());
    QVERIFY(r->log().lines().join('\n').contains("Disconnected: the robot runner stopped"));
}

void TestConsoleModel::usersOwnEndsAreNoDrops_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"disconnect", "disconnect all", "restart", "sign out", "remove", "quit"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

void TestConsoleModel::usersOwnEndsAreNoDrops()
{
    QFETCH(QString, how);
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    ws->connectRobot("r1");
    RobotConnection *r = ws->robot("r1");
    QVERIFY(waitState(r, RobotState::Connected));
    const qint64 pid = r->runner()->process()->processId();
    QSignalSpy drops(ws, &WorkspaceSession::robotDropped);
    QSignalSpy attention(r, &RobotConnection::attentionChanged);

    if (how == "disconnect")
        ws->disconnectRobot("r1");
    else if (how == "disconnect all")
        ws->disconnectAll();
    else if (how == "restart")
        ws->restartRobot("r1");
    else if (how == "sign out")
        ws->signOut();
    else if (how == "remove")
        model->removeWorkspace(ws);
    else
        model->endAll();
    // The runner is gone, and with it every chance of a late word from it.
    QTRY_VERIFY_WITH_TIMEOUT(!cvtest::childProcesses("carrowvane-runner").contains(pid), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(drops.size(), 0);
    QCOMPARE(attention.size(), 0);
}

void TestConsoleModel::aDropOnDisplayIsSeenAsItHappens_data()
{
    QTest::addColumn<bool>("onScreen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("wantsAttention");
    QTest::newRow("its log on screen") << true << "r1" << false;
    QTest::newRow("another log on screen") << true << "r2" << true;
    QTest::newRow("its log, console away") << false << "r1" << true;
}

void TestConsoleModel::aDropOnDisplayIsSeenAsItHappens()
{
    QFETCH(bool, onScreen);
    QFETCH(QString, shown);
    QFETCH(bool, wantsAttention);
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    for (const char *id : {"r1", "r2"}) {
        ws->connectRobot(id);
        QVERIFY(waitState(ws->robot(id), RobotState::Connected));
    }
    ws->selectRobot(shown);
    model->setOnScreen(onScreen);
    RobotConnection *r = ws->robot("r1");
    QSignalSpy attention(r, &RobotConnection::attentionChanged);
    QSignalSpy drops(ws, &WorkspaceSession::robotDropped);

    r->runner()->process()->kill();
    QVERIFY(waitState(r, RobotState::Offline));
    // Told either way; wanted attention only when not before the user's eyes,
    // and never wanted for an instant and dropped again.
    QCOMPARE(drops.size(), 1);
    QVERIFY(r->hasDropped());
    QCOMPARE(r->needsAttention(), wantsAttention);
    QCOMPARE(attention.size(), wantsAttention ? 1 : 0);
    if (!wantsAttention)
        return;
    ws->selectRobot("r1");
    model->setOnScreen(true);
    QVERIFY(!r->needsAttention());
    QCOMPARE(attention.size(), 2);
}

void TestConsoleModel::quittingForgetsNothing()
{
    storeWorkspace(kHost, {"r1", "r3"});
    model->restore(true);
    WorkspaceSession *ws = model->current();
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 20000);
    QVERIFY(waitState(ws->robot("r1"), RobotState::Connected));
    QVERIFY(waitState(ws->robot("r3"), RobotState::Connected));
    model->endAll();
    QCOMPARE(ws->robot("r1")->state(), RobotState::Offline);
    QCOMPARE(storedRobots(), QList<QString>({"r1", "r3"}));
    QTRY_COMPARE(runningChildren("carrowvane-runner") + runningChildren("carrowvane-agent"), 0);
}

void TestConsoleModel::lockModeOfferedAndApplied()
{
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(lockmarkers::setLocked("r3", true));
    QVERIFY(signIn(ws));

    // Listed with its marker: shown locked, offered "Unlock", started locked.
    RobotConnection *r3 = ws->robot("r3");
    QVERIFY(r3->isLockRequested() && r3->isLockShown());
    ws->connectRobot("r3");
    QVERIFY(runnerArguments(r3).contains("--lock"));

    // An offline robot takes the mode at once.
    RobotConnection *r1 = ws->robot("r1");
    QSignalSpy lockChanged(r1, &RobotConnection::lockChanged);
    QVERIFY(!ws->setRobotLocked("r1", true));
    QVERIFY(r1->isLockRequested() && r1->isLockShown());
    QVERIFY(lockChanged.count() >= 1);

    // A connected robot keeps its mode until restarted; restarting keeps it remembered.
    ws->connectRobot("r1");
    QVERIFY(waitState(r1, RobotState::Connected));
    QVERIFY(ws->setRobotLocked("r1", false));
    QVERIFY(!r1->isLockRequested());
    QVERIFY(r1->isLockShown());
    ws->restartRobot("r1");
    QVERIFY(!runnerArguments(r1).contains("--lock"));
    QVERIFY(waitState(r1, RobotState::Connected));
    QVERIFY(!r1->isLockShown());
    QVERIFY(ws->rememberedRobots().contains("r1"));
}

void TestConsoleModel::signOutKeepsTheFormAndEndsEverything()
{
    storeWorkspace(kHost, {});
    model->restore(false);
    WorkspaceSession *ws = model->current();
    ws->setForm(goodForm("ACME.carrowvane.cloud"));
    QVERIFY(ws->signIn());
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 20000);
    ws->connectRobot("r1");
    QVERIFY(waitState(ws->robot("r1"), RobotState::Connected));
    QTRY_COMPARE(runningChildren("carrowvane-agent"), 1);

    QSignalSpy aboutToReset(ws, &WorkspaceSession::robotsAboutToBeReset);
    ws->signOut();
    QCOMPARE(ws->state(), State::SignedOut);
    QCOMPARE(aboutToReset.count(), 1);
    QVERIFY(ws->robots().isEmpty() && !ws->hasRobotList());
    QVERIFY(!ws->hasCredentials());
    QCOMPARE(ws->name(), QStringLiteral("Workspace"));
    // Ready to sign in again with one click, as the stored entry is named.
    QCOMPARE(ws->form(), goodForm());
    QVERIFY(ws->canSignIn());
    QCOMPARE(model->workspaceByHost(kHost), nullptr);
    QCOMPARE(storedRobots(), QList<QString>());
    QTRY_COMPARE(runningChildren("carrowvane-runner") + runningChildren("carrowvane-agent"), 0);
    QCOMPARE(model->workspaces().size(), 1);
}

void TestConsoleModel::removeForgetsTheEntryOnceChildrenEnd()
{
    storeWorkspace(kHost, {"r1"});
    storeWorkspace(simcloud::kOddHost, {});
    model->restore(false);
    WorkspaceSession *acme = model->workspaces().at(0);
    WorkspaceSession *odd = model->workspaces().at(1);
    acme->signIn();   // still signing in when removed: its runner must not write the entry back
    model->setCurrent(acme);
    model->removeWorkspace(acme);
    QCOMPARE(model->workspaces(), QList<WorkspaceSession *>({odd}));
    QCOMPARE(model->current(), odd);
    QTRY_COMPARE(runningChildren("carrowvane-runner"), 0);
    QTRY_COMPARE(storedRobots(), QList<QString>({"<no entry>"}));
    QCOMPARE(storedRobots(simcloud::kOddHost), QList<QString>());

    // The last workspace removed leaves a new, empty one.
    model->removeWorkspace(odd);
    QCOMPARE(model->workspaces().size(), 1);
    QVERIFY(model->current() != odd);
    QCOMPARE(model->current()->form(), SignInData());
    QTRY_COMPARE(storedRobots(simcloud::kOddHost), QList<QString>({"<no entry>"}));
}

void TestConsoleModel::unreadLinesAndTheBadge()
{
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "20");
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    ws->connectRobot("r1");
    ws->connectRobot("r2");
    RobotConnection *r1 = ws->robot("r1");
    RobotConnection *r2 = ws->robot("r2");
    QVERIFY(waitState(r1, RobotState::Connected));
    QVERIFY(waitState(r2, RobotState::Connected));
    ws->selectRobot("r2");   // its log is on display
    QTRY_VERIFY(r1->unreadCount() > 2 && r2->log().size() > 2);
    QCOMPARE(r2->unreadCount(), 0);
    QCOMPARE(ws->badgeCount(), 0);

    // Another workspace on display: the lines count on this one's badge.
    WorkspaceSession *other = model->addWorkspace();
    QCOMPARE(model->current(), other);
    QTRY_VERIFY(ws->badgeCount() > r1->unreadCount());
    QCOMPARE(ws->badgeCount(), r1->unreadCount() + r2->unreadCount());

    // Back on display: the badge goes, and so do the lines of the robot shown.
    model->setCurrent(ws);
    QCOMPARE(ws->badgeCount(), 0);
    QCOMPARE(r2->unreadCount(), 0);
    QVERIFY(r1->unreadCount() > 0);
    ws->selectRobot("r1");
    QCOMPARE(r1->unreadCount(), 0);
}

void TestConsoleModel::logFolderOnlyInsideTheLogsFolder_data()
{
    QTest::addColumn<QString>("workspace");
    QTest::addColumn<QString>("robot");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("plain") << "Acme" << "Invoice Bot" << true;
    QTest::newRow("dots inside names") << "acme.cloud" << "v1.2 bot" << true;
    QTest::newRow("leading dots") << "Acme" << "..hidden" << true;
    QTest::newRow("unnamed robot") << "Acme" << "" << true;
    QTest::newRow("robot climbs") << "Acme" << "../../x" << false;
    QTest::newRow("workspace climbs") << "../../x" << "Bot" << false;
    QTest::newRow("robot is ..") << "Acme" << ".." << false;
    QTest::newRow("robot is .") << "Acme" << "." << false;
    QTest::newRow("workspace is ..") << ".." << "Bot" << false;
    QTest::newRow("only dots") << "Acme" << "..." << false;
    QTest::newRow("slash") << "Acme" << "a/b" << false;
    QTest::newRow("backslash") << "Acme" << "a\\..\\..\\b" << false;
    QTest::newRow("absolute") << "/etc" << "passwd" << false;
    QTest::newRow("NUL") << "Acme" << QStringLiteral("a%1b").arg(QChar(0)) << false;
}

void TestConsoleModel::logFolderOnlyInsideTheLogsFolder()
{
    QFETCH(QString, workspace);
    QFETCH(QString, robot);
    QFETCH(bool, allowed);
    const QString folder = datapaths::logFolder(workspace, robot);
    QCOMPARE(folder, allowed ? QDir::homePath() + "/AppData/Local/Carrowvane/logs/" + workspace + "/" + robot
                             : QString());
}

QTEST_GUILESS_MAIN(TestConsoleModel)
#include "tst_consolemodel.moc"
