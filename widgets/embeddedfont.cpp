#include "widgets/embeddedfont.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

QString embeddedFontFamily(const QString &resourcePath)
{
    // GUI thread only, like every widget that asks.
    static QHash<QString, QString> families;
    const auto found = families.constFind(resourcePath);
    if (found != families.constEnd())
        return found.value();

    const int id = QFontDatabase::addApplicationFont(resourcePath);
    if (id < 0)
        return QString();
    const QStringList names = QFontDatabase::applicationFontFamilies(id);
    const QString family = names.isEmpty() ? QString() : names.constFirst();
    families.insert(resourcePath, family);
    return family;
}
