#pragma once
// A shared-memory segment of some other program that happens to sit under the
// single-instance guard's System V key: made with ftok from the guard's own key
// file and kept attached, as a running stranger would keep it.

#include <QFile>
#include <QSharedMemory>
#include <QString>

#include <cstring>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "app/instanceguard.h"

class ForeignSegment
{
public:
    // `baseKey` as the guard is given it (the user is added here as it is there).
    explicit ForeignSegment(const QString &baseKey)
    {
        const QString segmentKey = InstanceGuard::key(InstanceGuard::userKey(baseKey), QStringLiteral("_sharedmemKey"));
        const QByteArray keyFile = QFile::encodeName(QSharedMemory(segmentKey).nativeKey());
        const int fd = ::open(keyFile.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0640);
        if (fd < 0)
            return;
        ::close(fd);
        m_key = ::ftok(keyFile.constData(), 'Q');
        if (m_key == -1)
            return;
        m_id = ::shmget(m_key, 4096, IPC_CREAT | IPC_EXCL | 0600);
        if (m_id == -1)
            return;
        void *at = ::shmat(m_id, nullptr, 0);
        if (at == reinterpret_cast<void *>(-1))
            return;
        m_memory = static_cast<char *>(at);
        std::memcpy(m_memory, kMark, sizeof kMark);
    }

    ~ForeignSegment()
    {
        if (m_memory)
            ::shmdt(m_memory);
        if (m_id != -1)
            ::shmctl(m_id, IPC_RMID, nullptr);
    }

    ForeignSegment(const ForeignSegment &) = delete;
    ForeignSegment &operator=(const ForeignSegment &) = delete;

    bool planted() const { return m_memory != nullptr; }

    // Still there under its key, with what its owner wrote, and only its owner attached.
    bool untouched() const
    {
        shmid_ds ds;
        if (!m_memory || ::shmctl(m_id, IPC_STAT, &ds) != 0)
            return false;
        return ::shmget(m_key, 0, 0) == m_id && ds.shm_nattch == 1
            && std::memcmp(m_memory, kMark, sizeof kMark) == 0;
    }

private:
    static constexpr char kMark[] = "not the guard's";
    key_t m_key = -1;
    int m_id = -1;
    char *m_memory = nullptr;
};
