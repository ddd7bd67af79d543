#include "resourcebytes.h"

#include <QFile>

namespace cvtest {

QByteArray readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace cvtest
