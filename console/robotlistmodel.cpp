#include "console/robotlistmodel.h"

#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "widgets/plaintext.h"
#include "widgets/rowdelegate.h"

#include <QStringList>

namespace {

// The heading's children sit under internal id 1; the heading itself under 0.
constexpr quintptr kHeadingId = 0;
constexpr quintptr kChildId = 1;

} // namespace

RobotListModel::RobotListModel(WorkspaceSession *workspace, QObject *parent)
    : QAbstractItemModel(parent)
    , m_workspace(workspace)
{
    rebuild();
    connect(workspace, &WorkspaceSession::robotsAboutToBeReset, this, [this] {
        beginResetModel();
        for (RobotConnection *robot : std::as_const(m_watched))
            disconnect(robot, nullptr, this, nullptr);
        m_watched.clear();
        m_rows.clear();
        m_unreadPending.clear();
    });
    connect(workspace, &WorkspaceSession::robotsReset, this, [this] {
        rebuild();
        endResetModel();
    });
    connect(workspace, &WorkspaceSession::robotsAdded, this, [this](int first, int count) {
        QList<RobotConnection *> added;
        for (int i = first; i < first + count && i < m_workspace->robots().size(); ++i) {
            if (m_workspace->robots().at(i)->isListed())
                added.append(m_workspace->robots().at(i));
        }
        if (added.isEmpty())
            return;
        const int at = int(m_rows.size());
        beginInsertRows(headingIndex(), at, at + int(added.size()) - 1);
        m_rows += added;
        endInsertRows();
        for (RobotConnection *robot : std::as_const(added))
            watch(robot);
    });
    // A robot left out of a list, or back in it: rare, so the rows are laid out anew.
    connect(workspace, &WorkspaceSession::robotListedChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    // The heading's menu is there only while signed in.
    connect(workspace, &WorkspaceSession::stateChanged, this, [this] {
        const QModelIndex heading = headingIndex();
        emit dataChanged(heading, heading);
    });
}

RobotListModel::~RobotListModel() = default;

void RobotListModel::rebuild()
{
    m_rows.clear();
    m_unreadPending.clear();
    if (!m_workspace)
        return;
    for (RobotConnection *robot : m_workspace->robots()) {
        if (robot->isListed()) {
            m_rows.append(robot);
            watch(robot);
        }
    }
}

void RobotListModel::watch(RobotConnection *robot)
{
    // Once per robot: Qt::UniqueConnection does not take lambdas.
    if (m_watched.contains(robot))
        return;
    m_watched.insert(robot);
    connect(robot, &RobotConnection::stateChanged, this, [this, robot] { robotChanged(robot); });
    connect(robot, &RobotConnection::lockChanged, this, [this, robot] { robotChanged(robot); });
    connect(robot, &RobotConnection::unreadChanged, this, [this, robot] { unreadChanged(robot); });
}

int RobotListModel::rowOf(const RobotConnection *robot) const
{
    return int(m_rows.indexOf(const_cast<RobotConnection *>(robot)));
}

void RobotListModel::robotChanged(RobotConnection *robot)
{
    const int row = rowOf(robot);
    if (row < 0)
        return;
    m_unreadPending.remove(robot);   // published with the rest of the row
    const QModelIndex at = index(row, 0, headingIndex());
    emit dataChanged(at, at);
}

void RobotListModel::unreadChanged(RobotConnection *robot)
{
    m_unreadPending.insert(robot);
    if (m_publishQueued)
        return;
    m_publishQueued = true;
    QMetaObject::invokeMethod(this, &RobotListModel::publishUnread, Qt::QueuedConnection);
}

void RobotListModel::publishUnread()
{
    m_publishQueued = false;
    const QSet<RobotConnection *> pending = std::exchange(m_unreadPending, {});
    for (RobotConnection *robot : pending) {
        const int row = rowOf(robot);
        if (row < 0)
            continue;
        const QModelIndex at = index(row, 0, headingIndex());
        emit dataChanged(at, at, {TreeRole::Unread, Qt::AccessibleDescriptionRole, Qt::ToolTipRole});
    }
}

QModelIndex RobotListModel::headingIndex() const
{
    return createIndex(0, 0, kHeadingId);
}

QModelIndex RobotListModel::indexOf(const QString &robotId) const
{
    if (robotId.isEmpty() || !m_workspace)
        return {};
    const int row = rowOf(m_workspace->robot(robotId));
    return row < 0 ? QModelIndex() : index(row, 0, headingIndex());
}

RobotConnection *RobotListModel::robotAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != kChildId)
        return nullptr;
    return index.row() < m_rows.size() ? m_rows.at(index.row()) : nullptr;
}

