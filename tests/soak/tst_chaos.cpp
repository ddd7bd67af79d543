// The stand-ins' chaos mode, which the soak relies on to hurt the program:
// every kind of fault does what it says, and with the mode off a run keeps
// to the protocol.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "testsupport.h"

namespace {

const QString kHost = QStringLiteral("acme.carrowvane.cloud");
const QByteArray kRobotId = "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a02";

// What one run of the runner did when driven like the program drives it.
struct Outcome {
    QList<QByteArray> lines;
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = -1;
    QString plan;          // the "faults=" part of the run's plan line
    QStringList fired;     // "kind@point" of the faults it committed

    bool has(const char *status, const char *level = nullptr) const
    {
        for (const QByteArray &line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QLatin1String("status")).toString() == QLatin1String(status)
                && (!level || o.value(QLatin1String("level")).toString() == QLatin1String(level)))
                return true;
        }
        return false;
    }

    // Lines that are none of the runner's own messages: no JSON object, or one
    // whose text is not something the runner says.
    int garbage() const
    {
        static const QRegularExpression own(QStringLiteral(
            "^(Connecting to .*|Password|Signed in to .*|Select a robot|Robot .* connected.*|Order Sync: .*|Chaos burst line .*)$"));
        int n = 0;
        for (const QByteArray &line : lines) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            const QJsonValue msg = doc.object().value(QLatin1String("msg"));
            const bool message = error.error == QJsonParseError::NoError && doc.isObject() && msg.isString()
                && own.match(msg.toString()).hasMatch();
            n += message ? 0 : 1;
        }
        return n;
    }

    int count(const QByteArray &text) const
    {
        int n = 0;
        for (const QByteArray &line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
};

} // namespace

class TestChaos : public QObject
{
    Q_OBJECT

    QString m_log;

    // Runs the runner: answers the password and the robot list, and after
    // "connected" lets it write a few log lines before closing its input.
    Outcome drive(const QByteArray &password = "carrowvane")
    {
        QFile::remove(m_log);
        QProcess p;
        p.start(cvtest::binDir() + QStringLiteral("/carrowvane-runner"),
                {QStringLiteral("connect"), QStringLiteral("-i"), QStringLiteral("demo@carrowvane.cloud"),
                 QStringLiteral("-w"), kHost, QStringLiteral("--stdin")});
        Outcome out;
        if (!p.waitForStarted())
            return out;
        QByteArray pending;
        int logLinesAfterConnect = -1;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            p.waitForReadyRead(50);
            pending += p.readAllStandardOutput();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                out.lines.append(line);
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                const QString status = o.value(QLatin1String("status")).toString();
                if (status == QLatin1String("waiting_input"))
                    p.write(password + '\n');
                else if (status == QLatin1String("waiting_selection"))
                    p.write(kRobotId + '\n');
                else if (status == QLatin1String("connected"))
                    logLinesAfterConnect = 0;
                else if (logLinesAfterConnect >= 0 && line.contains("Order Sync: "))
                    ++logLinesAfterConnect;
            }
            if (logLinesAfterConnect >= 6 && p.state() == QProcess::Running) {
                p.closeWriteChannel();
                logLinesAfterConnect = -1000;   // closed once
            }
            if (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0)
                break;
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        } else {
            out.finished = true;
            out.exitStatus = p.exitStatus();
            out.exitCode = p.exitCode();
        }
        for (const QByteArray &line : cvtest::readFile(m_log).split('\n')) {
            const QRegularExpressionMatch plan =
                QRegularExpression(QStringLiteral("^plan .* faults=(\\S+)$")).match(QString::fromUtf8(line));
            if (plan.hasMatch())
                out.plan = plan.captured(1);
            const QRegularExpressionMatch fired =
                QRegularExpression(QStringLiteral("^fired .* fault=(\\S+)$")).match(QString::fromUtf8(line));
            if (fired.hasMatch())
                out.fired << fired.captured(1);
        }
        return out;
    }

    static void expectNormalRun(const Outcome &out)
    {
        QVERIFY(out.finished);
        QVERIFY(out.has("logged_in"));
        QVERIFY(out.has("connected", "info"));
        QCOMPARE(out.garbage(), 0);
        QCOMPARE(out.exitStatus, QProcess::NormalExit);
        QCOMPARE(out.exitCode, 0);
    }

