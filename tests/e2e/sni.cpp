#include "sni.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include "desktop.h"
#include "testsupport.h"

namespace sni {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

QDBusMessage call(const QDBusMessage &message)
{
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

QVariant property(const QString &service, const QString &path, const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// "service" or "service/object/path" as the watcher lists it
void splitItem(const QString &item, QString *service, QString *path)
{
    const int slash = item.indexOf(QLatin1Char('/'));
    *service = slash < 0 ? item : item.left(slash);
    *path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

bool firstItem(QString *service, QString *path)
{
    const QStringList items = registeredItems();
    if (items.isEmpty())
        return false;
    splitItem(items.first(), service, path);
    return true;
}

MenuNode readNode(const QDBusArgument &arg)
{
    MenuNode node;
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        node.children << readNode(child.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
    return node;
}

QString menuPath(const QString &service, const QString &path)
{
    return property(service, path, kItemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

void endProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

} // namespace

const MenuNode *MenuNode::find(const QString &wanted) const
{
    if (label() == wanted)
        return this;
    for (const MenuNode &child : children) {
        if (const MenuNode *hit = child.find(wanted))
            return hit;
    }
    return nullptr;
}

Panel::~Panel()
{
    stop();
}

bool Panel::start(int timeoutMs)
{
    m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher.start(QStringLiteral("status-notifier-watcher"), {});
    if (!m_watcher.waitForStarted() || !desktop::waitFor([] { return serviceRegistered(kWatcher); }, timeoutMs))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // The panel is an X client, also beside a Wayland compositor.
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    m_host.setProcessEnvironment(env);
    m_host.setStandardOutputFile(QProcess::nullDevice());
    m_host.setStandardErrorFile(QProcess::nullDevice());
    m_host.start(QStringLiteral("gtk-sni-tray-standalone"), {});
    return m_host.waitForStarted() && desktop::waitFor(hostRegistered, timeoutMs);
}

void Panel::stop()
{
    endProcess(m_host);
    endProcess(m_watcher);
    desktop::waitFor([] { return !serviceRegistered(kWatcher); }, 10000);
}

bool Panel::running() const
{
    return m_watcher.state() == QProcess::Running && m_host.state() == QProcess::Running;
}

bool serviceRegistered(const QString &service)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

bool hostRegistered()
{
    return serviceRegistered(kWatcher)
        && property(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                    QStringLiteral("IsStatusNotifierHostRegistered")).toBool();
}

QStringList registeredItems()
{
    if (!serviceRegistered(kWatcher))
        return {};
    return property(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                    QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
}

MenuNode itemMenu(bool *ok)
{
    *ok = false;
    QString service, path;
    if (!firstItem(&service, &path))
        return {};
    const QString menu = menuPath(service, path);
    if (menu.isEmpty())
        return {};
    QDBusMessage layout = QDBusMessage::createMethodCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = call(layout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return {};
    *ok = true;
    return readNode(reply.arguments().at(1).value<QDBusArgument>());
}

MenuNode readItemMenu(int timeoutMs)
{
    bool ok = false;
    MenuNode root;
    desktop::waitFor([&] { root = itemMenu(&ok); return ok; }, timeoutMs);
    if (!ok)
        qWarning("the item's menu could not be read");
    return root;
}

bool clickMenuEntry(int id)
{
    QString service, path;
    if (!firstItem(&service, &path))
        return false;
    const QString menu = menuPath(service, path);
    QDBusMessage event = QDBusMessage::createMethodCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                        QStringLiteral("Event"));
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
          << uint(QDateTime::currentSecsSinceEpoch());
    return call(event).type() == QDBusMessage::ReplyMessage;
}

bool activateItem()
{
    QString service, path;
    if (!firstItem(&service, &path))
        return false;
    QDBusMessage activate = QDBusMessage::createMethodCall(service, path, kItemInterface, QStringLiteral("Activate"));
    activate << 0 << 0;
    return call(activate).type() == QDBusMessage::ReplyMessage;
}

namespace {

QByteArray pixmaps(const QDBusArgument &arg)
{
    QByteArray out;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0;
        int h = 0;
        QByteArray data;
        arg.beginStructure();
        arg >> w >> h >> data;
        arg.endStructure();
        out += QByteArray::number(w) + 'x' + QByteArray::number(h) + ':' + data;
    }
    arg.endArray();
    return out;
}

} // namespace

ItemLook itemLook()
{
    ItemLook look;
    QString service;
    QString path;
    if (!firstItem(&service, &path))
        return look;
    const QVariant status = property(service, path, kItemInterface, QStringLiteral("Status"));
    const QVariant tip = property(service, path, kItemInterface, QStringLiteral("ToolTip"));
    const QVariant icon = property(service, path, kItemInterface, QStringLiteral("IconPixmap"));
    if (!status.isValid() || !tip.isValid() || !icon.isValid())
        return look;
    look.status = status.toString();
    const QDBusArgument t = tip.value<QDBusArgument>();
    QString iconName;
    t.beginStructure();
    t >> iconName;
    pixmaps(t);
    t >> look.toolTipTitle >> look.toolTipText;
    t.endStructure();
    look.icon = pixmaps(icon.value<QDBusArgument>());
    look.ok = true;
    return look;
}

bool Notifications::invoke(uint id, const QString &action)
{
    QDBusMessage click = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("cv.test.Notifications"),
                                                        QStringLiteral("Invoke"));
    click << id << action;
    return call(click).type() == QDBusMessage::ReplyMessage;
}

Notifications::~Notifications()
{
    endProcess(m_server);
    desktop::waitFor([] { return !serviceRegistered(QStringLiteral("org.freedesktop.Notifications")); }, 10000);
}

bool Notifications::start()
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{cvtest::sourceDir() + QStringLiteral("/tests/support/notifications.py"), m_log};
    if (m_markup)
        args << QStringLiteral("--markup");
    m_server.start(QStringLiteral("/usr/bin/python3"), args);
    return m_server.waitForStarted()
        && desktop::waitFor([] { return serviceRegistered(QStringLiteral("org.freedesktop.Notifications")); },
                            20000);
}

QList<QVariantMap> Notifications::received() const
{
    QList<QVariantMap> all;
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return all;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            all << QJsonDocument::fromJson(line).object().toVariantMap();
    }
    return all;
}

} // namespace sni
