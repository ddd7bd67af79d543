#include "widgets/rowdelegate.h"

#include "widgets/embeddedfont.h"
#include "widgets/plaintext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>

namespace {

constexpr QColor kNameColour(0xff, 0xff, 0xff);
constexpr QColor kOfflineColour(0x8e, 0x92, 0x97);
constexpr QColor kBadgeColour(0xff, 0x53, 0x41);
constexpr QColor kBadgeTextColour(0xec, 0xf2, 0xf5);
constexpr QColor kConnectedMark(0x45, 0xbf, 0x6c);
constexpr QColor kConnectingMark(0xc0, 0xcd, 0xda);

// An item's margin, border and padding in the tree's style sheet: where a
// row's contents start.
constexpr int kItemBox = 1 + 1 + 5;
constexpr int kLockSize = 16;
constexpr int kSpacing = 6;
constexpr int kBadgeWidth = 20;
constexpr int kMarkSize = 8;

const QPixmap &lockPixmap()
{
    static const QPixmap pixmap = QPixmap(QStringLiteral(":/images/lock.png"))
                                      .scaled(kLockSize, kLockSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return pixmap;
}

RowKind kindOf(const QModelIndex &index)
{
    return RowKind(index.data(TreeRole::Kind).toInt());
}

} // namespace

// ---- TreeRowDelegate ----

QFont TreeRowDelegate::rowFont()
{
    return QFont(embeddedFontFamily(QStringLiteral(":/fonts/Poppins-SemiBold.ttf")));
}

QFont TreeRowDelegate::rowFont(const QFont &viewFont)
{
    // The tree's style sheet sizes its font ("1em"); rows take that size.
    QFont font = rowFont();
    if (viewFont.pointSizeF() > 0)
        font.setPointSizeF(viewFont.pointSizeF());
    else if (viewFont.pixelSize() > 0)
        font.setPixelSize(viewFont.pixelSize());
    return font;
}

TreeRowDelegate::Layout TreeRowDelegate::layoutFor(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Layout l;
    l.content = option.rect.adjusted(kItemBox, kItemBox, -kItemBox, -kItemBox);
    const int midY = l.content.center().y();

    int left = l.content.left();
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
    l.name = QRect(left, l.content.top(), qMax(0, right - left), l.content.height());
    return l;
}

void TreeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The background (hover, selection, focus) as the style sheet says; the
    // contents are ours.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString name = opt.text;
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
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
    const bool grey = kindOf(index) == RowKind::Robot && connected.isValid() && !connected.toBool();
    painter->setPen(grey ? kOfflineColour : kNameColour);
    const QFontMetrics metrics(font);
    // Names come from the cloud: drawn as plain text, cut with an ellipsis
    // when the column is too narrow (the tool tip then shows all of it).
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(name, Qt::ElideRight, l.name.width()));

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
        painter->drawText(l.badge, Qt::AlignCenter,
                          unread > 9 ? QStringLiteral("9+") : QString::number(unread));
    }
    painter->restore();
}

QSize TreeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(rowFont(option.font));
    const int width = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return QSize(width + 2 * kItemBox, qMax(metrics.height(), kLockSize) + 2 * kItemBox);
}

bool TreeRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Layout l = layoutFor(option, index);
    const QPoint at = event->pos();
    QString tip;
    if (l.lock.contains(at)) {
        tip = tr("Locked");
    } else if (l.badge.contains(at)) {
        tip = tr("%n new messages", nullptr, index.data(TreeRole::Unread).toInt());
    } else if (l.name.contains(at)) {
        const QString name = index.data(Qt::DisplayRole).toString();
        if (QFontMetrics(rowFont(option.font)).horizontalAdvance(name) > l.name.width())
            tip = plainToolTip(name);
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}
