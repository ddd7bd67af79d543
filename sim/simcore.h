#pragma once
// Shared parts of the stand-in runner and agent: the simulated cloud, the
// JSON-lines output, line input on stdin, the robot locks and the scripted mode.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>

namespace sim {

// Exit codes, the same for both programs (docs/stand-ins.md).
enum ExitCode {
    ExitOk = 0,
    ExitSignInFailed = 1,
    ExitUsage = 2,
    ExitInputClosed = 3,
    ExitUnknownRobot = 4,
    ExitAlreadyConnected = 5,
    ExitScriptMismatch = 90,
    ExitScriptInputClosed = 91,
    ExitScriptError = 92,
};

struct Robot {
    QString id;
    QString name;
};

struct Workspace {
    QString host;
    QString name;
    QList<Robot> robots;
};

struct Account {
    QString identity;
    QString password;
    QStringList workspaces;   // hosts
};

struct Cloud {
    QString domain;
    QList<Account> accounts;
    QList<Workspace> workspaces;

    // The workspace `host` if `identity`/`password` may sign in to it, else null.
    const Workspace *signIn(const QString &identity, const QString &password,
                            const QString &host) const;
};

// The cloud of CARROWVANE_SIM_CLOUD, or the built-in demo cloud when unset.
// False (with `error` set) when the file cannot be read or is malformed.
bool loadCloud(Cloud *cloud, QString *error);
// The built-in demo cloud as JSON text.
QByteArray defaultCloudJson();
bool parseCloud(const QByteArray &json, Cloud *cloud, QString *error);

// The options shared by "connect" of both programs.
struct ConnectArgs {
    QString identity;
    QString host;
    bool useStdin = false;
    bool remember = false;
    bool lock = false;
    bool noDesigner = false;
    bool crashReports = false;
};
// Parses argv after the program name; `runnerOptions` allows the runner-only
// flags. False (with `error`) on anything unexpected.
bool parseConnectArgs(const QStringList &args, bool runnerOptions, ConnectArgs *out,
                      QString *error);

// ---- Output ---------------------------------------------------------------
QString timeText();
// One message, one line, flushed.
void emitLine(const QString &level, const QString &msg, const QString &status = QString(),
              const QJsonObject &extra = QJsonObject());
void writeRaw(const std::string &bytes, bool toStderr = false);

// ---- Input ----------------------------------------------------------------
// One line from stdin without its line feed (a carriage return before it is
// kept); false at end of input.
bool readLine(std::string *line);
// Waits up to `ms` for input; returns false once stdin has reached its end
// (the parent is gone), true otherwise. Input that arrives is discarded.
bool idleUntilInputClosed(int ms);

// ---- Robot locks ----------------------------------------------------------
// Folder holding the robot locks: CARROWVANE_SIM_RUNTIME_DIR, else
// "carrowvane-sim" in the user's runtime (or temp) folder.
QString runtimeDir();
// Takes the lock of robot `robotId` of workspace `host` for the life of this
// process. False when another running process holds it. The kernel releases
// it when the holder dies, however it dies.
bool lockRobot(const QString &host, const QString &robotId);

// ---- Pace ----------------------------------------------------------------
int envInt(const char *name, int fallback);
// CARROWVANE_SIM_FLOOD lines written as fast as possible; 0 when unset.
int floodCount();
void flood(int count, const QString &label);

// ---- Scripted mode -----------------------------------------------------------
// When CARROWVANE_SIM_SCRIPT names a file, plays it and returns the exit code
// through `exitCode` (true); false when no script is set.
bool runScriptIfSet(const QStringList &args, int *exitCode);
// Decodes \n \r \t \\ \xHH escapes.
bool unescape(const QString &text, std::string *out);

} // namespace sim
