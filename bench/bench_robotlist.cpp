// A workspace that lists 1,000 robots: how long a real console (offscreen
// platform) takes from the robot list's delivery until the rows are on screen.
//
//   bench_robotlist [ROBOTS] [REPEATS]      (defaults 1000 robots, 15 repeats)
//
// Each repeat is a fresh process (so first-time costs count, as for a user)
// with a fresh console that signs in through the stand-in runner to a
// simulated cloud (CARROWVANE_SIM_CLOUD) whose one workspace has ROBOTS robots.
// Three moments are taken on one clock:
//   delivered  the event loop handed over the socket notification that carried
//              the list's last bytes;
//   handled    the workspace has taken the list in and the robot tree's list
//              model has its rows (the runner's handler reads and parses the
//              line and the workspace makes its robots within that event; the
//              agent it starts next counts in the next span);
//   painted    the first paint of the robot tree after that, with the whole
//              window repaint it belongs to finished.
// The same list line is also parsed alone (QJsonDocument), to show what of
// the first span is the protocol's own parse.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>

#include <cstdio>
#include <cstring>

#include "benchcommon.h"
#include "benchconsole.h"

namespace {

const char kHost[] = "fleet.carrowvane.cloud";
const char kIdentity[] = "ops@example.com";
const char kPassword[] = "fleet-pass-1";

QJsonArray robotItems(int robots)
{
    QJsonArray items;
    for (int i = 1; i <= robots; ++i) {
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("5e1c0000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))},
                                 {QStringLiteral("name"), QStringLiteral("Fleet Robot %1").arg(i, 4, 10, QLatin1Char('0'))}});
    }
    return items;
}

