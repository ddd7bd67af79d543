#include "i18n/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const char kResourceDir[] = ":/i18n";
const char kBaseName[] = "carrowvane";

// Tells Qt which way the language is written: the layout mirrors under a
// right-to-left language (the sidebar on the right, the caption buttons on
// the left) without the code asking which language is on.
[[maybe_unused]] const char *const kLayoutDirection =
    //: Write "RTL" for a language written right to left, "LTR" otherwise
    QT_TRANSLATE_NOOP("QGuiApplication", "QT_LAYOUT_DIRECTION");

} // namespace

namespace translations {

QString install(QCoreApplication *app, const QLocale &locale)
{
    auto own = std::make_unique<QTranslator>(app);
    if (!own->load(locale, QLatin1String(kBaseName), QStringLiteral("_"), QLatin1String(kResourceDir)))
        return QString();
    const QString language = own->language();
    QCoreApplication::installTranslator(own.release());
    // Qt's own texts in the same language as the program's, never in one
    // the program does not speak.
    auto qt = std::make_unique<QTranslator>(app);
    if (qt->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt.release());
    return language;
}

bool installFile(QCoreApplication *app, const QString &qmFile)
{
    auto own = std::make_unique<QTranslator>(app);
    if (!own->load(qmFile))
        return false;
    QCoreApplication::installTranslator(own.release());
    return true;
}

QStringList shippedLanguages()
{
    QStringList languages;
    const QStringList files = QDir(QLatin1String(kResourceDir))
                                  .entryList({QLatin1String(kBaseName) + QStringLiteral("_*.qm")}, QDir::Files,
                                             QDir::Name);
    for (const QString &file : files)
        languages << file.mid(int(qstrlen(kBaseName)) + 1).chopped(3);
    return languages;
}

} // namespace translations
