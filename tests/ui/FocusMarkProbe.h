// Reads the keyboard focus outline back from the screen: the middle pixel of each edge of what
// shows of a control (its parents may cut it) is the outline's colour, or none of them is.
#pragma once

#include "ui/style/QLVFocusMark.h"

#include "common/DesktopDriver.h"

#include <QColor>
#include <QWidget>

namespace focusprobe {

// The control the installed outline marks; null when none does or none is installed.
inline QWidget *markedWidget()
{
    QLVFocusMark *mark = QLVFocusMark::instance();
    return mark ? mark->markedWidget() : nullptr;
}

inline bool isMarkColour(const QColor &pixel)
{
    const QColor mark = QLVFocusMark::kColor;
    return qAbs(pixel.red() - mark.red()) <= 1 && qAbs(pixel.green() - mark.green()) <= 1
        && qAbs(pixel.blue() - mark.blue()) <= 1;
}

// The outline runs along all four edges.
inline bool outlined(QWidget *widget)
{
    const QList<QColor> pixels = desktop::edgeMiddlePixels(widget);
    if (pixels.size() != 4)
        return false;
    for (const QColor &pixel : pixels)
        if (!isMarkColour(pixel))
            return false;
    return true;
}

// Some edge shows the outline's colour.
inline bool edgeTouched(QWidget *widget)
{
    for (const QColor &pixel : desktop::edgeMiddlePixels(widget))
        if (isMarkColour(pixel))
            return true;
    return false;
}

} // namespace focusprobe
