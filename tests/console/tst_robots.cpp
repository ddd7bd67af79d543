// Robot lists, connecting, disconnecting, lock mode and log folders of the
// console, against the stand-in runner and agent on a small simulated cloud.

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QPointer>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <csignal>

#include <sys/stat.h>

#include "robotsfixture.h"

namespace {

// Stands in for the desktop's opener of folders.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

QStringList runnerArguments(Workspace *ws, const QString &id)
{
    Session *s = ws->session(id);
    return s && s->runner ? s->runner->process()->arguments() : QStringList{QStringLiteral("<no runner>")};
}

qint64 runnerPid(Workspace *ws, const QString &id)
{
    Session *s = ws->session(id);
    return s && s->runner ? s->runner->process()->processId() : 0;
}

bool pageShown(QWidget *page)
{
    return page && !page->isHidden();
}

QStringList lockFolderEntries()
{
    return QDir(ConnectDialog::lockDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int objectCount(ConnectDialog &dlg)
{
    return dlg.findChildren<QObject *>().size() + QApplication::allWidgets().size();
}

} // namespace

class TestRobots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void firstListShowsGreyRowsInOrder();
    void rememberedRobotsReconnectOnlyWhenListed();
    void laterListsKeepAgentRowsAndRememberedRobots();
    void connectAllConnectsEveryListedRobot();
    void connectAllRemembersEveryRobot();
    void lockedRobotIsListedAndStartedLocked();
    void lockingConnectedRobotAnsweredNo();
    void lockingConnectedRobotAnsweredYesRestartsIt();
    void lockModeForAnyId_data();
    void lockModeForAnyId();
    void oddThingsUnderTheMarkerName_data();
    void oddThingsUnderTheMarkerName();
    void userDisconnectForgetsRobotAndShowsNewSessionLater();
    void disconnectAllStoresNeither();
    void runnerExitWhileConnectedIsDisconnect();
    void runnerExitWhileConnectingLeavesRobotOffline();
    void oneAlreadyConnectedNoticeAtATime();
    void userDisconnectWhileConnectingForgetsRobot();
    void disconnectedSessionsAreReleased();
    void cloudNamesStayInsideOwnFolders();
};

void TestRobots::initTestCase()
{
    rt::quietStandIns();
}

void TestRobots::init()
{
    rt::quietStandIns();
    rt::resetHome();
    QVERIFY(rt::writeCloud(rt::defaultRobots()));
}

void TestRobots::firstListShowsGreyRowsInOrder()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(ws);
    QTreeWidgetItem *placeholder = rt::headerItem(ws)->child(0);
    QVERIFY(!placeholder->isHidden());

    QVERIFY(rt::signIn(ws));

    QVERIFY(placeholder->isHidden());
    QCOMPARE(rt::visibleRobotIds(ws), QStringList({"r1", "r2", "r3"}));
    const QStringList names{"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
        TreeItem *row = rt::rowFor(ws, rt::visibleRobotIds(ws).at(i));
        QVERIFY(row);
        QCOMPARE(row->name(), names.at(i));
        QCOMPARE(row->connectedLook(), QVariant(false));   // grey
        QVERIFY(!row->isLockVisible());
        QVERIFY(row->connectEntry()->isEnabled());
        QVERIFY(!row->disconnectEntry()->isEnabled());
    }
    QVERIFY(rt::headerItem(ws) && ws->tree->rowAt(rt::headerItem(ws))->isEnabled());
    QCOMPARE(ws->name, QStringLiteral("Acme"));

    // The sign-in runner has done its job; the workspace's agent runs.
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
    QVERIFY(ws->agentStarted);
}

