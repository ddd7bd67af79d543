// Where the siblings are found and what reaches them: never a file planted in
// the working directory, never the password on a command line or in the
// environment.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "agenttest.h"
#include "platform/platform.h"

using namespace agenttest;

namespace {

// Sets an environment variable for the life of the object.
class EnvGuard
{
public:
    // Records whether the variable existed and its old value before overwriting, because qgetenv
    // alone returns an empty value both for an unset variable and for one set to empty.
    EnvGuard(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        // m_had chooses between putting the old value back and unsetting, so a variable that did
        // not exist before construction is absent again afterwards.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the guard, as a string literal
    // does.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Moves into a folder for the life of the object.
class CwdGuard
{
public:
    // Saves the current folder before changing it, so the destructor returns there even when a
    // failing QVERIFY returns early from the test function.
    explicit CwdGuard(const QString &dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CwdGuard() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// A shell script that leaves a marker file when it runs.
bool plant(const QString &path, const QString &marker)
{
    // The script touches the marker before sleeping, so the marker's existence proves the file was
    // executed. The 30 s sleep keeps it alive until the test ends it.
    const QByteArray text = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\nsleep 30\n";
    if (!cvtest::writeFile(path, text))
        return false;
    // Owner read, write and execute only. Without the execute bit the planted file would not be a
    // runnable candidate, and the tests would prove less.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Reads a /proc entry of a running process. For example, pid 1234 with "cmdline" reads
// /proc/1234/cmdline, showing what the child actually received.
QByteArray procFile(qint64 pid, const char *name)
{
    return cvtest::readFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
}

} // namespace

// Each private slot is a Qt Test case. cleanup runs after every case and after every data row.
class TestSiblings : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void fileNames();
    void searchDirsSkipEmptyAndRelativePathEntries();
    void privateFolderIsBesideTheProgram_data();
    void privateFolderIsBesideTheProgram();
    void findSiblingNeverUsesWorkingDirectory();
    void findSiblingNeedsAnExecutableFile();
    void startRefusesWhatIsNotAnAbsolutePath_data();
    void startRefusesWhatIsNotAnAbsolutePath();
    void passwordNotInCommandLineOrEnvironment_data();
    void passwordNotInCommandLineOrEnvironment();
    void forceKillEndsOnlyItsChild();
};

// Both the search-dir override and the simulated cloud variable are process-wide, so they are
// reset after each case; otherwise a failed check would carry them into the next case.
void TestSiblings::cleanup()
{
    platform::setSiblingSearchDirsForTesting({});
    qunsetenv("CARROWVANE_SIM_CLOUD");
}

void TestSiblings::fileNames()
{
    QCOMPARE(platform::siblingFileName(platform::Sibling::Runner), QStringLiteral("carrowvane-runner"));
    QCOMPARE(platform::siblingFileName(platform::Sibling::Agent), QStringLiteral("carrowvane-agent"));
    // 4242 shows the pid is written in decimal right after "/pid".
    QCOMPARE(platform::taskkillCommand(4242), QStringLiteral("taskkill /F /pid 4242"));
}

void TestSiblings::searchDirsSkipEmptyAndRelativePathEntries()
{
    // PATH mixes empty entries, ".", relative entries, a trailing slash and a duplicate. The
    // expected result is the program folder and its private folder first, then only the absolute
    // entries: /abs/two/ is cleaned to /abs/two, and the repeated /abs/one appears once.
    EnvGuard path("PATH", ":.:relative/bin:/abs/one::/abs/two/:./x:/abs/one");
    const QStringList dirs = platform::siblingSearchDirs();
    const QString appDir = QCoreApplication::applicationDirPath();
    QCOMPARE(dirs, (QStringList{appDir, QDir::cleanPath(appDir + "/" + platform::siblingPrivateDirFromProgram()),
                                "/abs/one", "/abs/two"}));

    // An override list is filtered the same way, dropping "", "." and "rel". The program folder is
    // not prepended, so only /only/this remains.
    platform::setSiblingSearchDirsForTesting({"", ".", "rel", "/only/this"});
    QCOMPARE(platform::siblingSearchDirs(), QStringList{"/only/this"});
    // An empty override list restores the PATH-based default, which must match the first result.
    platform::setSiblingSearchDirsForTesting({});
    QCOMPARE(platform::siblingSearchDirs(), dirs);
}

void TestSiblings::privateFolderIsBesideTheProgram_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    // The usual install dirs; another configuration moves the private folder
    // with them, which the rows follow.
    const QString rel = platform::siblingPrivateDirFromProgram();
    // Derives the expected private folder from a program folder, for example "/usr/bin" joined
    // with rel and cleaned, so the rows follow wherever the configuration puts it.
    const auto priv = [&rel](const QString &programDir) { return QDir::cleanPath(programDir + "/" + rel); };

    QTest::newRow("installed") << "/usr/bin" << "/usr/local/bin:/usr/bin:/bin"
                               << QStringList{"/usr/bin", priv("/usr/bin"), "/usr/local/bin", "/bin"};
    QTest::newRow("unpacked elsewhere") << "/tmp/root x/usr/bin" << "/usr/bin"
                                        << QStringList{"/tmp/root x/usr/bin", priv("/tmp/root x/usr/bin"), "/usr/bin"};
    // The private folder, when PATH also lists it, appears once, right after the program folder,
    // and not again at its PATH position.
    QTest::newRow("private folder also on PATH") << "/opt/cv/bin" << priv("/opt/cv/bin") + ":/bin"
                                                 << QStringList{"/opt/cv/bin", priv("/opt/cv/bin"), "/bin"};
    // Without a known program folder the relative path would lead into the
    // working directory: neither is searched.
    QTest::newRow("no program folder") << "" << ":.:/bin" << QStringList{"/bin"};
    // A relative program folder is handled like an empty one: neither it nor a folder derived from
    // it is searched.
    QTest::newRow("relative program folder") << "bin" << "/bin" << QStringList{"/bin"};
}

void TestSiblings::privateFolderIsBesideTheProgram()
{
    QFETCH(QString, programDir);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    // A relative path that leads out of the program's folder and into one of its own.
    const QString rel = platform::siblingPrivateDirFromProgram();
    // rel must be relative so that it is resolved against the program folder and never stands
    // alone as a location.
    QVERIFY2(!rel.isEmpty() && QDir::isRelativePath(rel), qPrintable(rel));
    QVERIFY2(rel.endsWith(QLatin1String("/carrowvane-tray")), qPrintable(rel));
    // siblingSearchDirsFor takes the program folder and PATH as arguments, so these rows run
    // without touching the real environment.
    QCOMPARE(platform::siblingSearchDirsFor(programDir, path), expected);
}

void TestSiblings::findSiblingNeverUsesWorkingDirectory()
{
    // planted becomes the working directory and holds a runnable file under the runner's name.
    // empty is the only absolute PATH entry.
    QTemporaryDir planted;
    QTemporaryDir empty;
    const QString marker = planted.filePath(QStringLiteral("ran"));
    QVERIFY(plant(planted.filePath(QStringLiteral("carrowvane-runner")), marker));
    CwdGuard cwd(planted.path());
    // PATH reaches the working directory only through empty entries and "."; the single absolute
    // entry holds nothing.
    EnvGuard path("PATH", "::.:" + QFile::encodeName(empty.path()) + ":");

    // Default search: the program's own folder, where the real stand-in is.
    const QString found = platform::findSibling(platform::Sibling::Runner);
    // The default search must return the runner beside the test program, the same path
    // runnerPath() gives, not the planted file in the working directory.
    QCOMPARE(found, runnerPath());

    // With nothing beside the program, the working directory is still not it.
    platform::setSiblingSearchDirsForTesting({"", ".", "./", empty.path()});
    QCOMPARE(platform::findSibling(platform::Sibling::Runner), QString());
    // The marker is still absent, so the lookup did not execute the planted script while checking
    // it.
    QVERIFY(!QFile::exists(marker));
}

void TestSiblings::findSiblingNeedsAnExecutableFile()
{
    // first holds a non-executable agent file and a folder named like the runner. second holds
    // executable files for both. Each lookup must therefore pass over first and return the file in
    // second.
    QTemporaryDir first, second;
    const QString notExecutable = first.filePath(QStringLiteral("carrowvane-agent"));
    QVERIFY(cvtest::writeFile(notExecutable, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QDir(first.path()).mkdir(QStringLiteral("carrowvane-runner")));   // a folder
    const QString good = second.filePath(QStringLiteral("carrowvane-agent"));
    QVERIFY(plant(good, second.filePath(QStringLiteral("unused"))));
    QVERIFY(plant(second.filePath(QStringLiteral("carrowvane-runner")), second.filePath(QStringLiteral("x"))));

    platform::setSiblingSearchDirsForTesting({first.path(), second.path()});
    QCOMPARE(platform::findSibling(platform::Sibling::Agent), good);
    QCOMPARE(platform::findSibling(platform::Sibling::Runner),
             second.filePath(QStringLiteral("carrowvane-runner")));
}

// Each non-empty row names the runner in a form that only PATH or the working directory could
// resolve, and both lead to a planted script in this test.
void TestSiblings::startRefusesWhatIsNotAnAbsolutePath_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("empty") << QString();
    QTest::newRow("bare name") << QStringLiteral("carrowvane-runner");
    QTest::newRow("relative path") << QStringLiteral("./carrowvane-runner");
    QTest::newRow("relative folder") << QStringLiteral("sub/carrowvane-runner");
}

void TestSiblings::startRefusesWhatIsNotAnAbsolutePath()
{
    QFETCH(QString, program);
    QTemporaryDir planted;
    const QString marker = planted.filePath(QStringLiteral("ran"));
    // A copy is planted both at the top and under sub, so every relative row would find a runnable
    // file if it were resolved.
    QVERIFY(plant(planted.filePath(QStringLiteral("carrowvane-runner")), marker));
    QVERIFY(QDir(planted.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(plant(planted.filePath(QStringLiteral("sub/carrowvane-runner")), marker));
    CwdGuard cwd(planted.path());
    // PATH reaching the working directory through an empty and a "." entry.
    EnvGuard path("PATH", ":.:/usr/bin:/bin");

    ProcHandler handler(nullptr, ProcHandler::Runner);
    // The spies watch the handler's QProcess directly, so the refusal must surface as exactly one
    // errorOccurred of FailedToStart, with no started signal.
    QSignalSpy errors(handler.process(), &QProcess::errorOccurred);
    QSignalSpy started(handler.process(), &QProcess::started);
    handler.Start(program, {QStringLiteral("connect")});
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
    QCOMPARE(started.count(), 0);
    // NotRunning plus the missing marker shows nothing was executed for the refused program.
    QCOMPARE(handler.process()->state(), QProcess::NotRunning);
    QVERIFY(!QFile::exists(marker));

    // The planted file is runnable: given by its full path it does run, so the
    // refusal above is what kept it from running.
    handler.Start(planted.filePath(QStringLiteral("carrowvane-runner")), {});
    QTRY_VERIFY(QFile::exists(marker));
    // Ends the sleeping script so it does not outlive the test.
    handler.Kill();
}

void TestSiblings::passwordNotInCommandLineOrEnvironment_data()
{
    QTest::addColumn<bool>("runner");
    QTest::newRow("runner") << true;
    QTest::newRow("agent") << false;
}

void TestSiblings::passwordNotInCommandLineOrEnvironment()
{
    QFETCH(bool, runner);
    // A distinctive value, so any match in /proc, the recorded events or the log messages can only
    // have come from the password.
    const QString secret = QStringLiteral("Zq8-leak-probe-7719");
    QTemporaryDir dir;
    const QString cloud = dir.filePath(QStringLiteral("cloud.json"));
    // The simulated cloud has one account whose password is the probe. CARROWVANE_SIM_CLOUD points
    // the child at this file, and the child inherits the variable, as the environ check below
    // confirms.
    QVERIFY(cvtest::writeFile(cloud, QStringLiteral(R"({"accounts":[{"identity":"leak@test.example",
        "password":"%1","workspaces":["probe.carrowvane.cloud"]}],
        "workspaces":[{"host":"probe.carrowvane.cloud","name":"Probe",
        "robots":[{"id":"p1","name":"Probe Bot"}]}]})").arg(secret).toUtf8()));
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(cloud));

    MessageLog log;
    Recorder rec;
    ProcHandler handler(nullptr, runner ? ProcHandler::Runner : ProcHandler::Agent);
    rec.attach(&handler);
    // The password goes only to SetPassword. args carry --stdin and no secret.
    handler.SetPassword(secret);
    QStringList args{"connect", "-i", "leak@test.example", "-w", "probe.carrowvane.cloud", "--stdin"};
    if (runner)
        args << QStringLiteral("--remember");
    handler.Start(runner ? runnerPath() : agentPath(), args);

    // Signed in: the password went over stdin and was accepted.
    const QString signedIn = runner ? QStringLiteral("listed:p1=Probe Bot")
                                    : QStringLiteral("Agent started for Probe");
    // Waits for a confirmed sign-in before reading /proc: the runner lists robot p1, and the agent
    // reports it started for Probe.
    QTRY_VERIFY_WITH_TIMEOUT(!rec.events.filter(signedIn).isEmpty(), 15000);
    const qint64 pid = handler.process()->processId();
    QVERIFY(pid > 0);

    const QByteArray cmdline = procFile(pid, "cmdline");
    const QByteArray environ = procFile(pid, "environ");
    // These positive checks prove the /proc reads returned content; an empty read would otherwise
    // pass every negative check below.
    QVERIFY(cmdline.contains("probe.carrowvane.cloud"));   // the files were readable
    QVERIFY(environ.contains("CARROWVANE_SIM_CLOUD="));
    const QByteArray needle = secret.toUtf8();
    QVERIFY(!cmdline.contains(needle));
    QVERIFY(!environ.contains(needle));
    // The Base64 form is checked too, since that is the encoding the credentials file uses for
    // passwords.
    QVERIFY(!environ.contains(needle.toBase64()));
    for (const QString &e : rec.events)
        QVERIFY2(!e.contains(secret), qPrintable(e));
    for (const QString &m : log.messages)
        QVERIFY2(!m.contains(secret), qPrintable(m));
    handler.Kill();
    // Waiting for the exit keeps the child from outliving the test and its temporary folder.
    QTRY_VERIFY(rec.hasExited());
}

void TestSiblings::forceKillEndsOnlyItsChild()
{
    QProcess child;
    // A child that would live 30 s, so within the wait only forceKill can end it.
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    QSignalSpy finished(&child, &QProcess::finished);
    platform::forceKill(&child);
    QTRY_COMPARE(finished.count(), 1);
    // CrashExit shows the child was killed rather than exiting by itself.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Once more, with nothing left to end: quiet, and this process lives on.
    platform::forceKill(&child);
    // Calls on an already finished child, on null and on a never-started QProcess must each return
    // without effect.
    platform::forceKill(nullptr);
    QProcess never;
    platform::forceKill(&never);
    QCOMPARE(never.state(), QProcess::NotRunning);
}

QTEST_MAIN(TestSiblings)
#include "tst_siblings.moc"
