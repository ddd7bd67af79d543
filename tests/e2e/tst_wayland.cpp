// The whole program in a Wayland session: weston nested in Xvfb (its x11
// back-end gives it a seat that xdotool drives), a D-Bus tray on a private
// session bus. The program is a native Wayland client (no X window of its
// own), its icon is on the D-Bus tray, it signs in through the form, the
// compositor moves it by its title bar and resizes it by a grip, only its size
// is stored and comes back at the next start, and Quit ends every child.
// Where the console is, only a screenshot can tell: a Wayland client knows no
// position, so the test finds the title bar's colour. The slots run in order.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include "desktop.h"
#include "sni.h"
#include "testsupport.h"

using namespace desktop;

namespace {

const QRgb kCaption = qRgb(0x2c, 0x2c, 0x2c);   // the title bar
const QRgb kStrip = qRgb(0x20, 0x22, 0x25);     // the window and its workspace strip
constexpr int kGrip = 4;

QVariant stored(const QString &key)
{
    QSettings ini(cvtest::appDataDir() + QStringLiteral("/tray.ini"), QSettings::IniFormat);
    return ini.value(key);
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Within the pixel of a drag's first motion, where the compositor takes over.
bool near(int a, int b)
{
    return qAbs(a - b) <= 1;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    sni::Panel m_panel;
    QString m_shots;

    // The console on screen, from a screenshot: the title bar's pixels, widened
    // by the grips, down the workspace strip below it to the bottom grip.
    QRect console(const QString &shotName = QString())
    {
        const QString path = m_shots + QLatin1Char('/') + (shotName.isEmpty() ? QStringLiteral("wayland-now.png") : shotName);
        if (!screenshot(path))
            return {};
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        // Rows with a long run of the caption's colour (a cursor or a glyph has a few).
        QRect caption;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            QRect row;
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xffffff) == (kCaption & 0xffffff))
                    row |= QRect(x, y, 1, 1);
            }
            if (row.width() >= 200)
                caption |= row;
        }
        if (caption.isEmpty())
            return {};
        // Down the workspace strip, right of its buttons, to the bottom grip.
        int bottom = caption.bottom();
        const int x = caption.left() + 60;
        while (bottom + 1 < image.height() && (image.pixel(x, bottom + 1) & 0xffffff) == (kStrip & 0xffffff))
            ++bottom;
        return QRect(QPoint(caption.left() - kGrip, caption.top() - kGrip),
                     QPoint(caption.right() + kGrip, bottom + kGrip));
    }

    // weston takes the pointer's place from the X server's enter events: a
    // pointer that was inside its window all along may be somewhere else to
    // it. Out over the panel (an X window at the top) and back to `at`.
    static void enterCompositor(const QPoint &at)
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QStringLiteral("5")});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(100);
    }

    void startProgram()
    {
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(cvtest::binDir() + QStringLiteral("/carrowvane-tray"), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY2(waitFor([] { return !sni::registeredItems().isEmpty(); }, 20000), "no icon on the D-Bus tray");
        QRect last;
        QVERIFY2(waitFor([&] {
                     const QRect now = console();
                     const bool settled = now.isValid() && now == last;
                     last = now;
                     return settled;
                 }, 20000),
                 "the console never painted");
    }

    void quit()
    {
        bool ok = false;
        sni::MenuNode menu;
        QVERIFY(waitFor([&] { menu = sni::itemMenu(&ok); return ok; }, 10000));
        const sni::MenuNode *entry = menu.find(QStringLiteral("_Quit"));
        QVERIFY(entry);
        const QList<qint64> children = childrenOf(m_app->processId());
        QVERIFY(sni::clickMenuEntry(entry->id));
        QVERIFY(m_app->waitForFinished(20000));
        QCOMPARE(m_app->exitCode(), 0);
        for (qint64 pid : children)
            QVERIFY2(waitFor([pid] { return !alive(pid); }, 10000), qPrintable(QString::number(pid)));
        delete m_app;
        m_app = nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "needs a Wayland compositor");
        m_shots = prepareStandIns().shots;
        QDir().mkpath(m_shots);
        QVERIFY(m_panel.start());
    }

    void nativeClientOnTheDBusTray()
    {
        startProgram();
        // Drawn by the compositor: the X server has no window of the program.
        QVERIFY(visibleWindows(m_app->processId()).isEmpty());
        QVERIFY(console(QStringLiteral("wayland-start.png")).isValid());
    }

    void signsInThroughTheForm()
    {
        // The form has the focus, and the keyboard goes where the pointer is.
        const QRect before = console();
        enterCompositor(QPoint(before.center().x(), before.bottom() - 20));
        typeSignInFields();
        QVERIFY(signedInToDemo(m_app->processId()));
        QTest::qWait(500);   // the robot list paints
        QVERIFY(console(QStringLiteral("wayland-signed-in.png")).isValid());
    }

    void compositorMovesByTheTitleBar()
    {
        const QRect before = console();
        const QPoint delta(-90, 60);
        const QPoint grab = before.topLeft() + QPoint(before.width() / 2, 24);
        enterCompositor(grab + QPoint(0, 300));
        drag(grab, grab + delta);
        QRect after;
        QVERIFY2(waitFor([&] {
                     after = console();
                     return near(after.x(), before.x() + delta.x()) && near(after.y(), before.y() + delta.y());
                 }, 10000),
                 qPrintable(describe(before) + QStringLiteral(" -> ") + describe(after)));
        QCOMPARE(after.size(), before.size());
        // The compositor's place is not the program's to keep.
        QVERIFY(!stored(QStringLiteral("x")).isValid());
        QVERIFY(!stored(QStringLiteral("y")).isValid());
    }

    void compositorResizesByAGrip()
    {
        const QRect before = console();
        const QPoint grip = before.bottomRight() - QPoint(1, 1);
        enterCompositor(before.center());
        drag(grip, grip + QPoint(40, 30));
        QRect after;
        QVERIFY2(waitFor([&] {
                     after = console();
                     return near(after.width(), before.width() + 40) && near(after.height(), before.height() + 30);
                 }, 10000),
                 qPrintable(describe(before) + QStringLiteral(" -> ") + describe(after)));
        QVERIFY2(waitFor([&] {
                     return stored(QStringLiteral("width")).toInt() == after.width()
                         && stored(QStringLiteral("height")).toInt() == after.height();
                 }, 10000),
                 qPrintable(QStringLiteral("stored %1x%2, on screen %3").arg(stored(QStringLiteral("width")).toInt())
                                .arg(stored(QStringLiteral("height")).toInt()).arg(describe(after))));
        QVERIFY(!stored(QStringLiteral("x")).isValid());
        console(QStringLiteral("wayland-resized.png"));
    }

    void quitEndsEveryChildAndTheSizeComesBack()
    {
        const QSize size(stored(QStringLiteral("width")).toInt(), stored(QStringLiteral("height")).toInt());
        quit();
        startProgram();
        QRect again;
        QVERIFY2(waitFor([&] { again = console(); return again.size() == size; }, 10000),
                 qPrintable(describe(again)));
        quit();
    }

    void cleanupTestCase()
    {
        if (m_app) {
            m_app->kill();
            m_app->waitForFinished();
        }
        m_panel.stop();
    }
};

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
