#include "widgets/grip.h"

#include "widgets/decoration.h"
#include "widgets/windowplace.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

void Ui::Grip::setupUi(QLabel *grip)
{
    if (grip->objectName().isEmpty())
        grip->setObjectName(QStringLiteral("Grip"));
    grip->resize(400, 16);
    // No font of its own: a grip shows no text, and a font that differs from
    // its window's only costs the window's first frame a font of its own
    // (an empty label still measures a line of text for its size).
    grip->setAutoFillBackground(true);
    grip->setStyleSheet(QString());
    grip->setWindowTitle(QStringLiteral("Form"));
}

namespace {

QString sideRule(int position)
{
    switch (position) {
    case 0: return QStringLiteral("border-bottom: 0; border-left: 0; border-right: 0");
    case 1: return QStringLiteral("border-left: 0; border-bottom: 0; border-top: 0");
    case 2: return QStringLiteral("border-top: 0; border-left: 0; border-right: 0");
    case 3: return QStringLiteral("border-right: 0; border-bottom: 0; border-top: 0");
    case 4: return QStringLiteral("border-right: 0; border-bottom: 0; border-top-left-radius: 4px;");
    case 5: return QStringLiteral("border-left: 0; border-bottom: 0; border-top-right-radius: 4px;");
    case 6: return QStringLiteral("border-right: 0; border-top: 0; border-bottom-left-radius: 4px;");
    case 7: return QStringLiteral("border-left: 0; border-top: 0; border-bottom-right-radius: 4px;");
    default: return QString();
    }
}

} // namespace

Grip::Grip(int type, int position, QString backgroundColor, QString borderColor)
    : QLabel(nullptr)
    , ui(std::make_unique<Ui::Grip>())
    , type(type)
    , position(position)
    , borderColor(std::move(borderColor))
    , backgroundColor(std::move(backgroundColor))
{
    ui->setupUi(this);
    markDecoration(this);   // a handle for the mouse only

    switch (type) {
    case 0:
        setFixedHeight(gripHeight);
        setCursor(Qt::SizeVerCursor);
        break;
    case 1:
        setFixedWidth(gripWidth);
        setCursor(Qt::SizeHorCursor);
        break;
    case 2:
        setFixedSize(gripWidth, gripHeight);
        break;
    default:
        break;
    }
    applySide();
}

Grip::~Grip() = default;

int Grip::shownPosition() const
{
    if (layoutDirection() != Qt::RightToLeft)
        return position;
    switch (position) {
    case 1: return 3;
    case 3: return 1;
    case 4: return 5;
    case 5: return 4;
    case 6: return 7;
    case 7: return 6;
    default: return position;
    }
}

void Grip::applySide()
{
    const int side = shownPosition();
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; %3;")
                      .arg(backgroundColor, borderColor, sideRule(side)));
    if (type == 2) {
        if (side == 4 || side == 7)
            setCursor(Qt::SizeFDiagCursor);
        else if (side == 5 || side == 6)
            setCursor(Qt::SizeBDiagCursor);
    }
}

void Grip::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        applySide();
}

QWidget *Grip::targetWindow() const
{
    // A grip without a parent has no window to resize.
    return parentWidget() ? window() : nullptr;
}

void Grip::mousePressEvent(QMouseEvent *event)
{
    pressPoint = event->position().toPoint();
    m_handOverTried = false;
    m_resizeHandedOver = false;
    if (QWidget *win = targetWindow())
        windowplace::Recorder::of(win)->forget();
}

void Grip::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *win = targetWindow();
    if (!win || m_resizeHandedOver || pressPoint.x() < 0 || pressPoint.y() < 0)
        return;

    const int side = shownPosition();
    const bool top = side == 0 || side == 4 || side == 5;
    const bool bottom = side == 2 || side == 6 || side == 7;
    const bool left = side == 3 || side == 4 || side == 6;
    const bool right = side == 1 || side == 5 || side == 7;
    // From the first motion on, the window system resizes the window where it can.
    if (!m_handOverTried && (event->buttons() & Qt::LeftButton)) {
        m_handOverTried = true;
        const Qt::Edges edges = (top ? Qt::TopEdge : Qt::Edges()) | (bottom ? Qt::BottomEdge : Qt::Edges())
            | (left ? Qt::LeftEdge : Qt::Edges()) | (right ? Qt::RightEdge : Qt::Edges());
        QWindow *handle = win->windowHandle();
        m_resizeHandedOver = edges && handle && handle->startSystemResize(edges);
        if (m_resizeHandedOver) {
            windowplace::Recorder::of(win)->handedOver(true);
            return;
        }
    }

    const int dx = int(event->position().x() - pressPoint.x());
    const int dy = int(event->position().y() - pressPoint.y());
    const QRect current = win->geometry();
    int x = current.x();
    int y = current.y();
    int w = current.width();
    int h = current.height();

    if (top) {
        h -= dy;
        y += dy;
    }
    if (bottom)
        h += dy;
    if (left) {
        w -= dx;
        x += dx;
    }
    if (right)
        w += dx;

    // At a size limit the window stops instead of sliding away from the opposite edge.
    if (h < win->minimumHeight()) {
        h = win->minimumHeight();
        y = current.y();
    } else if (h > win->maximumHeight()) {
        h = win->maximumHeight();
        y = current.y();
    }
    if (w < win->minimumWidth()) {
        w = win->minimumWidth();
        x = current.x();
    } else if (w > win->maximumWidth()) {
        w = win->maximumWidth();
        x = current.x();
    }
    win->setGeometry(x, y, w, h);
}

void Grip::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    pressPoint = QPoint(-1, -1);
    QWidget *win = targetWindow();
    if (!win)
        return;
    windowplace::Recorder::of(win)->released(true);
    m_resizeHandedOver = false;
}
