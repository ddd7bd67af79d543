#include "sim/chaos.h"

#include "sim/simcore.h"

#include <QByteArray>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace sim {

namespace {

enum class FaultKind { Exit, Crash, Garbage, Split, Stall, Flood, FailSignIn };

struct KindInfo {
    FaultKind kind;
    const char *name;
    int weight;
};

// How often each fault is picked, relative to the others.
constexpr KindInfo kKinds[] = {
    {FaultKind::Exit, "exit", 20},       {FaultKind::Crash, "crash", 5},
    {FaultKind::Garbage, "garbage", 25}, {FaultKind::Split, "split", 10},
    {FaultKind::Stall, "stall", 15},     {FaultKind::Flood, "flood", 15},
    {FaultKind::FailSignIn, "fail-sign-in", 10},
};

const char *pointName(ChaosPoint point)
{
    switch (point) {
    case ChaosPoint::Started: return "started";
    case ChaosPoint::AskedPassword: return "asked-password";
    case ChaosPoint::GotPassword: return "got-password";
    case ChaosPoint::Listed: return "listed";
    case ChaosPoint::GotSelection: return "got-selection";
    case ChaosPoint::Connected: return "connected";
    case ChaosPoint::Running: return "running";
    }
    return "?";
}

const char *kindName(FaultKind kind)
{
    for (const KindInfo &info : kKinds) {
        if (info.kind == kind)
            return info.name;
    }
    return "?";
}

struct Fault {
    FaultKind kind;
    ChaosPoint point;
    int value = 0;        // exit code, stall ms, flood lines, garbage lines
    int runningTick = 0;  // at Running: the how-many-th line it strikes at
    bool done = false;
};

struct Plan {
    std::vector<Fault> faults;
    int splitPieces = 0;       // 0: lines go out whole
    int splitPauseMs = 0;
    int runningTicks = 0;
    std::mt19937_64 rng;
    std::string logPath;
    std::string program;
};

Plan &plan()
{
    static Plan p;
    return p;
}

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64: spreads a seed and a process id over the whole state
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

int uniform(std::mt19937_64 &rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

void appendLog(const std::string &text)
{
    const std::string &path = plan().logPath;
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line: lines of concurrent runs never interleave.
    const std::string line = text + "\n";
    ssize_t n;
    do {
        n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
}

std::string randomText(std::mt19937_64 &rng, size_t length, int lo, int hi)
{
    std::string s;
    s.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char c = char(uniform(rng, lo, hi));
        if (c == '\n')
            c = ' ';
        s.push_back(c);
    }
    return s;
}

// One line that no reader of the protocol can take as a message, or one
// that is JSON of the wrong shape. Always ends with a line feed: a missing
// one would glue the garbage to the next real message.
std::string garbageLine(std::mt19937_64 &rng)
{
    const std::string time = timeText().toStdString();
    switch (uniform(rng, 0, 9)) {
    case 0:
        return "this is no JSON {{{ " + randomText(rng, size_t(uniform(rng, 1, 120)), 32, 126) + "\n";
    case 1:   // any bytes at all
        return randomText(rng, size_t(uniform(rng, 1, 300)), 1, 255) + "\n";
    case 2:   // a message whose text is not UTF-8
        return R"({"level":"info","msg":"bad bytes )" + std::string("\xff\xfe\xc0\x80\xed\xa0\x80 \xf8\x88")
               + R"(","time":")" + time + "\"}\n";
    case 3:
        return "[]\n";
    case 4:
        return "{}\n";
    case 5:   // a huge line that is no JSON
        return std::string(size_t(uniform(rng, 256 * 1024, 2 * 1024 * 1024)), 'x') + "\n";
    case 6:   // a huge log message
        return R"({"level":"info","msg":")" + std::string(size_t(uniform(rng, 16 * 1024, 256 * 1024)), 'y')
               + R"(","time":")" + time + "\"}\n";
    case 7:   // JSON of the wrong types
        return R"({"status":42,"level":null,"msg":[1,2,3],"time":{"a":1},"items":"none"})" "\n";
    case 8:   // NUL and control characters
        return std::string("\0\x01\x02\x1b[31mred\x1b[0m\r\t\x7f", 17) + "\n";
    default:  // a message cut off in the middle
        return R"({"level":"info","msg":"cut off in the mid)" "\n";
    }
}

