#pragma once
// Lock mode: an empty marker file per robot in the lock folder, named by the
// robot's id encoded into one plain file name.

#include <QString>

namespace lockmarkers {

// HOME/AppData/Local/Carrowvane/tray/robots
QString directory();
// The robot's marker: its id encoded into one file name of the lock folder.
QString markerPath(const QString &robotId);
// Markers written before ids were encoded were named by the id itself, when
// that named a file inside the lock folder; they still count. Empty otherwise.
QString legacyMarkerPath(const QString &robotId);
// A marker under either name; only a regular file (or a link to one) counts.
bool isLocked(const QString &robotId);
// Creates or removes the marker; false with the reason when the robot's lock
// mode is not what was asked for afterwards.
bool setLocked(const QString &robotId, bool locked, QString *error = nullptr);

} // namespace lockmarkers
