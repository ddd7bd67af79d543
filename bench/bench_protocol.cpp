// How fast ProcHandler turns a flooding child's output into receivedLog
// signals, against a bare QProcess readLine loop over the same output.
//
//   bench_protocol [LINES] [ROUNDS]     (defaults: 200000 lines, 5 rounds)
//
// Both sides read the stand-in agent (carrowvane-agent beside this program)
// in flood mode: after the password it writes LINES JSON log lines as fast as
// it can and exits. Each round runs both sides once, alternately; the best
// round of each is reported.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <ctime>

#include "agent/prochandler.h"

namespace {

const QStringList kArgs{"connect", "-i", "demo@carrowvane.cloud", "-w", "acme.carrowvane.cloud",
                        "--stdin"};

struct Result {
    qint64 lines = 0;
    qint64 ms = 0;        // wall time, start to exit
    double cpuMs = 0;     // this process's CPU time over the same span
    double perSecond() const { return ms > 0 ? lines * 1000.0 / double(ms) : 0; }
    double cpuUsPerLine() const { return lines > 0 ? cpuMs * 1000.0 / double(lines) : 0; }
};

// CPU time of this process only: the child's own work is not counted, so the
// figure stays meaningful on a busy machine.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

QString agentPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("carrowvane-agent"));
}

Result runHandler()
{
    ProcHandler handler(nullptr, ProcHandler::Agent);
    handler.SetPassword(QStringLiteral("carrowvane"));
    Result r;
    QObject::connect(&handler, &ProcHandler::receivedLog, [&r](QString, QString, QString) {
        ++r.lines;
    });
    QEventLoop loop;
    QObject::connect(&handler, &ProcHandler::onExit, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    const double cpu = processCpuMs();
    timer.start();
    handler.Start(agentPath(), kArgs);
    loop.exec();
    r.ms = timer.elapsed();
    r.cpuMs = processCpuMs() - cpu;
    return r;
}

// The bare loop; with `parse`, each line is also parsed as JSON and its four
// texts read, which is the least any reader of this protocol does per line.
Result runBare(bool parse)
{
    QProcess process;
    Result r;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (!parse) {
                if (!line.isEmpty())
                    ++r.lines;
                continue;
            }
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString texts[] = {o.value(QLatin1String("level")).toString(),
                                     o.value(QLatin1String("msg")).toString(),
                                     o.value(QLatin1String("status")).toString(),
                                     o.value(QLatin1String("time")).toString()};
            if (!texts[1].isEmpty())
                ++r.lines;
        }
    });
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    const double cpu = processCpuMs();
    timer.start();
    process.start(agentPath(), kArgs, QIODevice::ReadWrite);
    process.write("carrowvane\n");
    loop.exec();
    r.ms = timer.elapsed();
    r.cpuMs = processCpuMs() - cpu;
    // The bare loops count the prompt line, which the handler does not log.
    --r.lines;
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 200000;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 5;
    if (lines <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_protocol [LINES] [ROUNDS]\n");
        return 2;
    }
    if (!QFile::exists(agentPath())) {
        std::fprintf(stderr, "bench_protocol: %s not found\n", qPrintable(agentPath()));
        return 2;
    }
    qputenv("CARROWVANE_SIM_FLOOD", QByteArray::number(lines));
    qunsetenv("CARROWVANE_SIM_CLOUD");
    qunsetenv("CARROWVANE_SIM_SCRIPT");

    QTextStream out(stdout);
    out << "bench_protocol: " << lines << " lines per run, " << rounds << " rounds, "
        << QSysInfo::prettyProductName() << ", " << QSysInfo::currentCpuArchitecture() << "\n";
    struct Leg {
        const char *name;
        std::function<Result()> run;
        double bestWall = 0;   // lines/s
        double bestCpu = 0;    // us/line
    };
    Leg legs[] = {
        {"ProcHandler", runHandler},
        {"bare readLine", [] { return runBare(false); }},
        {"bare readLine + JSON parse", [] { return runBare(true); }},
    };
    for (int round = 1; round <= rounds; ++round) {
        out << "round " << round << ":";
        for (Leg &leg : legs) {
            const Result r = leg.run();
            out << QStringLiteral(" %1 %2 ms (%3 lines/s, CPU %4 us/line);")
                       .arg(QLatin1String(leg.name)).arg(r.ms).arg(qint64(r.perSecond()))
                       .arg(r.cpuUsPerLine(), 0, 'f', 2);
            // "connecting" and "started" (the prompt, for the bare loops) precede the flood.
            if (r.lines != lines + 2) {
                out.flush();
                std::fprintf(stderr, "\nbench_protocol: %s saw %lld lines\n", leg.name,
                             static_cast<long long>(r.lines));
                return 1;
            }
            leg.bestWall = std::max(leg.bestWall, r.perSecond());
            leg.bestCpu = leg.bestCpu == 0 ? r.cpuUsPerLine() : std::min(leg.bestCpu, r.cpuUsPerLine());
        }
        out << "\n";
        out.flush();
    }
    out << "best of " << rounds << " rounds:\n";
    for (const Leg &leg : legs) {
        out << QStringLiteral("  %1: %2 lines/s wall, %3 us/line CPU; against ProcHandler: "
                              "wall x%4, CPU x%5 as fast\n")
                   .arg(QLatin1String(leg.name), -27)
                   .arg(qint64(leg.bestWall))
                   .arg(leg.bestCpu, 0, 'f', 2)
                   .arg(leg.bestWall / legs[0].bestWall, 0, 'f', 2)
                   .arg(legs[0].bestCpu / leg.bestCpu, 0, 'f', 2);
    }
    return 0;
}
