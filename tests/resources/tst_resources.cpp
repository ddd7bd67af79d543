// The embedded resource bundle: what the program loads from ":/" must be
// there, at the sizes the layouts were drawn for, stored the way the bundle
// promises, and the two templates must be byte-exact.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QRawFont>
#include <QResource>
#include <QSet>
#include <QSignalSpy>
#include <QSize>
#include <QXmlStreamReader>
#include <QtTest>

#include "resourcebytes.h"

namespace {

const QStringList kFontStyles = {
    "Regular", "SemiBold", "Thin", "ThinItalic", "ExtraLight", "ExtraLightItalic",
    "Light", "LightItalic", "Italic", "Medium", "MediumItalic", "SemiBoldItalic",
    "Bold", "BoldItalic", "ExtraBold", "ExtraBoldItalic", "Black", "BlackItalic",
};

struct ImageEntry {
    const char *path;
    const char *format;
    int width;
    int height;
};

const ImageEntry kImages[] = {
    {":/images/carrowvane.png", "png", 236, 236},
    {":/images/carrowvane-title.png", "png", 64, 64},
    {":/images/carrowvane-logo-alt.png", "png", 344, 80},
    {":/images/carrowvane-logo.png", "png", 344, 80},
    {":/images/loading.gif", "gif", 24, 24},
    {":/images/error.png", "png", 65, 65},
    {":/images/info.png", "png", 67, 67},
    {":/images/warning.png", "png", 74, 64},
    {":/images/lock.png", "png", 68, 68},
    {":/images/add_icon_24x24.png", "png", 24, 24},
    {":/images/robot_icon.png", "png", 24, 18},
    {":/images/search_icon.png", "png", 20, 20},
    {":/images/match.png", "png", 33, 33},
    {":/images/case.png", "png", 33, 33},
    {":/images/trash_icon.png", "png", 17, 21},
    {":/images/robot_offline.png", "png", 144, 242},
    {":/images/minimize_icon_24x24.png", "png", 24, 24},
    {":/images/maximize_icon_24x24.png", "png", 24, 24},
    {":/images/close_icon_24x24.png", "png", 24, 24},
};

// The tray icon of each state, at each size a tray asks for and twice those.
const char *const kTrayLooks[] = {"signed-out", "signed-in", "connecting", "attention"};
const int kTraySizes[] = {16, 22, 24, 32, 44, 48, 64, 128};

QString trayIconPath(const char *look, int size)
{
    return QStringLiteral(":/images/tray/%1-%2.png").arg(QLatin1String(look)).arg(size);
}

const char kDesktopPath[] = ":/resources/carrowvane.desktop";

QStringList expectedEntries()
{
    QStringList all;
    for (const ImageEntry &e : kImages)
        all << QString::fromLatin1(e.path);
    for (const char *look : kTrayLooks) {
        for (int size : kTraySizes)
            all << trayIconPath(look, size);
    }
    for (const QString &style : kFontStyles)
        all << QStringLiteral(":/fonts/Poppins-%1.ttf").arg(style);
    all << QStringLiteral(":/fonts/OFL.txt") << QString::fromLatin1(kDesktopPath);
    return all;
}

QStringList filesUnder(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString plistPath()
{
    const QStringList lists = QDir(QStringLiteral(":/resources")).entryList({QStringLiteral("*.plist")}, QDir::Files);
    return lists.size() == 1 ? QStringLiteral(":/resources/") + lists.first() : QString();
}

using cvtest::readResource;

// Next start element at the current nesting level, or an empty name when the level ends.
QString nextChild(QXmlStreamReader &xml)
{
    return xml.readNextStartElement() ? xml.name().toString() : QString();
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void registeredByStaticInitialisation();
    void bundleHoldsExactlyTheListedEntries();
    void onlyTheSpinnerIsCompressed();
    void images_data();
    void images();
    void loadingAnimationLoopsForever();
    void fonts_data();
    void fonts();
    void consoleFontsRenderLatinText();
    void fontLicenceIsTheOfl();
    void desktopTemplateIsByteExact();
    void launchAgentPropertyList();
};

void TestResources::registeredByStaticInitialisation()
{
    // Nothing in this executable calls Q_INIT_RESOURCE, so nothing refers to
    // the bundle's object file: if the linker had dropped it (as it would from
    // a static archive), or its initialiser never ran, this fails.
    QVERIFY(QFileInfo::exists(QStringLiteral(":/images/carrowvane.png")));
    QVERIFY(QFileInfo::exists(QString::fromLatin1(kDesktopPath)));
}

void TestResources::bundleHoldsExactlyTheListedEntries()
{
    QStringList found = filesUnder(QStringLiteral(":/images")) + filesUnder(QStringLiteral(":/fonts"))
        + filesUnder(QStringLiteral(":/resources"));
    QStringList expected = expectedEntries();
    const QString plist = plistPath();
    QVERIFY2(!plist.isEmpty(), "exactly one launch-agent property list under :/resources");
    expected << plist;
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestResources::onlyTheSpinnerIsCompressed()
{
    QStringList all = expectedEntries();
    all << plistPath();
    for (const QString &path : std::as_const(all)) {
        const QResource res(path);
        QVERIFY2(res.isValid(), qPrintable(path));
        const auto expected = path == QLatin1String(":/images/loading.gif") ? QResource::ZlibCompression
                                                                           : QResource::NoCompression;
        QVERIFY2(res.compressionAlgorithm() == expected, qPrintable(path));
        if (expected == QResource::ZlibCompression)
            QVERIFY(res.uncompressedSize() > res.size());
        else
            QCOMPARE(res.uncompressedSize(), res.size());
    }
}

void TestResources::images_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    for (const ImageEntry &e : kImages)
        QTest::newRow(e.path) << QString::fromLatin1(e.path) << QByteArray(e.format) << QSize(e.width, e.height);
    for (const char *look : kTrayLooks) {
        for (int size : kTraySizes) {
            const QString path = trayIconPath(look, size);
            QTest::newRow(qPrintable(path)) << path << QByteArray("png") << QSize(size, size);
        }
    }
}

void TestResources::images()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), size);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);

    // Every picture is drawn on a transparent ground (so it sits on any of the
    // console's backgrounds) and actually shows something.
    QVERIFY(image.hasAlphaChannel());
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(argb.pixel(argb.width() - 1, argb.height() - 1)), 0);
    int opaque = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            opaque += qAlpha(argb.pixel(x, y)) > 200;
    QVERIFY2(opaque * 50 >= argb.width() * argb.height(), "less than 2% of the picture is visible");
}

