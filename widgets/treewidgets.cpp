/*
 * Keeps each robot-tree row's state and menu actions in a small TreeRow object and turns that
 * state into item data roles when publish() runs writeItem(). TreeRowDelegate then paints, sizes
 * and answers tool tips for each row from those roles alone. It builds one Layout that painting
 * and hit-testing share. TreeWidget maps items to their rows, takes ownership of them, and refills
 * a single shared QMenu with a row's actions when a menu is asked for by right-click, the Menu key
 * or Shift+F10. A row writes nothing until bindTo gives it an item, so state set earlier reaches
 * the item at binding.
 */
#include "treewidgets.h"

#include "embeddedfont.h"
#include "plaintext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAction>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>

namespace {

const QString kMenuStyle =
    QStringLiteral("QMenu::item{padding: 4px 8px;} QMenu::item:selected{background-color: #c0cdda}");
// The item margin (1px), border (1px) and padding (5px) here are what kItemBox adds up; painted
// contents are placed from that constant, so change both together.
const QString kTreeStyle = QStringLiteral(
    "QTreeWidget{padding: 0px 12px; font-size: 1em; color: #fff; border: 0; outline: 0; "
    "selection-background-color: transparent;  selection-color: transparent; "
    "show-decoration-selected: 1; background-color: transparent; } "
    "QTreeWidget::item{padding: 5px; margin: 1px; border: 1px solid transparent; outline: 0; "
    "border-radius: 4px} "
    "QTreeWidget::item::hover{background-color: #34373c;} "
    "QTreeWidget::item::selected{background-color: #393c43;} "
    "QTreeWidget::item:focus{border-color: #c0cdda;} ");

const QColor kNameColour(0xff, 0xff, 0xff);
const QColor kOfflineColour(0x8e, 0x92, 0x97);
const QColor kBadgeColour(0xff, 0x53, 0x41);
const QColor kBadgeTextColour(0xec, 0xf2, 0xf5);
const QColor kConnectedMark(0x45, 0xbf, 0x6c);
const QColor kConnectingMark(0xc0, 0xcd, 0xda);

// An item's margin, border and padding in the tree's style sheet: where a
// row's contents start.
constexpr int kItemBox = 1 + 1 + 5;
// Side of the lock pixmap in pixels; sizeHint also keeps every row at least this tall.
constexpr int kLockSize = 16;
constexpr int kSpacing = 6;
constexpr int kBadgeWidth = 20;
constexpr int kMarkSize = 8;

// The action is parented to `owner`, so it lives and dies with its row, not with the menu that
// shows it.
QAction *menuEntry(const QString &text, QObject *owner)
{
    auto *action = new QAction(text, owner);
    action->setIconVisibleInMenu(false);
    return action;
}

// Function-local static: the pixmap is loaded and scaled once, on the first paint that needs it,
// and IgnoreAspectRatio forces it to exactly 16 by 16.
const QPixmap &lockPixmap()
{
    static const QPixmap pixmap = QPixmap(QStringLiteral(":/images/lock.png"))
                                      .scaled(kLockSize, kLockSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return pixmap;
}

// The role is stored as an int; an index without it reads as 0, which matches neither RowKind, so
// such rows are painted like headers.
RowKind kindOf(const QModelIndex &index)
{
    return RowKind(index.data(TreeRole::Kind).toInt());
}

} // namespace

// ---- TreeRow ----

void TreeRow::setEnabled(bool enabled)
{
    // An unchanged value returns early, so the item's data is not rewritten.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    publish();
}

// Publishing here is what delivers everything set before binding, such as the disabled state given
// in buildWorkspaceTree.
void TreeRow::bindTo(QTreeWidgetItem *item)
{
    m_item = item;
    publish();
}

// ---- TreeHeader ----

TreeHeader::TreeHeader(QString text, QObject *parent)
    : TreeRow(parent)
    , m_text(std::move(text))
{
    m_connectAllAction = menuEntry(QStringLiteral("Connect All"), this);
    connect(m_connectAllAction, &QAction::triggered, this, &TreeHeader::connectClicked);
    m_disconnectAllAction = menuEntry(QStringLiteral("Disconnect All"), this);
    connect(m_disconnectAllAction, &QAction::triggered, this, &TreeHeader::disconnectClicked);
}

TreeHeader::~TreeHeader() = default;

QList<QAction *> TreeHeader::menuEntries() const
{
    return {m_connectAllAction, m_disconnectAllAction};
}

void TreeHeader::connectClicked()
{
    emit connectAction();
}

void TreeHeader::disconnectClicked()
{
    emit disconnectAction();
}

// Only reached through publish(), so the item is non-null; the accessible text stays "Robots"
// whatever the display text is.
void TreeHeader::writeItem()
{
    QTreeWidgetItem *it = item();
    it->setData(0, TreeRole::Kind, int(RowKind::Header));
    it->setData(0, Qt::DisplayRole, m_text);
    it->setData(0, Qt::AccessibleTextRole, QStringLiteral("Robots"));
}

// ---- TreeItem ----

TreeItem::TreeItem(QString text, QObject *parent)
    : TreeRow(parent)
    , m_name(std::move(text))
{
    // Starting menu state: Connect enabled, Clear and Disconnect disabled until a connect is
    // chosen, Lock unchecked.
    m_connectEntry = menuEntry(QStringLiteral("Connect"), this);
    connect(m_connectEntry, &QAction::triggered, this, &TreeItem::connectClicked);

    m_logsEntry = menuEntry(QStringLiteral("Logs"), this);
    connect(m_logsEntry, &QAction::triggered, this, &TreeItem::logsClicked);

    m_clearEntry = menuEntry(QStringLiteral("Clear"), this);
    m_clearEntry->setEnabled(false);
    connect(m_clearEntry, &QAction::triggered, this, &TreeItem::clearClicked);

    m_disconnectEntry = menuEntry(QStringLiteral("Disconnect"), this);
    m_disconnectEntry->setEnabled(false);
    connect(m_disconnectEntry, &QAction::triggered, this, &TreeItem::disconnectClicked);

    m_lockEntry = menuEntry(QStringLiteral("Lock"), this);
    m_lockEntry->setCheckable(true);
    m_lockEntry->setChecked(false);
    connect(m_lockEntry, &QAction::triggered, this, &TreeItem::lockClicked);
}

TreeItem::~TreeItem() = default;

QList<QAction *> TreeItem::menuEntries() const
{
    return {m_connectEntry, m_logsEntry, m_clearEntry, m_disconnectEntry, m_lockEntry};
}

// Enabling Disconnect while m_connected is not true makes isConnecting() true, so this publish
// writes the Connecting role and the delegate draws the hollow mark.
void TreeItem::connectClicked()
{
    emit connectAction();
    m_connectEntry->setEnabled(false);
    m_clearEntry->setEnabled(true);
    m_disconnectEntry->setEnabled(true);
    publish();
}

void TreeItem::logsClicked()
{
    emit logsAction();
}

void TreeItem::clearClicked()
{
    emit clearAction();
}

// Disabling Disconnect ends "connecting"; m_connected is left as it was, so the name keeps the
// colour from the last setConnectedLook.
void TreeItem::disconnectClicked()
{
    emit disconnectAction();
    m_connectEntry->setEnabled(true);
    m_clearEntry->setEnabled(false);
    m_disconnectEntry->setEnabled(false);
    publish();
}

// Triggering a checkable action has already toggled it, so isChecked() is the new state; the lock
// icon itself only follows setLockVisible.
void TreeItem::lockClicked()
{
    const bool locked = m_lockEntry->isChecked();
    setLockChecked(locked);
    emit lockAction(locked);
}

// Neither emits lockAction nor publishes: only the menu entry's check and text change.
// QAction::setChecked does not emit triggered, so lockClicked is not re-entered.
void TreeItem::setLockChecked(bool checked)
{
    m_lockEntry->setChecked(checked);
    m_lockEntry->setText(checked ? QStringLiteral("Unlock") : QStringLiteral("Lock"));
}

void TreeItem::setPlaceholder(const QString &text)
{
    m_placeholder = text;
    publish();
}

// The first call turns m_connected from unset into a bool; nothing here unsets it again.
void TreeItem::setConnectedLook(bool connected)
{
    m_connected = connected;
    publish();
}

void TreeItem::setLockVisible(bool visible)
{
    m_lockVisible = visible;
    publish();
}

void TreeItem::addUnread(int n)
{
    m_unreadCount += n;
    publishUnreadLater();
}

// At most one queued publish is pending at a time. Example: addUnread(1) three times in one
// event-loop pass queues a single call, which writes Unread = 3. Without an item nothing is
// queued, and the count waits for bindTo's publish.
void TreeItem::publishUnreadLater()
{
    if (m_unreadPending || !item())
        return;
    m_unreadPending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!m_unreadPending)
            return;   // published with something else meanwhile
        m_unreadPending = false;
        publish();
    }, Qt::QueuedConnection);
}

