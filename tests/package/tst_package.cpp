// The two Debian packages as a user gets them. CPack builds them from this
// build tree into a temporary folder; Debian's own validators check them
// (lintian, desktop-file-validate, appstreamcli); they are unpacked into a
// temporary root, never installed, and the unpacked program is run there in
// this test's X server with a tray: it must find the unpacked demo siblings in
// its private folder (PATH does not lead to any), sign in to the demo cloud and
// show the robot list, whose first robot is then connected from its row.
// The slots run in order and share the packages and the running program.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "store/credentialstore.h"
#include "desktop.h"
#include "testsupport.h"
#include "version.h"

using namespace desktop;

namespace {

const QString kVersion = QStringLiteral(CV_VERSION);
const QString kDesktopId = QStringLiteral(CV_DESKTOP_ID);
const QString kMainPackage = QStringLiteral("carrowvane-tray");
const QString kDemoPackage = QStringLiteral("carrowvane-tray-demo");
const QString kPrivateDir = QStringLiteral("/usr/" CV_PRIVATE_LIBEXECDIR);

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runTool(const QString &program, const QStringList &args, int timeoutMs = 120000,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), mode_t umaskValue = 022)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([umaskValue] { ::umask(umaskValue); });
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000)) {
        r.err = program + QStringLiteral(": did not start");
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = program + QStringLiteral(": timed out");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString describe(const Run &r)
{
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(r.code).arg(r.out, r.err);
}

// The value of one key in a desktop entry's main group.
QString desktopKey(const QString &file, const QString &key)
{
    const QStringList lines = QString::fromUtf8(cvtest::readFile(file)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

// The executable a process runs, or empty when it is gone.
QString exeOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

qint64 parentOf(qint64 pid)
{
    const QByteArray stat = cvtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// Executables of the direct children of `pid`.
QStringList childExecutables(qint64 pid)
{
    QStringList exes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 child = entry.toLongLong(&ok);
        if (ok && parentOf(child) == pid) {
            const QString exe = exeOf(child);
            if (!exe.isEmpty())
                exes << exe;
        }
    }
    return exes;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work{QDir::homePath() + QStringLiteral("/package-XXXXXX")};
    QString m_debs;       // the packages CPack wrote
    QString m_root;       // both packages unpacked
    QString m_mainDeb;
    QString m_demoDeb;
    QString m_runtimeDir;
    QString m_shots;
    QProcess *m_app = nullptr;

    QString program() const { return m_root + QStringLiteral("/usr/bin/carrowvane-tray"); }

    // The unpacked program's environment: a PATH that leads to no sibling, so
    // only its private folder can provide them.
    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        return env;
    }

    QRect console() const
    {
        const qulonglong w = windowByName(kConsoleTitle, m_app->processId());
        return w ? geometry(w) : QRect();
    }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

    bool robotHeld(const QString &robotId) const { return desktop::robotHeld(m_runtimeDir, kHost, robotId); }

    // What the X server shows of the system tray, for a failure message.
    static QString trayState()
    {
        const QString pid = qEnvironmentVariable("CV_TRAY_PID");
        return QStringLiteral("no system tray; trayer %1 %2, its windows: %3")
            .arg(pid, QFileInfo::exists(QStringLiteral("/proc/") + pid) ? QStringLiteral("running")
                                                                        : QStringLiteral("gone"),
                 run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"),
                                                 QStringLiteral("trayer")}).simplified());
    }

    void openTrayMenu()
    {
        const QPoint icon = trayIconCenter();
        QVERIFY2(!icon.isNull(), "tray icon not found");
        click(icon, 3);
        QTest::qWait(500);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_debs = m_work.filePath(QStringLiteral("debs"));
        m_root = m_work.filePath(QStringLiteral("root"));
        m_runtimeDir = QDir::homePath() + QStringLiteral("/sim-runtime");
        qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(m_runtimeDir));
        qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "300");
        m_shots = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));

        // Packages of this build tree, made the way "cpack -G DEB" makes them,
        // into a folder of this run's own (its staging area goes there too),
        // by a packager whose umask would make private folders.
        const Run cpack = runTool(QStringLiteral(CV_CPACK_COMMAND),
                                  {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                   QStringLiteral(CV_CPACK_CONFIG), QStringLiteral("-B"), m_debs},
                                  300000, QProcessEnvironment::systemEnvironment(), 077);
        QVERIFY2(cpack.code == 0, qPrintable(describe(cpack)));
        const QString arch = runTool(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
        m_mainDeb = QStringLiteral("%1/%2_%3_%4.deb").arg(m_debs, kMainPackage, kVersion, arch);
        m_demoDeb = QStringLiteral("%1/%2_%3_%4.deb").arg(m_debs, kDemoPackage, kVersion, arch);
        QVERIFY2(QFile::exists(m_mainDeb), qPrintable(cpack.out));
        QVERIFY2(QFile::exists(m_demoDeb), qPrintable(cpack.out));
        QCOMPARE(QDir(m_debs).entryList({QStringLiteral("*.deb")}, QDir::Files).size(), 2);

        for (const QString &deb : {m_mainDeb, m_demoDeb}) {
            const Run x = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, m_root});
            QVERIFY2(x.code == 0, qPrintable(describe(x)));
        }
    }

    void controlFields_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pattern");
        const QString main = kMainPackage;
        const QString demo = kDemoPackage;
        QTest::newRow("main name") << main << "Package" << "^carrowvane-tray$";
        QTest::newRow("main version") << main << "Version" << "^" + QRegularExpression::escape(kVersion) + "$";
        QTest::newRow("main section") << main << "Section" << "^net$";
        QTest::newRow("main priority") << main << "Priority" << "^optional$";
        QTest::newRow("main maintainer") << main << "Maintainer" << "^[^<>]+ <[^@<>]+@[^@<>]+>$";
        QTest::newRow("main homepage") << main << "Homepage" << "^https://";
        // Computed from the binary: Qt's widgets, yaml-cpp and the C library.
        QTest::newRow("main depends qt") << main << "Depends" << "libqt6widgets6";
        QTest::newRow("main depends libc") << main << "Depends" << "libc6 \\(>= ";
        QTest::newRow("main depends platform plugins") << main << "Depends" << "(^|, )qt6-qpa-plugins(,|$)";
        QTest::newRow("main recommends qt's translations") << main << "Recommends"
                                                           << "(^|, )qt6-translations-l10n(,|$)";
        QTest::newRow("main description") << main << "Description" << "^notification-area companion.*\\n .+";
        QTest::newRow("demo name") << demo << "Package" << "^carrowvane-tray-demo$";
        QTest::newRow("demo version") << demo << "Version" << "^" + QRegularExpression::escape(kVersion) + "$";
        QTest::newRow("demo needs the program") << demo << "Depends"
                                                << "(^|, )carrowvane-tray \\(= " + QRegularExpression::escape(kVersion) + "\\)";
        QTest::newRow("demo depends qt") << demo << "Depends" << "libqt6core6";
        QTest::newRow("demo maintainer") << demo << "Maintainer" << "^[^<>]+ <[^@<>]+@[^@<>]+>$";
    }

    void controlFields()
    {
        QFETCH(QString, which);
        QFETCH(QString, field);
        QFETCH(QString, pattern);
        const QString deb = which == kMainPackage ? m_mainDeb : m_demoDeb;
        const Run f = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, field});
        QCOMPARE(f.code, 0);
        const QString value = f.out.trimmed();
        QVERIFY2(QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(value).hasMatch(),
                 qPrintable(field + QStringLiteral(": ") + value));
    }

    void contents_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("absent");
        QStringList main{"./usr/bin/carrowvane-tray",
                         "./usr/share/applications/" + kDesktopId + ".desktop",
                         "./usr/share/metainfo/" + kDesktopId + ".metainfo.xml",
                         "./usr/share/icons/hicolor/scalable/apps/" + kDesktopId + ".svg",
                         "./usr/share/man/man1/carrowvane-tray.1.gz",
                         "./usr/share/doc/carrowvane-tray/copyright",
                         "./usr/share/doc/carrowvane-tray/changelog.gz",
                         "./usr/share/carrowvane/translations/carrowvane_de.qm",
                         "./usr/share/carrowvane/translations/carrowvane_ar.qm"};
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            main << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kDesktopId);
        const QStringList helpers{"." + kPrivateDir + "/carrowvane-runner", "." + kPrivateDir + "/carrowvane-agent"};
        const QStringList onPath{"./usr/bin/carrowvane-runner", "./usr/bin/carrowvane-agent"};
        QTest::newRow("main") << kMainPackage << main << helpers + onPath;
        QTest::newRow("demo") << kDemoPackage
                              << helpers + QStringList{"./usr/share/doc/carrowvane-tray-demo/copyright",
                                                       "./usr/share/doc/carrowvane-tray-demo/changelog.gz"}
                              << onPath + QStringList{"./usr/bin/carrowvane-tray"};
    }

    void contents()
    {
        QFETCH(QString, which);
        QFETCH(QStringList, files);
        QFETCH(QStringList, absent);
        const QString deb = which == kMainPackage ? m_mainDeb : m_demoDeb;
        const Run c = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        QCOMPARE(c.code, 0);
        qInfo().noquote() << "dpkg-deb -c" << QFileInfo(deb).fileName() << "\n" + c.out;
        QStringList listed;
        for (const QString &line : c.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(cols.size() >= 6, qPrintable(line));
            const QString mode = cols.at(0);
            const QString path = cols.at(5);
            QCOMPARE(cols.at(1), QStringLiteral("root/root"));
            if (mode.startsWith(QLatin1Char('d')))
                QVERIFY2(mode == QLatin1String("drwxr-xr-x"), qPrintable(line));
            listed << (path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path);
        }
        for (const QString &f : files)
            QVERIFY2(listed.contains(f), qPrintable(f));
        for (const QString &f : absent)
            QVERIFY2(!listed.contains(f), qPrintable(f));
    }

    void binariesAreStripped()
    {
        for (const QString &rel : {QStringLiteral("/usr/bin/carrowvane-tray"),
                                   kPrivateDir + QStringLiteral("/carrowvane-runner"),
                                   kPrivateDir + QStringLiteral("/carrowvane-agent")}) {
            const QString path = m_root + rel;
            QVERIFY2(QFileInfo(path).isExecutable(), qPrintable(path));
            const Run sections = runTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), path});
            QCOMPARE(sections.code, 0);
            QVERIFY(sections.out.contains(QLatin1String(".text")));   // the listing is real
            QVERIFY2(!sections.out.contains(QLatin1String(".debug_info")), qPrintable(rel));
            QVERIFY2(!sections.out.contains(QLatin1String(".symtab")), qPrintable(rel));
        }
    }

    void lintianFindsNoErrorOrWarning()
    {
        // Both packages in one run: lintian's start-up is the slow part.
        const Run l = runTool(QStringLiteral("lintian"),
                              {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                               QStringLiteral("--display-level"), QStringLiteral(">=info"),
                               QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_mainDeb, m_demoDeb},
                              600000);
        qInfo().noquote() << "lintian:" << (l.out.isEmpty() ? QStringLiteral("(no tags)") : l.out) << l.err;
        QVERIFY2(l.code == 0, qPrintable(describe(l)));
        QVERIFY2(!QRegularExpression(QStringLiteral("(^|\\n)[EW]: ")).match(l.out).hasMatch(), qPrintable(l.out));
    }

    void desktopFilesValidate()
    {
        const QString desktopFile = m_root + QStringLiteral("/usr/share/applications/") + kDesktopId
                                    + QStringLiteral(".desktop");
        const Run d = runTool(QStringLiteral("desktop-file-validate"), {desktopFile});
        QVERIFY2(d.code == 0 && !d.out.contains(QLatin1String("error")), qPrintable(describe(d)));

        const QString metainfo = m_root + QStringLiteral("/usr/share/metainfo/") + kDesktopId
                                 + QStringLiteral(".metainfo.xml");
        const Run a = runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                               QStringLiteral("--pedantic"), metainfo});
        QVERIFY2(a.code == 0, qPrintable(describe(a)));
        const QByteArray xml = cvtest::readFile(metainfo);
        QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + kDesktopId.toUtf8() + ".desktop</launchable>"));
        QVERIFY(xml.contains("<id>" + kDesktopId.toUtf8() + "</id>"));
        QVERIFY(xml.contains("<release version=\"" + kVersion.toUtf8() + "\""));
        QVERIFY(xml.contains("<translation type=\"qt\">carrowvane</translation>"));

        // The entry starts the installed program by name, and its icon is in the theme.
        QCOMPARE(desktopKey(desktopFile, QStringLiteral("Exec")), QStringLiteral("carrowvane-tray"));
        QCOMPARE(desktopKey(desktopFile, QStringLiteral("Icon")), kDesktopId);
        // The menu finds it in German and Arabic too.
        for (const QString key : {"GenericName", "Comment", "Keywords"}) {
            for (const QString language : {"de", "ar"}) {
                const QString localized = desktopKey(desktopFile, key + QLatin1Char('[') + language + QLatin1Char(']'));
                QVERIFY2(!localized.isEmpty() && localized != desktopKey(desktopFile, key),
                         qPrintable(key + QLatin1Char('[') + language + QLatin1Char(']')));
            }
        }
        QVERIFY(QFileInfo::exists(m_root + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/") + kDesktopId
                                  + QStringLiteral(".svg")));

        // The manual page reads without a warning.
        const Run man = runTool(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"),
                                                        m_root + QStringLiteral("/usr/share/man/man1/carrowvane-tray.1.gz")});
        QCOMPARE(man.code, 0);
        QVERIFY2(man.err.isEmpty(), qPrintable(man.err));
        QVERIFY(man.out.contains(QLatin1String("--auto-start")) || man.out.contains(QStringLiteral("auto‐start")));
    }

    void versionAndHelpWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "^carrowvane-tray " + QRegularExpression::escape(kVersion) + "\\n$" << "^$";
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << "^Usage: carrowvane-tray \\[options\\]\\n(?=(.|\\n)*--auto-start)(?=(.|\\n)*--version)" << "^$";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "^$"
                                        << "^carrowvane-tray: Unknown option 'frobnicate'\\.\\nTry 'carrowvane-tray --help'";
        QTest::newRow("unknown after auto-start") << QStringList{"--auto-start", "--nope"} << 2 << "^$"
                                                  << "Unknown option 'nope'";
    }

    // Without any display: a program that tried to open a window would fail
    // differently, so these answers come before the GUI starts.
    void versionAndHelpWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment env = appEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Run r = runTool(program(), args, 30000, env);
        QVERIFY2(r.code == code, qPrintable(describe(r)));
        QVERIFY2(QRegularExpression(out).match(r.out).hasMatch(), qPrintable(describe(r)));
        QVERIFY2(QRegularExpression(err).match(r.err).hasMatch(), qPrintable(describe(r)));
    }

    void unpackedProgramSignsInWithItsPrivateSiblings()
    {
        // Nothing beside the program, nothing on PATH: only the private folder has them.
        QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/usr/bin/carrowvane-runner")));
        for (const QString &dir : appEnvironment().value(QStringLiteral("PATH")).split(QLatin1Char(':')))
            QVERIFY2(!QFileInfo::exists(dir + QStringLiteral("/carrowvane-runner")), qPrintable(dir));
        QVERIFY2(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 30000), qPrintable(trayState()));

        m_app = new QProcess(this);
        m_app->setProcessEnvironment(appEnvironment());
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(program(), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return console().isValid(); }, 20000));

        // The windows belong to the desktop entry: their class is its StartupWMClass.
        const qulonglong window = windowByName(kConsoleTitle, m_app->processId());
        const QString wmClass = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                              QStringLiteral("WM_CLASS")});
        const QString startupClass = desktopKey(m_root + QStringLiteral("/usr/share/applications/") + kDesktopId
                                                + QStringLiteral(".desktop"), QStringLiteral("StartupWMClass"));
        QVERIFY(!startupClass.isEmpty());
        QVERIFY2(wmClass.trimmed().endsWith(QStringLiteral(", \"%1\"").arg(startupClass)), qPrintable(wmClass));

        const QRect c = console();
        typeSignIn(c);
        // The unpacked runner signed in and remembered it.
        QVERIFY(waitFor([] {
            for (const StoredWorkspace &w : readStoredWorkspaces())
                if (w.name == kHost && w.password == kPassword)
                    return true;
            return false;
        }, 30000));
        // Once the robot list has reached the console it starts the workspace's
        // agent: the unpacked one, as every sibling it runs.
        const QString privateDir = m_root + kPrivateDir;
        QVERIFY(waitFor([&] {
            return childExecutables(m_app->processId()).contains(privateDir + QStringLiteral("/carrowvane-agent"));
        }, 30000));
        for (const QString &exe : childExecutables(m_app->processId()))
            QVERIFY2(exe.startsWith(privateDir + QLatin1Char('/')), qPrintable(exe));
        QTest::qWait(300);   // a frame for the screenshot
        shot(QStringLiteral("package-signed-in.png"));

        // The robot list reached the console: its first row connects Invoice Bot.
        const QPoint row = console().topLeft() + kFirstRobotRow;
        click(row, 3);
        QTest::qWait(400);
        click(row + kMenuConnect);
        QVERIFY(waitFor([this] { return robotHeld(kInvoiceBot); }, 30000));
        bool runnerFromPrivateDir = false;
        for (const QString &exe : childExecutables(m_app->processId()))
            runnerFromPrivateDir |= exe == privateDir + QStringLiteral("/carrowvane-runner");
        QVERIFY(runnerFromPrivateDir);
        QTest::qWait(1000);
        shot(QStringLiteral("package-robot-connected.png"));
    }

    void autoStartEntryStartsTheUnpackedProgram()
    {
        QVERIFY(m_app);
        const QString entry = QDir::homePath() + QStringLiteral("/.config/autostart/carrowvane-tray.desktop");
        QVERIFY(!QFile::exists(entry));
        // Tray menu: Settings > &Auto-Start.
        openTrayMenu();
        key(QStringLiteral("Down"));
        key(QStringLiteral("Right"));
        QTest::qWait(300);
        key(QStringLiteral("a"));
        QVERIFY(waitFor([&entry] { return QFile::exists(entry); }, 10000));
        QCOMPARE(desktopKey(entry, QStringLiteral("Exec")), program() + QStringLiteral(" --auto-start"));
        // The login entry is one the desktop accepts (the template's deprecated
        // keys give warnings, no errors).
        const Run d = runTool(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(d.code == 0 && !d.out.contains(QLatin1String("error:")), qPrintable(describe(d)));
    }

    // The command line is answered before the single-instance guard.
    void answersBesideARunningCopy()
    {
        QVERIFY(m_app && m_app->state() == QProcess::Running);
        const Run version = runTool(program(), {QStringLiteral("--version")}, 30000, appEnvironment());
        QVERIFY2(version.code == 0 && version.out == QStringLiteral("carrowvane-tray %1\n").arg(kVersion),
                 qPrintable(describe(version)));
        const Run wrong = runTool(program(), {QStringLiteral("--auto-start"), QStringLiteral("stray")}, 30000,
                                  appEnvironment());
        QVERIFY2(wrong.code == 2 && wrong.err.contains(QLatin1String("Unexpected argument 'stray'")),
                 qPrintable(describe(wrong)));
    }

    void quitFromTray()
    {
        QVERIFY(m_app);
        openTrayMenu();
        key(QStringLiteral("q"));   // "&Quit"
        QVERIFY(m_app->waitForFinished(15000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
        QVERIFY(waitFor([this] { return !robotHeld(kInvoiceBot); }, 10000));
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
    }
};

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
