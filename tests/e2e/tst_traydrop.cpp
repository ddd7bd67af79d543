// A robot that drops while the console is away, on the XEmbed tray (trayer)
// under openbox: the icon's own pixels change, its tool tip (which a screen
// reader reads) counts the drop, Qt's balloon names the robot, and a click on the
// balloon opens the console on that robot's log, which calms the icon. One
// start of the program; the slots run in order and share it.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include "desktop.h"
#include "platform/platform.h"
#include "testsupport.h"

#include <csignal>
#include <sys/types.h>

using namespace desktop;

namespace {

// The title bar's close button, from the console's top-right corner.
const QPoint kCloseFromTopRight(-27, 28);
const QChar kDot(0x00B7);

} // namespace

class TestTrayDrop : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    QString m_runtimeDir;
    QString m_shots;
    QImage m_calm;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

    qulonglong consoleWindow() const { return windowByName(kConsoleTitle, m_app->processId()); }
    QRect console() const
    {
        const qulonglong w = consoleWindow();
        return w ? geometry(w) : QRect();
    }

    // The icon's own window, docked in the panel.
    qulonglong iconWindow() const
    {
        const QRect panel = geometry(windowByName(QStringLiteral("panel")));
        for (qulonglong w : visibleWindows(m_app->processId())) {
            if (panel.contains(geometry(w)))
                return w;
        }
        return 0;
    }

    QImage icon() const
    {
        const qulonglong w = iconWindow();
        return w ? grab(geometry(w)) : QImage();
    }

    QJsonObject tree()
    {
        const QJsonObject root = accessibilityTree(m_app->processId());
        // Kept beside the screenshots for whoever reads the results.
        QDir().mkpath(m_shots);
        cvtest::writeFile(m_shots + QStringLiteral("/a11y-tray-drop.json"), QJsonDocument(root).toJson());
        return root;
    }

    // The icon's tool tip as a screen reader reads it once the mouse rests on
    // the icon, waited for until it reads `expected`; what it read last.
    QString toolTip(const QString &expected)
    {
        const QPoint at = geometry(iconWindow()).center();
        // Resting: moved there once, then left alone while the tip is read.
        for (const QPoint &to : {at + QPoint(1, 0), at})
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()), QString::number(to.y())});
        QString read;
        waitFor([&] {
            const QList<QJsonObject> tips = accessibleNodes(tree(), [](const QJsonObject &n) {
                return accessibleRole(n) == QLatin1String("tool tip") && accessibleShowing(n);
            });
            read = tips.isEmpty() ? QString() : accessibleName(tips.first());
            return read == expected;
        }, 20000);
        // Away again, and the tip gone.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("790")});
        return read;
    }

private slots:
    void initTestCase()
    {
        const TestPlaces places = prepareStandIns();
        m_runtimeDir = places.runtimeDir;
        m_shots = places.shots;
        QVERIFY(QFile::exists(program()));
        QVERIFY(waitFor([] { return platform::xembedTrayOwned(); }, 30000));
    }

    void signInAndConnect()
    {
        m_app = new QProcess(this);
        m_app->setProcessEnvironment(accessibilityEnvironment());
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(program(), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return console().isValid(); }, 20000));
        QCOMPARE(toolTip(QStringLiteral("Carrowvane\nNot signed in")), QStringLiteral("Carrowvane\nNot signed in"));

        const QRect c = console();
        typeSignIn(c);
        // The robot list follows the sign-in: try the row's menu until it connects.
        const QPoint row = c.topLeft() + kFirstRobotRow;
        QVERIFY(connectFromRowMenu(
            row, [this] { return runnerHolding(m_app->processId(), m_runtimeDir, kHost, kInvoiceBot) != 0; }));
        QCOMPARE(toolTip(QStringLiteral("Carrowvane\n1 robot connected")), QStringLiteral("Carrowvane\n1 robot connected"));
    }

    void dropWhileAwayIsTold()
    {
        // Away, as the console mostly is, and the "connected" balloon gone.
        const QRect c = console();
        click(QPoint(c.right() + 1, c.top()) + kCloseFromTopRight);
        const qulonglong iconId = iconWindow();
        QVERIFY(iconId);
        QVERIFY(waitFor([&] { return visibleWindows(m_app->processId()) == QList<qulonglong>{iconId}; }, 20000));
        m_calm = icon();
        QVERIFY(!m_calm.isNull());

        const qint64 runner = runnerHolding(m_app->processId(), m_runtimeDir, kHost, kInvoiceBot);
        QVERIFY(runner);
        QCOMPARE(::kill(pid_t(runner), SIGKILL), 0);

        // The balloon: Qt's own window, named by its title, the robot and its workspace in its text.
        qulonglong balloon = 0;
        QVERIFY(waitFor([&] {
            QList<qulonglong> windows = visibleWindows(m_app->processId());
            windows.removeAll(iconId);
            balloon = windows.size() == 1 ? windows.first() : 0;
            return balloon != 0;
        }, 20000));
        QJsonObject told;
        QVERIFY2(waitFor([&] {
            const QList<QJsonObject> found = accessibleNodes(tree(), [](const QJsonObject &n) {
                return accessibleName(n) == QLatin1String("Robot disconnected") && accessibleShowing(n);
            });
            told = found.isEmpty() ? QJsonObject() : found.first();
            return !told.isEmpty();
        }, 20000), "no balloon titled \"Robot disconnected\" on the accessibility bus");
        const QString text = accessibleDescription(told);
        QVERIFY2(text.section(QLatin1Char('\n'), 0, 0) == QLatin1String("Invoice Bot in Acme"), qPrintable(text));
        shot(QStringLiteral("xembed-robot-dropped.png"));

        // The icon asks for attention: another look where the balloon's window
        // leaves it in sight. Then its tool tip counts the drop.
        const QRect balloonRect = geometry(balloon);
        const QRect iconRect = geometry(iconId);
        QVERIFY(waitFor([&] {
            const QImage now = icon();
            if (now.size() != m_calm.size())
                return false;
            int changed = 0;
            for (int y = 0; y < now.height(); ++y) {
                for (int x = 0; x < now.width(); ++x) {
                    if (!balloonRect.contains(iconRect.topLeft() + QPoint(x, y)) && now.pixel(x, y) != m_calm.pixel(x, y))
                        ++changed;
                }
            }
            return changed >= 4;
        }, 10000));

        // A click on the balloon: the console opens on the robot's log, which
        // tells what happened, and the icon is calm again.
        click(balloonRect.center());
        QVERIFY(waitFor([this] { return consoleWindow() != 0; }, 10000));
        QVERIFY2(waitFor([this] {
            return !accessibleNodes(tree(), [](const QJsonObject &n) {
                        return accessibleRole(n) == QLatin1String("text")
                            && accessibleName(n) == QLatin1String("Invoice Bot") && accessibleShowing(n);
                    }).isEmpty();
        }, 20000), "the console does not show the robot's log");
        QVERIFY(waitFor([this] { return icon() == m_calm; }, 10000));
        shot(QStringLiteral("xembed-robot-log-after-drop.png"));
        const QString counted = QStringLiteral("Carrowvane\nNo robots connected %1 1 disconnected").arg(kDot);
        QCOMPARE(toolTip(counted), counted);
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->terminate();
            if (!m_app->waitForFinished(10000)) {
                m_app->kill();
                m_app->waitForFinished();
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTrayDrop)
#include "tst_traydrop.moc"