private slots:
    void init()
    {
        m_log = QDir::homePath() + QStringLiteral("/chaos.log");
        qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(QDir::homePath() + QStringLiteral("/sim-runtime")));
        qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "30");
        qputenv("CARROWVANE_SIM_CHAOS_LOG", QFile::encodeName(m_log));
        qunsetenv("CARROWVANE_SIM_CHAOS");
        qunsetenv("CARROWVANE_SIM_CHAOS_FAULTS");
        qunsetenv("CARROWVANE_SIM_CHAOS_SEED");
        qunsetenv("CARROWVANE_SIM_CLOUD");
        qunsetenv("CARROWVANE_SIM_SCRIPT");
        qunsetenv("CARROWVANE_SIM_FLOOD");
    }

    void offKeepsToTheProtocol_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("not a number") << QByteArray("often");
    }

    void offKeepsToTheProtocol()
    {
        QFETCH(QByteArray, setting);
        if (!setting.isNull())
            qputenv("CARROWVANE_SIM_CHAOS", setting);
        for (int i = 0; i < 3; ++i) {
            const Outcome out = drive();
            expectNormalRun(out);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(out.plan, QStringLiteral("none"));
            QVERIFY(out.fired.isEmpty());
        }
    }

    void everyFaultDoesWhatItSays_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"exit", "crash", "garbage", "split", "stall", "flood", "fail-sign-in"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void everyFaultDoesWhatItSays()
    {
        QFETCH(QString, kind);
        qputenv("CARROWVANE_SIM_CHAOS", "1");
        qputenv("CARROWVANE_SIM_CHAOS_FAULTS", kind.toUtf8());
        qputenv("CARROWVANE_SIM_CHAOS_SEED", "12345");

        // Several runs, so the faults strike at different points.
        for (int i = 0; i < 6; ++i) {
            const Outcome out = drive();
            QVERIFY2(out.finished, qPrintable(out.plan));
            // Only the chosen kind is planned, and the first of them strikes.
            const QStringList planned = out.plan.split(QLatin1Char(';'));
            QVERIFY(!planned.isEmpty());
            for (const QString &fault : planned)
                QVERIFY2(fault.startsWith(kind + QLatin1Char('@')), qPrintable(out.plan));
            QVERIFY2(!out.fired.isEmpty(), qPrintable(out.plan));
            QCOMPARE(out.fired.first(), planned.first().section(QLatin1Char(':'), 0, 0));

            const QString first = planned.first();
            if (kind == QLatin1String("exit")) {
                const int code = first.section(QStringLiteral(":code="), 1).section(QLatin1Char(':'), 0, 0).toInt();
                QCOMPARE(out.exitStatus, QProcess::NormalExit);
                QVERIFY2(out.exitCode == code,
                         qPrintable(QStringLiteral("exit code %1, plan %2, fired %3, log:\n%4")
                                        .arg(out.exitCode).arg(out.plan, out.fired.join(QLatin1Char(' ')),
                                             QString::fromUtf8(cvtest::readFile(m_log)))));
                QCOMPARE(out.fired.size(), 1);   // nothing after the end
            } else if (kind == QLatin1String("crash")) {
                QCOMPARE(out.exitStatus, QProcess::CrashExit);
            } else if (kind == QLatin1String("garbage")) {
                int lines = 0;
                for (const QString &fault : planned)
                    lines += fault.section(QStringLiteral(":lines="), 1).section(QLatin1Char(':'), 0, 0).toInt();
                // Each planned garbage line is there (a huge one may hold line feeds
                // of its own only when it is random bytes, which never have one).
                QVERIFY2(out.garbage() >= lines, qPrintable(out.plan));
                QVERIFY(out.has("connected"));
            } else if (kind == QLatin1String("flood")) {
                int lines = 0;
                for (const QString &fault : planned)
                    lines += fault.section(QStringLiteral(":lines="), 1).section(QLatin1Char(':'), 0, 0).toInt();
                QCOMPARE(out.count("Chaos burst line"), lines);
                expectNormalRun(out);
            } else if (kind == QLatin1String("fail-sign-in")) {
                QVERIFY(out.has("connecting", "error"));
                QVERIFY(!out.has("logged_in"));
                QCOMPARE(out.exitCode, 1);
            } else {
                // Pieces and pauses change nothing a reader of whole lines sees.
                expectNormalRun(out);
            }
            if (QTest::currentTestFailed())
                return;
        }
    }

    void aMisbehavingRunIsPickedByTheProbability()
    {
        qputenv("CARROWVANE_SIM_CHAOS", "1");
        qputenv("CARROWVANE_SIM_CHAOS_FAULTS", "stall,split");
        for (int i = 0; i < 3; ++i)
            QVERIFY(drive().plan != QLatin1String("none"));
        qputenv("CARROWVANE_SIM_CHAOS", "0.0");
        for (int i = 0; i < 3; ++i)
            QCOMPARE(drive().plan, QStringLiteral("none"));
    }
};

QTEST_GUILESS_MAIN(TestChaos)
#include "tst_chaos.moc"
