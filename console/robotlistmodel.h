#pragma once
// A workspace's robots as the robot tree shows them: the "ROBOTS" heading
// with one row per listed robot under it (before the first list, the
// disabled "Connect" placeholder). Rows are painted by the tree's delegate
// from the roles below.

#include <QAbstractItemModel>
#include <QPointer>
#include <QSet>

class RobotConnection;
class WorkspaceSession;

class RobotListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // A row's robot id (empty for the heading and the placeholder).
    static constexpr int IdRole = Qt::UserRole;

    explicit RobotListModel(WorkspaceSession *workspace, QObject *parent = nullptr);
    ~RobotListModel() override;

    WorkspaceSession *workspace() const;
    QModelIndex headingIndex() const;
    QModelIndex indexOf(const QString &robotId) const;
    // The robot of a row, or null (heading, placeholder).
    RobotConnection *robotAt(const QModelIndex &index) const;
    bool isHeading(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What a screen reader says after a robot's name.
    static QString stateDescription(const RobotConnection *robot);

private:
    void rebuild();
    void watch(RobotConnection *robot);
    void robotChanged(RobotConnection *robot);
    // Unread counts change with every line of a chatty robot: the view hears
    // of them once per pass of the event loop, not once per line.
    void unreadChanged(RobotConnection *robot);
    void publishUnread();
    int rowOf(const RobotConnection *robot) const;

    QPointer<WorkspaceSession> m_workspace;
    // The listed robots, in the workspace's order.
    QList<RobotConnection *> m_rows;
    QSet<RobotConnection *> m_watched;
    QSet<RobotConnection *> m_unreadPending;
    bool m_publishQueued = false;
};
