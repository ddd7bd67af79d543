#include "platform/platform.h"

#include <QByteArray>
#include <QObject>

#if defined(CV_HAVE_DESKTOP_TRAY_PROBE)
# include <QDBusConnection>
# include <QDBusConnectionInterface>
# include <QDBusMessage>
# include <QDBusReply>
# include <QDBusServiceWatcher>
# include <QDBusVariant>
# include <xcb/xcb.h>
# include <cstdlib>
#endif

namespace platform {

#if defined(CV_HAVE_DESKTOP_TRAY_PROBE)

bool statusNotifierHostRegistered()
{
    const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Only a watcher that is running: asking must not start one.
    if (!bus.interface()->isServiceRegistered(service).value())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << service << QStringLiteral("IsStatusNotifierHostRegistered");
    get.setAutoStartService(false);
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool xembedTrayOwned()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    bool owned = false;
    if (c && !xcb_connection_has_error(c)) {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t *owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    if (c)
        xcb_disconnect(c);
    return owned;
}

bool desktopTrayPresent()
{
    return xembedTrayOwned() || statusNotifierHostRegistered();
}

bool notificationsTakeMarkup()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // The bus itself answers at once; a server may take its time, so each
    // server is asked once (a new one, after a desktop restart, again).
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(service);
    if (!owner.isValid() || owner.value().isEmpty())
        return false;
    static QString askedOwner;
    static bool answer = false;
    if (owner.value() == askedOwner)
        return answer;
    QDBusMessage ask = QDBusMessage::createMethodCall(owner.value(), QStringLiteral("/org/freedesktop/Notifications"),
                                                      service, QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 2000);
    askedOwner = owner.value();
    answer = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    return answer;
}

void onStatusNotifierWatcherStarted(QObject *context, std::function<void()> callback)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
                                            QDBusServiceWatcher::WatchForRegistration, context);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, context,
                     [callback = std::move(callback)](const QString &) { callback(); });
}

#else

bool statusNotifierHostRegistered()
{
    return false;
}

bool xembedTrayOwned()
{
    return false;
}

bool desktopTrayPresent()
{
    return true;
}

bool notificationsTakeMarkup()
{
    return false;
}

void onStatusNotifierWatcherStarted(QObject *, std::function<void()>)
{
}

#endif

} // namespace platform
