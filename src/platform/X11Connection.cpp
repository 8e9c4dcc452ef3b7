/*
 * Keeps one XCB connection in a function-local state and opens it on first use. The accessors for
 * the root window, cached atoms and properties go through x11Connection(), which replaces a broken
 * connection and drops what belonged to it. Functions that take a connection as a parameter leave
 * that shared state alone, so they also serve callers with their own connection.
 */
#include "platform/X11Connection.h"

#include <QHash>

#include <cstring>

namespace {

// root and atoms are valid only for the connection they were read from, so they are replaced
// together with it.
struct ConnectionState {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    quint32 number = 0;
    QHash<QByteArray, xcb_atom_t> atoms;
};

ConnectionState &state()
{
    static ConnectionState s;
    return s;
}

} // namespace

xcb_screen_t *x11ScreenOf(xcb_connection_t *connection, int number)
{
    // The iterator moves one screen per step: with two screens, number 1 takes one step and gives
    // the second, while number 2 runs out and gives null.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

bool x11CompositorRuns(xcb_connection_t *connection, int screenNumber)
{
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const xcb_atom_t atom = x11InternAtom(connection, selection.constData());
    auto owner
        = xcbReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

xcb_connection_t *x11Connection()
{
    ConnectionState &s = state();
    if (s.connection && !xcb_connection_has_error(s.connection))
        return s.connection;
    if (s.connection)
        xcb_disconnect(s.connection);
    // Atom ids belong to one server session, so ids kept past a reconnect could name something
    // else. Clearing first also leaves a clean empty state if the new attempt fails.
    s.connection = nullptr;
    s.root = XCB_WINDOW_NONE;
    s.atoms.clear();

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through an error state on the returned object, not through null,
    // and that object still has to be released with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_screen_t *screen = x11ScreenOf(connection, screenNumber);
    if (!screen) {
        xcb_disconnect(connection);
        return nullptr;
    }
    s.connection = connection;
    s.root = screen->root;
    // Counted only once the connection is usable, so failed attempts do not look like a reopening.
    ++s.number;
    return s.connection;
}

quint32 x11ConnectionNumber()
{
    return state().number;
}

xcb_window_t x11RootWindow()
{
    // The connection is checked first because that call may reopen it and change the stored root.
    return x11Connection() ? state().root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t x11InternAtom(xcb_connection_t *connection, const char *name)
{
    if (!connection || !name)
        return XCB_ATOM_NONE;
    const auto reply = xcbReply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_atom_t x11Atom(const char *name)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return XCB_ATOM_NONE;
    // The cache is looked up only after x11Connection(), which may just have emptied it.
    ConnectionState &s = state();
    const QByteArray key(name);
    auto found = s.atoms.constFind(key);
    if (found != s.atoms.constEnd())
        return *found;
    const xcb_atom_t atom = x11InternAtom(c, name);
    // A failed lookup is not cached, so the next call asks the server again.
    if (atom != XCB_ATOM_NONE)
        s.atoms.insert(key, atom);
    return atom;
}

QByteArray x11Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type)
{
    // Reset before any early return, so the caller never reads a stale type.
    if (type)
        *type = XCB_ATOM_NONE;
    xcb_connection_t *c = x11Connection();
    if (!c || property == XCB_ATOM_NONE)
        return QByteArray();
    // Long enough for a large icon set; properties are read whole in one request.
    const uint32_t maxWords = 4 * 1024 * 1024;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxWords), droppedXcbError()));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return QByteArray();
    if (type)
        *type = reply->type;
    // XCB gives this length in bytes whatever the item format: three 16-bit items make 6.
    const int bytes = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), bytes);
}
