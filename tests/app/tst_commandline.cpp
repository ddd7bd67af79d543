// The command line: "--help" and "--version" answer, a mistake is an error
// with exit code 2, "--auto-start" and Qt's own options are accepted.
// The whole program's answers (output streams, no window) are checked by the
// package test against the installed binary.

#include <QCoreApplication>
#include <QTest>

#include "app/commandline.h"
#include "i18n/translations.h"

using Action = CommandLine::Action;
Q_DECLARE_METATYPE(CommandLine::Action)

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void helpNamesEveryOptionAndTheProgram();
    void errorsShowNoControlCharacters();
    void answersInTheUsersLanguage();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("textHas");

    const QString p = QStringLiteral("/usr/bin/carrowvane-tray");
    const QString usage = QStringLiteral("Usage: carrowvane-tray [options]");
    const QString version = QStringLiteral("carrowvane-tray ") + programVersion() + QLatin1Char('\n');
    QTest::newRow("nothing") << QStringList{p} << Action::Run << 0 << QString();
    QTest::newRow("empty list") << QStringList{} << Action::Run << 0 << QString();
    // "--auto-start" is accepted anywhere; where it counts is the console's business.
    QTest::newRow("auto-start first") << QStringList{p, "--auto-start"} << Action::Run << 0 << QString();
    QTest::newRow("auto-start after qt options") << QStringList{p, "-style", "fusion", "-reverse", "--auto-start"}
                                                 << Action::Run << 0 << QString();
    QTest::newRow("auto-start twice") << QStringList{p, "--auto-start", "--auto-start"} << Action::Run << 0
                                      << QString();
    QTest::newRow("qt options") << QStringList{p, "-platform", "xcb", "-reverse", "--style=fusion"} << Action::Run
                                << 0 << QString();
    QTest::newRow("--help") << QStringList{p, "--help"} << Action::ShowHelp << 0 << usage;
    QTest::newRow("-h") << QStringList{p, "-h"} << Action::ShowHelp << 0 << usage;
    QTest::newRow("--help-all names Qt's options") << QStringList{p, "--help-all"} << Action::ShowHelp << 0
                                                   << QStringLiteral("--platform <value>");
    QTest::newRow("help after auto-start") << QStringList{p, "--auto-start", "--help"} << Action::ShowHelp << 0
                                           << QStringLiteral("--auto-start");
    QTest::newRow("--version") << QStringList{p, "--version"} << Action::ShowVersion << 0 << version;
    QTest::newRow("-v") << QStringList{p, "-v"} << Action::ShowVersion << 0 << version;
    QTest::newRow("unknown long") << QStringList{p, "--bogus"} << Action::Fail << 2
                                  << QStringLiteral("carrowvane-tray: Unknown option 'bogus'.\n"
                                                    "Try 'carrowvane-tray --help' for more information.\n");
    QTest::newRow("unknown after auto-start") << QStringList{p, "--auto-start", "-x"} << Action::Fail << 2
                                              << QStringLiteral("Unknown option 'x'");
    QTest::newRow("misspelt auto-start") << QStringList{p, "--autostart"} << Action::Fail << 2
                                         << QStringLiteral("Unknown option 'autostart'");
    QTest::newRow("value for a flag") << QStringList{p, "--auto-start=yes"} << Action::Fail << 2
                                      << QStringLiteral("auto-start");
    QTest::newRow("qt option without value") << QStringList{p, "-platform"} << Action::Fail << 2
                                             << QStringLiteral("platform");
    QTest::newRow("positional") << QStringList{p, "acme"} << Action::Fail << 2
                                << QStringLiteral("Unexpected argument 'acme'");
    QTest::newRow("bare dash") << QStringList{p, "-"} << Action::Fail << 2
                               << QStringLiteral("Unexpected argument '-'");
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(int, exitCode);
    QFETCH(QString, textHas);

    const CommandLine result = parseCommandLine(args);
    QCOMPARE(int(result.action), int(action));
    QCOMPARE(result.exitCode, exitCode);
    if (action == Action::Run)
        QVERIFY2(result.text.isEmpty(), qPrintable(result.text));
    else
        QVERIFY2(result.text.contains(textHas), qPrintable(result.text));
}

void TestCommandLine::helpNamesEveryOptionAndTheProgram()
{
    const QString help = parseCommandLine({QStringLiteral("./carrowvane-tray"), QStringLiteral("--help")}).text;
    for (const char *option : {"--auto-start", "-h, --help", "-v, --version"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(!help.contains(QLatin1String("<executable_name>")));
    // Qt's own options are accepted but not advertised.
    QVERIFY(!help.contains(QLatin1String("platform")));
    QVERIFY(help.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::errorsShowNoControlCharacters()
{
    // A terminal escape and a newline in an argument reach stderr defanged.
    const QString hostile = QStringLiteral("--\x1b]0;owned\x07\nnext");
    const CommandLine result = parseCommandLine({QStringLiteral("carrowvane-tray"), hostile});
    QCOMPARE(int(result.action), int(Action::Fail));
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.text.contains(QChar(0x1b)));
    QVERIFY(!result.text.contains(QChar(0x07)));
    QCOMPARE(result.text.count(QLatin1Char('\n')), 2);   // the message and the hint, one line each
    const CommandLine positional = parseCommandLine({QStringLiteral("carrowvane-tray"),
                                                     QStringLiteral("a\x1b[2Jb") + QString(500, QLatin1Char('x'))});
    QVERIFY(!positional.text.contains(QChar(0x1b)));
    QVERIFY(positional.text.size() < 400);
}

// The program reads the command line again with an application object and the
// translations when it answers: German texts, and still the program's name
// rather than the path that started it.
void TestCommandLine::answersInTheUsersLanguage()
{
    QByteArray path("/opt/somewhere/carrowvane-tray");
    char *argv[] = {path.data(), nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    QCOMPARE(translations::install(&app, QLocale(QStringLiteral("de_DE"))).left(2), QStringLiteral("de"));

    const QString help = parseCommandLine({QString::fromLatin1(path), QStringLiteral("--help")}).text;
    QVERIFY2(help.startsWith(QCoreApplication::translate("QCommandLineParser", "Usage: %1")
                                 .arg(QStringLiteral("carrowvane-tray "))),
             qPrintable(help));
    QVERIFY2(!help.contains(QLatin1String("/opt/somewhere")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("Meldet sich bei den gespeicherten Arbeitsbereichen an")), qPrintable(help));
    const QString wrong = parseCommandLine({QString::fromLatin1(path), QStringLiteral("extra")}).text;
    QCOMPARE(wrong, QStringLiteral("carrowvane-tray: Unerwartetes Argument \u201eextra\u201c.\n"
                                   "Weitere Informationen erhalten Sie mit \u201ecarrowvane-tray --help\u201c.\n"));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
