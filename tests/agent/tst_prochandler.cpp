// The JSON-lines protocol and the life of a child, played exactly by the
// scripted stand-in (docs/stand-ins.md): every status, the edge cases of line
// reading, the answers written back, and how a child ends.

#include <QCoreApplication>
#include <QBuffer>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

#include "agenttest.h"

using namespace agenttest;

namespace {

const QString kNoticeText = QStringLiteral(
    "The robot you're attempting to connect is already connected. Please disconnect it first, "
    "or use the Admin Console's 'Robots' screen to remotely force a disconnection before "
    "trying again.");

// The line every table row ends with; nothing follows it but "end" on stdin.
const QString kSentinel = QStringLiteral(R"(out {"level":"info","msg":"end","time":"T"}\n)");
const QString kSentinelEvent = QStringLiteral("log:T|info|end");

} // namespace

class TestProcHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusTable_data();
    void statusTable();

    void lineInTwoPieces();
    void hugeLineGivesBackItsMemory();
    void endlessLineIsCut();
    void floodWhileAskingIsDropped();
    void authFailedStopsReading();
    void automaticChoiceStopsReading();
    void passwordNeverLoggedOrShown();
    void unaskedQuestionGoesUnanswered();
    void promptHoldsFurtherLines();
    void handlerDestroyedDuringPrompt();
    void answerNeverReachesALaterChild();
    void promptOfAKilledChildIsNotAsked();
    void standardErrorGoesToDebugOutput();
    void exitCodeIsRelayed();
    void killInEveryState();
    void destroyingHandlerEndsChild();
    void setParametersChangesNothing();

private:
    // Starts the scripted stand-in on a fresh handler.
    void startScript(const QString &steps);
    void writeToChild(const QByteArray &bytes) { m_handler->process()->write(bytes); }
    // The most bytes of the child's output held at once (by the handler and
    // its process object), seen after every chunk the handler has read.
    qsizetype watchHeldBytes();
    qsizetype m_mostHeld = 0;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Recorder> m_rec;
    std::unique_ptr<ProcHandler> m_handler;
};

void TestProcHandler::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rec = std::make_unique<Recorder>();
    m_handler = std::make_unique<ProcHandler>(nullptr, ProcHandler::Runner);
    m_rec->attach(m_handler.get());
}

void TestProcHandler::cleanup()
{
    m_handler.reset();
    m_rec.reset();
    m_dir.reset();
    clearScript();
}

void TestProcHandler::startScript(const QString &steps)
{
    useScript(*m_dir, steps);
    m_handler->Start(runnerPath(), {QStringLiteral("connect")});
}

