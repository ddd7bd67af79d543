// The whole program in an X server with no window manager (a tray, nothing
// else): nobody takes a move or a resize over, so the frameless console moves
// by its title bar and resizes by a grip by itself, every pixel of the drag,
// and tray.ini records where it went.

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

namespace {

const QPoint kTitleGrab(500, 24);

QVariant stored(const QString &key)
{
    QSettings ini(cvtest::appDataDir() + QStringLiteral("/tray.ini"), QSettings::IniFormat);
    return ini.value(key);
}

} // namespace

class TestFallbackMoves : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    qulonglong m_console = 0;
    RootMessages *m_rootMessages = nullptr;

    QRect console() const { return geometry(m_console); }

private slots:
    void initTestCase()
    {
        QVERIFY(!windowManagerPresent());
        m_rootMessages = new RootMessages;
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(cvtest::binDir() + QStringLiteral("/carrowvane-tray"), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return (m_console = windowByName(kConsoleTitle, m_app->processId())) != 0; }, 20000));
    }

    void titleBarMoves()
    {
        const QRect before = console();
        const QPoint delta(-60, 45);
        m_rootMessages->take();
        drag(before.topLeft() + kTitleGrab, before.topLeft() + kTitleGrab + delta);
        QVERIFY2(waitFor([&] { return console().topLeft() == before.topLeft() + delta; }, 10000),
                 qPrintable(QStringLiteral("at %1,%2").arg(console().x()).arg(console().y())));
        QCOMPARE(console().size(), before.size());
        QVERIFY(waitFor([&] {
            return stored(QStringLiteral("x")).toInt() == console().x()
                && stored(QStringLiteral("y")).toInt() == console().y();
        }, 10000));
        QCOMPARE(m_rootMessages->take(), QString());
    }

    void gripResizes()
    {
        const QRect before = console();
        const QPoint grip = before.bottomRight() - QPoint(1, 1);
        drag(grip, grip + QPoint(40, 30));
        QVERIFY2(waitFor([&] { return console().size() == before.size() + QSize(40, 30); }, 10000),
                 qPrintable(QStringLiteral("%1x%2").arg(console().width()).arg(console().height())));
        QCOMPARE(console().topLeft(), before.topLeft());
        QVERIFY(waitFor([&] {
            return stored(QStringLiteral("width")).toInt() == console().width()
                && stored(QStringLiteral("height")).toInt() == console().height();
        }, 10000));
        QCOMPARE(m_rootMessages->take(), QString());
    }

    void cleanupTestCase()
    {
        delete m_rootMessages;
        if (m_app) {
            m_app->terminate();
            m_app->waitForFinished(15000);
        }
    }
};

QTEST_GUILESS_MAIN(TestFallbackMoves)
#include "tst_fallbackmoves.moc"
