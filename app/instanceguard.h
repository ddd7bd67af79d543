#pragma once
// Keeps a second copy of the program from running for the same key: the copy
// that holds the shared segment runs, every other one ends.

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
    void release();

    // SHA-1 over the UTF-8 bytes of base + suffix, as 40 lower-case hex digits.
    static QString key(const QString &base, const QString &suffix);
    // The identifier every copy of the program shares; CARROWVANE_INSTANCE_KEY
    // replaces it so test runs never meet a copy the user is running.
    static QString defaultBaseKey();

private:
    QString m_baseKey;
    QString m_lockKey;
    QString m_segmentKey;
    QSharedMemory m_segment;
    QSystemSemaphore m_lock;
};