void TestRobots::rememberedRobotsReconnectOnlyWhenListed()
{
    rt::storeWorkspace(rt::kHost, {"r1", "r9"});
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QCOMPARE(ws->robotIds, QList<QString>({"r1", "r9"}));
    QSignalSpy connected(&dlg, &ConnectDialog::connected);

    QVERIFY(rt::signIn(ws));
    QVERIFY(rt::waitConnected(ws, "r1"));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.at(0).at(0).toString(), QStringLiteral("Acme"));

    QCOMPARE(ws->robotIds, QList<QString>({"r1"}));   // r9 is not in the list: dropped
    QVERIFY(rt::looksConnected(rt::rowFor(ws, "r1")));
    for (const char *offline : {"r2", "r3"}) {
        QVERIFY(!ws->session(offline));
        QVERIFY(!rt::looksConnected(rt::rowFor(ws, offline)));
        QVERIFY(rt::rowFor(ws, offline)->connectEntry()->isEnabled());
    }
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 1);
    // Connecting stores nothing; the file keeps what was stored.
    QCOMPARE(rt::storedRobots(), QList<QString>({"r1", "r9"}));
}

void TestRobots::laterListsKeepAgentRowsAndRememberedRobots()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    rt::rowFor(ws, "r1")->connectEntry()->trigger();
    rt::rowFor(ws, "r2")->connectEntry()->trigger();
    QVERIFY(rt::waitConnected(ws, "r1"));
    QVERIFY(rt::waitConnected(ws, "r2"));
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);

    // Gamma leaves the cloud: its runner cannot select it and lists the rest.
    QVERIFY(rt::writeCloud({{"r1", "Alpha"}, {"r2", "Beta"}}));
    rt::rowFor(ws, "r3")->connectEntry()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(rt::itemFor(ws, "r3")->isHidden(), 20000);
    QCOMPARE(rt::visibleRobotIds(ws), QStringList({"r1", "r2"}));
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);   // no second agent
    // The robots connected in this run are still remembered.
    QCOMPARE(ws->robotIds, QList<QString>({"r1", "r2"}));
    rt::rowFor(ws, "r2")->disconnectEntry()->trigger();
    QCOMPARE(rt::storedRobots(), QList<QString>({"r1"}));

    // Gamma comes back and Beta leaves: the next list shows Gamma again.
    QVERIFY(rt::writeCloud({{"r1", "Alpha"}, {"r3", "Gamma"}}));
    rt::rowFor(ws, "r2")->connectEntry()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(rt::itemFor(ws, "r2")->isHidden(), 20000);
    QCOMPARE(rt::visibleRobotIds(ws), QStringList({"r1", "r3"}));
    QVERIFY(!rt::itemFor(ws, "r3")->isHidden());
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
    QVERIFY(ws->session("r1")->connected);
}

void TestRobots::connectAllConnectsEveryListedRobot()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    auto *header = ws->tree->headerRowAt(rt::headerItem(ws));
    QVERIFY(header);
    header->connectAllAction()->trigger();
    for (const char *id : {"r1", "r2", "r3"}) {
        QVERIFY(rt::waitConnected(ws, id));
        QVERIFY(rt::rowFor(ws, id)->disconnectEntry()->isEnabled());
        QVERIFY(!rt::rowFor(ws, id)->connectEntry()->isEnabled());
    }
    QCOMPARE(ws->robotIds, QList<QString>({"r1", "r2", "r3"}));
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 3);
}

// Every runner of a Connect All rewrites the file twice (its sign-in, then its
// robot) while the others do the same: none may undo another's change.
void TestRobots::connectAllRemembersEveryRobot()
{
    QVERIFY(rt::writeCloud({{"r1", "Alpha"}, {"r2", "Beta"}, {"r3", "Gamma"}, {"r4", "Delta"}}));
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    ws->tree->headerRowAt(rt::headerItem(ws))->connectAllAction()->trigger();
    const QList<QString> all{"r1", "r2", "r3", "r4"};
    for (const QString &id : all)
        QVERIFY(rt::waitConnected(ws, id));
    // A runner stores its robot before it reports the connection.
    QList<QString> remembered = rt::storedRobots();
    std::sort(remembered.begin(), remembered.end());
    QCOMPARE(remembered, all);
    QCOMPARE(readStoredWorkspaces().size(), 1);
}

