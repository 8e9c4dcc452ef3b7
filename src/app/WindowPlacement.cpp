#include "app/WindowPlacement.h"

namespace {
// The area's border: the window keeps clear of the frame drawn around the recorded area.
constexpr int kAreaMargin = 3;
} // namespace

BesideAreaPlace placeBesideArea(const QRect &screen, const QRect &area, const QSize &window, const QRect &primary)
{
    const int w = window.width();
    const int h = window.height();
    const int l = screen.left() + area.x() - kAreaMargin;
    const int t = screen.top() + area.y() - kAreaMargin;
    const int r = l + area.width() + 2 * kAreaMargin - 1;
    const int b = t + area.height() + 2 * kAreaMargin - 1;
    BesideAreaPlace place;
    if (screen.bottom() - b > h)
        place = { BesideAreaPlace::Below, QPoint(r - w, b + 1) };
    else if (screen.right() - r > w)
        place = { BesideAreaPlace::Right, QPoint(r, t) };
    else if (t - screen.top() > h)
        place = { BesideAreaPlace::Above, QPoint(r - w, t - h) };
    else if (l - screen.left() > w)
        place = { BesideAreaPlace::Left, QPoint(l - w, b - h) };
    else if (screen != primary)
        place = { BesideAreaPlace::Hidden, QPoint() };
    else
        place = { BesideAreaPlace::Over, QPoint(r - w, t) };
    // Right-aligned with a narrow area near the left edge, or over an area that starts at the
    // screen's edge, the strip would stick out of the screen with its buttons out of reach: it is
    // pulled inside.
    if (place.side != BesideAreaPlace::Hidden) {
        place.pos.setX(qBound(screen.left(), place.pos.x(), screen.right() + 1 - w));
        place.pos.setY(qBound(screen.top(), place.pos.y(), screen.bottom() + 1 - h));
    }
    return place;
}

QPoint centreInScreen(const QRect &screen, const QSize &window)
{
    return QPoint(screen.left() + (screen.right() - screen.left() - window.width() + 1) / 2,
        screen.top() + (screen.bottom() - screen.top() - window.height() + 1) / 2);
}

QPoint keepRelativePlace(const QRect &oldScreen, const QRect &newScreen, const QPoint &pos, const QSize &window)
{
    const double fx = double(pos.x() - oldScreen.left()) / double(oldScreen.right() - oldScreen.left() + 1);
    const double fy = double(pos.y() - oldScreen.top()) / double(oldScreen.bottom() - oldScreen.top() + 1);
    const int x = int(fx * (newScreen.right() - newScreen.left() + 1) + newScreen.left());
    const int y = int(fy * (newScreen.bottom() - newScreen.top() + 1) + newScreen.top());
    if (x >= newScreen.left() && x + window.width() <= newScreen.right() && y >= newScreen.top()
        && y + window.height() <= newScreen.bottom())
        return QPoint(x, y);
    return centreInScreen(newScreen, window);
}
