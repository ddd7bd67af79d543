#pragma once
// A workspace's robot tree. Rows are painted by the tree's delegate from the
// data of their items; each row's state and menu entries live in a small
// object of its own (no widget per row: a list of a thousand robots would
// otherwise build and style thousands of widgets). One menu per tree, filled
// with the row's entries when it opens.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <memory>

class QAction;
class QFont;
class QMenu;
class QTreeWidgetItem;

// The item data the delegate paints from (besides Qt::DisplayRole, the
// row's text, and Qt::UserRole, which the console keeps a robot's id in).
namespace TreeRole {
enum : int {
    Kind = Qt::UserRole + 1,   // RowKind
    Connected,                 // unset: white name; true: white; false: grey
    Locked,                    // bool: the lock icon is shown
    Unread,                    // int: unread lines, a badge when above 0
    Connecting,                // bool: connecting, not connected yet
};
}

enum class RowKind { Header = 1, Robot = 2 };

// What a row of the tree is besides its item: its enabled state and the
// entries of its menu.
class TreeRow : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<QAction *> menuEntries() const = 0;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The item the row shows in; its data follows the row from here on.
    void bindTo(QTreeWidgetItem *item);
    QTreeWidgetItem *item() const { return m_item; }

protected:
    virtual void writeItem() = 0;
    void publish() { if (m_item) writeItem(); }

private:
    QTreeWidgetItem *m_item = nullptr;
    bool m_enabled = true;
};

// The "ROBOTS" heading row, with "Connect All" and "Disconnect All".
class TreeHeader : public TreeRow
{
    Q_OBJECT
public:
    explicit TreeHeader(QString text, QObject *parent = nullptr);
    ~TreeHeader() override;

    QString text() const { return m_text; }
    QAction *connectAllAction() const { return m_connectAllAction; }
    QAction *disconnectAllAction() const { return m_disconnectAllAction; }
    QList<QAction *> menuEntries() const override;

signals:
    void connectAction();
    void disconnectAction();

public slots:
    void connectClicked();
    void disconnectClicked();

protected:
    void writeItem() override;

private:
    QString m_text;
    QAction *m_connectAllAction = nullptr;
    QAction *m_disconnectAllAction = nullptr;
};

// One robot's row: lock icon, name, unread badge and the robot menu.
class TreeItem : public TreeRow
{
    Q_OBJECT
public:
    explicit TreeItem(QString text, QObject *parent = nullptr);
    ~TreeItem() override;

    QString name() const { return m_name; }
    // Shown instead of a name that shows nothing (the robot's id).
    void setPlaceholder(const QString &text);
    QAction *connectEntry() const { return m_connectEntry; }
    QAction *logsEntry() const { return m_logsEntry; }
    QAction *clearEntry() const { return m_clearEntry; }
    QAction *disconnectEntry() const { return m_disconnectEntry; }
    QAction *lockEntry() const { return m_lockEntry; }
    QList<QAction *> menuEntries() const override;

    // Unset until the console first says (a white name); then white when
    // connected, grey when not.
    QVariant connectedLook() const { return m_connected; }
    void setConnectedLook(bool connected);
    bool isLockVisible() const { return m_lockVisible; }
    void setLockVisible(bool visible);
    // Checks the lock entry ("Unlock") or not ("Lock") without choosing it.
    void setLockChecked(bool checked);
    int unreadCount() const { return m_unreadCount; }
    void addUnread(int n);
    void clearUnread();
    // What the badge shows ("1" to "9", then "9+") and its tool tip; no
    // badge while nothing is unread.
    bool isBadgeVisible() const { return m_unreadCount > 0; }
    QString badgeText() const;
    QString badgeToolTip() const;
    // "Offline", "Connecting" or "Connected", then "locked" and the unread
    // count: what a screen reader says after the name.
    QString stateDescription() const;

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

protected:
    void writeItem() override;

private:
    bool isConnecting() const;
    // Unread counts change with every line of a chatty robot: the item hears
    // of them once per pass of the event loop, not once per line.
    void publishUnreadLater();

    QString m_name;
    QString m_placeholder;
    bool m_unreadPending = false;
    QVariant m_connected;
    bool m_lockVisible = false;
    int m_unreadCount = 0;
    QAction *m_connectEntry = nullptr;
    QAction *m_logsEntry = nullptr;
    QAction *m_clearEntry = nullptr;
    QAction *m_disconnectEntry = nullptr;
    QAction *m_lockEntry = nullptr;
};

// Paints a row from its item's data: lock icon, name in its state's colour,
// a mark for the state that does not rely on colour, and the unread badge.
class TreeRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the parts of a row go inside its item's rectangle.
    struct Layout
    {
        QRect content, lock, name, mark, badge;
    };
    static Layout layoutFor(const QStyleOptionViewItem &option, const QModelIndex &index);
    // The font rows are drawn in: the embedded semi-bold Poppins.
    static QFont rowFont();
    // The same in the size of the tree's font.
    static QFont rowFont(const QFont &viewFont);
};

class TreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeWidget(QWidget *parent = nullptr);
    ~TreeWidget() override;

    // Shows `row` in `item`; the tree owns the row from here on.
    void setRow(QTreeWidgetItem *item, TreeRow *row);
    TreeRow *rowAt(QTreeWidgetItem *item) const;
    TreeItem *robotRowAt(QTreeWidgetItem *item) const;
    TreeHeader *headerRowAt(QTreeWidgetItem *item) const;

    // Opens the row's menu at `globalPos` (nothing for a disabled row).
    void openMenu(QTreeWidgetItem *item, const QPoint &globalPos);
    // The menu of the last row it was opened for, if it has been built.
    QMenu *rowMenu() const { return m_menu.get(); }

signals:
    // Return or Enter on an enabled robot row.
    void rowActivated(TreeItem *row);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QHash<QTreeWidgetItem *, QPointer<TreeRow>> m_rows;
    std::unique_ptr<QMenu> m_menu;
};

// A freshly built workspace tree: the "ROBOTS" header row and the disabled
// "Connect" placeholder row under it, placeholder selected, tree hidden.
// The caller takes ownership of `tree` (normally by adding it to a layout);
// given a parent, the tree is built inside it.
struct WorkspaceTree
{
    std::unique_ptr<TreeWidget> tree;
    QTreeWidgetItem *headerItem = nullptr;
    TreeHeader *header = nullptr;
    QTreeWidgetItem *placeholderItem = nullptr;
    TreeItem *placeholder = nullptr;
};

WorkspaceTree buildWorkspaceTree(const QFont &boldFont, QWidget *parent = nullptr);
