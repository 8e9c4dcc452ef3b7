/*
 * Opens a short-lived X connection of its own, as Qt has none yet, and takes the pixel width of
 * the default screen from the server's setup data.
 */
#include "platform/DisplayScale.h"

#include "platform/X11Connection.h"

bool readDesktopWidths(int *logicalWidth, int *physicalWidth)
{
    *logicalWidth = *physicalWidth = 0;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() reports failure through an object in an error state, and that object still has
    // to be released with xcb_disconnect().
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    if (const xcb_screen_t *screen = x11ScreenOf(connection, screenNumber)) {
        // X11 keeps no separate logical desktop size: what the server reports is both.
        *logicalWidth = screen->width_in_pixels;
        *physicalWidth = screen->width_in_pixels;
    }
    // The screen record is part of the connection's data, so the widths are copied out before this
    // call.
    xcb_disconnect(connection);
    return *logicalWidth > 0;
}
