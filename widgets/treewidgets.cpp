#include "treewidgets.h"

#include "embeddedfont.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>

namespace {

const QString kRowStyle =
    QStringLiteral("QLabel{background-color: transparent; padding: 0; outline: 0; border: 0}");
const QString kHeaderLabelStyle = QStringLiteral(
    "QLabel{background-color: transparent; color: #fff; text-align: left; font-size: 1em; "
    "border: 0; outline: 0} QLabel[connected=\"true\"]{color: #0f0;} "
    "QLabel[connected=\"false\"]{color: #f00;}");
const QString kItemLabelStyle = QStringLiteral(
    "QLabel{background-color: transparent; color: #fff; text-align: left; font-size: 1em; "
    "border: 0; outline: 0;} QLabel[connected=\"true\"]{color: #fff;} "
    "QLabel[connected=\"false\"]{color: #8e9297;}");
const QString kBadgeStyle = QStringLiteral(
    "QLabel{background-color: #ff5341; border-radius: 10px; color: #ecf2f5; max-width: 20px;} "
    "QToolTip{background: #2f3136; color: #ecf2f5; padding: 2px; border: 1px solid #202225;}");
const QString kMenuStyle =
    QStringLiteral("QMenu::item{padding: 4px 8px;} QMenu::item:selected{background-color: #c0cdda}");
const QString kTreeStyle = QStringLiteral(
    "QTreeWidget{padding: 0px 12px; font-size: 1em; color: #fff; border: 0; outline: 0; "
    "selection-background-color: transparent;  selection-color: transparent; "
    "show-decoration-selected: 1; background-color: transparent; } "
    "QTreeWidget::item{padding: 6px; margin: 1px; outline: 0; border-radius: 4px} "
    "QTreeWidget::item::hover{background-color: #34373c;} "
    "QTreeWidget::item::selected{background-color: #393c43;} ");

QFont rowFont()
{
    return QFont(embeddedFontFamily(QStringLiteral(":/fonts/Poppins-SemiBold.ttf")));
}

QAction *menuEntry(const QString &text, QObject *owner)
{
    auto *action = new QAction(text, owner);
    action->setIconVisibleInMenu(false);
    return action;
}

} // namespace

// ---- TreeHeader ----

TreeHeader::TreeHeader(QString text, QWidget *parent)
    : QLabel(parent)
{
    const QFont font = rowFont();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(text);
    m_label->setFont(font);
    m_label->setStyleSheet(kHeaderLabelStyle);
    layout->addWidget(m_label);

    m_styleSheet = kRowStyle;
    setStyleSheet(m_styleSheet);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TreeHeader::onContextMenu);

    m_menu = std::make_unique<QMenu>();
    m_menu->setStyleSheet(kMenuStyle);
    m_connectAllAction = menuEntry(QStringLiteral("Connect All"), this);
    connect(m_connectAllAction, &QAction::triggered, this, &TreeHeader::connectClicked);
    m_disconnectAllAction = menuEntry(QStringLiteral("Disconnect All"), this);
    connect(m_disconnectAllAction, &QAction::triggered, this, &TreeHeader::disconnectClicked);
    m_menu->addAction(m_connectAllAction);
    m_menu->addAction(m_disconnectAllAction);
}

TreeHeader::~TreeHeader() = default;

void TreeHeader::connectClicked()
{
    emit connectAction();
}

void TreeHeader::disconnectClicked()
{
    emit disconnectAction();
}

void TreeHeader::onContextMenu(QPoint point)
{
    m_menu->popup(mapToGlobal(point));
}

void TreeHeader::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
}

// ---- TreeItem ----