void TreeItem::clearUnread()
{
    // Already zero: nothing to write.
    if (m_unreadCount == 0)
        return;
    m_unreadCount = 0;
    publish();
}

QString TreeItem::badgeText() const
{
    // Examples: 3 gives "3", 12 gives "9+", 0 or less gives an empty string. The delegate derives
    // the same text from the Unread role itself.
    if (m_unreadCount <= 0)
        return QString();
    return m_unreadCount > 9 ? QStringLiteral("9+") : QString::number(m_unreadCount);
}

QString TreeItem::badgeToolTip() const
{
    return m_unreadCount > 0 ? QStringLiteral("%1 new messages").arg(m_unreadCount) : QString();
}

// Connect was chosen and the robot has not reported back yet.
bool TreeItem::isConnecting() const
{
    // The Disconnect entry is enabled only between connectClicked and disconnectClicked; an unset
    // m_connected reads as false.
    return m_disconnectEntry->isEnabled() && !m_connected.toBool();
}

// Example: enabled, connecting, lock shown, one unread gives "Connecting, locked, 1 new message";
// a disabled row gives only "Unavailable".
QString TreeItem::stateDescription() const
{
    if (!isEnabled())
        return QStringLiteral("Unavailable");
    QStringList parts;
    if (m_connected.toBool())
        parts << QStringLiteral("Connected");
    else if (isConnecting())
        parts << QStringLiteral("Connecting");
    else
        parts << QStringLiteral("Offline");
    if (m_lockVisible)
        parts << QStringLiteral("locked");
    if (m_unreadCount == 1)
        parts << QStringLiteral("1 new message");
    else if (m_unreadCount > 1)
        parts << QStringLiteral("%1 new messages").arg(m_unreadCount);
    return parts.join(QStringLiteral(", "));
}

