// Frameless window chrome: the caption (restore, maximise, drag, close) and the
// resize grips, with what they keep in tray.ini.

#include "widgets/button.h"
#include "widgets/grip.h"
#include "widgets/resourceimage.h"
#include "settings/windowsettings.h"
#include "testsupport.h"
#include "widgets/titlebar.h"
#include "widgets/windowplace.h"

#include <QDirIterator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

// Stands in for the console: the caption's close button asks it to hide.
class FakeWindow : public QWidget
{
    Q_OBJECT
public:
    // Frameless like the console, so pos() and geometry() agree.
    FakeWindow() { setWindowFlags(Qt::FramelessWindowHint); }
    int hides = 0;
public slots:
    void doHide()
    {
        ++hides;
        hide();
    }
};

namespace {

const QRect kLayoutGeometry(100, 100, 400, 300);

void clearSettings()
{
    QFile::remove(WindowSettings::defaultFileName());
}

// What tray.ini holds now, as the next start reads it.
QVariant onDisk(const char *key)
{
    return QSettings(WindowSettings::defaultFileName(), QSettings::IniFormat).value(QLatin1String(key));
}

void sendMouse(QWidget *to, QEvent::Type type, QPointF local,
               Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, to->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

void sendMove(QWidget *to, QPointF local)
{
    QMouseEvent event(QEvent::MouseMove, local, to->mapToGlobal(local), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

bool hasAnyGeometryKey()
{
    for (const char *key : {"x", "y", "width", "height"}) {
        if (onDisk(key).isValid())
            return true;
    }
    return false;
}

} // namespace

class TestChrome : public QObject
{
    Q_OBJECT
private slots:
    void init() { clearSettings(); }
    void cleanup() { clearSettings(); }

    void titlebarForm();
    void resourcePixmaps();
    void geometryRestore_data();
    void geometryRestore();
    void firstPlace_data();
    void firstPlace();
    void fullscreenRestore_data();
    void fullscreenRestore();
    void maximiseToggles();
    void minimise();
    void closeButtonCallsHide();
    void dragMovesOnReleaseWrites();
    void dragOutOfMaximised();
    void releaseAboveScreenMaximises();
    void gripLook_data();
    void gripLook();
    void gripResize_data();
    void gripResize();
};

void TestChrome::titlebarForm()
{
    FakeWindow window;
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    QCOMPARE(bar.parentWidget(), &window);
    QCOMPARE(bar.objectName(), QStringLiteral("titlebar"));
    QCOMPARE(bar.size(), QSize(801, 64));
    QCOMPARE(bar.styleSheet(),
             QStringLiteral("QWidget {\n\tbackground-color: #2c2c2c; \n\tborder: 0;\n\tpadding: 4px;\n}"));
    Ui::Titlebar *ui = bar.form();
    QCOMPARE(ui->title_text_2->text(), QStringLiteral("Carrowvane RPA"));
    QCOMPARE(ui->title_logo_2->maximumSize(), QSize(32, 32));
    QVERIFY(!ui->title_logo_2->pixmap().isNull());
    QCOMPARE(ui->gridLayout_2->contentsMargins().top(), 8);
    QCOMPARE(ui->h_title_layout_2->contentsMargins().left(), 8);

    // Logo, title, spacer, then the three caption buttons in order.
    QHBoxLayout *row = ui->h_title_layout_2;
    QCOMPARE(row->count(), 6);
    QCOMPARE(row->itemAt(3)->widget(), bar.minimizeButton());
    QCOMPARE(row->itemAt(4)->widget(), bar.maximizeButton());
    QCOMPARE(row->itemAt(5)->widget(), bar.closeButton());

    struct Expect { Button *button; const char *tip; QStringList backgrounds; };
    const QList<Expect> buttons{
        {bar.minimizeButton(), "Minimize", {"transparent", "transparent", "#292b2f", "#202225"}},
        {bar.maximizeButton(), "Maximize", {"transparent", "transparent", "#292b2f", "#202225"}},
        {bar.closeButton(), "Close", {"transparent", "transparent", "#c00", "#f00"}},
    };
    for (const Expect &e : buttons) {
        QCOMPARE(e.button->toolTip(), QString::fromLatin1(e.tip));
        QCOMPARE(e.button->accessibleName(), QString::fromLatin1(e.tip));
        QVERIFY(!e.button->icon().isNull());
        QCOMPARE(e.button->styleSheet(),
                 Button::fillStyle(e.backgrounds, {"#fff"}, {"2px"}, "#c0cdda", "0px",
                                   "4px", "0px", "0px"));
    }
    // Building the caption writes nothing.
    QVERIFY(settings.sync());
    QVERIFY(!QFile::exists(settings.fileName()));
}

void TestChrome::resourcePixmaps()
{
    // Every picture of the bundle, read past the plugins, is the picture Qt's
    // own loader makes of the file.
    int pngs = 0;
    for (QDirIterator it(QStringLiteral(":/images")); it.hasNext();) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".png")))
            continue;
        ++pngs;
        const QImage expected = QPixmap(path).toImage();
        const QImage read = resourcePixmap(path).toImage();
        QVERIFY2(!expected.isNull() && !read.isNull(), qPrintable(path));
        QCOMPARE(read, expected);
    }
    QVERIFY(pngs >= 5);
    // Missing, or not a PNG: nothing, and no crash.
    QVERIFY(resourcePixmap(QStringLiteral(":/images/no-such-picture.png")).isNull());
    QVERIFY(resourcePixmap(QStringLiteral(":/images/loading.gif")).isNull());
    QVERIFY(resourcePixmap(QString()).isNull());
}

