#include "instanceguard.h"

#include <QCryptographicHash>

#ifndef Q_OS_WIN
# include <unistd.h>
#endif

namespace {
constexpr auto kBuiltInKey = "Q7vT2mXk9LpR4wYc8NbZ3hJd6FsA1eGu";
constexpr int kSegmentSize = 8;
}

QString InstanceGuard::key(const QString &base, const QString &suffix)
{
    QByteArray data = base.toUtf8();
    data.append(suffix.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

QString InstanceGuard::defaultBaseKey()
{
    const QString fromEnv = qEnvironmentVariable("CARROWVANE_INSTANCE_KEY");
    return fromEnv.isEmpty() ? QString::fromLatin1(kBuiltInKey) : fromEnv;
}

QString InstanceGuard::userKey(const QString &base)
{
#ifdef Q_OS_WIN
    return base;
#else
    return base + QStringLiteral("_uid") + QString::number(::getuid());
#endif
}

InstanceGuard::InstanceGuard(const QString &baseKey)
    : m_baseKey(userKey(baseKey))
    , m_lockKey(key(m_baseKey, QStringLiteral("_memLockKey")))
    , m_segmentKey(key(m_baseKey, QStringLiteral("_sharedmemKey")))
    , m_segment(m_segmentKey)
    , m_lock(m_lockKey, 1, QSystemSemaphore::Open)
{
    // On Unix a segment outlives a crashed last user; attaching and dropping
    // it once here lets the system reclaim such a stale segment.
    m_lock.acquire();
    {
        QSharedMemory stale(m_segmentKey);
        stale.attach(QSharedMemory::ReadWrite);
    }
    m_lock.release();
}

InstanceGuard::~InstanceGuard()
{
    release();
}

bool InstanceGuard::tryRun()
{
    if (!m_segment.isAttached()) {
        m_lock.acquire();
        if (m_segment.attach(QSharedMemory::ReadWrite)) {
            m_segment.detach();
            m_lock.release();
            return false;
        }
        m_lock.release();
    }

    m_lock.acquire();
    const bool created = m_segment.create(kSegmentSize, QSharedMemory::ReadWrite);
    m_lock.release();
    if (created)
        return true;
    release();
    return false;
}

void InstanceGuard::release()
{
    m_lock.acquire();
    if (m_segment.isAttached())
        m_segment.detach();
    m_lock.release();
}
