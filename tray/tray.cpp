#include "tray/tray.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QTimer>

#include "console/connectdialog.h"
#include "console/consolekeyboard.h"
#include "model/consolemodel.h"
#include "model/workspacesession.h"
#include "widgets/plaintext.h"
#include "widgets/resourceimage.h"
#include "settings/windowsettings.h"
#include "platform/platform.h"
#include "status/statusdialog.h"

namespace {

#ifdef Q_OS_MACOS
QString launchAgentTemplatePath()
{
    const QStringList plists = QDir(QStringLiteral(":/resources"))
                                   .entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    return plists.isEmpty() ? QString() : QStringLiteral(":/resources/") + plists.first();
}
#endif

// Whether Qt puts the icon on the D-Bus tray. Qt settles that at its first tray
// question, from whether a StatusNotifier host is registered just then; so this
// is first called right before that question.
bool onStatusNotifierTray()
{
    static const bool chosen = platform::statusNotifierHostRegistered();
    return chosen;
}

// Asks Qt only once the desktop itself shows a tray. A Wayland client has
// only the D-Bus one: an XEmbed tray, even on the desktop's XWayland, cannot
// hold its icon.
bool trayReady()
{
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland ? !platform::statusNotifierHostRegistered() : !platform::desktopTrayPresent())
        return false;
    onStatusNotifierTray();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Qt's own balloon on the XEmbed tray is a window of this program: a screen
// reader finds it by the message it shows, and its close button by its name.
// (On the D-Bus tray the message is a desktop notification, which the
// desktop's notifications server announces.)
void describeBalloon(const QString &title, const QString &text)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->inherits("QBalloonTip"))
            continue;
        window->setAccessibleName(title);
        window->setAccessibleDescription(text);
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->accessibleName().isEmpty() && button->text().isEmpty())
                button->setAccessibleName(Tray::tr("Close"));
        }
    }
}

} // namespace

bool startedAtLogin(const QStringList &arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("--auto-start");
}

bool waitForSystemTray(const QStringList &arguments, int timeoutMs, int intervalMs)
{
    if (trayReady())
        return true;
    if (!startedAtLogin(arguments))
        return false;

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(intervalMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (trayReady())
            loop.exit(1);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] {
        loop.exit(trayReady() ? 1 : 0);
    });
    poll.start();
    deadline.start(timeoutMs);
    return loop.exec() == 1;
}

Tray::Tray()
    : QDialog(nullptr)
{
    iconComboBox = std::make_unique<QComboBox>();
    iconComboBox->addItem(QIcon(resourcePixmap(QStringLiteral(":/images/carrowvane.png"))), tr("Carrowvane"));

    getLogsAction = new QAction(tr("&Get Logs"), this);
    connect(getLogsAction, &QAction::triggered, this, &Tray::getLogs);
    autoStartAction = new QAction(tr("&Auto-Start"), this);
    autoStartAction->setCheckable(true);
    connect(autoStartAction, &QAction::triggered, this, &Tray::setAutoStart);
    noAutoStartAction = new QAction(tr("&Do not Auto-Start"), this);
    noAutoStartAction->setCheckable(true);
    connect(noAutoStartAction, &QAction::triggered, this, &Tray::unsetAutoStart);
    openAction = new QAction(tr("&Open"), this);
    connect(openAction, &QAction::triggered, this, &Tray::open);
    quitAction = new QAction(tr("&Quit"), this);
    connect(quitAction, &QAction::triggered, this, &Tray::quit);
    notifyAction = new QAction(tr("Notify when a robot disconnects"), this);
    notifyAction->setCheckable(true);
    connect(notifyAction, &QAction::toggled, this, &Tray::setNotifyDisconnects);

    menu = new QMenu(this);
    QMenu *settings = menu->addMenu(tr("Settings"));
    settings->addAction(autoStartAction);
    settings->addAction(noAutoStartAction);
    settings->addSeparator();
    settings->addAction(notifyAction);
    menu->addSeparator();
    menu->addAction(getLogsAction);
    menu->addAction(openAction);
    menu->addAction(quitAction);

    onStatusNotifierTray();
    icon = new QSystemTrayIcon(this);
    icon->setContextMenu(menu);
    connect(icon, &QSystemTrayIcon::activated, this, &Tray::iconActivated);
    // On the D-Bus tray Qt hears the notification's "default" action; on XEmbed, a click on the balloon.
    connect(icon, &QSystemTrayIcon::messageClicked, this, &Tray::dropClicked);

    setIcon(0);
    icon->setVisible(true);
    // Qt registers its D-Bus item with the panel's watcher only when the icon is
    // shown; a restarted panel would never list it again otherwise. (An XEmbed
    // icon docks into a new tray by itself.)
    platform::onStatusNotifierWatcherStarted(this, [this] {
        if (icon->isVisible()) {
            icon->hide();
            icon->show();
        }
    });

    const bool enabled = checkAutoStart();
    autoStartAction->setChecked(enabled);
    noAutoStartAction->setChecked(!enabled);

    model = new ConsoleModel(this);
    windowSettings = new WindowSettings(this);
    trayGlance = new TrayGlance(model, this);
    const bool notifies = windowSettings->notifyDisconnects();
    {
        const QSignalBlocker quiet(notifyAction);
        notifyAction->setChecked(notifies);
    }
    trayGlance->setNotifiesDrops(notifies);
    connect(trayGlance, &TrayGlance::changed, this, &Tray::showGlance);
    connect(trayGlance, &TrayGlance::dropsToTell, this, &Tray::tellDrops);
    showGlance();
    consoleDialog = std::make_unique<ConnectDialog>(model, windowSettings);
    statusDialog = std::make_unique<StatusDialog>();
    connect(consoleDialog.get(), &ConnectDialog::connected, this, &Tray::connected);
    connect(consoleDialog.get(), &ConnectDialog::minimizeToTray, this, &Tray::minimizedToTray);
    // The stored workspaces come back; at login they sign in at once. The
    // window opens with the form on display ready to type in.
    model->restore(startedAtLogin(QCoreApplication::arguments()));
    consoleDialog->keyboard()->focusSignIn(model->current());
    // What the console has on display is seen while it is on screen.
    consoleDialog->installEventFilter(this);
    consoleDialog->show();
}