// Each row: the steps the child plays before the sentinel, the handler's
// stored answers, and every event expected before the sentinel's own log line.
// After the sentinel the child reads "end": anything else the handler wrote
// makes it exit with 90 instead of 0.
void TestProcHandler::statusTable_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("robotId");
    QTest::addColumn<QString>("promptAnswer");
    QTest::addColumn<bool>("promptCancels");
    QTest::addColumn<QStringList>("expected");

    const QString none;
    auto row = [&](const char *name, const QString &steps, const QStringList &expected,
                   const QString &password = QString(), const QString &robotId = QString(),
                   const QString &answer = QString(), bool cancels = false) {
        QTest::newRow(name) << steps << password << robotId << answer << cancels << expected;
    };

    row("no status", R"(out {"level":"info","msg":"hello","time":"t1"}\n)",
        {"log:t1|info|hello"});
    row("empty status", R"(out {"level":"warn","msg":"m","status":"","time":"t"}\n)",
        {"log:t|warn|m"});
    row("unknown status", R"(out {"level":"info","msg":"m","status":"busy","time":"t"}\n)",
        {"log:t|info|m"});
    row("connected", R"(out {"level":"info","msg":"up","status":"connected","time":"t"}\n)",
        {"log:t|info|up", "connected:null"});
    row("connecting info", R"(out {"level":"info","msg":"c","status":"connecting","time":"t"}\n)",
        {"log:t|info|c"});
    row("started", R"(out {"level":"info","msg":"s","status":"started","time":"t"}\n)",
        {"log:t|info|s"});
    row("stopped", R"(out {"level":"info","msg":"s","status":"stopped","time":"t"}\n)",
        {"log:t|info|s"});
    row("already connected",
        R"(out {"level":"error","msg":"busy","status":"already_connected","time":"t"}\n)",
        {"log:t|error|busy", "notice:2|Robot Connection|" + kNoticeText});
    row("logged in",
        R"(out {"level":"info","msg":"Signed in","status":"logged_in","time":"t","workspace":"Acme"}\n)",
        {"loggedIn:Acme"});
    row("logged in without workspace", R"(out {"status":"logged_in","msg":"x"}\n)",
        {"loggedIn:"});
    row("selection, empty items", R"(out {"status":"waiting_selection","items":[]}\n)",
        {"listed:"});
    row("selection, no items", R"(out {"status":"waiting_selection","msg":"pick"}\n)",
        {"listed:"});
    row("selection, items not an array", R"(out {"status":"waiting_selection","items":"r1"}\n)",
        {"listed:"});
    row("selection, odd elements and duplicate ids",
        R"(out {"status":"waiting_selection","items":[{"id":"r1","name":"A"},5,{"id":"r1","name":"B"},{"id":7,"name":"C"}]}\n)",
        {"listed:r1=A,=,r1=B,=C"});
    row("selection, stored id not offered",
        R"(out {"status":"waiting_selection","items":[{"id":"r1","name":"A"},{"id":"r2","name":"B"}]}\n)",
        {"listed:r1=A,r2=B"}, none, "zz");
    row("selection, stored id differs in case",
        R"(out {"status":"waiting_selection","items":[{"id":"r1","name":"A"}]}\n)",
        {"listed:r1=A"}, none, "R1");
    row("array document", R"(out []\n)", {"Document is not an object"});
    row("empty object", R"(out {}\n)", {});
    row("not json", R"(out this is not json\n)", {});
    row("empty line", R"(out \n)", {});
    row("truncated json", R"(out {"msg":"x"\n)", {});
    row("error level with another status",
        R"(out {"level":"error","msg":"e","status":"started","time":"t"}\n)", {"log:t|error|e"});
    row("status compared case-sensitively",
        R"(out {"level":"error","msg":"e","status":"Connecting","time":"t"}\n)",
        {"log:t|error|e"});
    row("level compared case-sensitively",
        R"(out {"level":"Error","msg":"e","status":"connecting","time":"t"}\n)",
        {"log:t|Error|e"});
    row("values that are not strings",
        R"(out {"level":true,"msg":5,"status":"started","time":null}\n)", {"log:||"});
    row("carriage return before the line feed",
        R"(out {"level":"info","msg":"crlf","time":"t"}\r\n)", {"log:t|info|crlf"});
    row("utf-8 text", u8R"(out {"level":"info","msg":"Grüße ✓","time":"t"}\n)",
        {u8"log:t|info|Grüße ✓"});
    row("invalid utf-8 decodes to a replacement character",
        R"(out {"level":"info","msg":"a\xffb","time":"t"}\n)",
        {QStringLiteral("log:t|info|a") + QChar(0xFFFD) + QLatin1Char('b')});
    {
        // Longer than any buffer the handler starts with, in several chunks.
        const QString text(300000, QLatin1Char('x'));
        row("very long line",
            QStringLiteral("out {\"level\":\"info\",\"msg\":\"") + text.left(150000)
                + QStringLiteral("\nout ") + text.mid(150000)
                + QStringLiteral(R"(","time":"t"}\n)"),
            {QStringLiteral("log:t|info|") + text});
    }
    row("several lines in one write",
        R"(out {"msg":"a","level":"info","time":"1"}\n{}\n[1]\n{"msg":"b","level":"info","time":"2"}\n)",
        {"log:1|info|a", "Document is not an object", "log:2|info|b"});
    row("password prompt answered",
        "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
        "expect s3cret pass\n",
        {}, "s3cret pass");
    row("password prompt with error level is not a log line",
        "out {\"level\":\"error\",\"msg\":\"Password\",\"status\":\"waiting_input\"}\\n\n"
        "expect pw\n",
        {}, "pw");
    row("password prompt, no stored password", R"(out {"msg":"Password","status":"waiting_input"}\n)",
        {});
    row("other prompt answered",
        "out {\"msg\":\"Enter PIN\",\"status\":\"waiting_input\"}\\n\nexpect 4711\n",
        {"prompt:Enter PIN"}, "pw", none, "4711");
    row("other prompt cancelled", R"(out {"msg":"Enter PIN","status":"waiting_input"}\n)",
        {"prompt:Enter PIN"}, "pw", none, "ignored", true);
    row("other prompt answered empty", R"(out {"msg":"Enter PIN","status":"waiting_input"}\n)",
        {"prompt:Enter PIN"}, "pw", none, "");
    row("prompt label compared case-sensitively",
        "out {\"msg\":\"password\",\"status\":\"waiting_input\"}\\n\nexpect typed\n",
        {"prompt:password"}, "pw", none, "typed");
    row("non-ascii answer",
        "out {\"msg\":\"Password\",\"status\":\"waiting_input\"}\\n\nexpect p\\xc3\\xa4ss\n", {},
        u8"päss");
}

