// What the program costs while nothing happens: the real carrowvane-tray in
// its own Xvfb with a system tray (trayer), against the stand-ins with their
// robot log lines and agent heartbeats an hour apart, side by side with a bare
// Qt tray program (bench_idle_floor) and, when installed, tray programs users
// know. For each program and scenario, after start-up has settled: wake-ups
// per second (context switches summed over all its threads, from
// /proc/PID/task/*/status) and CPU milliseconds per minute (run time of all
// its threads, /proc/PID/task/*/schedstat) over a window of WINDOW seconds.
//
//   bench_idle [ROUNDS] [--window S] [--wm] [--program PATH] [--only NAMES]
//
// Scenarios of carrowvane-tray, each in a fresh HOME:
//   hidden      first start (nothing stored), the console closed with its
//               title bar's close button
//   autostart   "--auto-start" with Acme and Invoice Bot stored: signed in,
//               the robot connected, the console closed
//   inactive    the same with the console left open and another window
//               (xmessage) given the focus
//   flood       "--auto-start", the console closed, then the robot writes
//               50,000 log lines as fast as the pipe takes them and goes quiet:
//               does the program go back to sleep?
// plus "floor" (bench_idle_floor) and the peers found on PATH (keepassxc with
// its tray icon on). Rounds run every program in turn, so the machine's load
// falls on all of them alike; medians over the rounds are reported.
//
// --wm adds openbox (a window manager): the console is then activated when it
// opens, and "inactive" activates the other window through the window manager.
// --program measures another build of carrowvane-tray (before and after).
// --only hidden,floor runs those alone.
//
// "Settled" means: at least 3 s after the last action, no idle thread of a
// thread pool left (they end 30 s after their last job, each with a wake-up),
// and less than 1 ms of CPU in the last second (at most 60 s in all).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "benchcommon.h"

namespace {

const QString kHost = QStringLiteral("acme.carrowvane.cloud");
const QString kIdentity = QStringLiteral("demo@carrowvane.cloud");
const QString kPassword = QStringLiteral("carrowvane");
const QString kRobotId = QStringLiteral("6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01");
const QString kRobotName = QStringLiteral("Invoice Bot");
const QString kConsoleTitle = QStringLiteral("Carrowvane Connect");
constexpr int kFloodLines = 50000;

// ---------------------------------------------------------------------------
// What a process costs: its threads' context switches and run time
// ---------------------------------------------------------------------------

struct Task
{
    qint64 switches = 0;
    qint64 cpuNs = 0;
    QString name;
};

using Tasks = std::map<qint64, Task>;

QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Tasks sampleTasks(qint64 pid)
{
    Tasks tasks;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList tids = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tids) {
        Task task;
        const QList<QByteArray> lines = readProc(dir + QLatin1Char('/') + tid + QStringLiteral("/status")).split('\n');
        bool seen = false;
        for (const QByteArray &line : lines) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
                task.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
                seen = true;
            }
        }
        if (!seen)
            continue;   // gone meanwhile
        task.cpuNs = readProc(dir + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
        task.name = QString::fromUtf8(readProc(dir + QLatin1Char('/') + tid + QStringLiteral("/comm"))).trimmed();
        tasks[tid.toLongLong()] = task;
    }
    return tasks;
}

qint64 cpuNsOf(qint64 pid)
{
    qint64 sum = 0;
    for (const auto &entry : sampleTasks(pid))
        sum += entry.second.cpuNs;
    return sum;
}

struct Cost
{
    double wakeupsPerS = 0;
    double cpuMsPerMin = 0;
    QString busiest;   // thread names with their share of the wake-ups
};

// Runs events while waiting, so QProcess notices its children.
void pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ::usleep(20000);
    }
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs, int stepMs = 100)
{
    return bench::waitFor(condition, timeoutMs, stepMs);
}

