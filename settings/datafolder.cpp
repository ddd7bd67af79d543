#include "settings/datafolder.h"

#include <QDir>

namespace datapaths {

QString dataFolder()
{
    return QDir::homePath() + QLatin1String("/AppData/Local/Carrowvane");
}

QString inDataFolder(const QString &name)
{
    return dataFolder() + QLatin1Char('/') + name;
}

QString logsFolder()
{
    return inDataFolder(QStringLiteral("logs"));
}

} // namespace datapaths
