#include "app/instanceguard.h"

#include <QCryptographicHash>
#include <QFile>

#ifndef Q_OS_WIN
# include <cerrno>
# include <vector>
# include <stdlib.h>
# include <sys/ipc.h>
# include <sys/shm.h>
# include <unistd.h>
#endif

namespace {
constexpr auto kBuiltInKey = "Q7vT2mXk9LpR4wYc8NbZ3hJd6FsA1eGu";
constexpr int kSegmentSize = 8;

#ifndef Q_OS_WIN
// The System V key QSharedMemory derives from its key file, or -1 when the
// file is missing (or the shared memory is not System V at all).
long long systemKeyOf(const QByteArray &keyFile)
{
    return ::ftok(keyFile.constData(), 'Q');
}

bool segmentExists(long long key)
{
    return ::shmget(key_t(key), 0, 0) != -1 || errno != ENOENT;
}

// Puts a new file in place of the key file, one whose key no segment uses: a
// file made beside it has another inode, so another key. The old file is
// replaced, never removed first, so its inode cannot come straight back.
bool replaceKeyFile(const QByteArray &keyFile)
{
    std::vector<QByteArray> taken;   // kept until the end: their inodes stay in use
    bool replaced = false;
    for (int attempt = 0; attempt < 16 && !replaced; ++attempt) {
        QByteArray name = keyFile + QByteArrayLiteral(".XXXXXX");
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            break;
        ::close(fd);
        const long long key = systemKeyOf(name);
        if (key != -1 && !segmentExists(key) && ::rename(name.constData(), keyFile.constData()) == 0)
            replaced = true;
        else
            taken.push_back(name);
    }
    for (const QByteArray &name : taken)
        ::unlink(name.constData());
    return replaced;
}
#endif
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
            noteRefusal();
            m_lock.release();
            return false;
        }
        m_lock.release();
    }

    m_lock.acquire();
    const bool created = m_segment.create(kSegmentSize, QSharedMemory::ReadWrite);
    if (!created)
        noteRefusal();
    m_lock.release();
    if (created)
        return true;
    release();
    return false;
}

void InstanceGuard::noteRefusal()
{
#ifndef Q_OS_WIN
    m_refusedKey = systemKeyOf(QFile::encodeName(m_segment.nativeKey()));
#endif
}

bool InstanceGuard::takeOver()
{
    if (m_segment.isAttached())
        return true;
#ifndef Q_OS_WIN
    // Only what tryRun() found is moved away from: a key file that changed
    // since belongs to a copy that took over or ended meanwhile.
    const QByteArray keyFile = QFile::encodeName(m_segment.nativeKey());
    m_lock.acquire();
    bool taken = false;
    if (m_refusedKey != -1 && systemKeyOf(keyFile) == m_refusedKey && replaceKeyFile(keyFile))
        taken = m_segment.create(kSegmentSize, QSharedMemory::ReadWrite);
    m_lock.release();
    if (taken)
        return true;
#endif
    return tryRun();
}

void InstanceGuard::release()
{
    m_lock.acquire();
    if (m_segment.isAttached())
        m_segment.detach();
    m_lock.release();
}
