// The auto-start entries: the Windows Run value, the XDG desktop entry and the
// macOS launch agent are built by pure functions, checked here on any platform;
// the file operations are checked on this platform in a temporary folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "autostartparse.h"
#include "platform/platform.h"

using namespace cvtest;

namespace {

// The desktop-entry template the program carries, with its CR LF line ends.
const QString desktopTemplate = QStringLiteral(
    "[Desktop Entry]\r\n"
    "Name=Carrowvane\r\n"
    "Comment=Carrowvane RPA\r\n"
    "Exec=sh -c \"/usr/bin/carrowvane-tray --auto-start\"\r\n"
    "Terminal=false\r\n"
    "Type=Application\r\n"
    "Encoding=UTF-8\r\n"
    "Categories=Network;Application;\r\n"
    "StartupWMClass=Carrowvane\r\n"
    "Name[en_US]=Carrowvane\r\n"
    "Name[tr]=Carrowvane\r\n");

const QString plistTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"https://carrowvane.example/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>RunAtLoad</key>\n"
    "\t<true/>\n"
    "\t<key>Label</key>\n"
    "\t<string>cloud.carrowvane.tray</string>\n"
    "\t<key>Program</key>\n"
    "\t<string>/Applications/Carrowvane.app/Contents/MacOS/carrowvane-tray</string>\n"
    "\t<key>ProgramArguments</key>\n"
    "\t<array>\n"
    "\t\t<string>/Applications/Carrowvane.app/Contents/MacOS/carrowvane-tray</string>\n"
    "\t\t<string>--auto-start</string>\n"
    "\t</array>\n"
    "\t<key>EnvironmentVariables</key>\n"
    "\t<dict>\n"
    "\t\t<key>PATH</key>\n"
    "\t\t<string>/usr/local/bin:/usr/bin</string>\n"
    "\t</dict>\n"
    "</dict>\n"
    "</plist>\n");

// Executable paths that a user's install folder may well have.
void addPathRows()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/usr/bin/carrowvane-tray");
    QTest::newRow("blank") << QStringLiteral("/home/jo doe/My Apps/carrowvane-tray");
    QTest::newRow("quote dollar backtick") << QStringLiteral("/opt/we\"ird $HOME `id`/carrowvane-tray");
    QTest::newRow("backslash") << QStringLiteral("/opt/back\\slash/carrowvane-tray");
    QTest::newRow("percent") << QStringLiteral("/opt/100%u/carrowvane-tray");
    QTest::newRow("apostrophe semicolon") << QStringLiteral("/home/o'neil;rm -rf ~/carrowvane-tray");
    QTest::newRow("xml specials") << QStringLiteral("/opt/a&b<c>/carrowvane-tray");
    QTest::newRow("non-ascii") << QStringLiteral("/home/zoë/Çalışma/carrowvane-tray");
    QTest::newRow("newline") << QStringLiteral("/tmp/two\nlines/carrowvane-tray");
}

} // namespace

class TestAutoStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void windowsRunValue_data();
    void windowsRunValue();

    void execQuoting_data();
    void execQuoting();

    void desktopEntryRunsThisExecutable_data();
    void desktopEntryRunsThisExecutable();
    void desktopEntryKeepsTemplateLines();
    void desktopEntryWithoutTemplate();
    void desktopEntryAdditionsStayInTheirGroup();

    void launchAgent_data();
    void launchAgent();
    void launchAgentWithoutTemplate_data();
    void launchAgentWithoutTemplate();

    void defaultFolderIsTheUsersAutostartFolder();
    void setCheckUnsetOnDisk();
    void entryFileParsesBack_data();
    void entryFileParsesBack();
};

void TestAutoStart::initTestCase()
{
    // Never the real user's autostart folder, even when run by hand.
    QStandardPaths::setTestModeEnabled(true);
}

void TestAutoStart::cleanup()
{
    platform::setAutoStartDirForTesting(QString());
}

