#pragma once
// Shared pieces of the console tests: the model and its window as the tray
// makes them, the stand-ins' clouds, stored workspaces, rows and their menus,
// the console's dialogs and the children.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include "console/connectdialog.h"
#include "console/consolekeyboard.h"
#include "console/logpage.h"
#include "console/pagearea.h"
#include "console/pages.h"
#include "console/robotlistmodel.h"
#include "console/robottree.h"
#include "console/workspacestrip.h"
#include "store/credentialstore.h"
#include "model/consolemodel.h"
#include "model/lockmarkers.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "store/peerwrites.h"
#include "platform/platform.h"
#include "agent/prochandler.h"
#include "widgets/button.h"
#include "widgets/rowdelegate.h"
#include "settings/windowsettings.h"
#include "simcloud.h"
#include "testsupport.h"
#include "console/ui_connectdialog.h"
#include "widgets/workspacebutton.h"

namespace ct {

// The demo cloud of the stand-ins.
inline const QString kIdentity = QStringLiteral("demo@carrowvane.cloud");
inline const QString kPassword = QStringLiteral("carrowvane");
inline const QString kAcme = QStringLiteral("acme.carrowvane.cloud");
inline const QString kGlobex = QStringLiteral("globex.carrowvane.cloud");
inline const QString kInitech = QStringLiteral("initech.carrowvane.cloud");

// The stand-ins on their built-in demo cloud, quiet after connecting, with
// their robot locks inside this test's HOME.
inline void demoStandIns()
{
    simcloud::quiet();
    qunsetenv("CARROWVANE_SIM_CLOUD");
    qunsetenv("CARROWVANE_CLOUD_DOMAIN");
}

// Forgets every file a previous test left in this test program's HOME, and
// finds the stand-ins beside the tests.
inline void resetHome()
{
    QFile::remove(credentialsFilePath());
    QFile::remove(legacyCredentialsFilePath());
    QDir(lockmarkers::directory()).removeRecursively();
    platform::setSiblingSearchDirsForTesting({cvtest::binDir()});
}

// The console as the tray makes it: the stored workspaces restored (signed in
// at once when `autoStart`), the form ready to type in, the window shown.
struct Console
{
    explicit Console(bool autoStart = false)
    {
        model.restore(autoStart);
        window.keyboard()->focusSignIn(model.current());
        window.show();
    }
    ~Console() { window.hide(); }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    WorkspaceSession *current() const { return model.current(); }
    RobotTree *tree(WorkspaceSession *ws) { return window.treeOf(ws, true); }
    QWidget *shownPage() const { return window.pages()->shownPage(); }
    PageArea::Page shownKind() const { return window.pages()->shownKind(); }
    SignInPage *signInPage() const { return window.pages()->signInPage(); }
    LogPage *logPage() const { return window.pages()->logPage(); }