[[noreturn]] void exitNow(int code)
{
    ::_exit(code);
}

void apply(Fault &fault)
{
    fault.done = true;
    appendLog("fired pid=" + std::to_string(::getpid()) + " fault=" + kindName(fault.kind) + "@"
              + pointName(fault.point));
    Plan &p = plan();
    switch (fault.kind) {
    case FaultKind::Exit:
        exitNow(fault.value);
    case FaultKind::Crash:
        ::kill(::getpid(), SIGKILL);
        exitNow(137);
    case FaultKind::Garbage:
        for (int i = 0; i < fault.value; ++i)
            chaosWriteLine(garbageLine(p.rng));
        break;
    case FaultKind::Stall:
        QThread::msleep(ulong(fault.value));
        break;
    case FaultKind::Flood:
        flood(fault.value, QStringLiteral("Chaos burst"));
        break;
    case FaultKind::Split:
    case FaultKind::FailSignIn:
        break;   // act through chaosWriteLine and chaosFailsSignIn
    }
}

std::vector<ChaosPoint> pointsOf(const std::string &program)
{
    if (program == "agent")
        return {ChaosPoint::Started, ChaosPoint::AskedPassword, ChaosPoint::GotPassword,
                ChaosPoint::Connected, ChaosPoint::Running};
    return {ChaosPoint::Started,      ChaosPoint::AskedPassword, ChaosPoint::GotPassword,
            ChaosPoint::Listed,       ChaosPoint::GotSelection,  ChaosPoint::Connected,
            ChaosPoint::Running};
}

// CARROWVANE_SIM_CHAOS_FAULTS: a comma-separated list of fault names that
// may be picked; unset or empty: all of them.
std::vector<KindInfo> allowedKinds()
{
    const QByteArray only = qgetenv("CARROWVANE_SIM_CHAOS_FAULTS").trimmed();
    std::vector<KindInfo> kinds;
    for (const KindInfo &info : kKinds) {
        if (only.isEmpty() || only.split(',').contains(QByteArray(info.name)))
            kinds.push_back(info);
    }
    return kinds;
}

Fault pickFault(Plan &p, const std::vector<KindInfo> &kinds)
{
    int total = 0;
    for (const KindInfo &info : kinds)
        total += info.weight;
    int roll = uniform(p.rng, 0, total - 1);
    FaultKind kind = kinds.front().kind;
    for (const KindInfo &info : kinds) {
        if (roll < info.weight) {
            kind = info.kind;
            break;
        }
        roll -= info.weight;
    }

    const std::vector<ChaosPoint> points = pointsOf(p.program);
    Fault f{kind, points[size_t(uniform(p.rng, 0, int(points.size()) - 1))]};
    switch (kind) {
    case FaultKind::Exit: {
        static const int codes[] = {0, 1, 2, 3, 4, 5, 9, 70};
        f.value = codes[uniform(p.rng, 0, int(std::size(codes)) - 1)];
        break;
    }
    case FaultKind::Garbage:
        f.value = uniform(p.rng, 1, 3);
        break;
    case FaultKind::Stall:
        f.value = uniform(p.rng, 200, 3000);
        break;
    case FaultKind::Flood:
        f.value = uniform(p.rng, 200, 20000);
        break;
    case FaultKind::Split:
        f.point = ChaosPoint::Started;
        break;
    case FaultKind::FailSignIn:
        f.point = ChaosPoint::GotPassword;
        break;
    case FaultKind::Crash:
        break;
    }
    if (f.point == ChaosPoint::Running)
        f.runningTick = uniform(p.rng, 1, 4);
    return f;
}

