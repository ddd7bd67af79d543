// Workspaces: restoring, adding, selecting, signing in and out, removing.

#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "credentialstore.h"
#include "decoration.h"
#include "messagedialogs.h"
#include "plaintext.h"
#include "platform.h"
#include "prochandler.h"
#include "qbutton.h"
#include "treewidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace {

// Shown through endSignIn by runnerUnavailable, both when findSibling returns no runner program
// and when the runner process reports FailedToStart.
const char kRunnerMissing[] =
    "The Carrowvane robot runner could not be started. Please reinstall Carrowvane.";
// Shown when the session's current runner exits while `signingIn` is still set, that is, before
// its own sign-in produced a robot list.
const char kSignInEnded[] = "The sign-in ended unexpectedly. Please try again.";

// Whole-text checks of the sign-in form.
const QRegularExpression &hostPattern()
{
    // Built once on first call as a function-local static. anchoredPattern makes the whole text
    // match, and at least one dot followed by a letter is required: "acme.example.com" matches,
    // while "acme" does not, which is the case completeWorkspace extends with the cloud domain.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9]+[a-zA-Z0-9_+-]*\\.[a-zA-Z]+[a-zA-Z0-9_+-]*(\\.*[a-zA-Z0-9])*$")));
    return re;
}

const QRegularExpression &emailPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]+$")));
    return re;
}

// Inclusive bound checked in validateField: a 7-character password can enable Sign In, and a
// 6-character one keeps it disabled.
constexpr int kMinPasswordLength = 7;

const ButtonPalette kWorkspaceButtonPalette{{"#c0cdda", "#292b2f", "#2f3136", "#292b2f"}, {"#fff"}, {"22px"},
                                            "#c0cdda", "0px 14px 0px 0px", "4px", "36px", "36px"};

