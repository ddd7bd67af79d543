// The whole program on a desktop whose tray is the D-Bus StatusNotifierItem
// protocol (KDE Plasma, GNOME with AppIndicator, Xfce, LXQt): a private session
// bus with a watcher, a tray host and a notifications server, in Xvfb. The panel
// comes up only after the program (a start at login), its menu is read and
// clicked over com.canonical.dbusmenu, the balloon is read back from the
// notifications server, the panel restarts, and Quit from the menu ends it all.
// The slots run in order and share the running program.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "desktop.h"
#include "platform/platform.h"
#include "sni.h"
#include "testsupport.h"

#include <csignal>
#include <sys/types.h>

using namespace desktop;

namespace {

// The title bar's close button, from the console's top-right corner.
const QPoint kCloseFromTopRight(-27, 28);
// From one robot row to the next; the demo workspace's second robot.
const QPoint kNextRobotRow(0, 31);
const QString kOrderSync = QStringLiteral("6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a02");

} // namespace

class TestDBusTray : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    QString m_runtimeDir;
    QString m_shots;
    sni::Panel m_panel;
    std::unique_ptr<sni::Notifications> m_notes;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

    qulonglong consoleWindow() const { return windowByName(kConsoleTitle, m_app->processId()); }
    QRect console() const
    {
        const qulonglong w = consoleWindow();
        return w ? geometry(w) : QRect();
    }

    bool robotHeld(const QString &robotId) const { return desktop::robotHeld(m_runtimeDir, kHost, robotId); }

    // The menu as the panel reads it; fails the test when it cannot be read.
    sni::MenuNode menu() { return sni::readItemMenu(); }

    int entryId(const QString &label)
    {
        const sni::MenuNode root = menu();
        const sni::MenuNode *node = root.find(label);
        return node ? node->id : -1;
    }

    void closeConsole()
    {
        const QRect c = console();
        QVERIFY(c.isValid());
        click(QPoint(c.right() + 1, c.top()) + kCloseFromTopRight);
        QVERIFY(waitFor([this] { return consoleWindow() == 0; }, 10000));
    }

