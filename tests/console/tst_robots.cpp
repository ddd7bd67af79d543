// The robot half of the console window: the tree's rows and their menus,
// what each choice shows, lock mode's question, the already-connected
// notice, log folders, and that nothing of a finished connection stays
// behind. (The rules themselves are tested on the model, tst_consolemodel.)

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QPointer>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

#include "consolefixture.h"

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

const QByteArray kPasswordStep =
    "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
    "expect s3cret-pass\n";

bool looksConnected(RobotTree *tree, const QString &id)
{
    return ct::rowIndex(tree, id).data(TreeRole::Connected).toBool();
}

QStringList lockFolderEntries()
{
    return QDir(lockmarkers::directory())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int objectCount(ConnectDialog &window)
{
    return int(window.findChildren<QObject *>().size() + QApplication::allWidgets().size());
}

} // namespace

class TestRobots : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void firstListShowsGreyRowsWithTheirMenus();
    void rememberedRobotTellsTheTray();
    void laterListsHideAndShowRows();
    void headingMenuConnectsAndDisconnectsAll();
    void connectAllRemembersEveryRobot();
    void lockedRobotIsOfferedUnlock();
    void lockModeForAnyId_data();
    void lockModeForAnyId();
    void oddThingsUnderTheMarkerName_data();
    void oddThingsUnderTheMarkerName();
    void lockingConnectedRobotAsksFirst_data();
    void lockingConnectedRobotAsksFirst();
    void disconnectShowsNoRobotsThenAnEmptyOfflinePage();
    void runnerEndingMakesTheRowOffline_data();
    void runnerEndingMakesTheRowOffline();
    void oneAlreadyConnectedNoticeAtATime();
    void finishedConnectionsLeaveNothingBehind();
    void cloudNamesStayInsideOwnFolders();
    void signInFieldsColourFollowTheirText();
};

void TestRobots::init()
{
    simcloud::quiet();
    ct::resetHome();
    QVERIFY(simcloud::write(simcloud::defaultRobots()));
}

void TestRobots::firstListShowsGreyRowsWithTheirMenus()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    // Before the first list: the disabled placeholder, and no heading menu.
    QCOMPARE(ct::rowIds(tree), QStringList({QString()}));
    QCOMPARE(ct::rowIndex(tree, QString()), QModelIndex());
    QVERIFY(!ct::openMenu(tree, QString()));

    QVERIFY(ct::signIn(c, ws));
    QCOMPARE(ct::rowIds(tree), QStringList({"r1", "r2", "r3"}));
    const QStringList names{"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
        const QModelIndex row = ct::rowIndex(tree, ct::rowIds(tree).at(i));
        QCOMPARE(row.data(Qt::DisplayRole).toString(), names.at(i));
        QCOMPARE(row.data(TreeRole::Connected), QVariant(false));   // grey
        QVERIFY(!row.data(TreeRole::Locked).toBool());
    }
    QMenu *menu = ct::openMenu(tree, "r1");
    QVERIFY(menu);
    QStringList texts;
    QStringList enabled;
    for (QAction *action : menu->actions()) {
        texts << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    QCOMPARE(texts, QStringList({"Connect", "Logs", "Clear", "Disconnect", "Lock"}));
    QCOMPARE(enabled, QStringList({"Connect", "Logs", "Lock"}));
    menu->close();
    QVERIFY(ct::offers(tree, QString(), "Connect All"));
    QCOMPARE(c.window.form()->btn_workspace_name->text(), QStringLiteral("Acme"));
    QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);

    // Connected: the menu offers the other half.
    QVERIFY(ct::choose(tree, "r1", "Connect"));
    QVERIFY(ct::waitConnected(ws, "r1"));
    QVERIFY(looksConnected(tree, "r1"));
    QVERIFY(!ct::offers(tree, "r1", "Connect"));
    QVERIFY(ct::offers(tree, "r1", "Disconnect") && ct::offers(tree, "r1", "Clear"));
    QCOMPARE(c.shownKind(), PageArea::Page::Log);
}

