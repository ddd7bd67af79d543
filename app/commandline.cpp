#include "app/commandline.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QCommandLineParser>

#include "version.h"

namespace {

constexpr QLatin1String programName("carrowvane-tray");

// QApplication's own options: taken out of the command line by QApplication,
// so they must not count as unknown here.
const QStringList &qtOptionsWithValue()
{
    static const QStringList names = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("display"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("session"), QStringLiteral("geometry"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowtitle"), QStringLiteral("qwindowicon"), QStringLiteral("name"),
        QStringLiteral("title"), QStringLiteral("visual"), QStringLiteral("qmljsdebugger"),
    };
    return names;
}

const QStringList &qtSwitches()
{
    static const QStringList names = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("sync"), QStringLiteral("nograb"), QStringLiteral("dograb")};
    return names;
}

void addQtOptions(QCommandLineParser &parser, bool shown)
{
    const QCommandLineOption::Flags flags = shown ? QCommandLineOption::Flags() : QCommandLineOption::HiddenFromHelp;
    const QString description = QCoreApplication::translate("CommandLine", "Qt option, see the Qt documentation.");
    for (const QString &name : qtOptionsWithValue()) {
        //: Stands for what follows an option on the command line: "-style <value>"
        QCommandLineOption option(name, description, QCoreApplication::translate("CommandLine", "value"));
        option.setFlags(flags);
        parser.addOption(option);
    }
    for (const QString &name : qtSwitches()) {
        QCommandLineOption option(name, description);
        option.setFlags(flags);
        parser.addOption(option);
    }
}

// Arguments are whatever the caller typed: no control character of theirs
// reaches the terminal, and a huge one is cut short.
QString printable(QString text)
{
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("...");
    for (QChar &c : text) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return text;
}

QString usageHint()
{
    return QCoreApplication::translate("CommandLine", "Try '%1 --help' for more information.").arg(programName);
}

} // namespace

QString programVersion()
{
    return QStringLiteral(CV_VERSION);
}

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption helpAll{QStringLiteral("help-all")};
    QCommandLineOption version;

    explicit Parser(bool showQtOptions)
        : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        // Qt's options are single-dash words ("-platform xcb"); read every
        // option that way so that they are recognised, and "-h"/"-v" still work.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QCoreApplication::translate("CommandLine",
            "Carrowvane Tray: the notification-area companion of Carrowvane robotic process automation.\n"
            "Sign in to cloud workspaces, connect their robots and follow their logs."));
        parser.addOption(QCommandLineOption(QStringLiteral("auto-start"),
            QCoreApplication::translate("CommandLine", "Sign in to the stored workspaces and reconnect their robots, as at login. "
                                        "Only counts as the first argument.")));
        addQtOptions(parser, showQtOptions);
    }

    QString helpText()
    {
        // Without an application object the parser cannot name the program;
        // the name is fixed anyway, whatever path started it.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), programName);
        // With one (for the translations) it names the path that started it.
        if (QCoreApplication::instance()) {
            const QString started = QCoreApplication::arguments().value(0);
            const qsizetype at = started.isEmpty() ? -1 : text.indexOf(started);
            if (at >= 0)
                text.replace(at, started.size(), programName);
        }
        return text;
    }
};

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;

    Parser p(false);
    QStringList args = arguments;
    if (args.isEmpty())
        args << programName;

    if (!p.parser.parse(args)) {
        result.action = CommandLine::Action::Fail;
        result.exitCode = 2;
        result.text = programName + QStringLiteral(": ") + printable(p.parser.errorText()) + QLatin1Char('\n')
                      + usageHint() + QLatin1Char('\n');
        return result;
    }
    if (p.parser.isSet(p.helpAll)) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = Parser(true).helpText();
        return result;
    }
    if (p.parser.isSet(p.help)) {
        result.action = CommandLine::Action::ShowHelp;
        result.text = p.helpText();
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.action = CommandLine::Action::ShowVersion;
        result.text = programName + QLatin1Char(' ') + programVersion() + QLatin1Char('\n');
        return result;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        const QString first = printable(p.parser.positionalArguments().constFirst());
        result.action = CommandLine::Action::Fail;
        result.exitCode = 2;
        result.text = programName + QStringLiteral(": ")
                      + QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.").arg(first) + QLatin1Char('\n')
                      + usageHint() + QLatin1Char('\n');
        return result;
    }
    return result;
}