void TestChrome::geometryRestore_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QRect>("expected");

    // The offscreen screen: 800 x 800 at the origin.
    QTest::newRow("left of the screen comes back, no wider than the screen")
        << QVariantMap{{"x", -20}, {"y", 50}, {"width", 900}, {"height", 600}}
        << QRect(0, 50, 800, 600);
    QTest::newRow("above the screen comes back")
        << QVariantMap{{"x", 30}, {"y", -7}, {"width", 500}, {"height", 350}}
        << QRect(30, 0, 500, 350);
    QTest::newRow("hanging below the screen keeps its place")
        << QVariantMap{{"x", 100}, {"y", 500}, {"width", 640}, {"height", 480}}
        << QRect(100, 500, 640, 480);
    QTest::newRow("caption past the right edge comes wholly onto the screen")
        << QVariantMap{{"x", 700}, {"y", 500}, {"width", 640}, {"height", 480}}
        << QRect(160, 320, 640, 480);
    QTest::newRow("larger than the screen is the screen's size")
        << QVariantMap{{"x", 0}, {"y", 0}, {"width", 100000}, {"height", 100000}} << QRect(0, 0, 800, 800);
    QTest::newRow("a drag alone moves the window, size kept")
        << QVariantMap{{"x", 10}, {"y", 20}} << QRect(10, 20, 400, 300);
    QTest::newRow("no height keeps the size")
        << QVariantMap{{"x", 10}, {"y", 20}, {"width", 640}} << QRect(10, 20, 400, 300);
    QTest::newRow("an empty size keeps the size")
        << QVariantMap{{"x", 10}, {"y", 20}, {"width", 0}, {"height", -5}} << QRect(10, 20, 400, 300);
    QTest::newRow("size alone resizes in place")
        << QVariantMap{{"width", 640}, {"height", 480}} << QRect(100, 100, 640, 480);
    QTest::newRow("no keys keep the layout") << QVariantMap{} << kLayoutGeometry;
    QTest::newRow("off every screen comes wholly onto it")
        << QVariantMap{{"x", 20000}, {"y", 20000}, {"width", 900}, {"height", 600}}
        << QRect(0, 200, 800, 600);
}

void TestChrome::geometryRestore()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QRect, expected);

    // The rows assume the offscreen platform's one screen.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));

    QVERIFY(cvtest::writeIni(WindowSettings::defaultFileName(), stored));

    FakeWindow window;
    window.setGeometry(kLayoutGeometry);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    QCOMPARE(window.geometry(), expected);
    QVERIFY(!window.isMaximized());
    QVERIFY(!onDisk("fullscreen").isValid());
}

void TestChrome::firstPlace_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QSize>("layoutSize");
    QTest::addColumn<QRect>("expected");

    // A window nobody has placed yet is placed before it first shows, in the
    // middle of the 800 x 800 screen, and no larger than it.
    QTest::newRow("centred") << QVariantMap{} << QSize(400, 300) << QRect(200, 250, 400, 300);
    QTest::newRow("wider than the screen") << QVariantMap{} << QSize(993, 568) << QRect(0, 116, 800, 568);
    QTest::newRow("a stored size alone is centred")
        << QVariantMap{{"width", 640}, {"height", 5000}} << QSize(400, 300) << QRect(80, 0, 640, 800);
}

