#include "model/robotconnection.h"

#include "model/lockmarkers.h"
#include "model/workspacesession.h"
#include "agent/prochandler.h"

#include <algorithm>

RobotConnection::RobotConnection(const QString &id, const QString &name, WorkspaceSession *workspace)
    : QObject(workspace)
    , m_workspace(workspace)
    , m_id(id)
    , m_name(name)
    , m_lockShown(lockmarkers::isLocked(id))
{
}

RobotConnection::~RobotConnection() = default;

bool RobotConnection::isLockRequested() const
{
    return lockmarkers::isLocked(m_id);
}

void RobotConnection::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void RobotConnection::setLockShown(bool shown)
{
    if (m_lockShown == shown)
        return;
    m_lockShown = shown;
    emit lockChanged();
}

void RobotConnection::addLine(const QString &time, const QString &level, const QString &msg, bool read)
{
    QString line;
    line.reserve(time.size() + level.size() + msg.size() + 2);
    line += time;
    line += QLatin1Char(' ');
    line += level.toUpper();
    line += QLatin1Char(' ');
    line += msg;
    line = m_log.append(std::move(line));
    if (!read) {
        ++m_unread;
        emit unreadChanged(m_unread);
    }
    emit lineAdded(line);
}

void RobotConnection::clearUnread()
{
    if (m_unread == 0)
        return;
    m_unread = 0;
    emit unreadChanged(0);
}

void RobotConnection::clearLog()
{
    m_log.clear();
    emit logCleared();
}

QString RobotConnection::lastError() const
{
    // Lines read "time LEVEL message"; a robot that logs without end is only looked at near the end.
    constexpr int kLookBack = 256;
    const int oldest = std::max(0, m_log.size() - kLookBack);
    for (int i = m_log.size() - 1; i >= oldest; --i) {
        const QString line = m_log.line(i);
        const qsizetype levelAt = line.indexOf(QLatin1Char(' '));
        if (levelAt < 0)
            continue;
        const qsizetype msgAt = line.indexOf(QLatin1Char(' '), levelAt + 1);
        const QStringView level = QStringView(line).mid(levelAt + 1, msgAt < 0 ? -1 : msgAt - levelAt - 1);
        if (level == u"ERROR" || level == u"CRITICAL" || level == u"FATAL")
            return msgAt < 0 ? QString() : line.mid(msgAt + 1).trimmed();
    }
    return {};
}

void RobotConnection::markDropped(bool wantsAttention)
{
    m_dropped = true;
    setAttention(wantsAttention);
}

void RobotConnection::setAttention(bool needed)
{
    if (m_attention == needed)
        return;
    m_attention = needed;
    emit attentionChanged(needed);
}

void RobotConnection::clearDropped()
{
    m_dropped = false;
    setAttention(false);
}

void RobotConnection::beginSession()
{
    if (m_hasSession)
        return;
    m_hasSession = true;
    emit sessionStarted();
}

void RobotConnection::endSession()
{
    if (!m_hasSession)
        return;
    m_hasSession = false;
    clearDropped();
    // A new session starts with an empty log and the default options.
    m_log.clear();
    m_doNotAttach = false;
    m_sendCrashDump = true;
    m_signIn = SignInData();
    emit sessionEnded();
}

ProcHandler *RobotConnection::runner() const
{
    return m_runner;
}
