#pragma once
// The program's root object: the notification-area icon with its menu and
// balloon messages, the per-user auto-start entry, and the owner of the
// connection console and the status window.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

#include "tray/glance.h"

class QAction;
class QComboBox;
class QMenu;
class ConnectDialog;
class ConsoleModel;
class StatusDialog;
class WindowSettings;
class WorkspaceSession;

// Whether a system tray is there to live in: an XEmbed tray or a D-Bus
// (StatusNotifier) host, each asked of the desktop before Qt is asked. Started
// with "--auto-start" (the first argument after the program path), the program
// may run at login before the desktop's tray exists, so it then waits for one,
// polling every `intervalMs` with the event loop running, for up to `timeoutMs`.
bool waitForSystemTray(const QStringList &arguments, int timeoutMs = 30000, int intervalMs = 250);

// Whether the program was started at login: "--auto-start" as the first
// argument after the program path (anywhere else it does nothing).
bool startedAtLogin(const QStringList &arguments);

class Tray : public QDialog
{
    Q_OBJECT
public:
    Tray();
    ~Tray() override;

    // The name of this program's auto-start entry: the application name, or on
    // macOS the launch agent's label.
    static QString autoStartEntryName();
    // The embedded entry template of this platform (empty on Windows).
    static QString autoStartTemplate();

    // Sees every balloon message as it is shown; for the tests, where no
    // notification area may exist.
    using MessageHook = std::function<void(const QString &title, const QString &text,
                                           QSystemTrayIcon::MessageIcon icon, int msecs)>;
    void setMessageHook(MessageHook hook) { messageHook = std::move(hook); }

    // Read access for the tests.
    QMenu *trayMenu() const { return menu; }
    QSystemTrayIcon *trayIcon() const { return icon; }
    QComboBox *iconList() const { return iconComboBox.get(); }
    QAction *quitMenuAction() const { return quitAction; }
    QAction *autoStartMenuAction() const { return autoStartAction; }
    QAction *noAutoStartMenuAction() const { return noAutoStartAction; }
    QAction *openMenuAction() const { return openAction; }
    QAction *getLogsMenuAction() const { return getLogsAction; }
    QAction *notifyMenuAction() const { return notifyAction; }
    TrayGlance *glance() const { return trayGlance; }
    // The icon of each look, at every size a tray asks for.
    static QIcon lookIcon(TrayGlance::Look look);
    ConnectDialog *console() const { return consoleDialog.get(); }
    ConsoleModel *consoleModel() const { return model; }
    StatusDialog *statusWindow() const { return statusDialog.get(); }

public slots:
    // Shows the console rather than this never-shown dialog: restored if
    // minimised, raised and focused.
    void open() override;

private slots:
    void setIcon(int index);
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void showMessage(QString title, QString Content);
    void quit();
    void getLogs();
    void setAutoStart();
    void unsetAutoStart();
    // After a change of the auto-start entry: the menu shows what it is, and
    // a change that did not take is told.
    void autoStartChanged(bool done, const QString &failure);
    bool checkAutoStart();
    void connected(QString workspace);
    void minimizedToTray();
    // The look and tool tip follow the model; drops are told.
    void showGlance();
    void tellDrops(const QList<TrayGlance::Drop> &drops);
    // A click on the drop notification: the console on that robot's log.
    void dropClicked();
    void setNotifyDisconnects(bool on);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void notify(const QString &title, const QString &text, QSystemTrayIcon::MessageIcon kind, int msecs);

    QAction *quitAction = nullptr;
    QAction *autoStartAction = nullptr;
    QAction *noAutoStartAction = nullptr;
    QAction *openAction = nullptr;
    QAction *getLogsAction = nullptr;
    QAction *notifyAction = nullptr;
    // Never shown, so never given a parent: owned here.
    std::unique_ptr<QComboBox> iconComboBox;
    QSystemTrayIcon *icon = nullptr;
    QMenu *menu = nullptr;
    MessageHook messageHook;
    // The console's state; a child of the Tray, it outlives the windows.
    ConsoleModel *model = nullptr;
    // The console window's place; a child of the Tray, saved when it goes.
    WindowSettings *windowSettings = nullptr;
    // What the icon and its tool tip tell; a child of the Tray.
    TrayGlance *trayGlance = nullptr;
    std::optional<TrayGlance::Look> shownLook;
    // The robot the last drop notification leads to.
    QPointer<WorkspaceSession> dropWorkspace;
    QString dropRobotId;
    // Top-level windows without a Qt parent, alive exactly as long as the Tray.
    std::unique_ptr<StatusDialog> statusDialog;
    std::unique_ptr<ConnectDialog> consoleDialog;
};
