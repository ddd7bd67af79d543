#pragma once
// Keeps a second copy of the program from running for the same key and user:
// the copy that holds the shared segment runs, every other one ends. On Linux
// and macOS the user id is part of the key, so one user's copy (whose System V
// objects belong to that user alone) never stops another user's.
//
// On Unix the segment's System V key comes from a key file's inode (ftok), and
// unrelated programs' segments may sit under the same key. A refusal is only a
// guess until the running copy answers; when nothing does, takeOver() moves
// the guard off the foreign segment.

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

class InstanceGuard
{
public:
    explicit InstanceGuard(const QString &baseKey);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    bool tryRun();
    // After tryRun() refused and no running copy answered: gives the guard a
    // key file of its own, whose System V key nothing uses, and takes it. True
    // when this guard holds the segment now; false when another copy took the
    // guard meanwhile (ask it again) or the guard cannot be had.
    bool takeOver();
    void release();
    // The base key with this user's identity, from which every object's name is made.
    const QString &userBaseKey() const { return m_baseKey; }

    // SHA-1 over the UTF-8 bytes of base + suffix, as 40 lower-case hex digits.
    static QString key(const QString &base, const QString &suffix);
    // The identifier every copy of the program shares; CARROWVANE_INSTANCE_KEY
    // replaces it so test runs never meet a copy the user is running.
    static QString defaultBaseKey();
    // The base key of this user: base + "_uid<N>" on Linux and macOS; Windows
    // sessions already keep users apart, so the base there is left as it is.
    static QString userKey(const QString &base);

private:
    void noteRefusal();

    QString m_baseKey;
    QString m_lockKey;
    QString m_segmentKey;
    QSharedMemory m_segment;
    QSystemSemaphore m_lock;
    // The System V key under which tryRun() last found something, or -1.
    long long m_refusedKey = -1;
};
