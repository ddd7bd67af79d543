#pragma once
// A folder on which writes fail the way they do on a full disk. As root: a
// small tmpfs mounted over the folder and filled up, so the failure is the
// real ENOSPC of a real file system. Elsewhere (or where mounting is not
// allowed): a file size limit of 0 for this process, with SIGXFSZ ignored,
// which fails every write to a file with EFBIG.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace cvtest {

class FullDisk
{
public:
    // Mounts the tmpfs over `folder` (which should hold nothing yet) when it
    // can; put the files the test needs there before fill().
    explicit FullDisk(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() == 0
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0755") == 0)
            m_mounted = true;
    }
    ~FullDisk()
    {
        free();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // How writes fail once filled, as strerror says it.
    QString reason() const
    {
        return m_mounted ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    }
    QString how() const { return m_mounted ? QStringLiteral("a full tmpfs") : QStringLiteral("a file size limit"); }

    // Leaves no free byte (or no writable byte) in the folder.
    bool fill()
    {
        if (m_mounted) {
            QFile filler(fillerPath());
            if (!filler.open(QIODevice::WriteOnly))
                return false;
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            return true;
        }
        if (m_limited)
            return true;
        if (::getrlimit(RLIMIT_FSIZE, &m_savedLimit) != 0)
            return false;
        m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = m_savedLimit;
        none.rlim_cur = 0;
        m_limited = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        return m_limited;
    }

    // Makes room again.
    void free()
    {
        if (m_mounted)
            QFile::remove(fillerPath());
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
            ::signal(SIGXFSZ, m_savedHandler);
            m_limited = false;
        }
    }

    // The files a test may expect in the folder besides its own.
    QStringList ownFiles() const { return m_mounted ? QStringList{QStringLiteral("filler")} : QStringList(); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }

    QString m_folder;
    bool m_mounted = false;
    bool m_limited = false;
    struct rlimit m_savedLimit {};
    void (*m_savedHandler)(int) = SIG_DFL;
};

} // namespace cvtest
