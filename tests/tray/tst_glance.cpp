// What the tray tells at a glance, on the model alone (no window, no tray):
// the look and the tool tip through signing in, connecting, a runner killed,
// the user's own disconnection and a look at the console; many robots dropping
// at once told in one notification; and names from the cloud kept as text.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/types.h>

#include "model/consolemodel.h"
#include "model/lockmarkers.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "platform/platform.h"
#include "store/credentialstore.h"
#include "simcloud.h"
#include "testsupport.h"
#include "tray/glance.h"

using Look = TrayGlance::Look;
using RobotState = RobotConnection::State;

namespace {

const QString kDot = QString(QChar(0x00B7));

bool signIn(WorkspaceSession *ws, const QString &host = simcloud::kHost, const QString &password = simcloud::kPassword)
{
    ws->setForm({host, simcloud::kIdentity, password});
    return ws->signIn() && QTest::qWaitFor([ws] { return ws->isSignedIn(); }, 20000);
}

bool connected(WorkspaceSession *ws, const QStringList &ids)
{
    for (const QString &id : ids)
        ws->connectRobot(id);
    return QTest::qWaitFor([&] {
        return std::all_of(ids.cbegin(), ids.cend(), [ws](const QString &id) {
            return ws->robot(id) && ws->robot(id)->state() == RobotState::Connected;
        });
    }, 30000);
}

void killRunner(RobotConnection *r)
{
    ::kill(pid_t(r->runner()->process()->processId()), SIGKILL);
}

// Waits until the glance says `tip` (its changes come once per pass of the event loop).
bool tells(TrayGlance *glance, Look look, const QString &tip)
{
    const bool ok = QTest::qWaitFor([&] { return glance->look() == look && glance->toolTip() == tip; }, 20000);
    if (!ok)
        qWarning() << "the glance says" << glance->look() << glance->toolTip();
    return ok;
}

TrayGlance::Drop drop(const QString &robot, const QString &ws, const QString &error = QString(),
                      WorkspaceSession *session = nullptr)
{
    return {session, QStringLiteral("id-") + robot, robot, ws, error};
}

} // namespace

class TestGlance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void throughADayOfRobots();
    void failedSignInWantsAttention();
    void manyDropsAtOnceAreOneNotification();
    void noNotificationWhenSwitchedOff();
    void workspacesListedWithTheirNamesAsText();
    void notificationTexts_data();
    void notificationTexts();

private:
    std::unique_ptr<ConsoleModel> model;
};

void TestGlance::init()
{
    simcloud::quiet();
    QVERIFY(simcloud::write(simcloud::defaultRobots()));
    QFile::remove(credentialsFilePath());
    QDir(lockmarkers::directory()).removeRecursively();
    platform::setSiblingSearchDirsForTesting({cvtest::binDir()});
    model = std::make_unique<ConsoleModel>();
}

void TestGlance::cleanup()
{
    model.reset();
    QTRY_COMPARE(cvtest::childProcesses("carrowvane-runner").size() + cvtest::childProcesses("carrowvane-agent").size(),
                 0);
}

