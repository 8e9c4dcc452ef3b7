// Paints a cursor into a captured frame the way the screen shows it: per-pixel alpha for 32-bit
// colour cursors, AND and XOR masks for the others.
#pragma once

#include <QImage>
#include <QPoint>

struct X11CursorImage;

// A cursor's pictures and hot spot. A monochrome cursor has no colour picture; its mask holds the
// AND mask, either alone (then it serves as the XOR mask too) or above the XOR mask in a picture
// twice as high as wide. A colour cursor's mask is its AND mask. Masks may be 1-bit (0 black,
// 1 white) or 32-bit pictures; a 32-bit colour picture is blended by its alpha (straight, not
// premultiplied) and needs no mask.
struct CursorIcon {
    QImage color;
    QImage mask;
    QPoint hotSpot;
};

// An X cursor as a colour cursor: straight ARGB32 from XFixes' premultiplied pixels, no mask.
CursorIcon cursorIconFromX11(const X11CursorImage &cursor);

// Draws the cursor into the image with its hot spot at (x, y), clipped to the image. False when
// nothing was drawn: null image, empty cursor, or nothing of it inside the image.
bool drawCursorIcon(QImage &image, const CursorIcon &cursor, int x, int y);

// Draws the cursor the X server shows now; false when it is hidden or cannot be read.
bool drawCurrentCursor(QImage &image, int x, int y);
// The same with a cursor read before (x11CurrentCursor).
bool drawX11Cursor(QImage &image, const X11CursorImage &cursor, int x, int y);
