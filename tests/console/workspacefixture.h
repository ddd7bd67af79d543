/*
 * Gives console tests helpers around ConnectDialog: ConsoleTestAccess forwards to the dialog's
 * internal members and handlers, while the wt helpers prepare the process environment and the
 * stored credentials file before a console is built, then inspect its sign-in buttons, sidebar
 * strip, open dialogs and child processes afterwards. The environment is shared state:
 * demoStandIns and Script set variables that the runner and agent started next read, so they must
 * run before the sign-in or connect that starts those children.
 */
#pragma once
// Shared pieces of the workspace and sign-in tests: a private door into the
// console, stored workspaces, the stand-ins' demo cloud, dialogs and children.
// (The robot tests have their own door in robotsfixture.h; a test program
// includes one of the two.)

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

#include "connectdialog.h"
#include "credentialstore.h"
#include "prochandler.h"
#include "qbutton.h"
#include "records.h"
#include "testsupport.h"
#include "treewidgets.h"
#include "ui_connectdialog.h"

#include <unistd.h>

class ConsoleTestAccess
{
public:
    // Arguments the next console reads instead of the application's.
    static void setArguments(std::optional<QStringList> arguments)
    {
        ConnectDialog::argumentsForTesting = std::move(arguments);
    }
    static Ui::ConnectDialog *ui(ConnectDialog &d) { return d.ui.get(); }
    static Workspace *addConnect(ConnectDialog &d, int index = -1) { return d.addConnect(index); }
    static void handleWSClicked(ConnectDialog &d, const QString &id) { d.handleWSClicked(id); }
    // Always passes an empty string as the second argument, so tests cannot choose it through this
    // door.
    static void handleConnect(ConnectDialog &d, Session *s) { d.handleConnect(s, QString()); }
    static void completeWorkspace(ConnectDialog &d) { d.completeWorkspace(); }
    static void removeWorkspace(ConnectDialog &d, Workspace *ws, bool forget) { d.removeWorkspace(ws, forget); }
    // A host with no workspace gives a null pointer, since value() returns a default-constructed
    // value for a missing key.
    static Workspace *byHost(ConnectDialog &d, const QString &host) { return d.workspacesByHost.value(host); }
    static int hostCount(ConnectDialog &d) { return int(d.workspacesByHost.size()); }
    static QWidget *shownPage(ConnectDialog &d) { return d.shownPage; }
    static QTreeView *shownTree(ConnectDialog &d) { return d.shownTree; }
    static const QFont &boldFont(ConnectDialog &d) { return d.boldFont; }
    static const QFont &regularFont(ConnectDialog &d) { return d.regularFont; }
    static void robotsListed(ConnectDialog &d, Session *s, const QList<RobotInfo *> &robots)
    {
        d.robotsListed(s, robots);
    }
    static void receivedLog(ConnectDialog &d, Session *s, const QString &msg)
    {
        // The time and level are fixed at 12:00:01 and info, so only the message varies between
        // calls.
        d.receivedLog(s, QStringLiteral("12:00:01"), QStringLiteral("info"), msg);
    }
};