// Every second a sample, so a thread that ends in the window loses at most a
// second of its count; a thread that starts in it counts from its first sample.
Cost measure(qint64 pid, int seconds)
{
    Tasks first = sampleTasks(pid);
    Tasks last = first;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        pause(int(qMin<qint64>(1000, qint64(seconds) * 1000 - clock.elapsed())));
        for (const auto &entry : sampleTasks(pid)) {
            if (!first.count(entry.first))
                first[entry.first] = Task{0, 0, entry.second.name};
            last[entry.first] = entry.second;
        }
    }
    const double elapsed = double(clock.elapsed()) / 1000.0;
    qint64 switches = 0, cpu = 0;
    QMap<QString, qint64> byName;
    for (const auto &entry : last) {
        const Task &from = first[entry.first];
        const qint64 s = entry.second.switches - from.switches;
        switches += s;
        cpu += entry.second.cpuNs - from.cpuNs;
        if (s > 0)
            byName[entry.second.name] += s;
    }
    Cost cost;
    cost.wakeupsPerS = double(switches) / elapsed;
    cost.cpuMsPerMin = double(cpu) / 1e6 * 60.0 / elapsed;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        cost.busiest += QStringLiteral("%1 %2, ").arg(it.key()).arg(it.value());
    cost.busiest.chop(2);
    return cost;
}

bool hasPooledThreads(qint64 pid)
{
    for (const auto &entry : sampleTasks(pid)) {
        if (entry.second.name.startsWith(QLatin1String("Thread (pooled)")))
            return true;
    }
    return false;
}

void settle(qint64 pid)
{
    pause(3000);
    waitFor([pid] { return !hasPooledThreads(pid); }, 45000, 500);
    waitFor(
        [pid] {
            const qint64 before = cpuNsOf(pid);
            pause(1000);
            return cpuNsOf(pid) - before < 1000000;
        },
        15000, 0);
}

// ---------------------------------------------------------------------------
// The desktop: Xvfb, trayer, optionally openbox; X clients run in it
// ---------------------------------------------------------------------------

class Desktop
{
public:
    bool start(bool withWindowManager)
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));   // no desktop of the caller's
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("SESSION_MANAGER"));

        auto *xvfb = spawn(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                    QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                    QStringLiteral("tcp")});
        QByteArray display;
        if (!waitFor([&] {
                display += xvfb->readAllStandardOutput();
                return display.contains('\n');
            }, 10000, 20))
            return false;
        m_env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));

        // A tray that has only just come up now and then fails to open the display: try again.
        for (int attempt = 0; attempt < 3 && !trayShown(); ++attempt) {
            QProcess *tray = spawn(QStringLiteral("trayer"),
                                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                                    QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--transparent"),
                                    QStringLiteral("false")});
            waitFor([&] { return trayShown() || tray->state() == QProcess::NotRunning; }, 10000);
        }
        if (!trayShown())
            return false;
        if (withWindowManager) {
            spawn(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            if (!waitFor([this] { return run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                                         QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                             .contains("window id"); },
                         30000))
                return false;
        }
        return true;
    }

    ~Desktop()
    {
        // The window manager and the tray before the X server.
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(3000))
                (*it)->kill();
            (*it)->waitForFinished(3000);
        }
    }

    QProcessEnvironment environment() const { return m_env; }

    QProcess *spawn(const QString &program, const QStringList &args)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_env);
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, args);
        process->waitForStarted(10000);
        m_children.push_back(std::move(process));
        return m_children.back().get();
    }

    QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(program, args);
        process.waitForFinished(30000);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }

    QList<qulonglong> search(const QStringList &criteria) const
    {
        QList<qulonglong> ids;
        const QByteArray out = run(QStringLiteral("xdotool"),
                                   QStringList{QStringLiteral("search"), QStringLiteral("--all"),
                                               QStringLiteral("--onlyvisible")} + criteria);
        for (const QByteArray &line : out.split('\n')) {
            if (!line.trimmed().isEmpty())
                ids << line.trimmed().toULongLong();
        }
        return ids;
    }

    qulonglong consoleOf(qint64 pid) const
    {
        const QList<qulonglong> ids = search({QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                              QStringLiteral("^%1$").arg(kConsoleTitle)});
        return ids.isEmpty() ? 0 : ids.first();
    }

    QRect geometry(qulonglong window) const
    {
        int x = 0, y = 0, w = 0, h = 0;
        const QByteArray out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                                QStringLiteral("--shell"), QString::number(window)});
        for (const QByteArray &line : out.split('\n')) {
            const int v = line.mid(line.indexOf('=') + 1).toInt();
            if (line.startsWith("X="))
                x = v;
            else if (line.startsWith("Y="))
                y = v;
            else if (line.startsWith("WIDTH="))
                w = v;
            else if (line.startsWith("HEIGHT="))
                h = v;
        }
        return QRect(x, y, w, h);
    }

    // The tray's panel; an empty one is a sliver a couple of pixels wide.
    bool trayShown() const
    {
        return !m_env.value(QStringLiteral("DISPLAY")).isEmpty()
            && !search({QStringLiteral("--class"), QStringLiteral("trayer")}).isEmpty();
    }

    int trayWidth() const
    {
        const QList<qulonglong> panels = search({QStringLiteral("--name"), QStringLiteral("^panel$")});
        return panels.isEmpty() ? 0 : geometry(panels.first()).width();
    }

    void click(const QPoint &at) const
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    qulonglong activeWindow() const
    {
        const QByteArray out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        const int hash = out.indexOf('#');
        return hash < 0 ? 0 : out.mid(hash + 1).trimmed().toULongLong(nullptr, 16);
    }