void TestRobots::rememberedRobotTellsTheTray()
{
    ct::storeWorkspace(simcloud::kHost, {"r1"});
    ct::Console c;
    QSignalSpy connected(&c.window, &ConnectDialog::connected);
    QVERIFY(ct::signIn(c, c.current()));
    QVERIFY(ct::waitConnected(c.current(), "r1"));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.at(0).at(0).toString(), QStringLiteral("Acme"));
    QVERIFY(looksConnected(c.tree(c.current()), "r1"));
}

void TestRobots::laterListsHideAndShowRows()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::choose(tree, "r1", "Connect"));
    QVERIFY(ct::waitConnected(ws, "r1"));

    // Gamma leaves the cloud: its runner cannot select it and lists the rest.
    QVERIFY(simcloud::write({{"r1", "Alpha"}, {"r2", "Beta"}}));
    QVERIFY(ct::choose(tree, "r3", "Connect"));
    QTRY_COMPARE_WITH_TIMEOUT(ct::rowIds(tree), QStringList({"r1", "r2"}), 20000);
    // The robot on display keeps its place and its look.
    QVERIFY(looksConnected(tree, "r1"));

    // Gamma comes back and Beta leaves.
    QVERIFY(simcloud::write({{"r1", "Alpha"}, {"r3", "Gamma"}}));
    QVERIFY(ct::choose(tree, "r2", "Connect"));
    QTRY_COMPARE_WITH_TIMEOUT(ct::rowIds(tree), QStringList({"r1", "r3"}), 20000);
    QVERIFY(looksConnected(tree, "r1"));
}

void TestRobots::headingMenuConnectsAndDisconnectsAll()
{
    ct::storeWorkspace(simcloud::kHost, {});
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::choose(tree, QString(), "Connect All"));
    for (const char *id : {"r1", "r2", "r3"}) {
        QVERIFY(ct::waitConnected(ws, id));
        QVERIFY(looksConnected(tree, id));
    }
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 3);

    QVERIFY(ct::choose(tree, QString(), "Disconnect All"));
    for (const char *id : {"r1", "r2", "r3"})
        QVERIFY(ct::offers(tree, id, "Connect"));
    QCOMPARE(ct::storedRobots(), QList<QString>());
    QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
}

// Every runner of a Connect All rewrites the file twice (its sign-in, then its
// robot) while the others do the same: none may undo another's change.
void TestRobots::connectAllRemembersEveryRobot()
{
    QVERIFY(simcloud::write({{"r1", "Alpha"}, {"r2", "Beta"}, {"r3", "Gamma"}, {"r4", "Delta"}}));
    ct::Console c;
    WorkspaceSession *ws = c.current();
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::choose(c.tree(ws), QString(), "Connect All"));
    const QList<QString> all{"r1", "r2", "r3", "r4"};
    for (const QString &id : all)
        QVERIFY(ct::waitConnected(ws, id));
    // A runner stores its robot before it reports the connection.
    QList<QString> remembered = ct::storedRobots();
    std::sort(remembered.begin(), remembered.end());
    QCOMPARE(remembered, all);
    QCOMPARE(readStoredWorkspaces().size(), 1);
}