void TestAutoStart::windowsRunValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("blank in path")
        << QStringLiteral("C:/Program Files/Carrowvane/carrowvane-tray.exe")
        << QStringLiteral("\"C:\\Program Files\\Carrowvane\\carrowvane-tray.exe\" --auto-start");
    QTest::newRow("no blank, still quoted")
        << QStringLiteral("C:/Carrowvane/carrowvane-tray.exe")
        << QStringLiteral("\"C:\\Carrowvane\\carrowvane-tray.exe\" --auto-start");
    QTest::newRow("mixed separators")
        << QStringLiteral("D:\\Apps/Carrowvane Tray\\bin/carrowvane-tray.exe")
        << QStringLiteral("\"D:\\Apps\\Carrowvane Tray\\bin\\carrowvane-tray.exe\" --auto-start");
    QTest::newRow("UNC")
        << QStringLiteral("//server/share/carrowvane-tray.exe")
        << QStringLiteral("\"\\\\server\\share\\carrowvane-tray.exe\" --auto-start");
}

void TestAutoStart::windowsRunValue()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QCOMPARE(platform::windowsRunValue(path), value);
}

void TestAutoStart::execQuoting_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "/usr/bin/carrowvane-tray" << "/usr/bin/carrowvane-tray";
    QTest::newRow("option") << "--auto-start" << "--auto-start";
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("blank") << "/a b/c" << "\"/a b/c\"";
    QTest::newRow("tab") << "/a\tb" << "\"/a\tb\"";
    QTest::newRow("double quote") << "/a\"b" << "\"/a\\\"b\"";
    QTest::newRow("dollar") << "/a$b" << "\"/a\\$b\"";
    QTest::newRow("backtick") << "/a`b" << "\"/a\\`b\"";
    QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\b\"";
    QTest::newRow("apostrophe") << "/a'b" << "\"/a'b\"";
    QTest::newRow("shell specials") << "/a;b&c|d>e<f~g*h?i#j(k)" << "\"/a;b&c|d>e<f~g*h?i#j(k)\"";
    QTest::newRow("percent") << "/100%" << "/100%%";
    QTest::newRow("percent quoted") << "/100 %f" << "\"/100 %%f\"";
    QTest::newRow("equals and comma") << "/a=b,c" << "/a=b,c";
}

void TestAutoStart::execQuoting()
{
    QFETCH(QString, arg);
    QFETCH(QString, quoted);
    QCOMPARE(platform::desktopExecQuote(arg), quoted);
    // And the rules the readers of the entry apply give the argument back.
    QCOMPARE(splitExec(quoted), QStringList{arg});
}

void TestAutoStart::desktopEntryRunsThisExecutable_data()
{
    addPathRows();
}

void TestAutoStart::desktopEntryRunsThisExecutable()
{
    QFETCH(QString, path);
    const QString text = platform::desktopEntryText(desktopTemplate, QStringLiteral("carrowvane-tray"), path);
    const DesktopEntry entry = parseDesktopEntry(text);
    QVERIFY2(entry.errors.isEmpty(), qPrintable(entry.errors.join(QLatin1Char('\n'))));
    QCOMPARE(entry.values(QStringLiteral("Exec")).size(), 1);
    QCOMPARE(splitExec(entry.value(QStringLiteral("Exec"))), (QStringList{path, QStringLiteral("--auto-start")}));
}

void TestAutoStart::desktopEntryKeepsTemplateLines()
{
    const QString path = QStringLiteral("/home/jo doe/bin/carrowvane-tray");
    const QString text = platform::desktopEntryText(desktopTemplate, QStringLiteral("carrowvane-tray"), path);
    QVERIFY(!text.contains(QLatin1Char('\r')));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    QVERIFY(!text.contains(QLatin1String("sh -c")));

    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Name=Carrowvane"),
        QStringLiteral("Comment=Carrowvane RPA"),
        QStringLiteral("Exec=\"/home/jo doe/bin/carrowvane-tray\" --auto-start"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Encoding=UTF-8"),
        QStringLiteral("Categories=Network;Application;"),
        QStringLiteral("StartupWMClass=Carrowvane"),
        QStringLiteral("Name[en_US]=Carrowvane"),
        QStringLiteral("Name[tr]=Carrowvane"),
        QStringLiteral("X-GNOME-Autostart-Delay=2"),
        QStringLiteral("X-KDE-autostart-after=panel"),
        QStringLiteral("X-LXQt-Need-Tray=true"),
    };
    QCOMPARE(lines, expected);
}

