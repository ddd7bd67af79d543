// Start-up time of the console with 20 stored workspaces, against a bare
// QApplication that shows an empty QDialog. Whole processes: the clock runs
// from just before the process is spawned until its window is on screen.
//
//   bench_startup [ROUNDS] [--xvfb] [--against OTHER]     (default 15 rounds)
//
// In-process harness (this program started again with "--child MODE"); each
// reports, on one clock shared by every process (CLOCK_MONOTONIC), when its
// main() began, its QApplication existed, its window was built, and when the
// window had been exposed and painted:
//   baseline  QApplication + an empty QDialog shown
//   label     the same with one QLabel: the least a window showing text
//             costs (the font system starts)
//   console   the console's model and window as the tray makes them (the
//             20 workspaces restored, the window shown)
//   program   what main() of carrowvane-tray does after the instance guard:
//             the Tray, which builds the console and the status window
// These run on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// With --xvfb the benchmark starts its own Xvfb and trayer (a system tray),
// runs the same children on the xcb platform and the real carrowvane-tray,
// and also times every process from the outside: until the X server reports
// the window mapped (MapNotify on the root window).
//
// With --against, OTHER is another build of this benchmark (say, of the code
// before a change): its console and program children run in the same rounds,
// against the same baseline, as "console@against" and "program@against".
//
// Rounds run the modes in turn (baseline, console, program, [tray binary]) so
// the machine's load falls on all of them alike; one unmeasured warm-up round
// comes first. The stored workspaces live in a throwaway HOME.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef CV_BENCH_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "benchcommon.h"
#include "benchconsole.h"
#include "store/peerwrites.h"
#include "tray/tray.h"

extern char **environ;

namespace {

const int kStoredWorkspaces = qEnvironmentVariableIsSet("CV_BENCH_WORKSPACES") ? qEnvironmentVariableIntValue("CV_BENCH_WORKSPACES") : 20;
const char kBaselineTitle[] = "bench_startup baseline";
const char kConsoleTitle[] = "Carrowvane Connect";

// ---------------------------------------------------------------------------
// Child side
// ---------------------------------------------------------------------------

void report(const char *what)
{
    std::printf("%s %lld\n", what, static_cast<long long>(bench::monotonicNs()));
    std::fflush(stdout);
}

// Reports "shown" once the watched window has been exposed and painted, after
// the event that did it has been handled (so the paint is complete).
class ShownWatcher : public QObject
{
public:
    QPointer<QWindow> target;
    bool exposed = false;
    bool painted = false;
    bool done = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (done)
            return false;
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            auto *window = static_cast<QWindow *>(watched);
            if (window->isExposed() && (!target || window == target))
                exposedWindows.append(window);
            check();
        } else if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (QWidget *top = widget->window(); top && top->windowHandle())
                paintedWindows.append(top->windowHandle());
            check();
        }
        return false;
    }

    void check()
    {
        if (done || !target)
            return;
        exposed = exposed || exposedWindows.contains(target);
        painted = painted || paintedWindows.contains(target);
        if (exposed && painted) {
            done = true;
            QMetaObject::invokeMethod(
                qApp, [] {
                    report("shown");
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
    }

private:
    QList<QPointer<QWindow>> exposedWindows;
    QList<QPointer<QWindow>> paintedWindows;
};

int childMain(int argc, char *argv[], const QByteArray &mode)
{
    report("main");
    if (mode == "program")
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication app(argc, argv);
    ShownWatcher watcher;
    app.installEventFilter(&watcher);
    report("app");

    std::unique_ptr<QDialog> baseline;
    std::unique_ptr<bench::Console> console;
    std::unique_ptr<Tray> tray;
    if (mode == "baseline" || mode == "label") {
        baseline = std::make_unique<QDialog>();
        baseline->setWindowTitle(QString::fromLatin1(kBaselineTitle));
        // The least a window that shows text costs: the font system starts.
        if (mode == "label")
            (new QLabel(QStringLiteral("Carrowvane"), baseline.get()))->move(10, 10);
        baseline->show();
        watcher.target = baseline->windowHandle();
    } else if (mode == "console") {
        console = std::make_unique<bench::Console>();
        watcher.target = console->window.windowHandle();
    } else if (mode == "program") {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        tray = std::make_unique<Tray>();
        tray->hide();
        watcher.target = tray->console() ? tray->console()->windowHandle() : nullptr;
    } else {
        return 2;
    }
    report("built");
    if (!watcher.target)
        return 3;
    watcher.check();
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(4); });
    return QApplication::exec();
}