void TestRobots::lockedRobotIsOfferedUnlock()
{
    QVERIFY(lockmarkers::setLocked("r2", true));
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));

    QVERIFY(ct::rowIndex(tree, "r2").data(TreeRole::Locked).toBool());
    QMenu *menu = ct::openMenu(tree, "r2");
    QAction *unlock = ct::entry(menu, "Unlock");
    QVERIFY(unlock && unlock->isCheckable() && unlock->isChecked());
    menu->close();
    QVERIFY(ct::entry(ct::openMenu(tree, "r1"), "Lock"));
    tree->rowMenu()->close();

    QVERIFY(ct::choose(tree, "r2", "Connect"));
    QVERIFY(ct::runnerArguments(ws, "r2").contains("--lock"));
    QVERIFY(ct::waitConnected(ws, "r2"));
    // The stand-in says how it was started.
    QTRY_VERIFY(ct::blocks(c.logPage()->view()).join('\n').contains("Robot Beta connected, lock mode"));

    // Offline, a lock takes effect at once: icon and entry.
    QVERIFY(ct::choose(tree, "r1", "Lock"));
    QVERIFY(ct::rowIndex(tree, "r1").data(TreeRole::Locked).toBool());
    QVERIFY(ct::entry(ct::openMenu(tree, "r1"), "Unlock"));
    tree->rowMenu()->close();
    QVERIFY(ct::openDialogs().isEmpty());
}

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
    QVERIFY(simcloud::write({{id, "Odd"}}));
    if (!oldMarker.isEmpty()) {
        QVERIFY(QDir().mkpath(lockmarkers::directory()));
        QVERIFY(cvtest::writeFile(lockmarkers::directory() + "/" + oldMarker, {}));
    }
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::rowIndex(tree, id).isValid());
    QCOMPARE(lockmarkers::markerPath(id), lockmarkers::directory() + "/" + marker);

    if (oldMarker.isEmpty()) {
        QVERIFY(!ct::rowIndex(tree, id).data(TreeRole::Locked).toBool());
        // From the row's menu before the row was ever chosen.
        QVERIFY(ct::choose(tree, id, "Lock"));
        QCOMPARE(lockFolderEntries(), QStringList{marker});
    } else {
        QCOMPARE(lockFolderEntries(), QStringList{oldMarker});
    }
    QVERIFY(lockmarkers::isLocked(id));
    QVERIFY(ct::rowIndex(tree, id).data(TreeRole::Locked).toBool());
    QVERIFY(ct::offers(tree, id, "Unlock"));

    QVERIFY(ct::choose(tree, id, "Connect"));
    QVERIFY(ct::runnerArguments(ws, id).contains("--lock"));
    QVERIFY(ct::waitConnected(ws, id));
    QVERIFY(ct::rowIndex(tree, id).data(TreeRole::Locked).toBool());
    // The stand-in runner says it was started in lock mode.
    QTRY_VERIFY(ct::blocks(c.logPage()->view()).join('\n').contains("Robot Odd connected, lock mode"));

    // Unlocked while connected: every marker of the robot goes at once.
    QVERIFY(ct::choose(tree, id, "Unlock"));
    QVERIFY(ct::pressButton("No"));
    QCOMPARE(lockFolderEntries(), QStringList());
    QVERIFY(!lockmarkers::isLocked(id));
    QVERIFY(ct::offers(tree, id, "Lock"));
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
    QVERIFY(QDir().mkpath(lockmarkers::directory()));
    const QString marker = lockmarkers::directory() + "/r1.lock";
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

    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QCOMPARE(lockmarkers::isLocked("r1"), locked);
    QCOMPARE(ct::rowIndex(tree, "r1").data(TreeRole::Locked).toBool(), locked);
    QVERIFY(ct::choose(tree, "r1", "Connect"));
    QCOMPARE(ct::runnerArguments(ws, "r1").contains("--lock"), locked);
    QVERIFY(ct::waitConnected(ws, "r1"));

    if (locked) {
        // Unlocking removes the link, never what it points to.
        QVERIFY(ct::choose(tree, "r1", "Unlock"));
        QVERIFY(ct::pressButton("No"));
        QVERIFY(!QFileInfo(marker).isSymLink());
        QCOMPARE(cvtest::readFile(target), QByteArray("kept"));
        QVERIFY(!lockmarkers::isLocked("r1"));
        return;
    }
    // Locking cannot make a marker there: the user is told, and the menu and
    // the icon keep showing what is so.
    QVERIFY(ct::choose(tree, "r1", "Lock"));
    QDialog *notice = nullptr;
    QTRY_VERIFY((notice = ct::openDialog("OK")) != nullptr);
    QVERIFY(ct::dialogTexts(notice).contains("Lock Mode"));
    QVERIFY(ct::dialogTexts(notice).join('\n').contains("Lock mode could not be turned on: "));
    QVERIFY(!ct::openDialog("Yes"));   // no restart is offered
    QVERIFY(ct::pressButton("OK"));
    QVERIFY(ct::offers(tree, "r1", "Lock"));
    QVERIFY(!ct::rowIndex(tree, "r1").data(TreeRole::Locked).toBool());
    QVERIFY(!lockmarkers::isLocked("r1"));
    QVERIFY(untouched());
    QVERIFY(!QFile::exists(target));
}

