#pragma once
// Where a window may go on the screens there are now: a place kept from
// another monitor, another scale or a hand-edited settings file must still
// leave the window reachable and no larger than the screen.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QTimer;
class QWidget;
class WindowSettings;

namespace windowplace {

// Whether this program may set and read its windows' positions: on Wayland
// the compositor alone places windows, and a client knows only their sizes.
bool positionsAreOurs();

// `place` made reachable on the screens whose available areas are `areas`:
// no larger than the available area of the screen it belongs to (the one with
// most of its caption, else most of it, else the nearest), and, unless its
// caption (the top `captionHeight` pixels across its width) already lies on
// the screens, moved wholly onto that screen. With no screens it is returned as is.
QRect fitted(const QRect &place, const QList<QRect> &areas, int captionHeight);

// A first place: `size`, no larger than `area`, in the middle of `area`.
QRect centred(const QSize &size, const QRect &area);

// Keeps a window's place in its window settings (the position, and with the
// size the size; on Wayland the size alone) after a move or a resize ends,
// and saves them. A window whose recorder was given no settings keeps none.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // The window's own recorder, made on first use.
    static Recorder *of(QWidget *window);
    // Where the place is kept from now on.
    void keepIn(WindowSettings *settings);

    // The window system moves or resizes the window from now on. Where it went
    // is written once it has stopped changing the window for a moment: the
    // button's release may come before its last word, or (on Wayland) not at all.
    void handedOver(bool withSize);
    // The button is up: writes the place now (and, after a hand-over, once
    // more when the window system has had its last word).
    void released(bool withSize);
    // Takes no more late words (a new press, a maximise).
    void forget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Recorder(QWidget *window);
    void write();

    QWidget *m_window;
    QPointer<WindowSettings> m_settings;
    QTimer *m_settled;
    bool m_withSize = false;
    bool m_awaiting = false;
};

} // namespace windowplace