private slots:
    void initTestCase()
    {
        const TestPlaces places = prepareStandIns();
        m_runtimeDir = places.runtimeDir;
        m_shots = places.shots;
        QVERIFY(QFile::exists(program()));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        m_notes = std::make_unique<sni::Notifications>(QDir::homePath() + QStringLiteral("/notifications.jsonl"));
        QVERIFY(m_notes->start());
        // No panel yet, and no XEmbed tray at all.
        QVERIFY(!sni::hostRegistered());
        QVERIFY(!platform::xembedTrayOwned());
    }

    void panelAfterTheProgramAtLogin()
    {
        m_app = new QProcess(this);
        // Read by a screen reader too, as the robot's log on display is below.
        m_app->setProcessEnvironment(accessibilityEnvironment());
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(program(), {QStringLiteral("--auto-start")});
        QVERIFY(m_app->waitForStarted());

        // The panel comes up three seconds after the program; meanwhile the
        // program waits without a word.
        QElapsedTimer panelDelay;
        panelDelay.start();
        waitFor([&] { return m_app->state() != QProcess::Running || panelDelay.elapsed() >= 3000; }, 10000);
        QCOMPARE(m_app->state(), QProcess::Running);
        QCOMPARE(windowByName(QStringLiteral("Carrowvane"), m_app->processId()), 0ull);
        QVERIFY(m_panel.start());

        QVERIFY2(waitFor([] { return !sni::registeredItems().isEmpty(); }, 30000),
                 "the program's item never registered with the watcher");
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 20000));
        shot(QStringLiteral("dbus-tray-start.png"));
    }

    void menuOverDBusMenu()
    {
        const sni::MenuNode root = menu();
        QStringList top;
        for (const sni::MenuNode &n : root.children)
            top << (n.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                        ? QStringLiteral("-") : n.label());
        QCOMPARE(top, (QStringList{QStringLiteral("Settings"), QStringLiteral("-"), QStringLiteral("_Get Logs"),
                                   QStringLiteral("_Open"), QStringLiteral("_Quit")}));
        const sni::MenuNode *settings = root.find(QStringLiteral("Settings"));
        QVERIFY(settings);
        QCOMPARE(settings->children.size(), 4);
        QCOMPARE(settings->children.at(0).label(), QStringLiteral("_Auto-Start"));
        QCOMPARE(settings->children.at(1).label(), QStringLiteral("_Do not Auto-Start"));
        QCOMPARE(settings->children.at(3).label(), QStringLiteral("Notify when a robot disconnects"));
        for (int i : {0, 1, 3})
            QCOMPARE(settings->children.at(i).properties.value(QStringLiteral("toggle-type")).toString(),
                     QStringLiteral("checkmark"));
        QCOMPARE(settings->children.at(3).toggleState(), 1);

        // No entry yet: "Do not Auto-Start" carries the mark.
        const QString entry = platform::autoStartFilePath(QStringLiteral("carrowvane-tray"));
        QVERIFY(!QFile::exists(entry));
        QCOMPARE(settings->children.at(0).toggleState(), 0);
        QCOMPARE(settings->children.at(1).toggleState(), 1);

        // Clicking the entries over D-Bus writes and removes the login entry, and the marks follow.
        struct Step { QString label; bool entryExists; int autoMark; int noAutoMark; };
        const QList<Step> steps{{QStringLiteral("_Auto-Start"), true, 1, 0},
                                {QStringLiteral("_Do not Auto-Start"), false, 0, 1}};
        for (const Step &step : steps) {
            QVERIFY(sni::clickMenuEntry(entryId(step.label)));
            QVERIFY2(waitFor([&] { return QFile::exists(entry) == step.entryExists; }, 10000),
                     qPrintable(step.label));
            QVERIFY(waitFor([&] {
                const sni::MenuNode now = menu();
                const sni::MenuNode *a = now.find(QStringLiteral("_Auto-Start"));
                const sni::MenuNode *b = now.find(QStringLiteral("_Do not Auto-Start"));
                return a && b && a->toggleState() == step.autoMark && b->toggleState() == step.noAutoMark;
            }, 10000));
        }
    }

    void activateAndOpenShowTheConsole()
    {
        closeConsole();
        QVERIFY(sni::activateItem());
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 10000));

        closeConsole();
        QVERIFY(sni::clickMenuEntry(entryId(QStringLiteral("_Open"))));
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 10000));
    }

    void connectedRobotNotifies()
    {
        const QRect c = console();
        typeSignIn(c);

        // The robot list follows the sign-in: try the row's menu until it connects.
        const QPoint row = c.topLeft() + kFirstRobotRow;
        QVERIFY(connectFromRowMenu(row, [this] { return robotHeld(kInvoiceBot); }));

        QVERIFY(waitFor([this] { return !m_notes->received().isEmpty(); }, 15000));
        const QList<QVariantMap> notes = m_notes->received();
        QCOMPARE(notes.size(), 1);
        const QVariantMap note = notes.first();
        QCOMPARE(note.value(QStringLiteral("summary")).toString(), QStringLiteral("Carrowvane"));
        QCOMPARE(note.value(QStringLiteral("body")).toString(), QStringLiteral("Robot connected to Acme"));
        QCOMPARE(note.value(QStringLiteral("app_icon")).toString(), QStringLiteral("dialog-information"));
        shot(QStringLiteral("dbus-tray-connected.png"));
    }

    void panelRestartBringsTheItemBack()
    {
        m_panel.stop();
        QVERIFY(sni::registeredItems().isEmpty());
        QVERIFY(m_panel.start());
        QVERIFY2(waitFor([] { return !sni::registeredItems().isEmpty(); }, 10000),
                 "the item did not come back to the restarted panel");
        // Nothing is lost: the program runs, the robot stays connected, the menu works.
        QCOMPARE(m_app->state(), QProcess::Running);
        QVERIFY(robotHeld(kInvoiceBot));
        closeConsole();
        QVERIFY(sni::clickMenuEntry(entryId(QStringLiteral("_Open"))));
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 10000));
    }

    void aDroppedRobotIsTold()
    {
        // A second robot connects: the row under the first one.
        const QPoint second = console().topLeft() + kFirstRobotRow + kNextRobotRow;
        QVERIFY(connectFromRowMenu(second, [this] { return robotHeld(kOrderSync); }));

        // Hidden, as it mostly is: nothing on screen tells of the drop but the tray.
        closeConsole();
        const QString connected = QStringLiteral("Carrowvane\n2 robots connected");
        sni::ItemLook before;
        QVERIFY(waitFor([&] {
            before = sni::itemLook();
            return before.ok && before.status == QLatin1String("Active") && before.toolTipTitle == connected;
        }, 20000));
        QVERIFY(!before.icon.isEmpty());

        const qint64 runner = runnerHolding(m_app->processId(), m_runtimeDir, kHost, kInvoiceBot);
        QVERIFY(runner);
        const qsizetype notesBefore = m_notes->received().size();
        QCOMPARE(::kill(pid_t(runner), SIGKILL), 0);

        // One notification naming the robot and its workspace, to be clicked.
        QVariantMap note;
        QVERIFY(waitFor([&] {
            const QList<QVariantMap> all = m_notes->received();
            if (all.size() > notesBefore)
                note = all.last();
            return !note.isEmpty();
        }, 20000));
        QCOMPARE(note.value(QStringLiteral("summary")).toString(), QStringLiteral("Robot disconnected"));
        const QString body = note.value(QStringLiteral("body")).toString();
        QCOMPARE(body.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Invoice Bot in Acme"));
        QVERIFY(note.value(QStringLiteral("actions")).toStringList().contains(QStringLiteral("default")));
        const sni::ItemLook dropped = sni::itemLook();
        QCOMPARE(dropped.status, QStringLiteral("NeedsAttention"));
        QVERIFY(dropped.icon != before.icon);
        shot(QStringLiteral("dbus-tray-robot-dropped.png"));

        // Once the notification's time is over the tool tip counts the robot; the icon still asks.
        sni::ItemLook after;
        const QString tip = QStringLiteral("Carrowvane\n1 robot connected %1 1 disconnected").arg(QChar(0x00B7));
        QVERIFY2(waitFor([&] { after = sni::itemLook(); return after.toolTipTitle == tip; }, 30000),
                 qPrintable(after.toolTipTitle));
        QCOMPARE(after.icon, dropped.icon);

        // The user disconnects the other robot in the console, whose page is
        // that robot's: nothing is notified, the drop still asks.
        QVERIFY(sni::activateItem());
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 10000));
        const QPoint otherRow = console().topLeft() + kFirstRobotRow + kNextRobotRow;
        click(otherRow, 3);
        QTest::qWait(400);
        click(otherRow + kMenuDisconnect);
        QVERIFY(waitFor([this] { return !robotHeld(kOrderSync); }, 10000));
        const QString none = QStringLiteral("Carrowvane\nNo robots connected %1 1 disconnected").arg(QChar(0x00B7));
        QVERIFY2(waitFor([&] { after = sni::itemLook(); return after.toolTipTitle == none; }, 10000),
                 qPrintable(after.toolTipTitle));
        QCOMPARE(after.icon, dropped.icon);
        closeConsole();
        QCOMPARE(m_notes->received().size(), notesBefore + 1);

        // A click on the notification opens the console on the dropped robot's
        // log: seen, the icon is calm again.
        QVERIFY(m_notes->invoke(note.value(QStringLiteral("id")).toUInt(), QStringLiteral("default")));
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 10000));
        QVERIFY2(waitFor([this] {
            return !accessibleNodes(accessibilityTree(m_app->processId()), [](const QJsonObject &n) {
                        return accessibleRole(n) == QLatin1String("text")
                            && accessibleName(n) == QLatin1String("Invoice Bot") && accessibleShowing(n);
                    }).isEmpty();
        }, 20000), "the console does not show the dropped robot's log");
        QVERIFY(waitFor([&] {
            const sni::ItemLook calm = sni::itemLook();
            return calm.icon == before.icon && calm.status == QLatin1String("Active");
        }, 10000));
        shot(QStringLiteral("dbus-tray-robot-log-after-drop.png"));
    }

    void quitFromTheMenuEndsEverything()
    {
        const QList<qint64> children = childrenOf(m_app->processId());
        QVERIFY(!children.isEmpty());   // the runner and the agent
        QVERIFY(sni::clickMenuEntry(entryId(QStringLiteral("_Quit"))));
        QVERIFY(m_app->waitForFinished(20000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        for (qint64 pid : children)
            QVERIFY2(waitFor([pid] { return !alive(pid); }, 10000), qPrintable(QString::number(pid)));
        QVERIFY(!robotHeld(kInvoiceBot));
        QVERIFY(waitFor([] { return sni::registeredItems().isEmpty(); }, 10000));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
        m_panel.stop();
        m_notes.reset();
    }
};

QTEST_GUILESS_MAIN(TestDBusTray)
#include "tst_dbustray.moc"
