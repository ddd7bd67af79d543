// Waiting for the desktop's tray at an automatic start when that tray is the
// D-Bus StatusNotifier kind: a private session bus and X server, with a
// watcher and host that the test starts late, and an XEmbed tray seen apart.
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "desktop.h"
#include "platform/platform.h"
#include "sni.h"
#include "console/connectdialog.h"
#include "tray/tray.h"

class TestTrayWaitSni : public QObject
{
    Q_OBJECT
private slots:
    void bareDesktopHasNoTray();
    void xembedSelectionIsSeen();
    void autoStartWaitsForALateStatusNotifierHost();
    void notificationBodyIsPlainText_data();
    void notificationBodyIsPlainText();
    void cleanupTestCase();

private:
    sni::Panel panel;
};

void TestTrayWaitSni::bareDesktopHasNoTray()
{
    QVERIFY(!platform::statusNotifierHostRegistered());
    QVERIFY(!platform::xembedTrayOwned());
    QVERIFY(!platform::desktopTrayPresent());
}

void TestTrayWaitSni::xembedSelectionIsSeen()
{
    // Asks X only: Qt's own tray question would settle the D-Bus tray for good.
    QProcess trayer;
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                            QStringLiteral("--height"), QStringLiteral("24")});
    QVERIFY(trayer.waitForStarted());
    QVERIFY(desktop::waitFor(platform::xembedTrayOwned, 20000));
    QVERIFY(platform::desktopTrayPresent());
    trayer.kill();
    trayer.waitForFinished();
    QVERIFY(desktop::waitFor([] { return !platform::xembedTrayOwned(); }, 20000));
    QVERIFY(!platform::statusNotifierHostRegistered());
}

void TestTrayWaitSni::autoStartWaitsForALateStatusNotifierHost()
{
    bool panelUp = false;
    // The panel comes up only after the wait has begun.
    QTimer::singleShot(1000, this, [&] { panelUp = panel.start(); });
    QVERIFY(waitForSystemTray({QStringLiteral("carrowvane-tray"), QStringLiteral("--auto-start")}, 30000, 100));
    QVERIFY(panelUp);
    QVERIFY(platform::statusNotifierHostRegistered());

    // Qt was asked only now, so its icon goes to the D-Bus tray.
    QPixmap square(22, 22);
    square.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(square)};
    icon.show();
    QVERIFY2(desktop::waitFor([] { return !sni::registeredItems().isEmpty(); }, 20000),
             "the icon did not register with the watcher");
    icon.hide();
}

void TestTrayWaitSni::notificationBodyIsPlainText_data()
{
    QTest::addColumn<bool>("serverTakesMarkup");
    QTest::addColumn<QString>("body");
    // A workspace's name comes from the cloud: markup in it must stay text.
    QTest::newRow("server reads markup") << true
        << QStringLiteral("Robot connected to &lt;b&gt;Evil&lt;/b&gt; &amp; &lt;a href=x&gt;co&lt;/a&gt;");
    QTest::newRow("server shows text") << false
        << QStringLiteral("Robot connected to <b>Evil</b> & <a href=x>co</a>");
}

void TestTrayWaitSni::notificationBodyIsPlainText()
{
    QFETCH(bool, serverTakesMarkup);
    QFETCH(QString, body);
    QVERIFY(panel.running());   // Qt uses the D-Bus tray in this process from the test before
    sni::Notifications server(QDir::homePath() + QStringLiteral("/notes-%1.jsonl").arg(serverTakesMarkup),
                              serverTakesMarkup);
    QVERIFY(server.start());
    Tray tray;
    emit tray.console()->connected(QStringLiteral("<b>Evil</b> & <a href=x>co</a>"));
    QVERIFY(desktop::waitFor([&] { return !server.received().isEmpty(); }, 15000));
    QCOMPARE(server.received().size(), 1);
    QCOMPARE(server.received().first().value(QStringLiteral("body")).toString(), body);
    QCOMPARE(server.received().first().value(QStringLiteral("summary")).toString(), QStringLiteral("Carrowvane"));
}

void TestTrayWaitSni::cleanupTestCase()
{
    panel.stop();
}

QTEST_MAIN(TestTrayWaitSni)
#include "tst_traywait_sni.moc"
