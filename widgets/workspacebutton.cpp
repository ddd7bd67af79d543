#include "widgets/workspacebutton.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

namespace {

constexpr int kWidth = 72;
constexpr int kHeight = 44;
constexpr QColor kNormal(0x29, 0x2b, 0x2f);
constexpr QColor kHover(0x2f, 0x31, 0x36);
constexpr QColor kFocusBorder(0xc0, 0xcd, 0xda);
constexpr QColor kBar(0xc0, 0xcd, 0xda);
constexpr QColor kBadge(0xff, 0x53, 0x41);
constexpr QColor kBadgeText(0xec, 0xf2, 0xf5);

} // namespace

WorkspaceButton::WorkspaceButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("workspace_button"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(kWidth, kHeight);
    QFont bold = font();
    bold.setBold(true);
    bold.setStyleStrategy(QFont::PreferAntialias);
    setFont(bold);
}

WorkspaceButton::~WorkspaceButton() = default;

QRect WorkspaceButton::circleRect()
{
    return QRect(14, 0, kHeight, kHeight);
}

QRect WorkspaceButton::barRect()
{
    return QRect(0, (kHeight - 24) / 2, 6, 24);
}

QRect WorkspaceButton::badgeRect()
{
    return QRect(44, 24, 18, 18);
}

QSize WorkspaceButton::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

void WorkspaceButton::setLetters(const QString &letters)
{
    if (m_letters == letters)
        return;
    m_letters = letters;
    update();
}

void WorkspaceButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update(barRect());
}

void WorkspaceButton::setBadgeCount(int count)
{
    count = qMax(0, count);
    if (m_badge == count)
        return;
    m_badge = count;
    update(badgeRect().adjusted(-1, -1, 1, 1));
}

bool WorkspaceButton::hitButton(const QPoint &pos) const
{
    return circleRect().contains(pos);
}

void WorkspaceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_selected) {
        QPainterPath bar;
        const QRectF r = barRect();
        // Rounded on the side away from the window's edge only.
        bar.addRoundedRect(r.adjusted(-4, 0, 0, 0), 4, 4);
        painter.fillPath(bar.intersected([&] {
            QPainterPath clip;
            clip.addRect(r);
            return clip;
        }()), kBar);
    }

    const QRectF circle = QRectF(circleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(hasFocus() ? QPen(kFocusBorder, 1) : Qt::NoPen);
    painter.setBrush(underMouse() ? kHover : kNormal);
    painter.drawEllipse(circle);

    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(circleRect(), Qt::AlignCenter | Qt::TextSingleLine, m_letters);

    if (m_badge > 0) {
        const QRectF badge = badgeRect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadge);
        painter.drawEllipse(badge);
        QFont small = font();
        small.setPixelSize(10);
        painter.setFont(small);
        painter.setPen(kBadgeText);
        painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine,
                         m_badge > 99 ? QStringLiteral("99+") : QString::number(m_badge));
    }
}

bool WorkspaceButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_badge > 0) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (badgeRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), tr("%n new messages", nullptr, m_badge), this,
                               badgeRect());
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void WorkspaceButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The focus ring is for the keyboard: a click does not keep it.
    const QPointer<WorkspaceButton> self(this);   // a click may end the button's window
    QAbstractButton::mouseReleaseEvent(event);
    if (self && event->button() == Qt::LeftButton)
        clearFocus();
}
