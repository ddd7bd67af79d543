#pragma once
// Where the console keeps what it writes beside the credentials: the log
// folders and the lock markers, under the user's data folder.

#include <QString>

#include "settings/datafolder.h"

namespace datapaths {

// A robot's log folder, or an empty string when a name from the cloud would
// lead outside the logs folder.
QString logFolder(const QString &workspaceName, const QString &robotName);

} // namespace datapaths
