// The real program started while another program's shared-memory segment sits
// under the single-instance guard's key (System V keys come from a file's
// inode, so strangers' segments can share one): it must come up, answer later
// starts as the running copy, and leave the stranger's segment alone.
// The slots run in order and share the running program.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

#include "desktop.h"
#include "foreignsegment.h"
#include "app/instanceguard.h"
#include "testsupport.h"

using namespace desktop;

namespace {
// The console's Close caption button, from its top-right corner.
const QPoint kClose(-26, 28);
}

class TestStartGuard : public QObject
{
    Q_OBJECT

    std::unique_ptr<ForeignSegment> m_foreign;
    QProcess *m_app = nullptr;
    QString m_shots;

    static QString program() { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }
    static QString launchRequest() { return cvtest::binDir() + QStringLiteral("/launch_request"); }

    qulonglong console() const { return windowByName(kConsoleTitle, m_app->processId()); }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        m_shots = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));
        QVERIFY(QFile::exists(program()));
        QVERIFY(QFile::exists(launchRequest()));
        QVERIFY(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000));
        m_foreign = std::make_unique<ForeignSegment>(InstanceGuard::defaultBaseKey());
        QVERIFY(m_foreign->planted());
    }

    void startsBesideAStrangersSegment()
    {
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(program(), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY2(waitFor([this] { return console() != 0 || m_app->state() != QProcess::Running; }, 60000),
                 "no console came up");
        QVERIFY2(m_app->state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program ended with %1 and no window").arg(m_app->exitCode())));
        QVERIFY(console() != 0);
        shot(QStringLiteral("startguard-console.png"));

        // It is the running copy now: the launch channel takes a start at login.
        QProcess ask;
        ask.start(launchRequest(), {InstanceGuard::userKey(InstanceGuard::defaultBaseKey()),
                                    QStringLiteral("--auto-start")});
        QVERIFY(ask.waitForFinished(20000));
        QCOMPARE(ask.readAllStandardOutput().trimmed(), QByteArray("delivered"));
        QVERIFY(m_foreign->untouched());
    }

    void secondStartShowsTheRunningConsole()
    {
        const qulonglong window = console();
        QVERIFY(window);
        click(QPoint(geometry(window).right() + 1, geometry(window).y()) + kClose);
        QVERIFY2(waitFor([this] { return console() == 0; }, 10000), "Close did not hide the console");

        QProcess second;
        second.start(program(), {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(waitFor([this] { return console() != 0; }, 10000), "the running copy did not show its console");
        QCOMPARE(m_app->state(), QProcess::Running);
        QVERIFY(m_foreign->untouched());
    }

    void quitsAndLeavesTheStrangerAlone()
    {
        const QPoint icon = trayIconCenter();
        QVERIFY2(!icon.isNull(), "tray icon not found");
        bool quit = false;
        for (int attempt = 0; attempt < 3 && !quit; ++attempt) {
            click(icon, 3);
            QTest::qWait(500);   // the menu takes the keyboard once it is shown
            key(QStringLiteral("q"));   // "&Quit"
            quit = m_app->waitForFinished(20000);
        }
        QVERIFY(quit);
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        QVERIFY(m_foreign->untouched());
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
        m_foreign.reset();
    }
};

QTEST_MAIN(TestStartGuard)
#include "tst_startguard.moc"
