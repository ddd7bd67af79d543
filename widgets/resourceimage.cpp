#include "widgets/resourceimage.h"

#include <QImageReader>

QPixmap resourcePixmap(const QString &path)
{
    // Told the format and not to guess, the reader goes straight to the
    // built-in PNG decoder; left to guess, it first loads every image-format
    // plugin on the system to ask each one, a cost the window's first frame
    // would pay.
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
