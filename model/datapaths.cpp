#include "model/datapaths.h"

#include <QDir>

namespace {

// A folder name from the cloud must stay one plain component below the logs folder.
bool isPlainFolderName(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    // ".", ".." and longer runs of dots all mean a folder above on some system.
    if (!name.isEmpty() && name.count(QLatin1Char('.')) == name.size())
        return false;
    return true;
}

} // namespace

namespace datapaths {

QString logFolder(const QString &workspaceName, const QString &robotName)
{
    if (!isPlainFolderName(workspaceName) || !isPlainFolderName(robotName))
        return {};
    const QString base = QDir::cleanPath(logsFolder());
    const QString path = logsFolder() + QStringLiteral("/%1/%2").arg(workspaceName, robotName);
    if (!QDir::cleanPath(path).startsWith(base + QLatin1Char('/')))
        return {};
    return path;
}

} // namespace datapaths