private:
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_children;
};

// ---------------------------------------------------------------------------
// One program under measurement
// ---------------------------------------------------------------------------

class Subject
{
public:
    Subject(Desktop &desktop, bool withWindowManager)
        : m_desktop(desktop)
        , m_wm(withWindowManager)
    {
        QDir(m_home.path()).mkpath(QStringLiteral("AppData/Local/Carrowvane"));
        QDir(m_home.path()).mkpath(QStringLiteral(".run"));
        QFile::setPermissions(m_home.path() + QStringLiteral("/.run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = desktop.environment();
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/.local/share"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/.cache"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path() + QStringLiteral("/.run"));
        m_env.insert(QStringLiteral("CARROWVANE_INSTANCE_KEY"),
                     QStringLiteral("cv-bench-idle-%1-%2").arg(::getpid()).arg(++s_count));
        m_env.insert(QStringLiteral("CARROWVANE_SIM_RUNTIME_DIR"), runtimeDir());
        // Quiet stand-ins: a robot log line and an agent heartbeat an hour apart.
        m_env.insert(QStringLiteral("CARROWVANE_SIM_LOG_INTERVAL_MS"), QStringLiteral("3600000"));
        m_env.insert(QStringLiteral("CARROWVANE_SIM_HEARTBEAT_MS"), QStringLiteral("3600000"));
        for (const char *name : {"CARROWVANE_SIM_CLOUD", "CARROWVANE_SIM_SCRIPT", "CARROWVANE_SIM_FLOOD",
                                 "CARROWVANE_SIM_CHAOS", "CARROWVANE_CLOUD_DOMAIN"})
            m_env.remove(QString::fromLatin1(name));
    }

    ~Subject()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
        for (QProcess *other : std::as_const(m_others)) {
            other->kill();
            other->waitForFinished(3000);
            delete other;
        }
    }

