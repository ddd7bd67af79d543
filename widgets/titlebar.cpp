#include "widgets/titlebar.h"

#include "widgets/button.h"
#include "widgets/resourceimage.h"
#include "settings/windowsettings.h"
#include "widgets/windowplace.h"

#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

void Ui::Titlebar::setupUi(QWidget *titlebar)
{
    if (titlebar->objectName().isEmpty())
        titlebar->setObjectName(QStringLiteral("titlebar"));
    titlebar->resize(801, 64);
    titlebar->setAutoFillBackground(false);
    titlebar->setStyleSheet(QStringLiteral(
        "QWidget {\n\tbackground-color: #2c2c2c; \n\tborder: 0;\n\tpadding: 4px;\n}"));
    titlebar->setWindowTitle(QStringLiteral("Form"));

    gridLayout = new QGridLayout(titlebar);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    widget = new QWidget(titlebar);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QString());

    gridLayout_2 = new QGridLayout(widget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(0, 8, 0, 8);

    h_title_layout_2 = new QHBoxLayout();
    h_title_layout_2->setObjectName(QStringLiteral("h_title_layout_2"));
    // Only the sides are set; -1 keeps the style's default for top and bottom.
    h_title_layout_2->setContentsMargins(8, -1, 8, -1);

    title_logo_2 = new QLabel(widget);
    title_logo_2->setObjectName(QStringLiteral("title_logo_2"));
    title_logo_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    title_logo_2->setMinimumSize(0, 0);
    title_logo_2->setMaximumSize(32, 32);
    QFont logoFont;
    logoFont.setStyleStrategy(QFont::PreferAntialias);
    title_logo_2->setFont(logoFont);
    title_logo_2->setPixmap(resourcePixmap(QStringLiteral(":/images/carrowvane-title.png")));
    title_logo_2->setScaledContents(true);
    h_title_layout_2->addWidget(title_logo_2);

    title_text_2 = new QLabel(widget);
    title_text_2->setObjectName(QStringLiteral("title_text_2"));
    QFont titleFont;
    titleFont.setWeight(QFont::Bold);
    title_text_2->setFont(titleFont);
    title_text_2->setStyleSheet(QStringLiteral(
        "color:#ecf2f5; \nfont-weight:bold; \nfont-size: 14px;\nfont-family: Roboto; "));
    title_text_2->setText(QStringLiteral("Carrowvane RPA"));
    h_title_layout_2->addWidget(title_text_2);

    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    h_title_layout_2->addItem(horizontalSpacer);

    gridLayout_2->addLayout(h_title_layout_2, 0, 0);
    gridLayout->addWidget(widget, 0, 0);
}

namespace {

Button *captionButton(const QStringList &backgrounds, const QString &iconPath,
                       const QString &toolTip)
{
    // The focus border marks the button reached by Tab.
    auto *button = new Button(backgrounds, {QStringLiteral("#fff")}, {QStringLiteral("2px")},
                              QStringLiteral("#c0cdda"), QStringLiteral("0px"),
                              QStringLiteral("4px"), QStringLiteral("0px"), QStringLiteral("0px"));
    button->setIcon(QIcon(resourcePixmap(iconPath)));
    button->setToolTip(toolTip);
    // An icon alone tells a screen reader nothing.
    button->setAccessibleName(toolTip);
    return button;
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        areas << screen->availableGeometry();
    return areas;
}

// Where a window opens for the first time: the screen the pointer is on.
QRect firstScreenArea()
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

Titlebar::Titlebar(QWidget *parent, WindowSettings *settings)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Titlebar>())
    , m_window(parent)
    , m_settings(settings)
{
    ui->setupUi(this);

    const QStringList plain{QStringLiteral("transparent"), QStringLiteral("transparent"),
                            QStringLiteral("#292b2f"), QStringLiteral("#202225")};
    const QStringList danger{QStringLiteral("transparent"), QStringLiteral("transparent"),
                             QStringLiteral("#c00"), QStringLiteral("#f00")};

    m_minimize = captionButton(plain, QStringLiteral(":/images/minimize_icon_24x24.png"),
                               tr("Minimize"));
    connect(m_minimize, &Button::onClicked, this, &Titlebar::btn_minimize_clicked);
    ui->h_title_layout_2->addWidget(m_minimize);

    m_maximize = captionButton(plain, QStringLiteral(":/images/maximize_icon_24x24.png"),
                               tr("Maximize"));
    connect(m_maximize, &Button::onClicked, this, &Titlebar::btn_maximize_clicked);
    ui->h_title_layout_2->addWidget(m_maximize);

    m_close = captionButton(danger, QStringLiteral(":/images/close_icon_24x24.png"),
                            tr("Close"));
    // Closing only hides the window to the tray; the window decides how.
    connect(m_close, &Button::onClicked, this, [this] {
        if (m_window)
            QMetaObject::invokeMethod(m_window.data(), "doHide");
    });
    ui->h_title_layout_2->addWidget(m_close);

    restoreStoredState();
}

