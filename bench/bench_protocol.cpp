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
#include <QProcess>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "prochandler.h"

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

Result runBare()
{
    QProcess process;
    Result r;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (!line.isEmpty())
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
    // The prompt line is not a log line for the handler; count alike.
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
    Result bestHandler, bestBare;
    double bestHandlerCpu = 0, bestBareCpu = 0;
    for (int round = 1; round <= rounds; ++round) {
        const Result h = runHandler();
        const Result b = runBare();
        out << QStringLiteral("round %1: ProcHandler %2 lines in %3 ms (%4 lines/s, CPU %5 us/line); "
                              "bare readLine %6 lines in %7 ms (%8 lines/s, CPU %9 us/line)\n")
                   .arg(round)
                   .arg(h.lines).arg(h.ms).arg(qint64(h.perSecond())).arg(h.cpuUsPerLine(), 0, 'f', 2)
                   .arg(b.lines).arg(b.ms).arg(qint64(b.perSecond())).arg(b.cpuUsPerLine(), 0, 'f', 2);
        out.flush();
        if (h.lines != lines + 2 || b.lines != lines + 2) {
            // connecting and started precede the flood
            std::fprintf(stderr, "bench_protocol: lines lost\n");
            return 1;
        }
        if (bestHandler.ms == 0 || h.ms < bestHandler.ms)
            bestHandler = h;
        if (bestBare.ms == 0 || b.ms < bestBare.ms)
            bestBare = b;
        if (bestHandlerCpu == 0 || h.cpuUsPerLine() < bestHandlerCpu)
            bestHandlerCpu = h.cpuUsPerLine();
        if (bestBareCpu == 0 || b.cpuUsPerLine() < bestBareCpu)
            bestBareCpu = b.cpuUsPerLine();
    }
    out << QStringLiteral("best wall: ProcHandler %1 lines/s, bare readLine %2 lines/s, ratio %3\n")
               .arg(qint64(bestHandler.perSecond()))
               .arg(qint64(bestBare.perSecond()))
               .arg(bestBare.perSecond() / bestHandler.perSecond(), 0, 'f', 2);
    out << QStringLiteral("best CPU: ProcHandler %1 us/line, bare readLine %2 us/line, ratio %3\n")
               .arg(bestHandlerCpu, 0, 'f', 2)
               .arg(bestBareCpu, 0, 'f', 2)
               .arg(bestHandlerCpu / bestBareCpu, 0, 'f', 2);
    return 0;
}
