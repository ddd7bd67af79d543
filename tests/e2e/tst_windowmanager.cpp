// The whole program under an EWMH window manager (openbox) with an XEmbed tray,
// in Xvfb: the tray icon, "Open" and a second start bring a minimised or covered
// console back in front with the focus; a start at login stays quiet; the
// frameless console moves by its title bar and resizes by its grips through
// the window manager (_NET_WM_MOVERESIZE), maximises to the work area and
// back, and tray.ini records each; the tray restarts.
// The slots run in order and share the running program.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

namespace {

// Title-bar buttons, from the console's top-right corner; a place to grab the
// title bar by, from its top-left corner.
const QPoint kMinimize(-94, 28);
const QPoint kMaximize(-60, 28);
const QPoint kTitleGrab(500, 24);

QPoint topRight(const QRect &r)
{
    return QPoint(r.x() + r.width(), r.y());
}

QProcess *startTrayer(QObject *parent)
{
    auto *p = new QProcess(parent);
    p->start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                        QStringLiteral("right"), QStringLiteral("--widthtype"),
                                        QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                                        QStringLiteral("--transparent"), QStringLiteral("false")});
    p->waitForStarted();
    return p;
}

} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    qulonglong m_console = 0;
    QString m_shots;
    RootMessages *m_rootMessages = nullptr;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

    QRect console() const { return geometry(m_console); }

    // Mapped, not minimised, focused, and above every other normal window.
    bool inFront() const
    {
        if (wmState(m_console) != QLatin1String("Normal") || activeWindow() != m_console)
            return false;
        const QList<qulonglong> order = stackingOrder();
        const int at = order.indexOf(m_console);
        if (at < 0)
            return false;
        for (int i = at + 1; i < order.size(); ++i) {
            // only docks (the tray's panel) may be above it
            const QString type = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(order.at(i)),
                                                               QStringLiteral("_NET_WM_WINDOW_TYPE")});
            if (!type.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DOCK")))
                return false;
        }
        return true;
    }

    void minimise()
    {
        click(topRight(console()) + kMinimize);
        QVERIFY(waitFor([this] { return wmState(m_console) == QLatin1String("Iconic"); }, 10000));
    }

    // Within the one pixel of a drag's first motion.
    static bool near(const QPoint &a, const QPoint &b)
    {
        return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1;
    }

    static QVariant stored(const QString &key)
    {
        QSettings ini(cvtest::appDataDir() + QStringLiteral("/tray.ini"), QSettings::IniFormat);
        return ini.value(key);
    }