bool writeCloud(const QString &path, int robots)
{
    QJsonArray robotList;
    for (const QJsonValue &item : robotItems(robots))
        robotList.append(item);
    const QJsonObject cloud{
        {QStringLiteral("domain"), QStringLiteral("carrowvane.cloud")},
        {QStringLiteral("accounts"),
         QJsonArray{QJsonObject{{QStringLiteral("identity"), QString::fromLatin1(kIdentity)},
                                {QStringLiteral("password"), QString::fromLatin1(kPassword)},
                                {QStringLiteral("workspaces"), QJsonArray{QString::fromLatin1(kHost)}}}}},
        {QStringLiteral("workspaces"),
         QJsonArray{QJsonObject{{QStringLiteral("host"), QString::fromLatin1(kHost)},
                                {QStringLiteral("name"), QStringLiteral("Fleet")},
                                {QStringLiteral("robots"), robotList}}}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(QJsonDocument(cloud).toJson(QJsonDocument::Compact)) > 0;
}

class Watcher : public QObject
{
public:
    qint64 lastSocketEvent = 0;
    qint64 delivered = 0;
    qint64 handled = 0;
    qint64 painted = 0;
    QPointer<QWidget> viewport;
    bool windowPainted = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct) {
            lastSocketEvent = bench::monotonicNs();
        } else if (event->type() == QEvent::Paint) {
            windowPainted = true;
            if (handled && !painted && viewport && watched == viewport.data()) {
                painted = -1;
                // Runs once the repaint this paint belongs to has finished.
                QMetaObject::invokeMethod(this, [this] { painted = bench::monotonicNs(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

int child(int robots)
{
    int argc = 1;
    char name[] = "bench_robotlist";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Watcher watcher;
    app.installEventFilter(&watcher);

    bench::Console console;
    WorkspaceSession *ws = console.model.current();
    if (!ws || !bench::waitFor([&] { return watcher.windowPainted; }, 10000))
        return 3;
    if (!bench::Console::signIn(ws, QString::fromLatin1(kHost), QString::fromLatin1(kIdentity),
                                QString::fromLatin1(kPassword)))
        return 4;
    RobotTree *tree = console.tree(ws);
    watcher.viewport = tree->viewport();
    // Connected after the robot tree's list model: runs once that has taken the list.
    QObject::connect(ws, &WorkspaceSession::robotsReset, &watcher, [&] {
        watcher.delivered = watcher.lastSocketEvent;
        watcher.handled = bench::monotonicNs();
    });
    if (!bench::waitFor([&] { return watcher.painted > 0; }, 60000))
        return 5;

    RobotListModel *rowsModel = tree->robots();
    const QModelIndex heading = rowsModel->headingIndex();
    int rows = 0;
    int visibleRows = 0;
    for (int i = 0; i < rowsModel->rowCount(heading); ++i) {
        const QModelIndex row = rowsModel->index(i, 0, heading);
        if (!rowsModel->robotAt(row))
            continue;
        ++rows;
        if (tree->visualRect(row).intersects(tree->viewport()->rect()))
            ++visibleRows;
    }

    // The protocol's own share: parsing the same line alone.
    const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("waiting_selection")},
                                                      {QStringLiteral("level"), QStringLiteral("info")},
                                                      {QStringLiteral("msg"), QStringLiteral("Select a robot")},
                                                      {QStringLiteral("time"), QStringLiteral("t")},
                                                      {QStringLiteral("items"), robotItems(robots)}})
                                .toJson(QJsonDocument::Compact);
    const qint64 parseStart = bench::monotonicNs();
    const QJsonDocument parsed = QJsonDocument::fromJson(line);
    int parsedItems = 0;
    for (const QJsonValue &item : parsed.object().value(QLatin1String("items")).toArray())
        parsedItems += item.toObject().value(QLatin1String("id")).toString().isEmpty() ? 0 : 1;
    const double parseMs = (bench::monotonicNs() - parseStart) / 1e6;

    std::printf("result %.3f %.3f %.3f %d %d %.3f %d\n", (watcher.handled - watcher.delivered) / 1e6,
                (watcher.painted - watcher.handled) / 1e6, (watcher.painted - watcher.delivered) / 1e6, rows,
                visibleRows, parseMs, parsedItems);
    std::fflush(stdout);
    return rows == robots ? 0 : 6;
}

void printRow(const char *what, const std::vector<double> &values)
{
    const bench::Spread s = bench::spreadOf(values);
    std::printf("  %-44s median %8.1f ms   IQR %8.1f–%8.1f   min–max %8.1f–%8.1f\n", what, s.median, s.q1, s.q3,
                s.min, s.max);
}

} // namespace

int main(int argc, char *argv[])
{
    const int code = bench::rerunInThrowawayHome(argv, "offscreen");
    if (code >= 0)
        return code;
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return child(std::atoi(argv[2]));

    QCoreApplication app(argc, argv);
    const int robots = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1000;
    const int repeats = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 15;
    const QString cloud = QDir::homePath() + QStringLiteral("/cloud.json");
    if (!writeCloud(cloud, robots))
        return 2;
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(cloud));
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");

    std::vector<double> handled, painted, total, parse;
    int rows = 0, visible = 0, failures = 0;
    for (int i = 0; i < repeats; ++i) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--child"), QString::number(robots)});
        run.waitForFinished(120000);
        const QList<QByteArray> fields = run.readAllStandardOutput().trimmed().split(' ');
        if (run.exitCode() != 0 || fields.size() != 8 || fields[0] != "result") {
            ++failures;
            std::fprintf(stderr, "bench_robotlist: repeat %d failed (exit %d)\n", i + 1, run.exitCode());
            continue;
        }
        handled.push_back(fields[1].toDouble());
        painted.push_back(fields[2].toDouble());
        total.push_back(fields[3].toDouble());
        rows = fields[4].toInt();
        visible = fields[5].toInt();
        parse.push_back(fields[6].toDouble());
    }
    std::printf("bench_robotlist: %d robots, %d repeats (fresh process each), platform offscreen, failures %d\n",
                robots, repeats, failures);
    std::printf("  rows in the tree %d, rows on screen %d\n", rows, visible);
    printRow("delivered -> handled (read, parse, console)", handled);
    printRow("handled -> painted", painted);
    printRow("delivered -> rows painted", total);
    printRow("parse of the same line alone", parse);
    return failures == 0 ? 0 : 1;
}