bool RobotListModel::isHeading(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.internalId() == kHeadingId;
}

QModelIndex RobotListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, kHeadingId) : QModelIndex();
    if (!isHeading(parent) || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, kChildId);
}

QModelIndex RobotListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() != kChildId)
        return {};
    return headingIndex();
}

int RobotListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 1;
    if (!isHeading(parent))
        return 0;
    // Until the cloud has listed the robots, the placeholder stands in for them.
    if (!m_workspace || !m_workspace->hasRobotList())
        return 1;
    return int(m_rows.size());
}

int RobotListModel::columnCount(const QModelIndex &) const
{
    return 1;
}

Qt::ItemFlags RobotListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isHeading(index))
        return Qt::ItemIsEnabled;
    if (!robotAt(index))
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;   // the placeholder
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString RobotListModel::stateDescription(const RobotConnection *robot)
{
    if (!robot)
        //: A robot row that no longer has its robot, read by a screen reader
        return tr("Unavailable");
    QStringList parts;
    switch (robot->state()) {
    case RobotConnection::State::Connected:
        parts << tr("Connected");
        break;
    case RobotConnection::State::Connecting:
        parts << tr("Connecting");
        break;
    case RobotConnection::State::Offline:
        parts << tr("Offline");
        break;
    }
    if (robot->isLockShown())
        //: A robot in lock mode, read after its state: "Connected, locked"
        parts << tr("locked");
    const int unread = robot->unreadCount();
    if (unread == 1)
        parts << tr("1 new message");
    else if (unread > 1)
        parts << tr("%n new messages", nullptr, unread);
    //: Separates the parts of a robot's state read by a screen reader: "Connected, locked"
    return parts.join(tr(", "));
}

QVariant RobotListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isHeading(index)) {
        switch (role) {
        case Qt::DisplayRole:
            //: The heading of the robots column, in capitals where the script has them
            return tr("ROBOTS");
        case Qt::AccessibleTextRole:
            return tr("Robots");
        case TreeRole::Kind:
            return int(RowKind::Header);
        case TreeRole::MenuEnabled:
            return m_workspace && m_workspace->isSignedIn();
        default:
            return {};
        }
    }
    const RobotConnection *robot = robotAt(index);
    if (!robot) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            //: The row that stands in for a robot that is gone: choosing it connects
            return tr("Connect");
        case Qt::AccessibleDescriptionRole:
            return stateDescription(nullptr);
        case TreeRole::Kind:
            return int(RowKind::Robot);
        case TreeRole::MenuEnabled:
            return false;
        default:
            return {};
        }
    }
    switch (role) {
    // Names come from the cloud: one line, in a direction of their own; a
    // name that shows nothing shows the robot's id.
    case Qt::DisplayRole:
        return shownName(robot->name(), robot->id());
    case Qt::AccessibleTextRole:
        return oneLineName(robot->name(), robot->id());
    case IdRole:
        return robot->id();
    case Qt::AccessibleDescriptionRole:
        return stateDescription(robot);
    case TreeRole::Kind:
        return int(RowKind::Robot);
    case TreeRole::Connected:
        return robot->state() == RobotConnection::State::Connected;
    case TreeRole::Connecting:
        return robot->state() == RobotConnection::State::Connecting;
    case TreeRole::Locked:
        return robot->isLockShown();
    case TreeRole::Unread:
        return robot->unreadCount();
    case TreeRole::MenuEnabled:
        return true;
    default:
        return {};
    }
}

WorkspaceSession *RobotListModel::workspace() const
{
    return m_workspace;
}