// addConnect adds the bar first and the workspace button second, so the bar is item 0 of
// buttonLayout (showWorkspaceName reads the button at 1). Returns null for a null workspace or an
// empty layout, so callers can pass currentWorkspace before any exists.
QWidget *selectionBar(const Workspace *ws)
{
    if (!ws || !ws->buttonLayout || ws->buttonLayout->count() < 1)
        return nullptr;
    return ws->buttonLayout->itemAt(0)->widget();
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up restore
// ---------------------------------------------------------------------------

void ConnectDialog::restoreWorkspaces(bool autoStart)
{
    // Each stored entry becomes a new workspace appended to the strip, with its fields put into
    // the workspace's own session, the one keyed by an empty robot id.
    const QList<StoredWorkspace> stored = readStoredWorkspaces();
    int restored = 0;
    for (const StoredWorkspace &entry : stored) {
        // addConnect also makes the new workspace current, so the last entry restored ends up on
        // display.
        Workspace *ws = addConnect(-1);
        Session *s = ws->session(QString());
        s->workspaceEdit->setText(entry.name);
        s->identityEdit->setText(entry.identity);
        s->passwordEdit->setText(entry.password);
        // storedName ties the workspace to its stored entry; signInHost and forgetWhenEnded both
        // match on it.
        ws->robotIds = entry.robots;
        ws->storedName = entry.name;
        // Without a password the runner would wait for an answer forever.
        if (autoStart && !entry.password.isEmpty())
            handleConnect(s, QString());
        ++restored;
    }
    // With nothing stored, one blank workspace is added so the strip always has an entry.
    if (restored == 0)
        addConnect(-1);
}

// ---------------------------------------------------------------------------
// Adding and selecting workspaces
// ---------------------------------------------------------------------------

Workspace *ConnectDialog::addConnect()
{
    return addConnect(-1);
}

// Registers the workspace first, so that workspaceById can find it in the handleWSClicked call at
// the end. It then builds the tree, the sidebar entry and the session panel, in that order.
Workspace *ConnectDialog::addConnect(int insertIndex)
{
    auto *ws = new Workspace();
    ws->setParent(this);
    workspacesById[ws->id] = ws;
    workspaceOrder.append(ws->id);

    ws->buttonLayout = new QHBoxLayout();
    ws->buttonLayout->setSpacing(8);
    ws->buttonLayout->setContentsMargins(0, 0, 0, 0);

    // The robot tree: "ROBOTS" header and the disabled "Connect" placeholder.
    WorkspaceTree built = buildWorkspaceTree(boldFont, ui->scrollAreaWidgetContents_4);
    // The tree leaves the unique_ptr here and is added to ws_v_layout further down.
    ws->tree = built.tree.release();
    QAbstractItemModel *model = ws->tree->model();
    // The heading is row 0 at the root and the placeholder is its first child. The persistent
    // index stays valid as robot rows are added under it.
    ws->headerIndex = QPersistentModelIndex(model->index(0, 0));
    const QModelIndex placeholderIndex = model->index(0, 0, ws->headerIndex);
    // Each connection uses `ws` as its context, so it is cut automatically when removeWorkspace
    // deletes the workspace.
    connect(built.header, &TreeHeader::connectAction, ws, [this, ws] { connectAll(ws); });
    connect(built.header, &TreeHeader::disconnectAction, ws, [this, ws] { disconnectAll(ws); });
    connect(ws->tree, &QTreeWidget::itemSelectionChanged, ws, [this, ws] { robotSelectionChanged(ws); });
    // Return on a robot row does what a user most likely wants: connect an
    // offline robot, or go to the log of one that is connected.
    connect(ws->tree, &TreeWidget::rowActivated, ws, [this, ws](TreeItem *row) {
        // An enabled connect entry means the robot is offline. Otherwise the robot id is read from
        // column 0's UserRole data to find its session. Rows without an item, or without a
        // session, do nothing.
        if (row->connectEntry()->isEnabled()) {
            row->connectEntry()->trigger();
            return;
        }
        Session *s = row->item() ? ws->session(row->item()->data(0, Qt::UserRole).toString()) : nullptr;
        if (!s)
            return;
        // The page is switched only when this workspace is on display; the log still takes the
        // focus either way.
        if (ws == currentWorkspace && s->currentPage)
            showPage(s->currentPage);
        focusLog(s);
    });
    // The tree starts with only the placeholder selected.
    ws->tree->clearSelection();
    built.placeholderItem->setSelected(true);

    // The sidebar entry is built inside the strip: selection bar, button, badge.
    ws->buttonWidget = new QWidget(ui->scrollAreaWidgetContents_2);
    ws->buttonWidget->setContentsMargins(0, 0, 0, 0);
    // "WS" stays on the button until showWorkspaceName replaces it with the workspace's initials.
    auto *button = new QButton(kWorkspaceButtonPalette, ws->buttonWidget);
    button->setObjectName(QStringLiteral("workspace_button"));
    button->setText(QStringLiteral("WS"));

    ws->menu = new QMenu();
    ws->menu->setStyleSheet(
        QStringLiteral("QMenu::item{padding: 4px 8px;} QMenu::item:selected{background-color: #c0cdda}"));
    // Sign Out starts disabled. signOut disables it again and re-enables Remove.
    ws->signOutAction = new QAction(QStringLiteral("Sign Out"), ws->menu);
    ws->signOutAction->setIconVisibleInMenu(false);
    ws->signOutAction->setEnabled(false);
    connect(ws->signOutAction, &QAction::triggered, ws, [this, ws] { signOut(ws->headerIndex, ws); });
    ws->removeAction = new QAction(QStringLiteral("Remove"), ws->menu);
    ws->removeAction->setIconVisibleInMenu(false);
    connect(ws->removeAction, &QAction::triggered, ws, [this, ws] { confirmRemove(ws); });
    ws->menu->addAction(ws->signOutAction);
    ws->menu->addAction(ws->removeAction);

    button->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu pops up at the click point, mapped to global coordinates. Nothing happens if the
    // workspace has no menu.
    connect(button, &QWidget::customContextMenuRequested, ws, [ws, button](const QPoint &point) {
        if (ws->menu)
            ws->menu->popup(button->mapToGlobal(point));
    });
    connect(button, &QPushButton::clicked, ws, [this, ws] {
        handleWSClicked(ws->id);
        focusWorkspace(ws);
    });

    // The bar marks the workspace on display. Because its size is kept while hidden, hiding it
    // when another workspace is chosen does not shift the button sideways.
    auto *bar = new QPushButton(ws->buttonWidget);
    bar->setObjectName(QStringLiteral("selection_bar"));
    bar->setFixedSize(6, 24);
    bar->setStyleSheet(QStringLiteral("background-color: #c0cdda; border-radius: 4px; "
                                      "border-top-left-radius: 0; border-bottom-left-radius: 0"));
    QSizePolicy barPolicy = bar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(barPolicy);
    markDecoration(bar);
    ws->buttonLayout->addWidget(bar);
    ws->buttonLayout->addWidget(button);

    ws->buttonWidget->setLayout(ws->buttonLayout);
    // Entries sit between the "Add Workspace" button and the two trailing items.
    const int last = ui->scroll_v_layout->count() - 2;
    const int index = insertIndex == -1 ? last : qBound(1, insertIndex, last);
    ui->scroll_v_layout->insertWidget(index, ws->buttonWidget);

    // The badge is placed at a fixed offset over the button's corner and stays hidden until there
    // is something to count. handleWSClicked empties and hides it again.
    ws->badge = new QLabel(ws->buttonWidget);
    ws->badge->setObjectName(QStringLiteral("workspace_badge"));
    ws->badge->setText(QString());
    ws->badge->setFont(boldFont);
    ws->badge->move(44, 24);
    ws->badge->setStyleSheet(QStringLiteral(
        "QLabel{font-size: 1.2em; background-color: #ff5341; border-radius: 9px; color: #ecf2f5; max-width: 18px; "
        "max-height: 18px; position: absolute;} QToolTip{background: #2f3136; color: #ecf2f5; padding: 2px; "
        "border: 1px solid #202225;}"));
    ws->badge->setAlignment(Qt::AlignCenter);
    ws->badge->hide();
    markDecoration(ws->badge);   // its count is told with the button
    describeWorkspace(ws);
    scheduleTabOrder();

    // Creates the workspace's own session (empty robot id) on the heading and placeholder.
    // restoreWorkspaces relies on that session existing right after addConnect.
    buildSessionPanel(ws, nullptr, ws->headerIndex, placeholderIndex);

    // Every tree starts hidden; showTree in handleWSClicked shows only the current one.
    ws->tree->hide();
    ui->ws_v_layout->addWidget(ws->tree);

    // Every new workspace becomes the one on display.
    handleWSClicked(ws->id);
    return ws;
}

void ConnectDialog::handleWSClicked(QString id)
{
    // An unknown id changes nothing.
    Workspace *ws = workspaceById(id);
    if (!ws)
        return;
    // Hides the previous workspace's bar. When the same workspace is clicked again, its bar is
    // hidden here and shown again below.
    if (QWidget *bar = selectionBar(currentWorkspace))
        bar->hide();

    Session *s = ws->session(ws->selectedRobotId);
    if (!s) // the selected robot's session is gone: show the workspace's own panel
        s = ws->session(QString());
    if (QWidget *bar = selectionBar(ws))
        bar->show();
    // mnemonicSafe keeps an "&" in the name from turning into a keyboard shortcut.
    ui->btn_workspace_name->setText(mnemonicSafe(shownName(ws->name)));

    showTree(ws->tree);
    showPage(s ? s->currentPage.data() : nullptr);
    currentWorkspace = ws;

    if (ws->badge) {
        ws->badge->setText(QString());
        ws->badge->setToolTip(QString());
        ws->badge->hide();
    }
    describeWorkspace(ws);
    // The robots column shows only once startRunner has stored credentials. signOut moves them
    // out, so a fresh workspace hides the column again.
    ui->tabBarWidget->setVisible(ws->credentials != nullptr);
    if (s) {
        // Viewing the session clears the unread mark on its row.
        if (TreeItem *row = rowOf(s))
            row->clearUnread();
    }
}

// ---------------------------------------------------------------------------
// The sign-in form
// ---------------------------------------------------------------------------

void ConnectDialog::validateField(Session *session, QLineEdit *field)
{
    if (!session || !field)
        return;
    // Only the workspace and identity fields carry a "valid" property. A field that was never
    // checked reads as false, and the password is judged by length below.
    if (field == session->workspaceEdit)
        field->setProperty("valid", hostPattern().match(field->text()).hasMatch());
    else if (field == session->identityEdit)
        field->setProperty("valid", emailPattern().match(field->text()).hasMatch());
    // The style sheet picks the placeholder colour from the text; re-polish on every change.
    style()->unpolish(field);
    style()->polish(field);

    if (!session->signInButton || !session->workspaceEdit || !session->identityEdit || !session->passwordEdit)
        return;
    const bool valid = session->workspaceEdit->property("valid").toBool()
        && session->identityEdit->property("valid").toBool()
        && session->passwordEdit->text().size() >= kMinPasswordLength;
    session->signInButton->setEnabled(valid);
}

void ConnectDialog::completeWorkspace()
{
    Session *s = currentSession();
    if (!s || !s->workspaceEdit)
        return;
    const QString host = s->workspaceEdit->text();
    // "acme" becomes "acme." followed by cloudDomain(). Any text that already holds a dot is left
    // as typed.
    if (!host.contains(QLatin1Char('.'), Qt::CaseSensitive))
        s->workspaceEdit->setText(host + QLatin1Char('.') + cloudDomain());
    // The click happens only if the completed form passes validateField's checks and the button is
    // therefore enabled.
    if (s->signInButton && s->signInButton->isEnabled())
        s->signInButton->click();
}

// ---------------------------------------------------------------------------
// Signing in
// ---------------------------------------------------------------------------

void ConnectDialog::handleConnect(Session *ws, QString robotId)
{
    // `ws` is the session here. Nothing happens without an owning workspace or complete sign-in
    // data.
    if (!ws || !ws->workspace || !ws->hasSignInData())
        return;
    Workspace *owner = ws->workspace;
    const Credentials signIn = ws->signInData();
    // A different workspace found under the same host key blocks the sign-in. The same workspace
    // signing in again passes through.
    const QString host = signInHost(owner, signIn.workspace);
    Workspace *holder = workspacesByHost.value(hostKey(host), nullptr);
    if (holder && holder != owner) {
        showNotice(0, QStringLiteral("Already connected"), QStringLiteral("This workspace is already connected."));
        return;
    }

    // The button becomes a spinner until authFailed or endSignIn restores its "Sign In" text.
    if (ws->signInButton) {
        ws->signInButton->setEnabled(false);
        ws->signInButton->setText(QString());
        ws->signInButton->start();
    }
    // Only a workspace's own sign-in waits for a robot list; a robot's runner
    // may end before it connects without changing anything.
    ws->signingIn = robotId.isEmpty();

    // The previous runner is released first, so its late reports and its exit are cut off from
    // this session before the new runner replaces it.
    releaseHandler(ws->runner, ws);
    auto *runner = new ProcHandler(this, ProcHandler::Runner);
    ws->runner = runner;
    // A signed-in workspace signed in again keeps its running agent: the
    // workspace starts only one agent between two sign-outs.
    const bool agentRunning = ws->agent && ws->agent->process()->state() != QProcess::NotRunning;
    if (!agentRunning) {
        releaseHandler(ws->agent, ws);
        ws->agent = new ProcHandler(this, ProcHandler::Agent);
    }
    ProcHandler *agent = ws->agent;
    for (ProcHandler *handler : {runner, agent}) {
        // A notice is shown only while childNotice is null, and the notice shown is kept in it.
        handler->setNoticeHandler([this](int kind, const QString &title, const QString &text) {
            // Several robots refused at once say the same thing: one notice is enough.
            if (!childNotice)
                childNotice = showNotice(kind, title, text);
        });
        // The runner's or agent's question is answered through a masked text dialog. The dialog's
        // result is returned to the handler.
        handler->setPromptHandler([this](const QString &label, QString *answer) {
            return askMaskedText(boldFont, regularFont, QStringLiteral("Carrowvane"), label, answer);
        });
    }
    // A robot's session passes the robot id to both its runner and its agent.
    if (!robotId.isEmpty()) {
        runner->SetRobotId(robotId);
        agent->SetRobotId(robotId);
    }

    // Every reaction is bound to the session: a report can never reach a released one.
    connect(runner, &ProcHandler::receivedLog, ws,
            [this, ws](QString time, QString level, QString msg) { receivedLog(ws, time, level, msg); });
    connect(runner, &ProcHandler::robotSelected, ws, [this, ws](RobotInfo *robot) { robotSelected(ws, robot); });
    // The robot list ends the sign-in wait, so a later runner exit no longer reports a failed
    // sign-in.
    connect(runner, &ProcHandler::robotsListed, ws, [this, ws](QList<RobotInfo *> robots) {
        ws->signingIn = false;
        robotsListed(ws, robots);
    });
    // The name reported at login replaces the workspace's name.
    connect(runner, &ProcHandler::loggedIn, ws, [ws](QString wsName) {
        if (ws->workspace)
            ws->workspace->name = wsName;
    });
    connect(runner, &ProcHandler::robotConnected, ws, [this, ws](RobotInfo *robot) { robotConnected(ws, robot); });
    connect(runner, &ProcHandler::authFailed, ws, [this, ws] { authFailed(ws); });
    // "Sign-in ended" is reported only for the session's current runner while it is still waiting
    // for its list. robotExited runs for every exit.
    connect(runner, &ProcHandler::onExit, ws, [this, ws, runner](int exitCode, QProcess::ExitStatus exitStatus) {
        if (ws->signingIn && ws->runner == runner)
            endSignIn(ws, QString::fromLatin1(kSignInEnded));
        robotExited(ws, exitCode, exitStatus);
    });
    // Only FailedToStart from the current runner is treated as a missing runner. Other process
    // errors are ignored here.
    connect(runner->process(), &QProcess::errorOccurred, ws, [this, ws, runner](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && ws->runner == runner)
            runnerUnavailable(ws);
    });

    // The peer remembers the sign-in under this host: the workspace stands for that entry now.
    if (robotId.isEmpty())
        owner->storedName = host;
    // startRunner stores the credentials, which make the robots column visible, before it looks
    // for the runner program.
    startRunner(ws, host, signIn.identity, signIn.password);
}

