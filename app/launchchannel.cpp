#include "app/launchchannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "app/instanceguard.h"

namespace {
// "show", or "show TOKEN" with the second start's Wayland activation token,
// and a line feed.
constexpr char kShowRequest[] = "show";
// A peer gets this long to say what it wants; anything else is dropped.
constexpr int kRequestTimeoutMs = 2000;
constexpr qint64 kMaxRequest = 300;

// What a compositor hands out as a token (xdg-activation): short, printable,
// no blanks. Anything else is not passed on.
bool isActivationToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > 255)
        return false;
    for (const char c : token) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}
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
    if (!socket->canReadLine() && socket->bytesAvailable() < kMaxRequest)
        return;
    QByteArray request = socket->readLine(kMaxRequest);
    socket->abort();
    socket->deleteLater();
    if (!request.endsWith('\n'))
        return;
    request.chop(1);
    QByteArray token;
    if (request.startsWith(QByteArray(kShowRequest) + ' ')) {
        token = request.mid(qstrlen(kShowRequest) + 1);
        if (!isActivationToken(token))
            return;
    } else if (request != kShowRequest) {
        return;
    }
    m_activationToken = QString::fromLatin1(token);
    if (m_show)
        m_show();
    else
        m_pendingShow = true;
}

bool LaunchChannel::handOver(const QString &userKey, const QStringList &arguments, int timeoutMs)
{
    const bool atLogin = arguments.size() >= 2 && arguments.at(1) == QLatin1String("--auto-start");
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
    if (atLogin) {
        socket.disconnectFromServer();
        return true;
    }
    // On Wayland the compositor lets a window come to the front with the token
    // it gave the launch of this start; the running copy's window uses it.
    QByteArray request(kShowRequest);
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (isActivationToken(token))
        request += ' ' + token;
    socket.write(request + '\n');
    const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(100, deadline.remainingTime())));
    socket.disconnectFromServer();
    return sent;
}