Tray::~Tray()
{
    // The windows go first, while everything they might still signal to exists.
    if (consoleDialog) {
        disconnect(consoleDialog.get(), nullptr, this, nullptr);
        consoleDialog->removeEventFilter(this);
    }
    consoleDialog.reset();
    statusDialog.reset();
}

QString Tray::autoStartEntryName()
{
#ifdef Q_OS_MACOS
    const QString plist = launchAgentTemplatePath();
    if (!plist.isEmpty())
        return QFileInfo(plist).completeBaseName();
#endif
    return QCoreApplication::applicationName();
}

QString Tray::autoStartTemplate()
{
#if defined(Q_OS_WIN)
    return {};
#else
# if defined(Q_OS_MACOS)
    QFile file(launchAgentTemplatePath());
# else
    QFile file(QStringLiteral(":/resources/carrowvane.desktop"));
# endif
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
#endif
}

void Tray::open()
{
    // A console that is hidden, minimised or covered comes back in front, with
    // the focus; a maximised one stays maximised.
    ConnectDialog *console = consoleDialog.get();
    if (console->windowState() & Qt::WindowMinimized) {
        // Qt takes a window out of the maximised state when it minimises it; what
        // the user had is what the title bar stored.
        Qt::WindowStates restored = console->windowState() & ~Qt::WindowMinimized;
        if (windowSettings->maximized())
            restored |= Qt::WindowMaximized;
        console->setWindowState(restored);
    }
    console->show();
    console->raise();
    console->activateWindow();
}

void Tray::setIcon(int index)
{
    const QIcon chosen = iconComboBox->itemIcon(index);
    icon->setIcon(chosen);
    setWindowIcon(chosen);
    icon->setToolTip(iconComboBox->itemText(index));
}

void Tray::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        open();
        break;
    default:
        break;
    }
}

void Tray::showMessage(QString title, QString Content)
{
    // A click on this one leads nowhere in particular.
    dropWorkspace = nullptr;
    dropRobotId.clear();
    notify(title, Content, QSystemTrayIcon::Information, 3000);
}

void Tray::notify(const QString &title, const QString &Content, QSystemTrayIcon::MessageIcon kind, int msecs)
{
    if (messageHook)
        messageHook(title, Content, kind, msecs);
    // On the D-Bus tray the text becomes a desktop notification; a server that
    // reads markup there would read it in a workspace's name.
    const bool escape = onStatusNotifierTray() && platform::notificationsTakeMarkup();
    icon->showMessage(title, escape ? Content.toHtmlEscaped() : Content, kind, msecs);
    if (!onStatusNotifierTray())
        describeBalloon(title, Content);
}

