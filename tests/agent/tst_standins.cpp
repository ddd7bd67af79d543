// The unscripted stand-in siblings against the built-in demo cloud, driven
// through ProcHandler as the console drives the real ones.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "agenttest.h"
#include "store/credentialstore.h"

using namespace agenttest;

namespace {

// The account, password and workspace that the built-in demo cloud accepts, as the signIn rows
// confirm.
const QString kIdentity = QStringLiteral("demo@carrowvane.cloud");
const QString kPassword = QStringLiteral("carrowvane");
const QString kAcme = QStringLiteral("acme.carrowvane.cloud");
const QString kInvoiceBot = QStringLiteral("6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01");
const QString kOrderSync = QStringLiteral("6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a02");
// The exact listed: event for Acme, made of id=name pairs joined by commas in this order. signIn
// compares it whole, so any change of order or name fails.
const QString kAcmeList = QStringLiteral(
    "listed:6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01=Invoice Bot,"
    "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a02=Order Sync,"
    "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a03=Payroll Checker,"
    "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a04=Report Mailer");

// Builds a runner sign-in that reads the password from stdin. For example, runnerArgs("a", "b",
// false) gives connect -i a -w b --stdin. With remember set, --remember is appended and the runner
// writes credentials.yaml.
QStringList runnerArgs(const QString &identity, const QString &host, bool remember = true)
{
    QStringList args{"connect", "-i", identity, "-w", host, "--stdin"};
    if (remember)
        args << QStringLiteral("--remember");
    return args;
}

// One child with its recorder.
struct Child {
    // rec is declared first, so it is constructed before handler and destroyed after it, because
    // members are destroyed in reverse order.
    Recorder rec;
    // The handler has no QObject parent; the unique_ptr owns it and deletes it with the Child.
    std::unique_ptr<ProcHandler> handler;

    explicit Child(int kind) : handler(std::make_unique<ProcHandler>(nullptr, kind))
    {
        rec.attach(handler.get());
    }
    // has needs a whole event to match exactly. hasPrefix accepts any event that starts with the
    // prefix, so "listed:" matches kAcmeList.
    bool has(const QString &event) const { return rec.events.contains(event); }
    bool hasPrefix(const QString &prefix) const
    {
        for (const QString &e : rec.events) {
            if (e.startsWith(prefix))
                return true;
        }
        return false;
    }
};

} // namespace

class TestStandIns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signIn_data();
    void signIn();
    void rememberWritesTheEntry();
    void rememberKeepsStoredRobots();
    void robotConnectsAndLogs();
    void alreadyConnectedAcrossRunners();
    void unknownRobotId();
    void closedInputEndsTheRunner();
    void agentHeartbeat();
    void agentWrongPassword();
    void usageErrors_data();
    void usageErrors();

private:
    // The file the runner writes under --remember, inside the test's app data folder.
    QString credentialsFile() const
    {
        return cvtest::appDataDir() + QStringLiteral("/credentials.yaml");
    }
};

void TestStandIns::init()
{
    // A 40 ms pace for robot log lines and agent heartbeats keeps the timed cases short. The
    // credentials file is removed so each case starts with nothing remembered.
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "40");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "40");
    QFile::remove(credentialsFile());
}

void TestStandIns::cleanup()
{
    // Unsets the pacing variables so they do not linger past the test.
    qunsetenv("CARROWVANE_SIM_LOG_INTERVAL_MS");
    qunsetenv("CARROWVANE_SIM_HEARTBEAT_MS");
}

void TestStandIns::signIn_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");

    // Identity and host are matched without regard to case. The password is compared exactly, so a
    // changed final letter or a trailing blank is refused.
    QTest::newRow("right password") << kIdentity << kPassword << kAcme << true;
    QTest::newRow("identity and host in other case")
        << QStringLiteral("Demo@CarrowVane.cloud") << kPassword << QStringLiteral("ACME.carrowvane.cloud")
        << true;
    QTest::newRow("wrong password") << kIdentity << QStringLiteral("carrowvanE") << kAcme << false;
    QTest::newRow("password with a trailing blank") << kIdentity << kPassword + QLatin1Char(' ')
                                                    << kAcme << false;
    QTest::newRow("unknown account") << QStringLiteral("nobody@carrowvane.cloud") << kPassword
                                     << kAcme << false;
    QTest::newRow("unknown workspace") << kIdentity << kPassword
                                       << QStringLiteral("nowhere.carrowvane.cloud") << false;
}

