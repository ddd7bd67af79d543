#pragma once
// Chaos mode of the stand-ins: with CARROWVANE_SIM_CHAOS set, a run may
// misbehave the way a broken or overloaded peer does (docs/stand-ins.md):
// end early, crash, write garbage, write lines in pieces, stall, flood, or
// fail a sign-in with the right password. Off, nothing here changes a run.

#include <QString>

#include <string>

namespace sim {

// The places of a run where a planned fault can strike, in protocol order.
enum class ChaosPoint {
    Started,        // before the first line
    AskedPassword,  // the password prompt is out, the answer not yet read
    GotPassword,    // the password has been read
    Listed,         // runner: the robot list is out, the selection not yet read
    GotSelection,   // runner: the robot id has been read
    Connected,      // runner: "connected" is out; agent: "started" is out
    Running,        // one of the log or heartbeat lines that follow
};

// Reads the settings and plans this run. `program` is "runner" or "agent",
// `host` the workspace it was asked for. With CARROWVANE_SIM_CHAOS_LOG set,
// appends one line describing the run and its plan to that file.
void chaosInit(const char *program, const QString &host);

// Applies what the plan holds for `point`; may not return (an early exit).
void chaosAt(ChaosPoint point);

// Whether this run reports a failed sign-in whatever the password.
bool chaosFailsSignIn();

// Writes one whole output line (with its line feed) to stdout: at once, or in
// pieces with short pauses when the plan says so.
void chaosWriteLine(const std::string &line);

} // namespace sim
