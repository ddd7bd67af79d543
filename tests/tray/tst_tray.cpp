// The tray with the real console on the offscreen platform: no notification
// area exists there, so balloon messages are seen through the message hook.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "autostartparse.h"
#include "console/connectdialog.h"
#include "platform/platform.h"
#include "status/statusdialog.h"
#include "testsupport.h"
#include "tray/tray.h"
#include "model/consolemodel.h"
#include "settings/windowsettings.h"

using namespace cvtest;

Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TestTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuAndIcon();
    void windowsOwnedByTheTray();
    void checkMarksFollowTheMenu();
    void autoStartThatCannotBeWrittenIsTold();
    void startUpWithAnEntryChecksAutoStart();
    void entryRunsThisExecutableFromTheEmbeddedTemplate();
    void defaultEntryLivesInTheUsersAutostartFolder();
    void embeddedLaunchAgentTemplateFills();
    void iconActivation_data();
    void iconActivation();
    void openShowsTheConsole();
    void consoleIsLookedAtOnlyWhileActive();
    void connectedShowsABalloon();
    void getLogsOpensTheLogsFolder();
    void quitEndsTheEventLoop();

private:
    std::unique_ptr<QTemporaryDir> autostartDir;
};

void TestTray::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(!Tray::autoStartEntryName().isEmpty());
}

void TestTray::init()
{
    autostartDir = std::make_unique<QTemporaryDir>();
    QVERIFY(autostartDir->isValid());
    platform::setAutoStartDirForTesting(autostartDir->path() + QStringLiteral("/auto start"));
}

void TestTray::cleanup()
{
    platform::setAutoStartDirForTesting(QString());
    autostartDir.reset();
}

static QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

void TestTray::menuAndIcon()
{
    Tray tray;
    QVERIFY(!tray.isVisible());

    QMenu *menu = tray.trayMenu();
    QVERIFY(menu);
    QCOMPARE(tray.trayIcon()->contextMenu(), menu);
    QCOMPARE(texts(menu->actions()),
             (QStringList{"Settings", "--", "&Get Logs", "&Open", "&Quit"}));
    QMenu *settings = menu->actions().first()->menu();
    QVERIFY(settings);
    QCOMPARE(settings->title(), QStringLiteral("Settings"));
    QCOMPARE(texts(settings->actions()),
             (QStringList{"&Auto-Start", "&Do not Auto-Start", "--", "Notify when a robot disconnects"}));
    QCOMPARE(settings->actions().at(3), tray.notifyMenuAction());
    // On unless tray.ini says otherwise; the choice is stored at once.
    QVERIFY(tray.notifyMenuAction()->isCheckable());
    QVERIFY(tray.notifyMenuAction()->isChecked());
    QVERIFY(tray.glance()->notifiesDrops());
    tray.notifyMenuAction()->trigger();
    QVERIFY(!tray.glance()->notifiesDrops());
    QCOMPARE(QSettings(WindowSettings::defaultFileName(), QSettings::IniFormat).value("notifyDisconnects").toBool(),
             false);
    tray.notifyMenuAction()->trigger();
    QVERIFY(tray.glance()->notifiesDrops());

    QCOMPARE(settings->actions().at(0), tray.autoStartMenuAction());
    QCOMPARE(settings->actions().at(1), tray.noAutoStartMenuAction());
    QCOMPARE(menu->actions().at(2), tray.getLogsMenuAction());
    QCOMPARE(menu->actions().at(3), tray.openMenuAction());
    QCOMPARE(menu->actions().at(4), tray.quitMenuAction());
    QVERIFY(tray.autoStartMenuAction()->isCheckable());
    QVERIFY(tray.noAutoStartMenuAction()->isCheckable());
    QVERIFY(!tray.getLogsMenuAction()->isCheckable());
    QVERIFY(!tray.openMenuAction()->isCheckable());
    QVERIFY(!tray.quitMenuAction()->isCheckable());
    // Not grouped: the slots set both marks themselves.
    QVERIFY(!tray.autoStartMenuAction()->actionGroup());

    QComboBox *icons = tray.iconList();
    QCOMPARE(icons->count(), 1);
    QCOMPARE(icons->itemText(0), QStringLiteral("Carrowvane"));
    QVERIFY(!icons->itemIcon(0).isNull());
    QVERIFY(!icons->parent());
    QVERIFY(!icons->isVisible());
    QVERIFY(!tray.trayIcon()->icon().isNull());
    QVERIFY(!tray.windowIcon().isNull());
    // The product's name, then what the robots are doing.
    QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("Carrowvane\nNot signed in"));
    QCOMPARE(tray.trayIcon()->icon().pixmap(22).toImage(),
             Tray::lookIcon(TrayGlance::Look::SignedOut).pixmap(22).toImage());
    QVERIFY(tray.trayIcon()->isVisible());
}

