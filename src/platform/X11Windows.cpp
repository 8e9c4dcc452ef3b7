#include "platform/X11Windows.h"

#include "platform/X11Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegion>
#include <QThread>
#include <QX11Info>
#include <xcb/shape.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

QVector<xcb_atom_t> atomList(const QByteArray &bytes)
{
    QVector<xcb_atom_t> atoms(bytes.size() / int(sizeof(xcb_atom_t)));
    if (!atoms.isEmpty())
        std::memcpy(atoms.data(), bytes.constData(), size_t(atoms.size()) * sizeof(xcb_atom_t));
    return atoms;
}

quint32 firstCardinal(const QByteArray &bytes, quint32 fallback = 0)
{
    quint32 value = fallback;
    if (bytes.size() >= int(sizeof(quint32)))
        std::memcpy(&value, bytes.constData(), sizeof(quint32));
    return value;
}

QString readTitle(xcb_window_t window)
{
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray name = x11Property(window, x11Atom("_NET_WM_NAME"), &type);
    if (!name.isEmpty())
        return QString::fromUtf8(name);
    name = x11Property(window, XCB_ATOM_WM_NAME, &type);
    if (type == x11Atom("UTF8_STRING"))
        return QString::fromUtf8(name);
    return QString::fromLatin1(name);
}

QString readClassName(xcb_window_t window)
{
    // "instance\0class\0"
    const QList<QByteArray> parts = x11Property(window, XCB_ATOM_WM_CLASS).split('\0');
    return parts.size() >= 2 ? QString::fromLocal8Bit(parts.at(1)) : QString();
}

void readTypes(xcb_window_t window, X11WindowInfo *info)
{
    static const char *const toolTypes[] = { "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR",
        "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
        "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND" };
    const QVector<xcb_atom_t> types = atomList(x11Property(window, x11Atom("_NET_WM_WINDOW_TYPE")));
    for (const char *name : toolTypes)
        info->toolWindow = info->toolWindow || types.contains(x11Atom(name));
    info->desktopWindow = types.contains(x11Atom("_NET_WM_WINDOW_TYPE_DESKTOP"));
    info->dockWindow = types.contains(x11Atom("_NET_WM_WINDOW_TYPE_DOCK"));
}

bool readMinimized(xcb_window_t window)
{
    const xcb_atom_t wmState = x11Atom("WM_STATE");
    const quint32 iconicState = 3;
    if (firstCardinal(x11Property(window, wmState)) == iconicState)
        return true;
    return atomList(x11Property(window, x11Atom("_NET_WM_STATE"))).contains(x11Atom("_NET_WM_STATE_HIDDEN"));
}

bool hasEmptyInputShape(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    XcbReply<xcb_shape_get_rectangles_reply_t> reply(
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), droppedXcbError()));
    return reply && reply->rectangles_len == 0;
}

} // namespace

QRect x11CaptureRect(const QRect &clientRect, const QMargins &frameExtents)
{
    const int title = frameExtents.top();
    return QRect(clientRect.left(), clientRect.top() - title, clientRect.width(), clientRect.height() + title);
}

QMargins x11FrameExtents(const QByteArray &property)
{
    quint32 e[4]; // left, right, top, bottom
    if (property.size() < int(sizeof(e)))
        return QMargins();
    std::memcpy(e, property.constData(), sizeof(e));
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
}

bool x11HasWindowManager()
{
    const xcb_window_t root = x11RootWindow();
    return root != XCB_WINDOW_NONE && !x11Property(root, x11Atom("_NET_SUPPORTING_WM_CHECK")).isEmpty()
        && !x11Property(root, x11Atom("_NET_CLIENT_LIST_STACKING")).isNull();
}

QVector<WId> x11TopLevelWindows()
{
    QVector<WId> windows;
    xcb_connection_t *c = x11Connection();
    if (!c)
        return windows;
    const xcb_window_t root = x11RootWindow();
    // The window manager's check, its stacking list and the root's children are asked for at
    // once: the area selector reads this list on every mouse move.
    const uint32_t maxWords = 1024 * 1024;
    const auto checkCookie
        = xcb_get_property(c, 0, root, x11Atom("_NET_SUPPORTING_WM_CHECK"), XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    const auto stackingCookie
        = xcb_get_property(c, 0, root, x11Atom("_NET_CLIENT_LIST_STACKING"), XCB_GET_PROPERTY_TYPE_ANY, 0, maxWords);
    const auto treeCookie = xcb_query_tree(c, root);
    auto check = xcbReply(xcb_get_property_reply(c, checkCookie, droppedXcbError()));
    auto stacking = xcbReply(xcb_get_property_reply(c, stackingCookie, droppedXcbError()));
    auto tree = xcbReply(xcb_query_tree_reply(c, treeCookie, droppedXcbError()));
    const bool managed = check && check->type != XCB_ATOM_NONE && xcb_get_property_value_length(check.get()) > 0
        && stacking && stacking->type != XCB_ATOM_NONE;
    QVector<xcb_window_t> bottomUp;
    if (managed) {
        bottomUp = atomList(QByteArray(static_cast<const char *>(xcb_get_property_value(stacking.get())),
            xcb_get_property_value_length(stacking.get())));
    } else if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        bottomUp = QVector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }
    windows.reserve(bottomUp.size());
    for (auto it = bottomUp.crbegin(); it != bottomUp.crend(); ++it)
        windows.append(WId(*it));
    return windows;
}