// ---------------------------------------------------------------------------
// Driver side
// ---------------------------------------------------------------------------

struct Run
{
    bool ok = false;
    std::map<std::string, double> ms;   // milestone -> ms after spawn; "cpu" ms, "rss" MiB
};

// User and system time of a finished child: a figure the machine's load disturbs far less than wall time.
double cpuMs(const rusage &usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

pid_t spawn(const std::vector<std::string> &args, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

#ifdef CV_BENCH_HAVE_XCB
// Watches the X server for top-level windows being mapped.
class MapWatcher
{
public:
    bool open()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (!m_conn || xcb_connection_has_error(m_conn))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, screen->root, XCB_CW_EVENT_MASK, &mask);
        m_netWmName = atom("_NET_WM_NAME");
        xcb_flush(m_conn);
        return true;
    }

    ~MapWatcher()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    // Drops what happened before a run starts.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn))
            std::free(event);
    }

    // The moment a window titled `title` was mapped, or -1 after `timeoutMs`.
    qint64 waitForMap(const QByteArray &title, int timeoutMs)
    {
        const qint64 deadline = bench::monotonicNs() + qint64(timeoutMs) * 1000000;
        for (;;) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_conn);
            if (!event) {
                const qint64 left = (deadline - bench::monotonicNs()) / 1000000;
                if (left <= 0 || xcb_connection_has_error(m_conn))
                    return -1;
                pollfd pfd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
                ::poll(&pfd, 1, int(std::min<qint64>(left, 100)));
                continue;
            }
            const qint64 now = bench::monotonicNs();
            const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = isMap ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            std::free(event);
            if (isMap && nameOf(window) == title)
                return now;
        }
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray value;
        if (reply) {
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return value;
    }

    QByteArray nameOf(xcb_window_t window)
    {
        const QByteArray name = property(window, m_netWmName);
        return name.isEmpty() ? property(window, XCB_ATOM_WM_NAME) : name;
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
};
#endif

class Driver
{
public:
    std::string self;
    std::string against;
    std::string trayBinary;
#ifdef CV_BENCH_HAVE_XCB
    MapWatcher *maps = nullptr;
#endif

    // A mode "MODE@against" runs MODE of the other build.
    Run runChild(const std::string &mode)
    {
        Run run;
        const size_t at = mode.find('@');
        const std::string binary = at == std::string::npos ? self : against;
        const std::string childMode = mode.substr(0, at);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return run;
#ifdef CV_BENCH_HAVE_XCB
        if (maps)
            maps->drain();
#endif
        const qint64 start = bench::monotonicNs();
        const pid_t pid = spawn({binary, "--child", childMode}, fds[1]);
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return run;
        }
#ifdef CV_BENCH_HAVE_XCB
        if (maps) {
            const qint64 mapped = maps->waitForMap(childMode == "baseline" || childMode == "label" ? kBaselineTitle : kConsoleTitle, 30000);
            if (mapped > 0)
                run.ms["mapped"] = (mapped - start) / 1e6;
        }
#endif
        std::string out;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, size_t(n));
        ::close(fds[0]);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        run.ms["cpu"] = cpuMs(usage);
        run.ms["rss"] = usage.ru_maxrss / 1024.0;   // KiB on Linux: reported in MiB
        const QList<QByteArray> lines = QByteArray::fromStdString(out).split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                run.ms[parts[0].toStdString()] = (parts[1].toLongLong() - start) / 1e6;
        }
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.ms.count("shown");
        return run;
    }

#ifdef CV_BENCH_HAVE_XCB
    // The real program, timed from the outside until its console is mapped.
    Run runTrayBinary()
    {
        Run run;
        maps->drain();
        const qint64 start = bench::monotonicNs();
        const pid_t pid = spawn({trayBinary}, -1);
        if (pid < 0)
            return run;
        const qint64 mapped = maps->waitForMap(kConsoleTitle, 30000);
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (mapped > 0) {
            run.ms["mapped"] = (mapped - start) / 1e6;
            run.ok = true;
        }
        return run;
    }
