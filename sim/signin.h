#pragma once
// The start both stand-ins share: the command line, the cloud, the "Password"
// prompt and the sign-in, with the chaos points between them.

#include <string>

#include "sim/simcore.h"

namespace sim {

struct SignInTexts {
    const char *role;        // "runner" or "agent", for the chaos plan
    const char *usage;       // written to stdout after a usage error
    QString connecting;      // "%1" host, "%2" identity
    QString failed;          // "%1" host
};

struct SignIn {
    ConnectArgs opts;
    Cloud cloud;
    const Workspace *workspace = nullptr;   // points into `cloud`
    std::string password;                   // the caller wipes it once used
};

// Runs the shared start. True when signed in; otherwise the process's exit code
// is in `exitCode` and everything the child reports has been written.
bool signInFromCommandLine(const QStringList &args, bool runnerOptions, const SignInTexts &texts,
                           SignIn *out, int *exitCode);

} // namespace sim