void TestRobots::lockedRobotIsListedAndStartedLocked()
{
    QVERIFY(QDir().mkpath(ConnectDialog::lockDirectory()));
    QVERIFY(cvtest::writeFile(ConnectDialog::lockDirectory() + "/r2.lock", {}));
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));

    TreeItem *locked = rt::rowFor(ws, "r2");
    QVERIFY(locked->isLockVisible());
    QVERIFY(locked->lockEntry()->isChecked());
    QCOMPARE(locked->lockEntry()->text(), QStringLiteral("Unlock"));
    TreeItem *free = rt::rowFor(ws, "r1");
    QVERIFY(!free->isLockVisible());
    QCOMPARE(free->lockEntry()->text(), QStringLiteral("Lock"));

    locked->connectEntry()->trigger();
    free->connectEntry()->trigger();
    QVERIFY(runnerArguments(ws, "r2").contains("--lock"));
    QVERIFY(!runnerArguments(ws, "r1").contains("--lock"));
    QVERIFY(rt::waitConnected(ws, "r2"));
    QVERIFY(locked->isLockVisible());
    // The stand-in says how it was started.
    QTRY_VERIFY(rt::blocks(ws->session("r2")->logView).join('\n').contains("Robot Beta connected, lock mode"));
}

void TestRobots::lockingConnectedRobotAnsweredNo()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    TreeItem *row = rt::rowFor(ws, "r1");
    row->connectEntry()->trigger();
    QVERIFY(rt::waitConnected(ws, "r1"));
    const qint64 pid = runnerPid(ws, "r1");

    row->lockEntry()->trigger();
    const QString marker = ConnectDialog::lockDirectory() + "/r1.lock";
    QVERIFY(QFile::exists(marker));
    QDialog *question = nullptr;
    QTRY_VERIFY((question = rt::openDialog("No")) != nullptr);
    QVERIFY(rt::dialogTexts(question).contains("Lock Mode"));
    QVERIFY(rt::dialogTexts(question).contains(
        "The robot has to be restarted in order to enable lock mode. Do you want to restart now?"));
    QVERIFY(rt::pressDialogButton("No"));

    QVERIFY(QFile::exists(marker));
    QVERIFY(!row->isLockVisible());   // takes effect at the next connection
    QVERIFY(ws->session("r1")->connected);
    QCOMPARE(runnerPid(ws, "r1"), pid);
    QVERIFY(!dlg.isDialogOpen());

    row->disconnectEntry()->trigger();
    row->connectEntry()->trigger();
    QVERIFY(runnerArguments(ws, "r1").contains("--lock"));
    QVERIFY(rt::waitConnected(ws, "r1"));
    QVERIFY(row->isLockVisible());
}