void TestResources::loadingAnimationLoopsForever()
{
    QMovie movie(QStringLiteral(":/images/loading.gif"));
    QVERIFY(movie.isValid());
    QCOMPARE(movie.format(), QByteArray("gif"));
    QVERIFY(movie.frameCount() > 1);
    // -1 is "loop forever": the busy button then needs no restart of its own.
    QCOMPARE(movie.loopCount(), -1);

    QVERIFY(movie.jumpToFrame(0));
    const QImage first = movie.currentImage();
    QVERIFY(first.hasAlphaChannel());
    QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
    QVERIFY(movie.nextFrameDelay() > 0);
    QSet<QByteArray> distinct;
    for (int i = 0; i < movie.frameCount(); ++i) {
        if (i > 0)
            QVERIFY(movie.jumpToNextFrame());
        const QImage frame = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(frame.size(), QSize(24, 24));
        distinct.insert(QByteArray(reinterpret_cast<const char *>(frame.constBits()), int(frame.sizeInBytes())));
    }
    QCOMPARE(distinct.size(), movie.frameCount());

    // Running past the last frame keeps it going rather than finishing.
    QMovie running(QStringLiteral(":/images/loading.gif"));
    QSignalSpy frames(&running, &QMovie::frameChanged);
    QSignalSpy finished(&running, &QMovie::finished);
    running.start();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > movie.frameCount() + 2, 20000);
    QCOMPARE(running.state(), QMovie::Running);
    QCOMPARE(finished.count(), 0);
    running.stop();
}