void TestGlance::throughADayOfRobots()
{
    TrayGlance glance(model.get());
    QSignalSpy told(&glance, &TrayGlance::dropsToTell);
    model->restore(false);
    QVERIFY(tells(&glance, Look::SignedOut, "Carrowvane\nNot signed in"));

    WorkspaceSession *ws = model->current();
    ws->setForm({simcloud::kHost, simcloud::kIdentity, simcloud::kPassword});
    QVERIFY(ws->signIn());
    QVERIFY(tells(&glance, Look::Connecting, "Carrowvane\nSigning in"));
    QVERIFY(tells(&glance, Look::SignedIn, "Carrowvane\nNo robots connected"));

    QVERIFY(connected(ws, {"r1", "r2"}));
    QVERIFY(tells(&glance, Look::SignedIn, "Carrowvane\n2 robots connected"));

    // A runner killed: a drop, told once, wanting attention.
    killRunner(ws->robot("r1"));
    QVERIFY(tells(&glance, Look::Attention, "Carrowvane\n1 robot connected " + kDot + " 1 disconnected"));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 20000);
    const auto drops = told.at(0).at(0).value<QList<TrayGlance::Drop>>();
    QCOMPARE(drops.size(), 1);
    QCOMPARE(drops.at(0).robotId, QStringLiteral("r1"));
    QCOMPARE(drops.at(0).workspace.data(), ws);

    // The user's own disconnection tells nothing.
    ws->disconnectRobot("r2");
    QVERIFY(tells(&glance, Look::Attention, "Carrowvane\nNo robots connected " + kDot + " 1 disconnected"));

    // The console on screen showing that robot: seen.
    ws->selectRobot("r1");
    QCOMPARE(glance.look(), Look::Attention);
    model->setOnScreen(true);
    QVERIFY(tells(&glance, Look::SignedIn, "Carrowvane\nNo robots connected " + kDot + " 1 disconnected"));

    // Connected again: nothing disconnected any more.
    QVERIFY(connected(ws, {"r1"}));
    QVERIFY(tells(&glance, Look::SignedIn, "Carrowvane\n1 robot connected"));
    ws->signOut();
    QVERIFY(tells(&glance, Look::SignedOut, "Carrowvane\nNot signed in"));
    QCOMPARE(told.size(), 1);
}

void TestGlance::failedSignInWantsAttention()
{
    TrayGlance glance(model.get());
    model->restore(false);
    WorkspaceSession *ws = model->current();
    ws->setForm({simcloud::kHost, simcloud::kIdentity, QStringLiteral("wrong")});
    QVERIFY(ws->signIn());
    QVERIFY(tells(&glance, Look::Attention, "Carrowvane\nSign-in failed"));
    // Looked at in the console: seen.
    model->setOnScreen(true);
    QVERIFY(tells(&glance, Look::SignedOut, "Carrowvane\nNot signed in"));
}

void TestGlance::manyDropsAtOnceAreOneNotification()
{
    QList<simcloud::Robot> robots;
    QStringList ids;
    for (int i = 1; i <= 20; ++i) {
        robots.append({QStringLiteral("bot%1").arg(i), QStringLiteral("Bot %1").arg(i)});
        ids << robots.last().id;
    }
    QVERIFY(simcloud::write(robots));
    TrayGlance glance(model.get());
    QSignalSpy told(&glance, &TrayGlance::dropsToTell);
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    QVERIFY(connected(ws, ids));
    QVERIFY(tells(&glance, Look::SignedIn, "Carrowvane\n20 robots connected"));

    // The network went away: every runner ends at once.
    for (RobotConnection *r : ws->robots())
        killRunner(r);
    QVERIFY(tells(&glance, Look::Attention, "Carrowvane\nNo robots connected " + kDot + " 20 disconnected"));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 20000);
    const auto drops = told.at(0).at(0).value<QList<TrayGlance::Drop>>();
    QCOMPARE(drops.size(), 20);
    const TrayGlance::Notification note = TrayGlance::notification(drops);
    QCOMPARE(note.title, QStringLiteral("20 robots disconnected"));
    QVERIFY2(note.text.endsWith(" and 17 more in Acme"), qPrintable(note.text));
    // No second notification trails the first.
    QTest::qWait(int(TrayGlance::kLongestWait.count()));
    QCOMPARE(told.size(), 1);
}

void TestGlance::noNotificationWhenSwitchedOff()
{
    TrayGlance glance(model.get());
    glance.setNotifiesDrops(false);
    QSignalSpy told(&glance, &TrayGlance::dropsToTell);
    model->restore(false);
    WorkspaceSession *ws = model->current();
    QVERIFY(signIn(ws));
    QVERIFY(connected(ws, {"r1"}));
    killRunner(ws->robot("r1"));
    // Attention all the same, but no word.
    QVERIFY(tells(&glance, Look::Attention, "Carrowvane\nNo robots connected " + kDot + " 1 disconnected"));
    QTest::qWait(int(TrayGlance::kLongestWait.count()));
    QCOMPARE(told.size(), 0);
}