void TreeItem::writeItem()
{
    // Cleared first because this write carries the current unread count, so a queued publish
    // already waiting finds nothing to do.
    m_unreadPending = false;
    QTreeWidgetItem *it = item();
    it->setData(0, TreeRole::Kind, int(RowKind::Robot));
    // Names come from the cloud: one line, in a direction of their own.
    it->setData(0, Qt::DisplayRole, shownName(m_name, m_placeholder));
    // May store an invalid QVariant; the delegate reads that as never reported and draws the name
    // white.
    it->setData(0, TreeRole::Connected, m_connected);
    it->setData(0, TreeRole::Connecting, isConnecting());
    it->setData(0, TreeRole::Locked, m_lockVisible);
    it->setData(0, TreeRole::Unread, m_unreadCount);
    it->setData(0, Qt::AccessibleTextRole, oneLineName(m_name, m_placeholder));
    it->setData(0, Qt::AccessibleDescriptionRole, stateDescription());
}

// ---- TreeRowDelegate ----

QFont TreeRowDelegate::rowFont()
{
    return QFont(embeddedFontFamily(QStringLiteral(":/fonts/Poppins-SemiBold.ttf")));
}

// Only the family comes from rowFont(); the size is copied from the view's font.
QFont TreeRowDelegate::rowFont(const QFont &viewFont)
{
    // The tree's style sheet sizes its font ("1em"); rows take that size.
    QFont font = rowFont();
    // Whichever of point size or pixel size is positive is copied; if neither is, the family's
    // default size stays.
    if (viewFont.pointSizeF() > 0)
        font.setPointSizeF(viewFont.pointSizeF());
    else if (viewFont.pixelSize() > 0)
        font.setPixelSize(viewFont.pixelSize());
    return font;
}

// Lock packs from the left, badge then mark from the right, and the name gets the rest. Example: a
// 200px-wide rect at x=0 gives content x 7 to 193; locked, unread and connected puts the lock at
// 7, badge at 173, mark at 159, and the name at x=29, 124 wide.
TreeRowDelegate::Layout TreeRowDelegate::layoutFor(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Layout l;
    l.content = option.rect.adjusted(kItemBox, kItemBox, -kItemBox, -kItemBox);
    const int midY = l.content.center().y();

    int left = l.content.left();
    // QRect::right() is left + width - 1, so one is added for an exclusive right edge.
    int right = l.content.right() + 1;
    if (kindOf(index) == RowKind::Robot) {
        if (index.data(TreeRole::Locked).toBool()) {
            l.lock = QRect(left, midY - kLockSize / 2 + 1, kLockSize, kLockSize);
            left += kLockSize + kSpacing;
        }
        if (index.data(TreeRole::Unread).toInt() > 0) {
            l.badge = QRect(right - kBadgeWidth, l.content.top(), kBadgeWidth, l.content.height());
            right = l.badge.left() - kSpacing;
        }
        if (index.data(TreeRole::Connected).toBool() || index.data(TreeRole::Connecting).toBool()) {
            l.mark = QRect(right - kMarkSize, midY - kMarkSize / 2 + 1, kMarkSize, kMarkSize);
            right = l.mark.left() - kSpacing;
        }
    }
    // Header rows use the whole content for their text; rects left unset stay null, contain no
    // point, and are skipped by paint and helpEvent.
    l.name = QRect(left, l.content.top(), qMax(0, right - left), l.content.height());
    return l;
}

void TreeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The background (hover, selection, focus) as the style sheet says; the
    // contents are ours.
    QStyleOptionViewItem opt = option;
    // The style draws the background, hover, selection and focus; clearing the text and HasDisplay
    // stops it from also drawing the name, which is drawn below.
    initStyleOption(&opt, index);
    const QString name = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    // Without a widget in the option, the application style is used.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const Layout l = layoutFor(option, index);
    const QFont font = rowFont(option.font);
    painter->save();
    // Whatever a name holds (piles of combining marks reach far above and
    // below their line), it stays inside its own row.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setFont(font);
    painter->setRenderHint(QPainter::Antialiasing);

    if (!l.lock.isNull())
        painter->drawPixmap(l.lock.topLeft(), lockPixmap());

    const QVariant connected = index.data(TreeRole::Connected);
    // Grey only for robot rows whose Connected role is set and false, which includes one
    // reconnecting after being reported offline; never-reported rows stay white.
    const bool grey = kindOf(index) == RowKind::Robot && connected.isValid() && !connected.toBool();
    painter->setPen(grey ? kOfflineColour : kNameColour);
    const QFontMetrics metrics(font);
    // Names come from the cloud: drawn as plain text, cut with an ellipsis
    // when the column is too narrow (the tool tip then shows all of it).
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(name, Qt::ElideRight, l.name.width()));

    // Filled when connected, outline only while connecting; the 0.75 inset is half the 1.5px pen,
    // so the stroke stays inside the 8x8 rect.
    if (!l.mark.isNull()) {
        const bool isConnected = connected.toBool();
        painter->setPen(QPen(isConnected ? kConnectedMark : kConnectingMark, 1.5));
        painter->setBrush(isConnected ? QBrush(kConnectedMark) : QBrush(Qt::NoBrush));
        painter->drawEllipse(QRectF(l.mark).adjusted(0.75, 0.75, -0.75, -0.75));
    }

    if (!l.badge.isNull()) {
        const int unread = index.data(TreeRole::Unread).toInt();
        painter->fillRect(l.badge, kBadgeColour);
        painter->setPen(kBadgeTextColour);
        // Same cap as badgeText: above 9 shows "9+".
        painter->drawText(l.badge, Qt::AlignCenter,
                          unread > 9 ? QStringLiteral("9+") : QString::number(unread));
    }
    painter->restore();
}

QSize TreeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Width is the full name plus the item box on both sides. Height is the larger of the font
    // height and the lock size, plus 14. Example: a 20px font gives 34.
    const QFontMetrics metrics(rowFont(option.font));
    const int width = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(width + 2 * kItemBox, qMax(metrics.height(), kLockSize) + 2 * kItemBox);
}

bool TreeRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    // Only tool tips are handled here; other help events, or missing event or view, go to the base
    // class.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The same layout as paint, so the hit areas match what is drawn.
    const Layout l = layoutFor(option, index);
    const QPoint at = event->pos();
    QString tip;
    if (l.lock.contains(at)) {
        tip = QStringLiteral("Locked");
    } else if (l.badge.contains(at)) {
        tip = QStringLiteral("%1 new messages").arg(index.data(TreeRole::Unread).toInt());
    } else if (l.name.contains(at)) {
        const QString name = index.data(Qt::DisplayRole).toString();
        // The name gets a tip only when its full width exceeds the name rect, that is, when paint
        // elided it.
        if (QFontMetrics(rowFont(option.font)).horizontalAdvance(name) > l.name.width())
            tip = plainToolTip(name);
    }
    // Returning true while hiding keeps the base class from showing its own tool tip for the item.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Passing the row's rect makes the tip close once the cursor leaves the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

// ---- TreeWidget ----

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setItemDelegate(new TreeRowDelegate(this));
    setObjectName(QStringLiteral("robot_tree"));
    setAccessibleName(QStringLiteral("Robots"));
}

TreeWidget::~TreeWidget() = default;

