#include "sim/signin.h"

#include "sim/chaos.h"

namespace sim {

bool signInFromCommandLine(const QStringList &args, bool runnerOptions, const SignInTexts &texts,
                           SignIn *out, int *exitCode)
{
    QString error;
    // `runnerOptions` decides whether the runner-only flags are accepted or rejected here as
    // unknown options.
    if (!parseConnectArgs(args, runnerOptions, &out->opts, &error)) {
        emitLine(QStringLiteral("error"), QStringLiteral("Usage error: ") + error);
        writeRaw(texts.usage, true);
        *exitCode = ExitUsage;
        return false;
    }
    if (!loadCloud(&out->cloud, &error)) {
        emitLine(QStringLiteral("error"), error);
        *exitCode = ExitUsage;
        return false;
    }

    const ConnectArgs &opts = out->opts;
    chaosInit(texts.role, opts.host);
    // The Started point comes before any output, so a planned early end can leave the parent with
    // no lines at all.
    chaosAt(ChaosPoint::Started);
    emitLine(QStringLiteral("info"), texts.connecting.arg(opts.host, opts.identity),
             QStringLiteral("connecting"));
    emitLine(QStringLiteral("info"), QStringLiteral("Password"), QStringLiteral("waiting_input"));
    chaosAt(ChaosPoint::AskedPassword);
    if (!readLine(&out->password)) {
        *exitCode = ExitInputClosed;
        return false;
    }
    // readLine keeps a carriage return before the line feed; dropping it lets a password typed
    // with CRLF input still match.
    if (!out->password.empty() && out->password.back() == '\r')
        out->password.pop_back();
    chaosAt(ChaosPoint::GotPassword);

    // A planned failure skips the check entirely, so even the right password gets the same report
    // and exit code as a wrong one.
    out->workspace = chaosFailsSignIn()
        ? nullptr
        : out->cloud.signIn(opts.identity, QString::fromStdString(out->password), opts.host);
    if (!out->workspace) {
        // On failure the caller never receives the password, so it is overwritten here instead.
        out->password.assign(out->password.size(), '\0');
        emitLine(QStringLiteral("error"), texts.failed.arg(opts.host), QStringLiteral("connecting"));
        *exitCode = ExitSignInFailed;
        return false;
    }
    return true;
}

} // namespace sim
