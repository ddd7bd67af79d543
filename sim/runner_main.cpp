// Stand-in robot runner: signs in to the simulated cloud, lists the
// workspace's robots, and keeps the chosen robot connected until killed.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <iterator>

#include "sim/chaos.h"
#include "store/peerwrites.h"
#include "sim/signin.h"
#include "sim/simcore.h"

namespace {

// Activity texts the connected robot cycles through, one per interval; the index wraps with a
// modulo, so entries may be added or removed freely.
const char *const kRobotActivities[] = {
    "Checking the work queue",
    "Opening the next document",
    "Reading fields from the document",
    "Entering the record",
    "Record saved",
    "Queue is empty, waiting",
};

// Drives the runner after the shared sign-in: lists the robots, reads the chosen id, takes the
// robot's lock, reports "connected", then either floods or reports activity until stdin closes.
// Returns the process exit code.
int run(const QStringList &args)
{
    sim::SignIn signIn;
    int code = 0;
    const sim::SignInTexts texts{
        "runner",
        "usage: carrowvane-runner connect -i IDENTITY -w HOST --stdin "
        "[--remember] [--lock] [-n] [-s]\n",
        QStringLiteral("Connecting to %1 as %2"),
        QStringLiteral("Sign-in to %1 failed: unknown account or wrong password")};
    // On failure the shared start has already written its messages and put the exit code in
    // `code`.
    if (!sim::signInFromCommandLine(args, true, texts, &signIn, &code))
        return code;
    const sim::ConnectArgs &opts = signIn.opts;
    const sim::Workspace *ws = signIn.workspace;
    std::string &password = signIn.password;
    if (opts.remember)
        rememberSignIn(opts.host, opts.identity, QString::fromStdString(password));
    // Overwrites the password bytes in place once they have been stored (if asked), so they do not
    // stay in memory for the rest of the run.
    password.assign(password.size(), '\0');

    sim::emitLine(QStringLiteral("info"), QStringLiteral("Signed in to %1").arg(ws->name),
                  QStringLiteral("logged_in"),
                  QJsonObject{{QStringLiteral("workspace"), ws->name}});

    QJsonArray items;
    for (const sim::Robot &robot : ws->robots)
        items.append(QJsonObject{{QStringLiteral("id"), robot.id},
                                 {QStringLiteral("name"), robot.name}});
    sim::emitLine(QStringLiteral("info"), QStringLiteral("Select a robot"),
                  QStringLiteral("waiting_selection"),
                  QJsonObject{{QStringLiteral("items"), items}});
    sim::chaosAt(sim::ChaosPoint::Listed);

    std::string chosen;
    if (!sim::readLine(&chosen))
        return sim::ExitInputClosed;
    // readLine keeps a carriage return before the line feed; dropping it lets an id sent with CRLF
    // still match.
    if (!chosen.empty() && chosen.back() == '\r')
        chosen.pop_back();
    sim::chaosAt(sim::ChaosPoint::GotSelection);
    const QString robotId = QString::fromStdString(chosen);
    const sim::Robot *robot = nullptr;
    // There is no break, so when two robots share an id the last one listed is chosen.
    for (const sim::Robot &r : ws->robots) {
        if (r.id == robotId)
            robot = &r;
    }
    if (!robot) {
        sim::emitLine(QStringLiteral("error"),
                      QStringLiteral("There is no robot with id \"%1\" in workspace %2")
                          .arg(robotId, ws->name));
        return sim::ExitUnknownRobot;
    }
    // The lock lasts as long as this process, so a second runner for the same robot and host ends
    // with ExitAlreadyConnected while the first still runs.
    if (!sim::lockRobot(ws->host, robot->id)) {
        sim::emitLine(QStringLiteral("error"),
                      QStringLiteral("Robot %1 is already connected").arg(robot->name),
                      QStringLiteral("already_connected"));
        return sim::ExitAlreadyConnected;
    }

    // Each piece starts with its own comma, e.g. --lock and -s give "Robot Order Sync connected,
    // lock mode, crash reports on".
    QString how;
    if (opts.lock)
        how += QStringLiteral(", lock mode");
    if (opts.noDesigner)
        how += QStringLiteral(", designer not attached");
    if (opts.crashReports)
        how += QStringLiteral(", crash reports on");
    // Stored before the report, so whoever sees "connected" finds it remembered.
    if (opts.remember)
        rememberConnectedRobot(opts.host, robot->id);
    sim::emitLine(QStringLiteral("info"),
                  QStringLiteral("Robot %1 connected%2").arg(robot->name, how),
                  QStringLiteral("connected"));
    sim::chaosAt(sim::ChaosPoint::Connected);

    // With a flood count set, the whole burst is written and the run ends at once instead of
    // idling.
    if (const int lines = sim::floodCount(); lines > 0) {
        sim::flood(lines, robot->name);
        return sim::ExitOk;
    }

    // An unset, unparsable or negative value falls back to 2000 ms between activity lines.
    const int interval = sim::envInt("CARROWVANE_SIM_LOG_INTERVAL_MS", 2000);
    size_t next = 0;
    // Runs until killed; a closed stdin means the parent is gone.
    while (sim::idleUntilInputClosed(interval)) {
        sim::chaosAt(sim::ChaosPoint::Running);
        // The counter wraps: after the sixth line, "Queue is empty, waiting", the seventh starts
        // again at the first text.
        const char *activity = kRobotActivities[next++ % std::size(kRobotActivities)];
        sim::emitLine(QStringLiteral("info"),
                      QStringLiteral("%1: %2").arg(robot->name, QLatin1String(activity)));
    }
    return sim::ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program name so the list starts at "connect", as parseConnectArgs and the script's
    // "argv" step expect.
    args.removeFirst();
    int code = 0;
    // When a script is set it replaces the whole run, and its exit code is returned without
    // signing in.
    if (sim::runScriptIfSet(args, &code))
        return code;
    return run(args);
}
