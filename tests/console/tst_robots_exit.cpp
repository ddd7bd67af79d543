// Quitting: every agent and runner of every workspace ends, the stored robot
// lists stay as they were, and the application's event loop returns. Quitting
// ends the event loop for good, so it has a test program of its own.

#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "consolefixture.h"

class TestRobotsExit : public QObject
{
    Q_OBJECT
private slots:
    void quitEndsEverythingAndKeepsStoredRobots();
};

void TestRobotsExit::quitEndsEverythingAndKeepsStoredRobots()
{
    simcloud::quiet();
    ct::resetHome();
    QVERIFY(simcloud::write(simcloud::defaultRobots(), {{"o1", "Odd One"}, {"o2", "Odd Two"}}));
    ct::storeWorkspace(simcloud::kHost, {"r1", "r2"});
    ct::storeWorkspace(simcloud::kOddHost, {"o1"});

    ct::Console c;
    QCOMPARE(c.model.workspaces().size(), 2);
    WorkspaceSession *acme = c.model.workspaces().at(0);
    WorkspaceSession *odd = c.model.workspaces().at(1);
    QVERIFY(ct::signIn(c, acme));
    QVERIFY(ct::signIn(c, odd, simcloud::kOddHost));
    QVERIFY(ct::waitConnected(acme, "r1"));
    QVERIFY(ct::waitConnected(acme, "r2"));
    QVERIFY(ct::waitConnected(odd, "o1"));
    // A robot chosen but not connected shows its offline page.
    c.model.setCurrent(acme);
    RobotTree *tree = c.tree(acme);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(ct::rowIndex(tree, "r3")).center());
    QCOMPARE(c.shownKind(), PageArea::Page::Offline);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 3);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);

    QTimer::singleShot(0, &c.window, &ConnectDialog::exit);
    QTimer watchdog;   // a quit that does not end the loop would hang here
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(60000);
    const int code = QCoreApplication::exec();
    watchdog.stop();
    QCOMPARE(code, 0);

    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 0);
    for (const char *id : {"r1", "r2"})
        QVERIFY(!ct::rowIndex(tree, id).data(TreeRole::Connected).toBool());
    QVERIFY(odd->robot("o1")->isOffline());
    QTRY_COMPARE(c.model.findChildren<ProcHandler *>().size(), 0);

    // Quitting forgets nothing: the next start reconnects the same robots.
    QCOMPARE(ct::storedRobots(simcloud::kHost), QList<QString>({"r1", "r2"}));
    QCOMPARE(ct::storedRobots(simcloud::kOddHost), QList<QString>({"o1"}));
    QCOMPARE(acme->rememberedRobots(), QList<QString>({"r1", "r2"}));
}

QTEST_MAIN(TestRobotsExit)
#include "tst_robots_exit.moc"