void TestRobots::lockingConnectedRobotAsksFirst_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TestRobots::lockingConnectedRobotAsksFirst()
{
    QFETCH(bool, restart);
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::choose(tree, "r1", "Connect"));
    QVERIFY(ct::waitConnected(ws, "r1"));
    const qint64 pid = ws->robot("r1")->runner()->process()->processId();

    QVERIFY(ct::choose(tree, "r1", "Lock"));
    QVERIFY(lockmarkers::isLocked("r1"));
    QDialog *question = nullptr;
    QTRY_VERIFY((question = ct::openDialog("No")) != nullptr);
    QVERIFY(ct::dialogTexts(question).contains("Lock Mode"));
    QVERIFY(ct::dialogTexts(question).contains(
        "The robot has to be restarted in order to enable lock mode. Do you want to restart now?"));
    if (!restart) {
        QVERIFY(ct::pressButton("No"));
        QVERIFY(!ct::rowIndex(tree, "r1").data(TreeRole::Locked).toBool());   // at the next connection
        QCOMPARE(ws->robot("r1")->runner()->process()->processId(), pid);
        QVERIFY(!c.window.isDialogOpen());
        return;
    }
    {
        // The restarted runner remembers nothing itself (the stand-in's own
        // runner would store the robot again on "connected").
        const ct::Script script(kPasswordStep
                                + "out {\"level\":\"info\",\"msg\":\"Select\",\"status\":\"waiting_selection\","
                                  "\"time\":\"t\",\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"}]}\\n\n"
                                  "expect r1\n"
                                  "out {\"level\":\"info\",\"msg\":\"Robot Alpha connected\",\"status\":"
                                  "\"connected\",\"time\":\"t\"}\\n\n"
                                  "hang\n");
        QVERIFY(ct::pressButton("Yes"));
    }
    QVERIFY(ct::runnerArguments(ws, "r1").contains("--lock"));
    QVERIFY(ct::waitConnected(ws, "r1"));
    QVERIFY(ct::rowIndex(tree, "r1").data(TreeRole::Locked).toBool());
    QCOMPARE(c.shownKind(), PageArea::Page::Log);

    // Unlocking while connected asks again; the marker goes at once.
    QVERIFY(ct::choose(tree, "r1", "Unlock"));
    QDialog *again = nullptr;
    QTRY_VERIFY((again = ct::openDialog("No")) != nullptr);
    QVERIFY(ct::dialogTexts(again).contains(
        "The robot has to be restarted in order to disable lock mode. Do you want to restart now?"));
    QVERIFY(!lockmarkers::isLocked("r1"));
    QVERIFY(ct::pressButton("No"));
}

void TestRobots::disconnectShowsNoRobotsThenAnEmptyOfflinePage()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::choose(tree, "r1", "Connect"));
    QVERIFY(ct::waitConnected(ws, "r1"));
    QTRY_VERIFY(c.logPage() && !ct::blocks(c.logPage()->view()).join(QString()).isEmpty());
    const QPointer<LogPage> oldPage(c.logPage());

    QVERIFY(ct::choose(tree, "r1", "Disconnect"));
    QVERIFY(!looksConnected(tree, "r1"));
    QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);
    QVERIFY(tree->selectionModel()->selectedIndexes().isEmpty());
    QTRY_VERIFY(!oldPage);   // released
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);

    // A click on the row shows the offline page; connected again, its log starts empty.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(ct::rowIndex(tree, "r1")).center());
    QCOMPARE(ws->selectedRobotId(), QStringLiteral("r1"));
    QCOMPARE(c.shownKind(), PageArea::Page::Offline);
    QVERIFY(c.window.pages()->offlinePage()->crashDumpBox()->isChecked());
    QVERIFY(!c.window.pages()->offlinePage()->noAttachBox()->isChecked());
    c.window.pages()->offlinePage()->noAttachBox()->click();
    c.window.pages()->offlinePage()->connectButton()->click();
    QCOMPARE(c.shownKind(), PageArea::Page::Log);
    QVERIFY(ct::blocks(c.logPage()->view()).join(QString()).isEmpty());
    QVERIFY(ct::runnerArguments(ws, "r1").contains("-n"));
}

