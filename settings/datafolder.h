#pragma once
// The one folder where the program and its siblings keep their files.

#include <QString>

namespace datapaths {

// HOME/AppData/Local/Carrowvane (on every system, as the siblings expect it).
QString dataFolder();
// `name` inside the data folder.
QString inDataFolder(const QString &name);
// The folder of the robots' log folders.
QString logsFolder();

} // namespace datapaths