void TestStandIns::signIn()
{
    QFETCH(QString, identity);
    QFETCH(QString, password);
    QFETCH(QString, host);
    QFETCH(bool, accepted);

    Child runner(ProcHandler::Runner);
    runner.handler->SetPassword(password);
    // remember is false so the last check can prove no credentials file was written.
    runner.handler->Start(runnerPath(), runnerArgs(identity, host, false));
    if (accepted) {
        QTRY_VERIFY_WITH_TIMEOUT(runner.hasPrefix(QStringLiteral("listed:")), 15000);
        // On success, exactly three events arrive in this order: a Connecting log line, loggedIn
        // with the workspace name, then the robot list.
        QCOMPARE(runner.rec.events.size(), 3);
        QVERIFY(runner.rec.events.at(0).startsWith(QLatin1String("log:")));
        QVERIFY(runner.rec.events.at(0).contains(QLatin1String("|info|Connecting to")));
        QCOMPARE(runner.rec.events.at(1), QStringLiteral("loggedIn:Acme"));
        QCOMPARE(runner.rec.events.at(2), kAcmeList);
        // The console ends the sign-in runner once it has the list.
        runner.handler->Kill();
        QTRY_VERIFY_WITH_TIMEOUT(runner.rec.hasExited(), 15000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(runner.rec.hasExited(), 15000);
        // On failure there are four events: the one at index 0 is not checked, then the sign-in
        // error log line, authFailed, and a normal exit with code 1.
        QCOMPARE(runner.rec.events.size(), 4);
        QVERIFY(runner.rec.events.at(1).contains(QLatin1String("|error|Sign-in to")));
        QCOMPARE(runner.rec.events.at(2), QStringLiteral("authFailed"));
        QCOMPARE(runner.rec.events.at(3), exitEvent(1, QProcess::NormalExit));
    }
    QVERIFY(!QFile::exists(credentialsFile()));   // no --remember
}

void TestStandIns::rememberWritesTheEntry()
{
    Child runner(ProcHandler::Runner);
    runner.handler->SetPassword(kPassword);
    runner.handler->Start(runnerPath(), runnerArgs(kIdentity, kAcme));
    QTRY_VERIFY_WITH_TIMEOUT(runner.has(QStringLiteral("loggedIn:Acme")), 15000);

    // With --remember, one entry is written for the host, with the identity, the password and an
    // empty robot list.
    const QList<StoredWorkspace> stored = readStoredWorkspaces();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).name, kAcme);
    QCOMPARE(stored.at(0).identity, kIdentity);
    QCOMPARE(stored.at(0).password, kPassword);
    QCOMPARE(stored.at(0).robots, QList<QString>());
    // Stored as Base64, never in the clear.
    const QByteArray file = cvtest::readFile(credentialsFile());
    QVERIFY(file.contains(kPassword.toUtf8().toBase64()));
    // No password: line may hold the clear text, even though the Base64 form is in the file.
    for (const QByteArray &line : file.split('\n')) {
        if (line.trimmed().startsWith("password:"))
            QVERIFY2(!line.contains(kPassword.toUtf8()), line.constData());
    }

    // A wrong password remembers nothing.
    Child wrong(ProcHandler::Runner);
    wrong.handler->SetPassword(QStringLiteral("wrong-one"));
    // A different host, so a wrongly written entry would show up as a second workspace.
    wrong.handler->Start(runnerPath(), runnerArgs(kIdentity, QStringLiteral("globex.carrowvane.cloud")));
    QTRY_VERIFY_WITH_TIMEOUT(wrong.rec.hasExited(), 15000);
    QVERIFY(wrong.has(QStringLiteral("authFailed")));
    // Still one entry: the failed sign-in left the store unchanged.
    QCOMPARE(readStoredWorkspaces().size(), 1);
}

void TestStandIns::rememberKeepsStoredRobots()
{
    // Order Sync is stored for Acme beforehand. Signing in again with --remember must keep that
    // list rather than replace it with an empty one.
    storeConnectedRobots(kAcme, {kOrderSync});
    Child runner(ProcHandler::Runner);
    runner.handler->SetPassword(kPassword);
    runner.handler->Start(runnerPath(), runnerArgs(kIdentity, kAcme));
    QTRY_VERIFY_WITH_TIMEOUT(runner.hasPrefix(QStringLiteral("listed:")), 15000);

    const QList<StoredWorkspace> stored = readStoredWorkspaces();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).identity, kIdentity);
    QCOMPARE(stored.at(0).password, kPassword);
    QCOMPARE(stored.at(0).robots, QList<QString>{kOrderSync});
    runner.handler->Kill();
    QTRY_VERIFY_WITH_TIMEOUT(runner.rec.hasExited(), 15000);

    // A remembered robot connection is added once, after the robots already stored,
    // so the next start at login connects it again.
    for (int round = 0; round < 2; ++round) {
        Child robot(ProcHandler::Runner);
        robot.handler->SetPassword(kPassword);
        robot.handler->SetRobotId(kInvoiceBot);
        robot.handler->Start(runnerPath(), runnerArgs(kIdentity, kAcme));
        QTRY_VERIFY_WITH_TIMEOUT(robot.has(QStringLiteral("connected:") + kInvoiceBot), 15000);
        QCOMPARE(readStoredWorkspaces().at(0).robots, (QList<QString>{kOrderSync, kInvoiceBot}));
        robot.handler->Kill();
        QTRY_VERIFY_WITH_TIMEOUT(robot.rec.hasExited(), 15000);
    }
}

