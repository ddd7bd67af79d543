#pragma once
// The D-Bus side of a desktop for the whole-program tests: a StatusNotifierWatcher
// (status-notifier-watcher), a tray host that draws the items
// (gtk-sni-tray-standalone) and a notifications server (tests/support/notifications.py),
// each started on the test's private session bus, and what they see of the program.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace sni {

// One entry of a com.canonical.dbusmenu layout.
struct MenuNode
{
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    // -1 when the entry has no check mark
    int toggleState() const { return properties.value(QStringLiteral("toggle-state"), -1).toInt(); }
    // The entry whose label is `label` (with its "_" mnemonic marks), searched depth first.
    const MenuNode *find(const QString &label) const;
};

class Panel
{
public:
    Panel() = default;
    ~Panel();
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;

    // Starts the watcher and then the host; true once the watcher says a host is registered.
    bool start(int timeoutMs = 20000);
    // Ends the host and the watcher, as when the panel crashes or restarts.
    void stop();
    bool running() const;

private:
    QProcess m_watcher;
    QProcess m_host;
};

bool serviceRegistered(const QString &service);
bool hostRegistered();
// The watcher's RegisteredStatusNotifierItems ("service" or "service/path").
QStringList registeredItems();

// The first registered item's menu, read over com.canonical.dbusmenu; ok false when unreadable.
MenuNode itemMenu(bool *ok);
// The same, read again until it can be, as a panel reads it; empty (and a
// warning) when it cannot be read within `timeoutMs`.
MenuNode readItemMenu(int timeoutMs = 10000);
// Sends a "clicked" event for menu entry `id` of the first registered item.
bool clickMenuEntry(int id);
// Calls org.kde.StatusNotifierItem.Activate(0, 0) on the first registered item.
bool activateItem();

// What the first registered item shows: its Status, its ToolTip's title and
// description, and its IconPixmap (every size's bytes, one after another).
struct ItemLook
{
    bool ok = false;
    QString status;
    QString toolTipTitle;
    QString toolTipText;
    QByteArray icon;
};
ItemLook itemLook();

// The notifications server: records Notify calls as JSON lines in `logFile`.
class Notifications
{
public:
    // `markup`: the server says it reads markup in bodies, as most desktops' do.
    explicit Notifications(const QString &logFile, bool markup = false) : m_log(logFile), m_markup(markup) {}
    ~Notifications();
    bool start();
    // Every notification received so far, each as its JSON object's fields
    // ("id" is the number the server gave it).
    QList<QVariantMap> received() const;
    // The user clicks the notification: the server sends ActionInvoked(id, action).
    bool invoke(uint id, const QString &action);

private:
    QString m_log;
    bool m_markup = false;
    QProcess m_server;
};

} // namespace sni