void TestTray::windowsOwnedByTheTray()
{
    QPointer<ConnectDialog> console;
    QPointer<StatusDialog> status;
    {
        Tray tray;
        console = tray.console();
        status = tray.statusWindow();
        QVERIFY(console);
        QVERIFY(status);
        QVERIFY(!console->parent());
        QVERIFY(!status->parent());
        QVERIFY(console->isWindow());
        QVERIFY(!status->isVisible());
    }
    QVERIFY(console.isNull());
    QVERIFY(status.isNull());
}

void TestTray::checkMarksFollowTheMenu()
{
    Tray tray;
    QAction *on = tray.autoStartMenuAction();
    QAction *off = tray.noAutoStartMenuAction();
    const QString file = platform::autoStartFilePath(Tray::autoStartEntryName());
    QVERIFY(file.startsWith(autostartDir->path()));

    // No entry yet.
    QVERIFY(!on->isChecked());
    QVERIFY(off->isChecked());

    on->trigger();
    QVERIFY(on->isChecked());
    QVERIFY(!off->isChecked());
    QVERIFY(QFileInfo::exists(file));

    // Choosing it again keeps it on (a plain trigger would toggle the mark off).
    on->trigger();
    QVERIFY(on->isChecked());
    QVERIFY(!off->isChecked());
    QVERIFY(QFileInfo::exists(file));

    off->trigger();
    QVERIFY(!on->isChecked());
    QVERIFY(off->isChecked());
    QVERIFY(!QFileInfo::exists(file));

    off->trigger();
    QVERIFY(!on->isChecked());
    QVERIFY(off->isChecked());
    QVERIFY(!QFileInfo::exists(file));

    // The marks read at the next start follow what the menu left.
    on->trigger();
    Tray next;
    QVERIFY(next.autoStartMenuAction()->isChecked());
    QVERIFY(!next.noAutoStartMenuAction()->isChecked());
}

void TestTray::autoStartThatCannotBeWrittenIsTold()
{
    // The autostart folder cannot be made: a file stands where it would go.
    const QString blocker = autostartDir->path() + QStringLiteral("/blocker");
    QVERIFY(cvtest::writeFile(blocker, "not a folder"));
    platform::setAutoStartDirForTesting(blocker + QStringLiteral("/autostart"));
    Tray tray;
    tray.autoStartMenuAction()->trigger();
    // The marks say what is so, and the user is told once.
    QVERIFY(!tray.autoStartMenuAction()->isChecked());
    QVERIFY(tray.noAutoStartMenuAction()->isChecked());
    QStringList texts;
    int notices = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !dialog->isVisible() || dialog == tray.console())
            continue;
        ++notices;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == QLatin1String("OK"))
                button->click();
        }
    }
    QCOMPARE(notices, 1);
    QVERIFY(texts.contains(QStringLiteral("Auto-Start")));
    QVERIFY(texts.contains(QStringLiteral("Carrowvane could not add itself to the programs that start at login.")));
}

void TestTray::startUpWithAnEntryChecksAutoStart()
{
    // An entry written by an earlier run (or by hand) counts by its presence.
    QVERIFY(cvtest::writeFile(platform::autoStartFilePath(Tray::autoStartEntryName()),
                              "[Desktop Entry]\nType=Application\nName=x\nExec=/elsewhere/carrowvane-tray\n"));
    Tray tray;
    QVERIFY(tray.autoStartMenuAction()->isChecked());
    QVERIFY(!tray.noAutoStartMenuAction()->isChecked());
}

void TestTray::entryRunsThisExecutableFromTheEmbeddedTemplate()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the desktop entry is the Linux form");
#endif
    const QString tmpl = Tray::autoStartTemplate();
    QVERIFY(tmpl.contains(QLatin1String("[Desktop Entry]")));

    Tray tray;
    tray.autoStartMenuAction()->trigger();
    const QByteArray bytes = cvtest::readFile(platform::autoStartFilePath(Tray::autoStartEntryName()));
    QVERIFY(!bytes.isEmpty());
    const DesktopEntry entry = parseDesktopEntry(QString::fromUtf8(bytes));
    QVERIFY2(entry.errors.isEmpty(), qPrintable(entry.errors.join(QLatin1Char('\n'))));
    QCOMPARE(splitExec(entry.value(QStringLiteral("Exec"))),
             (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--auto-start")}));
    // The template's own lines come along.
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Carrowvane"));
    QCOMPARE(entry.value(QStringLiteral("Comment")), QStringLiteral("Carrowvane RPA"));
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("Carrowvane"));
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("X-LXQt-Need-Tray")), QStringLiteral("true"));
}

void TestTray::defaultEntryLivesInTheUsersAutostartFolder()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QSKIP("the XDG autostart folder is the Linux form");
#endif
    platform::setAutoStartDirForTesting(QString());
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/") + QCoreApplication::applicationName() + QStringLiteral(".desktop");
    // Test mode and the runner's private HOME keep this away from the real folder.
    QVERIFY(expected.startsWith(QDir::homePath() + QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(expected));

    Tray tray;
    tray.autoStartMenuAction()->trigger();
    QVERIFY(QFileInfo::exists(expected));
    tray.noAutoStartMenuAction()->trigger();
    QVERIFY(!QFileInfo::exists(expected));
}