void TestResources::fonts_data()
{
    QTest::addColumn<QString>("style");
    for (const QString &style : kFontStyles)
        QTest::newRow(qPrintable(style)) << style;
}

void TestResources::fonts()
{
    QFETCH(QString, style);
    const QString path = QStringLiteral(":/fonts/Poppins-%1.ttf").arg(style);
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY2(id != -1, qPrintable(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QVERIFY(!families.isEmpty());
    // The console takes the first family registered for a file.
    QCOMPARE(families.first(), QStringLiteral("Poppins"));

    const QRawFont raw(readResource(path), 16);
    QVERIFY(raw.isValid());
    const bool italic = style.endsWith(QLatin1String("Italic"));
    QCOMPARE(raw.style() == QFont::StyleItalic, italic);
    // Thin and ExtraLight carry 250 and 275, the values that keep Windows GDI
    // from emboldening the lightest faces.
    static const QHash<QString, int> weights = {
        {"Thin", 250}, {"ExtraLight", 275}, {"Light", 300}, {"", 400}, {"Regular", 400},
        {"Medium", 500}, {"SemiBold", 600}, {"Bold", 700}, {"ExtraBold", 800}, {"Black", 900},
    };
    const QString weightName = italic ? style.chopped(6) : style;
    QVERIFY(weights.contains(weightName));
    // FreeType only tells regular from bold; the OS/2 table has the real class.
    const QByteArray os2 = raw.fontTable("OS/2");
    QVERIFY(os2.size() >= 6);
    const int weightClass = (uchar(os2.at(4)) << 8) | uchar(os2.at(5));
    QCOMPARE(weightClass, weights.value(weightName));
}

void TestResources::consoleFontsRenderLatinText()
{
    // The console shows workspace and robot names that users type: accented
    // Latin must come from Poppins itself, not a fallback face.
    const QString sample = QStringLiteral("Carrowvane ÄÖÜäöüß éèêçñ ŁłŞşĞğİı ÆØÅæøå €$@%&*()[]{}“”–—…");
    for (const char *file : {":/fonts/Poppins-Regular.ttf", ":/fonts/Poppins-SemiBold.ttf"}) {
        const QRawFont raw(readResource(QString::fromLatin1(file)), 12);
        QVERIFY2(raw.isValid(), file);
        for (const QChar ch : sample) {
            if (!ch.isSpace())
                QVERIFY2(raw.supportsCharacter(ch), qPrintable(QStringLiteral("%1 lacks %2").arg(QLatin1String(file), ch)));
        }
        // Both are complete faces, not a trimmed web subset.
        QVERIFY(raw.glyphIndexesForString(sample).size() == sample.size());
    }

    const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Poppins-Regular.ttf"));
    const int semiBold = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Poppins-SemiBold.ttf"));
    QVERIFY(regular != -1 && semiBold != -1);
    QFont bold(QFontDatabase::applicationFontFamilies(semiBold).first());
    bold.setWeight(QFont::DemiBold);
    QFont plain(QFontDatabase::applicationFontFamilies(regular).first());
    QCOMPARE(QFontInfo(plain).family(), QStringLiteral("Poppins"));
    QCOMPARE(QFontInfo(bold).family(), QStringLiteral("Poppins"));
    QVERIFY(QFontDatabase::styles(QStringLiteral("Poppins")).contains(QStringLiteral("SemiBold")));
}

void TestResources::fontLicenceIsTheOfl()
{
    const QByteArray text = readResource(QStringLiteral(":/fonts/OFL.txt"));
    QVERIFY(text.contains("SIL OPEN FONT LICENSE Version 1.1"));
    QVERIFY(text.contains("The Poppins Project Authors"));
}

void TestResources::desktopTemplateIsByteExact()
{
    const QByteArray bytes = readResource(QString::fromLatin1(kDesktopPath));
    QCOMPARE(bytes.size(), 265);
    const QList<QByteArray> lines = {
        "[Desktop Entry]",
        "Name=Carrowvane",
        "Comment=Carrowvane RPA",
        "Exec=sh -c \"/usr/bin/carrowvane-tray --auto-start\"",
        "Terminal=false",
        "Type=Application",
        "Encoding=UTF-8",
        "Categories=Network;Application;",
        "StartupWMClass=Carrowvane",
        "Name[en_US]=Carrowvane",
        "Name[tr]=Carrowvane",
    };
    QByteArray expected;
    for (const QByteArray &line : lines)
        expected += line + "\r\n";
    QCOMPARE(bytes, expected);
    // No line may end in a bare LF (a checkout converting line ends would do that).
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
}

void TestResources::launchAgentPropertyList()
{
    const QString path = plistPath();
    QVERIFY(!path.isEmpty());
    const QByteArray bytes = readResource(path);
    QCOMPARE(bytes.size(), 746);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    QXmlStreamReader xml(bytes);
    QString label, program;
    QStringList keys, arguments;
    bool runAtLoad = false;
    QString envPath;
    QString publicId, systemId;
    while (!xml.atEnd() && !xml.isStartElement()) {
        xml.readNext();
        if (xml.isDTD()) {
            const auto decls = xml.dtdName();
            QCOMPARE(decls.toString(), QStringLiteral("plist"));
            publicId = xml.dtdPublicId().toString();
            systemId = xml.dtdSystemId().toString();
        }
    }
    QCOMPARE(publicId, QStringLiteral("-//Apple//DTD PLIST 1.0//EN"));
    QVERIFY2(systemId.startsWith(QLatin1String("https://")), qPrintable(systemId));
    QCOMPARE(xml.name().toString(), QStringLiteral("plist"));
    QCOMPARE(xml.attributes().value(QLatin1String("version")).toString(), QStringLiteral("1.0"));
    QCOMPARE(nextChild(xml), QStringLiteral("dict"));

    while (xml.readNextStartElement()) {
        QCOMPARE(xml.name().toString(), QStringLiteral("key"));
        const QString key = xml.readElementText();
        keys << key;
        QVERIFY(xml.readNextStartElement());
        const QString type = xml.name().toString();
        if (key == QLatin1String("RunAtLoad")) {
            runAtLoad = type == QLatin1String("true");
            xml.skipCurrentElement();
        } else if (key == QLatin1String("Label")) {
            QCOMPARE(type, QStringLiteral("string"));
            label = xml.readElementText();
        } else if (key == QLatin1String("Program")) {
            QCOMPARE(type, QStringLiteral("string"));
            program = xml.readElementText();
        } else if (key == QLatin1String("ProgramArguments")) {
            QCOMPARE(type, QStringLiteral("array"));
            while (xml.readNextStartElement()) {
                QCOMPARE(xml.name().toString(), QStringLiteral("string"));
                arguments << xml.readElementText();
            }
        } else if (key == QLatin1String("EnvironmentVariables")) {
            QCOMPARE(type, QStringLiteral("dict"));
            QCOMPARE(nextChild(xml), QStringLiteral("key"));
            QCOMPARE(xml.readElementText(), QStringLiteral("PATH"));
            QCOMPARE(nextChild(xml), QStringLiteral("string"));
            envPath = xml.readElementText();
            QVERIFY(!xml.readNextStartElement());
        } else {
            xml.skipCurrentElement();
        }
    }
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    QCOMPARE(keys, QStringList({"RunAtLoad", "Label", "Program", "ProgramArguments", "EnvironmentVariables"}));
    QVERIFY(runAtLoad);
    // The file is named after the reverse-domain identifier it declares.
    QVERIFY(label.count(QLatin1Char('.')) >= 2);
    QCOMPARE(QFileInfo(path).fileName(), label + QStringLiteral(".plist"));
    QVERIFY(program.startsWith(QLatin1Char('/')));
    QCOMPARE(arguments, QStringList({program, QStringLiteral("--auto-start")}));
    QCOMPARE(envPath, QStringLiteral("/usr/local/bin:/usr/bin"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
