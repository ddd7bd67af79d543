// The whole program on a small screen or at a large scale, under openbox:
// its first place, a signed-in console, the maximised console and a stored
// place far larger than any screen all fit the work area, and the caption's
// buttons are on the screen. Registered twice: an 800x600 screen, and a
// 1280x800 screen with the program at QT_SCALE_FACTOR=2 (CV_PROGRAM_SCALE).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

namespace {

// Caption buttons from the console's top-right corner, at scale 1.
const QPoint kMaximize(-60, 28);
const QPoint kClose(-26, 28);

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestSmallScreen : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    qulonglong m_console = 0;
    int m_scale = 1;
    QRect m_area;

    QRect console() const { return geometry(m_console); }
    QPoint caption(const QPoint &fromTopRight) const
    {
        const QRect c = console();
        return QPoint(c.x() + c.width(), c.y()) + fromTopRight * m_scale;
    }
    QString shotPath(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));
        QDir().mkpath(dir);
        return dir + QStringLiteral("/small-%1x-%2").arg(m_scale).arg(name);
    }

    void start()
    {
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(m_scale));
        m_app->setProcessEnvironment(env);
        m_app->start(cvtest::binDir() + QStringLiteral("/carrowvane-tray"), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return (m_console = windowByName(kConsoleTitle, m_app->processId())) != 0; }, 20000));
        QVERIFY(waitFor([this] { return activeWindow() == m_console; }, 10000));
    }

    void stop()
    {
        m_app->terminate();
        QVERIFY(m_app->waitForFinished(15000));
        delete m_app;
        m_app = nullptr;
    }

    void verifyFits()
    {
        QVERIFY2(waitFor([this] { return m_area.contains(console()); }, 5000),
                 qPrintable(describe(console()) + QStringLiteral(" in ") + describe(m_area)));
    }

private slots:
    void initTestCase()
    {
        m_scale = qMax(1, qEnvironmentVariableIntValue("CV_PROGRAM_SCALE"));
        QVERIFY2(waitFor(windowManagerPresent, 30000), "no EWMH window manager");
        m_area = workArea();
        QVERIFY(m_area.isValid());
        prepareStandIns();
    }

    void firstStartSignedInAndMaximisedFit()
    {
        QFile::remove(cvtest::appDataDir() + QStringLiteral("/tray.ini"));
        start();
        verifyFits();
        QVERIFY(screenshot(shotPath(QStringLiteral("first-start.png"))));

        // The sign-in form has the focus; the robot list that follows is wider.
        typeSignInFields();
        QVERIFY(signedInToDemo(m_app->processId()));
        verifyFits();
        QVERIFY(screenshot(shotPath(QStringLiteral("signed-in.png"))));

        click(caption(kMaximize));
        QVERIFY2(waitFor([this] { return console() == m_area; }, 10000),
                 qPrintable(describe(console()) + QStringLiteral(" maximised in ") + describe(m_area)));
        QVERIFY(screenshot(shotPath(QStringLiteral("maximised.png"))));
        // The button may be where it was (a first place that filled the screen):
        // xdotool's synchronous move waits for a motion that never comes.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        click(caption(kMaximize));
        verifyFits();

        // The close button is on the screen and works: the console goes to the tray.
        click(caption(kClose));
        QVERIFY(waitFor([this] { return windowByName(kConsoleTitle, m_app->processId()) == 0; }, 10000));
        stop();
    }

    void storedPlaceLargerThanAnyScreenFits()
    {
        QVERIFY(cvtest::writeFile(cvtest::appDataDir() + QStringLiteral("/tray.ini"),
                                  "[General]\nx=0\ny=0\nwidth=100000\nheight=100000\n"));
        start();
        verifyFits();
        stop();
    }

    // A slot that failed half-way leaves its program behind.
    void cleanup()
    {
        if (m_app) {
            m_app->kill();
            m_app->waitForFinished();
            delete m_app;
            m_app = nullptr;
        }
    }
};

QTEST_GUILESS_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