QString ConnectDialog::signInHost(const Workspace *workspace, const QString &typed)
{
    // Example: typed "ACME.example.com" with storedName "acme.example.com" returns the stored
    // spelling, so the workspace keeps the peer's entry. Any other text goes through hostKey.
    if (workspace && !workspace->storedName.isEmpty()
        && typed.compare(workspace->storedName, Qt::CaseInsensitive) == 0)
        return workspace->storedName;
    return hostKey(typed);
}

void ConnectDialog::runnerUnavailable(Session *session)
{
    if (!session)
        return;
    // Both the workspace's own session and a robot's session get the sign-in reset and the notice.
    endSignIn(session, QString::fromLatin1(kRunnerMissing));
    // A robot's attempt ends like a runner that exits before connecting; later,
    // since the caller may still be setting the session up.
    if (session->robot && !session->robot->id.isEmpty()) {
        // Queued with the session as context, so the call is dropped if the session is deleted
        // first.
        QMetaObject::invokeMethod(
            session, [this, session] { robotExited(session, -1, QProcess::CrashExit); }, Qt::QueuedConnection);
    }
}

void ConnectDialog::startRunner(Session *session, const QString &workspace, const QString &identity,
                                const QString &password)
{
    // All four pointers are required; handleConnect sets them just before it calls here.
    if (!session || !session->workspace || !session->runner || !session->agent)
        return;
    // Replaces any earlier credentials. handleWSClicked shows the robots column based on them, and
    // signOut later moves them out.
    session->workspace->credentials = std::make_unique<Credentials>(Credentials{workspace, identity, password});
    session->runner->SetPassword(password);
    session->agent->SetPassword(password);

    // The password travels only on the runner's standard input, when it asks.
    QStringList arguments{QStringLiteral("connect"), QStringLiteral("-i"), identity, QStringLiteral("-w"),
                          workspace, QStringLiteral("--stdin"), QStringLiteral("--remember")};
    // The workspace's own session asks isRobotLocked about an empty id.
    if (isRobotLocked(session->robot ? session->robot->id : QString()))
        arguments << QStringLiteral("--lock");
    if (session->doNotAttach)
        arguments << QStringLiteral("-n");
    if (session->sendCrashDump)
        arguments << QStringLiteral("-s");

    // An empty path ends the sign-in through runnerUnavailable before anything is started.
    const QString program = platform::findSibling(platform::Sibling::Runner);
    if (program.isEmpty()) {
        runnerUnavailable(session);
        return;
    }
    session->runner->Start(program, arguments);
}

