// Restoring the console's place with two screens, the second one left of and
// above the primary: a place there is kept, a place on no screen is not.

#include "settings/windowsettings.h"
#include "testsupport.h"
#include "widgets/titlebar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QtTest>

namespace {

const QRect kLayoutGeometry(100, 100, 400, 300);

class FakeWindow : public QWidget
{
public:
    FakeWindow() { setWindowFlags(Qt::FramelessWindowHint); }
};

} // namespace

class TestChromeScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void restore_data();
    void restore();
};

void TestChromeScreens::initTestCase()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 800));
}

void TestChromeScreens::restore_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("on the left screen is kept")
        << QVariantMap{{"x", -900}, {"y", 100}, {"width", 640}, {"height", 480}} << QRect(-900, 100, 640, 480);
    QTest::newRow("above the primary, on the left screen, is kept")
        << QVariantMap{{"x", -500}, {"y", -300}} << QRect(-500, -300, 400, 300);
    QTest::newRow("left of every screen comes to the nearest one")
        << QVariantMap{{"x", -3000}, {"y", 50}, {"width", 640}, {"height", 480}} << QRect(-1280, 50, 640, 480);
    QTest::newRow("across both screens is kept")
        << QVariantMap{{"x", -20}, {"y", 50}, {"width", 900}, {"height", 600}} << QRect(-20, 50, 900, 600);
    QTest::newRow("caption across the screens' edge, in no screen there, comes onto one")
        << QVariantMap{{"x", -300}, {"y", -500}, {"width", 640}, {"height", 480}} << QRect(-640, -400, 640, 480);
    QTest::newRow("no larger than the screen it is on")
        << QVariantMap{{"x", 100}, {"y", 100}, {"width", 3000}, {"height", 3000}} << QRect(0, 0, 1280, 800);
    QTest::newRow("above the primary with no screen there comes to the edge")
        << QVariantMap{{"x", 200}, {"y", -100}, {"width", 640}, {"height", 480}} << QRect(200, 0, 640, 480);
}

void TestChromeScreens::restore()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QRect, expected);
    QVERIFY(cvtest::writeIni(WindowSettings::defaultFileName(), stored));

    FakeWindow window;
    window.setGeometry(kLayoutGeometry);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    QCOMPARE(window.geometry(), expected);
}

int main(int argc, char **argv)
{
    // Two screens for the offscreen platform: the primary at the origin and a
    // second one left of it, reaching higher.
    const QString config = QDir::homePath() + QStringLiteral("/screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    // (The platform orders its screens by name; the first is the primary one.)
    file.write(R"({"screens": [
        {"name": "a-primary", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96},
        {"name": "b-left", "x": -1280, "y": -400, "width": 1280, "height": 1024, "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestChromeScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chrome_screens.moc"