TreeItem::TreeItem(QString text, QWidget *parent)
    : QLabel(parent)
{
    const QFont font = rowFont();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_lockIcon = new QLabel(this);
    m_lockIcon->setPixmap(QPixmap(QStringLiteral(":/images/lock.png"))
                              .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_lockIcon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lockIcon->hide();
    m_lockIcon->setFixedWidth(16);
    m_lockIcon->setToolTip(QStringLiteral("Locked"));
    layout->addWidget(m_lockIcon);

    // Robot names come from the cloud: never markup.
    m_nameLabel = new QLabel(this);
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setText(text);
    m_nameLabel->setFont(font);
    m_nameLabel->setStyleSheet(kItemLabelStyle);
    layout->addWidget(m_nameLabel);

    m_badge = new QLabel(QString::number(m_unreadCount), this);
    m_badge->setFont(font);
    m_badge->setStyleSheet(kBadgeStyle);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->hide();
    layout->addWidget(m_badge);

    m_styleSheet = kRowStyle;
    setStyleSheet(m_styleSheet);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TreeItem::onContextMenu);

    m_menu = std::make_unique<QMenu>();
    m_menu->setStyleSheet(kMenuStyle);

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

    m_menu->addAction(m_connectEntry);
    m_menu->addAction(m_logsEntry);
    m_menu->addAction(m_clearEntry);
    m_menu->addAction(m_disconnectEntry);
    m_menu->addAction(m_lockEntry);
}

TreeItem::~TreeItem() = default;

void TreeItem::connectClicked()
{
    emit connectAction();
    m_connectEntry->setEnabled(false);
    m_clearEntry->setEnabled(true);
    m_disconnectEntry->setEnabled(true);
}

void TreeItem::logsClicked()
{
    emit logsAction();
}

void TreeItem::clearClicked()
{
    emit clearAction();
}

void TreeItem::disconnectClicked()
{
    emit disconnectAction();
    m_connectEntry->setEnabled(true);
    m_clearEntry->setEnabled(false);
    m_disconnectEntry->setEnabled(false);
}

void TreeItem::lockClicked()
{
    const bool locked = m_lockEntry->isChecked();
    m_lockEntry->setText(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"));
    emit lockAction(locked);
}

void TreeItem::onContextMenu(QPoint point)
{
    m_menu->popup(mapToGlobal(point));
}

void TreeItem::setConnectedLook(bool connected)
{
    m_nameLabel->setProperty("connected", connected);
    if (!m_nameLabel->testAttribute(Qt::WA_WState_Polished))
        return;   // styled with the property when first polished
    style()->unpolish(m_nameLabel);
    style()->polish(m_nameLabel);
}

void TreeItem::setLockVisible(bool visible)
{
    m_lockIcon->setVisible(visible);
}

void TreeItem::addUnread(int n)
{
    m_unreadCount += n;
    m_badge->setText(m_unreadCount > 9 ? QStringLiteral("9+") : QString::number(m_unreadCount));
    m_badge->show();
    m_badge->setToolTip(QStringLiteral("%1 new messages").arg(m_unreadCount));
}

void TreeItem::clearUnread()
{
    m_unreadCount = 0;
    m_badge->setText(QStringLiteral("0"));
    m_badge->setToolTip(QString());
    m_badge->hide();
}

void TreeItem::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
}

// ---- TreeWidget ----

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
}

WorkspaceTree buildWorkspaceTree(const QFont &boldFont, QWidget *parent)
{
    WorkspaceTree result;
    result.tree = std::make_unique<TreeWidget>(parent);
    TreeWidget *tree = result.tree.get();
    tree->setDragEnabled(false);

    auto *headerItem = new QTreeWidgetItem();
    headerItem->setFlags(headerItem->flags() & ~Qt::ItemIsSelectable);
    tree->addTopLevelItem(headerItem);
    auto *header = new TreeHeader(QStringLiteral("ROBOTS"), tree->viewport());
    // Enabled by the console once the workspace is signed in.
    header->setEnabled(false);
    tree->setItemWidget(headerItem, 0, header);
    headerItem->setForeground(0, QColor(QStringLiteral("#c0cdda")));

    auto *placeholderItem = new QTreeWidgetItem(headerItem);
    auto *placeholder = new TreeItem(QStringLiteral("Connect"), tree->viewport());
    placeholder->setEnabled(false);
    tree->setItemWidget(placeholderItem, 0, placeholder);

    tree->setContentsMargins(8, 8, 8, 8);
    tree->setIndentation(8);
    tree->expandAll();
    tree->setStyleSheet(kTreeStyle);
    tree->setFont(boldFont);
    tree->setHeaderHidden(true);

    tree->clearSelection();
    placeholderItem->setSelected(true);
    tree->hide();

    result.headerItem = headerItem;
    result.header = header;
    result.placeholderItem = placeholderItem;
    result.placeholder = placeholder;
    return result;
}
