#pragma once
// The line between two copies of the program of one user. The running copy
// listens on a local socket that only its user can reach; a copy started while
// it runs asks it to show its console (a launcher click must do something
// visible), then ends. A start at login ("--auto-start") only makes sure the
// running copy is there and asks nothing.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;

class LaunchChannel : public QObject
{
    Q_OBJECT
public:
    // `userKey` is the instance guard's per-user key.
    explicit LaunchChannel(const QString &userKey, QObject *parent = nullptr);
    ~LaunchChannel() override;

    // Socket of the running copy: in the user's runtime folder, named from the key.
    static QString serverName(const QString &userKey);

    // Running copy: starts listening (a socket left by a crashed copy is removed
    // first; the instance guard makes this copy the only one of its user).
    bool listen();
    // What a "show" request does. A request that came before there was a handler
    // runs it at once.
    void setShowHandler(std::function<void()> handler);
    // The Wayland activation token (xdg-activation) the last request brought,
    // if the second start had one.
    QString activationToken() const { return m_activationToken; }

    // Second copy: reaches the running copy and asks it to show itself unless
    // `arguments` is a start at login. Waits at most `timeoutMs` for a copy that
    // is still starting. True when a running copy took the connection (and the
    // request); false when nothing listens.
    static bool handOver(const QString &userKey, const QStringList &arguments, int timeoutMs = 3000);

private:
    void accept();
    void readRequest(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_show;
    bool m_pendingShow = false;
    QString m_activationToken;
};