void TestStandIns::robotConnectsAndLogs()
{
    Child runner(ProcHandler::Runner);
    runner.handler->SetPassword(kPassword);
    runner.handler->SetRobotId(kInvoiceBot);
    // --lock, -n and -s are passed along. Only the outcome is checked: connected and selected
    // events arrive, and no list does.
    runner.handler->Start(runnerPath(), runnerArgs(kIdentity, kAcme) << QStringLiteral("--lock")
                                                                    << QStringLiteral("-n")
                                                                    << QStringLiteral("-s"));
    QTRY_VERIFY_WITH_TIMEOUT(runner.has(QStringLiteral("connected:") + kInvoiceBot), 15000);
    QVERIFY(runner.has(QStringLiteral("selected:") + kInvoiceBot + QStringLiteral("=Invoice Bot")));
    QVERIFY(!runner.hasPrefix(QStringLiteral("listed:")));
    QVERIFY(runner.hasPrefix(QStringLiteral("log:")));
    // Robot log lines follow at the configured pace, with a time and a level.
    const int before = int(runner.rec.events.size());
    QTRY_VERIFY_WITH_TIMEOUT(runner.rec.events.size() >= before + 2, 15000);
    const QString last = runner.rec.events.last();
    QVERIFY2(last.startsWith(QLatin1String("log:")) && last.contains(QLatin1String("|info|Invoice Bot: ")),
             qPrintable(last));
    // After the "log:" prefix, the first |-separated field is the time stamp, and it must be at
    // least 19 characters long.
    QVERIFY(last.mid(4).section(QLatin1Char('|'), 0, 0).size() >= 19);   // a date and a time
    runner.handler->Kill();
    QTRY_VERIFY_WITH_TIMEOUT(runner.rec.hasExited(), 15000);
}

void TestStandIns::alreadyConnectedAcrossRunners()
{
    // The notice is compared as one whole string, so any change to its wording in the runner
    // breaks this check.
    const QString notice = QStringLiteral(
        "notice:2|Robot Connection|The robot you're attempting to connect is already connected. "
        "Please disconnect it first, or use the Admin Console's 'Robots' screen to remotely force "
        "a disconnection before trying again.");
    // Each call starts a runner for robotId and returns its Child on the heap, keeping the handler
    // and recorder alive until the test ends.
    auto connectRobot = [](const QString &robotId) {
        auto child = std::make_unique<Child>(ProcHandler::Runner);
        child->handler->SetPassword(kPassword);
        child->handler->SetRobotId(robotId);
        child->handler->Start(runnerPath(), runnerArgs(kIdentity, kAcme));
        return child;
    };

    // A lock left by a holder that died long ago does not count.
    const QString locks = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                          + QStringLiteral("/carrowvane-sim");
    QVERIFY(QDir().mkpath(locks));
    QVERIFY(cvtest::writeFile(locks + QStringLiteral("/acme.carrowvane.cloud_") + kInvoiceBot
                                  + QStringLiteral(".lock"),
                              "999999\n"));

    // The first runner must connect even though the lock file written above exists.
    auto first = connectRobot(kInvoiceBot);
    QTRY_VERIFY_WITH_TIMEOUT(first->has(QStringLiteral("connected:") + kInvoiceBot), 15000);

    // A second runner for the same robot must get the notice, not connect, and exit normally with
    // code 5.
    auto second = connectRobot(kInvoiceBot);
    QTRY_VERIFY_WITH_TIMEOUT(second->rec.hasExited(), 15000);
    QVERIFY(second->has(notice));
    QVERIFY(!second->has(QStringLiteral("connected:") + kInvoiceBot));
    QCOMPARE(second->rec.events.last(), exitEvent(5, QProcess::NormalExit));

    // Another robot of the same workspace is free.
    auto other = connectRobot(kOrderSync);
    QTRY_VERIFY_WITH_TIMEOUT(other->has(QStringLiteral("connected:") + kOrderSync), 15000);

    // Once the holder is gone (killed, no clean-up of its own), the robot is free again.
    first->handler->Kill();
    QTRY_VERIFY_WITH_TIMEOUT(first->rec.hasExited(), 15000);
    auto third = connectRobot(kInvoiceBot);
    QTRY_VERIFY_WITH_TIMEOUT(third->has(QStringLiteral("connected:") + kInvoiceBot), 15000);
    QVERIFY(!third->hasPrefix(QStringLiteral("notice:")));
}