namespace wt {

inline const QString kIdentity = QStringLiteral("demo@carrowvane.cloud");
inline const QString kPassword = QStringLiteral("carrowvane");
inline const QString kAcme = QStringLiteral("acme.carrowvane.cloud");
inline const QString kGlobex = QStringLiteral("globex.carrowvane.cloud");
inline const QString kInitech = QStringLiteral("initech.carrowvane.cloud");

// The stand-ins on their built-in demo cloud, quiet after connecting, with their
// robot locks inside this test's HOME.
inline void demoStandIns()
{
    qunsetenv("CARROWVANE_SIM_CLOUD");
    qunsetenv("CARROWVANE_SIM_SCRIPT");
    qunsetenv("CARROWVANE_SIM_FLOOD");
    qunsetenv("CARROWVANE_CLOUD_DOMAIN");
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
    qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");
    qputenv("CARROWVANE_SIM_RUNTIME_DIR", QFile::encodeName(QDir::homePath() + "/sim-runtime"));
}

inline void resetHome()
{
    // Both the current and the legacy file go, so the next console starts with no stored
    // workspaces unless a test writes one.
    QFile::remove(credentialsFilePath());
    QFile::remove(legacyCredentialsFilePath());
}

struct Entry {
    QString host;
    QString identity;
    std::optional<QString> password;   // absent: no "password" key
    QStringList robots;
};

// Writes credentials.yaml with these entries, in this order.
inline void storeEntries(const QList<Entry> &entries, const QByteArray &extraRoot = QByteArray())
{
    // extraRoot is pasted before the credentials key as it is, so any extra top-level keys it
    // holds must end in their own newline.
    QByteArray yaml = extraRoot + "credentials:\n";
    for (const Entry &e : entries) {
        yaml += "  " + e.host.toUtf8() + ":\n";
        yaml += "    identity: " + e.identity.toUtf8() + "\n";
        // The password is stored in Base64: "carrowvane" becomes "Y2Tlal52khOsNX==". With no
        // password the key is left out entirely.
        if (e.password)
            yaml += "    password: " + e.password->toUtf8().toBase64() + "\n";
        // Every entry gets the same fixed connection time.
        yaml += "    connected_at: 2024-07-01T09:15:42.123Z\n";
        // An empty list is still written, as [], so the robots key is always present.
        if (e.robots.isEmpty()) {
            yaml += "    robots: []\n";
        } else {
            yaml += "    robots:\n";
            for (const QString &r : e.robots)
                yaml += "      - " + r.toUtf8() + "\n";
        }
    }
    cvtest::writeFile(credentialsFilePath(), yaml);
}

inline Session *signInSession(Workspace *ws)
{
    // The session keyed by the empty string is the workspace's sign-in session; a null workspace
    // gives null.
    return ws ? ws->session(QString()) : nullptr;
}

inline void fill(Session *s, const QString &host, const QString &identity = kIdentity,
                 const QString &password = kPassword)
{
    s->workspaceEdit->setText(host);
    s->identityEdit->setText(identity);
    s->passwordEdit->setText(password);
}

inline bool isSignedIn(Workspace *ws)
{
    // Signed in is judged by the Sign Out action being enabled; a workspace without that action
    // counts as signed out.
    return ws && ws->signOutAction && ws->signOutAction->isEnabled();
}

inline bool waitSignedIn(Workspace *ws)
{
    // The guard becomes null if the workspace is deleted during the wait, so isSignedIn sees null
    // instead of a freed object; the wait gives up after 30 seconds.
    QPointer<Workspace> guard(ws);
    return QTest::qWaitFor([guard] { return isSignedIn(guard); }, 30000);
}

// Whether the Sign In button shows the running sign-in: disabled, no text,
// animating (whenever it is on screen).
inline bool isSpinning(Session *s)
{
    QLoadingButton *b = s->signInButton;
    // The last clause ties the movie to visibility: a hidden button passes only with its movie
    // stopped, a shown one only with it running.
    return b && !b->isEnabled() && b->text().isEmpty() && b->movie() && b->isRunning()
        && (b->movie()->state() == QMovie::Running) == b->isVisible();
}

inline bool isIdle(Session *s)
{
    QLoadingButton *b = s->signInButton;
    // A button with no movie at all counts as idle.
    return b && b->isEnabled() && b->text() == QLatin1String("Sign In") && !b->isRunning()
        && (!b->movie() || b->movie()->state() != QMovie::Running);
}

// Sidebar entries of the console in strip order (between "Add Workspace" and the two trailing items).
inline QList<QWidget *> stripEntries(ConnectDialog &d)
{
    QVBoxLayout *strip = ConsoleTestAccess::ui(d)->scroll_v_layout;
    QList<QWidget *> entries;
    // Index 0 is Add Workspace and the last two items are the trailing ones: with 5 layout items,
    // indexes 1 and 2 are collected.
    for (int i = 1; i < strip->count() - 2; ++i)
        entries << strip->itemAt(i)->widget();
    return entries;
}

inline QList<QDialog *> openDialogs()
{
    QList<QDialog *> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        // The console is itself a QDialog, so it is left out of the list.
        if (dialog && dialog->isVisible() && !qobject_cast<ConnectDialog *>(dialog))
            dialogs << dialog;
    }
    return dialogs;
}

inline QStringList dialogTexts(QDialog *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        // Empty labels are skipped so they never match an empty title or text.
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Open dialogs whose title and text are these.
inline int countDialogs(const QString &title, const QString &text)
{
    int n = 0;
    for (QDialog *dialog : openDialogs()) {
        const QStringList texts = dialogTexts(dialog);
        // Title and text may come from any labels of one dialog, in either order; each dialog
        // counts at most once.
        if (texts.contains(title) && texts.contains(text))
            ++n;
    }
    return n;
}

inline bool pressButton(const QString &buttonText)
{
    for (QDialog *dialog : openDialogs()) {
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
            if (b->text() == buttonText) {
                // Only the first matching button across all open dialogs is clicked.
                b->click();
                return true;
            }
        }
    }
    return false;
}

inline void closeAllDialogs()
{
    for (QDialog *dialog : openDialogs())
        dialog->close();
    // Flushing deferred deletes lets dialogs that scheduled their own deletion disappear before
    // the next test looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline int childCount()
{
    // Runners and agents are counted together.
    return int(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size()
               + cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size());
}

// Runs pending deferred deletes (twice: a release may schedule another).
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline int objectCount(ConnectDialog &d)
{
    // Adds the dialog's QObject descendants to every live widget in the application, a total that
    // tests compare before and after to spot objects left behind.
    return int(d.findChildren<QObject *>().size() + QApplication::allWidgets().size());
}

// Makes the next runner (and agent) play this script instead of the cloud.
class Script
{
public:
    explicit Script(const QByteArray &text)
    {
        // The counter gives each Script its own file, script-1.txt, script-2.txt and so on, rather
        // than overwriting an earlier one.
        static int n = 0;
        m_path = QDir::homePath() + QStringLiteral("/script-%1.txt").arg(++n);
        cvtest::writeFile(m_path, text);
        qputenv("CARROWVANE_SIM_SCRIPT", QFile::encodeName(m_path));
    }
    // Only the variable is unset; the script file stays in HOME.
    ~Script() { qunsetenv("CARROWVANE_SIM_SCRIPT"); }
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

private:
    QString m_path;
};

} // namespace wt
