#pragma once

#include <QPixmap>
#include <QString>

// A PNG of the program's own resource bundle (e.g. ":/images/close_icon_24x24.png"),
// read by Qt's built-in decoder. A null pixmap when the file is missing or
// not a PNG.
QPixmap resourcePixmap(const QString &path);