void TestGlance::workspacesListedWithTheirNamesAsText()
{
    // Two workspaces, one with a name no tool tip should take as it is.
    const QString hostile = QStringLiteral("<b>Acme</b>\u202Eevil\nsecond line & ") + QString(200, QLatin1Char('x'));
    const QJsonObject cloud{
        {"domain", "carrowvane.cloud"},
        {"accounts", QJsonArray{QJsonObject{{"identity", simcloud::kIdentity},
                                            {"password", simcloud::kPassword},
                                            {"workspaces", QJsonArray{simcloud::kHost, simcloud::kOddHost}}}}},
        {"workspaces",
         QJsonArray{QJsonObject{{"host", simcloud::kHost}, {"name", hostile},
                                {"robots", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "Alpha"}}}}},
                    QJsonObject{{"host", simcloud::kOddHost}, {"name", "Odd"}, {"robots", QJsonArray{}}}}}};
    QVERIFY(cvtest::writeFile(QDir::homePath() + QStringLiteral("/sim-cloud.json"), QJsonDocument(cloud).toJson()));

    TrayGlance glance(model.get());
    model->restore(false);
    WorkspaceSession *acme = model->current();
    QVERIFY(signIn(acme));
    QVERIFY(connected(acme, {"r1"}));
    WorkspaceSession *odd = model->addWorkspace();
    QVERIFY(signIn(odd, simcloud::kOddHost));
    QTRY_VERIFY_WITH_TIMEOUT(glance.toolTip().endsWith(QStringLiteral("\nOdd: No robots connected")), 20000);

    const QStringList lines = glance.toolTip().split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("Carrowvane"));
    QCOMPARE(lines.at(1), QStringLiteral("1 robot connected"));
    QCOMPARE(lines.at(3), QStringLiteral("Odd: No robots connected"));
    // One line, cut short, its direction its own; the markup stays characters.
    const QString first = lines.at(2);
    QVERIFY2(first.startsWith(QStringLiteral("<b>Acme</b>evil second line & x")), qPrintable(first));
    QVERIFY(!first.contains(QChar(0x202E)));
    QVERIFY(first.size() < 80);
    QVERIFY(first.contains(QChar(0x2026)));
    QVERIFY(first.endsWith(QStringLiteral(": 1 robot connected")));
}

void TestGlance::notificationTexts_data()
{
    QTest::addColumn<QList<TrayGlance::Drop>>("drops");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("one, no error") << QList<TrayGlance::Drop>{drop("Alpha", "Acme")}
                                   << "Robot disconnected" << "Alpha in Acme";
    QTest::newRow("one, its last error")
        << QList<TrayGlance::Drop>{drop("Alpha", "Acme", "Cannot reach the flow server\nretrying")}
        << "Robot disconnected" << "Alpha in Acme\nCannot reach the flow server retrying";
    QTest::newRow("hostile names")
        << QList<TrayGlance::Drop>{drop("<i>Bot</i>\u202Egnp.exe", "A\nB", "<a href='x'>y</a>")}
        << "Robot disconnected" << "<i>Bot</i>gnp.exe in A B\n<a href='x'>y</a>";
    QTest::newRow("nameless") << QList<TrayGlance::Drop>{drop("\u200B", "")} << "Robot disconnected"
                              << "Robot in Workspace";
    QTest::newRow("two in one workspace")
        << QList<TrayGlance::Drop>{drop("Alpha", "Acme"), drop("Beta", "Acme")}
        << "2 robots disconnected" << "Alpha, Beta in Acme";
    QTest::newRow("four in two workspaces")
        << QList<TrayGlance::Drop>{drop("A", "One"), drop("B", "One"), drop("C", "Two"), drop("D", "Two")}
        << "4 robots disconnected" << "A, B, C and 1 more in 2 workspaces";
}

void TestGlance::notificationTexts()
{
    QFETCH(QList<TrayGlance::Drop>, drops);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const TrayGlance::Notification note = TrayGlance::notification(drops);
    QCOMPARE(note.title, title);
    QCOMPARE(note.text, text);
}

QTEST_GUILESS_MAIN(TestGlance)
#include "tst_glance.moc"
