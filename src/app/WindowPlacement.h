// Where the main window goes while it records (beside the recorded area) and when the recorded
// screen changes (the same relative place). Pure rules on rectangles, so a table can pin them;
// rectangles are QRect's, right and bottom inclusive.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

struct BesideAreaPlace {
    enum Side { Below, Right, Above, Left, Over, Hidden };
    Side side = Hidden;
    QPoint pos; // the window's new top-left; unused when hidden
};

// The area (relative to the screen's top-left) grown by 3 pixels on every side; the window of the
// given size goes below it right-aligned, right of it, above it right-aligned or left of it,
// whichever first fits strictly inside the screen. When none does it goes over the area's top
// right corner, except on a screen other than the primary one, where it is hidden. A place that
// would leave the screen is pulled inside it.
BesideAreaPlace placeBesideArea(const QRect &screen, const QRect &area, const QSize &window, const QRect &primary);

// The centre of the screen for a window of that size (integer halves, truncated toward zero).
QPoint centreInScreen(const QRect &screen, const QSize &window);

// The window's place on the new screen at the same relative position as on the old one; centred
// in the new screen when it would not fit there.
QPoint keepRelativePlace(const QRect &oldScreen, const QRect &newScreen, const QPoint &pos, const QSize &window);
