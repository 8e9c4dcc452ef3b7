// The pointer on the shared X connection: the cursor image the server shows (XFixes) and the
// pointer's position and buttons.
#pragma once

#include <QImage>
#include <QPoint>
#include <QtGlobal>
#include <xcb/xcb.h>

struct X11CursorImage {
    // Premultiplied ARGB, as XFixes hands it out.
    QImage image;
    QPoint hotSpot;
    // XFixes numbers every cursor the server creates; cursors never change, so an equal serial
    // means an equal image.
    quint32 serial = 0;
};

// The cursor currently shown. False when there is no display, the server lacks XFixes or the
// image is empty.
bool x11CurrentCursor(X11CursorImage *cursor);

// True for a cursor nobody can see. Programs hide the pointer by giving their windows a blank
// cursor (often 1 x 1, always fully transparent), and that blank image is what XFixes reports while
// the pointer is over them; an empty image counts as hidden too. A pointer hidden with
// XFixesHideCursor cannot be told: XFixes goes on reporting the cursor it would show.
bool x11CursorHidden(const X11CursorImage &cursor);

struct xcb_xfixes_get_cursor_image_reply_t;
// The cursor an XFixes GetCursorImage answer describes; false for an empty or short answer.
bool x11CursorFromReply(const xcb_xfixes_get_cursor_image_reply_t *reply, X11CursorImage *cursor);

// XFixes cursor pixels (premultiplied ARGB, one 32-bit value each, row after row) as an image.
QImage x11CursorPixels(const quint32 *argb, int width, int height);

// The pointer's position on the root window and the state of its buttons (XCB_BUTTON_MASK_*).
// False when there is no display.
bool x11QueryPointer(QPoint *rootPosition, quint16 *buttonMask);
// The same, also reading the cursor shown now (x11CurrentCursor) when cursor is given, in the same
// wait on the server; *cursorRead tells whether it could be read.
bool x11QueryPointer(QPoint *rootPosition, quint16 *buttonMask, X11CursorImage *cursor, bool *cursorRead);

inline bool x11LeftButtonDown(quint16 buttonMask)
{
    return buttonMask & XCB_BUTTON_MASK_1;
}

inline bool x11RightButtonDown(quint16 buttonMask)
{
    return buttonMask & XCB_BUTTON_MASK_3;
}
