#include "platform/platform.h"
// Sibling lookup and forced kill of child processes.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {

namespace {

QStringList &testSearchDirs()
{
    static QStringList dirs;
    return dirs;
}

// Only absolute folders count: an empty or relative entry would mean the
// working directory, where anybody may have planted a file of the same name.
void appendSearchDir(QStringList &dirs, const QString &dir)
{
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        return;
    const QString clean = QDir::cleanPath(dir);
    if (!dirs.contains(clean))
        dirs.append(clean);
}

} // namespace

QString siblingFileName(Sibling which)
{
#ifdef Q_OS_WIN
    static const QString suffix = QStringLiteral(".exe");
#else
    static const QString suffix;
#endif
    switch (which) {
    case Sibling::Runner:
        return QStringLiteral("carrowvane-runner") + suffix;
    case Sibling::Agent:
        return QStringLiteral("carrowvane-agent") + suffix;
    }
    return {};
}

QString siblingPrivateDirFromProgram()
{
    return QStringLiteral(CV_SIBLING_DIR_FROM_BINDIR);
}

QStringList siblingSearchDirsFor(const QString &programDir, const QString &pathVariable)
{
    QStringList dirs;
    appendSearchDir(dirs, programDir);
    // Only beside a known, absolute program folder: on its own the relative
    // path would name a folder under the working directory.
    if (!programDir.isEmpty() && QDir::isAbsolutePath(programDir))
        appendSearchDir(dirs, programDir + QLatin1Char('/') + siblingPrivateDirFromProgram());
    for (const QString &dir : pathVariable.split(QDir::listSeparator(), Qt::KeepEmptyParts))
        appendSearchDir(dirs, QDir::fromNativeSeparators(dir));
    return dirs;
}

QStringList siblingSearchDirs()
{
    if (!testSearchDirs().isEmpty()) {
        QStringList dirs;
        for (const QString &dir : testSearchDirs())
            appendSearchDir(dirs, dir);
        return dirs;
    }
    const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return siblingSearchDirsFor(programDir, qEnvironmentVariable("PATH"));
}

void setSiblingSearchDirsForTesting(const QStringList &dirs)
{
    testSearchDirs() = dirs;
}

QString findSibling(Sibling which)
{
    const QString name = siblingFileName(which);
    for (const QString &dir : siblingSearchDirs()) {
        const QFileInfo candidate(QDir(dir).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

QString taskkillCommand(qint64 pid)
{
    return QStringLiteral("taskkill /F /pid ") + QString::number(pid);
}

void forceKill(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    // Read before kill(): afterwards the id may already be gone.
    const qint64 pid = process->processId();
    process->kill();
#ifdef Q_OS_WIN
    // TerminateProcess can leave the child alive while it is being debugged or
    // held by a driver; taskkill insists. Started by full path so that no
    // taskkill.exe in the working directory is picked up.
    if (pid > 0) {
        wchar_t systemDir[MAX_PATH];
        const UINT len = GetSystemDirectoryW(systemDir, MAX_PATH);
        if (len > 0 && len < MAX_PATH) {
            const QString taskkill = QString::fromWCharArray(systemDir, int(len))
                                     + QStringLiteral("\\taskkill.exe");
            QProcess::execute(taskkill, {QStringLiteral("/F"), QStringLiteral("/pid"),
                                         QString::number(pid)});
        }
    }
#else
    // kill() has sent SIGKILL to exactly this child; nothing more to do, and
    // never a signal to id 0 or below, which would reach a whole group.
    Q_UNUSED(pid);
#endif
}

} // namespace platform