// Restores the button as endSignIn does. The notice asks to check the credentials and is skipped
// while dialogOpen is set.
void ConnectDialog::authFailed(Session *s)
{
    if (!s)
        return;
    s->signingIn = false;
    if (s->signInButton) {
        s->signInButton->stop();
        s->signInButton->setText(QStringLiteral("Sign In"));
        s->signInButton->setEnabled(true);
    }
    if (!dialogOpen)
        showNotice(0, QStringLiteral("Connection failed"),
                   QStringLiteral("Please check your credentials and try again."));
}

// A shared end for a sign-in that produced no robot list. It resets the button and shows `text`
// unless dialogOpen is set.
void ConnectDialog::endSignIn(Session *session, const QString &text)
{
    if (!session)
        return;
    session->signingIn = false;
    if (session->signInButton) {
        session->signInButton->stop();
        session->signInButton->setText(QStringLiteral("Sign In"));
        session->signInButton->setEnabled(true);
    }
    if (!dialogOpen)
        showNotice(0, QStringLiteral("Connection failed"), text);
}

// ---------------------------------------------------------------------------
// Signing out and removing
// ---------------------------------------------------------------------------

void ConnectDialog::signOut(const QModelIndex &header, Workspace *workspace)
{
    // A Sign Out left over from a workspace that was already removed or replaced does nothing.
    if (!workspace || workspaceById(workspace->id) != workspace)
        return;
    if (workspace->tree) {
        // The heading row is disabled as soon as sign-out starts.
        if (TreeRow *headerRow = workspace->tree->rowAt(workspace->tree->itemFromIndex(header)))
            headerRow->setEnabled(false);
    }
    if (workspace->signOutAction)
        workspace->signOutAction->setEnabled(false);
    if (workspace->removeAction)
        workspace->removeAction->setEnabled(true);

    // Iterates over the values list taken here. A connected robot row is disconnected through its
    // own menu entry, and every other session goes through doDisconnect.
    const QList<Session *> sessions = workspace->sessions.values();
    for (Session *s : sessions) {
        if (s->agent)
            s->agent->Kill();
        TreeItem *row = rowOf(s);
        if (s->robot && !s->robot->id.isEmpty() && s->connected && row)
            row->disconnectEntry()->trigger();
        else
            doDisconnect(s, false);
    }
    workspace->agentStarted = false;

    // The position is read before removeWorkspace takes the entry out, so the fresh workspace
    // returns to the same slot.
    const int position = ui->scroll_v_layout->indexOf(workspace->buttonWidget);
    // Moving the credentials leaves workspace->credentials null while `kept` holds them for
    // refilling the form. The host is freed, so the fresh workspace can sign in to it again.
    const std::unique_ptr<Credentials> kept = std::move(workspace->credentials);
    if (kept)
        workspacesByHost.remove(hostKey(kept->workspace));
    const QString storedName = workspace->storedName;
    // false keeps the stored entry; only confirmRemove's path forgets it.
    removeWorkspace(workspace, false);

    Workspace *fresh = addConnect(position);
    // Carrying storedName over keeps the peer's remembered entry in use, so isStoredNameInUse
    // still finds it.
    fresh->storedName = storedName;
    handleWSClicked(fresh->id);
    if (kept) {
        Session *s = fresh->session(QString());
        s->workspaceEdit->setText(kept->workspace);
        s->identityEdit->setText(kept->identity);
        s->passwordEdit->setText(kept->password);
    }
    // The button the user chose "Sign Out" on is gone: the form takes the focus.
    focusSignIn(fresh);
}

