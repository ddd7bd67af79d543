// Memory of a busy console: 10 workspaces of 20 connected robots each (200
// runner children) whose logs are full, in a real console on the offscreen
// platform.
//
//   bench_memory [LINES] [IDLE_S]     (defaults 9000 lines per robot, 10 s idle)
//
// The workspaces sign in through the stand-in runner to a simulated cloud
// (CARROWVANE_SIM_CLOUD); the agents beat once an hour. Each robot's runner
// is a scripted stand-in (CARROWVANE_SIM_SCRIPT): the sign-in and selection
// handshake, "connected", then LINES log lines written as fast as the pipe
// takes them, then idle while connected. (The stand-in's own flood mode ends
// the runner after its last line, and a runner that ends disconnects its
// robot, which releases its log.) Workspaces are connected one after the
// other, 20 floods at a time, each waited for until every one of its logs
// holds its last line. LINES above 8192 leaves every log full (8192 lines).
// Run with LINES 0 for the same console with 200 connected robots and empty
// logs: the difference is what the full logs cost.
//
// Reported: RSS (VmRSS) after each stage and the peak (VmHWM) of this
// process, which is the console; the text the logs hold (read from the
// robots' stores, which builds no view); per robot figures.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "console/logview.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <malloc.h>

#include "benchcommon.h"
#include "benchconsole.h"

namespace {

constexpr int kWorkspaces = 10;
constexpr int kRobotsPerWorkspace = 20;
const char kIdentity[] = "ops@example.com";
const char kPassword[] = "memory-pass-1";

QString hostOf(int w) { return QStringLiteral("mem%1.carrowvane.cloud").arg(w + 1, 2, 10, QLatin1Char('0')); }
QString robotId(int w, int r) { return QStringLiteral("m%1-robot-%2").arg(w + 1).arg(r + 1); }

bool writeCloud(const QString &path)
{
    QJsonArray hosts, workspaces;
    for (int w = 0; w < kWorkspaces; ++w) {
        QJsonArray robots;
        for (int r = 0; r < kRobotsPerWorkspace; ++r)
            robots.append(QJsonObject{{QStringLiteral("id"), robotId(w, r)},
                                      {QStringLiteral("name"), QStringLiteral("Robot %1").arg(r + 1)}});
        hosts.append(hostOf(w));
        workspaces.append(QJsonObject{{QStringLiteral("host"), hostOf(w)},
                                      {QStringLiteral("name"), QStringLiteral("Memory %1").arg(w + 1)},
                                      {QStringLiteral("robots"), robots}});
    }
    const QJsonObject cloud{{QStringLiteral("domain"), QStringLiteral("carrowvane.cloud")},
                            {QStringLiteral("accounts"),
                             QJsonArray{QJsonObject{{QStringLiteral("identity"), QString::fromLatin1(kIdentity)},
                                                    {QStringLiteral("password"), QString::fromLatin1(kPassword)},
                                                    {QStringLiteral("workspaces"), hosts}}}},
                            {QStringLiteral("workspaces"), workspaces}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(cloud).toJson(QJsonDocument::Compact)) > 0;
}

QByteArray lastLineText(int lines)
{
    return QByteArray(" line ") + QByteArray::number(lines) + " of " + QByteArray::number(lines) + ": record processed";
}

// One script for every robot: its robot list names all 200 robots, and any
// robot id is taken, so each runner selects the robot its handler asks for.
bool writeScript(const QString &path, int lines)
{
    QByteArray items;
    for (int w = 0; w < kWorkspaces; ++w) {
        for (int r = 0; r < kRobotsPerWorkspace; ++r) {
            if (!items.isEmpty())
                items += ',';
            items += R"({"id":")" + robotId(w, r).toUtf8() + R"(","name":"Robot )" + QByteArray::number(r + 1)
                     + R"("})";
        }
    }
    QByteArray text;
    text += R"(out {"status":"connecting","level":"info","msg":"Connecting","time":"t"}\n)" "\n";
    text += R"(out {"status":"waiting_input","level":"info","msg":"Password","time":"t"}\n)" "\n";
    text += QByteArray("expect ") + kPassword + "\n";
    text += R"(out {"status":"waiting_selection","level":"info","msg":"Select a robot","time":"t","items":[)" + items
            + R"(]}\n)" "\n";
    text += "record " + QFile::encodeName(QFileInfo(path).absolutePath()) + "/selected.txt\n";
    text += R"(out {"status":"connected","level":"info","msg":"Robot connected","time":"2026-12-12 12:00:00.000"}\n)"
            "\n";
    if (lines > 0) {
        text += "out ";
        for (int i = 1; i <= lines; ++i)
            text += R"({"level":"info","msg":"Robot)" + QByteArray(" line ") + QByteArray::number(i) + " of "
                    + QByteArray::number(lines) + R"(: record processed","time":"2026-12-12 12:00:00.000"}\n)";
        text += "\n";
    }
    text += "hang\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

double mib(long kb) { return kb / 1024.0; }