void TestChrome::firstPlace()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QSize, layoutSize);
    QFETCH(QRect, expected);
    QVERIFY(cvtest::writeIni(WindowSettings::defaultFileName(), stored));

    FakeWindow window;
    window.resize(layoutSize);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    QCOMPARE(window.geometry(), expected);
    QVERIFY(window.testAttribute(Qt::WA_Moved));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->geometry(), expected);
}

void TestChrome::fullscreenRestore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QByteArray>("fileLine");

    // "1" in the file becomes "true": the state is written again on restore.
    QTest::newRow("true opens maximised") << "1" << true << QByteArray("fullscreen=true");
    QTest::newRow("false leaves it normal") << "0" << false << QByteArray("fullscreen=0");
}

void TestChrome::fullscreenRestore()
{
    QFETCH(QString, stored);
    QFETCH(bool, maximised);
    QFETCH(QByteArray, fileLine);

    QVERIFY(cvtest::writeIni(WindowSettings::defaultFileName(), {{QStringLiteral("fullscreen"), stored}}));

    FakeWindow window;
    window.setGeometry(kLayoutGeometry);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    QCOMPARE(window.isMaximized(), maximised);
    // Saved as soon as the window is maximised, not only at the end.
    const QByteArray ini = cvtest::readFile(settings.fileName());
    QVERIFY2(ini.contains(fileLine), ini.constData());
}

void TestChrome::maximiseToggles()
{
    FakeWindow window;
    window.setGeometry(kLayoutGeometry);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(bar.maximizeButton(), Qt::LeftButton);
    QVERIFY(window.isMaximized());
    QCOMPARE(onDisk("fullscreen").toBool(), true);

    // The caption's double-click does the same as the button.
    sendMouse(&bar, QEvent::MouseButtonDblClick, QPointF(300, 20));
    QVERIFY(!window.isMaximized());
    QCOMPARE(onDisk("fullscreen").toBool(), false);

    QVERIFY(QMetaObject::invokeMethod(&bar, "btn_maximize_clicked"));
    QVERIFY(window.isMaximized());
    QCOMPARE(onDisk("fullscreen").toBool(), true);
    QVERIFY(!hasAnyGeometryKey());
}

void TestChrome::minimise()
{
    FakeWindow window;
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(bar.minimizeButton(), Qt::LeftButton);
    QVERIFY(window.isMinimized());
    QVERIFY(!QFile::exists(settings.fileName()));
}

void TestChrome::closeButtonCallsHide()
{
    FakeWindow window;
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    QCOMPARE(window.hides, 1);
    QVERIFY(window.isHidden());

    // A window without the slot is left alone.
    QWidget plain;
    Titlebar plainBar(&plain, &settings);
    plain.show();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("doHide")));
    QTest::mouseClick(plainBar.closeButton(), Qt::LeftButton);
    QVERIFY(plain.isVisible());
}

void TestChrome::dragMovesOnReleaseWrites()
{
    FakeWindow window;
    window.setGeometry(kLayoutGeometry);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.pos(), kLayoutGeometry.topLeft());

    sendMouse(&bar, QEvent::MouseButtonPress, QPointF(10, 10));
    sendMove(&bar, QPointF(40.9, 25.2)); // fractions are cut toward zero
    QTRY_COMPARE(window.pos(), QPoint(130, 115));
    QVERIFY(!hasAnyGeometryKey()); // nothing is written while moving

    sendMouse(&bar, QEvent::MouseButtonRelease, QPointF(40, 25));
    QCOMPARE(onDisk("x").toInt(), 130);
    QCOMPARE(onDisk("y").toInt(), 115);
    QVERIFY(!onDisk("width").isValid());
    QVERIFY(!onDisk("fullscreen").isValid());

    // After the release a stray move no longer drags.
    sendMove(&bar, QPointF(90, 90));
    QCOMPARE(window.pos(), QPoint(130, 115));
}

void TestChrome::dragOutOfMaximised()
{
    FakeWindow window;
    window.setGeometry(kLayoutGeometry);
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(bar.maximizeButton(), Qt::LeftButton);
    QVERIFY(window.isMaximized());

    sendMouse(&bar, QEvent::MouseButtonPress, QPointF(200, 10));
    sendMove(&bar, QPointF(220, 12));
    QVERIFY(!window.isMaximized());
    QVERIFY(!settings.maximized());
    // Back at its normal place, not moved by this first event.
    QTRY_COMPARE(window.geometry(), kLayoutGeometry);

    // The press point was re-centred: x = trunc(200 - 0.5 * 220) = 90.
    sendMove(&bar, QPointF(230, 12));
    QTRY_COMPARE(window.pos(), kLayoutGeometry.topLeft() + QPoint(230 - 90, 12 - 10));

    // Where the drag ends is saved, no longer maximised.
    sendMouse(&bar, QEvent::MouseButtonRelease, QPointF(230, 12));
    QCOMPARE(onDisk("fullscreen").toBool(), false);
    QCOMPARE(onDisk("x").toInt(), window.pos().x());
    QCOMPARE(onDisk("y").toInt(), window.pos().y());
}

