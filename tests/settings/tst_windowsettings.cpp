// The window settings in tray.ini: what a stored file means, and what a save
// writes (only what changed, beside whatever else the file holds).

#include "settings/windowsettings.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

QString iniPath()
{
    return WindowSettings::defaultFileName();
}

} // namespace

class TestWindowSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { QFile::remove(iniPath()); }
    void cleanupTestCase() { QFile::remove(iniPath()); }

    void storedFile_data();
    void storedFile();
    void saveKeepsTheRestOfTheFile();
    void savedAtTheEnd();
    void notifyDisconnectsOnUnlessStoredOff_data();
    void notifyDisconnectsOnUnlessStoredOff();
};

void TestWindowSettings::storedFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<std::optional<QPoint>>("position");
    QTest::addColumn<std::optional<QSize>>("size");
    QTest::addColumn<bool>("maximized");

    const std::optional<QPoint> noPosition;
    const std::optional<QSize> noSize;
    QTest::newRow("everything") << QByteArray("[General]\nx=-20\ny=50\nwidth=900\nheight=600\nfullscreen=true\n")
                                << std::optional<QPoint>(QPoint(-20, 50)) << std::optional<QSize>(QSize(900, 600))
                                << true;
    QTest::newRow("no file") << QByteArray() << noPosition << noSize << false;
    QTest::newRow("a position alone") << QByteArray("[General]\nx=10\ny=20\n")
                                      << std::optional<QPoint>(QPoint(10, 20)) << noSize << false;
    QTest::newRow("half a position, half a size") << QByteArray("[General]\nx=10\nwidth=640\n") << noPosition
                                                  << noSize << false;
    QTest::newRow("words for numbers") << QByteArray("[General]\nx=left\ny=20\nwidth=640\nheight=tall\n")
                                       << noPosition << noSize << false;
    QTest::newRow("an empty size is still a size")
        << QByteArray("[General]\nwidth=0\nheight=-5\n") << noPosition << std::optional<QSize>(QSize(0, -5)) << false;
    QTest::newRow("fullscreen 1") << QByteArray("[General]\nfullscreen=1\n") << noPosition << noSize << true;
    QTest::newRow("fullscreen 0") << QByteArray("[General]\nfullscreen=0\n") << noPosition << noSize << false;
    QTest::newRow("fullscreen false") << QByteArray("[General]\nfullscreen=false\n") << noPosition << noSize
                                      << false;
    QTest::newRow("keys of another section") << QByteArray("[Other]\nx=1\ny=2\nfullscreen=true\n") << noPosition
                                             << noSize << false;
}

void TestWindowSettings::storedFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(std::optional<QPoint>, position);
    QFETCH(std::optional<QSize>, size);
    QFETCH(bool, maximized);
    if (!ini.isEmpty()) {
        QVERIFY(cvtest::writeFile(iniPath(), ini));
        // Qt keeps a file it read by its size and time: rows of one size
        // written within its time's grain would read as the row before.
        static int row = 0;
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * ++row), QFileDevice::FileModificationTime));
    }

    const WindowSettings settings;
    QCOMPARE(settings.position(), position);
    QCOMPARE(settings.size(), size);
    QCOMPARE(settings.maximized(), maximized);
}

void TestWindowSettings::saveKeepsTheRestOfTheFile()
{
    QVERIFY(cvtest::writeFile(iniPath(), "[General]\nx=1\ny=2\nfullscreen=false\nnote=kept\n[Other]\nk=v\n"));
    WindowSettings settings;

    // Another program changes the file after it was read.
    {
        QSettings other(iniPath(), QSettings::IniFormat);
        other.setValue(QStringLiteral("fullscreen"), true);
    }

    settings.setSize(QSize(640, 480));
    QVERIFY(settings.sync());
    const QSettings file(iniPath(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("width")).toInt(), 640);
    QCOMPARE(file.value(QStringLiteral("height")).toInt(), 480);
    // Only what this program changed is written over.
    QCOMPARE(file.value(QStringLiteral("x")).toInt(), 1);
    QCOMPARE(file.value(QStringLiteral("fullscreen")).toBool(), true);
    QCOMPARE(file.value(QStringLiteral("note")).toString(), QStringLiteral("kept"));
    QCOMPARE(file.value(QStringLiteral("Other/k")).toString(), QStringLiteral("v"));
}

void TestWindowSettings::savedAtTheEnd()
{
    {
        WindowSettings settings;
        settings.setPosition(QPoint(30, -7));
        settings.setMaximized(true);
        settings.setNotifyDisconnects(false);
        QVERIFY(!QFile::exists(iniPath()));   // nothing until a save
    }
    const WindowSettings next;
    QCOMPARE(next.position(), std::optional<QPoint>(QPoint(30, -7)));
    QVERIFY(next.maximized());
    QVERIFY(!next.notifyDisconnects());
    QCOMPARE(next.size(), std::optional<QSize>());
}

void TestWindowSettings::notifyDisconnectsOnUnlessStoredOff_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("notify");
    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("other keys only") << QByteArray("[General]\nx=1\n") << true;
    QTest::newRow("false") << QByteArray("[General]\nx=2\nnotifyDisconnects=false\n") << false;
    QTest::newRow("0") << QByteArray("[General]\nx=3\nnotifyDisconnects=0\n") << false;
    QTest::newRow("true") << QByteArray("[General]\nx=4\nnotifyDisconnects=true\n") << true;
    QTest::newRow("another section's") << QByteArray("[Other]\nnotifyDisconnects=false\n") << true;
}

void TestWindowSettings::notifyDisconnectsOnUnlessStoredOff()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, notify);
    if (!ini.isEmpty())
        QVERIFY(cvtest::writeFile(iniPath(), ini));
    const WindowSettings settings;
    QCOMPARE(settings.notifyDisconnects(), notify);
}

QTEST_GUILESS_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
