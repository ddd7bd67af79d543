#pragma once
// Where a window may go on the screens there are now: a place kept from
// another monitor, another scale or a hand-edited settings file must still
// leave the window reachable and no larger than the screen.

#include <QList>
#include <QRect>

namespace windowplace {

// `place` made reachable on the screens whose available areas are `areas`:
// no larger than the available area of the screen it belongs to (the one with
// most of its caption, else most of it, else the nearest), and, unless its
// caption (the top `captionHeight` pixels across its width) already lies on
// the screens, moved wholly onto that screen. With no screens it is returned as is.
QRect fitted(const QRect &place, const QList<QRect> &areas, int captionHeight);

// A first place: `size`, no larger than `area`, in the middle of `area`.
QRect centred(const QSize &size, const QRect &area);

} // namespace windowplace