void TestRobots::lockingConnectedRobotAnsweredYesRestartsIt()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    TreeItem *row = rt::rowFor(ws, "r1");
    rt::rowFor(ws, "r2")->connectEntry()->trigger();
    row->connectEntry()->trigger();
    QVERIFY(rt::waitConnected(ws, "r1"));
    QVERIFY(rt::waitConnected(ws, "r2"));
    rt::rowFor(ws, "r2")->disconnectEntry()->trigger();   // writes the stored list: r1
    QCOMPARE(rt::storedRobots(), QList<QString>({"r1"}));
    const QPointer<Session> before = ws->session("r1");

    row->lockEntry()->trigger();
    {
        // The restarted runner remembers nothing itself (the stand-in's own
        // runner would store the robot again on "connected").
        const rt::ScriptedRunner script(
            "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
            "expect s3cret-pass\n"
            "out {\"level\":\"info\",\"msg\":\"Select\",\"status\":\"waiting_selection\",\"time\":\"t\","
            "\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"}]}\\n\n"
            "expect r1\n"
            "out {\"level\":\"info\",\"msg\":\"Robot Alpha connected\",\"status\":\"connected\",\"time\":\"t\"}\\n\n"
            "hang\n");
        QVERIFY(rt::pressDialogButton("Yes"));
    }

    QVERIFY(ws->session("r1") && ws->session("r1") != before.data());
    QVERIFY(runnerArguments(ws, "r1").contains("--lock"));
    QVERIFY(rt::waitConnected(ws, "r1"));
    QVERIFY(row->isLockVisible());
    QVERIFY(!dlg.isDialogOpen());
    // Restarting is no disconnection: the robot stays remembered on disk.
    QCOMPARE(rt::storedRobots(), QList<QString>({"r1"}));
    QCOMPARE(ws->robotIds, QList<QString>({"r1"}));

    // Unlocking while connected asks again; the marker goes at once.
    row->lockEntry()->trigger();
    QDialog *question = nullptr;
    QTRY_VERIFY((question = rt::openDialog("No")) != nullptr);
    QVERIFY(rt::dialogTexts(question).contains(
        "The robot has to be restarted in order to disable lock mode. Do you want to restart now?"));
    QVERIFY(!QFile::exists(ConnectDialog::lockDirectory() + "/r1.lock"));
    QVERIFY(rt::pressDialogButton("No"));
}

// Ids come from the cloud: lock mode works for every one of them, with its
// marker inside the lock folder under a name that encodes the id.
void TestRobots::lockModeForAnyId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("oldMarker");   // stored before ids were encoded
    const QString longId(300, QLatin1Char('r'));
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(longId.toUtf8(), QCryptographicHash::Sha256).toHex());
    QTest::newRow("slash") << "a/b" << "a%002fb.lock" << QString();
    QTest::newRow("dot dot") << ".." << "%002e..lock" << QString();
    QTest::newRow("climbing") << "../../evil" << "%002e.%002f..%002fevil.lock" << QString();
    QTest::newRow("backslash and blank") << "a\\b c" << "a%005cb%0020c.lock" << QString();
    QTest::newRow("percent") << "a%002fb" << "a%0025002fb.lock" << QString();
    QTest::newRow("device name") << "CON" << "%0043ON.lock" << QString();
    QTest::newRow("not ASCII") << "\u0440\u043e\u0431\u043e\u0442"
                               << "%0440%043e%0431%043e%0442.lock" << QString();
    QTest::newRow("long") << longId << QString(128, QLatin1Char('r')) + "~" + digest + ".lock" << QString();
    QTest::newRow("stored under the old name") << "x y" << "x%0020y.lock" << "x y.lock";
}

void TestRobots::lockModeForAnyId()
{
    QFETCH(QString, id);
    QFETCH(QString, marker);
    QFETCH(QString, oldMarker);
    QVERIFY(rt::writeCloud({{id, "Odd"}}));
    if (!oldMarker.isEmpty()) {
        QVERIFY(QDir().mkpath(ConnectDialog::lockDirectory()));
        QVERIFY(cvtest::writeFile(ConnectDialog::lockDirectory() + "/" + oldMarker, {}));
    }
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    TreeItem *row = rt::rowFor(ws, id);
    QVERIFY(row);
    QCOMPARE(ConnectDialog::lockMarkerPath(id), ConnectDialog::lockDirectory() + "/" + marker);

    if (oldMarker.isEmpty()) {
        QVERIFY(!row->isLockVisible());
        // From the row's menu before the row was ever chosen (no session yet).
        QVERIFY(!ws->session(id));
        row->lockEntry()->trigger();
        QCOMPARE(lockFolderEntries(), QStringList{marker});
    } else {
        QCOMPARE(lockFolderEntries(), QStringList{oldMarker});
    }
    QVERIFY(ConnectDialog::isRobotLocked(id));
    QVERIFY(row->isLockVisible());
    QCOMPARE(row->lockEntry()->text(), QStringLiteral("Unlock"));

    row->connectEntry()->trigger();
    QVERIFY(runnerArguments(ws, id).contains("--lock"));
    QVERIFY(rt::waitConnected(ws, id));
    QVERIFY(row->isLockVisible());
    // The stand-in runner says it was started in lock mode.
    QTRY_VERIFY(rt::blocks(ws->session(id)->logView).join('\n').contains("Robot Odd connected, lock mode"));

    // Unlocked while connected: every marker of the robot goes at once.
    row->lockEntry()->trigger();
    QVERIFY(rt::pressDialogButton("No"));
    QCOMPARE(lockFolderEntries(), QStringList());
    QVERIFY(!ConnectDialog::isRobotLocked(id));
    QCOMPARE(row->lockEntry()->text(), QStringLiteral("Lock"));
    QVERIFY(!QFile::exists(QDir::homePath() + "/AppData/Local/Carrowvane/evil.lock"));
}