void stage(const char *what)
{
    std::printf("  %-52s RSS %8.1f MiB   peak %8.1f MiB\n", what, mib(bench::procStatusKb("VmRSS")),
                mib(bench::procStatusKb("VmHWM")));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    const int code = bench::rerunInThrowawayHome(argv, "offscreen");
    if (code >= 0)
        return code;

    const int lines = argc > 1 ? std::max(0, std::atoi(argv[1])) : 9000;
    const int idleSeconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;
    const QString cloud = QDir::homePath() + QStringLiteral("/cloud.json");
    const QString script = QDir::homePath() + QStringLiteral("/robot.script");
    if (!writeCloud(cloud) || !writeScript(script, lines))
        return 2;
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(cloud));
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");

    QApplication app(argc, argv);
    std::printf("bench_memory: %d workspaces x %d robots, %d log lines per robot, platform %s\n", kWorkspaces,
                kRobotsPerWorkspace, lines, qPrintable(QGuiApplication::platformName()));
    stage("QApplication");

    bench::Console console;
    bench::waitFor([&] { return false; }, 500);
    stage("console shown (one empty workspace)");

    std::vector<WorkspaceSession *> workspaces;
    for (int w = 0; w < kWorkspaces; ++w) {
        WorkspaceSession *ws = w == 0 ? console.model.current() : console.model.addWorkspace();
        bench::Console::signIn(ws, hostOf(w), QString::fromLatin1(kIdentity), QString::fromLatin1(kPassword));
        workspaces.push_back(ws);
    }
    for (WorkspaceSession *ws : workspaces) {
        if (!bench::waitFor([&] { return ws->robots().size() == kRobotsPerWorkspace; }, 60000)) {
            std::fprintf(stderr, "bench_memory: a workspace did not list its robots\n");
            return 1;
        }
    }
    bench::waitFor([&] { return false; }, 500);
    stage("10 workspaces signed in, 200 rows, 10 agents");

    const QByteArray last = lastLineText(lines);
    qputenv("CARROWVANE_SIM_SCRIPT", QFile::encodeName(script));
    for (int w = 0; w < kWorkspaces; ++w) {
        WorkspaceSession *ws = workspaces[size_t(w)];
        for (RobotConnection *robot : ws->robots())
            ws->connectRobot(robot->id());   // the runner starts here and inherits the script
        const bool done = bench::waitFor(
            [&] {
                for (RobotConnection *robot : ws->robots()) {
                    if (robot->state() != RobotConnection::State::Connected)
                        return false;
                    if (lines > 0 && !bench::lastLine(robot).toUtf8().endsWith(last))
                        return false;
                }
                return true;
            },
            180000);
        if (!done) {
            std::fprintf(stderr, "bench_memory: workspace %d did not connect and fill its logs\n", w + 1);
            return 1;
        }
        const QByteArray what = "workspace " + QByteArray::number(w + 1) + " connected, logs filled";
        stage(what.constData());
    }
    qunsetenv("CARROWVANE_SIM_SCRIPT");

    bench::waitFor([] { return false; }, idleSeconds * 1000);
    const QByteArray idled = "after " + QByteArray::number(idleSeconds) + " s idle";
    stage(idled.constData());

    qint64 blocks = 0, characters = 0, storeBytes = 0;
    int connected = 0;
    const int views = int(console.window.findChildren<LogView *>().size());
    for (WorkspaceSession *ws : workspaces) {
        for (RobotConnection *robot : ws->robots()) {
            connected += robot->state() == RobotConnection::State::Connected ? 1 : 0;
            blocks += robot->log().size();
            characters += robot->log().text().size() + 1;   // as a document counts them
            storeBytes += robot->log().memoryUsed();
        }
    }
    const long rssKb = bench::procStatusKb("VmRSS");
    const long peakKb = bench::procStatusKb("VmHWM");
    malloc_trim(0);
    const long trimmedKb = bench::procStatusKb("VmRSS");
    const int robots = kWorkspaces * kRobotsPerWorkspace;
    std::printf("  connected robots %d, log lines held %lld (%.0f per robot), characters %lld\n", connected,
                static_cast<long long>(blocks), double(blocks) / robots, static_cast<long long>(characters));
    std::printf("  text as UTF-16 (QString) %.1f MiB, %.1f KiB per robot\n", characters * 2 / 1048576.0,
                characters * 2 / 1024.0 / robots);
    std::printf("  log stores %.1f MiB (%.1f KiB per robot), log views built %d\n", storeBytes / 1048576.0,
                storeBytes / 1024.0 / robots, views);
    std::printf("  final RSS %.1f MiB (%.1f KiB per robot), peak %.1f MiB (%.1f KiB per robot)\n", mib(rssKb),
                double(rssKb) / robots, mib(peakKb), double(peakKb) / robots);
    std::printf("  RSS after malloc_trim(0) %.1f MiB (diagnostic: memory the allocator held but did not use)\n",
                mib(trimmedKb));
    return connected == robots ? 0 : 1;
}
