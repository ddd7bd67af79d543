// Stand-in agent: signs in to the simulated cloud with the password read on
// stdin, then reports a heartbeat now and then until killed.

#include <QCoreApplication>

#include "chaos.h"
#include "simcore.h"

namespace {

int run(const QStringList &args)
{
    sim::ConnectArgs opts;
    QString error;
    if (!sim::parseConnectArgs(args, false, &opts, &error)) {
        sim::emitLine(QStringLiteral("error"), QStringLiteral("Usage error: ") + error);
        sim::writeRaw("usage: carrowvane-agent connect -i IDENTITY -w HOST --stdin\n", true);
        return sim::ExitUsage;
    }
    sim::Cloud cloud;
    if (!sim::loadCloud(&cloud, &error)) {
        sim::emitLine(QStringLiteral("error"), error);
        return sim::ExitUsage;
    }

    sim::chaosInit("agent", opts.host);
    sim::chaosAt(sim::ChaosPoint::Started);
    sim::emitLine(QStringLiteral("info"), QStringLiteral("Agent connecting to %1 as %2")
                      .arg(opts.host, opts.identity), QStringLiteral("connecting"));
    sim::emitLine(QStringLiteral("info"), QStringLiteral("Password"),
                  QStringLiteral("waiting_input"));
    sim::chaosAt(sim::ChaosPoint::AskedPassword);
    std::string password;
    if (!sim::readLine(&password))
        return sim::ExitInputClosed;
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    sim::chaosAt(sim::ChaosPoint::GotPassword);
    const sim::Workspace *ws = sim::chaosFailsSignIn()
        ? nullptr
        : cloud.signIn(opts.identity, QString::fromStdString(password), opts.host);
    password.assign(password.size(), '\0');
    if (!ws) {
        sim::emitLine(QStringLiteral("error"),
                      QStringLiteral("Agent sign-in to %1 failed: unknown account or wrong password")
                          .arg(opts.host),
                      QStringLiteral("connecting"));
        return sim::ExitSignInFailed;
    }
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