#endif
};

void writeStoredWorkspaces()
{
    for (int i = 1; i <= kStoredWorkspaces; ++i) {
        const QString host = QStringLiteral("team%1.carrowvane.cloud").arg(i, 2, 10, QLatin1Char('0'));
        rememberSignIn(host, QStringLiteral("user%1@example.com").arg(i), QStringLiteral("s3cret-pass-%1").arg(i));
        rememberConnectedRobot(host, QStringLiteral("robot-%1-a").arg(i));
        rememberConnectedRobot(host, QStringLiteral("robot-%1-b").arg(i));
    }
}

// The real program, ended by a signal, cannot remove the System V shared
// memory segment and semaphore of its single-instance guard. Their key files
// are in this run's own temporary folder (TMPDIR), so exactly those objects
// are removed here.
void removeGuardIpc(const QString &keyFolder)
{
    const QStringList files = QDir(keyFolder).entryList({QStringLiteral("qipc_*")}, QDir::Files);
    for (const QString &name : files) {
        const key_t key = ::ftok(QFile::encodeName(keyFolder + QLatin1Char('/') + name).constData(), 'Q');
        if (key == -1)
            continue;
        if (const int shm = ::shmget(key, 0, 0); shm != -1)
            ::shmctl(shm, IPC_RMID, nullptr);
        if (const int sem = ::semget(key, 0, 0); sem != -1)
            ::semctl(sem, 0, IPC_RMID);
    }
}

// Starts Xvfb on a free display and a system tray in it; returns the pids.
std::vector<pid_t> startDisplay()
{
    std::vector<pid_t> pids;
    int fds[2];
    if (::pipe(fds) != 0)
        return pids;
    const pid_t xvfb = ::fork();
    if (xvfb == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    pids.push_back(xvfb);
    std::string display;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (display.empty())
        return pids;
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    const pid_t trayer = ::fork();
    if (trayer == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        ::execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                 "24", "--transparent", "false", static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    pids.push_back(trayer);
    ::sleep(1);   // trayer takes the tray selection shortly after it starts
    return pids;
}

void printRow(const char *what, const std::vector<double> &values, const char *unit = "ms")
{
    const bench::Spread s = bench::spreadOf(values);
    std::printf("  %-34s median %7.1f %-3s  IQR %7.1f–%7.1f   min–max %7.1f–%7.1f   (n=%zu)\n", what, s.median, unit,
                s.q1, s.q3, s.min, s.max, values.size());
}

int driverMain(int argc, char *argv[])
{
    int rounds = 15;
    bool xvfb = false;
    Driver driver;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xvfb") == 0)
            xvfb = true;
        else if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc)
            driver.against = argv[++i];
        else if (std::atoi(argv[i]) > 0)
            rounds = std::atoi(argv[i]);
    }

    char exe[4096];
    const ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0)
        return 2;
    exe[len] = 0;
    driver.self = exe;
    driver.trayBinary = QFileInfo(QString::fromLocal8Bit(exe)).absolutePath().toStdString() + "/carrowvane-tray";

    const QString home = qEnvironmentVariable("HOME");
    qputenv("TMPDIR", QFile::encodeName(home));   // the instance guard's key files go with the HOME
    writeStoredWorkspaces();

    std::vector<pid_t> displayPids;
#ifdef CV_BENCH_HAVE_XCB
    MapWatcher maps;