std::string describe(const Fault &f)
{
    std::string text = std::string(kindName(f.kind)) + "@" + pointName(f.point);
    switch (f.kind) {
    case FaultKind::Exit: text += ":code=" + std::to_string(f.value); break;
    case FaultKind::Garbage: text += ":lines=" + std::to_string(f.value); break;
    case FaultKind::Stall: text += ":ms=" + std::to_string(f.value); break;
    case FaultKind::Flood: text += ":lines=" + std::to_string(f.value); break;
    default: break;
    }
    if (f.point == ChaosPoint::Running)
        text += ":tick=" + std::to_string(f.runningTick);
    return text;
}

} // namespace

void chaosInit(const char *program, const QString &host)
{
    Plan &p = plan();
    p.program = program;
    p.logPath = qgetenv("CARROWVANE_SIM_CHAOS_LOG").toStdString();

    bool ok = false;
    const QByteArray setting = qgetenv("CARROWVANE_SIM_CHAOS").trimmed();
    double probability = setting.toDouble(&ok);
    probability = ok ? std::clamp(probability, 0.0, 1.0) : 0.0;

    bool seeded = false;
    const std::uint64_t base = qgetenv("CARROWVANE_SIM_CHAOS_SEED").trimmed().toULongLong(&seeded, 0);
    std::uint64_t seed = 0;
    if (seeded) {
        seed = mix(base ^ mix(std::uint64_t(::getpid())));
    } else if (probability > 0) {
        std::random_device device;
        seed = (std::uint64_t(device()) << 32) ^ device();
    }
    p.rng.seed(seed);

    const std::vector<KindInfo> kinds = allowedKinds();
    if (probability > 0 && !kinds.empty()
        && std::uniform_real_distribution<double>(0.0, 1.0)(p.rng) < probability) {
        const int count = 1 + (uniform(p.rng, 0, 99) < 40) + (uniform(p.rng, 0, 99) < 15);
        for (int i = 0; i < count; ++i) {
            const Fault f = pickFault(p, kinds);
            if (f.kind == FaultKind::Split) {
                p.splitPieces = uniform(p.rng, 2, 6);
                p.splitPauseMs = uniform(p.rng, 1, 40);
            }
            p.faults.push_back(f);
        }
        // In the order they strike: by protocol point, and faults while running by
        // their tick, so the plan's first fault is the first to fire.
        std::stable_sort(p.faults.begin(), p.faults.end(), [](const Fault &a, const Fault &b) {
            return std::make_pair(int(a.point), a.runningTick) < std::make_pair(int(b.point), b.runningTick);
        });
    }

    std::string faults;
    for (const Fault &f : p.faults)
        faults += (faults.empty() ? "" : ";") + describe(f);
    char seedText[32];
    std::snprintf(seedText, sizeof seedText, "0x%016llx", static_cast<unsigned long long>(seed));
    appendLog("plan pid=" + std::to_string(::getpid()) + " program=" + p.program + " host="
              + host.toStdString() + " seed=" + seedText + " faults=" + (faults.empty() ? "none" : faults));
}

void chaosAt(ChaosPoint point)
{
    Plan &p = plan();
    if (p.faults.empty())
        return;
    if (point == ChaosPoint::Running)
        ++p.runningTicks;
    for (Fault &f : p.faults) {
        if (f.done || f.point != point)
            continue;
        if (point == ChaosPoint::Running && f.runningTick != p.runningTicks)
            continue;
        apply(f);
    }
}

bool chaosFailsSignIn()
{
    for (Fault &f : plan().faults) {
        if (f.kind == FaultKind::FailSignIn) {
            if (!f.done)
                apply(f);
            return true;
        }
    }
    return false;
}

void chaosWriteLine(const std::string &line)
{
    Plan &p = plan();
    if (p.splitPieces < 2 || line.size() < 2) {
        writeRaw(line);
        return;
    }
    // Cut points at random, so a piece may end inside a multi-byte character.
    std::vector<size_t> cuts;
    for (int i = 1; i < p.splitPieces; ++i)
        cuts.push_back(size_t(uniform(p.rng, 1, int(line.size() - 1))));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t from = 0;
    for (const size_t cut : cuts) {
        writeRaw(line.substr(from, cut - from));
        QThread::msleep(ulong(p.splitPauseMs));
        from = cut;
    }
    writeRaw(line.substr(from));
}

} // namespace sim