void Tray::quit()
{
    consoleDialog->exit();
}

void Tray::getLogs()
{
    statusDialog->handleOpenLogs();
}

void Tray::setAutoStart()
{
    const bool done =
        platform::setAutoStart(autoStartEntryName(), QCoreApplication::applicationFilePath(), autoStartTemplate());
    autoStartChanged(done, tr("Carrowvane could not add itself to the programs that start at login."));
}

void Tray::unsetAutoStart()
{
    const bool done = platform::unsetAutoStart(autoStartEntryName());
    autoStartChanged(done, tr("Carrowvane could not remove itself from the programs that start at login."));
}

void Tray::autoStartChanged(bool done, const QString &failure)
{
    // The check marks say what the entry is now, whatever was asked.
    const bool enabled = checkAutoStart();
    autoStartAction->setChecked(enabled);
    noAutoStartAction->setChecked(!enabled);
    if (!done) {
        qWarning("The auto-start entry could not be changed");
        consoleDialog->showNotice(NoticeKind::Error, tr("Auto-Start"), failure);
    }
}

bool Tray::checkAutoStart()
{
    return platform::isAutoStartEnabled(autoStartEntryName());
}

void Tray::connected(QString workspace)
{
    // The name comes from the cloud: one line, its direction its own.
    //: %1 is the workspace's name
    const QString text = tr("Robot connected to %1").arg(shownName(workspace));
    showMessage(tr("Carrowvane"), text);
}

void Tray::minimizedToTray()
{
}

QIcon Tray::lookIcon(TrayGlance::Look look)
{
    const char *name = "signed-out";
    switch (look) {
    case TrayGlance::Look::SignedOut:
        break;
    case TrayGlance::Look::SignedIn:
        name = "signed-in";
        break;
    case TrayGlance::Look::Connecting:
        name = "connecting";
        break;
    case TrayGlance::Look::Attention:
        name = "attention";
        break;
    }
    QIcon result;
    // Each size drawn for itself (2x screens take the doubled ones). Read as
    // PNG straight away: a file name alone has Qt load every image plugin to
    // find the one that reads it.
    for (int size : {16, 22, 24, 32, 44, 48, 64, 128})
        result.addPixmap(resourcePixmap(QStringLiteral(":/images/tray/%1-%2.png").arg(QLatin1String(name)).arg(size)));
    return result;
}

void Tray::showGlance()
{
    // The tool tip changes with every robot; the icon only with the look.
    if (!shownLook || *shownLook != trayGlance->look()) {
        shownLook = trayGlance->look();
        icon->setIcon(lookIcon(*shownLook));
    }
    // Names from the cloud in it stay text. The tool tip is all a screen reader
    // has of the icon: the D-Bus item's ToolTip; Qt's XEmbed icon window is
    // embedded in the panel, and Qt leaves embedded windows out of its
    // accessibility tree, so its shown tool tip is what is read.
    icon->setToolTip(onStatusNotifierTray() ? trayGlance->toolTip() : plainToolTip(trayGlance->toolTip()));
}

void Tray::tellDrops(const QList<TrayGlance::Drop> &drops)
{
    if (drops.isEmpty())
        return;
    dropWorkspace = drops.first().workspace;
    dropRobotId = drops.first().robotId;
    const TrayGlance::Notification note = TrayGlance::notification(drops);
    // Critical: the one kind a desktop notification offers to be clicked
    // (its "default" action), and a robot that stopped working unattended is one.
    notify(note.title, note.text, QSystemTrayIcon::Critical, 10000);
}

void Tray::dropClicked()
{
    // A click on another balloon (a robot connected) just opens the console.
    WorkspaceSession *ws = dropWorkspace;
    if (ws && model->workspaces().contains(ws)) {
        model->setCurrent(ws);
        if (ws->robot(dropRobotId))
            ws->selectRobot(dropRobotId);
    }
    open();
}

void Tray::setNotifyDisconnects(bool on)
{
    trayGlance->setNotifiesDrops(on);
    windowSettings->setNotifyDisconnects(on);
    windowSettings->sync();
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == consoleDialog.get()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
            // A window behind others is not looked at: only the active one is.
            model->setOnScreen(consoleDialog->isVisible() && !consoleDialog->isMinimized()
                               && consoleDialog->isActiveWindow());
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
