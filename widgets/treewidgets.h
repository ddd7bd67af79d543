#pragma once
// A workspace's robot tree: a plain QTreeWidget whose rows are drawn by row
// widgets with their own right-click menus.

#include <QLabel>
#include <QTreeWidget>

#include <memory>

class QAction;
class QFont;
class QMenu;
class QTreeWidgetItem;

// The "ROBOTS" heading row, with "Connect All" and "Disconnect All".
class TreeHeader : public QLabel
{
    Q_OBJECT
public:
    // Built inside its parent (normally the tree's viewport): a styled row
    // moved into a styled tree has its style worked out a second time.
    explicit TreeHeader(QString text, QWidget *parent = nullptr);
    ~TreeHeader() override;

    QLabel *label() const { return m_label; }
    QAction *connectAllAction() const { return m_connectAllAction; }
    QAction *disconnectAllAction() const { return m_disconnectAllAction; }
    QMenu *menu() const { return m_menu.get(); }

signals:
    void connectAction();
    void disconnectAction();

public slots:
    void connectClicked();
    void disconnectClicked();
    void onContextMenu(QPoint point);

protected:
    // Releases stop here so they never reach the tree; presses still select the item.
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_styleSheet;
    QLabel *m_label = nullptr;
    QAction *m_connectAllAction = nullptr;
    QAction *m_disconnectAllAction = nullptr;
    std::unique_ptr<QMenu> m_menu;
};

// One robot's row: lock icon, name, unread badge and the robot menu.
class TreeItem : public QLabel
{
    Q_OBJECT
public:
    explicit TreeItem(QString text, QWidget *parent = nullptr);
    ~TreeItem() override;

    QLabel *lockIcon() const { return m_lockIcon; }
    // Carries the dynamic property "connected" that picks the name's colour.
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *badge() const { return m_badge; }
    QAction *connectEntry() const { return m_connectEntry; }
    QAction *logsEntry() const { return m_logsEntry; }
    QAction *clearEntry() const { return m_clearEntry; }
    QAction *disconnectEntry() const { return m_disconnectEntry; }
    QAction *lockEntry() const { return m_lockEntry; }
    QMenu *menu() const { return m_menu.get(); }

    // Sets "connected" on nameLabel and re-polishes it (white when true, grey when false);
    // a label not styled yet takes the property with its first polish.
    void setConnectedLook(bool connected);
    void setLockVisible(bool visible);
    int unreadCount() const { return m_unreadCount; }
    void addUnread(int n);
    void clearUnread();

signals:
    void connectAction();
    void logsAction();
    void clearAction();
    void disconnectAction();
    void lockAction(bool locked);

public slots:
    void connectClicked();
    void logsClicked();
    void clearClicked();
    void disconnectClicked();
    void lockClicked();
    void onContextMenu(QPoint point);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_styleSheet;
    QLabel *m_lockIcon = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_badge = nullptr;
    QAction *m_connectEntry = nullptr;
    QAction *m_logsEntry = nullptr;
    QAction *m_clearEntry = nullptr;
    QAction *m_disconnectEntry = nullptr;
    QAction *m_lockEntry = nullptr;
    std::unique_ptr<QMenu> m_menu;
    int m_unreadCount = 0;
};

class TreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeWidget(QWidget *parent = nullptr);
};

// A freshly built workspace tree: the "ROBOTS" header row and the disabled
// "Connect" placeholder row under it, placeholder selected, tree hidden.
// The caller takes ownership of `tree` (normally by adding it to a layout);
// given a parent, the tree and its rows are built inside it.
struct WorkspaceTree
{
    std::unique_ptr<TreeWidget> tree;
    QTreeWidgetItem *headerItem = nullptr;
    TreeHeader *header = nullptr;
    QTreeWidgetItem *placeholderItem = nullptr;
    TreeItem *placeholder = nullptr;
};

WorkspaceTree buildWorkspaceTree(const QFont &boldFont, QWidget *parent = nullptr);