private slots:
    void initTestCase()
    {
        m_shots = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));
        QVERIFY(QFile::exists(program()));
        QVERIFY2(waitFor(windowManagerPresent, 30000), "no EWMH window manager");
        QVERIFY(waitFor([] { return !trayIconCenter().isNull() || windowByName(QStringLiteral("panel")); }, 30000));
        m_rootMessages = new RootMessages;
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(program(), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return (m_console = windowByName(kConsoleTitle, m_app->processId())) != 0; }, 20000));
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
    }

    void trayIconBringsBackAMinimisedConsole()
    {
        minimise();
        click(trayIconCenter());
        QVERIFY2(waitFor([this] { return inFront(); }, 10000), qPrintable(wmState(m_console)));
    }

    void trayIconRaisesACoveredConsole()
    {
        QProcess cover;
        cover.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1200x700+20+40"),
                                                 QStringLiteral("covering the console")});
        QVERIFY(cover.waitForStarted());
        QVERIFY(waitFor([this] { return !inFront() && activeWindow() != m_console; }, 10000));
        click(trayIconCenter());
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
        shot(QStringLiteral("wm-raised-over-other-window.png"));
        cover.kill();
        cover.waitForFinished();
    }

    void openFromTheMenuRestores()
    {
        minimise();
        click(trayIconCenter(), 3);
        QVERIFY(waitFor([this] { return visibleWindows(m_app->processId()).size() >= 1; }, 5000));
        QTest::qWait(400);   // the menu takes the keyboard once it is shown
        key(QStringLiteral("o"));   // "&Open"
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
    }

    void secondStartShowsTheRunningConsole()
    {
        minimise();
        QProcess second;
        second.start(program(), {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
        QCOMPARE(m_app->state(), QProcess::Running);

        // A second start at login says nothing to the running copy.
        minimise();
        QProcess atLogin;
        atLogin.start(program(), {QStringLiteral("--auto-start")});
        QVERIFY(atLogin.waitForFinished(15000));
        QCOMPARE(atLogin.exitCode(), 0);
        QVERIFY(!waitFor([this] { return wmState(m_console) != QLatin1String("Iconic"); }, 2000));
        click(trayIconCenter());
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
    }

    void titleBarMovesAndIsStored()
    {
        const QRect before = console();
        const QPoint delta(-60, 45);
        m_rootMessages->take();
        drag(before.topLeft() + kTitleGrab, before.topLeft() + kTitleGrab + delta);
        // The window manager moves it, from the drag's first (one-pixel) motion on.
        QVERIFY2(waitFor([&] { return near(console().topLeft(), before.topLeft() + delta); }, 10000),
                 qPrintable(QStringLiteral("at %1,%2").arg(console().x()).arg(console().y())));
        QVERIFY(m_rootMessages->take().contains(QLatin1String("_NET_WM_MOVERESIZE")));
        QCOMPARE(console().size(), before.size());
        QVERIFY(waitFor([&] {
            return stored(QStringLiteral("x")).toInt() == console().x()
                && stored(QStringLiteral("y")).toInt() == console().y();
        }, 10000));
    }

    void gripResizesAndIsStored()
    {
        const QRect before = console();
        // the bottom-right corner grip
        const QPoint grip = before.bottomRight() - QPoint(1, 1);
        m_rootMessages->take();
        drag(grip, grip + QPoint(40, 30));
        QVERIFY2(waitFor([&] {
                     const QSize grown = console().size() - before.size();
                     return near(QPoint(grown.width(), grown.height()), QPoint(40, 30));
                 }, 10000),
                 qPrintable(QStringLiteral("%1x%2").arg(console().width()).arg(console().height())));
        QVERIFY(m_rootMessages->take().contains(QLatin1String("_NET_WM_MOVERESIZE")));
        QCOMPARE(console().topLeft(), before.topLeft());
        QVERIFY(waitFor([&] {
            return stored(QStringLiteral("width")).toInt() == console().width()
                && stored(QStringLiteral("height")).toInt() == console().height()
                && stored(QStringLiteral("x")).toInt() == console().x();
        }, 10000));
    }

    void maximiseFillsTheWorkAreaAndRestores()
    {
        const QRect before = console();
        const QRect area = workArea();
        QVERIFY(area.isValid());
        click(topRight(before) + kMaximize);
        QVERIFY2(waitFor([&] { return console() == area; }, 10000),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(console().x()).arg(console().y()).arg(console().width())
                                .arg(console().height()).arg(area.x()).arg(area.y()).arg(area.width())
                                .arg(area.height())));
        QVERIFY(waitFor([] { return stored(QStringLiteral("fullscreen")).toBool(); }, 10000));
        shot(QStringLiteral("wm-maximised.png"));

        // Brought back from the tray, a maximised console stays maximised.
        minimise();
        click(trayIconCenter());
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
        QVERIFY2(waitFor([&] { return console() == area; }, 10000),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 %5 stored %6").arg(console().x()).arg(console().y())
                                .arg(console().width()).arg(console().height())
                                .arg(run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(m_console),
                                                                   QStringLiteral("_NET_WM_STATE")}))
                                .arg(stored(QStringLiteral("fullscreen")).toString())));

        click(topRight(console()) + kMaximize);
        QVERIFY2(waitFor([&] { return console() == before; }, 10000),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(console().x()).arg(console().y())
                                .arg(console().width()).arg(console().height())));
        QVERIFY(waitFor([] { return !stored(QStringLiteral("fullscreen")).toBool(); }, 10000));
    }

    void trayRestartBringsTheIconBack()
    {
        const qint64 trayPid = qEnvironmentVariableIntValue("CV_TRAY_PID");
        QVERIFY(trayPid > 0);
        QProcess::execute(QStringLiteral("kill"), {QString::number(trayPid)});
        QVERIFY(waitFor([] { return windowByName(QStringLiteral("panel")) == 0; }, 10000));
        startTrayer(this);
        QVERIFY2(waitFor([] { return !trayIconCenter().isNull(); }, 15000), "the icon did not come back");
        QCOMPARE(m_app->state(), QProcess::Running);
        // The icon and its menu work in the new tray.
        minimise();
        click(trayIconCenter());
        QVERIFY(waitFor([this] { return inFront(); }, 10000));
        click(trayIconCenter(), 3);
        QTest::qWait(400);
        key(QStringLiteral("q"));   // "&Quit"
        QVERIFY(m_app->waitForFinished(15000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
    }

    void storedPlaceComesBackUnderTheWindowManager()
    {
        const QRect last(stored(QStringLiteral("x")).toInt(), stored(QStringLiteral("y")).toInt(),
                         stored(QStringLiteral("width")).toInt(), stored(QStringLiteral("height")).toInt());
        QVERIFY(last.isValid());
        QVERIFY(last.topLeft() != QPoint(134, 76));   // not where a first start puts it
        m_app->start(program(), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return (m_console = windowByName(kConsoleTitle, m_app->processId())) != 0; }, 20000));
        QVERIFY2(waitFor([&] { return console() == last; }, 10000),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(console().x()).arg(console().y())
                                .arg(console().width()).arg(console().height())));
        m_app->terminate();
        QVERIFY(m_app->waitForFinished(15000));
    }

    void cleanupTestCase()
    {
        delete m_rootMessages;
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