void TestProcHandler::statusTable()
{
    QFETCH(QString, steps);
    QFETCH(QString, password);
    QFETCH(QString, robotId);
    QFETCH(QString, promptAnswer);
    QFETCH(bool, promptCancels);
    QFETCH(QStringList, expected);

    MessageLog log;
    m_handler->SetPassword(password);
    m_handler->SetRobotId(robotId);
    m_rec->promptAnswer = promptAnswer;
    m_rec->promptCancels = promptCancels;
    startScript(steps + QLatin1Char('\n') + kSentinel + QStringLiteral("\nexpect end\nexit 0\n"));

    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(kSentinelEvent), 15000);
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);

    // Merge the "Document is not an object" diagnostics into the event order:
    // they are written synchronously, so their count is what matters.
    QStringList events = m_rec->events;
    const qsizetype notObject = log.messages.count(QStringLiteral("Document is not an object"));
    QStringList expectedEvents;
    qsizetype expectedNotObject = 0;
    for (const QString &e : expected) {
        if (e == QLatin1String("Document is not an object"))
            ++expectedNotObject;
        else
            expectedEvents << e;
    }
    expectedEvents << kSentinelEvent << exitEvent(0, QProcess::NormalExit);
    QCOMPARE(events, expectedEvents);
    QCOMPARE(notObject, expectedNotObject);
    if (!password.isEmpty()) {
        for (const QString &m : log.messages)
            QVERIFY2(!m.contains(password), qPrintable(m));
    }
}

void TestProcHandler::lineInTwoPieces()
{
    startScript(QStringLiteral("out {\"level\":\"info\",\"msg\":\"split\n"
                               "expect go\n"
                               "out  line\",\"time\":\"t\"}\\n\n"
                               "hang\n"));
    QSignalSpy chunks(m_handler->process(), &QProcess::readyReadStandardOutput);
    QTRY_VERIFY_WITH_TIMEOUT(chunks.count() >= 1, 15000);
    QVERIFY(m_rec->events.isEmpty());
    QVERIFY(!m_handler->process()->canReadLine());

    writeToChild("go\n");
    // Handled once: a second handling would have been emitted in the same call.
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->events, QStringList{"log:t|info|split line"}, 15000);
}

