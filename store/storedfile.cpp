#include "store/storedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cvstore {

namespace {

StoredBytes refused(ReadStatus status, const QString &problem)
{
    StoredBytes result;
    result.status = status;
    result.problem = problem;
    return result;
}

QString tooLarge(qint64 maxBytes)
{
    return QCoreApplication::translate("CredentialStore", "it is larger than %1 KiB").arg(maxBytes / 1024);
}

QString notRegular()
{
    return QCoreApplication::translate("CredentialStore", "it is not a regular file");
}

} // namespace

#ifdef Q_OS_UNIX

StoredBytes readStoredFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        const int err = errno;
        struct stat link {};
        if (err == ENOENT && ::lstat(native.constData(), &link) != 0)
            return {};
        if (err == ENOENT)
            return refused(ReadStatus::NotRegular, QCoreApplication::translate("CredentialStore", "it is a link to nothing"));
        return refused(ReadStatus::Failed, QString::fromLocal8Bit(std::strerror(err)));
    }
    if (!S_ISREG(st.st_mode))
        return refused(ReadStatus::NotRegular, notRegular());
    if (st.st_size > maxBytes)
        return refused(ReadStatus::TooLarge, tooLarge(maxBytes));

    // Non-blocking, in case a FIFO took the file's place since the check.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(ReadStatus::Failed, QString::fromLocal8Bit(std::strerror(errno)));
    StoredBytes result;
    result.status = ReadStatus::Read;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = refused(ReadStatus::NotRegular, notRegular());
    } else {
        // One byte more than allowed tells a file that grew since the check.
        result.bytes.resize(qsizetype(qMin<qint64>(st.st_size, maxBytes) + 1));
        qsizetype filled = 0;
        while (filled < result.bytes.size()) {
            const ssize_t got = ::read(fd, result.bytes.data() + filled, size_t(result.bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = refused(ReadStatus::Failed, QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            if (got == 0)
                break;
            filled += got;
            if (filled == result.bytes.size() && filled <= maxBytes)
                result.bytes.resize(qMin<qsizetype>(result.bytes.size() * 2, qsizetype(maxBytes) + 1));
        }
        if (result.status == ReadStatus::Read) {
            if (filled > maxBytes)
                result = refused(ReadStatus::TooLarge, tooLarge(maxBytes));
            else
                result.bytes.truncate(filled);
        }
    }
    ::close(fd);
    return result;
}

#else

StoredBytes readStoredFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? refused(ReadStatus::NotRegular, QCoreApplication::translate("CredentialStore", "it is a link to nothing"))
                                : StoredBytes();
    if (!info.isFile())
        return refused(ReadStatus::NotRegular, notRegular());
    if (info.size() > maxBytes)
        return refused(ReadStatus::TooLarge, tooLarge(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(ReadStatus::Failed, file.errorString());
    StoredBytes result;
    result.status = ReadStatus::Read;
    result.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(ReadStatus::Failed, file.errorString());
    if (result.bytes.size() > maxBytes)
        return refused(ReadStatus::TooLarge, tooLarge(maxBytes));
    return result;
}

#endif

} // namespace cvstore
