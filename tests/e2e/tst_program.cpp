// The whole program in a real X server with a system tray, driven like a person:
// start, sign in, connect a robot, watch its log, disconnect, quit from the tray
// menu, start again at login (--auto-start), and a second copy that must not run.
// The slots run in order and share the running program.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include "store/credentialstore.h"
#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

class TestProgram : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    QString m_runtimeDir;
    QString m_shots;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

    QProcess *startProgram(const QStringList &args)
    {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program(), args);
        p->waitForStarted();
        return p;
    }

    QRect console() const
    {
        const qulonglong w = windowByName(kConsoleTitle, m_app->processId());
        return w ? geometry(w) : QRect();
    }

    bool robotHeld(const QString &robotId) const { return desktop::robotHeld(m_runtimeDir, kHost, robotId); }

    QList<QString> storedRobots() const
    {
        for (const StoredWorkspace &w : readStoredWorkspaces()) {
            if (w.name == kHost)
                return w.robots;
        }
        return {};
    }

    void quitFromTray()
    {
        const QPoint icon = trayIconCenter();
        QVERIFY2(!icon.isNull(), "tray icon not found");
        click(icon, 3);
        QTest::qWait(500);
        shot(QStringLiteral("tray-menu.png"));
        key(QStringLiteral("q"));   // "&Quit"
        QVERIFY(m_app->waitForFinished(15000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        const TestPlaces places = prepareStandIns();
        m_runtimeDir = places.runtimeDir;
        m_shots = places.shots;
        QVERIFY(QFile::exists(program()));
        // On a busy machine the tray may take a while to own its selection; the
        // program started without --auto-start would rightly refuse to run before.
        QVERIFY(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000));
    }

    void startShowsConsole()
    {
        m_app = startProgram({});
        QVERIFY(waitFor([this] { return console().isValid(); }, 20000));
        QTest::qWait(500);
        shot(QStringLiteral("console-start.png"));
    }

    void secondCopyExitsAtOnce()
    {
        QProcess second;
        second.start(program(), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Only the first copy's console is on screen.
        QCOMPARE(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^%1$").arg(kConsoleTitle)}).split('\n', Qt::SkipEmptyParts).size(), 1);
    }

    void signIn()
    {
        const QRect c = console();
        typeSignIn(c);   // completes the host and signs in

        // The runner remembers the sign-in in the credentials file.
        QVERIFY(waitFor([] {
            for (const StoredWorkspace &w : readStoredWorkspaces())
                if (w.name == QLatin1String("acme.carrowvane.cloud") && w.password == QLatin1String("carrowvane"))
                    return true;
            return false;
        }, 20000));
        QTest::qWait(1500);   // the robot list follows the sign-in
        shot(QStringLiteral("console-signed-in.png"));
    }

    void connectRobot()
    {
        const QRect c = console();
        const QPoint row = c.topLeft() + kFirstRobotRow;
        const QList<qulonglong> windowsBefore = visibleWindows(m_app->processId());
        click(row, 3);
        QTest::qWait(400);
        click(row + kMenuConnect);
        QVERIFY(waitFor([this] { return robotHeld(kInvoiceBot); }, 20000));

        // The tray shows a balloon when the robot reports it is connected.
        QVERIFY(waitFor([&] { return newWindowOf(m_app->processId(), windowsBefore); }, 5000));
        shot(QStringLiteral("balloon.png"));

        QTest::qWait(1500);   // a few log lines arrive
        shot(QStringLiteral("console-robot-log.png"));
    }

    void disconnectRobot()
    {
        const QPoint row = console().topLeft() + kFirstRobotRow;
        click(row, 3);
        QTest::qWait(400);
        click(row + kMenuDisconnect);
        QVERIFY(waitFor([this] { return !robotHeld(kInvoiceBot); }, 10000));
        QVERIFY(!storedRobots().contains(kInvoiceBot));
    }

    void reconnectAndQuitFromTray()
    {
        const QPoint row = console().topLeft() + kFirstRobotRow;
        click(row, 3);
        QTest::qWait(400);
        click(row + kMenuConnect);
        QVERIFY(waitFor([this] { return robotHeld(kInvoiceBot); }, 20000));
        // The runner remembers the connected robot for the next start.
        QVERIFY(waitFor([this] { return storedRobots().contains(kInvoiceBot); }, 5000));

        quitFromTray();
        // Quitting ends every child and stores nothing more.
        QVERIFY(waitFor([this] { return !robotHeld(kInvoiceBot); }, 10000));
        QVERIFY(storedRobots().contains(kInvoiceBot));
    }

    void autoStartSignsInAndReconnects()
    {
        m_app = startProgram({QStringLiteral("--auto-start")});
        QVERIFY(waitFor([this] { return console().isValid(); }, 20000));
        QVERIFY(waitFor([this] { return robotHeld(kInvoiceBot); }, 30000));
        QTest::qWait(1000);
        shot(QStringLiteral("console-auto-start.png"));
        quitFromTray();
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