void TestAutoStart::desktopEntryWithoutTemplate()
{
    const QString path = QStringLiteral("/opt/c v/carrowvane-tray");
    for (const QString &tmpl : {QString(), QStringLiteral("\r\n\r\n"), QStringLiteral("Name=Only a key\n")}) {
        const DesktopEntry entry = parseDesktopEntry(platform::desktopEntryText(tmpl, QStringLiteral("carrowvane-tray"), path));
        QVERIFY2(entry.errors.isEmpty(), qPrintable(entry.errors.join(QLatin1Char('\n'))));
        QCOMPARE(entry.firstGroup, QStringLiteral("Desktop Entry"));
        QVERIFY(!entry.value(QStringLiteral("Name")).isEmpty());
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(splitExec(entry.value(QStringLiteral("Exec"))), (QStringList{path, QStringLiteral("--auto-start")}));
    }
}

void TestAutoStart::desktopEntryAdditionsStayInTheirGroup()
{
    const QString tmpl = QStringLiteral(
        "# comment\n[Desktop Entry]\nName=C\nTryExec=/usr/bin/carrowvane-tray\nExec=old\nX-LXQt-Need-Tray=false\n"
        "Exec=duplicate\n\n[Desktop Action quit]\nName=Quit\nExec=carrowvane-tray --quit\n");
    const QString path = QStringLiteral("/x/carrowvane-tray");
    const QString text = platform::desktopEntryText(tmpl, QStringLiteral("carrowvane-tray"), path);
    const DesktopEntry entry = parseDesktopEntry(text);
    QVERIFY2(entry.errors.isEmpty(), qPrintable(entry.errors.join(QLatin1Char('\n'))));
    QCOMPARE(entry.values(QStringLiteral("Exec")), QStringList{QStringLiteral("/x/carrowvane-tray --auto-start")});
    QVERIFY(entry.values(QStringLiteral("TryExec")).isEmpty());
    // A key the template sets itself is kept as it is.
    QCOMPARE(entry.values(QStringLiteral("X-LXQt-Need-Tray")), QStringList{QStringLiteral("false")});
    QCOMPARE(entry.value(QStringLiteral("X-GNOME-Autostart-Delay")), QStringLiteral("2"));
    // The other group is untouched.
    QCOMPARE(entry.groups.value(QStringLiteral("Desktop Action quit")).value(QStringLiteral("Exec")),
             QStringList{QStringLiteral("carrowvane-tray --quit")});
    QVERIFY(text.startsWith(QLatin1String("# comment\n[Desktop Entry]\n")));
}

void TestAutoStart::launchAgent_data()
{
    addPathRows();
}

void TestAutoStart::launchAgent()
{
    QFETCH(QString, path);
    const QString label = QStringLiteral("cloud.carrowvane.tray");
    const QString text = platform::launchAgentText(plistTemplate, label, path);
    const Plist plist = parsePlist(text);
    QVERIFY2(plist.error.isEmpty(), qPrintable(plist.error));
    QVERIFY(plist.doctype.contains(QLatin1String("-//Apple//DTD PLIST 1.0//EN")));
    QVERIFY(plist.doctype.contains(QLatin1String("https://carrowvane.example/DTDs/PropertyList-1.0.dtd")));
    QCOMPARE(plist.version, QStringLiteral("1.0"));
    QCOMPARE(plist.keys, (QStringList{"RunAtLoad", "Label", "Program", "ProgramArguments", "EnvironmentVariables"}));
    QCOMPARE(plist.root.value("RunAtLoad"), QVariant(true));
    QCOMPARE(plist.root.value("Label").toString(), label);
    QCOMPARE(plist.root.value("Program").toString(), path);
    QCOMPARE(plist.root.value("ProgramArguments").toStringList(), (QStringList{path, QStringLiteral("--auto-start")}));
    QCOMPARE(plist.root.value("EnvironmentVariables").toMap().value("PATH").toString(),
             QStringLiteral("/usr/local/bin:/usr/bin"));
    QVERIFY(text.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
}

void TestAutoStart::launchAgentWithoutTemplate_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::newRow("empty") << QString();
    QTest::newRow("not xml") << QStringLiteral("[Desktop Entry]\nName=x\n");
    QTest::newRow("unclosed") << QStringLiteral("<plist version=\"1.0\"><dict><key>Label</key>");
    QTest::newRow("no dict") << QStringLiteral("<plist version=\"1.0\"/>");
    QTest::newRow("keys missing") << QStringLiteral("<plist version=\"1.0\"><dict><key>KeepAlive</key><false/><key>Program</key></dict></plist>");
}

