#include "console/robottree.h"

#include "console/robotlistmodel.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "widgets/rowdelegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace {

constexpr QLatin1String kMenuStyle(
    "QMenu::item{padding: 4px 8px;} QMenu::item:selected{background-color: #c0cdda}");
constexpr QLatin1String kTreeStyle(
    "QTreeView{padding: 0px 12px; font-size: 1em; color: #fff; border: 0; outline: 0; "
    "selection-background-color: transparent;  selection-color: transparent; "
    "show-decoration-selected: 1; background-color: transparent; } "
    "QTreeView::item{padding: 5px; margin: 1px; border: 1px solid transparent; outline: 0; "
    "border-radius: 4px} "
    "QTreeView::item::hover{background-color: #34373c;} "
    "QTreeView::item::selected{background-color: #393c43;} ");
// The focus ring joins the sheet when the tree first takes the focus:
// styling every tree twice showed in the start-up time.
constexpr QLatin1String kFocusStyle("QTreeView::item:focus{border-color: #c0cdda;} ");

} // namespace

RobotTree::RobotTree(WorkspaceSession *workspace, QWidget *parent)
    : QTreeView(parent)
    , m_model(new RobotListModel(workspace, this))
{
    setObjectName(QStringLiteral("robot_tree"));
    setAccessibleName(tr("Robots"));
    setItemDelegate(new TreeRowDelegate(this));
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(8);
    setContentsMargins(8, 8, 8, 8);
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setStyleSheet(kTreeStyle);
    expandAll();

    connect(m_model, &QAbstractItemModel::modelReset, this, &RobotTree::rowsShown);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &RobotTree::rowsShown);
}

RobotTree::~RobotTree() = default;

WorkspaceSession *RobotTree::workspace() const
{
    return m_model->workspace();
}

void RobotTree::rowsShown()
{
    expandAll();
    showSelection(workspace() ? workspace()->selectedRobotId() : QString());
    // The keyboard starts on the first robot (the heading would take the
    // focus ring otherwise); nothing is selected by it.
    const QModelIndex current = currentIndex();
    if (!m_model->robotAt(current)) {
        const QModelIndex first = m_model->index(0, 0, m_model->headingIndex());
        if (m_model->robotAt(first))
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
}

void RobotTree::showSelection(const QString &robotId)
{
    const QModelIndex index = m_model->indexOf(robotId);
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (index.isValid() && selected.size() == 1 && selected.first() == index)
        return;
    m_syncing = true;
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clearSelection();
    m_syncing = false;
}

void RobotTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (m_syncing)
        return;
    const QModelIndexList now = selectionModel()->selectedIndexes();
    RobotConnection *robot = now.isEmpty() ? nullptr : m_model->robotAt(now.first());
    if (!robot) {
        // A click on the heading or beside the rows changes nothing chosen.
        showSelection(workspace() ? workspace()->selectedRobotId() : QString());
        return;
    }
    emit robotChosen(robot->id());
}

void RobotTree::addEntry(const QString &text, Action action, const QString &robotId, bool enabled)
{
    QAction *entry = m_menu->addAction(text);
    entry->setEnabled(enabled);
    const QPointer<RobotTree> self(this);
    connect(entry, &QAction::triggered, this, [self, action, robotId] {
        if (self)
            emit self->actionRequested(action, robotId);
    });
}

void RobotTree::openMenu(const QModelIndex &index, const QPoint &globalPos)
{
    if (!index.isValid() || !index.data(TreeRole::MenuEnabled).toBool())
        return;
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setStyleSheet(kMenuStyle);
    }
    m_menu->close();
    m_menu->clear();
    // What a row offers follows from its robot's state when the menu opens.
    if (m_model->isHeading(index)) {
        addEntry(tr("Connect All"), Action::ConnectAll, QString(), true);
        addEntry(tr("Disconnect All"), Action::DisconnectAll, QString(), true);
    } else if (RobotConnection *robot = m_model->robotAt(index)) {
        const QString id = robot->id();
        addEntry(tr("Connect"), Action::Connect, id, robot->canConnect());
        addEntry(tr("Logs"), Action::Logs, id, true);
        //: Clears a robot's log
        addEntry(tr("Clear"), Action::Clear, id, robot->canClearLog());
        addEntry(tr("Disconnect"), Action::Disconnect, id, robot->canDisconnect());
        const bool locked = robot->isLockRequested();
        addEntry(locked ? tr("Unlock") : tr("Lock"), locked ? Action::Unlock : Action::Lock,
                 id, true);
        QAction *lock = m_menu->actions().constLast();
        lock->setCheckable(true);
        lock->setChecked(locked);
    } else {
        return;
    }
    for (QAction *entry : m_menu->actions())
        entry->setIconVisibleInMenu(false);
    m_menu->popup(globalPos);
}

void RobotTree::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        if (index.isValid())
            at = visualRect(index).bottomLeft();
    } else {
        at = event->pos();   // the viewport's coordinates, as for every viewport event
        index = indexAt(at);
    }
    if (!index.isValid())
        return;
    openMenu(index, viewport()->mapToGlobal(at));
    event->accept();
}

void RobotTree::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        const QModelIndex index = currentIndex();
        if (index.isValid())
            openMenu(index, viewport()->mapToGlobal(visualRect(index).bottomLeft()));
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (RobotConnection *robot = m_model->robotAt(currentIndex()))
            emit robotActivated(robot->id());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void RobotTree::focusInEvent(QFocusEvent *event)
{
    if (!m_focusStyled) {
        m_focusStyled = true;
        setStyleSheet(QString(kTreeStyle) + kFocusStyle);
    }
    QTreeView::focusInEvent(event);
}
