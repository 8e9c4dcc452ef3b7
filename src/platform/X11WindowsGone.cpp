/*
 * Watches, on an X connection of its own, whether windows have left the screen. The constructor
 * subscribes to events on the root before it records which top-levels are viewable, so it has to
 * run before the windows are hidden. After the hiding, wait() pumps events through handle(), which
 * updates each followed window's state, until gone() finds nothing outstanding or the time is up.
 */
#include "platform/X11WindowsGone.h"

#include "platform/X11Connection.h"
#include "platform/X11Windows.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QRect>
#include <QX11Info>
#include <xcb/damage.h>

#include <poll.h>

#include <algorithm>

X11WindowsGone::X11WindowsGone(const QVector<WId> &windows)
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_connection_t *c = m_connection;
    const xcb_screen_t *screen = x11ScreenOf(c, screenNumber);
    if (!screen)
        return;
    const xcb_window_t root = screen->root;
    m_compositor = x11CompositorRuns(c, screenNumber);

    // Told first, so that no unmapping of the windows (they are still shown) can come before.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // DAMAGE wants its version asked before any other request. If no damage object comes of this,
    // m_damage stays 0 and gone() settles for the unmapping alone.
    if (m_compositor) {
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
        auto version = damage && damage->present
            ? xcbReply(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr))
            : XcbReply<xcb_damage_query_version_reply_t>();
        if (version) {
            m_damageEvent = damage->first_event;
            m_damage = xcb_generate_id(c);
            xcb_damage_create(c, m_damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
    }

    const QRect screenRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    for (WId topLevel : x11TopLevelsOf(c, root, windows)) {
        const auto top = static_cast<xcb_window_t>(topLevel);
        if (top == XCB_WINDOW_NONE
            || std::any_of(m_followed.begin(), m_followed.end(), [top](const Followed &f) { return f.window == top; }))
            continue;
        // The server serves a connection's requests in order, so once these replies are here the
        // event mask and damage object above are in place.
        auto attributes
            = xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, top), droppedXcbError()));
        auto geometry = xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), droppedXcbError()));
        // A window that is not viewable may never send an unmap notice; following it would hold
        // wait() until its timeout.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const int border = geometry->border_width;
        Followed followed;
        followed.window = top;
        // X leaves the border out of width and height: 100x50 with a border of 2 covers 104x54.
        // Parts off the screen are cut away, as no painting would ever be reported there.
        followed.unpainted
            = QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border) & screenRect;
        m_followed.append(followed);
    }
}

X11WindowsGone::~X11WindowsGone()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11WindowsGone::handle(const uint8_t *event)
{
    // Notices one client sends another (the ICCCM's unmap notice to the window manager) say
    // nothing of what the server has done.
    if (event[0] & 0x80)
        return;
    const uint8_t type = event[0] & 0x7f;
    // No followed window has the id XCB_WINDOW_NONE, so other events match nothing below.
    uint32_t unmapped = XCB_WINDOW_NONE;
    if (type == XCB_UNMAP_NOTIFY)
        unmapped = reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window;
    else if (type == XCB_DESTROY_NOTIFY)
        unmapped = reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window;
    for (Followed &followed : m_followed) {
        if (followed.window == unmapped) {
            followed.mapped = false;
        } else if (m_damage && type == m_damageEvent + XCB_DAMAGE_NOTIFY && !followed.mapped) {
            // Only what the compositor paints after a window went shows the screen without it.
            const auto *damage = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            // Repaints may come in pieces: after the left 60x50 of a 100x50 place is painted, the
            // right 40x50 is still outstanding.
            followed.unpainted -= QRect(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
        }
    }
}

bool X11WindowsGone::gone() const
{
    // With no followed windows this is true, so wait() returns at once.
    return std::all_of(m_followed.begin(), m_followed.end(),
        [this](const Followed &f) { return !f.mapped && (!m_damage || f.unpainted.isEmpty()); });
}

bool X11WindowsGone::wait(int timeoutMs)
{
    // The hiding may still wait in this program's own queue.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QX11Info::isPlatformX11())
        xcb_flush(QX11Info::connection());
    if (!m_connection)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    xcb_flush(m_connection);
    while (!gone()) {
        // A broken connection brings no more events, so there is no point in waiting for the
        // deadline.
        if (xcb_connection_has_error(m_connection))
            return false;
        if (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(reinterpret_cast<const uint8_t *>(event));
            free(event);
            continue;
        }
        // Reached only when no event is queued, so even a timeout of 0 handles what has already
        // arrived.
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd readable { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        // An early return, by a signal for example, only repeats the loop; the deadline is fixed,
        // so the time does not start over.
        poll(&readable, 1, int(left));
    }
    return true;
}