// Only a regular file (or a link to one) under the marker's name means lock
// mode; nothing else is opened, followed into or removed, and nothing hangs.
void TestRobots::oddThingsUnderTheMarkerName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("locked");
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to a device") << "device" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("link to a regular file") << "file" << true;
}

void TestRobots::oddThingsUnderTheMarkerName()
{
    QFETCH(QString, kind);
    QFETCH(bool, locked);
    QVERIFY(QDir().mkpath(ConnectDialog::lockDirectory()));
    const QString marker = ConnectDialog::lockDirectory() + "/r1.lock";
    const QString target = QDir::homePath() + "/marker-target";
    QFile::remove(target);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(marker).constData(), 0600), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(marker));
    else if (kind == "device")
        QVERIFY(QFile::link(cvtest::zeroDevice(), marker));
    else if (kind == "dangling")
        QVERIFY(QFile::link(target, marker));
    else if (kind == "file")
        QVERIFY(cvtest::writeFile(target, "kept") && QFile::link(target, marker));
    const auto untouched = [&] {
        const QFileInfo info(marker);
        if (kind == "fifo")
            return info.exists() && !info.isFile() && !info.isDir() && !info.isSymLink();
        if (kind == "folder")
            return info.isDir();
        return info.isSymLink() && info.symLinkTarget() == (kind == "device" ? cvtest::zeroDevice() : target);
    };

    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    TreeItem *row = rt::rowFor(ws, "r1");
    QCOMPARE(ConnectDialog::isRobotLocked("r1"), locked);
    QCOMPARE(row->isLockVisible(), locked);
    row->connectEntry()->trigger();
    QCOMPARE(runnerArguments(ws, "r1").contains("--lock"), locked);
    QVERIFY(rt::waitConnected(ws, "r1"));

    row->lockEntry()->trigger();
    if (locked) {
        // Unlocking removes the link, never what it points to.
        QVERIFY(rt::pressDialogButton("No"));
        QVERIFY(!QFileInfo(marker).isSymLink());
        QCOMPARE(cvtest::readFile(target), QByteArray("kept"));
        QVERIFY(!ConnectDialog::isRobotLocked("r1"));
        return;
    }
    // Locking cannot make a marker there: the user is told, and the menu and
    // the icon keep showing what is so.
    QDialog *notice = nullptr;
    QTRY_VERIFY((notice = rt::openDialog("OK")) != nullptr);
    QVERIFY(rt::dialogTexts(notice).contains("Lock Mode"));
    QVERIFY(rt::dialogTexts(notice).join('\n').contains("Lock mode could not be turned on: "));
    QVERIFY(!rt::openDialog("Yes"));   // no restart is offered
    QVERIFY(rt::pressDialogButton("OK"));
    QCOMPARE(row->lockEntry()->text(), QStringLiteral("Lock"));
    QVERIFY(!row->lockEntry()->isChecked());
    QVERIFY(!row->isLockVisible());
    QVERIFY(!ConnectDialog::isRobotLocked("r1"));
    QVERIFY(untouched());
    QVERIFY(!QFile::exists(target));
}

