// The whole program under LANG=de_DE.UTF-8 on a desktop with the D-Bus tray
// and a screen reader's bus: the tray menu, read over com.canonical.dbusmenu,
// and the console's controls, read over AT-SPI, are German; so is the
// command line's help. The slots run in order and share the running program.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>

#include "desktop.h"
#include "sni.h"
#include "testsupport.h"

using namespace desktop;

namespace {

QProcessEnvironment german()
{
    // (what a screen reader needs, too)
    QProcessEnvironment env = accessibilityEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    return env;
}

// Every showing object of an accessibility tree with its role and name.
void showing(const QJsonObject &node, QList<QPair<QString, QString>> *out)
{
    const QJsonArray states = node.value(QLatin1String("states")).toArray();
    if (states.contains(QLatin1String("showing")))
        *out << qMakePair(node.value(QLatin1String("role")).toString(), node.value(QLatin1String("name")).toString());
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        showing(child.toObject(), out);
}

} // namespace

class TestGerman : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    sni::Panel m_panel;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    sni::MenuNode menu() { return sni::readItemMenu(); }
    QJsonObject tree() const { return accessibilityTree(m_app->processId()); }

private slots:
    void initTestCase()
    {
        prepareStandIns();
        QVERIFY(QFile::exists(program()));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        QVERIFY(m_panel.start());
    }

    void helpIsGerman()
    {
        QProcess help;
        help.setProcessEnvironment(german());
        help.start(program(), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished(20000));
        QCOMPARE(help.exitCode(), 0);
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        // the program's own text, and Qt's
        QVERIFY2(text.contains(QStringLiteral("Meldet sich bei den gespeicherten Arbeitsbereichen an")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Optionen:")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Sign in to the stored workspaces")), qPrintable(text));
    }

    void trayMenuIsGerman()
    {
        m_app = new QProcess(this);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->setProcessEnvironment(german());
        m_app->start(program());
        QVERIFY(m_app->waitForStarted());
        QVERIFY2(waitFor([] { return !sni::registeredItems().isEmpty(); }, 30000),
                 "the program's item never registered with the watcher");

        const sni::MenuNode root = menu();
        QStringList top;
        for (const sni::MenuNode &n : root.children)
            top << (n.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                        ? QStringLiteral("-") : n.label());
        QCOMPARE(top, (QStringList{QStringLiteral("Einstellungen"), QStringLiteral("-"),
                                   QStringLiteral("_Protokolle abrufen"), QStringLiteral("Ö_ffnen"),
                                   QStringLiteral("_Beenden")}));
        const sni::MenuNode *settings = root.find(QStringLiteral("Einstellungen"));
        QVERIFY(settings);
        QCOMPARE(settings->children.size(), 4);   // with a separator before the last
        QCOMPARE(settings->children.at(0).label(), QStringLiteral("_Autostart"));
        QCOMPARE(settings->children.at(1).label(), QStringLiteral("Nicht automatisch _starten"));
        QCOMPARE(settings->children.at(3).label(), QStringLiteral("Benachrichtigen, wenn ein Roboter getrennt wird"));
    }

    void consoleControlsAreGerman()
    {
        QVERIFY(waitFor([this] { return windowByName(kConsoleTitle, m_app->processId()) != 0; }, 20000));
        // The sign-in form's fields and button, the strip's button and the caption buttons.
        const QList<QPair<QString, QString>> wanted{
            {QStringLiteral("text"), QStringLiteral("Arbeitsbereich")},
            {QStringLiteral("text"), QStringLiteral("Benutzername")},
            {QStringLiteral("password text"), QStringLiteral("Passwort")},
            {QStringLiteral("push button"), QStringLiteral("Anmelden")},
            {QStringLiteral("push button"), QStringLiteral("Arbeitsbereich hinzufügen")},
            {QStringLiteral("push button"), QStringLiteral("Minimieren")},
            {QStringLiteral("push button"), QStringLiteral("Schließen")},
        };
        QList<QPair<QString, QString>> found;
        waitFor([&] {
            found.clear();
            showing(tree(), &found);
            for (const auto &w : wanted) {
                if (!found.contains(w))
                    return false;
            }
            return true;
        }, 30000);
        QStringList seen;
        for (const auto &f : std::as_const(found))
            seen << f.first + QStringLiteral(" \"") + f.second + QLatin1Char('"');
        for (const auto &w : wanted)
            QVERIFY2(found.contains(w), qPrintable(w.second + QStringLiteral(" not among:\n") + seen.join('\n')));
        for (const QString english : {"Sign In", "Workspace", "Username", "Password", "Add Workspace", "Minimize",
                                      "Maximize", "Close"}) {
            for (const auto &f : std::as_const(found))
                QVERIFY2(f.second != english, qPrintable(english));
        }
    }

    void quitFromTheGermanMenu()
    {
        const sni::MenuNode root = menu();
        const sni::MenuNode *quit = root.find(QStringLiteral("_Beenden"));
        QVERIFY(quit);
        QVERIFY(sni::clickMenuEntry(quit->id));
        QVERIFY(m_app->waitForFinished(20000));
        QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->exitCode(), 0);
    }

    void cleanupTestCase()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished();
        }
        m_panel.stop();
    }
};

QTEST_MAIN(TestGerman)
#include "tst_german.moc"
