#include "platform/DisplayScale.h"

#include <xcb/xcb.h>

bool readDesktopWidths(int *logicalWidth, int *physicalWidth)
{
    *logicalWidth = *physicalWidth = 0;
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        // X11 keeps no separate logical desktop size: what the server reports is both.
        *logicalWidth = it.data->width_in_pixels;
        *physicalWidth = it.data->width_in_pixels;
    }
    xcb_disconnect(connection);
    return *logicalWidth > 0;
}