void TestRobots::userDisconnectForgetsRobotAndShowsNewSessionLater()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    TreeItem *row = rt::rowFor(ws, "r1");
    row->connectEntry()->trigger();
    QVERIFY(rt::waitConnected(ws, "r1"));
    Session *old = ws->session("r1");
    QTRY_VERIFY(!rt::blocks(old->logView).join(QString()).isEmpty());
    QVERIFY(pageShown(old->logPage));
    const QPointer<Session> oldSession(old);
    const QPointer<QPlainTextEdit> oldView(old->logView.data());
    QCOMPARE(ws->robotIds, QList<QString>({"r1"}));

    row->disconnectEntry()->trigger();

    QCOMPARE(rt::storedRobots(), QList<QString>());
    QVERIFY(ws->robotIds.isEmpty());
    QVERIFY(!ws->session("r1"));
    QVERIFY(!rt::looksConnected(row));
    QVERIFY(row->connectEntry()->isEnabled());
    QVERIFY(pageShown(rt::signInSession(ws)->noRobotsPage));
    QTRY_VERIFY(!oldSession && !oldView);   // released, pages and all
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);

    // A click on the row shows the offline page of a new, empty session.
    const QRect rect = ws->tree->visualItemRect(rt::itemFor(ws, "r1"));
    QTest::mouseClick(ws->tree->viewport(), Qt::LeftButton, {}, rect.center());
    Session *fresh = ws->session("r1");
    QVERIFY(fresh);
    QVERIFY(pageShown(fresh->offlinePage));
    QVERIFY(rt::blocks(fresh->logView).join(QString()).isEmpty());
    QCOMPARE(ws->selectedRobotId, QStringLiteral("r1"));
}

void TestRobots::disconnectAllStoresNeither()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    for (const char *id : {"r1", "r2", "r3"})
        rt::rowFor(ws, id)->connectEntry()->trigger();
    for (const char *id : {"r1", "r2", "r3"})
        QVERIFY(rt::waitConnected(ws, id));
    rt::rowFor(ws, "r3")->disconnectEntry()->trigger();
    QCOMPARE(rt::storedRobots(), QList<QString>({"r1", "r2"}));

    auto *header = ws->tree->headerRowAt(rt::headerItem(ws));
    header->disconnectAllAction()->trigger();

    QCOMPARE(rt::storedRobots(), QList<QString>());
    // Left: the sign-in session and at most the offline page of the selected robot.
    QVERIFY(ws->sessions.size() <= 2);
    for (Session *s : std::as_const(ws->sessions))
        QVERIFY(!s->connected && (!s->runner || s->runner->process()->state() == QProcess::NotRunning));
    for (const char *id : {"r1", "r2", "r3"}) {
        QVERIFY(!rt::looksConnected(rt::rowFor(ws, id)));
        QVERIFY(rt::rowFor(ws, id)->connectEntry()->isEnabled());
    }
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
}

void TestRobots::runnerExitWhileConnectedIsDisconnect()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    rt::rowFor(ws, "r1")->connectEntry()->trigger();
    rt::rowFor(ws, "r2")->connectEntry()->trigger();
    QVERIFY(rt::waitConnected(ws, "r1"));
    QVERIFY(rt::waitConnected(ws, "r2"));
    rt::rowFor(ws, "r2")->disconnectEntry()->trigger();
    QCOMPARE(rt::storedRobots(), QList<QString>({"r1"}));

    QVERIFY(::kill(pid_t(runnerPid(ws, "r1")), SIGKILL) == 0);

    QTRY_VERIFY_WITH_TIMEOUT(!ws->session("r1"), 10000);
    TreeItem *row = rt::rowFor(ws, "r1");
    QVERIFY(!rt::looksConnected(row));
    QVERIFY(row->connectEntry()->isEnabled());
    QVERIFY(!row->disconnectEntry()->isEnabled());
    QCOMPARE(rt::storedRobots(), QList<QString>());
}