bool x11ReadWindow(WId id, X11WindowInfo *info)
{
    *info = X11WindowInfo();
    xcb_connection_t *c = x11Connection();
    if (!c || id == 0)
        return false;
    const auto window = xcb_window_t(id);
    const xcb_window_t root = x11RootWindow();
    // The three geometry requests go out together; a vanished window fails them all.
    const auto attrCookie = xcb_get_window_attributes(c, window);
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, root, 0, 0);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attrCookie, droppedXcbError()));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, droppedXcbError()));
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, originCookie, droppedXcbError()));
    if (!attributes || !geometry || !origin)
        return false;

    info->window = id;
    info->viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    info->clientRect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    info->frameExtents = x11FrameExtents(x11Property(window, x11Atom("_NET_FRAME_EXTENTS")));
    info->frameRect = info->clientRect.marginsAdded(info->frameExtents);
    info->title = readTitle(window);
    info->className = readClassName(window);
    info->processId = firstCardinal(x11Property(window, x11Atom("_NET_WM_PID")));
    info->minimized = readMinimized(window);
    readTypes(window, info);
    // Override-redirect windows (menus, tooltips) without a type are transient helpers too.
    if (attributes->override_redirect && !info->desktopWindow)
        info->toolWindow = true;
    info->clickThrough = hasEmptyInputShape(c, window);
    info->inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    return true;
}

bool x11WindowOrigin(WId window, QPoint *origin)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return false;
    XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), x11RootWindow(), 0, 0), nullptr));
    if (!reply)
        return false;
    *origin = QPoint(reply->dst_x, reply->dst_y);
    return true;
}

QVector<WId> x11TopLevelsOf(xcb_connection_t *c, uint32_t root, const QVector<WId> &windows)
{
    // A reparenting window manager nests a client a level or two below its frame.
    constexpr int kMaxNesting = 8;
    QVector<WId> result(windows.size(), 0);
    if (!c)
        return result;
    // Walk every window up one level per round trip until its parent is the root.
    QVector<int> pending;
    QVector<xcb_window_t> current;
    for (int i = 0; i < windows.size(); ++i) {
        if (windows[i]) {
            pending.append(i);
            current.append(static_cast<xcb_window_t>(windows[i]));
        }
    }
    for (int level = 0; level < kMaxNesting && !pending.isEmpty(); ++level) {
        QVector<xcb_query_tree_cookie_t> cookies;
        for (xcb_window_t window : current)
            cookies.append(xcb_query_tree(c, window));
        QVector<int> nextPending;
        QVector<xcb_window_t> nextCurrent;
        for (int k = 0; k < cookies.size(); ++k) {
            auto tree = xcbReply(xcb_query_tree_reply(c, cookies[k], droppedXcbError()));
            if (!tree)
                continue;
            if (tree->parent == root || tree->parent == XCB_NONE) {
                result[pending[k]] = tree->parent == XCB_NONE ? 0 : current[k];
            } else {
                nextPending.append(pending[k]);
                nextCurrent.append(tree->parent);
            }
        }
        pending = nextPending;
        current = nextCurrent;
    }
    return result;
}

X11ConfigureWatch::X11ConfigureWatch(std::function<void(WId)> configured)
    : m_configured(std::move(configured))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

X11ConfigureWatch::~X11ConfigureWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool X11ConfigureWatch::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t" || !m_configured)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The window manager's notices are sent events: the high bit of the type marks them.
    if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY)
        m_configured(WId(reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window));
    return false;
}

