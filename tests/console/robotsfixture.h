#pragma once
// Shared pieces of the robot and log tests: a private door into the console,
// a small simulated cloud for the stand-in runner, and helpers to find rows,
// answer dialogs and watch child processes.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidgetItem>

#include <memory>

#include "connectdialog.h"
#include "credentialstore.h"
#include "peerwrites.h"
#include "prochandler.h"
#include "qbutton.h"
#include "records.h"
#include "testsupport.h"
#include "treewidgets.h"

#include <unistd.h>

class ConsoleTestAccess
{
public:
    static void receivedLog(ConnectDialog &d, Session *s, const QString &time, const QString &level,
                            const QString &msg)
    {
        d.receivedLog(s, time, level, msg);
    }
    static void robotsListed(ConnectDialog &d, Session *s, const QList<RobotInfo *> &robots)
    {
        d.robotsListed(s, robots);
    }
    static void robotConnected(ConnectDialog &d, Session *s) { d.robotConnected(s, nullptr); }
    static void handleConnect(ConnectDialog &d, Session *s, const QString &robotId)
    {
        d.handleConnect(s, robotId);
    }
    static void handleWSClicked(ConnectDialog &d, const QString &id) { d.handleWSClicked(id); }
    static Workspace *addConnect(ConnectDialog &d) { return d.addConnect(); }
    static void doOpenLogs(ConnectDialog &d, Session *s) { d.doOpenLogs(s); }
    static void robotExited(ConnectDialog &d, Session *s)
    {
        d.robotExited(s, 0, QProcess::NormalExit);
    }
};

namespace rt {

inline const QString kHost = QStringLiteral("acme.carrowvane.cloud");
inline const QString kOddHost = QStringLiteral("odd.carrowvane.cloud");
inline const QString kIdentity = QStringLiteral("tester@example.com");
inline const QString kPassword = QStringLiteral("s3cret-pass");

struct CloudRobot {
    QString id;
    QString name;
};

// Writes the stand-ins' cloud: one account that may use both workspaces.
inline bool writeCloud(const QList<CloudRobot> &acmeRobots,
                       const QList<CloudRobot> &oddRobots = {{QStringLiteral("../../evil"), QStringLiteral("../../x")},
                                                             {QStringLiteral("ok"), QStringLiteral("..")}})
{
    auto robots = [](const QList<CloudRobot> &list) {
        QJsonArray out;
        for (const CloudRobot &r : list)
            out.append(QJsonObject{{"id", r.id}, {"name", r.name}});
        return out;
    };
    const QJsonObject cloud{
        {"domain", "carrowvane.cloud"},
        {"accounts", QJsonArray{QJsonObject{{"identity", kIdentity},
                                            {"password", kPassword},
                                            {"workspaces", QJsonArray{kHost, kOddHost}}}}},
        {"workspaces",
         QJsonArray{QJsonObject{{"host", kHost}, {"name", "Acme"}, {"robots", robots(acmeRobots)}},
                    QJsonObject{{"host", kOddHost}, {"name", "../../x"}, {"robots", robots(oddRobots)}}}}};
    const QString path = QDir::homePath() + QStringLiteral("/sim-cloud.json");
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(path));
    return cvtest::writeFile(path, QJsonDocument(cloud).toJson());
}

inline const QList<CloudRobot> &defaultRobots()
{
    static const QList<CloudRobot> robots{{"r1", "Alpha"}, {"r2", "Beta"}, {"r3", "Gamma"}};
    return robots;
}

// Quiet stand-ins: a connected robot says nothing more unless a test makes it.
inline void quietStandIns()
{
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");
    qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(QDir::homePath() + "/sim-runtime"));
    qunsetenv("CARROWVANE_SIM_SCRIPT");
    qunsetenv("CARROWVANE_SIM_FLOOD");
}

// Forgets every file a previous test left in this test program's HOME.
inline void resetHome()
{
    QFile::remove(credentialsFilePath());
    QFile::remove(legacyCredentialsFilePath());
    QDir(ConnectDialog::lockDirectory()).removeRecursively();
}