void TestRobots::runnerExitWhileConnectingLeavesRobotOffline()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    rt::storeWorkspace(rt::kHost, {"r1"});
    {
        // A runner that selects the robot and then ends before it connects.
        const rt::ScriptedRunner script(
            "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
            "expect s3cret-pass\n"
            "out {\"level\":\"info\",\"msg\":\"Select\",\"status\":\"waiting_selection\",\"time\":\"t\","
            "\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"}]}\\n\n"
            "expect r1\n"
            "out {\"level\":\"info\",\"msg\":\"Starting\",\"time\":\"t\"}\\n\n"
            "exit 4\n");
        rt::rowFor(ws, "r1")->connectEntry()->trigger();
    }
    const QPointer<Session> s = ws->session("r1");
    QVERIFY(s && s->runner);
    QCOMPARE(ws->robotIds, QList<QString>({"r1"}));

    // The attempt is over: the row is offline again and the robot forgotten,
    // so the next start does not bring it back.
    TreeItem *row = rt::rowFor(ws, "r1");
    QTRY_VERIFY_WITH_TIMEOUT(row->connectEntry()->isEnabled(), 10000);
    QVERIFY(!row->disconnectEntry()->isEnabled());
    QVERIFY(!rt::looksConnected(row));
    QVERIFY(!ws->session("r1"));
    QVERIFY(ws->robotIds.isEmpty());
    QCOMPARE(rt::storedRobots(), QList<QString>());
    QTRY_VERIFY(!s);   // released
}

void TestRobots::oneAlreadyConnectedNoticeAtATime()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    const QString title = QStringLiteral("Robot Connection");
    auto notices = [&title] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (dialog && dialog->isVisible() && rt::dialogTexts(dialog).contains(title))
                ++n;
        }
        return n;
    };
    // Every robot is held elsewhere.
    const rt::ScriptedRunner script(
        "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
        "expect s3cret-pass\n"
        "out {\"level\":\"info\",\"msg\":\"Select\",\"status\":\"waiting_selection\",\"time\":\"t\","
        "\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"},{\"id\":\"r2\",\"name\":\"Beta\"},"
        "{\"id\":\"r3\",\"name\":\"Gamma\"}]}\\n\n"
        "record " + QFile::encodeName(QDir::homePath() + "/chosen.txt") + "\n"
        "out {\"level\":\"error\",\"msg\":\"held\",\"status\":\"already_connected\",\"time\":\"t\"}\\n\n"
        "exit 5\n");

    rt::rowFor(ws, "r1")->connectEntry()->trigger();
    rt::rowFor(ws, "r2")->connectEntry()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(rt::rowFor(ws, "r1")->connectEntry()->isEnabled()
                                 && rt::rowFor(ws, "r2")->connectEntry()->isEnabled(), 15000);
    QCOMPARE(notices(), 1);

    // Once it is answered, the next refusal is told again.
    QVERIFY(rt::pressDialogButton(QStringLiteral("OK")));
    QTRY_COMPARE(notices(), 0);
    rt::rowFor(ws, "r3")->connectEntry()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, 15000);
    QVERIFY(rt::pressDialogButton(QStringLiteral("OK")));
}

void TestRobots::userDisconnectWhileConnectingForgetsRobot()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    rt::storeWorkspace(rt::kHost, {});
    {
        // A runner that never gets as far as "connected".
        const rt::ScriptedRunner script(
            "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
            "hang\n");
        TreeItem *row = rt::rowFor(ws, "r1");
        // Disconnect, Connect, Disconnect: each disconnection forgets the robot.
        for (int round = 0; round < 2; ++round) {
            row->connectEntry()->trigger();
            QVERIFY(ws->session("r1") && ws->session("r1")->runner);
            QCOMPARE(ws->robotIds, QList<QString>({"r1"}));
            row->disconnectEntry()->trigger();
            QVERIFY(row->connectEntry()->isEnabled());
            QVERIFY(ws->robotIds.isEmpty());
            QCOMPARE(rt::storedRobots(), QList<QString>());
        }
    }
    // A stored robot whose attempt the user cancels is gone from the file too.
    rt::storeWorkspace(rt::kHost, {"r2"});
    ws->robotIds = {"r2"};
    rt::rowFor(ws, "r2")->connectEntry()->trigger();
    rt::rowFor(ws, "r2")->disconnectEntry()->trigger();
    QCOMPARE(rt::storedRobots(), QList<QString>());
}