void TestTray::embeddedLaunchAgentTemplateFills()
{
    // The macOS form, built here from the carried template so every platform checks it.
    const QStringList plists = QDir(QStringLiteral(":/resources")).entryList({QStringLiteral("*.plist")});
    QCOMPARE(plists.size(), 1);
    QFile file(QStringLiteral(":/resources/") + plists.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString label = QFileInfo(plists.first()).completeBaseName();
    const QString path = QStringLiteral("/Users/jo doe/Applications/Carrowvane & Co.app/Contents/MacOS/carrowvane-tray");
    const Plist plist = parsePlist(platform::launchAgentText(QString::fromUtf8(file.readAll()), label, path));
    QVERIFY2(plist.error.isEmpty(), qPrintable(plist.error));
    QCOMPARE(plist.keys, (QStringList{"RunAtLoad", "Label", "Program", "ProgramArguments", "EnvironmentVariables"}));
    QCOMPARE(plist.root.value("Label").toString(), label);
    QCOMPARE(plist.root.value("Program").toString(), path);
    QCOMPARE(plist.root.value("ProgramArguments").toStringList(), (QStringList{path, QStringLiteral("--auto-start")}));
    QCOMPARE(plist.root.value("EnvironmentVariables").toMap().value("PATH").toString(),
             QStringLiteral("/usr/local/bin:/usr/bin"));
}

void TestTray::iconActivation_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("shows");
    QTest::newRow("Trigger") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("DoubleClick") << QSystemTrayIcon::DoubleClick << true;
    QTest::newRow("Context") << QSystemTrayIcon::Context << false;
    QTest::newRow("MiddleClick") << QSystemTrayIcon::MiddleClick << false;
    QTest::newRow("Unknown") << QSystemTrayIcon::Unknown << false;
}

void TestTray::iconActivation()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, shows);
    Tray tray;
    tray.console()->hide();
    QVERIFY(!tray.console()->isVisible());
    emit tray.trayIcon()->activated(reason);
    QCOMPARE(tray.console()->isVisible(), shows);
    QVERIFY(!tray.isVisible());
    QVERIFY(!tray.statusWindow()->isVisible());
}

void TestTray::openShowsTheConsole()
{
    Tray tray;
    tray.console()->hide();
    tray.openMenuAction()->trigger();
    QVERIFY(tray.console()->isVisible());
    tray.console()->hide();
    tray.open();
    QVERIFY(tray.console()->isVisible());
    QVERIFY(!tray.isVisible());
}

void TestTray::consoleIsLookedAtOnlyWhileActive()
{
    Tray tray;
    tray.open();
    QVERIFY(QTest::qWaitForWindowActive(tray.console()));
    QVERIFY(tray.consoleModel()->isOnScreen());

    // Shown but behind another window: not looked at.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(tray.console()->isVisible());
    QVERIFY(!tray.consoleModel()->isOnScreen());

    tray.open();
    QVERIFY(QTest::qWaitForWindowActive(tray.console()));
    QVERIFY(tray.consoleModel()->isOnScreen());
    tray.console()->hide();
    QVERIFY(!tray.consoleModel()->isOnScreen());
}

void TestTray::connectedShowsABalloon()
{
    Tray tray;
    struct Balloon { QString title, text; QSystemTrayIcon::MessageIcon icon; int msecs; };
    QList<Balloon> balloons;
    tray.setMessageHook([&balloons](const QString &title, const QString &text, QSystemTrayIcon::MessageIcon icon,
                                    int msecs) { balloons.append({title, text, icon, msecs}); });

    emit tray.console()->connected(QStringLiteral("Sales"));
    QCOMPARE(balloons.size(), 1);
    QCOMPARE(balloons.at(0).title, QStringLiteral("Carrowvane"));
    QCOMPARE(balloons.at(0).text, QStringLiteral("Robot connected to Sales"));
    QCOMPARE(balloons.at(0).icon, QSystemTrayIcon::Information);
    QCOMPARE(balloons.at(0).msecs, 3000);

    emit tray.console()->connected(QStringLiteral("acme.carrowvane.cloud"));
    QCOMPARE(balloons.size(), 2);
    QCOMPARE(balloons.at(1).text, QStringLiteral("Robot connected to acme.carrowvane.cloud"));
}

void TestTray::getLogsOpensTheLogsFolder()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    {
        Tray tray;
        tray.getLogsMenuAction()->trigger();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(catcher.urls.first().isLocalFile());
    QCOMPARE(catcher.urls.first().toLocalFile(), QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/logs"));
}

void TestTray::quitEndsTheEventLoop()
{
    Tray tray;
    QTimer::singleShot(0, tray.quitMenuAction(), &QAction::trigger);
    // A bound for a broken quit path, so the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