void TestRobots::runnerEndingMakesTheRowOffline_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected, killed") << true;
    QTest::newRow("connecting, ends") << false;
}

void TestRobots::runnerEndingMakesTheRowOffline()
{
    QFETCH(bool, connected);
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    if (connected) {
        QVERIFY(ct::choose(tree, "r1", "Connect"));
        QVERIFY(ct::waitConnected(ws, "r1"));
        QVERIFY(::kill(pid_t(ws->robot("r1")->runner()->process()->processId()), SIGKILL) == 0);
    } else {
        // A runner that selects the robot and then ends before it connects.
        const ct::Script script(kPasswordStep
                                + "out {\"level\":\"info\",\"msg\":\"Select\",\"status\":\"waiting_selection\","
                                  "\"time\":\"t\",\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"}]}\\n\n"
                                  "expect r1\n"
                                  "out {\"level\":\"info\",\"msg\":\"Starting\",\"time\":\"t\"}\\n\n"
                                  "exit 4\n");
        QVERIFY(ct::choose(tree, "r1", "Connect"));
        QVERIFY(ct::rowIndex(tree, "r1").data(TreeRole::Connecting).toBool());
    }
    QTRY_VERIFY_WITH_TIMEOUT(ct::offers(tree, "r1", "Connect"), 10000);
    QVERIFY(!ct::offers(tree, "r1", "Disconnect"));
    QVERIFY(!looksConnected(tree, "r1"));
    QVERIFY(!ct::rowIndex(tree, "r1").data(TreeRole::Connecting).toBool());
    if (connected) {
        // A connected robot that dropped keeps its log on display, saying so.
        QCOMPARE(c.shownKind(), PageArea::Page::Log);
        QTRY_VERIFY(ct::lastLine(c.logPage()->view()).contains(QStringLiteral("ERROR Disconnected")));
    } else {
        QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);
    }
}

void TestRobots::oneAlreadyConnectedNoticeAtATime()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    const QString title = QStringLiteral("Robot Connection");
    auto notices = [&title] {
        int n = 0;
        for (QDialog *dialog : ct::openDialogs())
            n += ct::dialogTexts(dialog).contains(title) ? 1 : 0;
        return n;
    };
    // Every robot is held elsewhere.
    const ct::Script script(kPasswordStep
                            + "out {\"level\":\"info\",\"msg\":\"Select\",\"status\":\"waiting_selection\","
                              "\"time\":\"t\",\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"},{\"id\":\"r2\","
                              "\"name\":\"Beta\"},{\"id\":\"r3\",\"name\":\"Gamma\"}]}\\n\n"
                              "record " + QFile::encodeName(QDir::homePath() + "/chosen.txt") + "\n"
                              "out {\"level\":\"error\",\"msg\":\"held\",\"status\":\"already_connected\","
                              "\"time\":\"t\"}\\n\n"
                              "exit 5\n");

    QVERIFY(ct::choose(tree, "r1", "Connect"));
    QVERIFY(ct::choose(tree, "r2", "Connect"));
    QTRY_VERIFY_WITH_TIMEOUT(ct::offers(tree, "r1", "Connect") && ct::offers(tree, "r2", "Connect"), 15000);
    QCOMPARE(notices(), 1);

    // Once it is answered, the next refusal is told again.
    QVERIFY(ct::pressButton(QStringLiteral("OK")));
    QTRY_COMPARE(notices(), 0);
    QVERIFY(ct::choose(tree, "r3", "Connect"));
    QTRY_COMPARE_WITH_TIMEOUT(notices(), 1, 15000);
    QVERIFY(ct::pressButton(QStringLiteral("OK")));
}