Titlebar::~Titlebar() = default;

void Titlebar::restoreStoredState()
{
    if (!m_window || !m_settings)
        return;
    windowplace::Recorder::of(m_window)->keepIn(m_settings);

    const std::optional<QPoint> stored = m_settings->position();
    // A drag by the caption stores the position alone; the size then stays.
    QSize size = m_settings->size().value_or(QSize());
    if (size.isEmpty())
        size = m_window->size();

    // The window gets a place of its own before it first shows: one left to
    // the window system is put by Qt after the native window exists, and
    // under some window managers Qt then never learns where it went (menus
    // open off by the window's offset).
    QRect place;
    if (!windowplace::positionsAreOurs())
        // The compositor places the window; no larger than the screen, though.
        m_window->resize(size.boundedTo(firstScreenArea().size()));
    else if (stored)
        place = windowplace::fitted(QRect(*stored, size), availableAreas(), sizeHint().height());
    else if (!m_window->testAttribute(Qt::WA_Moved))
        place = windowplace::centred(size, firstScreenArea());
    else if (size != m_window->size())
        place = windowplace::fitted(QRect(m_window->pos(), size), availableAreas(), sizeHint().height());
    if (!place.isEmpty())
        m_window->setGeometry(place);

    // Maximised over the normal place, which un-maximising returns to.
    if (m_settings->maximized())
        toggleMaximize();
}

void Titlebar::toggleMaximize()
{
    if (!m_window)
        return;
    windowplace::Recorder::of(m_window)->forget();
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
    if (m_settings) {
        m_settings->setMaximized(m_window->isMaximized());
        m_settings->sync();
    }
}

void Titlebar::btn_minimize_clicked()
{
    if (m_window)
        m_window->showMinimized();
}

void Titlebar::btn_maximize_clicked()
{
    toggleMaximize();
}

void Titlebar::mousePressEvent(QMouseEvent *event)
{
    pressPoint = event->position().toPoint();
    m_moveHandedOver = false;
    m_handOverTried = false;
    if (m_window)
        windowplace::Recorder::of(m_window)->forget();
}

void Titlebar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_window || m_moveHandedOver)
        return;
    const QPointF at = event->position();
    if (m_window->isMaximized()) {
        // Leave the maximised state first; the window follows from the next move on.
        m_window->showNormal();
        pressPoint.setX(int(pressPoint.x() - 0.5 * at.x()));
        // Saved with the place the drag ends at.
        if (m_settings)
            m_settings->setMaximized(false);
        return;
    }
    if (pressPoint.x() < 0 || pressPoint.y() < 0)
        return;
    // From the first motion on, the window system moves the window where it
    // can (edge snapping, tiling; on Wayland the only way to move at all). It
    // starts from where the pointer is now: what moved before is not made up,
    // as it would shift Qt's idea of that starting point by as much.
    if (!m_handOverTried && (event->buttons() & Qt::LeftButton)) {
        m_handOverTried = true;
        QWindow *handle = m_window->windowHandle();
        m_moveHandedOver = handle && handle->startSystemMove();
        if (m_moveHandedOver) {
            windowplace::Recorder::of(m_window)->handedOver(false);
            return;
        }
    }
    m_window->move(m_window->x() + int(at.x() - pressPoint.x()), m_window->y() + int(at.y() - pressPoint.y()));
}

void Titlebar::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    pressPoint = QPoint(-1, -1);
    if (!m_window)
        return;
    if (m_moveHandedOver) {
        // Snapping at the edges is the window system's own.
        m_moveHandedOver = false;
        windowplace::Recorder::of(m_window)->released(false);
        return;
    }
    // Dropping the caption above the top of the screen maximises the window.
    if (mapToGlobal(pos()).y() < 0)
        toggleMaximize();
    windowplace::Recorder::of(m_window)->released(false);
}

void Titlebar::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    toggleMaximize();
}
