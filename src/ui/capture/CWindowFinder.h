// Finds the window under a point for the area selector: the topmost suitable top-level window,
// then its deepest suitable child, each by its capture rectangle. Process-wide, GUI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>
#include <QtGui/qwindowdefs.h>

struct X11WindowInfo;

class CWindowFinder {
public:
    // Windows whose visible part on the recording screen is smaller than this either way are
    // never offered.
    static constexpr int kMinimumVisible = 50;

    static CWindowFinder *instance();

    void setExcludedWindow(WId window) { m_excluded = window; }
    // Capture rectangle (global logical pixels) of the deepest suitable window under the global
    // point, or an empty rectangle.
    QRect findWindowRectAt(int x, int y);

    // True when the capture rectangle overlaps the screen (taken one pixel inside at its right
    // and bottom) by at least kMinimumVisible pixels both ways.
    static bool isLargeEnough(const QRect &captureRect, const QRect &screen);

private:
    CWindowFinder() = default;
    // The first suitable window of the list, topmost first, under the point; null when none.
    const X11WindowInfo *firstMatch(
        const QVector<X11WindowInfo> &windows, const QPoint &point, const QRect &screen, QRect *captureRect) const;

    WId m_excluded = 0;
    WId m_found = 0;
};
