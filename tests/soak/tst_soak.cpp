// A soak of the whole program with misbehaving siblings: the real binary in
// Xvfb with a tray, started at login (--auto-start) with three stored
// workspaces, driven through the mouse and the keyboard for hundreds of robot
// connections and disconnections while the stand-in runner and agent end
// early, crash, write garbage, stall and flood (their chaos mode). Sign-ins
// fail now and then; the notices that follow are dismissed as a person would.
//
// It must never crash, never lose or tear the credentials file, leave no
// child or robot behind, and quit from the tray with exit code 0 (a sanitizer
// report makes that non-zero). Memory is measured after a warm-up and at the end.
//
// Settings: CV_SOAK_CYCLES (robot connect/disconnect cycles, default 500),
// CV_SOAK_ROUNDS (rounds instead of cycles: a round is Connect All and
// Disconnect All on every workspace and one robot through its row),
// CV_SOAK_CHAOS (probability that a sibling run misbehaves, default 0.3),
// CV_SOAK_SEED (chaos seed, default from the clock), CV_SOAK_REPORT (a file
// that receives the figures).

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>
#include <QTest>
#include <QTextStream>
#include <QTime>

#include <deque>
#include <functional>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "store/credentialstore.h"
#include "desktop.h"
#include "store/peerwrites.h"
#include "testsupport.h"

using namespace desktop;

namespace {

struct WorkspaceInfo {
    QString host;
    int robots;
};
const WorkspaceInfo kWorkspaces[] = {
    {QStringLiteral("acme.carrowvane.cloud"), 4},
    {QStringLiteral("globex.carrowvane.cloud"), 3},
    {QStringLiteral("initech.carrowvane.cloud"), 2},
};
constexpr int kWorkspaceCount = int(std::size(kWorkspaces));

// Places inside the console window, from its top-left corner.
const QPoint kFirstWorkspaceButton(39, 137);
constexpr int kWorkspaceButtonStep = 56;
const QPoint kRobotsHeader(126, 135);
constexpr int kRobotRowStep = 31;
// The Sign In button: a workspace that has tried to sign in shows its robots
// column, which moves the form to the right.
const QPoint kSignInButton(643, 433);
const QPoint kSignInButtonBesideRobots(763, 433);
// Empty space below the workspace buttons: a click there only closes a menu.
const QPoint kNowhere(39, 480);
// Menu entries, from the point where the menu was opened.
const QPoint kMenuConnectAll(40, 11);
const QPoint kMenuDisconnectAll(40, 33);
const QPoint kMenuSignOut(30, 10);

#ifdef CV_SOAK_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// Everything is slower under the sanitizers.
constexpr int kSlow = kSanitized ? 3 : 1;

// After this many rounds the program has seen every kind of fault and
// reached its working size.
constexpr int kWarmUpRounds = 5;

// A click without xdotool's --sync, which waits for ever when the pointer is
// already where it is sent. The X server handles the move before the click.
void press(const QPoint &p, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("click"), QString::number(button)});
}

void pause(int ms)
{
    QTest::qWait(ms);
}

bool poll(const std::function<bool()> &condition, int timeoutMs, int stepMs = 40)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        pause(stepMs);
    }
    return true;
}

// The process's start time in clock ticks since boot, or -1 when it is gone
// or a zombie. Process ids come round again on a busy machine: a run is only
// alive while its id still names the process that started then.
qint64 startTimeOf(qint64 pid)
{
    const QByteArray stat = cvtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is the state (field 3), fields[19] the start time (field 22)
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return -1;
    return fields.at(19).toLongLong();
}