void TestStandIns::unknownRobotId()
{
    // A bare QProcess with no ProcHandler. The lines written to stdin are the password and then an
    // unknown robot id.
    QProcess runner;
    runner.start(runnerPath(), runnerArgs(kIdentity, kAcme, false));
    QVERIFY(runner.waitForStarted());
    runner.write("carrowvane\nno-such-robot\n");
    QVERIFY(runner.waitForFinished(15000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    // The runner exits with code 4, and its last stdout line is a JSON record at error level that
    // names the id and has no status field.
    QCOMPARE(runner.exitCode(), 4);
    const QList<QByteArray> lines = runner.readAllStandardOutput().trimmed().split('\n');
    const QByteArray last = lines.last();
    QVERIFY2(last.contains("\"level\":\"error\"") && last.contains("no-such-robot"), last.constData());
    QVERIFY(!last.contains("\"status\""));
}

void TestStandIns::closedInputEndsTheRunner()
{
    // The parent's end closes the runner's stdin; the runner must not linger.
    Child runner(ProcHandler::Runner);
    runner.handler->SetPassword(kPassword);
    runner.handler->SetRobotId(kOrderSync);
    runner.handler->Start(runnerPath(), runnerArgs(kIdentity, kAcme, false));
    QTRY_VERIFY_WITH_TIMEOUT(runner.has(QStringLiteral("connected:") + kOrderSync), 15000);
    // Closing the write end gives the runner end of file on stdin; it must then exit normally with
    // code 0.
    runner.handler->process()->closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(runner.rec.hasExited(), 15000);
    QCOMPARE(runner.rec.events.last(), exitEvent(0, QProcess::NormalExit));
}

void TestStandIns::agentHeartbeat()
{
    Child agent(ProcHandler::Agent);
    agent.handler->SetPassword(kPassword);
    agent.handler->Start(agentPath(), {"connect", "-i", kIdentity, "-w", kAcme, "--stdin"});
    // Heartbeat 2 proves at least two beats arrived at the pace set in init, with no authFailed
    // along the way.
    QTRY_VERIFY_WITH_TIMEOUT(!agent.rec.events.filter(QStringLiteral("|info|Agent heartbeat 2 for Acme")).isEmpty(),
                             15000);
    QVERIFY(!agent.hasPrefix(QStringLiteral("authFailed")));
    agent.handler->Kill();
    QTRY_VERIFY_WITH_TIMEOUT(agent.rec.hasExited(), 15000);
}

void TestStandIns::agentWrongPassword()
{
    Child agent(ProcHandler::Agent);
    agent.handler->SetPassword(QStringLiteral("nope-nope"));
    agent.handler->Start(agentPath(), {"connect", "-i", kIdentity, "-w", kAcme, "--stdin"});
    QTRY_VERIFY_WITH_TIMEOUT(agent.rec.hasExited(), 15000);
    QVERIFY(agent.has(QStringLiteral("authFailed")));
    // A wrong password ends the agent with authFailed and exit code 1, the same as the runner.
    QCOMPARE(agent.rec.events.last(), exitEvent(1, QProcess::NormalExit));
}

void TestStandIns::usageErrors_data()
{
    QTest::addColumn<bool>("runner");
    QTest::addColumn<QStringList>("args");
    // Each row breaks the command line in one way: connect missing, --stdin missing, -w without a
    // value, a runner-only flag given to the agent, or no identity.
    QTest::newRow("runner without connect") << true << QStringList{"-i", "a", "-w", "b", "--stdin"};
    QTest::newRow("runner without --stdin") << true << QStringList{"connect", "-i", "a", "-w", "b"};
    QTest::newRow("runner, -w without value") << true << QStringList{"connect", "-i", "a", "--stdin", "-w"};
    QTest::newRow("agent with a runner flag")
        << false << QStringList{"connect", "-i", "a", "-w", "b", "--stdin", "--lock"};
    QTest::newRow("agent without identity") << false << QStringList{"connect", "-w", "b", "--stdin"};
}

void TestStandIns::usageErrors()
{
    QFETCH(bool, runner);
    QFETCH(QStringList, args);
    Child child(runner ? ProcHandler::Runner : ProcHandler::Agent);
    // No password is set; each run is expected to stop at argument checking.
    child.handler->Start(runner ? runnerPath() : agentPath(), args);
    QTRY_VERIFY_WITH_TIMEOUT(child.rec.hasExited(), 15000);
    // Exactly two events: the usage error log line, then a normal exit with code 2.
    QCOMPARE(child.rec.events.size(), 2);
    QVERIFY(child.rec.events.at(0).contains(QLatin1String("|error|Usage error: ")));
    QCOMPARE(child.rec.events.at(1), exitEvent(2, QProcess::NormalExit));
}

QTEST_MAIN(TestStandIns)
#include "tst_standins.moc"
