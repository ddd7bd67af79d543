/*
 * Fits a window's remembered rectangle onto the available screen areas and records where a window
 * ends up. fitted picks a screen by caption overlap, then overall overlap, then nearest centre. It
 * shrinks the rectangle to that screen and moves it only when the caption is not wholly on the
 * union of screens. One Recorder per window, found or made by of(), watches Move and Resize after
 * handedOver and writes once 300 ms pass without change. released writes at once.
 */
#include "widgets/windowplace.h"

#include "settings/windowsettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <limits>

namespace windowplace {

namespace {

// Area of intersection, computed in qint64 so a large width times height cannot overflow int.
qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Manhattan distance between the two centres.
qint64 distance(const QRect &a, const QRect &b)
{
    const QPoint d = a.center() - b.center();
    return qint64(qAbs(d.x())) + qAbs(d.y());
}

// The caption is tried first, then the whole place. A strictly greater overlap is needed to win,
// so ties go to the lower index and zero overlap never wins. With neither, the nearest centre is
// used, and -1 comes back only for no areas.
int screenOf(const QRect &place, const QRect &caption, const QList<QRect> &areas)
{
    int best = -1;
    qint64 bestOverlap = 0;
    for (const QRect *part : {&caption, &place}) {
        for (int i = 0; i < areas.size(); ++i) {
            const qint64 o = overlap(*part, areas.at(i));
            if (o > bestOverlap) {
                bestOverlap = o;
                best = i;
            }
        }
        if (best >= 0)
            return best;
    }
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < areas.size(); ++i) {
        const qint64 d = distance(place, areas.at(i));
        if (d < nearest) {
            nearest = d;
            best = i;
        }
    }
    return best;
}

QRect captionOf(const QRect &place, int captionHeight)
{
    // Height clamped to between 1 and the place's height. Example: captionHeight 30 on a 20px-tall
    // place gives 20, and 0 gives 1.
    return QRect(place.topLeft(), QSize(place.width(), qBound(1, captionHeight, qMax(1, place.height()))));
}

} // namespace

bool positionsAreOurs()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect fitted(const QRect &place, const QList<QRect> &areas, int captionHeight)
{
    if (areas.isEmpty() || place.isEmpty())
        return place;
    const QRect area = areas.at(screenOf(place, captionOf(place, captionHeight), areas));
    // The size can only shrink, never grow.
    QRect result(place.topLeft(), place.size().boundedTo(area.size()));

    // A caption across two screens side by side is on the screens too.
    QRegion screens;
    for (const QRect &a : areas)
        screens += a;
    // Example: a caption across two side-by-side screens is covered by their union, so the place
    // is kept unmoved.
    if (QRegion(captionOf(result, captionHeight)).subtracted(screens).isEmpty())
        return result;
    // Because the size already fits the area, each qBound's upper limit is at least its lower one.
    result.moveTo(qBound(area.left(), result.left(), area.left() + area.width() - result.width()),
                  qBound(area.top(), result.top(), area.top() + area.height() - result.height()));
    return result;
}

QRect centred(const QSize &size, const QRect &area)
{
    const QSize fit = size.boundedTo(area.size());
    // Integer division puts an odd leftover pixel on the right or bottom.
    return QRect(area.left() + (area.width() - fit.width()) / 2, area.top() + (area.height() - fit.height()) / 2,
                 fit.width(), fit.height());
}

Recorder::Recorder(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_settled(new QTimer(this))
{
    m_settled->setSingleShot(true);
    // 300 ms without a move or resize counts as settled.
    m_settled->setInterval(300);
    connect(m_settled, &QTimer::timeout, this, &Recorder::write);
    window->installEventFilter(this);
}

Recorder *Recorder::of(QWidget *window)
{
    // Only direct children are searched, and the constructor parents the recorder to the window,
    // so of() returns the same recorder each time and it dies with the window.
    auto *recorder = window->findChild<Recorder *>(QString(), Qt::FindDirectChildrenOnly);
    return recorder ? recorder : new Recorder(window);
}

void Recorder::keepIn(WindowSettings *settings)
{
    m_settings = settings;
}

void Recorder::handedOver(bool withSize)
{
    m_withSize = withSize;
    m_awaiting = true;
}

void Recorder::released(bool withSize)
{
    m_withSize = withSize;
    write();
    // m_awaiting stays set until forget(), so later late events keep restarting the timer.
    if (m_awaiting)
        m_settled->start();
}

void Recorder::forget()
{
    m_awaiting = false;
    m_settled->stop();
}

bool Recorder::eventFilter(QObject *watched, QEvent *event)
{
    // Each qualifying event restarts the single-shot timer, so the write comes 300 ms after the
    // last one. Maximised, minimised, full-screen or hidden windows are ignored.
    if (m_awaiting && watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && m_window->isVisible() && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        m_settled->start();
    return QObject::eventFilter(watched, event);
}

void Recorder::write()
{
    // Null when no settings were given or they have been destroyed.
    if (!m_settings)
        return;
    if (positionsAreOurs())
        m_settings->setPosition(m_window->pos());
    if (m_withSize)
        m_settings->setSize(m_window->size());
    m_settings->sync();
}

} // namespace windowplace
