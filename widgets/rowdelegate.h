#pragma once
// The rows of a robot tree, painted from their model's data: no widget per
// row, so a list of a thousand robots builds and styles no thousand widgets.

#include <QStyledItemDelegate>

class QFont;

// The data the delegate paints from (besides Qt::DisplayRole, the row's text,
// and Qt::UserRole, which holds a robot's id).
namespace TreeRole {
enum : int {
    Kind = Qt::UserRole + 1,   // RowKind
    Connected,                 // unset: white name; true: white; false: grey
    Locked,                    // bool: the lock icon is shown
    Unread,                    // int: unread lines, a badge when above 0
    Connecting,                // bool: connecting, not connected yet
    MenuEnabled,               // bool: the row has a menu now
};
}

enum class RowKind { Header = 1, Robot = 2 };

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