#endif
    if (xvfb) {
#ifdef CV_BENCH_HAVE_XCB
        displayPids = startDisplay();
        if (!maps.open()) {
            std::fprintf(stderr, "bench_startup: no X server\n");
            for (pid_t pid : displayPids)
                ::kill(pid, SIGTERM);
            return 2;
        }
        driver.maps = &maps;
        if (!QFileInfo::exists(QString::fromStdString(driver.trayBinary))) {
            std::fprintf(stderr, "bench_startup: %s is missing (build carrowvane-tray)\n", driver.trayBinary.c_str());
            return 2;
        }
#else
        std::fprintf(stderr, "bench_startup: built without xcb; --xvfb is not available\n");
        return 2;
#endif
    } else if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    std::vector<std::string> measured{"label", "console", "program"};
    if (!driver.against.empty()) {
        if (!QFileInfo(QString::fromStdString(driver.against)).isExecutable()) {
            std::fprintf(stderr, "bench_startup: %s is not a program\n", driver.against.c_str());
            return 2;
        }
        measured.push_back("console@against");
        measured.push_back("program@against");
    }
    std::vector<std::string> modes{"baseline"};
    modes.insert(modes.end(), measured.begin(), measured.end());
    std::map<std::string, std::vector<Run>> runs;
    int failures = 0;
    for (int round = 0; round <= rounds; ++round) {
        for (const std::string &mode : modes) {
            const Run run = driver.runChild(mode);
            if (!run.ok)
                ++failures;
            else if (round > 0)
                runs[mode].push_back(run);
        }
#ifdef CV_BENCH_HAVE_XCB
        if (xvfb) {
            const Run run = driver.runTrayBinary();
            if (!run.ok)
                ++failures;
            else if (round > 0)
                runs["carrowvane-tray"].push_back(run);
        }
#endif
    }
    for (pid_t pid : displayPids)
        ::kill(pid, SIGTERM);
    for (pid_t pid : displayPids)
        ::waitpid(pid, nullptr, 0);
    if (xvfb)
        removeGuardIpc(home);

    auto values = [&](const std::string &mode, const std::string &milestone) {
        std::vector<double> v;
        for (const Run &run : runs[mode]) {
            if (run.ms.count(milestone))
                v.push_back(run.ms.at(milestone));
        }
        return v;
    };

    std::printf("bench_startup: %d rounds, %d stored workspaces, platform %s, failures %d\n", rounds,
                kStoredWorkspaces, qgetenv("QT_QPA_PLATFORM").constData(), failures);
    if (!driver.against.empty())
        std::printf("  @against: %s\n", driver.against.c_str());
    for (const std::string &mode : modes) {
        std::printf("%s (ms after spawn):\n", mode.c_str());
        printRow("main() entered", values(mode, "main"));
        printRow("QApplication built", values(mode, "app"));
        printRow("window built", values(mode, "built"));
        printRow("window exposed and painted", values(mode, "shown"));
        printRow("CPU time of the whole process", values(mode, "cpu"));
        printRow("peak RSS of the whole process", values(mode, "rss"), "MiB");
        if (xvfb)
            printRow("window mapped (seen by X)", values(mode, "mapped"));
    }
    if (xvfb) {
        std::printf("carrowvane-tray (ms after spawn):\n");
        printRow("console mapped (seen by X)", values("carrowvane-tray", "mapped"));
    }

    const double base = bench::median(values("baseline", "shown"));
    const double baseCpu = bench::median(values("baseline", "cpu"));
    for (const std::string &mode : measured) {
        std::printf("%-16s ratio of medians to the baseline: exposed and painted %.2fx, CPU time %.2fx\n",
                    mode.c_str(), bench::median(values(mode, "shown")) / base,
                    bench::median(values(mode, "cpu")) / baseCpu);
    }
    // Per-round ratios show the spread of the ratio itself.
    for (const std::string &mode : measured) {
        std::vector<double> ratios;
        const auto a = values(mode, "shown");
        const auto b = values("baseline", "shown");
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            ratios.push_back(a[i] / b[i]);
        const bench::Spread s = bench::spreadOf(ratios);
        std::printf("  per-round ratio %-16s median %.2fx  IQR %.2f–%.2f  min–max %.2f–%.2f\n", mode.c_str(),
                    s.median, s.q1, s.q3, s.min, s.max);
    }
    if (xvfb) {
        const double baseMap = bench::median(values("baseline", "mapped"));
        std::printf("ratio of medians, mapped: console %.2fx, program %.2fx, carrowvane-tray %.2fx the baseline\n",
                    bench::median(values("console", "mapped")) / baseMap,
                    bench::median(values("program", "mapped")) / baseMap,
                    bench::median(values("carrowvane-tray", "mapped")) / baseMap);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv, argv[2]);
    const int code = bench::rerunInThrowawayHome(argv, nullptr);
    if (code >= 0)
        return code;
    return driverMain(argc, argv);
}
