#include "model/lockmarkers.h"

#include "model/datapaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A marker counts only as a regular file (or a link to one): what else may
// sit under its name (a FIFO, a device, a folder) is never opened.
bool isMarker(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Removes a marker; anything else under its name is left alone.
bool removeMarker(const QString &path, QString *error)
{
    if (!isMarker(path))
        return true;
    QFile marker(path);
    if (marker.remove())
        return true;
    *error = marker.errorString();
    return false;
}

} // namespace

namespace lockmarkers {

QString directory()
{
    return datapaths::dataFolder() + QStringLiteral("/tray/robots");
}

QString markerPath(const QString &robotId)
{
    // Ids come from the cloud and may hold anything ("/", "..", a device
    // name). Encoded as the stand-ins name their lock files: ASCII letters,
    // digits, "-", "_" and "." stay, every other character is "%" and four hex
    // digits. A leading dot is encoded too (no hidden files, no "." or ".."),
    // so that no two ids share a name.
    QString name;
    for (const QChar c : robotId) {
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-')
                           || c == QLatin1Char('_') || (c == QLatin1Char('.') && !name.isEmpty());
        if (plain)
            name += c;
        else
            name += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // On Windows "CON", "NUL", "COM1"... name a device whatever extension follows.
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com\\d|lpt\\d)(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        name = QStringLiteral("%%1").arg(name.at(0).unicode(), 4, 16, QLatin1Char('0')) + name.mid(1);
    // A file name holds at most 255 bytes: a long id keeps its start, and a
    // digest of all of it tells it apart ("~" never comes out of the encoding).
    constexpr qsizetype kMaxName = 200;
    if (name.isEmpty() || name.size() > kMaxName) {
        const QByteArray digest = QCryptographicHash::hash(robotId.toUtf8(), QCryptographicHash::Sha256).toHex();
        name = name.left(128) + QLatin1Char('~') + QString::fromLatin1(digest);
    }
    return QDir::cleanPath(directory()) + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString legacyMarkerPath(const QString &robotId)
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
    if (robotId.isEmpty())
        return false;
    return isMarker(markerPath(robotId)) || isMarker(legacyMarkerPath(robotId));
}

bool setLocked(const QString &robotId, bool locked, QString *error)
{
    QString reason;
    if (robotId.isEmpty())
        return false;
    if (locked && !isLocked(robotId)) {
        QDir().mkpath(directory());
        QFile marker(markerPath(robotId));
        // NewOnly: what may sit under the name already (a FIFO, a device) is never opened.
        if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            marker.close();
        else
            reason = marker.errorString();
    } else if (!locked) {
        // A marker under either name keeps the robot locked.
        if (removeMarker(markerPath(robotId), &reason))
            removeMarker(legacyMarkerPath(robotId), &reason);
    }
    if (isLocked(robotId) == locked)
        return true;
    if (error)
        *error = reason.isEmpty() ? QCoreApplication::translate("LockMarkers", "the lock folder holds something else under its name") : reason;
    return false;
}

} // namespace lockmarkers