QVector<X11WindowInfo> x11ReadWindowPlaces(const QVector<WId> &windows)
{
    QVector<X11WindowInfo> places;
    xcb_connection_t *c = x11Connection();
    if (!c || windows.isEmpty())
        return places;
    const xcb_window_t root = x11RootWindow();
    const xcb_atom_t pidAtom = x11Atom("_NET_WM_PID");
    const xcb_atom_t extentsAtom = x11Atom("_NET_FRAME_EXTENTS");
    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t pid;
        xcb_get_property_cookie_t extents;
    };
    QVector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (const WId id : windows) {
        const auto w = xcb_window_t(id);
        cookies.append({ xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, root, 0, 0), xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(c, 0, w, extentsAtom, XCB_ATOM_CARDINAL, 0, 4) });
    }
    places.reserve(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        // Every reply is taken, also after a failure, so none is left queued on the connection.
        auto attributes = xcbReply(xcb_get_window_attributes_reply(c, cookies[i].attributes, droppedXcbError()));
        auto geometry = xcbReply(xcb_get_geometry_reply(c, cookies[i].geometry, droppedXcbError()));
        auto origin = xcbReply(xcb_translate_coordinates_reply(c, cookies[i].origin, droppedXcbError()));
        auto pid = xcbReply(xcb_get_property_reply(c, cookies[i].pid, droppedXcbError()));
        auto extents = xcbReply(xcb_get_property_reply(c, cookies[i].extents, droppedXcbError()));
        if (!attributes || !geometry || !origin)
            continue;
        X11WindowInfo info;
        info.window = windows[i];
        info.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        info.inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        info.clientRect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (pid)
            info.processId = firstCardinal(QByteArray(static_cast<const char *>(xcb_get_property_value(pid.get())),
                xcb_get_property_value_length(pid.get())));
        if (extents)
            info.frameExtents
                = x11FrameExtents(QByteArray(static_cast<const char *>(xcb_get_property_value(extents.get())),
                    xcb_get_property_value_length(extents.get())));
        info.frameRect = info.clientRect.marginsAdded(info.frameExtents);
        places.append(info);
    }
    return places;
}

QVector<WId> x11ChildWindows(WId window)
{
    QVector<WId> children;
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return children;
    auto tree = xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window)), nullptr));
    if (!tree)
        return children;
    const xcb_window_t *list = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    children.reserve(count);
    // The server lists children bottom-up.
    for (int i = count - 1; i >= 0; --i)
        children.append(WId(list[i]));
    return children;
}

void x11SetInputRegion(WId window, const QVector<QRect> &rects)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return;
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    QVector<xcb_rectangle_t> xrects;
    xrects.reserve(rects.size());
    for (const QRect &r : rects) {
        if (!r.isEmpty())
            xrects.append({ int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()) });
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window), 0,
        0, uint32_t(xrects.size()), xrects.constData());
    xcb_flush(c);
}

bool x11TakesInputEverywhere(WId window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return false;
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return true;
    const auto geometryCookie = xcb_get_geometry(c, xcb_window_t(window));
    const auto shapeCookie = xcb_shape_get_rectangles(c, xcb_window_t(window), XCB_SHAPE_SK_INPUT);
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, droppedXcbError()));
    XcbReply<xcb_shape_get_rectangles_reply_t> input(xcb_shape_get_rectangles_reply(c, shapeCookie, droppedXcbError()));
    if (!geometry || !input)
        return false;
    QRegion taken;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(input.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(input.get()); ++i)
        taken += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return (QRegion(0, 0, geometry->width, geometry->height) - taken).isEmpty();
}

void x11MapTransparent(WId window)
{
    if (window == 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QX11Info::isPlatformX11())
        return;
    xcb_connection_t *c = QX11Info::connection();
    const auto id = static_cast<xcb_window_t>(window);
    auto geometry = xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), droppedXcbError()));
    constexpr int kAlphaDepth = 32;
    if (!geometry || geometry->depth != kAlphaDepth)
        return;
    // Pixel 0 of a visual with an alpha channel is transparent black.
    const uint32_t transparent = 0;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &transparent);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [id] {
            // The window may be gone by now: its error is not Qt's to print.
            xcb_connection_t *qt = QX11Info::connection();
            const uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_discard_reply(qt, xcb_change_window_attributes_checked(qt, id, XCB_CW_BACK_PIXMAP, &none).sequence);
        },
        Qt::QueuedConnection);
}

namespace {

// The EWMH activation request; source 2 is a pager, which window managers obey even when the
// window belongs to another application.
void sendActivation(xcb_connection_t *c, WId window)
{
    constexpr uint32_t kSourcePager = 2;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = x11Atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, x11RootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

} // namespace

bool x11RestoreWindow(WId window, int timeoutMs)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return false;
    if (x11HasWindowManager())
        sendActivation(c, window);
    else
        xcb_map_window(c, xcb_window_t(window));
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        X11WindowInfo info;
        if (!x11ReadWindow(window, &info))
            return false;
        if (info.viewable && !info.minimized)
            return true;
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(10);
    }
}

