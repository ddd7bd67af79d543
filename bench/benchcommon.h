#pragma once
// Small helpers shared by the whole-program benchmarks: one clock for every
// process, order statistics, memory figures of this process, and a run inside
// a throwaway HOME so a benchmark never touches the real user's files.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// CLOCK_MONOTONIC is one clock for every process of the machine, so a parent
// can compare its own reading with one its child reports.
inline qint64 monotonicNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double pos = q * double(values.size() - 1);
    const size_t lo = size_t(pos);
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (pos - double(lo));
}

inline double median(const std::vector<double> &values) { return quantile(values, 0.5); }

struct Spread
{
    double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
};

inline Spread spreadOf(const std::vector<double> &values)
{
    Spread s;
    if (values.empty())
        return s;
    s.median = quantile(values, 0.5);
    s.q1 = quantile(values, 0.25);
    s.q3 = quantile(values, 0.75);
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    return s;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM", ...), or -1.
inline long procStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Runs events until `done` holds or `timeoutMs` passes; `stepMs` spaces out
// the checks of a condition that is costly to ask. Objects let go with
// deleteLater() go as in the program's event loop (processEvents() outside
// one never deletes them, and they would count in every figure).
inline bool waitFor(const std::function<bool()> &done, int timeoutMs, int stepMs = 0)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        const qint64 next = clock.elapsed() + stepMs;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (clock.elapsed() < next) {
            ::usleep(10000);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (stepMs <= 0 && !done())
            ::usleep(500);
    }
    return true;
}

// Runs this same program again inside a throwaway HOME (with the program's
// data folder made) and returns its exit code; returns -1 in the copy that
// is already inside one, which then goes on with the benchmark. Call before
// any QCoreApplication exists.
inline int rerunInThrowawayHome(char *argv[], const char *platform)
{
    if (qEnvironmentVariableIsSet("CV_BENCH_HOME"))
        return -1;
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    QDir(home.path()).mkpath(QStringLiteral("AppData/Local/Carrowvane"));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("CV_BENCH_HOME", QFile::encodeName(home.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/run")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/sim")));
    qputenv("CARROWVANE_INSTANCE_KEY", QByteArray("cv-bench-") + QByteArray::number(::getpid()));
    if (platform && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", platform);
    qunsetenv("CARROWVANE_SIM_CLOUD");
    qunsetenv("CARROWVANE_SIM_SCRIPT");
    qunsetenv("CARROWVANE_SIM_FLOOD");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv("/proc/self/exe", argv);
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace bench
