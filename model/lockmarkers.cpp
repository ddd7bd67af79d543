#include "model/lockmarkers.h"

#include "model/datapaths.h"

#include <QDir>
#include <QFile>

namespace lockmarkers {

QString directory()
{
    return datapaths::dataFolder() + QStringLiteral("/tray/robots");
}

// Robot ids come from the cloud: an id that would name a file outside the
// lock folder gets no marker at all.
QString markerPath(const QString &robotId)
{
    if (robotId.isEmpty() || robotId.contains(QLatin1Char('/')) || robotId.contains(QLatin1Char('\\'))
        || robotId.contains(QChar(0)))
        return {};
    const QString dir = QDir::cleanPath(directory());
    const QString path = QStringLiteral("%1/%2.lock").arg(dir, robotId);
    if (!QDir::cleanPath(path).startsWith(dir + QLatin1Char('/')))
        return {};
    return path;
}

bool isLocked(const QString &robotId)
{
    const QString path = markerPath(robotId);
    return !path.isEmpty() && QFile::exists(path);
}

bool setLocked(const QString &robotId, bool locked)
{
    const QString path = markerPath(robotId);
    if (path.isEmpty())
        return false;
    if (!locked)
        return !QFile::exists(path) || QFile::remove(path);
    QDir().mkpath(directory());
    QFile marker(path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    marker.close();
    return true;
}

} // namespace lockmarkers