void TestChrome::releaseAboveScreenMaximises()
{
    FakeWindow window;
    window.setGeometry(QRect(120, -40, 400, 300));
    WindowSettings settings;
    Titlebar bar(&window, &settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.pos(), QPoint(120, -40));

    sendMouse(&bar, QEvent::MouseButtonPress, QPointF(10, 10));
    sendMouse(&bar, QEvent::MouseButtonRelease, QPointF(10, 10));
    QVERIFY(window.isMaximized());
    QCOMPARE(onDisk("fullscreen").toBool(), true);
    QCOMPARE(onDisk("x").toInt(), window.pos().x());
    QCOMPARE(onDisk("y").toInt(), window.pos().y());
}

void TestChrome::gripLook_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("position");
    QTest::addColumn<QSize>("fixed"); // -1 for a free dimension
    QTest::addColumn<int>("cursor");  // -1: none set
    QTest::addColumn<QString>("rule");

    QTest::newRow("top") << 0 << 0 << QSize(-1, 4) << int(Qt::SizeVerCursor)
                         << "border-bottom: 0; border-left: 0; border-right: 0";
    QTest::newRow("bottom") << 0 << 2 << QSize(-1, 4) << int(Qt::SizeVerCursor)
                            << "border-top: 0; border-left: 0; border-right: 0";
    QTest::newRow("left") << 1 << 3 << QSize(4, -1) << int(Qt::SizeHorCursor)
                          << "border-right: 0; border-bottom: 0; border-top: 0";
    QTest::newRow("right") << 1 << 1 << QSize(4, -1) << int(Qt::SizeHorCursor)
                           << "border-left: 0; border-bottom: 0; border-top: 0";
    QTest::newRow("top-left") << 2 << 4 << QSize(4, 4) << int(Qt::SizeFDiagCursor)
                              << "border-right: 0; border-bottom: 0; border-top-left-radius: 4px;";
    QTest::newRow("top-right") << 2 << 5 << QSize(4, 4) << int(Qt::SizeBDiagCursor)
                               << "border-left: 0; border-bottom: 0; border-top-right-radius: 4px;";
    QTest::newRow("bottom-left") << 2 << 6 << QSize(4, 4) << int(Qt::SizeBDiagCursor)
                                 << "border-right: 0; border-top: 0; border-bottom-left-radius: 4px;";
    QTest::newRow("bottom-right") << 2 << 7 << QSize(4, 4) << int(Qt::SizeFDiagCursor)
                                  << "border-left: 0; border-top: 0; border-bottom-right-radius: 4px;";
    QTest::newRow("corner outside 0..7") << 2 << 9 << QSize(4, 4) << -1 << "";
}

void TestChrome::gripLook()
{
    QFETCH(int, type);
    QFETCH(int, position);
    QFETCH(QSize, fixed);
    QFETCH(int, cursor);
    QFETCH(QString, rule);

    Grip grip(type, position, QStringLiteral("#40444b"), QStringLiteral("#202225"));
    QVERIFY(grip.parent() == nullptr);
    QCOMPARE(grip.objectName(), QStringLiteral("Grip"));
    QCOMPARE(grip.styleSheet(),
             QStringLiteral("background-color: #40444b; border: 1px solid #202225; ") + rule +
                 QStringLiteral(";"));
    if (fixed.width() >= 0) {
        QCOMPARE(grip.minimumWidth(), fixed.width());
        QCOMPARE(grip.maximumWidth(), fixed.width());
    }
    if (fixed.height() >= 0) {
        QCOMPARE(grip.minimumHeight(), fixed.height());
        QCOMPARE(grip.maximumHeight(), fixed.height());
    }
    if (cursor < 0) {
        QVERIFY(!grip.testAttribute(Qt::WA_SetCursor));
    } else {
        QVERIFY(grip.testAttribute(Qt::WA_SetCursor));
        QCOMPARE(int(grip.cursor().shape()), cursor);
    }

    Grip defaults;
    QCOMPARE(defaults.styleSheet(),
             QStringLiteral("background-color: #000; border: 1px solid #000; "
                            "border-bottom: 0; border-left: 0; border-right: 0;"));
}