inline QList<QString> storedRobots(const QString &host = kHost)
{
    for (const StoredWorkspace &w : readStoredWorkspaces()) {
        if (w.name == host)
            return w.robots;
    }
    return {QStringLiteral("<no entry>")};
}

inline void storeWorkspace(const QString &host, const QList<QString> &robots)
{
    rememberSignIn(host, kIdentity, kPassword);
    storeConnectedRobots(host, robots);
}

inline QTreeWidgetItem *headerItem(Workspace *ws)
{
    return ws->tree ? ws->tree->topLevelItem(0) : nullptr;
}

inline QTreeWidgetItem *itemFor(Workspace *ws, const QString &id)
{
    QTreeWidgetItem *header = headerItem(ws);
    for (int i = 0; header && i < header->childCount(); ++i) {
        if (header->child(i)->data(0, Qt::UserRole).toString() == id)
            return header->child(i);
    }
    return nullptr;
}

inline TreeItem *rowFor(Workspace *ws, const QString &id)
{
    QTreeWidgetItem *item = itemFor(ws, id);
    return item ? ws->tree->robotRowAt(item) : nullptr;
}

// Ids of the robot rows in tree order, hidden ones left out.
inline QStringList visibleRobotIds(Workspace *ws)
{
    QStringList ids;
    QTreeWidgetItem *header = headerItem(ws);
    for (int i = 0; header && i < header->childCount(); ++i) {
        if (!header->child(i)->isHidden())
            ids << header->child(i)->data(0, Qt::UserRole).toString();
    }
    return ids;
}

inline bool looksConnected(TreeItem *row)
{
    return row && row->connectedLook().toBool();
}

inline Session *signInSession(Workspace *ws)
{
    return ws->session(QString());
}

inline void fillSignIn(Session *s, const QString &host = kHost)
{
    s->workspaceEdit->setText(host);
    s->identityEdit->setText(kIdentity);
    s->passwordEdit->setText(kPassword);
}

// Signs the workspace in with the Sign In button and waits for its robot rows.
inline bool signIn(Workspace *ws, const QString &host = kHost)
{
    Session *s = signInSession(ws);
    if (!s)
        return false;
    fillSignIn(s, host);
    if (!s->signInButton->isEnabled())
        return false;
    s->signInButton->click();
    return QTest::qWaitFor([ws] { return ws->signOutAction->isEnabled(); }, 20000);
}

inline bool waitConnected(Workspace *ws, const QString &id)
{
    return QTest::qWaitFor([ws, id] { return ws->session(id) && ws->session(id)->connected; }, 20000);
}

// The console's open question or notice (a frameless QDialog with our buttons).
inline QDialog *openDialog(const QString &buttonText)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
            if (b->text() == buttonText)
                return dialog;
        }
    }
    return nullptr;
}

inline QStringList dialogTexts(QDialog *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

inline bool pressDialogButton(const QString &buttonText)
{
    QDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = openDialog(buttonText)) != nullptr; }, 5000))
        return false;
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
        if (b->text() == buttonText) {
            b->click();
            return true;
        }
    }
    return false;
}


inline QStringList blocks(QPlainTextEdit *view)
{
    QStringList lines;
    for (QTextBlock b = view->document()->firstBlock(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// Runs the next runner this program starts from a script instead of the cloud.
class ScriptedRunner
{
public:
    explicit ScriptedRunner(const QByteArray &script)
    {
        m_path = QDir::homePath() + QStringLiteral("/runner-script-%1.txt").arg(++counter());
        cvtest::writeFile(m_path, script);
        qputenv("CARROWVANE_SIM_SCRIPT", QFile::encodeName(m_path));
    }
    ~ScriptedRunner() { qunsetenv("CARROWVANE_SIM_SCRIPT"); }
    ScriptedRunner(const ScriptedRunner &) = delete;
    ScriptedRunner &operator=(const ScriptedRunner &) = delete;

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_path;
};

} // namespace rt