    QString home() const { return m_home.path(); }
    QString runtimeDir() const { return m_home.path() + QStringLiteral("/sim-runtime"); }
    qint64 pid() const { return m_process.processId(); }
    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }

    void storeAcmeWithRobot()
    {
        QFile file(m_home.path() + QStringLiteral("/AppData/Local/Carrowvane/credentials.yaml"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("credentials:\n  " + kHost.toUtf8() + ":\n    identity: " + kIdentity.toUtf8()
                   + "\n    password: " + kPassword.toUtf8().toBase64()
                   + "\n    connected_at: 2024-07-01T09:15:42.123Z\n    robots:\n      - " + kRobotId.toUtf8()
                   + "\n    vaults: {}\n");
    }

    bool start(const QString &program, const QStringList &args)
    {
        m_process.setProcessEnvironment(m_env);
        m_process.setWorkingDirectory(m_home.path());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(m_home.path() + QStringLiteral("/stderr.log"));
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    qulonglong waitForConsole() const
    {
        qulonglong window = 0;
        waitFor([&] { return (window = m_desktop.consoleOf(pid())) != 0 || !running(); }, 30000);
        return window;
    }

    // The title bar's close button, from the window's top-right corner.
    bool closeConsole(qulonglong window) const
    {
        const QRect r = m_desktop.geometry(window);
        m_desktop.click(QPoint(r.right() + 1 - 27, r.top() + 28));
        return waitFor([&] { return m_desktop.consoleOf(pid()) == 0; }, 10000);
    }

    // A stand-in runner keeps a lock file locked for every robot it has connected.
    bool robotHeld() const
    {
        const QString file = runtimeDir() + QStringLiteral("/%1_%2.lock").arg(kHost, kRobotId);
        if (!QFile::exists(file))
            return false;
        int code = 0;
        m_desktop.run(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("99"), file,
                                                 QStringLiteral("true")},
                      &code);
        return code == 99;
    }

    // Another program's window, given the focus.
    bool focusAnotherWindow()
    {
        auto *other = new QProcess;
        other->setProcessEnvironment(m_env);
        other->start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+40+560"),
                                                  QStringLiteral("another program's window")});
        m_others << other;
        qulonglong window = 0;
        waitFor([&] {
            const QList<qulonglong> ids = m_desktop.search({QStringLiteral("--classname"), QStringLiteral("xmessage")});
            window = ids.isEmpty() ? 0 : ids.first();
            return window != 0;
        }, 10000);
        if (!window)
            return false;
        const QString id = QString::number(window);
        if (m_wm) {
            m_desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            return waitFor([&] { return m_desktop.activeWindow() == window; }, 10000);
        }
        m_desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        return true;
    }

private:
    Desktop &m_desktop;
    bool m_wm;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_process;
    QList<QProcess *> m_others;
    static inline int s_count = 0;
};

// A runner (and agent) script: the sign-in and selection handshake,
// "connected", a wait until the console is closed, then the flood, then quiet
// while connected. Markers tell where the runner is.
QString writeFloodScript(const QString &home)
{
    const QString path = home + QStringLiteral("/flood.script");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QByteArray id = kRobotId.toUtf8();
    const QByteArray name = kRobotName.toUtf8();
    const QByteArray h = home.toUtf8();
    QByteArray text;
    text += R"(out {"status":"connecting","level":"info","msg":"Connecting","time":"2024-07-01 12:00:00.000"}\n)" "\n";
    text += R"(out {"status":"waiting_input","level":"info","msg":"Password","time":"2024-07-01 12:00:00.000"}\n)" "\n";
    text += "expect " + kPassword.toUtf8() + "\n";
    text += R"(out {"status":"logged_in","workspace":"Acme","msg":"Signed in to Acme","time":"2024-07-01 12:00:00.000"}\n)" "\n";
    text += R"(out {"status":"waiting_selection","msg":"Select a robot","time":"2024-07-01 12:00:00.000","items":[{"id":")"
            + id + R"(","name":")" + name + R"("}]}\n)" "\n";
    text += "expect " + id + "\n";
    text += R"(out {"status":"connected","level":"info","msg":"Robot Invoice Bot connected","time":"2024-07-01 12:00:00.000"}\n)" "\n";
    text += "pid " + h + "/connected\n";
    text += "wait " + h + "/console-closed\n";
    text += "pid " + h + "/flood-start\n";
    text += "out ";
    for (int i = 1; i <= kFloodLines; ++i) {
        text += R"({"level":"info","msg":")" + name + " line " + QByteArray::number(i) + " of "
                + QByteArray::number(kFloodLines) + R"(: record processed","time":"2024-07-01 12:00:01.000"}\n)";
    }
    text += "\npid " + h + "/flood-end\nhang\n";
    return file.write(text) == text.size() ? path : QString();
}

struct Outcome
{
    bool ok = false;
    QString note;
    Cost cost;
};

Outcome fail(const QString &why)
{
    Outcome o;
    o.note = why;
    return o;
}