void TestRobots::disconnectedSessionsAreReleased()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    TreeItem *row = rt::rowFor(ws, "r1");
    QList<QPointer<Session>> retired;
    auto cycle = [&] {
        row->connectEntry()->trigger();
        if (!rt::waitConnected(ws, "r1"))
            return false;
        retired << QPointer<Session>(ws->session("r1"));
        row->disconnectEntry()->trigger();
        return QTest::qWaitFor([] { return cvtest::childProcesses(QStringLiteral("carrowvane-runner")).isEmpty(); }, 10000);
    };
    // Left: the sign-in session's two handlers (its runner has ended, its agent runs).
    QVERIFY(cycle());
    QTRY_COMPARE(dlg.findChildren<ProcHandler *>().size(), 2);
    const int baseline = objectCount(dlg);
    for (int i = 0; i < 6; ++i)
        QVERIFY(cycle());
    QTRY_COMPARE(dlg.findChildren<ProcHandler *>().size(), 2);
    QTRY_COMPARE(objectCount(dlg), baseline);
    QCOMPARE(ws->sessions.size(), 1);
    QCOMPARE(retired.size(), 7);
    for (const QPointer<Session> &s : std::as_const(retired))
        QVERIFY(!s);
}

void TestRobots::cloudNamesStayInsideOwnFolders()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    ConnectDialog dlg;
    Workspace *acme = dlg.currentWs();
    QVERIFY(rt::signIn(acme));
    QTest::mouseClick(acme->tree->viewport(), Qt::LeftButton, {},
                      acme->tree->visualItemRect(rt::itemFor(acme, "r1")).center());
    QVERIFY(acme->session("r1"));
    rt::rowFor(acme, "r1")->logsEntry()->trigger();
    QCOMPARE(recorder.opened,
             QList<QUrl>({QUrl::fromLocalFile(QDir::homePath() + "/AppData/Local/Carrowvane/logs/Acme/Alpha")}));
    recorder.opened.clear();

    // A workspace whose reported name and robot names and ids try to climb out.
    Workspace *odd = ConsoleTestAccess::addConnect(dlg);
    QVERIFY(rt::signIn(odd, rt::kOddHost));
    QCOMPARE(odd->name, QStringLiteral("../../x"));
    for (const char *id : {"../../evil", "ok"}) {
        QTest::mouseClick(odd->tree->viewport(), Qt::LeftButton, {},
                          odd->tree->visualItemRect(rt::itemFor(odd, id)).center());
        QVERIFY(odd->session(id));
        rt::rowFor(odd, id)->logsEntry()->trigger();
        rt::rowFor(odd, id)->lockEntry()->trigger();
    }
    QVERIFY(recorder.opened.isEmpty());
    const QString appData = QDir::homePath() + "/AppData/Local/Carrowvane";
    QVERIFY(!QFile::exists(appData + "/evil.lock"));
    QVERIFY(!QFile::exists(ConnectDialog::lockDirectory() + "/../../evil.lock"));
    // Both robots are locked, each by a marker inside the lock folder.
    QCOMPARE(lockFolderEntries(), QStringList({"%002e.%002f..%002fevil.lock", "ok.lock"}));
    QVERIFY(ConnectDialog::isRobotLocked("../../evil"));
    QVERIFY(ConnectDialog::isRobotLocked("ok"));
    QDesktopServices::unsetUrlHandler("file");
}

QTEST_MAIN(TestRobots)
#include "tst_robots.moc"
