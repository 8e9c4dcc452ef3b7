#include "platform/X11Pointer.h"

#include "platform/X11Connection.h"

#include <QDebug>
#include <cstring>
#include <xcb/xfixes.h>

namespace {

// XFixes refuses its requests until the client has told it which version it speaks, and that
// has to be done again on every new connection.
bool xfixesReady(xcb_connection_t *c)
{
    static quint32 checkedConnection = 0;
    static bool ready = false;
    const quint32 number = x11ConnectionNumber();
    if (checkedConnection == number)
        return ready;
    checkedConnection = number;
    ready = false;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present) {
        qWarning() << "Pointer: the X server has no XFixes; the cursor cannot be read.";
        return false;
    }
    XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    // Cursor images came with version 1.
    ready = version && version->major_version >= 1;
    return ready;
}

bool readCursor(xcb_connection_t *c, xcb_xfixes_get_cursor_image_cookie_t cookie, X11CursorImage *cursor)
{
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(xcb_xfixes_get_cursor_image_reply(c, cookie, nullptr));
    return x11CursorFromReply(reply.get(), cursor);
}

} // namespace

bool x11CursorFromReply(const xcb_xfixes_get_cursor_image_reply_t *reply, X11CursorImage *cursor)
{
    if (!reply || reply->width == 0 || reply->height == 0
        || xcb_xfixes_get_cursor_image_cursor_image_length(reply) < reply->width * reply->height)
        return false;
    cursor->image = x11CursorPixels(xcb_xfixes_get_cursor_image_cursor_image(reply), reply->width, reply->height);
    cursor->hotSpot = QPoint(reply->xhot, reply->yhot);
    cursor->serial = reply->cursor_serial;
    return !cursor->image.isNull();
}

QImage x11CursorPixels(const quint32 *argb, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), argb + std::size_t(y) * width, std::size_t(width) * 4);
    return image;
}

bool x11CurrentCursor(X11CursorImage *cursor)
{
    xcb_connection_t *c = x11Connection();
    return c && xfixesReady(c) && readCursor(c, xcb_xfixes_get_cursor_image(c), cursor);
}

bool x11CursorHidden(const X11CursorImage &cursor)
{
    const QImage &image = cursor.image;
    if (image.isNull())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]))
                return false;
        }
    }
    return true;
}

bool x11QueryPointer(QPoint *rootPosition, quint16 *buttonMask)
{
    return x11QueryPointer(rootPosition, buttonMask, nullptr, nullptr);
}

bool x11QueryPointer(QPoint *rootPosition, quint16 *buttonMask, X11CursorImage *cursor, bool *cursorRead)
{
    xcb_connection_t *c = x11Connection();
    if (cursorRead)
        *cursorRead = false;
    if (!c)
        return false;
    // Both requests go out before either answer is awaited: one wait on the server, not two.
    const xcb_query_pointer_cookie_t pointer = xcb_query_pointer(c, x11RootWindow());
    if (cursor && xfixesReady(c)) {
        const xcb_xfixes_get_cursor_image_cookie_t image = xcb_xfixes_get_cursor_image(c);
        const bool read = readCursor(c, image, cursor);
        if (cursorRead)
            *cursorRead = read;
    }
    XcbReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, pointer, nullptr));
    if (!reply)
        return false;
    *rootPosition = QPoint(reply->root_x, reply->root_y);
    *buttonMask = reply->mask;
    return true;
}