qint64 rssKiB(qint64 pid)
{
    const QByteArray status = cvtest::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// One run of a stand-in as its chaos log tells it.
struct Run {
    qint64 pid = 0;
    qint64 startTime = -1;   // -1: already gone when first seen
    QString program;
    QString host;
    QString faults;
    bool dead = false;

    bool alive()
    {
        if (!dead && (startTime < 0 || startTimeOf(pid) != startTime))
            dead = true;
        return !dead;
    }
};

// Follows the file the stand-ins append to: one "plan" line when a run
// starts, one "fired" line for each fault it commits.
class ChaosLog
{
public:
    explicit ChaosLog(const QString &path) : m_path(path) {}

    int mark()
    {
        read();
        return int(m_runs.size());
    }

    // Runs of `program` for `host` that started after `mark`.
    QList<Run *> since(int mark, const QString &program, const QString &host)
    {
        read();
        QList<Run *> found;
        for (int i = mark; i < int(m_runs.size()); ++i) {
            Run &run = m_runs[size_t(i)];
            if (run.program == program && run.host == host)
                found.append(&run);
        }
        return found;
    }

    QList<Run *> all(const QString &program = QString(), const QString &host = QString())
    {
        read();
        QList<Run *> found;
        for (Run &run : m_runs) {
            if ((program.isEmpty() || run.program == program) && (host.isEmpty() || run.host == host))
                found.append(&run);
        }
        return found;
    }

    const QMap<QString, int> &fired() const { return m_fired; }
    int misbehaving() const { return m_misbehaving; }
    int runs() const { return int(m_runs.size()); }

private:
    void read()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
            return;
        m_partial += file.readAll();
        m_offset = file.pos();
        int end;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            parse(QString::fromUtf8(m_partial.left(end)));
            m_partial.remove(0, end + 1);
        }
    }

    void parse(const QString &line)
    {
        QHash<QString, QString> fields;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words.mid(1))
            fields.insert(word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1));
        if (words.value(0) == QLatin1String("plan")) {
            Run run;
            run.pid = fields.value(QStringLiteral("pid")).toLongLong();
            run.startTime = startTimeOf(run.pid);
            run.program = fields.value(QStringLiteral("program"));
            run.host = fields.value(QStringLiteral("host"));
            run.faults = fields.value(QStringLiteral("faults"));
            if (run.faults != QLatin1String("none"))
                ++m_misbehaving;
            m_runs.push_back(run);
        } else if (words.value(0) == QLatin1String("fired")) {
            ++m_fired[fields.value(QStringLiteral("fault")).section(QLatin1Char('@'), 0, 0)];
        }
    }

    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_partial;
    std::deque<Run> m_runs;   // appended only, so the Run pointers handed out stay valid
    QMap<QString, int> m_fired;
    int m_misbehaving = 0;
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    QString m_runtimeDir;
    QString m_shots;
    QString m_appLog;
    QString m_tracePath;
    QString m_chaosPath;
    std::unique_ptr<ChaosLog> m_chaos;
    QPoint m_origin;              // the console's top-left corner
    qulonglong m_consoleWindow = 0;
    QString m_error;
    QRandomGenerator m_random;

    bool m_signedIn[kWorkspaceCount] = {};
    bool m_triedSignIn[kWorkspaceCount] = {true, true, true};   // restored workspaces sign in at start
    int m_current = -1;           // the workspace on display

    // Figures for the report.
    int m_cycles = 0;
    int m_connected = 0;
    int m_singleCycles = 0;
    int m_signIns = 0;
    int m_signInFailures = 0;
    int m_signOuts = 0;
    int m_notices = 0;
    int m_retries = 0;
    int m_consoleHidden = 0;
    qint64 m_slowestMenuMs = 0;   // from the click on an entry until its menu closed
    int m_rounds = 0;
    qint64 m_rssStart = -1;
    qint64 m_rssWarm = -1;
    qint64 m_rssEnd = -1;
    qint64 m_rssPeak = -1;
    qint64 m_soakMs = 0;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }
    qint64 appPid() const { return m_app ? m_app->processId() : 0; }

    // What the soak did, step by step; kept beside the screenshots on failure.
    void trace(const QString &what)
    {
        QFile f(m_tracePath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(QStringLiteral("%1 %2\n").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")), what)
                        .toUtf8());
    }

    bool fail(const QString &what)
    {
        m_error = what;
        trace(QStringLiteral("FAILED: ") + what);
        QDir().mkpath(m_shots);
        const QString shot = m_shots + QStringLiteral("/soak-failure-%1.png").arg(m_rounds);
        screenshot(shot);
        for (const QString &file : {m_tracePath, m_chaosPath, m_appLog}) {
            const QString copy = m_shots + QLatin1Char('/') + QFileInfo(file).fileName();
            QFile::remove(copy);
            QFile::copy(file, copy);
        }
        qWarning().noquote() << "soak:" << what << "- screenshot, trace and chaos log in" << m_shots;
        return false;
    }

    // ---- What the program shows ----------------------------------------------

    QPoint workspaceButton(int ws) const
    {
        return m_origin + kFirstWorkspaceButton + QPoint(0, ws * kWorkspaceButtonStep);
    }
    QPoint robotRow(int row) const { return m_origin + kFirstRobotRow + QPoint(0, row * kRobotRowStep); }

    // Notices are ordinary top-level windows; menus, balloons and the tray
    // icon bypass the window manager (override-redirect).
    bool isNotice(qulonglong window) const
    {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        return info.contains(QLatin1String("Override Redirect State: no"));
    }

    bool consoleShown() const
    {
        return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(m_consoleWindow)})
            .contains(QLatin1String("Map State: IsViewable"));
    }

    // Windows of the program besides the console.
    QList<qulonglong> otherWindows() const
    {
        QList<qulonglong> windows = visibleWindows(appPid());
        windows.removeAll(m_consoleWindow);
        return windows;
    }

    // Closes every notice of the program as a person would: Return presses its
    // "OK". Brings the console back should it have been hidden. Returns how
    // many notices there were.
    int dismissNotices()
    {
        int notices = 0;
        for (int pass = 0; pass < 10; ++pass) {
            qulonglong notice = 0;
            for (const qulonglong w : otherWindows()) {
                if (isNotice(w)) {
                    notice = w;
                    break;
                }
            }
            if (!notice)
                break;
            trace(QStringLiteral("dismissing notice %1").arg(notice));
            xdotool({QStringLiteral("windowfocus"), QString::number(notice)});
            key(QStringLiteral("Return"));
            ++notices;
            poll([&] { return !visibleWindows(appPid()).contains(notice); }, 1000 * kSlow);
        }
        m_notices += notices;
        if (!consoleShown()) {
            // Nothing of the soak closes it: the program hid it by itself.
            qWarning("soak: the console was hidden; opening it from the tray");
            trace(QStringLiteral("the console was hidden"));
            ++m_consoleHidden;
            press(trayIconCenter());
            poll([&] { return consoleShown(); }, 3000 * kSlow);
        }
        return notices;
    }

    enum class Menu { NotOpened, Chosen, Stuck };

    // Opens the menu of whatever is at `point` (right click) and clicks the entry
    // at `entry` from there. A menu that stays open (a disabled entry, or the
    // program too busy to close it for a long while) is closed by a click
    // beside it, where nothing reacts.
    Menu menuEntry(const QPoint &point, const QPoint &entry)
    {
        trace(QStringLiteral("menu at %1,%2 entry %3,%4").arg(point.x()).arg(point.y()).arg(entry.x()).arg(entry.y()));
        // A notice that came up meanwhile (a runner failing its sign-in) is modal:
        // while it is open no click reaches the console.
        dismissNotices();
        const QList<qulonglong> before = otherWindows();
        press(point, 3);
        qulonglong menu = 0;
        const bool opened = poll([&] {
            for (const qulonglong w : otherWindows()) {
                if (before.contains(w))
                    continue;
                if ((geometry(w).topLeft() - point).manhattanLength() <= 4) {
                    menu = w;
                    return true;
                }
            }
            return false;
        }, 3000 * kSlow);
        if (!opened) {
            trace(QStringLiteral("no menu came up"));
            return Menu::NotOpened;
        }
        QElapsedTimer closing;
        closing.start();
        press(point + entry);
        if (!poll([&] { return !visibleWindows(appPid()).contains(menu); }, 5000 * kSlow, 20)) {
            trace(QStringLiteral("the menu stayed open"));
            press(m_origin + kNowhere);
            return Menu::Stuck;
        }
        m_slowestMenuMs = qMax(m_slowestMenuMs, closing.elapsed());
        return Menu::Chosen;
    }

    void showWorkspace(int ws)
    {
        trace(QStringLiteral("show workspace %1").arg(ws));
        dismissNotices();
        press(workspaceButton(ws));
        m_current = ws;
        pause(100 * kSlow);
    }

    // ---- What the siblings do -----------------------------------------------

    // Lock file name -> pid of the process holding it, read from /proc/locks so
    // that looking takes no lock a runner might want at that moment.
    QHash<QString, qint64> heldLocks() const
    {
        QHash<QString, qint64> byInode;   // "major:minor:inode" -> pid
        const QByteArray locks = cvtest::readFile(QStringLiteral("/proc/locks"));
        for (const QByteArray &line : locks.split('\n')) {
            if (!line.contains("FLOCK") || line.contains("->"))
                continue;
            const QList<QByteArray> f = line.simplified().split(' ');
            // "1: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE START END"
            if (f.size() < 6)
                continue;
            const QList<QByteArray> dev = f.at(5).split(':');
            if (dev.size() != 3)
                continue;
            bool ok1, ok2, ok3;
            const quint64 major = dev.at(0).toULongLong(&ok1, 16);
            const quint64 minor = dev.at(1).toULongLong(&ok2, 16);
            const quint64 inode = dev.at(2).toULongLong(&ok3, 10);
            if (ok1 && ok2 && ok3)
                byInode.insert(QStringLiteral("%1:%2:%3").arg(major).arg(minor).arg(inode), f.at(4).toLongLong());
        }
        QHash<QString, qint64> held;
        const QStringList files = QDir(m_runtimeDir).entryList({QStringLiteral("*.lock")}, QDir::Files);
        for (const QString &name : files) {
            struct stat st;
            if (::stat(QFile::encodeName(m_runtimeDir + QLatin1Char('/') + name).constData(), &st) != 0)
                continue;
            const QString key = QStringLiteral("%1:%2:%3").arg(quint64(major(st.st_dev)))
                                    .arg(quint64(minor(st.st_dev))).arg(quint64(st.st_ino));
            if (byInode.contains(key))
                held.insert(name, byInode.value(key));
        }
        return held;
    }

    int heldFor(const QString &host) const
    {
        int n = 0;
        const QHash<QString, qint64> held = heldLocks();
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it.key().startsWith(host + QLatin1Char('_')))
                ++n;
        }
        return n;
    }

    int aliveRunners(const QString &host)
    {
        int n = 0;
        for (Run *run : m_chaos->all(QStringLiteral("runner"), host))
            n += run->alive() ? 1 : 0;
        return n;
    }

    // Waits until each run has either connected its robot or ended. Returns
    // how many are connected.
    int settle(const QList<Run *> &runs)
    {
        int connected = 0;
        const bool settled = poll([&] {
            const QHash<QString, qint64> held = heldLocks();
            QSet<qint64> holders;
            for (const qint64 pid : held)
                holders.insert(pid);
            connected = 0;
            for (Run *run : runs) {
                if (!run->alive())
                    continue;
                if (!holders.contains(run->pid))
                    return false;
                ++connected;
            }
            return true;
        }, 30000 * kSlow, 100);
        if (!settled) {
            for (Run *run : runs) {
                if (run->alive())
                    qWarning().noquote() << "soak: runner" << run->pid << "for" << run->host
                                         << "neither connected nor ended; faults:" << run->faults;
            }
        }
        trace(QStringLiteral("settled: %1 of %2 connected").arg(connected).arg(runs.size()));
        return connected;
    }

    // ---- What a person does ---------------------------------------------------

    bool signIn(int ws)
    {
        const QString host = kWorkspaces[ws].host;
        // A click that seemed to do nothing may only have been slow: its runner
        // still counts for the next try.
        int mark = m_chaos->mark();
        for (int attempt = 0; attempt < 8; ++attempt) {
            showWorkspace(ws);
            press(m_origin + (m_triedSignIn[ws] ? kSignInButtonBesideRobots : kSignInButton));
            QList<Run *> runners;
            if (!poll([&] { return !(runners = m_chaos->since(mark, QStringLiteral("runner"), host)).isEmpty(); },
                      3000 * kSlow)) {
                // A notice in the way, or the form is not where it was thought to be.
                ++m_retries;
                m_triedSignIn[ws] = !m_triedSignIn[ws];
                continue;
            }
            m_triedSignIn[ws] = true;
            ++m_signIns;
            const bool signedIn = waitSignInOutcome(ws, mark);
            trace(QStringLiteral("sign-in to %1: %2").arg(host, signedIn ? QStringLiteral("signed in")
                                                                          : QStringLiteral("failed")));
            if (signedIn)
                return true;
            ++m_signInFailures;
            mark = m_chaos->mark();
        }
        return fail(QStringLiteral("%1 could not be signed in").arg(host));
    }

    // After a sign-in started at `mark`: true once the workspace's agent runs
    // (the console starts it with the first robot list), false when the
    // sign-in runner ended without one.
    bool waitSignInOutcome(int ws, int mark)
    {
        const QString host = kWorkspaces[ws].host;
        QElapsedTimer sinceEnd;
        bool signedIn = false;
        poll([&] {
            if (!m_chaos->since(mark, QStringLiteral("agent"), host).isEmpty()) {
                signedIn = true;
                return true;
            }
            bool running = false;
            for (Run *run : m_chaos->since(mark, QStringLiteral("runner"), host))
                running = running || run->alive();
            if (running) {
                sinceEnd.invalidate();
                return false;
            }
            if (!sinceEnd.isValid())
                sinceEnd.start();
            return sinceEnd.elapsed() > 1500 * kSlow;
        }, 60000 * kSlow, 50);
        m_signedIn[ws] = signedIn;
        return signedIn;
    }

    bool signOutAndIn(int ws)
    {
        const QString host = kWorkspaces[ws].host;
        const QList<Run *> agents = m_chaos->all(QStringLiteral("agent"), host);
        for (int attempt = 0; attempt < 5; ++attempt) {
            showWorkspace(ws);
            if (menuEntry(workspaceButton(ws), kMenuSignOut) == Menu::Chosen)
                break;
            ++m_retries;
        }
        ++m_signOuts;
        m_signedIn[ws] = false;
        m_triedSignIn[ws] = false;   // a new workspace in its place, filled in
        // Signing out ends the workspace's agent and every robot of it.
        if (!poll([&] {
                for (Run *run : agents) {
                    if (run->alive())
                        return false;
                }
                return aliveRunners(host) == 0 && heldFor(host) == 0;
            }, 15000 * kSlow))
            return fail(QStringLiteral("signing out of %1 left its agent or a runner running").arg(host));
        return signIn(ws);
    }

    // Connect All on the workspace's header; the runs it started.
    QList<Run *> connectAll(int ws)
    {
        const QString host = kWorkspaces[ws].host;
        const int mark = m_chaos->mark();
        QList<Run *> runs;
        for (int attempt = 0; attempt < 4; ++attempt) {
            showWorkspace(ws);
            if (menuEntry(robotHeader(), kMenuConnectAll) == Menu::NotOpened) {
                ++m_retries;
                continue;
            }
            poll([&] {
                runs = m_chaos->since(mark, QStringLiteral("runner"), host);
                return runs.size() >= kWorkspaces[ws].robots;
            }, 4000 * kSlow);
            trace(QStringLiteral("Connect All of %1 started %2 runner(s)").arg(host).arg(runs.size()));
            if (!runs.isEmpty())
                return runs;
            ++m_retries;
        }
        fail(QStringLiteral("Connect All of %1 started no runner").arg(host));
        return {};
    }

    QPoint robotHeader() const { return m_origin + kRobotsHeader; }

    // Disconnect All on the workspace's header, until nothing of it runs.
    bool disconnectAll(int ws)
    {
        const QString host = kWorkspaces[ws].host;
        for (int attempt = 0; attempt < 4; ++attempt) {
            showWorkspace(ws);
            if (menuEntry(robotHeader(), kMenuDisconnectAll) == Menu::NotOpened) {
                ++m_retries;
                continue;
            }
            if (poll([&] { return aliveRunners(host) == 0 && heldFor(host) == 0; }, 5000 * kSlow))
                return true;
            trace(QStringLiteral("after Disconnect All of %1: %2 runner(s), %3 held")
                      .arg(host).arg(aliveRunners(host)).arg(heldFor(host)));
            ++m_retries;
        }
        return fail(QStringLiteral("Disconnect All of %1 left %2 runner(s) running and %3 robot(s) held")
                        .arg(host).arg(aliveRunners(host)).arg(heldFor(host)));
    }

    // One robot through its own row menu: Connect, then Disconnect.
    bool singleCycle(int ws, int row)
    {
        const QString host = kWorkspaces[ws].host;
        QList<Run *> runs;
        const int mark = m_chaos->mark();
        for (int attempt = 0; attempt < 4 && runs.isEmpty(); ++attempt) {
            showWorkspace(ws);
            if (menuEntry(robotRow(row), kMenuConnect) != Menu::NotOpened)
                poll([&] { return !(runs = m_chaos->since(mark, QStringLiteral("runner"), host)).isEmpty(); },
                     4000 * kSlow);
            if (runs.isEmpty())
                ++m_retries;
        }
        if (runs.isEmpty())
            return fail(QStringLiteral("Connect on row %1 of %2 started no runner").arg(row).arg(host));
        m_connected += settle(runs);
        for (int attempt = 0; attempt < 4; ++attempt) {
            showWorkspace(ws);
            // When the runner has ended on its own after connecting, the row is
            // already back to Connect and its Disconnect is disabled.
            menuEntry(robotRow(row), kMenuDisconnect);
            if (poll([&] { return aliveRunners(host) == 0 && heldFor(host) == 0; }, 5000 * kSlow)) {
                ++m_cycles;
                ++m_singleCycles;
                return true;
            }
            ++m_retries;
        }
        return fail(QStringLiteral("Disconnect on row %1 of %2 left it running").arg(row).arg(host));
    }

    bool checkCredentials()
    {
        const QList<StoredWorkspace> stored = readStoredWorkspaces();
        for (const WorkspaceInfo &info : kWorkspaces) {
            bool found = false;
            for (const StoredWorkspace &entry : stored) {
                if (entry.name == info.host && entry.identity == kIdentity && entry.password == kPassword)
                    found = true;
            }
            if (!found)
                return fail(QStringLiteral("the credentials file lost %1 (it holds %2 usable entries)")
                                .arg(info.host).arg(stored.size()));
        }
        // A torn file would have been kept aside as damaged when it was read.
        const QStringList damaged = QDir(cvtest::appDataDir()).entryList({QStringLiteral("*.damaged*")});
        if (!damaged.isEmpty())
            return fail(QStringLiteral("a damaged credentials file was found: %1").arg(damaged.join(QLatin1Char(' '))));
        return true;
    }

    void sampleRss()
    {
        const qint64 rss = rssKiB(appPid());
        m_rssPeak = qMax(m_rssPeak, rss);
    }

    bool round()
    {
        // Now and then a workspace is signed out and in again.
        if (m_rounds > 0 && m_rounds % 2 == 0) {
            if (!signOutAndIn((m_rounds / 2) % kWorkspaceCount))
                return false;
        }
        for (int ws = 0; ws < kWorkspaceCount; ++ws) {
            if (!m_signedIn[ws] && !signIn(ws))
                return false;
        }

        // All robots of all workspaces at once, then all of them off again.
        QList<Run *> wave;
        for (int ws = 0; ws < kWorkspaceCount; ++ws) {
            const QList<Run *> runs = connectAll(ws);
            if (runs.isEmpty())
                return false;
            wave += runs;
        }
        m_connected += settle(wave);
        sampleRss();
        for (int ws = 0; ws < kWorkspaceCount; ++ws) {
            if (!disconnectAll(ws))
                return false;
        }
        m_cycles += int(wave.size());

        // One robot through its row.
        const int ws = int(m_random.bounded(kWorkspaceCount));
        if (!singleCycle(ws, int(m_random.bounded(kWorkspaces[ws].robots))))
            return false;

        ++m_rounds;
        dismissNotices();
        return checkCredentials();
    }

    void writeReport()
    {
        const QString text = QStringLiteral(
            "cycles %1 (Connect All/Disconnect All %2, single rows %3), connected %4, rounds %5\n"
            "sign-ins %6 (failed %7), sign-outs %8, notices dismissed %9, retried actions %10, console reopened %22\n"
            "slowest menu close after a click %23 ms\n"
            "sibling runs %11 (misbehaving %12), faults fired: %13\n"
            "RSS KiB: start %14, after warm-up %15, end %16, peak %17, growth %18\n"
            "soak time %19 s, %20, %21\n"
            "robots still stored after every robot was disconnected: %24\n")
            .arg(m_cycles).arg(m_cycles - m_singleCycles).arg(m_singleCycles).arg(m_connected).arg(m_rounds)
            .arg(m_signIns).arg(m_signInFailures).arg(m_signOuts).arg(m_notices).arg(m_retries)
            .arg(m_chaos->runs()).arg(m_chaos->misbehaving()).arg(firedText())
            .arg(m_rssStart).arg(m_rssWarm).arg(m_rssEnd).arg(m_rssPeak).arg(m_rssEnd - m_rssWarm)
            .arg(m_soakMs / 1000).arg(kSanitized ? QStringLiteral("sanitizer build") : QStringLiteral("normal build"))
            .arg(QDateTime::currentDateTime().toString(Qt::ISODate)).arg(m_consoleHidden).arg(m_slowestMenuMs).arg(staleStoredRobots());
        qInfo().noquote() << "soak figures:\n" + text;
        const QString path = qEnvironmentVariable("CV_SOAK_REPORT");
        if (!path.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write(text.toUtf8());
        }
    }

    // Every robot has been disconnected by hand, which takes it off the stored
    // list; a runner's own write of the file racing with the program's can
    // bring an id back. Reported, not asserted: the file has no lock the
    // siblings would honour.
    int staleStoredRobots() const
    {
        int n = 0;
        for (const StoredWorkspace &entry : readStoredWorkspaces())
            n += int(entry.robots.size());
        return n;
    }

    QString firedText() const
    {
        QStringList parts;
        for (auto it = m_chaos->fired().begin(); it != m_chaos->fired().end(); ++it)
            parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return parts.join(QStringLiteral(", "));
    }

    void printAppLogTail()
    {
        const QList<QByteArray> lines = cvtest::readFile(m_appLog).split('\n');
        const int from = qMax(0, int(lines.size()) - 80);
        for (int i = from; i < lines.size(); ++i)
            qWarning().noquote() << "program:" << QString::fromLocal8Bit(lines.at(i));
    }

