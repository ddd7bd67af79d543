// Stand-in agent: signs in to the simulated cloud with the password read on
// stdin, then reports a heartbeat now and then until killed.

#include <QCoreApplication>

#include "sim/chaos.h"
#include "sim/signin.h"

namespace {

int run(const QStringList &args)
{
    sim::SignIn signIn;
    int code = 0;
    const sim::SignInTexts texts{
        "agent", "usage: carrowvane-agent connect -i IDENTITY -w HOST --stdin\n",
        QStringLiteral("Agent connecting to %1 as %2"),
        QStringLiteral("Agent sign-in to %1 failed: unknown account or wrong password")};
    if (!sim::signInFromCommandLine(args, false, texts, &signIn, &code))
        return code;
    signIn.password.assign(signIn.password.size(), '\0');
    const sim::Workspace *ws = signIn.workspace;
    sim::emitLine(QStringLiteral("info"), QStringLiteral("Agent started for %1").arg(ws->name),
                  QStringLiteral("started"));
    sim::chaosAt(sim::ChaosPoint::Connected);

    if (const int lines = sim::floodCount(); lines > 0) {
        sim::flood(lines, QStringLiteral("Agent"));
        return sim::ExitOk;
    }

    const int interval = sim::envInt("CARROWVANE_SIM_HEARTBEAT_MS", 30000);
    int beat = 0;
    while (sim::idleUntilInputClosed(interval)) {
        sim::chaosAt(sim::ChaosPoint::Running);
        sim::emitLine(QStringLiteral("info"),
                      QStringLiteral("Agent heartbeat %1 for %2").arg(++beat).arg(ws->name));
    }
    return sim::ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    int code = 0;
    if (sim::runScriptIfSet(args, &code))
        return code;
    return run(args);
}