    WindowSettings settings;
    ConsoleModel model;
    ConnectDialog window{&model, &settings};
};

struct Entry {
    QString host;
    QString identity;
    std::optional<QString> password;   // absent: no "password" key
    QStringList robots;
};

// Writes credentials.yaml with these entries, in this order.
inline void storeEntries(const QList<Entry> &entries, const QByteArray &extraRoot = QByteArray())
{
    QByteArray yaml = extraRoot + "credentials:\n";
    for (const Entry &e : entries) {
        yaml += "  " + e.host.toUtf8() + ":\n";
        yaml += "    identity: " + e.identity.toUtf8() + "\n";
        if (e.password)
            yaml += "    password: " + e.password->toUtf8().toBase64() + "\n";
        yaml += "    connected_at: 2024-07-01T09:15:42.123Z\n";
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

// A workspace the stand-ins signed in to, with these robots remembered.
inline void storeWorkspace(const QString &host, const QList<QString> &robots,
                           const QString &identity = simcloud::kIdentity,
                           const QString &password = simcloud::kPassword)
{
    rememberSignIn(host, identity, password);
    storeConnectedRobots(host, robots);
}

inline QList<QString> storedRobots(const QString &host = simcloud::kHost)
{
    for (const StoredWorkspace &w : readStoredWorkspaces()) {
        if (w.name == host)
            return w.robots;
    }
    return {QStringLiteral("<no entry>")};
}

// Types into a field as a user does (the form hears of it as an edit).
inline void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Fills the form of the workspace on display as a user would.
inline void fillForm(Console &c, const QString &host, const QString &identity, const QString &password)
{
    SignInPage *page = c.signInPage();
    QVERIFY(page && c.shownPage() == page);
    type(page->workspaceField(), host);
    type(page->identityField(), identity);
    type(page->passwordField(), password);
}

// Signs the workspace in through its form and waits for its robot rows.
inline bool signIn(Console &c, WorkspaceSession *ws, const QString &host = simcloud::kHost,
                   const QString &identity = simcloud::kIdentity, const QString &password = simcloud::kPassword)
{
    c.model.setCurrent(ws);
    SignInPage *page = c.signInPage();
    if (!page || c.shownPage() != page)
        return false;
    fillForm(c, host, identity, password);
    if (!page->signInButton()->isEnabled())
        return false;
    page->signInButton()->click();
    const QPointer<WorkspaceSession> guard(ws);
    return QTest::qWaitFor([guard] { return guard && guard->isSignedIn(); }, 30000);
}

inline bool waitConnected(WorkspaceSession *ws, const QString &id)
{
    const QPointer<WorkspaceSession> guard(ws);
    return QTest::qWaitFor(
        [guard, id] {
            return guard && guard->robot(id) && guard->robot(id)->state() == RobotConnection::State::Connected;
        },
        30000);
}

// Ids of the rows the tree shows, in order.
inline QStringList rowIds(RobotTree *tree)
{
    QStringList ids;
    RobotListModel *model = tree->robots();
    const QModelIndex heading = model->headingIndex();
    for (int i = 0; i < model->rowCount(heading); ++i)
        ids << model->index(i, 0, heading).data(RobotListModel::IdRole).toString();
    return ids;
}

inline QModelIndex rowIndex(RobotTree *tree, const QString &id)
{
    return tree->robots()->indexOf(id);
}

// Opens a row's menu (the heading's for an empty id) as a right click would; null when none opens.
inline QMenu *openMenu(RobotTree *tree, const QString &id)
{
    const QModelIndex index = id.isEmpty() ? tree->robots()->headingIndex() : rowIndex(tree, id);
    if (tree->rowMenu())
        tree->rowMenu()->close();
    tree->openMenu(index, tree->viewport()->mapToGlobal(tree->visualRect(index).center()));
    QMenu *menu = tree->rowMenu();
    return menu && menu->isVisible() ? menu : nullptr;
}

inline QAction *entry(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Chooses an entry of a row's menu as a user would; false when it is not
// there or not enabled.
inline bool choose(RobotTree *tree, const QString &id, const QString &text)
{
    QMenu *menu = openMenu(tree, id);
    QAction *action = entry(menu, text);
    const bool enabled = action && action->isEnabled();
    if (enabled)
        action->trigger();
    if (menu)
        menu->close();
    return enabled;
}

// Whether the entry is in the row's menu and enabled now.
inline bool offers(RobotTree *tree, const QString &id, const QString &text)
{
    QMenu *menu = openMenu(tree, id);
    QAction *action = entry(menu, text);
    const bool enabled = action && action->isEnabled();
    if (menu)
        menu->close();
    return enabled;
}

// The strip's workspace buttons, top-down.
inline QList<WorkspaceButton *> stripButtons(Console &c)
{
    QVBoxLayout *strip = c.window.form()->scroll_v_layout;
    QList<WorkspaceButton *> buttons;
    for (int i = 0; i < strip->count(); ++i) {
        if (auto *button = qobject_cast<WorkspaceButton *>(strip->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

inline bool isSpinning(SignInPage *page)
{
    LoadingButton *b = page ? page->signInButton() : nullptr;
    return b && !b->isEnabled() && b->text().isEmpty() && b->isRunning();
}

inline bool isIdle(SignInPage *page)
{
    LoadingButton *b = page ? page->signInButton() : nullptr;
    return b && b->text() == QLatin1String("Sign In") && !b->isRunning();
}

inline QList<QDialog *> openDialogs()
{
    QList<QDialog *> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (dialog && dialog->isVisible() && !qobject_cast<ConnectDialog *>(dialog))
            dialogs << dialog;
    }
    return dialogs;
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

// Open dialogs whose title and text are these.
inline int countDialogs(const QString &title, const QString &text)
{
    int n = 0;
    for (QDialog *dialog : openDialogs()) {
        const QStringList texts = dialogTexts(dialog);
        if (texts.contains(title) && texts.contains(text))
            ++n;
    }
    return n;
}

// The open dialog with a button of this text.
inline QDialog *openDialog(const QString &buttonText)
{
    for (QDialog *dialog : openDialogs()) {
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
            if (b->text() == buttonText)
                return dialog;
        }
    }
    return nullptr;
}

// Waits for a dialog with this button and presses it.
inline bool pressButton(const QString &buttonText)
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

inline void closeAllDialogs()
{
    for (QDialog *dialog : openDialogs())
        dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline int childCount()
{
    return int(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size()
               + cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size());
}

inline QStringList runnerArguments(WorkspaceSession *ws, const QString &id)
{
    RobotConnection *robot = ws ? ws->robot(id) : nullptr;
    return robot && robot->runner() ? robot->runner()->process()->arguments() : QStringList();
}

// Runs pending deferred deletes (twice: a release may schedule another).
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The lines a log view shows, once it has caught up with its robot's store.
inline QStringList blocks(const LogView *view)
{
    if (!view || view->hasPendingLines())
        return {QStringLiteral("(not caught up)")};
    return view->lines();
}

inline QString lastLine(const LogView *view)
{
    const QStringList lines = blocks(view);
    return lines.isEmpty() ? QString() : lines.constLast();
}

// The text of the log's line shown at a point of its viewport.
inline QString lineAt(const LogView *view, const QPoint &point)
{
    const int row = view->rowAt(point);
    return row < 0 ? QString() : view->lineText(row);
}

// Makes the next runner (and agent) play this script instead of the cloud.
class Script
{
public:
    explicit Script(const QByteArray &text)
    {
        static int n = 0;
        m_path = QDir::homePath() + QStringLiteral("/script-%1.txt").arg(++n);
        cvtest::writeFile(m_path, text);
        qputenv("CARROWVANE_SIM_SCRIPT", QFile::encodeName(m_path));
    }
    ~Script() { qunsetenv("CARROWVANE_SIM_SCRIPT"); }
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

private:
    QString m_path;
};

} // namespace ct
