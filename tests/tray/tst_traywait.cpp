// Waiting for the desktop's tray at an automatic start, on a private X server
// that has no tray until the test starts one.
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "tray/tray.h"

class TestTrayWait : public QObject
{
    Q_OBJECT
private slots:
    void noTrayWithoutAutoStartFailsAtOnce();
    void autoStartGivesUpAfterItsTimeKeepingTheLoopAlive();
    void autoStartOnlyAsFirstArgument();
    void autoStartWaitsForALateTray();
    void cleanupTestCase();

private:
    QProcess trayer;
};

void TestTrayWait::noTrayWithoutAutoStartFailsAtOnce()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // A local timer: it dies with the test function if it never fires.
    bool eventRan = false;
    QTimer zero;
    zero.setSingleShot(true);
    connect(&zero, &QTimer::timeout, this, [&eventRan] { eventRan = true; });
    zero.start(0);
    QVERIFY(!waitForSystemTray({QStringLiteral("carrowvane-tray")}, 60000, 50));
    QVERIFY(!waitForSystemTray({QStringLiteral("carrowvane-tray"), QStringLiteral("--other")}, 60000, 50));
    // It returned without running the event loop, so without waiting.
    QVERIFY(!eventRan);
}

void TestTrayWait::autoStartGivesUpAfterItsTimeKeepingTheLoopAlive()
{
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    QVERIFY(!waitForSystemTray({QStringLiteral("carrowvane-tray"), QStringLiteral("--auto-start")}, 500, 50));
    // Timers went on firing while it waited.
    QVERIFY(ticks > 0);
}

void TestTrayWait::autoStartOnlyAsFirstArgument()
{
    // A local timer: it dies with the test function if it never fires.
    bool eventRan = false;
    QTimer zero;
    zero.setSingleShot(true);
    connect(&zero, &QTimer::timeout, this, [&eventRan] { eventRan = true; });
    zero.start(0);
    QVERIFY(!waitForSystemTray({QStringLiteral("carrowvane-tray"), QStringLiteral("-x"), QStringLiteral("--auto-start")},
                               60000, 50));
    QVERIFY(!waitForSystemTray({QStringLiteral("--auto-start")}, 60000, 50));
    QVERIFY(!eventRan);
}

void TestTrayWait::autoStartWaitsForALateTray()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    // The tray comes up only after the wait has begun.
    QTimer::singleShot(300, this, [this] {
        trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                QStringLiteral("--align"), QStringLiteral("right"),
                                                QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                QStringLiteral("--height"), QStringLiteral("24")});
    });
    QVERIFY(waitForSystemTray({QStringLiteral("carrowvane-tray"), QStringLiteral("--auto-start")}, 60000, 100));
    QCOMPARE(trayer.state(), QProcess::Running);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    // With the tray there, a plain start needs no wait either.
    QVERIFY(waitForSystemTray({QStringLiteral("carrowvane-tray")}, 0, 50));
}

void TestTrayWait::cleanupTestCase()
{
    if (trayer.state() != QProcess::NotRunning) {
        trayer.terminate();
        trayer.waitForFinished(10000);
    }
}

QTEST_MAIN(TestTrayWait)
#include "tst_traywait.moc"