void TestProcHandler::authFailedStopsReading()
{
    startScript(QStringLiteral(
        R"(out {"status":"connecting","level":"error","msg":"x","time":"t"}\n{"msg":"second","level":"info","time":"t2"}\n)"
        "\nexpect more\n"
        R"(out {"msg":"third","level":"info","time":"t3"}\n)"
        "\nexpect end\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(QStringLiteral("authFailed")), 15000);
    QCOMPARE(m_rec->events, (QStringList{"log:t|error|x", "authFailed"}));
    // The second line is in the process buffer, waiting for more output.
    QVERIFY(m_handler->process()->canReadLine());

    writeToChild("more\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->events.size(), 4, 15000);
    QCOMPARE(m_rec->events,
             (QStringList{"log:t|error|x", "authFailed", "log:t2|info|second", "log:t3|info|third"}));
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(m_rec->events.last(), exitEvent(0, QProcess::NormalExit));
}

void TestProcHandler::automaticChoiceStopsReading()
{
    m_handler->SetRobotId(QStringLiteral("r2"));
    QSignalSpy listed(m_handler.get(), &ProcHandler::robotsListed);
    startScript(QStringLiteral(
        R"(out {"status":"waiting_selection","items":[{"id":"r1","name":"A"},{"id":"r2","name":"B"},{"id":"r2","name":"B2"}]}\n{"msg":"after","level":"info","time":"t"}\n)"
        "\nexpect r2\nexpect more\n"
        R"(out {"status":"connected","msg":"up","level":"info","time":"t2"}\n)"
        "\nexpect end\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_rec->events.isEmpty(), 15000);
    // The later duplicate wins the lookup.
    QCOMPARE(m_rec->events, QStringList{"selected:r2=B2"});
    QVERIFY(m_handler->process()->canReadLine());

    writeToChild("more\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->events.size(), 4, 15000);
    // The "connected" report carries the robot the runner selected.
    QCOMPARE(m_rec->events, (QStringList{"selected:r2=B2", "log:t|info|after", "log:t2|info|up",
                                         "connected:r2"}));
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    // "expect r2" passed: the id and a line feed, nothing else, were written.
    QCOMPARE(m_rec->events.last(), exitEvent(0, QProcess::NormalExit));
    QCOMPARE(listed.count(), 0);
    // The handed-out record stays valid for the handler's life.
    QVERIFY(m_rec->lastSelected);
    QCOMPARE(m_rec->lastSelected->name, QStringLiteral("B2"));
}

void TestProcHandler::passwordNeverLoggedOrShown()
{
    MessageLog log;
    const QString secret = QStringLiteral("Tr0ub4dor&3-unique");
    m_handler->SetPassword(secret);
    const QString record = m_dir->filePath(QStringLiteral("stdin.txt"));
    startScript(QStringLiteral("out {\"status\":\"waiting_input\",\"msg\":\"Password\","
                               "\"level\":\"info\",\"time\":\"t\"}\\n\nrecord %1\n")
                    .arg(record)
                + kSentinel + QStringLiteral("\nexpect end\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(kSentinelEvent), 15000);
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);

    // Exactly the password and one line feed reached the child.
    QCOMPARE(cvtest::readFile(record), secret.toUtf8() + '\n');
    // No log line and no diagnostic carries it.
    QCOMPARE(m_rec->events,
             (QStringList{kSentinelEvent, exitEvent(0, QProcess::NormalExit)}));
    for (const QString &m : log.messages)
        QVERIFY2(!m.contains(secret), qPrintable(m));
}

void TestProcHandler::hugeLineGivesBackItsMemory()
{
    const QByteArray huge(4 * 1024 * 1024, 'x');
    QBuffer output;
    output.setData(R"({"level":"info","msg":")" + huge + R"(","time":"T"})" "\n"
                   R"({"level":"info","msg":"small","time":"T"})" "\n");
    QVERIFY(output.open(QIODevice::ReadOnly));
    m_handler->readFromForTesting(&output);

    QCOMPARE(m_rec->events.size(), 2);
    QCOMPARE(m_rec->events.at(0), QStringLiteral("log:T|info|") + QString::fromLatin1(huge));
    QCOMPARE(m_rec->events.at(1), QStringLiteral("log:T|info|small"));
    QVERIFY2(m_handler->lineBufferSizeForTesting() <= 64 * 1024,
             qPrintable(QString::number(m_handler->lineBufferSizeForTesting())));
}

qsizetype TestProcHandler::watchHeldBytes()
{
    m_mostHeld = 0;
    // Connected after the handler's own reader: runs once it has had its turn.
    connect(m_handler->process(), &QProcess::readyReadStandardOutput, m_handler.get(), [this] {
        m_mostHeld = qMax(m_mostHeld, qsizetype(m_handler->process()->bytesAvailable())
                                          + m_handler->lineBufferSizeForTesting());
    });
    // What may be held: the kept start of a cut line, and one chunk read from the pipe.
    return ProcHandler::kMaxLineLength + 1024 * 1024;
}

void TestProcHandler::endlessLineIsCut()
{
    // 24 MiB of one log message, then its end and one more line.
    const qsizetype limit = watchHeldBytes();
    startScript(QStringLiteral("out {\"level\":\"info\",\"msg\":\"\n"
                               "repeat 24576 %1\n"
                               "out \",\"time\":\"T\"}\\n{\"level\":\"info\",\"msg\":\"after\",\"time\":\"T\"}\\n\n"
                               "hang\n")
                    .arg(QString(1024, QLatin1Char('x'))));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(QStringLiteral("log:T|info|after")), 60000);

    QVERIFY2(m_mostHeld <= limit, qPrintable(QString::number(m_mostHeld)));
    // Noted once, when the cut was made; the cut line is no message any more.
    QCOMPARE(m_rec->events.size(), 2);
    static const QRegularExpression note(QStringLiteral(
        R"(^log:\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\|warning\|)"
        R"(A line of output longer than 8 MiB was cut; the rest of it was dropped$)"));
    QVERIFY2(note.match(m_rec->events.at(0)).hasMatch(), qPrintable(m_rec->events.at(0).left(200)));
    QCOMPARE(m_rec->events.at(1), QStringLiteral("log:T|info|after"));
}

void TestProcHandler::floodWhileAskingIsDropped()
{
    // A child that asks a question, then writes 12 MiB of log lines before it
    // reads the answer.
    const qsizetype limit = watchHeldBytes();
    const QString dropped = QStringLiteral("Output dropped while waiting for an answer: more than 8 MiB");
    auto notes = [&] {
        int n = 0;
        for (const QString &e : std::as_const(m_rec->events))
            n += e.endsWith(QStringLiteral("|warning|") + dropped);
        return n;
    };
    m_handler->setPromptHandler([&](const QString &, QString *answer) {
        if (!QTest::qWaitFor([&] { return notes() > 0; }, 30000))
            return false;   // never answered: the child waits, the test fails
        *answer = QStringLiteral("typed");
        return true;
    });
    startScript(QStringLiteral("out {\"status\":\"waiting_input\",\"msg\":\"Vault\"}\\n\n"
                               "repeat 300000 {\"level\":\"info\",\"msg\":\"flood\",\"time\":\"T\"}\\n\n"
                               "expect typed\n")
                + kSentinel + QStringLiteral("\nexpect end\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(kSentinelEvent), 60000);
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(m_rec->events.last(), exitEvent(0, QProcess::NormalExit));   // the answer got through

    QVERIFY2(m_mostHeld <= limit, qPrintable(QString::number(m_mostHeld)));
    QCOMPARE(notes(), 1);
    // What was kept is whole lines: the line dropped halfway left nothing behind.
    int floodLines = 0;
    for (const QString &e : std::as_const(m_rec->events)) {
        if (e == QLatin1String("log:T|info|flood"))
            ++floodLines;
        else
            QVERIFY2(e.endsWith(dropped) || e == kSentinelEvent || e.startsWith(QLatin1String("exit:")), qPrintable(e));
    }
    QVERIFY(floodLines < 300000);
}

void TestProcHandler::unaskedQuestionGoesUnanswered()
{
    // Nobody to ask (no prompt handler): the question is as good as
    // cancelled; nothing is written to the child and its output goes on.
    m_handler->setPromptHandler(nullptr);
    startScript(QStringLiteral("out {\"status\":\"waiting_input\",\"msg\":\"Vault secret\"}\\n\n")
                + kSentinel + QStringLiteral("\nexpect end\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(kSentinelEvent), 15000);
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    // "expect end" passed: nothing else reached the child.
    QCOMPARE(m_rec->events.last(), exitEvent(0, QProcess::NormalExit));
}

void TestProcHandler::promptHoldsFurtherLines()
{
    QStringList seenWhileAsking;
    bool lineWaiting = false;
    m_handler->setPromptHandler([&](const QString &, QString *answer) {
        // Keep the prompt open until the next line has arrived.
        lineWaiting = QTest::qWaitFor([&] { return m_handler->process()->canReadLine(); }, 15000);
        seenWhileAsking = m_rec->events;
        *answer = QStringLiteral("4711");
        return true;
    });
    startScript(QStringLiteral(
        "out {\"status\":\"waiting_input\",\"msg\":\"Enter PIN\"}\\n\n"
        "sleep 150\n"   // the next line arrives in a later chunk, while the prompt is open
        "out {\"msg\":\"during\",\"level\":\"info\",\"time\":\"t\"}\\n\n"
        "expect 4711\n"
        "out {\"msg\":\"after\",\"level\":\"info\",\"time\":\"t\"}\\n\n"
        "expect end\nexit 0\n"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->events.size(), 2, 15000);
    QVERIFY(lineWaiting);
    QVERIFY(seenWhileAsking.isEmpty());
    QCOMPARE(m_rec->events, (QStringList{"log:t|info|during", "log:t|info|after"}));
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(m_rec->events.last(), exitEvent(0, QProcess::NormalExit));
}

void TestProcHandler::handlerDestroyedDuringPrompt()
{
    // The owner may go away while the user is being asked (the console closes,
    // the workspace is removed); the handler must not touch itself afterwards.
    bool asked = false;
    QPointer<ProcHandler> watch(m_handler.get());
    m_handler->setPromptHandler([&](const QString &, QString *answer) {
        asked = true;
        m_handler.reset();
        *answer = QStringLiteral("late");
        return true;
    });
    startScript(QStringLiteral("pid %1\nout {\"status\":\"waiting_input\",\"msg\":\"PIN\"}\\n"
                               "{\"msg\":\"x\",\"level\":\"info\",\"time\":\"t\"}\\n\nhang\n")
                    .arg(m_dir->filePath(QStringLiteral("pid"))));
    QTRY_VERIFY_WITH_TIMEOUT(asked, 15000);
    QVERIFY(watch.isNull());
    QVERIFY(m_rec->events.isEmpty());
    const pid_t pid = pid_t(cvtest::readFile(m_dir->filePath(QStringLiteral("pid"))).trimmed().toLongLong());
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid, 0) != 0 && errno == ESRCH);
}

void TestProcHandler::answerNeverReachesALaterChild()
{
    // While the user is asked, the owner ends the child and starts another one
    // (a reconnect); the answer meant for the first must not reach the second.
    m_handler->SetPassword(QStringLiteral("pw"));
    bool asked = false;
    m_handler->setPromptHandler([&](const QString &, QString *answer) {
        asked = true;
        m_handler->Kill();
        m_handler->process()->waitForFinished(15000);
        m_rec->events.clear();
        startScript(QStringLiteral("out {\"msg\":\"Password\",\"status\":\"waiting_input\"}\\n\n"
                                   "expect pw\nexit 0\n"));
        m_handler->process()->waitForStarted(15000);
        *answer = QStringLiteral("stale");
        return true;
    });
    startScript(QStringLiteral("out {\"status\":\"waiting_input\",\"msg\":\"PIN\"}\\n\nhang\n"));
    QTRY_VERIFY_WITH_TIMEOUT(asked, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(m_rec->events, QStringList{exitEvent(0, QProcess::NormalExit)});
}

void TestProcHandler::promptOfAKilledChildIsNotAsked()
{
    // The owner ends the child right after the prompt line has been read
    // (this slot runs after the handler's own): nobody is left to answer.
    connect(m_handler->process(), &QProcess::readyReadStandardOutput, this,
            [this] { m_handler->Kill(); }, Qt::SingleShotConnection);
    startScript(QStringLiteral("out {\"status\":\"waiting_input\",\"msg\":\"PIN\"}\\n\nhang\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCoreApplication::processEvents();
    QCOMPARE(m_rec->events.size(), 1);
    QVERIFY(m_rec->events.at(0).endsWith(QLatin1String(",crash")));
}

void TestProcHandler::standardErrorGoesToDebugOutput()
{
    MessageLog log;
    startScript(QStringLiteral("err disk full\\n\nexpect end\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(log.messages.contains(QStringLiteral("Error: disk full\n")), 15000);
    writeToChild("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(m_rec->events, QStringList{exitEvent(0, QProcess::NormalExit)});
}

void TestProcHandler::exitCodeIsRelayed()
{
    QSignalSpy exits(m_handler.get(), &ProcHandler::onExit);
    startScript(QStringLiteral("exit 3\n"));
    QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, 15000);
    QCOMPARE(exits.at(0).at(0).toInt(), 3);
    QCOMPARE(exits.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
}

void TestProcHandler::killInEveryState()
{
    // Never started: returns quietly.
    m_handler->Kill();
    QCOMPARE(m_handler->process()->state(), QProcess::NotRunning);

    // Running: the child is forced to end.
    startScript(QStringLiteral("out {\"msg\":\"up\",\"level\":\"info\",\"time\":\"t\"}\\n\nhang\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->events.contains(QStringLiteral("log:t|info|up")), 15000);
    const qint64 pid = m_handler->process()->processId();
    QVERIFY(pid > 0);
    m_handler->Kill();
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QVERIFY(m_rec->events.last().endsWith(QLatin1String(",crash")));
    QVERIFY(::kill(pid_t(pid), 0) != 0);

    // Ended: returns quietly, reports nothing more, and this process survives.
    const QStringList before = m_rec->events;
    m_handler->Kill();
    m_handler->Kill();
    QCOMPARE(m_handler->process()->state(), QProcess::NotRunning);
    QTest::qWait(50);
    QCOMPARE(m_rec->events, before);

    // The same handler starts again and keeps its stored answers.
    m_handler->SetPassword(QStringLiteral("kept"));
    m_rec->events.clear();
    startScript(QStringLiteral("out {\"msg\":\"Password\",\"status\":\"waiting_input\"}\\n\n"
                               "expect kept\nexit 0\n"));
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(m_rec->events, QStringList{exitEvent(0, QProcess::NormalExit)});
}

void TestProcHandler::destroyingHandlerEndsChild()
{
    startScript(QStringLiteral("out {\"msg\":\"up\",\"level\":\"info\",\"time\":\"t\"}\\n\nhang\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_rec->events.isEmpty(), 15000);
    const qint64 pid = m_handler->process()->processId();
    QVERIFY(pid > 0);
    MessageLog log;
    m_handler.reset();
    // Ended and reaped at once, without Qt's "destroyed while running" warning,
    // and nothing was reported by a handler that no longer exists.
    QVERIFY(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
    for (const QString &m : log.messages)
        QVERIFY2(!m.contains(QLatin1String("Destroyed while")), qPrintable(m));
    QCOMPARE(m_rec->events, QStringList{"log:t|info|up"});
}

void TestProcHandler::setParametersChangesNothing()
{
    const int index = m_handler->metaObject()->indexOfMethod("SetParameters(QStringList)");
    QVERIFY(index >= 0);
    const QStringList params{"x", "y"};
    QVERIFY(QMetaObject::invokeMethod(m_handler.get(), "SetParameters", Q_ARG(QStringList, params)));
    // Started afterwards, the child gets exactly the arguments given to Start.
    const QString argvFile = m_dir->filePath(QStringLiteral("argv.txt"));
    useScript(*m_dir, QStringLiteral("argv %1\nexit 0\n").arg(argvFile));
    m_handler->Start(runnerPath(), {QStringLiteral("connect"), QStringLiteral("-i"),
                                    QStringLiteral("a b")});
    QTRY_VERIFY_WITH_TIMEOUT(m_rec->hasExited(), 15000);
    QCOMPARE(cvtest::readFile(argvFile), QByteArray("connect\n-i\na b\n"));
    QCOMPARE(m_rec->events, QStringList{exitEvent(0, QProcess::NormalExit)});
}

QTEST_GUILESS_MAIN(TestProcHandler)
#include "tst_prochandler.moc"
