// A robot that logs as fast as it can, into a real console on the offscreen
// platform: the stand-in runner's flood mode writes N log lines after its
// robot connects. Measures end to end, from the robot's "connected" report
// until its last line is in the log view (on display) or the robot's log
// store (not on display, where no view exists), the lines per second and the
// longest time the event loop was blocked meanwhile (gaps of a 1 ms timer),
// and the CPU time this process (the console) spent on it, per line.
//
// usage: bench_logflood [lines]     (default 200000)
// Runs in a throwaway HOME; needs the stand-ins beside it (build them first).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

#include "benchcommon.h"
#include "benchconsole.h"
#include "platform/platform.h"

namespace {

double cpuSecondsOfThisProcess()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const char *const kHost = "acme.carrowvane.cloud";
const char *const kIdentity = "demo@carrowvane.cloud";
const char *const kPassword = "carrowvane";

struct Result
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;   // this process's (the console's), which the machine's load disturbs far less
    qint64 longestStallMs = 0;
    int stallsOver16Ms = 0;
    int linesInView = 0;
    int unread = 0;
};

// A runner script: the sign-in and selection handshake, "connected", then
// `lines` log lines in the stand-in's flood format written as fast as the
// pipe takes them, then idle until killed.
QString writeFloodScript(const QString &robotId, const QString &robotName, int lines)
{
    const QString path = QDir::homePath() + QStringLiteral("/flood-%1.script").arg(robotId);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QByteArray id = robotId.toUtf8();
    const QByteArray name = robotName.toUtf8();
    QByteArray text;
    text += R"(out {"level":"info","msg":"Password","status":"waiting_input","time":"t"}\n)" "\n";
    text += QByteArray("expect ") + kPassword + "\n";
    text += R"(out {"level":"info","msg":"Select a robot","status":"waiting_selection","time":"t","items":[{"id":")"
            + id + R"(","name":")" + name + R"("}]}\n)" "\n";
    text += "expect " + id + "\n";
    text += R"(out {"level":"info","msg":"Robot connected","status":"connected","time":"t"}\n)" "\n";
    text += "out ";
    for (int i = 1; i <= lines; ++i) {
        text += R"({"level":"info","msg":")" + name + " line " + QByteArray::number(i) + " of "
                + QByteArray::number(lines) + R"(: record processed","time":"2024-07-01T12:00:00.000Z"}\n)";
    }
    text += "\nhang\n";
    return file.write(text) == text.size() ? path : QString();
}

Result floodOnce(bench::Console &console, WorkspaceSession *ws, const QString &robotName, int lines,
                 bool displayed, WorkspaceSession *elsewhere)
{
    Result result;
    RobotConnection *robot = bench::robotNamed(ws, robotName);
    if (!robot)
        return result;
    const QString robotId = robot->id();
    const QString lastLine = QStringLiteral(" line %1 of %1: record processed").arg(lines);

    QElapsedTimer clock;
    double cpuAtStart = 0;
    bool started = false;
    bool finished = false;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - lastTick;
        result.longestStallMs = std::max(result.longestStallMs, gap);
        if (gap > 16)
            ++result.stallsOver16Ms;
        lastTick = now;
    });
    QEventLoop loop;
    // On display the last line has to reach the view; a robot not on display
    // has no view, only its store.
    auto checkDone = [&] {
        if (!started || finished)
            return;
        // The view shows the store's lines; it has them once it has caught up.
        const LogView *view = console.viewOf(robot);
        if (view && view->hasPendingLines())
            return;
        const QString last = bench::lastLine(robot);
        if (last.endsWith(lastLine)) {
            finished = true;
            result.seconds = clock.nsecsElapsed() / 1e9;
            result.cpuSeconds = cpuSecondsOfThisProcess() - cpuAtStart;
            loop.quit();
        }
    };
    QObject::connect(&ticker, &QTimer::timeout, checkDone);
    const auto onConnected = QObject::connect(&console.window, &ConnectDialog::connected, [&] {
        if (started || robot->state() != RobotConnection::State::Connected)
            return;
        started = true;
        clock.start();
        cpuAtStart = cpuSecondsOfThisProcess();
        lastTick = 0;
        ticker.start();
    });

    // The stand-in's own flood mode ends the runner after its last line, which
    // disconnects the robot; a scripted runner floods the same lines and stays.
    const QString script = writeFloodScript(robotId, robotName, lines);
    if (script.isEmpty())
        return result;
    qputenv("CARROWVANE_SIM_SCRIPT", QFile::encodeName(script));
    ws->connectRobot(robotId);   // the runner starts here and inherits the script
    qunsetenv("CARROWVANE_SIM_SCRIPT");
    if (!displayed && elsewhere)
        console.model.setCurrent(elsewhere);

    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    QObject::disconnect(onConnected);

    result.ok = finished;
    const LogView *view = console.viewOf(robot);
    result.linesInView = view ? view->lineCount() : robot->log().size();
    result.unread = robot->unreadCount();
    ws->disconnectRobot(robotId);
    if (!displayed)
        console.model.setCurrent(ws);
    return result;
}

void print(const char *what, int lines, const Result &r)
{
    if (!r.ok) {
        std::printf("%-34s FAILED (the last line never reached the view)\n", what);
        return;
    }
    std::printf("%-34s %8.0f lines/s  (%d lines in %.3f s)  longest stall %lld ms, stalls > 16 ms: %d,"
                " lines kept %d, unread %d; CPU %.2f us/line (%.0f lines per CPU second)\n",
                what, lines / r.seconds, lines, r.seconds, static_cast<long long>(r.longestStallMs),
                r.stallsOver16Ms, r.linesInView, r.unread, r.cpuSeconds * 1e6 / lines, lines / r.cpuSeconds);
}

} // namespace

int main(int argc, char *argv[])
{
    // Never touch the real user's files: run again inside a throwaway HOME.
    const int code = bench::rerunInThrowawayHome(argv, "offscreen");
    if (code >= 0)
        return code;

    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (lines <= 0)
        return 2;
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");
    if (platform::findSibling(platform::Sibling::Runner).isEmpty()) {
        std::fprintf(stderr, "bench_logflood: the stand-in runner is not beside this program\n");
        return 2;
    }

    bench::Console console;
    WorkspaceSession *ws = console.model.current();
    bench::Console::signIn(ws, QString::fromLatin1(kHost), QString::fromLatin1(kIdentity),
                           QString::fromLatin1(kPassword));
    if (!bench::waitFor([&] { return bench::robotNamed(ws, QStringLiteral("Invoice Bot")) != nullptr; }, 20000)) {
        std::fprintf(stderr, "bench_logflood: sign-in to the demo cloud failed\n");
        return 1;
    }
    WorkspaceSession *other = console.model.addWorkspace();
    console.model.setCurrent(ws);

    std::printf("bench_logflood: %d lines per run, platform %s\n", lines,
                qPrintable(QGuiApplication::platformName()));
    const Result shown = floodOnce(console, ws, QStringLiteral("Invoice Bot"), lines, true, other);
    print("robot on display", lines, shown);
    const Result hidden = floodOnce(console, ws, QStringLiteral("Order Sync"), lines, false, other);
    print("robot of a workspace not displayed", lines, hidden);
    return shown.ok && hidden.ok ? 0 : 1;
}
