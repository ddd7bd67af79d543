#pragma once
// A workspace's robot tree: the heading and robot rows of its
// RobotListModel, painted by the row delegate, with the rows' menus (right
// click, Menu key, Shift+F10) and Return to act on a row.

#include <QTreeView>

#include <memory>

class QMenu;
class RobotListModel;
class WorkspaceSession;

class RobotTree : public QTreeView
{
    Q_OBJECT
public:
    // What a row's or the heading's menu asks for.
    enum class Action { Connect, Logs, Clear, Disconnect, Lock, Unlock, ConnectAll, DisconnectAll };
    Q_ENUM(Action)

    explicit RobotTree(WorkspaceSession *workspace, QWidget *parent = nullptr);
    ~RobotTree() override;

    WorkspaceSession *workspace() const;
    RobotListModel *robots() const { return m_model; }

    // Shows the workspace's chosen robot as the selection (none for an empty id).
    void showSelection(const QString &robotId);
    // Opens the menu of a row (nothing for the placeholder, or the heading
    // before sign-in) at `globalPos`.
    void openMenu(const QModelIndex &index, const QPoint &globalPos);
    // The menu last opened, if one was.
    QMenu *rowMenu() const { return m_menu.get(); }

signals:
    // The user chose a robot row.
    void robotChosen(const QString &robotId);
    // Return or Enter on a robot row.
    void robotActivated(const QString &robotId);
    void actionRequested(RobotTree::Action action, const QString &robotId);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void addEntry(const QString &text, Action action, const QString &robotId, bool enabled);
    void rowsShown();

    RobotListModel *m_model;
    std::unique_ptr<QMenu> m_menu;
    bool m_syncing = false;
    bool m_focusStyled = false;
};
