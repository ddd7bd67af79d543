#include "launchchannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "instanceguard.h"

namespace {
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// A peer gets this long to say what it wants; anything else is dropped.
constexpr int kRequestTimeoutMs = 2000;
}

LaunchChannel::LaunchChannel(const QString &userKey, QObject *parent)
    : QObject(parent)
    , m_name(serverName(userKey))
{
}

LaunchChannel::~LaunchChannel() = default;

QString LaunchChannel::serverName(const QString &userKey)
{
    // A short name: socket paths are limited to about a hundred bytes.
    const QString file = QStringLiteral("carrowvane-") + InstanceGuard::key(userKey, QStringLiteral("_launch")).left(16);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return file;   // QLocalServer's own folder; UserAccessOption still keeps others out
    return QDir(dir).filePath(file);
}

bool LaunchChannel::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_name);
    connect(m_server, &QLocalServer::newConnection, this, &LaunchChannel::accept);
    return m_server->listen(m_name);
}

void LaunchChannel::setShowHandler(std::function<void()> handler)
{
    m_show = std::move(handler);
    if (m_show && m_pendingShow) {
        m_pendingShow = false;
        m_show();
    }
}

void LaunchChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The socket's own timer: it goes with the socket, so a request served
        // leaves nothing behind to wake the program later.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(kRequestTimeoutMs);
    }
}

void LaunchChannel::readRequest(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < kShowRequest.size())
        return;
    const QByteArray request = socket->read(kShowRequest.size());
    socket->abort();
    socket->deleteLater();
    if (request != kShowRequest)
        return;
    if (m_show)
        m_show();
    else
        m_pendingShow = true;
}

bool LaunchChannel::handOver(const QString &userKey, const QStringList &arguments, int timeoutMs)
{
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1String("--auto-start"))
        return false;
    const QString name = serverName(userKey);
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        // the running copy may still be starting up
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    socket.write(kShowRequest);
    const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(100, deadline.remainingTime())));
    socket.disconnectFromServer();
    return sent;
}
