// Memory of a ProcHandler whose child writes one line that never ends ('x'
// for ever, no line feed), sampled once a second, beside the same figures of
// a bare QProcess that only drains the same child (the floor).
//
//   bench_endlessline [SECONDS]     (default 30)
//
// Prints the resident size of this process at each sample for both sides.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include "agent/prochandler.h"

namespace {

const QString kShell = QStringLiteral("/bin/sh");
const QStringList kEndless{QStringLiteral("-c"), QStringLiteral("tr '\\000' x < /dev/zero")};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// CPU time of this process only, in milliseconds.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Runs `seconds` with the child started by `start`, sampling RSS each second.
QList<qint64> sample(int seconds, const std::function<void()> &start)
{
    QList<qint64> rss{statusKiB("VmRSS")};
    start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        rss << statusKiB("VmRSS");
        if (rss.size() > seconds)
            loop.quit();
    });
    tick.start(1000);
    loop.exec();
    return rss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 30;
    QTextStream out(stdout);

    // The floor: a QProcess that reads and throws away everything.
    QList<qint64> bare;
    double cpu = processCpuMs();
    {
        QProcess process;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [&process] { process.readAllStandardOutput(); });
        bare = sample(seconds, [&] { process.start(kShell, kEndless); });
        process.kill();
        process.waitForFinished();
    }
    const qint64 bareHwm = statusKiB("VmHWM");
    const double bareCpu = processCpuMs() - cpu;
    cpu = processCpuMs();

    QList<qint64> handler;
    qint64 logLines = 0;
    qint64 handlerHwm = 0;
    {
        ProcHandler h(nullptr, ProcHandler::Runner);
        QObject::connect(&h, &ProcHandler::receivedLog, &h, [&logLines] { ++logLines; });
        handler = sample(seconds, [&] { h.Start(kShell, kEndless); });
        handlerHwm = statusKiB("VmHWM");
        h.Kill();
    }
    const double handlerCpu = processCpuMs() - cpu;

    out << "second  bare-QProcess-RSS-KiB  ProcHandler-RSS-KiB\n";
    for (int i = 0; i < handler.size() && i < bare.size(); ++i)
        out << i << "  " << bare.at(i) << "  " << handler.at(i) << "\n";
    out << "ProcHandler growth over the run: " << (handler.last() - handler.first()) << " KiB; "
        << "bare QProcess: " << (bare.last() - bare.first()) << " KiB\n";
    out << "CPU time of this process: bare QProcess " << qRound(bareCpu) << " ms, ProcHandler " << qRound(handlerCpu)
        << " ms\n";
    out << "peak RSS (VmHWM) after the bare QProcess: " << bareHwm << " KiB; while the handler read: " << handlerHwm << " KiB; at the end: " << statusKiB("VmHWM")
        << " KiB; log lines emitted: " << logLines << "\n";
    return 0;
}