Outcome runCarrowvane(Desktop &desktop, bool wm, const QString &program, const QString &scenario, int window)
{
    Subject subject(desktop, wm);
    QString script;
    if (scenario != QLatin1String("hidden"))
        subject.storeAcmeWithRobot();
    if (scenario == QLatin1String("flood")) {
        script = writeFloodScript(subject.home());
        if (script.isEmpty())
            return fail(QStringLiteral("cannot write the script"));
        subject.setEnv(QStringLiteral("CARROWVANE_SIM_SCRIPT"), script);
    }
    const QStringList args = scenario == QLatin1String("hidden") ? QStringList() : QStringList{QStringLiteral("--auto-start")};
    waitFor([&] { return desktop.trayWidth() < 16; }, 10000);   // the last program's icon has gone
    if (!subject.start(program, args))
        return fail(QStringLiteral("did not start"));
    const qulonglong console = subject.waitForConsole();
    if (!console)
        return fail(QStringLiteral("no console window"));

    Outcome outcome;
    if (scenario == QLatin1String("flood")) {
        // Closed before the robot writes: its log is then on no screen.
        if (!subject.closeConsole(console))
            return fail(QStringLiteral("the console did not close"));
        QFile cue(subject.home() + QStringLiteral("/console-closed"));
        if (!cue.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot cue the robot"));
    }
    if (!waitFor([&] { return desktop.trayWidth() >= 16; }, 30000))
        return fail(QStringLiteral("no tray icon"));

    if (scenario == QLatin1String("hidden")) {
        if (!subject.closeConsole(console))
            return fail(QStringLiteral("the console did not close"));
    } else if (scenario == QLatin1String("autostart") || scenario == QLatin1String("inactive")) {
        if (!waitFor([&] { return subject.robotHeld(); }, 60000))
            return fail(QStringLiteral("the robot did not connect"));
        if (scenario == QLatin1String("autostart") && !subject.closeConsole(console))
            return fail(QStringLiteral("the console did not close"));
        if (scenario == QLatin1String("inactive") && !subject.focusAnotherWindow())
            return fail(QStringLiteral("the other window did not get the focus"));
    } else if (scenario == QLatin1String("flood")) {
        const QString home = subject.home();
        if (!waitFor([&] { return QFile::exists(home + QStringLiteral("/flood-start")); }, 60000))
            return fail(QStringLiteral("the robot did not connect"));
        const qint64 cpuBefore = cpuNsOf(subject.pid());
        if (!waitFor([&] { return QFile::exists(home + QStringLiteral("/flood-end")); }, 300000))
            return fail(QStringLiteral("the flood did not end"));
        // Until the program has read the rest of the pipe.
        waitFor(
            [&] {
                const qint64 before = cpuNsOf(subject.pid());
                pause(500);
                return cpuNsOf(subject.pid()) - before < 2000000;
            },
            120000, 0);
        outcome.note += QStringLiteral("flood %1 µs CPU per line")
                            .arg(double(cpuNsOf(subject.pid()) - cpuBefore) / 1000.0 / kFloodLines, 0, 'f', 2);
    }
    if (!subject.running())
        return fail(QStringLiteral("the program ended"));
    settle(subject.pid());
    outcome.cost = measure(subject.pid(), window);
    outcome.ok = subject.running();
    return outcome;
}

// keepassxc with its tray icon on and its window minimised to the tray.
void configureKeePassXC(Subject &subject)
{
    const QString dir = subject.home() + QStringLiteral("/.config/keepassxc");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/keepassxc.ini"));
    if (file.open(QIODevice::WriteOnly))
        file.write("[General]\nConfigVersion=2\nUpdateCheckMessageShown=true\n\n[GUI]\nShowTrayIcon=true\n"
                   "MinimizeToTray=true\nMinimizeOnStartup=true\nMinimizeOnClose=true\nCheckForUpdates=false\n");
}

Outcome runOther(Desktop &desktop, bool wm, const QString &program, const QStringList &args, int window)
{
    Subject subject(desktop, wm);
    if (QFileInfo(program).fileName() == QLatin1String("keepassxc"))
        configureKeePassXC(subject);
    waitFor([&] { return desktop.trayWidth() < 16; }, 10000);   // the last program's icon has gone
    if (!subject.start(program, args))
        return fail(QStringLiteral("did not start"));
    if (!waitFor([&] { return desktop.trayWidth() >= 16 || !subject.running(); }, 30000)
        || !subject.running())
        return fail(QStringLiteral("no tray icon"));
    settle(subject.pid());
    Outcome outcome;
    outcome.cost = measure(subject.pid(), window);
    outcome.ok = subject.running();
    return outcome;
}

struct Row
{
    QString name;
    std::function<Outcome()> run;
    std::vector<double> wakeups, cpu;
    QStringList notes;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    int window = 30;
    bool wm = false;
    const QString binDir = QCoreApplication::applicationDirPath();
    QString program = binDir + QStringLiteral("/carrowvane-tray");
    QStringList only;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--window") && i + 1 < args.size())
            window = qMax(1, args.at(++i).toInt());
        else if (a == QLatin1String("--wm"))
            wm = true;
        else if (a == QLatin1String("--program") && i + 1 < args.size())
            program = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--only") && i + 1 < args.size())
            only = args.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a.toInt() > 0)
            rounds = a.toInt();
        else {
            std::fprintf(stderr, "usage: bench_idle [ROUNDS] [--window S] [--wm] [--program PATH] [--only NAMES]\n");
            return 2;
        }
    }

    Desktop desktop;
    if (!desktop.start(wm)) {
        std::fprintf(stderr, "bench_idle: could not start Xvfb, trayer%s\n", wm ? " and openbox" : "");
        return 1;
    }

    std::vector<Row> rows;
    const QString floor = binDir + QStringLiteral("/bench_idle_floor");
    rows.push_back({QStringLiteral("floor"), [&] { return runOther(desktop, wm, floor, {}, window); }, {}, {}, {}});
    for (const char *scenario : {"hidden", "autostart", "inactive", "flood"}) {
        const QString name = QString::fromLatin1(scenario);
        rows.push_back({name, [&, name] { return runCarrowvane(desktop, wm, program, name, window); }, {}, {}, {}});
    }
    for (const char *peer : {"keepassxc", "syncthingtray", "nextcloud"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(peer));
        if (!path.isEmpty())
            rows.push_back({QString::fromLatin1(peer), [&, path] { return runOther(desktop, wm, path, {}, window); },
                            {}, {}, {}});
    }
    if (!only.isEmpty()) {
        std::vector<Row> kept;
        for (Row &row : rows) {
            if (only.contains(row.name))
                kept.push_back(std::move(row));
        }
        rows = std::move(kept);
    }

    std::printf("bench_idle: %d rounds, %d s window, Xvfb + trayer%s; program %s\n", rounds, window,
                wm ? " + openbox" : "", qPrintable(program));
    for (int round = 1; round <= rounds; ++round) {
        for (Row &row : rows) {
            const Outcome o = row.run();
            if (!o.ok) {
                std::printf("  round %d %-10s failed: %s\n", round, qPrintable(row.name), qPrintable(o.note));
                row.notes << o.note;
                continue;
            }
            row.wakeups.push_back(o.cost.wakeupsPerS);
            row.cpu.push_back(o.cost.cpuMsPerMin);
            std::printf("  round %d %-10s %7.2f wake-ups/s %8.2f ms CPU/min   [%s]%s%s\n", round, qPrintable(row.name),
                        o.cost.wakeupsPerS, o.cost.cpuMsPerMin, qPrintable(o.cost.busiest),
                        o.note.isEmpty() ? "" : "  ", qPrintable(o.note));
            std::fflush(stdout);
        }
    }

    double floorWakeups = 0;
    for (const Row &row : rows) {
        if (row.name == QLatin1String("floor") && !row.wakeups.empty())
            floorWakeups = bench::median(row.wakeups);
    }
    std::printf("\n| Program / scenario | wake-ups/s (median, range) | CPU ms per minute (median, range) |\n|---|---:|---:|\n");
    for (const Row &row : rows) {
        if (row.wakeups.empty()) {
            std::printf("| %s | failed | failed |\n", qPrintable(row.name));
            continue;
        }
        const bench::Spread w = bench::spreadOf(row.wakeups);
        const bench::Spread c = bench::spreadOf(row.cpu);
        std::printf("| %s | %.2f (%.2f–%.2f) | %.2f (%.2f–%.2f) |\n", qPrintable(row.name), w.median, w.min, w.max,
                    c.median, c.min, c.max);
    }
    if (floorWakeups > 0)
        std::printf("(floor: %.3f wake-ups/s)\n", floorWakeups);
    return 0;
}
