// Top-level windows of the X display: read through EWMH when a window manager runs, else the
// root window's children. Window handles are X window ids; rectangles are root coordinates.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QVector>
#include <QtGui/qwindowdefs.h>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

struct X11WindowInfo {
    WId window = 0;
    QString title; // _NET_WM_NAME, else WM_NAME
    QString className; // the class part of WM_CLASS
    quint32 processId = 0; // _NET_WM_PID, 0 when the client does not say
    QRect clientRect; // the window's own area
    QRect frameRect; // with the window manager's decoration around it
    QMargins frameExtents; // _NET_FRAME_EXTENTS (left, top, right, bottom)
    bool viewable = false; // mapped, and every ancestor mapped
    bool minimized = false; // iconic (WM_STATE) or hidden (_NET_WM_STATE_HIDDEN)
    bool toolWindow = false; // utility, toolbar, dock, menu, splash, notification and popup types
    bool desktopWindow = false; // the desktop type: the background the desktop draws
    bool dockWindow = false; // the dock type: panels and task bars
    bool clickThrough = false; // an empty input shape: the pointer passes through
    bool inputOnly = false; // an InputOnly window: it takes the pointer but shows nothing
};

// The part of a window that a recording of it shows (root coordinates, device pixels): the
// client area with the window manager's title bar above it; the frame's sides and bottom are
// left out.
QRect x11CaptureRect(const QRect &clientRect, const QMargins &frameExtents);
// _NET_FRAME_EXTENTS's four cardinals (left, right, top, bottom) as margins; none when short.
QMargins x11FrameExtents(const QByteArray &property);

// The top-level client windows, topmost first: _NET_CLIENT_LIST_STACKING reversed, or the
// root's children reversed when no window manager publishes one. Empty without a display.
QVector<WId> x11TopLevelWindows();
// True when a window manager publishes the EWMH client list.
bool x11HasWindowManager();
// Reads one window; false when it no longer exists.
bool x11ReadWindow(WId window, X11WindowInfo *info);
// Where many windows lie, for lookups that run on every mouse move: all requests go out before
// the first reply is read, so the whole list costs one round trip. Fills window, processId,
// clientRect, frameExtents, frameRect, viewable and inputOnly; windows that are gone are left out.
QVector<X11WindowInfo> x11ReadWindowPlaces(const QVector<WId> &windows);
// Where the window's top-left corner lies on the root window now (device pixels), as the X server
// has it; false when the window is gone.
bool x11WindowOrigin(WId window, QPoint *origin);

// The child of the root that holds each window: its window manager's frame, or the window itself
// when it has none; 0 for a window that is gone (or 0). Asked on the given connection, one round
// trip per level for all of them at once.
QVector<WId> x11TopLevelsOf(xcb_connection_t *c, uint32_t root, const QVector<WId> &windows);

// Reports every notice of the X server that a window was moved or resized, as the event loop
// reads it; also the moves of its frame that the window manager reports to the client, which Qt
// passes on to the widget only when they differ from the place it had recorded (it records the
// place it asks for at once, before the window manager has moved the window there). Watches
// while it lives.
class X11ConfigureWatch : public QAbstractNativeEventFilter {
public:
    explicit X11ConfigureWatch(std::function<void(WId)> configured);
    ~X11ConfigureWatch() override;
    X11ConfigureWatch(const X11ConfigureWatch &) = delete;
    X11ConfigureWatch &operator=(const X11ConfigureWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    std::function<void(WId)> m_configured;
};

// The window's child windows, topmost first; empty when it has none or no longer exists.
QVector<WId> x11ChildWindows(WId window);
// Lets the pointer reach the window only inside these rectangles (window coordinates, device
// pixels); outside them clicks fall through to the windows below. Empty: nowhere.
void x11SetInputRegion(WId window, const QVector<QRect> &rects);
// Whether the pointer reaches the window everywhere inside it: no input shape narrows it (a layer
// the clicks fall through, or one that takes them only on its edges, answers false). True without
// the shape extension, where every window takes its whole area.
bool x11TakesInputEverywhere(WId window);
// Makes the X server fill a window with an alpha channel with transparent pixels when the window
// is mapped next. Without it the server starts a newly mapped window's pixels (its own pixmap, as
// compositing keeps them) as an opaque copy of the screen beneath, which shows, and is recorded,
// as a still picture of the screen until the program has painted the window. Call it before the
// map (a widget's show event): it is sent on Qt's own connection, ahead of Qt's map request. Once
// the event loop turns again the window's background is none again, so that later exposures keep
// what the program drew. Nothing for a window without an alpha channel (depth 32).
void x11MapTransparent(WId window);
// Puts a window that no window manager places (override-redirect) right under another top-level
// window, that window's frame included.
void x11StackUnder(WId window, WId sibling);
// Puts a top-level window into the always-on-top band or takes it out (_NET_WM_STATE_ABOVE): a
// mapped window by asking the window manager, in place (it stays mapped and keeps its id); an
// unmapped one by its own state property, which counts when it is mapped.
void x11SetWindowAbove(WId window, bool above);
// Sends what the program has asked of the X server on Qt's connection (a window hidden, say) now,
// not when the event loop turns next: before a wait of the GUI thread, so that the user sees it.
void x11Flush();
// The window's _NET_WM_ICON image nearest to the size (the smallest not below it), or null.
// Brings a minimised or hidden window back: asks the window manager to activate it
// (_NET_ACTIVE_WINDOW, as a pager would) or maps it when there is none. True once the window is
// viewable and not minimised, within timeoutMs.
bool x11RestoreWindow(WId window, int timeoutMs = 500);
// Puts a window on top of the others: activation through the window manager, or a restack
// above its siblings without one.
void x11RaiseWindow(WId window);
QImage x11WindowIcon(WId window, int preferredSize);
// The client window's current picture, or a null image when it is not viewable.
QImage x11GrabWindow(WId window);
// The process id of this program, as windows report it in _NET_WM_PID.
quint32 x11OwnProcessId();
// The executable file name of a process ("" when it cannot be read).
QString processExecutableName(quint32 processId);
