#pragma once
// Lock mode: an empty marker file per robot in the lock folder.

#include <QString>

namespace lockmarkers {

// HOME/AppData/Local/Carrowvane/tray/robots
QString directory();
// The marker of a robot, or an empty string for an id that cannot have one.
QString markerPath(const QString &robotId);
bool isLocked(const QString &robotId);
// Creates or removes the marker; false when the file system refused.
bool setLocked(const QString &robotId, bool locked);

} // namespace lockmarkers