void ConnectDialog::confirmRemove(Workspace *workspace)
{
    // Both pointers become null if their object is deleted before the question is answered.
    QPointer<ConnectDialog> self(this);
    QPointer<Workspace> target(workspace);
    askQuestion(2, QStringLiteral("Remove Workspace"),
                QStringLiteral("Workspace credentials and vault secrets will be removed from your machine. "
                               "Do you want to continue?"),
                [self, target](bool yes) {
                    // The answer comes later: the workspace may have gone meanwhile.
                    if (!yes || !self || !target || self->workspaceById(target->id) != target)
                        return;
                    self->removeWorkspace(target, true);
                    // Removing the last workspace leaves a blank one, so the strip is never empty.
                    if (self->workspaceOrder.isEmpty()) {
                        Workspace *fresh = self->addConnect(-1);
                        self->handleWSClicked(fresh->id);
                    }
                    // Its button went with it: the workspace now on display takes the focus.
                    self->focusWorkspace(self->currentWorkspace);
                });
}

void ConnectDialog::removeWorkspace(Workspace *workspace, bool forget)
{
    if (!workspace)
        return;
    // Unregistering first makes workspaceById and isStoredNameInUse stop seeing the workspace
    // while it is being torn down.
    workspacesById.erase(workspace->id);
    workspaceOrder.removeAll(workspace->id);
    // No host may keep pointing at a workspace that is going away.
    for (auto it = workspacesByHost.begin(); it != workspacesByHost.end();) {
        if (it.value() == workspace)
            it = workspacesByHost.erase(it);
        else
            ++it;
    }

    // The handlers are collected before retireSession clears them. QPointer turns any handler that
    // is already deleted into null for forgetWhenEnded.
    QList<QPointer<ProcHandler>> children;
    for (Session *s : std::as_const(workspace->sessions)) {
        for (ProcHandler *handler : {s->runner.data(), s->agent.data()}) {
            if (handler)
                children.append(handler);
        }
    }

    if (currentWorkspace && currentWorkspace != workspace) {
        if (QWidget *bar = selectionBar(currentWorkspace))
            bar->hide();
    }
    // With currentWorkspace null, handleWSClicked hides no bar, and the first remaining workspace
    // becomes current.
    currentWorkspace = nullptr;
    if (!workspaceOrder.isEmpty())
        handleWSClicked(workspaceOrder.first());

    // The entry leaves the layout, so later positions in scroll_v_layout shift up by one.
    if (workspace->buttonWidget) {
        workspace->buttonWidget->hide();
        ui->scroll_v_layout->removeWidget(workspace->buttonWidget);
    }

    // Children still running (a sign-in under way) end before the records go.
    const QList<Session *> sessions = workspace->sessions.values();
    for (Session *s : sessions)
        retireSession(s);
    if (workspace->tree)
        workspace->tree->hide();
    const QString storedName = workspace->storedName;
    // Deleting later also cuts every connection made with the workspace as context.
    workspace->deleteLater();
    // Only removal forgets the stored entry; sign-out keeps it for the fresh workspace.
    if (forget)
        forgetWhenEnded(storedName, children);
}