void TreeWidget::setRow(QTreeWidgetItem *item, TreeRow *row)
{
    // A null item or row is ignored.
    if (!item || !row)
        return;
    // Parenting to the tree gives it ownership; binding comes last, so the row's first publish
    // goes to an item already mapped.
    row->setParent(this);
    m_rows.insert(item, row);
    row->bindTo(item);
}

TreeRow *TreeWidget::rowAt(QTreeWidgetItem *item) const
{
    // QPointer makes a destroyed row read as null; an unmapped or null item also gives null.
    return item ? m_rows.value(item).data() : nullptr;
}

TreeItem *TreeWidget::robotRowAt(QTreeWidgetItem *item) const
{
    // qobject_cast returns null for a header row or no row.
    return qobject_cast<TreeItem *>(rowAt(item));
}

TreeHeader *TreeWidget::headerRowAt(QTreeWidgetItem *item) const
{
    return qobject_cast<TreeHeader *>(rowAt(item));
}

void TreeWidget::openMenu(QTreeWidgetItem *item, const QPoint &globalPos)
{
    TreeRow *row = rowAt(item);
    // Disabled rows get no menu, which includes the placeholder and the header until it is
    // enabled.
    if (!row || !row->isEnabled())
        return;
    // Built once, without a parent; the unique_ptr owns it.
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setStyleSheet(kMenuStyle);
    }
    // Closing first dismisses a menu still open for another row before it is refilled; popup does
    // not block.
    m_menu->close();
    m_menu->clear();   // the entries belong to their rows
    m_menu->addActions(row->menuEntries());
    m_menu->popup(globalPos);
}

void TreeWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = nullptr;
    QPoint at;
    // From the keyboard the menu goes under the current item's bottom-left corner; visualItemRect
    // is in viewport coordinates, like the mouse position, so both map through the viewport.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        item = currentItem();
        if (item)
            at = visualItemRect(item).bottomLeft();
    } else {
        at = event->pos();   // the viewport's coordinates, as for every viewport event
        item = itemAt(at);
    }
    // With no item under the point or no current item, no menu opens.
    if (!item)
        return;
    openMenu(item, viewport()->mapToGlobal(at));
    event->accept();
}

void TreeWidget::keyPressEvent(QKeyEvent *event)
{
    // Modifiers must match exactly: Ctrl+Shift+F10 is not the menu key.
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        if (QTreeWidgetItem *item = currentItem())
            openMenu(item, viewport()->mapToGlobal(visualItemRect(item).bottomLeft()));
        // Consumed even without a current item, so the base class never sees it.
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        // Header rows and rows without a mapping give null here, so only enabled robot rows emit.
        TreeItem *row = robotRowAt(currentItem());
        if (row && row->isEnabled())
            emit rowActivated(row);
        event->accept();
        return;
    }
    // Any other key gets the tree's default handling.
    QTreeWidget::keyPressEvent(event);
}

WorkspaceTree buildWorkspaceTree(const QFont &boldFont, QWidget *parent)
{
    WorkspaceTree result;
    result.tree = std::make_unique<TreeWidget>(parent);
    TreeWidget *tree = result.tree.get();
    tree->setDragEnabled(false);

    auto *headerItem = new QTreeWidgetItem();
    // The header cannot be selected; it still opens its menu once enabled.
    headerItem->setFlags(headerItem->flags() & ~Qt::ItemIsSelectable);
    tree->addTopLevelItem(headerItem);
    auto *header = new TreeHeader(QStringLiteral("ROBOTS"));
    // Enabled by the console once the workspace is signed in.
    header->setEnabled(false);
    tree->setRow(headerItem, header);

    // The placeholder is a child of the header, disabled, so it has no menu and Return does
    // nothing on it.
    auto *placeholderItem = new QTreeWidgetItem(headerItem);
    auto *placeholder = new TreeItem(QStringLiteral("Connect"));
    placeholder->setEnabled(false);
    tree->setRow(placeholderItem, placeholder);

    tree->setContentsMargins(8, 8, 8, 8);
    tree->setIndentation(8);
    // Called after the items exist, so the header shows its child.
    tree->expandAll();
    tree->setStyleSheet(kTreeStyle);
    tree->setFont(boldFont);
    tree->setHeaderHidden(true);

    // Leaves the placeholder as the only selected row.
    tree->clearSelection();
    placeholderItem->setSelected(true);
    tree->hide();

    result.headerItem = headerItem;
    result.header = header;
    result.placeholderItem = placeholderItem;
    result.placeholder = placeholder;
    return result;
}