void TestAutoStart::launchAgentWithoutTemplate()
{
    QFETCH(QString, tmpl);
    const QString path = QStringLiteral("/Applications/C v.app/Contents/MacOS/carrowvane-tray");
    const Plist plist = parsePlist(platform::launchAgentText(tmpl, QStringLiteral("cloud.carrowvane.tray"), path));
    QVERIFY2(plist.error.isEmpty(), qPrintable(plist.error));
    QCOMPARE(plist.root.value("RunAtLoad"), QVariant(true));
    QCOMPARE(plist.root.value("Label").toString(), QStringLiteral("cloud.carrowvane.tray"));
    QCOMPARE(plist.root.value("Program").toString(), path);
    QCOMPARE(plist.root.value("ProgramArguments").toStringList(), (QStringList{path, QStringLiteral("--auto-start")}));
    QCOMPARE(plist.keys.count(QStringLiteral("Program")), 1);
}

void TestAutoStart::defaultFolderIsTheUsersAutostartFolder()
{
#if defined(Q_OS_WIN)
    QSKIP("the Run key holds the entry on Windows");
#elif defined(Q_OS_MACOS)
    QCOMPARE(platform::autoStartDir(), QDir::homePath() + QStringLiteral("/Library/LaunchAgents"));
#else
    QCOMPARE(platform::autoStartDir(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"));
    QCOMPARE(platform::autoStartFilePath(QStringLiteral("carrowvane-tray")),
             platform::autoStartDir() + QStringLiteral("/carrowvane-tray.desktop"));
#endif
}

void TestAutoStart::setCheckUnsetOnDisk()
{
#ifdef Q_OS_WIN
    QSKIP("writes the real Run key on Windows");
#endif
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A folder that does not exist yet, with a blank in its name.
    const QString dir = tmp.path() + QStringLiteral("/config dir/autostart");
    platform::setAutoStartDirForTesting(dir);
    const QString name = QStringLiteral("carrowvane-tray");
    const QString file = platform::autoStartFilePath(name);
    QVERIFY(file.startsWith(dir + QLatin1Char('/')));

    QVERIFY(!platform::isAutoStartEnabled(name));
    QVERIFY(platform::unsetAutoStart(name));   // nothing to remove is fine

    QVERIFY(platform::setAutoStart(name, QStringLiteral("/usr/bin/carrowvane-tray"), desktopTemplate));
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(platform::isAutoStartEnabled(name));
    QVERIFY(!platform::isAutoStartEnabled(QStringLiteral("some-other-program")));

    // Writing again replaces the entry.
    QVERIFY(platform::setAutoStart(name, QStringLiteral("/opt/new place/carrowvane-tray"), desktopTemplate));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{name + QStringLiteral(".desktop")});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const DesktopEntry entry = parseDesktopEntry(QString::fromUtf8(f.readAll()));
    QCOMPARE(splitExec(entry.value(QStringLiteral("Exec"))),
             (QStringList{QStringLiteral("/opt/new place/carrowvane-tray"), QStringLiteral("--auto-start")}));
    f.close();

    QVERIFY(platform::unsetAutoStart(name));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!platform::isAutoStartEnabled(name));
    QVERIFY(!platform::isAutoStartEnabled(QString()));
    QVERIFY(!platform::setAutoStart(QString(), QStringLiteral("/x"), desktopTemplate));
}

void TestAutoStart::entryFileParsesBack_data()
{
    addPathRows();
}

void TestAutoStart::entryFileParsesBack()
{
#ifdef Q_OS_WIN
    QSKIP("writes the real Run key on Windows");
#endif
    QFETCH(QString, path);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    platform::setAutoStartDirForTesting(tmp.path());
    QVERIFY(platform::setAutoStart(QStringLiteral("carrowvane-tray"), path, desktopTemplate));
    QFile f(platform::autoStartFilePath(QStringLiteral("carrowvane-tray")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(!bytes.contains('\r'));
    const QString text = QString::fromUtf8(bytes);
#ifdef Q_OS_MACOS
    const Plist plist = parsePlist(text);
    QVERIFY2(plist.error.isEmpty(), qPrintable(plist.error));
    QCOMPARE(plist.root.value("ProgramArguments").toStringList(), (QStringList{path, QStringLiteral("--auto-start")}));
#else
    const DesktopEntry entry = parseDesktopEntry(text);
    QVERIFY2(entry.errors.isEmpty(), qPrintable(entry.errors.join(QLatin1Char('\n'))));
    QCOMPARE(splitExec(entry.value(QStringLiteral("Exec"))), (QStringList{path, QStringLiteral("--auto-start")}));
#endif
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
