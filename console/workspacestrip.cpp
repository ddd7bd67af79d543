#include "console/workspacestrip.h"

#include "model/consolemodel.h"
#include "model/workspacesession.h"
#include "widgets/plaintext.h"
#include "widgets/button.h"
#include "widgets/resourceimage.h"
#include "widgets/workspacebutton.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QVBoxLayout>

namespace {

ButtonPalette addPalette()
{
    return {{"#c0cdda", "#343a41", "#45bf6c", "#45bf6c"}, {"#fff"}, {"22px"}, "#c0cdda", "0px 14px", "4px", "36px", "36px"};
}
constexpr QLatin1String kMenuStyle(
    "QMenu::item{padding: 4px 8px;} QMenu::item:selected{background-color: #c0cdda}");

} // namespace

WorkspaceStrip::WorkspaceStrip(ConsoleModel *model, QVBoxLayout *layout, QWidget *contents)
    : QObject(contents)
    , m_model(model)
    , m_layout(layout)
    , m_contents(contents)
{
    auto *add = new Button(addPalette(), contents);
    add->setObjectName(QStringLiteral("add_workspace"));
    add->setIcon(QIcon(resourcePixmap(QStringLiteral(":/images/add_icon_24x24.png"))));
    add->setToolTip(tr("Add Workspace"));
    add->setAccessibleName(tr("Add Workspace"));
    layout->insertWidget(0, add);
    m_add = add;
    connect(add, &Button::onClicked, this, [this] {
        if (m_model)
            emit added(m_model->addWorkspace());
    });

    for (int i = 0; i < model->workspaces().size(); ++i)
        insert(model->workspaces().at(i), i);
    connect(model, &ConsoleModel::workspaceAdded, this, &WorkspaceStrip::insert);
    connect(model, &ConsoleModel::workspaceAboutToBeRemoved, this, &WorkspaceStrip::remove);
    connect(model, &ConsoleModel::currentChanged, this, &WorkspaceStrip::showCurrent);
    showCurrent();
}

WorkspaceStrip::~WorkspaceStrip() = default;

void WorkspaceStrip::insert(WorkspaceSession *ws, int index)
{
    auto *button = new WorkspaceButton(m_contents);
    m_buttons.insert(ws, button);
    // Entries sit after "Add Workspace", in the model's order.
    m_layout->insertWidget(1 + index, button, 0, Qt::AlignLeft);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, ws, button](const QPoint &at) {
        openMenu(ws, button->mapToGlobal(at));
    });
    connect(button, &QAbstractButton::clicked, this, [this, ws] {
        if (!m_model)
            return;
        m_model->setCurrent(ws);
        emit chosen(ws);
    });
    connect(ws, &WorkspaceSession::nameChanged, this, [this, ws] { describe(ws); });
    connect(ws, &WorkspaceSession::stateChanged, this, [this, ws] { describe(ws); });
    connect(ws, &WorkspaceSession::badgeChanged, this, [this, ws] { badgeLater(ws); });
    describe(ws);
}

void WorkspaceStrip::remove(WorkspaceSession *ws)
{
    WorkspaceButton *button = m_buttons.take(ws);
    m_badgesPending.remove(ws);
    disconnect(ws, nullptr, this, nullptr);
    if (!button)
        return;
    button->hide();
    m_layout->removeWidget(button);
    button->deleteLater();
}

void WorkspaceStrip::showCurrent()
{
    WorkspaceButton *current = m_model ? buttonOf(m_model->current()) : nullptr;
    if (m_selected && m_selected != current)
        m_selected->setSelected(false);
    m_selected = current;
    if (current) {
        current->setSelected(true);
        describe(m_model->current());
    }
}

void WorkspaceStrip::describe(WorkspaceSession *ws)
{
    WorkspaceButton *button = buttonOf(ws);
    if (!button)
        return;
    m_badgesPending.remove(ws);
    // Names come from the cloud: drawn as plain text; the tool tip and a
    // screen reader get the whole name, the button its first two letters.
    const bool named = ws->isSignedIn();
    //: The letters on the button of a workspace not signed in yet: short for "Workspace"
    button->setLetters(named ? oneLineName(ws->name()).left(2).toUpper() : tr("WS"));
    button->setToolTip(named ? plainToolTip(shownName(ws->name())) : QString());
    button->setAccessibleName(oneLineName(ws->name()));
    const int unread = ws->badgeCount();
    button->setBadgeCount(unread);
    // (Never empty: a reader would read the tool tip, the name again, instead.)
    button->setAccessibleDescription(unread > 0 ? tr("%n new messages", nullptr, unread) : tr("No new messages"));
}

void WorkspaceStrip::badgeLater(WorkspaceSession *ws)
{
    m_badgesPending.insert(ws);
    if (m_badgeQueued)
        return;
    m_badgeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_badgeQueued = false;
            const QSet<WorkspaceSession *> pending = std::exchange(m_badgesPending, {});
            for (WorkspaceSession *ws : pending)
                describe(ws);
        },
        Qt::QueuedConnection);
}

void WorkspaceStrip::openMenu(WorkspaceSession *ws, const QPoint &globalPos)
{
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setStyleSheet(kMenuStyle);
    }
    m_menu->close();
    m_menu->clear();
    const QPointer<WorkspaceSession> target(ws);
    QAction *signOut = m_menu->addAction(tr("Sign Out"));
    signOut->setEnabled(ws->canSignOut());
    connect(signOut, &QAction::triggered, this, [this, target] {
        if (target)
            emit signOutRequested(target);
    });
    QAction *remove = m_menu->addAction(tr("Remove"));
    remove->setEnabled(ws->canRemove());
    connect(remove, &QAction::triggered, this, [this, target] {
        if (target)
            emit removeRequested(target);
    });
    for (QAction *entry : m_menu->actions())
        entry->setIconVisibleInMenu(false);
    m_menu->popup(globalPos);
}
