// Quitting: every agent and runner of every workspace ends, the stored robot
// lists stay as they were, and the application's event loop returns. Quitting
// ends the event loop for good, so it has a test program of its own.

#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "robotsfixture.h"

class TestRobotsExit : public QObject
{
    Q_OBJECT
private slots:
    void quitEndsEverythingAndKeepsStoredRobots();
};

void TestRobotsExit::quitEndsEverythingAndKeepsStoredRobots()
{
    rt::quietStandIns();
    rt::resetHome();
    QVERIFY(rt::writeCloud(rt::defaultRobots(), {{"o1", "Odd One"}, {"o2", "Odd Two"}}));
    rt::storeWorkspace(rt::kHost, {"r1", "r2"});
    rt::storeWorkspace(rt::kOddHost, {"o1"});

    ConnectDialog dlg;
    QCOMPARE(dlg.workspaceIds().size(), 2);
    Workspace *acme = dlg.workspaceById(dlg.workspaceIds().at(0));
    Workspace *odd = dlg.workspaceById(dlg.workspaceIds().at(1));
    QVERIFY(rt::signIn(acme));
    QVERIFY(rt::signIn(odd, rt::kOddHost));
    QVERIFY(rt::waitConnected(acme, "r1"));
    QVERIFY(rt::waitConnected(acme, "r2"));
    QVERIFY(rt::waitConnected(odd, "o1"));
    // A selected robot that is not connected has a session of its own too.
    acme->tree->setCurrentItem(rt::itemFor(acme, "r3"));
    QVERIFY(acme->session("r3"));
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 3);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);

    QList<QPointer<Session>> sessions;
    for (Workspace *ws : {acme, odd}) {
        for (Session *s : std::as_const(ws->sessions))
            sessions << QPointer<Session>(s);
    }
    QCOMPARE(sessions.size(), 4 + 2);

    QTimer::singleShot(0, &dlg, &ConnectDialog::exit);
    QTimer watchdog;   // a quit that does not end the loop would hang here
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(60000);
    const int code = QCoreApplication::exec();
    watchdog.stop();
    QCOMPARE(code, 0);

    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 0);
    QVERIFY(acme->sessions.isEmpty());
    QVERIFY(odd->sessions.isEmpty());
    for (const char *id : {"r1", "r2"})
        QVERIFY(!rt::looksConnected(rt::rowFor(acme, id)));
    QVERIFY(!rt::looksConnected(rt::rowFor(odd, "o1")));
    QTRY_VERIFY(std::all_of(sessions.cbegin(), sessions.cend(), [](const QPointer<Session> &s) { return !s; }));

    // Quitting forgets nothing: the next start reconnects the same robots.
    QCOMPARE(rt::storedRobots(rt::kHost), QList<QString>({"r1", "r2"}));
    QCOMPARE(rt::storedRobots(rt::kOddHost), QList<QString>({"o1"}));
    QCOMPARE(acme->robotIds, QList<QString>({"r1", "r2"}));
}

QTEST_MAIN(TestRobotsExit)
#include "tst_robots_exit.moc"
