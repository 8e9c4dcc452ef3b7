// The one X connection the window and monitor layers share, with its interned atoms.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Frees an XCB reply (they are malloc'ed).
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;
// Takes a reply (or an error) as it comes from XCB: auto geometry = xcbReply(xcb_get_geometry_reply(...));
template <typename T> XcbReply<T> xcbReply(T *reply)
{
    return XcbReply<T>(reply);
}

// The error out-parameter of a reply whose failure the caller reads from the missing reply alone
// (a window that went away between the request and the answer). Passing null instead leaves the
// error in the connection's event queue: on the program's own connections nobody reads it, so it
// stays there for good, and on Qt's it is printed as an X error. Each call frees the error the
// previous call on this thread took.
inline xcb_generic_error_t **droppedXcbError()
{
    thread_local struct Slot {
        xcb_generic_error_t *error = nullptr;
        ~Slot() { std::free(error); }
    } slot;
    std::free(slot.error);
    slot.error = nullptr;
    return &slot.error;
}

// Interns the atom on that connection (created when missing); XCB_ATOM_NONE when the server
// does not answer. Uncached: a layer with its own connection keeps the atoms it needs.
xcb_atom_t x11InternAtom(xcb_connection_t *connection, const char *name);

// The screen of that number on the connection (as xcb_connect gives it), or null.
xcb_screen_t *x11ScreenOf(xcb_connection_t *connection, int number);
// Whether a compositing manager runs on that screen: it owns the selection _NET_WM_CM_S<number>.
bool x11CompositorRuns(xcb_connection_t *connection, int screenNumber);

// Null when no X display can be reached; a broken connection is reopened on the next call.
xcb_connection_t *x11Connection();
// Counts the connections opened so far: a layer that sets up something per connection (an
// extension's version) compares it to tell that the connection was reopened.
quint32 x11ConnectionNumber();
xcb_window_t x11RootWindow();
// The atom of that name (created when missing); XCB_ATOM_NONE without a connection.
xcb_atom_t x11Atom(const char *name);
// The property's raw bytes, or empty when the window lacks it; *type receives its type.
QByteArray x11Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type = nullptr);
