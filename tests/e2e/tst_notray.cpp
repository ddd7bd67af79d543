// The real program on an X server that has no system tray (yet).

#include <QDir>
#include <QProcess>
#include <QTest>

#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

class TestNoTray : public QObject
{
    Q_OBJECT

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    QString shots() const
    {
        const QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    void noTrayShowsCriticalMessageAndExits1()
    {
        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        qulonglong box = 0;
        QVERIFY(waitFor([&] { return (box = windowByName(QStringLiteral("Carrowvane"), app.processId())) != 0; },
                        20000));
        QVERIFY(screenshot(shots() + QStringLiteral("/no-tray.png")));
        // Nothing else of the program is on screen: no console behind the message.
        QCOMPARE(windowByName(QStringLiteral("Carrowvane Connect"), app.processId()), 0ull);
        QCOMPARE(app.state(), QProcess::Running);   // the message waits for the user

        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(box)});
        key(QStringLiteral("Return"));
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
    }

    void autoStartWaitsForALateTray()
    {
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(program(), {QStringLiteral("--auto-start")});
        QVERIFY(app.waitForStarted());

        // At login the tray often arrives after the program: it must wait, not give up.
        QTest::qWait(3000);
        QCOMPARE(app.state(), QProcess::Running);
        QCOMPARE(windowByName(QStringLiteral("Carrowvane"), app.processId()), 0ull);

        QProcess trayer;
        trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                QStringLiteral("--align"), QStringLiteral("right"),
                                                QStringLiteral("--widthtype"), QStringLiteral("request"),
                                                QStringLiteral("--height"), QStringLiteral("24")});
        QVERIFY(trayer.waitForStarted());

        QVERIFY(waitFor([&] { return windowByName(QStringLiteral("Carrowvane Connect"), app.processId()) != 0; },
                        30000));
        QVERIFY(waitFor([&] { return !trayIconCenter().isNull(); },
                        10000));
        QCOMPARE(app.state(), QProcess::Running);

        app.terminate();
        app.waitForFinished(10000);
        trayer.kill();
        trayer.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestNoTray)
#include "tst_notray.moc"
