#include "console/connectdialog.h"

#include "console/consolekeyboard.h"
#include "console/logpage.h"
#include "console/pagearea.h"
#include "console/workspacestrip.h"
#include "model/consolemodel.h"
#include "model/datapaths.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "console/ui_connectdialog.h"

#include "widgets/dialogfocus.h"
#include "widgets/embeddedfont.h"
#include "widgets/messagedialogs.h"
#include "widgets/plaintext.h"
#include "widgets/grip.h"
#include "widgets/titlebar.h"
#include "version.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QFont embeddedFont(const QString &resource)
{
    const QString family = embeddedFontFamily(resource);
    return family.isEmpty() ? QFont() : QFont(family);
}


} // namespace

ConnectDialog::ConnectDialog(ConsoleModel *model, WindowSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_ui(std::make_unique<Ui::ConnectDialog>())
{
    // Set while the window is still empty: changing the flags re-applies
    // the style of every widget below.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    m_ui->setupUi(this);

    m_boldFont = embeddedFont(QStringLiteral(":/fonts/Poppins-SemiBold.ttf"));
    m_boldFont.setStyleStrategy(QFont::PreferAntialias);
    m_regularFont = embeddedFont(QStringLiteral(":/fonts/Poppins-Regular.ttf"));
    m_ui->btn_workspace_name->setFont(m_boldFont);

    m_titlebar = new Titlebar(this, settings);
    m_ui->v_layout->insertWidget(0, m_titlebar);
    m_strip = new WorkspaceStrip(model, m_ui->scroll_v_layout, m_ui->scrollAreaWidgetContents_2);
    m_pages = new PageArea(m_regularFont, m_boldFont, m_ui->page_h_layout, m_ui->pageHost);

    m_ui->tabBarWidget->hide();
    m_ui->gridLayout->setSpacing(0);
    const QString gripBackground = QStringLiteral("#40444b");
    const QString gripBorder = QStringLiteral("#202225");
    m_ui->top_h_layout->addWidget(new Grip(2, 4, gripBackground, gripBorder));
    m_ui->top_h_layout->addWidget(new Grip(0, 0, gripBackground, gripBorder));
    m_ui->top_h_layout->addWidget(new Grip(2, 5, gripBackground, gripBorder));
    m_ui->left_v_layout->addWidget(new Grip(1, 3, gripBackground, gripBorder));
    m_ui->right_v_layout->addWidget(new Grip(1, 1, gripBackground, gripBorder));
    m_ui->bottom_h_layout->addWidget(new Grip(2, 6, gripBackground, gripBorder));
    m_ui->bottom_h_layout->addWidget(new Grip(0, 2, gripBackground, gripBorder));
    m_ui->bottom_h_layout->addWidget(new Grip(2, 7, gripBackground, gripBorder));
    m_ui->versionText->setText(QStringLiteral(CV_VERSION_TEXT));
    m_keyboard = std::make_unique<ConsoleKeyboard>(this);
    // The caret shows once the window is active, never in one that is not.
    dropUnmatchedFocusIn(this);

    for (WorkspaceSession *ws : model->workspaces())
        watch(ws);
    connect(model, &ConsoleModel::workspaceAdded, this, [this](WorkspaceSession *ws) {
        watch(ws);
        m_keyboard->scheduleTabOrder();
    });
    connect(model, &ConsoleModel::workspaceAboutToBeRemoved, this, &ConnectDialog::workspaceRemoved);
    connect(model, &ConsoleModel::currentChanged, this, &ConnectDialog::showCurrent);
    connect(model, &ConsoleModel::notice, this, &ConnectDialog::present);
    // A child's question other than the password is asked in the console's own look.
    const QPointer<ConnectDialog> self(this);
    model->setPromptHandler([self](const QString &label, QString *answer) {
        return self && askMaskedText(self->m_boldFont, self->m_regularFont, QStringLiteral("Carrowvane"), label,
                                     answer);
    });

    connect(m_strip, &WorkspaceStrip::added, m_keyboard.get(), &ConsoleKeyboard::focusSignIn);
    connect(m_strip, &WorkspaceStrip::chosen, m_keyboard.get(), &ConsoleKeyboard::focusWorkspace);
    connect(m_strip, &WorkspaceStrip::signOutRequested, this, [this](WorkspaceSession *ws) {
        ws->signOut();
        // The workspace signed out is the one on display, its form ready to
        // sign in again; the form takes the focus.
        m_model->setCurrent(ws);
        m_keyboard->focusSignIn(ws);
    });
    connect(m_strip, &WorkspaceStrip::removeRequested, this, &ConnectDialog::confirmRemove);
    connect(m_pages, &PageArea::pageChanged, m_keyboard.get(), &ConsoleKeyboard::pageChanged);
    connect(m_pages, &PageArea::notFound, this, [this](const QString &text) {
        // The text in the sentence as one line, its direction its own.
        showNotice(NoticeKind::Error, tr("Not Found"),
                   //: %1 is the text the user searched the log for
                   tr("Cannot find \"%1\".").arg(shownName(text)));
    });
    showCurrent();
}

ConnectDialog::~ConnectDialog()
{
    // The model outlives the window: nothing of it may reach the window from here on.
    disconnect(m_model, nullptr, this, nullptr);
    for (WorkspaceSession *ws : m_model->workspaces())
        disconnect(ws, nullptr, this, nullptr);
}

RobotTree *ConnectDialog::treeOf(WorkspaceSession *ws, bool build)
{
    RobotTree *tree = m_trees.value(ws, nullptr);
    if (tree || !build || !ws)
        return tree;
    // Built inside the robots column it shows in, hidden until shown.
    tree = new RobotTree(ws, m_ui->scrollAreaWidgetContents_4);
    tree->setFont(m_boldFont);
    tree->hide();
    m_ui->ws_v_layout->addWidget(tree);
    m_trees.insert(ws, tree);
    connect(tree, &RobotTree::robotChosen, ws, &WorkspaceSession::selectRobot);
    connect(tree, &RobotTree::actionRequested, this,
            [this, ws](RobotTree::Action action, const QString &id) { robotAction(ws, action, id); });
    // Return on a robot row does what a user most likely wants: connect an
    // offline robot, or go to the log of one that is connected.
    connect(tree, &RobotTree::robotActivated, this, [this, ws](const QString &id) {
        RobotConnection *robot = ws->robot(id);
        if (!robot)
            return;
        if (robot->canConnect()) {
            ws->connectRobot(id);
            return;
        }
        ws->selectRobot(id);
        m_keyboard->focusLog(robot);
    });
    m_keyboard->scheduleTabOrder();
    return tree;
}

void ConnectDialog::watch(WorkspaceSession *ws)
{
    const auto ifCurrent = [this, ws] {
        if (ws == m_model->current())
            showCurrent();
    };
    connect(ws, &WorkspaceSession::stateChanged, this, ifCurrent);
    connect(ws, &WorkspaceSession::credentialsChanged, this, ifCurrent);
    connect(ws, &WorkspaceSession::nameChanged, this, ifCurrent);
    connect(ws, &WorkspaceSession::selectionChanged, this, ifCurrent);
    connect(ws, &WorkspaceSession::connectStarted, this, [this](RobotConnection *robot) {
        m_keyboard->connectionStarted(robot, QApplication::focusWidget());
    });
    connect(ws, &WorkspaceSession::robotConnected, this, [this, ws] { emit connected(ws->name()); });
}

void ConnectDialog::workspaceRemoved(WorkspaceSession *ws)
{
    disconnect(ws, nullptr, this, nullptr);
    if (RobotTree *tree = m_trees.take(ws)) {
        tree->hide();
        tree->deleteLater();
    }
}

void ConnectDialog::showCurrent()
{
    WorkspaceSession *ws = m_model->current();
    if (ws)
        m_ui->btn_workspace_name->setText(mnemonicSafe(shownName(ws->name())));
    // The robots column shows once the workspace has signed in (or tried to).
    const bool column = ws && ws->hasCredentials();
    m_ui->tabBarWidget->setVisible(column);
    RobotTree *tree = column ? treeOf(ws, true) : nullptr;
    if (m_shownTree && m_shownTree != tree)
        m_shownTree->hide();
    m_shownTree = tree;
    if (tree) {
        tree->showSelection(ws->selectedRobotId());
        tree->show();
    }
    m_pages->show(ws);
}

void ConnectDialog::robotAction(WorkspaceSession *ws, RobotTree::Action action, const QString &id)
{
    RobotConnection *robot = ws->robot(id);
    switch (action) {
    case RobotTree::Action::Connect:
        ws->connectRobot(id);
        break;
    case RobotTree::Action::Logs:
        if (robot) {
            const QString folder = datapaths::logFolder(ws->name(), robot->name());
            if (!folder.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        }
        break;
    case RobotTree::Action::Clear:
        ws->clearRobotLog(id);
        break;
    case RobotTree::Action::Disconnect:
        ws->disconnectRobot(id);
        break;
    case RobotTree::Action::Lock:
    case RobotTree::Action::Unlock:
        lockRobot(ws, id, action == RobotTree::Action::Lock);
        break;
    case RobotTree::Action::ConnectAll:
        ws->connectAll();
        break;
    case RobotTree::Action::DisconnectAll:
        ws->disconnectAll();
        break;
    }
}

void ConnectDialog::lockRobot(WorkspaceSession *ws, const QString &id, bool locked)
{
    if (!ws->setRobotLocked(id, locked))
        return;
    // The answer comes later; by then the robot may be gone.
    const QPointer<WorkspaceSession> workspace(ws);
    askQuestion(NoticeKind::Info, tr("Lock Mode"),
                locked ? tr("The robot has to be restarted in order to enable lock mode. Do you want to restart now?")
                       : tr("The robot has to be restarted in order to disable lock mode. Do you want to restart now?"),
                [workspace, id](bool yes) {
        if (yes && workspace)
            workspace->restartRobot(id);
    });
}

void ConnectDialog::confirmRemove(WorkspaceSession *ws)
{
    const QPointer<WorkspaceSession> target(ws);
    askQuestion(NoticeKind::Warning, tr("Remove Workspace"),
                tr("Workspace credentials and vault secrets will be removed from your machine. "
                   "Do you want to continue?"),
                [self = QPointer<ConnectDialog>(this), target](bool yes) {
                    // The answer comes later: the workspace may have gone meanwhile.
                    if (!yes || !self || !target)
                        return;
                    self->m_model->removeWorkspace(target);
                    // Its button went with it: the workspace now on display takes the focus.
                    self->m_keyboard->focusWorkspace(self->m_model->current());
                });
}

void ConnectDialog::present(const Notice &notice)
{
    switch (notice.when) {
    case Notice::When::Always:
        showNotice(notice.kind, notice.title, notice.text);
        break;
    case Notice::When::UnlessDialogOpen:
        if (!m_dialogOpen)
            showNotice(notice.kind, notice.title, notice.text);
        break;
    case Notice::When::OneAtATime: {
        QPointer<QDialog> &open = m_groupNotices[notice.group];
        if (!open)
            open = showNotice(notice.kind, notice.title, notice.text);
        break;
    }
    }
}

QDialog *ConnectDialog::showNotice(NoticeKind kind, const QString &title, const QString &text)
{
    m_dialogOpen = true;
    const QPointer<ConnectDialog> self(this);
    return showNoticeDialog(m_boldFont, m_regularFont, kind, title, text, [self] {
        if (self)
            self->m_dialogOpen = false;
    });
}

void ConnectDialog::askQuestion(NoticeKind kind, const QString &title, const QString &text,
                                std::function<void(bool)> answer)
{
    m_dialogOpen = true;
    const QPointer<ConnectDialog> self(this);
    // An answered question is no longer open: later failures may show their notice.
    askQuestionDialog(m_boldFont, m_regularFont, kind, title, text, std::move(answer), [self] {
        if (self)
            self->m_dialogOpen = false;
    });
}

void ConnectDialog::exit()
{
    m_model->endAll();
    QCoreApplication::exit(0);
}

void ConnectDialog::doHide()
{
    emit minimizeToTray();
    close();
}

RobotTree *ConnectDialog::shownTree() const
{
    return m_shownTree;
}

QWidget *ConnectDialog::titleBar() const
{
    return m_titlebar;
}