void x11RaiseWindow(WId window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return;
    if (x11HasWindowManager()) {
        sendActivation(c, window);
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, xcb_window_t(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(c);
}

void x11StackUnder(WId window, WId sibling)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0 || sibling == 0)
        return;
    // A managed window lies in the window manager's frame: the frame is the root's child that
    // the stacking order knows.
    xcb_window_t top = xcb_window_t(sibling);
    for (int depth = 0; depth < 8; ++depth) {
        auto tree = xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, top), droppedXcbError()));
        if (!tree)
            return;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    if (top == xcb_window_t(window))
        return;
    const uint32_t values[] = { top, XCB_STACK_MODE_BELOW };
    xcb_configure_window(c, xcb_window_t(window), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
}

void x11SetWindowAbove(WId window, bool above)
{
    xcb_connection_t *c = x11Connection();
    if (!c || window == 0)
        return;
    const xcb_atom_t state = x11Atom("_NET_WM_STATE");
    const xcb_atom_t aboveAtom = x11Atom("_NET_WM_STATE_ABOVE");
    const auto attributes
        = xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr));
    if (!attributes)
        return;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        // A window that is not mapped keeps its own state property, which the window manager
        // reads when the window is mapped.
        QVector<xcb_atom_t> atoms = atomList(x11Property(xcb_window_t(window), state));
        atoms.removeAll(aboveAtom);
        if (above)
            atoms.append(aboveAtom);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), state, XCB_ATOM_ATOM, 32,
            uint32_t(atoms.size()), atoms.constData());
        xcb_flush(c);
        return;
    }
    // The EWMH request a client sends to change the state of its mapped window: the window
    // manager restacks it without unmapping it.
    constexpr uint32_t kRemove = 0;
    constexpr uint32_t kAdd = 1;
    constexpr uint32_t kSourceApplication = 1;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = state;
    event.data.data32[0] = above ? kAdd : kRemove;
    event.data.data32[1] = aboveAtom;
    event.data.data32[3] = kSourceApplication;
    xcb_send_event(c, 0, x11RootWindow(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

void x11Flush()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QX11Info::isPlatformX11())
        xcb_flush(QX11Info::connection());
}

QImage x11WindowIcon(WId window, int preferredSize)
{
    const QByteArray data = x11Property(xcb_window_t(window), x11Atom("_NET_WM_ICON"));
    const auto *words = reinterpret_cast<const quint32 *>(data.constData());
    const qint64 count = data.size() / qint64(sizeof(quint32));
    qint64 best = -1;
    quint32 bestWidth = 0;
    // The property holds several images, each width, height and then width x height ARGB words.
    for (qint64 at = 0; at + 2 <= count;) {
        const quint32 w = words[at], h = words[at + 1];
        const qint64 pixels = qint64(w) * h;
        if (w == 0 || h == 0 || at + 2 + pixels > count)
            break;
        const bool fits = int(w) >= preferredSize;
        const bool bestFits = int(bestWidth) >= preferredSize;
        if (best < 0 || (fits && (!bestFits || w < bestWidth)) || (!fits && !bestFits && w > bestWidth)) {
            best = at;
            bestWidth = w;
        }
        at += 2 + pixels;
    }
    if (best < 0)
        return QImage();
    const int w = int(words[best]), h = int(words[best + 1]);
    QImage icon(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(icon.scanLine(y), words + best + 2 + qint64(y) * w, size_t(w) * 4);
    return icon;
}

QImage x11GrabWindow(WId id)
{
    X11WindowInfo info;
    if (!x11ReadWindow(id, &info) || !info.viewable || info.clientRect.isEmpty())
        return QImage();
    xcb_connection_t *c = x11Connection();
    const auto window = xcb_window_t(id);
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(info.clientRect.width()),
            uint16_t(info.clientRect.height()), ~0u),
        nullptr));
    if (!reply || (reply->depth != 24 && reply->depth != 32))
        return QImage();
    const int w = info.clientRect.width(), h = info.clientRect.height();
    const int length = xcb_get_image_data_length(reply.get());
    if (length < w * h * 4)
        return QImage();
    const QImage::Format format = reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The reply buffer dies with the reply: keep a deep copy.
    return QImage(xcb_get_image_data(reply.get()), w, h, length / h, format).copy();
}

quint32 x11OwnProcessId()
{
    return quint32(::getpid());
}

QString processExecutableName(quint32 processId)
{
    if (processId == 0)
        return QString();
    const QString base = QStringLiteral("/proc/%1/").arg(processId);
    const QString target = QFileInfo(base + QStringLiteral("exe")).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    // Another user's process hides its executable link; its short name is still readable.
    QFile comm(base + QStringLiteral("comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll().trimmed());
    return QString();
}