void TestRobots::finishedConnectionsLeaveNothingBehind()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    auto cycle = [&] {
        if (!ct::choose(tree, "r1", "Connect") || !ct::waitConnected(ws, "r1"))
            return false;
        QTest::qWait(0);
        if (!ct::choose(tree, "r1", "Disconnect"))
            return false;
        return QTest::qWaitFor([] { return cvtest::childProcesses(QStringLiteral("carrowvane-runner")).isEmpty(); },
                               10000);
    };
    // Left: the workspace's agent (its sign-in runner has ended).
    QVERIFY(cycle());
    QTRY_COMPARE(c.model.findChildren<ProcHandler *>().size(), 1);
    ct::flushDeletes();
    const int baseline = objectCount(c.window);
    for (int i = 0; i < 6; ++i)
        QVERIFY(cycle());
    QTRY_COMPARE(c.model.findChildren<ProcHandler *>().size(), 1);
    ct::flushDeletes();
    QTRY_COMPARE(objectCount(c.window), baseline);
}

void TestRobots::cloudNamesStayInsideOwnFolders()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    ct::Console c;
    WorkspaceSession *acme = c.current();
    QVERIFY(ct::signIn(c, acme));
    QVERIFY(ct::choose(c.tree(acme), "r1", "Logs"));
    QCOMPARE(recorder.opened,
             QList<QUrl>({QUrl::fromLocalFile(QDir::homePath() + "/AppData/Local/Carrowvane/logs/Acme/Alpha")}));
    recorder.opened.clear();

    // A workspace whose reported name and robot names and ids try to climb out.
    WorkspaceSession *odd = c.model.addWorkspace();
    QVERIFY(ct::signIn(c, odd, simcloud::kOddHost));
    QCOMPARE(odd->name(), QStringLiteral("../../x"));
    for (const char *id : {"../../evil", "ok"}) {
        QVERIFY(ct::choose(c.tree(odd), id, "Logs"));
        QVERIFY(ct::choose(c.tree(odd), id, "Lock"));
    }
    QVERIFY(recorder.opened.isEmpty());
    const QString appData = QDir::homePath() + "/AppData/Local/Carrowvane";
    QVERIFY(!QFile::exists(appData + "/evil.lock"));
    QVERIFY(!QFile::exists(lockmarkers::directory() + "/../../evil.lock"));
    // Both robots are locked, each by a marker inside the lock folder.
    QCOMPARE(lockFolderEntries(), QStringList({"%002e.%002f..%002fevil.lock", "ok.lock"}));
    QVERIFY(lockmarkers::isLocked("../../evil"));
    QVERIFY(lockmarkers::isLocked("ok"));
    QDesktopServices::unsetUrlHandler("file");
}

// An empty field shows its placeholder grey, a filled one its text white, as
// it is typed in or emptied and when the form shows another workspace.
// (Worked out again only when that changes: restoring a thousand stored
// workspaces spent most of its time there.)
void TestRobots::signInFieldsColourFollowTheirText()
{
    ct::storeWorkspace(simcloud::kHost, {});
    ct::Console c;
    WorkspaceSession *stored = c.current();
    QLineEdit *field = c.signInPage()->workspaceField();
    const auto colour = [field] { return field->palette().color(QPalette::Text).name(); };
    const QString filled = QStringLiteral("#ffffff");
    const QString empty = QStringLiteral("#c0cdda");
    QCOMPARE(colour(), filled);

    WorkspaceSession *added = c.model.addWorkspace();
    QCOMPARE(c.signInPage()->workspaceField(), field);   // one form, bound to the workspace shown
    QCOMPARE(field->text(), QString());
    QCOMPARE(colour(), empty);
    ct::type(field, QStringLiteral("a"));
    QCOMPARE(colour(), filled);
    ct::type(field, QStringLiteral("acme"));   // valid or not, still filled
    QCOMPARE(colour(), filled);
    ct::type(field, QString());
    QCOMPARE(colour(), empty);

    c.model.setCurrent(stored);
    QCOMPARE(colour(), filled);
    c.model.setCurrent(added);
    QCOMPARE(colour(), empty);
}

QTEST_MAIN(TestRobots)
#include "tst_robots.moc"
