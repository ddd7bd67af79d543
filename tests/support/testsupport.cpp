/*
 * Implements the helpers declared in testsupport.h as independent free functions: folder lookups
 * from the environment or HOME, whole-file reading and writing, INI rewriting through QSettings, a
 * /proc scan for this process's children, and a path to a zero-reading device. The writers create
 * missing parent folders first, and childProcesses reads /proc entries through readFile.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace cvtest {

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("CV_BIN_DIR");
    // An unset or empty CV_BIN_DIR falls back to the running test executable's own folder.
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

QString sourceDir()
{
    return qEnvironmentVariable("CV_SOURCE_DIR");
}

QString appDataDir()
{
    const QString dir = QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane");
    QDir().mkpath(dir);
    return dir;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure, and the truncated, partly written file stays on disk.
    return f.write(bytes) == bytes.size();
}

bool writeIni(const QString &path, const QVariantMap &values)
{
    // Removing first makes the result hold only these keys, not leftovers merged from an earlier
    // file.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.setValue(it.key(), it.value());
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QList<qint64> childProcesses(const QString &name)
{
    QList<qint64> pids;
    const qint64 self = ::getpid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        // /proc/PID/stat: "pid (comm) state ppid ..."; comm may hold blanks and parentheses
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // The last ')' skips a comm holding parentheses: "12 (a) b) S 34" gives "S 34", so fields
        // 0 and 1 are state and parent pid.
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields.at(0) == "Z" || fields.at(1).toLongLong() != self)
            continue;
        const QByteArray cmdline = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Arguments are NUL-separated; without a NUL, indexOf gives -1 and left(-1) keeps the
        // whole buffer.
        const QByteArray program = cmdline.left(cmdline.indexOf('\0'));
        if (QFileInfo(QString::fromLocal8Bit(program)).fileName() == name)
            pids << pid;
    }
    return pids;
}

} // namespace cvtest

QString cvtest::zeroDevice()
{
    if (::geteuid() != 0)
        return QStringLiteral("/dev/zero");
    const QString node = QDir::homePath() + QStringLiteral("/zero");
    // An existing node is reused unchecked; a refused mknod yields an empty string.
    if (!QFileInfo::exists(node)
        && ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        return {};
    return node;
}
