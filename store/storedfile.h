#pragma once
// Reading a file that lies where the store expects its own: another program,
// or a damaged machine, may have put anything there.

#include <QByteArray>
#include <QString>

namespace cvstore {

enum class ReadStatus {
    Missing,      // nothing at the path
    Read,         // a regular file (or a symlink to one), read whole
    NotRegular,   // a FIFO, device, folder, socket or dangling symlink: never opened
    TooLarge,     // larger than allowed: not read
    Failed,       // a regular file that could not be read
};

struct StoredBytes {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    QString problem;   // why it was not read; never holds file content
};

// Opens the path only when it is a regular file of at most maxBytes, so that
// neither a FIFO (open blocks) nor a device (reads never end) can hold us.
StoredBytes readStoredFile(const QString &path, qint64 maxBytes);

} // namespace cvstore