private slots:
    void initTestCase()
    {
        m_runtimeDir = QDir::homePath() + QStringLiteral("/sim-runtime");
        m_shots = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));
        m_appLog = QDir::homePath() + QStringLiteral("/program.log");
        m_tracePath = QDir::homePath() + QStringLiteral("/soak-trace.log");
        m_chaosPath = QDir::homePath() + QStringLiteral("/chaos.log");
        const QString chaosLog = m_chaosPath;
        m_chaos = std::make_unique<ChaosLog>(chaosLog);

        bool ok = false;
        const quint64 seed = qEnvironmentVariable("CV_SOAK_SEED").toULongLong(&ok);
        const quint64 usedSeed = ok ? seed : quint64(QDateTime::currentMSecsSinceEpoch());
        m_random.seed(quint32(usedSeed));
        const QByteArray chaos = qEnvironmentVariableIsSet("CV_SOAK_CHAOS") ? qgetenv("CV_SOAK_CHAOS")
                                                                            : QByteArray("0.3");
        qInfo().noquote() << "soak: chaos" << chaos << "seed" << usedSeed;

        // Blocks of 128 KB and more (the buffers of huge lines) go back to the
        // system when freed instead of raising the heap's high-water mark at
        // random, so the program's size follows what it holds.
        qputenv("MALLOC_MMAP_THRESHOLD_", "131072");
        qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(m_runtimeDir));
        qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "250");
        qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "500");
        qputenv("CARROWVANE_SIM_CHAOS", chaos);
        qputenv("CARROWVANE_SIM_CHAOS_SEED", QByteArray::number(usedSeed));
        qputenv("CARROWVANE_SIM_CHAOS_LOG", QFile::encodeName(chaosLog));
        qunsetenv("CARROWVANE_SIM_CHAOS_FAULTS");
        qunsetenv("CARROWVANE_SIM_CLOUD");
        qunsetenv("CARROWVANE_SIM_SCRIPT");
        qunsetenv("CARROWVANE_SIM_FLOOD");

        // Three workspaces of the demo account, as the runner leaves them.
        for (const WorkspaceInfo &info : kWorkspaces)
            rememberSignIn(info.host, kIdentity, kPassword);
        QVERIFY2(checkCredentials(), qPrintable(m_error));
        QVERIFY(QFile::exists(program()));
    }

    void startsAtLoginAndSignsIn()
    {
        m_app = new QProcess(this);
        m_app->setStandardOutputFile(m_appLog);
        m_app->setStandardErrorFile(m_appLog, QIODevice::Append);
        m_app->start(program(), {QStringLiteral("--auto-start")});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(poll([this] { return (m_consoleWindow = windowByName(kConsoleTitle, appPid())) != 0; },
                     30000 * kSlow));
        m_origin = geometry(m_consoleWindow).topLeft();
        m_rssStart = rssKiB(appPid());

        // All three sign in at once; chaos may fail some of them.
        for (int ws = 0; ws < kWorkspaceCount; ++ws)
            waitSignInOutcome(ws, 0);
        for (int ws = 0; ws < kWorkspaceCount; ++ws) {
            if (!m_signedIn[ws]) {
                ++m_signInFailures;
                QVERIFY2(signIn(ws), qPrintable(m_error));
            }
        }
        m_signIns += kWorkspaceCount;
        QVERIFY2(checkCredentials(), qPrintable(m_error));
        QDir().mkpath(m_shots);
        screenshot(m_shots + QStringLiteral("/soak-start.png"));
    }

    void connectAndDisconnectUnderFaults()
    {
        QVERIFY(m_app && m_app->state() == QProcess::Running);
        bool ok = false;
        int target = qEnvironmentVariableIntValue("CV_SOAK_CYCLES", &ok);
        if (!ok || target <= 0)
            target = 500;
        const int rounds = qEnvironmentVariableIntValue("CV_SOAK_ROUNDS");

        QElapsedTimer clock;
        clock.start();
        while (rounds > 0 ? m_rounds < rounds : m_cycles < target) {
            const bool done = round();
            if (!done)
                printAppLogTail();
            QVERIFY2(done, qPrintable(m_error));
            QVERIFY2(m_app->state() == QProcess::Running, "the program ended during the soak");
            if (m_rounds == kWarmUpRounds)
                m_rssWarm = rssKiB(appPid());
            if (m_rounds % 5 == 0)
                qInfo().noquote() << QStringLiteral("soak: round %1, %2 cycles, %3 s, RSS %4 KiB")
                                         .arg(m_rounds).arg(m_cycles).arg(clock.elapsed() / 1000)
                                         .arg(rssKiB(appPid()));
        }
        m_soakMs = clock.elapsed();
        m_rssEnd = rssKiB(appPid());
        if (m_rssWarm < 0)
            m_rssWarm = m_rssEnd;
        screenshot(m_shots + QStringLiteral("/soak-end.png"));
        writeReport();

        // The working size reached after the warm-up holds. Under the sanitizers
        // freed memory is held back on purpose, so there it is only recorded.
        if (!kSanitized) {
            const qint64 allowed = qMax<qint64>(20 * 1024, m_rssWarm / 4);
            QVERIFY2(m_rssEnd - m_rssWarm <= allowed,
                     qPrintable(QStringLiteral("RSS grew from %1 KiB after the warm-up to %2 KiB")
                                    .arg(m_rssWarm).arg(m_rssEnd)));
        }
        QCOMPARE(m_consoleHidden, 0);

        // Most connections went through despite the faults.
        QVERIFY2(m_connected * 2 >= m_cycles,
                 qPrintable(QStringLiteral("only %1 of %2 robots connected").arg(m_connected).arg(m_cycles)));
    }

    void quitsFromTheTray()
    {
        QVERIFY(m_app && m_app->state() == QProcess::Running);
        dismissNotices();
        const QPoint icon = trayIconCenter();
        QVERIFY2(!icon.isNull(), "tray icon not found");
        bool quit = false;
        for (int attempt = 0; attempt < 5 && !quit; ++attempt) {
            dismissNotices();
            press(icon, 3);
            pause(500 * kSlow);
            key(QStringLiteral("q"));   // "&Quit"
            quit = m_app->waitForFinished(20000 * kSlow);
        }
        if (!quit || m_app->exitCode() != 0)
            printAppLogTail();
        QVERIFY2(quit, "the program did not quit from the tray menu");
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);

        // Nothing is left behind: no sibling, no robot held, the file whole.
        QVERIFY(poll([this] {
            for (Run *run : m_chaos->all()) {
                if (run->alive())
                    return false;
            }
            return heldLocks().isEmpty();
        }, 10000));
        QVERIFY2(checkCredentials(), qPrintable(m_error));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
    }
};

int main(int argc, char *argv[])
{
    // The soak is one long test function: minutes, not QtTest's default of five;
    // a longer soak asked for by its length gets as long as it takes.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        const bool sized = qEnvironmentVariableIsSet("CV_SOAK_CYCLES") || qEnvironmentVariableIsSet("CV_SOAK_ROUNDS");
        qputenv("QTEST_FUNCTION_TIMEOUT", sized ? "86400000" : "2400000");
    }
    QCoreApplication app(argc, argv);
    TestSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soak.moc"