void TestChrome::gripResize_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("moveTo");
    QTest::addColumn<QRect>("expected");

    const QSize noMin(0, 0);
    const QSize noMax(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Window starts at (100, 100), 400 x 300.
    QTest::newRow("top 30 down") << 0 << noMin << noMax << QPointF(50, 2) << QPointF(50, 32)
                                 << QRect(100, 130, 400, 270);
    QTest::newRow("top up grows") << 0 << noMin << noMax << QPointF(50, 2) << QPointF(50, -18)
                                  << QRect(100, 80, 400, 320);
    QTest::newRow("top below minimum keeps the top edge")
        << 0 << QSize(0, 250) << noMax << QPointF(50, 2) << QPointF(50, 82)
        << QRect(100, 100, 400, 250);
    QTest::newRow("top above maximum keeps the top edge")
        << 0 << noMin << QSize(QWIDGETSIZE_MAX, 320) << QPointF(50, 2) << QPointF(50, -48)
        << QRect(100, 100, 400, 320);
    QTest::newRow("top fraction cut toward zero")
        << 0 << noMin << noMax << QPointF(50, 2) << QPointF(50, -5.5) << QRect(100, 93, 400, 307);
    QTest::newRow("bottom") << 2 << noMin << noMax << QPointF(50, 2) << QPointF(50, 22)
                            << QRect(100, 100, 400, 320);
    QTest::newRow("bottom at maximum") << 2 << noMin << QSize(QWIDGETSIZE_MAX, 310)
                                       << QPointF(50, 2) << QPointF(50, 22)
                                       << QRect(100, 100, 400, 310);
    QTest::newRow("left") << 3 << noMin << noMax << QPointF(2, 50) << QPointF(-8, 50)
                          << QRect(90, 100, 410, 300);
    QTest::newRow("left below minimum keeps the left edge")
        << 3 << QSize(380, 0) << noMax << QPointF(2, 50) << QPointF(42, 50)
        << QRect(100, 100, 380, 300);
    QTest::newRow("right") << 1 << noMin << noMax << QPointF(2, 50) << QPointF(17, 50)
                           << QRect(100, 100, 415, 300);
    QTest::newRow("top-left changes all four") << 4 << noMin << noMax << QPointF(2, 2)
                                               << QPointF(12, 22) << QRect(110, 120, 390, 280);
    QTest::newRow("top-right") << 5 << noMin << noMax << QPointF(2, 2) << QPointF(12, -8)
                               << QRect(100, 90, 410, 310);
    QTest::newRow("bottom-left") << 6 << noMin << noMax << QPointF(2, 2) << QPointF(-3, 7)
                                 << QRect(95, 100, 405, 305);
    QTest::newRow("bottom-right") << 7 << noMin << noMax << QPointF(2, 2) << QPointF(12, 12)
                                  << QRect(100, 100, 410, 310);
}

void TestChrome::gripResize()
{
    QFETCH(int, position);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(QPointF, press);
    QFETCH(QPointF, moveTo);
    QFETCH(QRect, expected);

    QWidget window;
    window.setMinimumSize(minimum);
    window.setMaximumSize(maximum);
    window.setGeometry(100, 100, 400, 300);
    const int type = position == 0 || position == 2 ? 0 : position < 4 ? 1 : 2;
    auto *grip = new Grip(type, position);
    grip->setParent(&window);
    // As the caption does for the console: the grips' resizes are kept there.
    WindowSettings settings;
    windowplace::Recorder::of(&window)->keepIn(&settings);

    sendMouse(grip, QEvent::MouseButtonPress, press);
    sendMove(grip, moveTo);
    QCOMPARE(window.geometry(), expected);
    QVERIFY(!hasAnyGeometryKey()); // written on release only

    sendMouse(grip, QEvent::MouseButtonRelease, moveTo);
    QCOMPARE(onDisk("x").toInt(), expected.x());
    QCOMPARE(onDisk("y").toInt(), expected.y());
    QCOMPARE(onDisk("width").toInt(), expected.width());
    QCOMPARE(onDisk("height").toInt(), expected.height());

    // Idle again: a move without a press changes nothing.
    sendMove(grip, moveTo + QPointF(30, 30));
    QCOMPARE(window.geometry(), expected);
}

QTEST_MAIN(TestChrome)
#include "tst_chrome.moc"
