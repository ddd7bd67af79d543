#pragma once
// The program's command line, read before anything else starts: "--help" and
// "--version" answer and end, an unknown option ends with an error, and
// everything else runs the program. "--auto-start" is accepted anywhere; what
// it does is read later from QCoreApplication::arguments() (the console and
// the tray), where it only counts as the first argument.

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    // What to print: the help or version text for stdout, the error for stderr.
    QString text;
    // Exit code for every action but Run: 0 after help or version, 2 on an error.
    int exitCode = 0;
};

// `arguments` is the whole command line, the program path first. Qt's own
// options (-platform, -style, -display, ...) are accepted and left to
// QApplication.
CommandLine parseCommandLine(const QStringList &arguments);

// The version reported by "--version", e.g. "24.7.0".
QString programVersion();