void ConnectDialog::forgetWhenEnded(const QString &storedName, const QList<QPointer<ProcHandler>> &children)
{
    // A workspace that never had a stored name has nothing to forget.
    if (storedName.isEmpty())
        return;
    const QPointer<ConnectDialog> self(this);
    // The entry is removed only if no registered workspace still uses the name. reportStoreFailure
    // receives removeStoredWorkspace's result.
    auto forget = [self, storedName] {
        if (self && !self->isStoredNameInUse(storedName))
            self->reportStoreFailure(removeStoredWorkspace(storedName));
    };
    // Released handlers are deleted once their child has ended.
    auto remaining = std::make_shared<int>(0);
    for (const QPointer<ProcHandler> &child : children) {
        if (!child)
            continue;
        ++*remaining;
        connect(child, &QObject::destroyed, this, [remaining, forget] {
            if (--*remaining == 0)
                forget();
        });
    }
    if (*remaining == 0)
        forget();
}

bool ConnectDialog::isStoredNameInUse(const QString &storedName) const
{
    // The workspace being removed is already erased from workspacesById, so it never counts as a
    // user of its own name.
    for (const auto &entry : workspacesById) {
        if (entry.second->storedName == storedName)
            return true;
    }
    return false;
}

void ConnectDialog::showWorkspaceName(Workspace *ws)
{
    if (!ws)
        return;
    // Names come from the cloud: plain text, "&" included.
    if (ws->buttonLayout && ws->buttonLayout->count() > 1) {
        // The workspace button is item 1, after the selection bar. Example: "acme corp" shows
        // "AC", and its tooltip carries the full name as plain text.
        if (auto *button = qobject_cast<QAbstractButton *>(ws->buttonLayout->itemAt(1)->widget())) {
            button->setText(mnemonicSafe(oneLineName(ws->name).left(2).toUpper()));
            button->setToolTip(plainToolTip(shownName(ws->name)));
        }
    }
    // The heading above the robots column changes only for the workspace on display.
    if (ws == currentWorkspace)
        ui->btn_workspace_name->setText(mnemonicSafe(shownName(ws->name)));
    describeWorkspace(ws);
}

void ConnectDialog::retireSession(Session *session)
{
    if (!session)
        return;
    if (Workspace *owner = session->workspace) {
        // The session is found by value, whatever key it is stored under, and removed from its
        // owner's map.
        for (auto it = owner->sessions.begin(); it != owner->sessions.end();) {
            if (it.value() == session)
                it = owner->sessions.erase(it);
            else
                ++it;
        }
    }
    // Both handlers are released and their pointers cleared, so later code sees no runner or
    // agent.
    releaseHandler(session->runner, session);
    releaseHandler(session->agent, session);
    session->runner = nullptr;
    session->agent = nullptr;
    session->signingIn = false;
    session->closePages();
    session->deleteLater();
}

// Cuts every connection from the handler and its process to the session and to the dialog, then
// kills the child. The handler is deleted at once if the process has stopped, or when it reaches
// NotRunning. forgetWhenEnded counts on that deletion through destroyed.
void ConnectDialog::releaseHandler(ProcHandler *handler, Session *session)
{
    if (!handler)
        return;
    QProcess *process = handler->process();
    QObject::disconnect(handler, nullptr, session, nullptr);
    QObject::disconnect(handler, nullptr, this, nullptr);
    QObject::disconnect(process, nullptr, session, nullptr);
    // The handler reads nothing more, so a child on its way out reaches no one.
    QObject::disconnect(process, &QProcess::readyReadStandardOutput, handler, nullptr);
    QObject::disconnect(process, &QProcess::readyReadStandardError, handler, nullptr);
    handler->Kill();
    if (process->state() == QProcess::NotRunning) {
        handler->deleteLater();
        return;
    }
    // The handler is the context object, so this connection goes away together with the handler.
    connect(process, &QProcess::stateChanged, handler, [handler](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            handler->deleteLater();
    });
}
