#include "platform/XWindowComposer.h"

#include "platform/X11Connection.h"
#include "platform/X11Windows.h"

#include <QDebug>
#include <QRegion>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/render.h>
#include <xcb/xcb.h>

XWindowComposer::XWindowComposer(const char *displayName)
    : m_grabber(displayName)
{
}

XWindowComposer::~XWindowComposer()
{
    releaseMask();
    stopFollowing();
    releaseTarget();
    releaseBackdrop();
    if (m_screenPicture && m_grabber.connection())
        xcb_render_free_picture(m_grabber.connection(), m_screenPicture);
}

bool XWindowComposer::init()
{
    if (m_initialised)
        return true;
    xcb_connection_t *c = m_grabber.connection();
    if (!c) {
        qWarning() << "Window composer: no X display.";
        return false;
    }
    if (!m_grabber.hasExtension(&xcb_composite_id) || !m_grabber.hasExtension(&xcb_render_id)) {
        qWarning() << "Window composer: the X server lacks the Composite or the Render extension.";
        return false;
    }
    auto composite = xcbReply(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    if (!composite || (composite->major_version == 0 && composite->minor_version < 2)) {
        qWarning() << "Window composer: the X server has no Composite extension (0.2 or later).";
        return false;
    }
    auto render = xcbReply(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    if (!render || !findPictureFormats()) {
        qWarning() << "Window composer: the X server has no usable Render extension.";
        return false;
    }
    if (!redirectWhenNoCompositor())
        return false;
    // Desktop programs (hsetroot, feh, the desktops' own) publish their background under these
    // names, the first the common one; compositors paint the root from it.
    m_rootPixmapAtoms[0] = m_grabber.atom("_XROOTPMAP_ID");
    m_rootPixmapAtoms[1] = m_grabber.atom("ESETROOT_PMAP_ID");
    m_screenPicture = xcb_generate_id(c);
    const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_render_create_picture(
        c, m_screenPicture, m_grabber.rootWindow(), m_rootFormat, XCB_RENDER_CP_SUBWINDOW_MODE, &includeInferiors);
    m_grabber.setDamageHandler([this](uint32_t damage, const QRect &drawn) { noteDrawing(damage, drawn); });
    watchBackground();
    m_initialised = true;
    return true;
}

bool XWindowComposer::findPictureFormats()
{
    xcb_connection_t *c = m_grabber.connection();
    auto formats = xcbReply(xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!formats)
        return false;
    QHash<uint32_t, bool> alphaOfFormat;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        alphaOfFormat.insert(it.data->id, it.data->direct.alpha_mask != 0);
        const xcb_render_directformat_t &direct = it.data->direct;
        if (it.data->type == XCB_RENDER_PICT_TYPE_DIRECT && it.data->depth == 8 && direct.alpha_mask == 0xff
            && !direct.red_mask && !direct.green_mask && !direct.blue_mask)
            m_maskFormat = it.data->id;
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual))
                m_formats.insert(
                    visual.data->visual, { visual.data->format, alphaOfFormat.value(visual.data->format) });
        }
    }
    m_rootFormat = m_formats.value(m_grabber.rootVisual()).id;
    return m_rootFormat != 0;
}

// A compositing manager keeps every window's pixels off screen already; without one the windows
// are redirected here, in automatic mode, so the server still paints them on the screen.
bool XWindowComposer::redirectWhenNoCompositor()
{
    xcb_connection_t *c = m_grabber.connection();
    int screenNumber = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem && it.data->root != m_grabber.rootWindow();
         xcb_screen_next(&it))
        ++screenNumber;
    if (x11CompositorRuns(c, screenNumber))
        return true;
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_composite_redirect_subwindows_checked(c, m_grabber.rootWindow(), XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    if (error) {
        qWarning() << "Window composer: redirecting the windows failed, error" << error->error_code;
        free(error);
        return false;
    }
    return true;
}

QVector<XWindowComposer::TopWindow> XWindowComposer::stackedWindows()
{
    xcb_connection_t *c = m_grabber.connection();
    QVector<TopWindow> windows;
    auto tree = xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, m_grabber.rootWindow()), nullptr));
    if (!tree)
        return windows;
    // The server lists the root's children bottom first.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QVector<xcb_get_window_attributes_cookie_t> attributeCookies(count);
    QVector<xcb_get_geometry_cookie_t> geometryCookies(count);
    for (int i = 0; i < count; ++i) {
        attributeCookies[i] = xcb_get_window_attributes(c, children[i]);
        geometryCookies[i] = xcb_get_geometry(c, children[i]);
    }
    windows.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto attributes = xcbReply(xcb_get_window_attributes_reply(c, attributeCookies[i], droppedXcbError()));
        auto geometry = xcbReply(xcb_get_geometry_reply(c, geometryCookies[i], droppedXcbError()));
        if (!attributes || !geometry)
            continue;
        TopWindow window;
        window.id = children[i];
        window.visual = attributes->visual;
        window.viewable
            = attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        const int border = geometry->border_width;
        window.border = border;
        window.rect = QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        windows.append(window);
    }
    return windows;
}

QVector<WId> XWindowComposer::topLevelWindows(const QVector<WId> &windows)
{
    return x11TopLevelsOf(m_grabber.connection(), m_grabber.rootWindow(), windows);
}

QVector<WId> XWindowComposer::windowsIntersecting(const QRect &rect)
{
    QVector<WId> result;
    for (const TopWindow &window : stackedWindows()) {
        if (window.viewable && window.rect.intersects(rect))
            result.append(window.id);
    }
    return result;
}

QVector<WId> XWindowComposer::shellWindows()
{
    xcb_connection_t *c = m_grabber.connection();
    if (!c)
        return {};
    const uint32_t typeAtom = m_grabber.atom("_NET_WM_WINDOW_TYPE");
    const uint32_t desktopAtom = m_grabber.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const uint32_t dockAtom = m_grabber.atom("_NET_WM_WINDOW_TYPE_DOCK");
    auto clientList = xcbReply(xcb_get_property_reply(c,
        xcb_get_property(c, 0, m_grabber.rootWindow(), m_grabber.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!clientList || clientList->format != 32)
        return {};
    const auto *clients = static_cast<const xcb_window_t *>(xcb_get_property_value(clientList.get()));
    const int count = xcb_get_property_value_length(clientList.get()) / 4;
    QVector<xcb_get_property_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.append(xcb_get_property(c, 0, clients[i], typeAtom, XCB_ATOM_ATOM, 0, 16));
    QVector<WId> shell;
    for (int i = 0; i < count; ++i) {
        auto types = xcbReply(xcb_get_property_reply(c, cookies[i], droppedXcbError()));
        if (!types || types->format != 32)
            continue;
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(types.get()));
        const int typeCount = xcb_get_property_value_length(types.get()) / 4;
        for (int t = 0; t < typeCount; ++t) {
            if (values[t] == desktopAtom || values[t] == dockAtom) {
                shell.append(clients[i]);
                break;
            }
        }
    }
    return topLevelWindows(shell);
}

bool XWindowComposer::ensureTarget(const QSize &size)
{
    if (m_target && m_targetSize == size)
        return true;
    releaseTarget();
    xcb_connection_t *c = m_grabber.connection();
    m_target = xcb_generate_id(c);
    m_targetPicture = xcb_generate_id(c);
    xcb_create_pixmap(c, static_cast<uint8_t>(m_grabber.rootDepth()), m_target, m_grabber.rootWindow(),
        static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()));
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_render_create_picture_checked(c, m_targetPicture, m_target, m_rootFormat, 0, nullptr));
    if (error) {
        qWarning() << "Window composer: no picture of" << size << "error" << error->error_code;
        free(error);
        xcb_free_pixmap(c, m_target);
        m_target = m_targetPicture = 0;
        return false;
    }
    m_targetSize = size;
    return true;
}

void XWindowComposer::releaseTarget()
{
    xcb_connection_t *c = m_grabber.connection();
    if (!c || !m_target)
        return;
    xcb_render_free_picture(c, m_targetPicture);
    xcb_free_pixmap(c, m_target);
    m_target = m_targetPicture = 0;
    m_targetSize = QSize();
}

// The root tells this connection of every change of its properties, so that the published
// background is asked again only when a desktop program set a new one or took it away, not at every
// picture. Without that the background is asked at every picture.
void XWindowComposer::watchBackground()
{
    xcb_connection_t *c = m_grabber.connection();
    const uint32_t root = m_grabber.rootWindow();
    m_grabber.setPropertyHandler([this, root](uint32_t window, uint32_t property) {
        if (window == root && (property == m_rootPixmapAtoms[0] || property == m_rootPixmapAtoms[1]))
            m_backgroundKnown = false;
    });
    m_grabber.setRefusalHandler([this](unsigned int sequence) {
        if (m_backgroundPicture && sequence == m_backgroundUse) {
            m_backgroundKnown = false;
            m_backgroundPicture = 0; // never made: nothing to free
        }
    });
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_generic_error_t *error
        = xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &propertyChanges));
    m_backgroundWatched = !error;
    if (error) {
        qWarning() << "Window composer: the root's changes cannot be followed, error" << error->error_code;
        free(error);
    }
}

// A picture of the background kept from the pictures before, made before this picture lists the
// windows: a pixmap freed under a name left as it was (the program that set it gone) is refused by
// the time the listing has come, and the background is then asked again.
void XWindowComposer::pictureKnownBackground()
{
    if (!m_backgroundWatched || !m_backgroundKnown || !m_background)
        return;
    xcb_connection_t *c = m_grabber.connection();
    const uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    m_backgroundPicture = xcb_generate_id(c);
    m_backgroundUse
        = xcb_render_create_picture(c, m_backgroundPicture, m_background, m_rootFormat, XCB_RENDER_CP_REPEAT, &repeat)
              .sequence;
}

// A picture (tiled) of the desktop's published background pixmap when it is one of the screen's
// depth, else 0; the caller frees it. The changes reported up to the answer this picture's listing
// of the windows brought are read first, so a background set before the picture began is the one
// it shows.
uint32_t XWindowComposer::backgroundPicture()
{
    m_grabber.readEvents();
    xcb_connection_t *c = m_grabber.connection();
    if (m_backgroundWatched && m_backgroundKnown) {
        const uint32_t picture = m_backgroundPicture;
        m_backgroundPicture = 0;
        return picture;
    }
    if (m_backgroundPicture)
        xcb_render_free_picture(c, m_backgroundPicture);
    m_backgroundPicture = 0;
    m_background = 0;
    m_backgroundKnown = true;
    // Both names asked at once: one round trip when neither is set.
    xcb_get_property_cookie_t cookies[2];
    for (int i = 0; i < 2; ++i)
        cookies[i] = xcb_get_property(c, 0, m_grabber.rootWindow(), m_rootPixmapAtoms[i], XCB_ATOM_PIXMAP, 0, 1);
    QVector<xcb_pixmap_t> published;
    for (const xcb_get_property_cookie_t &cookie : cookies) {
        auto property = xcbReply(xcb_get_property_reply(c, cookie, droppedXcbError()));
        if (property && property->format == 32 && xcb_get_property_value_length(property.get()) >= 4)
            published.append(*static_cast<const xcb_pixmap_t *>(xcb_get_property_value(property.get())));
    }
    for (xcb_pixmap_t pixmap : published) {
        auto geometry = xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), droppedXcbError()));
        if (geometry && geometry->depth == m_grabber.rootDepth()) {
            m_background = pixmap;
            break;
        }
    }
    if (!m_background)
        return 0;
    const xcb_render_picture_t picture = xcb_generate_id(c);
    const uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    xcb_render_create_picture(c, picture, m_background, m_rootFormat, XCB_RENDER_CP_REPEAT, &repeat);
    return picture;
}

bool XWindowComposer::ensureBackdrop()
{
    const QSize size = screenRect().size();
    if (m_backdrop && m_backdropSize == size)
        return true;
    releaseBackdrop();
    if (!m_maskFormat || size.isEmpty())
        return false;
    xcb_connection_t *c = m_grabber.connection();
    m_backdrop = xcb_generate_id(c);
    m_backdropPicture = xcb_generate_id(c);
    m_backdropMask = xcb_generate_id(c);
    m_backdropMaskPicture = xcb_generate_id(c);
    const auto width = static_cast<uint16_t>(size.width());
    const auto height = static_cast<uint16_t>(size.height());
    xcb_create_pixmap(
        c, static_cast<uint8_t>(m_grabber.rootDepth()), m_backdrop, m_grabber.rootWindow(), width, height);
    xcb_create_pixmap(c, 8, m_backdropMask, m_grabber.rootWindow(), width, height);
    xcb_render_create_picture(c, m_backdropPicture, m_backdrop, m_rootFormat, 0, nullptr);
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_render_create_picture_checked(c, m_backdropMaskPicture, m_backdropMask, m_maskFormat, 0, nullptr));
    if (error) {
        qWarning() << "Window composer: no room to remember the desktop, error" << error->error_code;
        free(error);
        releaseBackdrop();
        return false;
    }
    // Nothing seen yet.
    const xcb_render_color_t clear = { 0, 0, 0, 0 };
    const xcb_rectangle_t whole = { 0, 0, width, height };
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, m_backdropMaskPicture, clear, 1, &whole);
    m_backdropSize = size;
    return true;
}

void XWindowComposer::releaseBackdrop()
{
    xcb_connection_t *c = m_grabber.connection();
    if (!c || !m_backdrop)
        return;
    xcb_render_free_picture(c, m_backdropPicture);
    xcb_render_free_picture(c, m_backdropMaskPicture);
    xcb_free_pixmap(c, m_backdrop);
    xcb_free_pixmap(c, m_backdropMask);
    m_backdrop = m_backdropPicture = m_backdropMask = m_backdropMaskPicture = 0;
    m_backdropSize = QSize();
    m_seen = m_sampledSeen = QRegion();
    m_plain = false;
}

// An alpha mask of the area (8 bits, area coordinates) that is opaque where every one of the
// windows is fully transparent and clear where any of them shows a pixel: where it is opaque the
// screen shows what lies behind them. The last picture's mask while it still holds: the same
// windows at the same places over the same area, none of them drawn on inside it since (their
// reports up to the stack's listing have come with its answer). 0 when the server refused it.
uint32_t XWindowComposer::seeThroughMask(const QRect &area, const QVector<TopWindow> &windows)
{
    m_grabber.readEvents();
    if (m_mask.picture && m_mask.reusable && m_mask.area == area && m_mask.windows == windows)
        return m_mask.picture;
    releaseMask();
    // Followed before their pixels are read: whatever they draw after it is reported.
    const bool followed = followDrawing(windows);
    bool complete = false;
    m_mask.picture = makeSeeThroughMask(area, windows, &complete);
    m_mask.area = area;
    m_mask.windows = windows;
    m_mask.reusable = m_mask.picture && complete && followed;
    return m_mask.picture;
}

// The mask made anew; complete when every window's pixels could be had.
uint32_t XWindowComposer::makeSeeThroughMask(const QRect &area, const QVector<TopWindow> &windows, bool *complete)
{
    *complete = true;
    xcb_connection_t *c = m_grabber.connection();
    const auto width = static_cast<uint16_t>(area.width());
    const auto height = static_cast<uint16_t>(area.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const xcb_render_picture_t mask = xcb_generate_id(c);
    xcb_create_pixmap(c, 8, pixmap, m_grabber.rootWindow(), width, height);
    xcb_generic_error_t *error
        = xcb_request_check(c, xcb_render_create_picture_checked(c, mask, pixmap, m_maskFormat, 0, nullptr));
    xcb_free_pixmap(c, pixmap);
    if (error) {
        free(error);
        return 0;
    }
    const xcb_render_color_t opaque = { 0, 0, 0, 0xffff };
    const xcb_rectangle_t whole = { 0, 0, width, height };
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, mask, opaque, 1, &whole);
    for (const TopWindow &window : windows) {
        const QRect part = (window.rect & area).translated(-area.topLeft());
        const xcb_pixmap_t content = xcb_generate_id(c);
        if (xcb_generic_error_t *failed
            = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window.id, content))) {
            // Nothing known of its pixels: nothing seen through it.
            free(failed);
            *complete = false;
            const xcb_render_color_t clear = { 0, 0, 0, 0 };
            const xcb_rectangle_t hidden = { static_cast<int16_t>(part.x()), static_cast<int16_t>(part.y()),
                static_cast<uint16_t>(part.width()), static_cast<uint16_t>(part.height()) };
            xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, mask, clear, 1, &hidden);
            continue;
        }
        const xcb_render_picture_t picture = xcb_generate_id(c);
        xcb_render_create_picture(c, picture, content, m_formats.value(window.visual).id, 0, nullptr);
        // OutReverse keeps the mask where the window is transparent: mask x (1 - window alpha).
        xcb_render_composite(c, XCB_RENDER_PICT_OP_OUT_REVERSE, picture, XCB_NONE, mask,
            part.x() + area.x() - window.rect.x(), part.y() + area.y() - window.rect.y(), 0, 0, part.x(), part.y(),
            part.width(), part.height());
        xcb_render_free_picture(c, picture);
        xcb_free_pixmap(c, content);
    }
    return mask;
}

// A damage object on each of the windows, reporting every drawing into it (raw rectangles, nothing
// to acknowledge); those of windows no longer among them go. False without DAMAGE: then nothing
// drawn would be known.
bool XWindowComposer::followDrawing(const QVector<TopWindow> &windows)
{
    if (!m_grabber.hasDamage()) {
        stopFollowing();
        return false;
    }
    xcb_connection_t *c = m_grabber.connection();
    QVector<FollowedWindow> followed;
    for (const TopWindow &window : windows) {
        FollowedWindow entry;
        entry.window = window.id;
        entry.origin = window.rect.topLeft() + QPoint(window.border, window.border);
        for (const FollowedWindow &known : qAsConst(m_followed)) {
            if (known.window == window.id)
                entry.damage = known.damage;
        }
        if (!entry.damage) {
            // A window that is gone already fails here unseen (the error is dropped with the
            // events); the next listing of the stack no longer has it.
            entry.damage = xcb_generate_id(c);
            xcb_damage_create(c, entry.damage, window.id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
        followed.append(entry);
    }
    for (const FollowedWindow &known : qAsConst(m_followed)) {
        const bool kept = std::any_of(followed.cbegin(), followed.cend(),
            [&](const FollowedWindow &entry) { return entry.damage == known.damage; });
        if (!kept)
            xcb_damage_destroy(c, known.damage);
    }
    m_followed = followed;
    return true;
}

// Drawing into a followed window (its own coordinates) spoils the mask only where the mask reads it.
void XWindowComposer::noteDrawing(uint32_t damage, const QRect &drawn)
{
    for (const FollowedWindow &followed : qAsConst(m_followed)) {
        if (followed.damage == damage) {
            if (drawn.translated(followed.origin).intersects(m_mask.area))
                m_mask.reusable = false;
            return;
        }
    }
}

void XWindowComposer::releaseMask()
{
    if (m_mask.picture && m_grabber.connection())
        xcb_render_free_picture(m_grabber.connection(), m_mask.picture);
    m_mask = SeeThroughMask();
}

void XWindowComposer::stopFollowing()
{
    if (m_grabber.connection()) {
        for (const FollowedWindow &followed : qAsConst(m_followed))
            xcb_damage_destroy(m_grabber.connection(), followed.damage);
    }
    m_followed.clear();
}

// Whether the desktop seen so far is one plain colour (a root colour, a compositor's fill), and
// which: points spread over the seen parts are read from what was remembered, again only when more
// of the desktop has been seen. A few may fall on the opaque pixels of a window that was looked
// through (a frame's border), never seen, so two in three agreeing make the colour.
bool XWindowComposer::plainDesktopColour(QRgb *colour)
{
    if (m_seen.isEmpty())
        return false;
    if (m_seen != m_sampledSeen) {
        m_sampledSeen = m_seen;
        m_plain = false;
        QVector<QPoint> points;
        for (const QRect &part : m_seen) {
            const QPoint quarter(part.width() / 4, part.height() / 4);
            points << part.center() << part.topLeft() + quarter << part.bottomRight() - quarter;
        }
        constexpr int kSamples = 15;
        const int step = std::max(1, int(points.size()) / kSamples);
        // All asked at once: one round trip.
        xcb_connection_t *c = m_grabber.connection();
        QVector<xcb_get_image_cookie_t> cookies;
        for (int i = 0; i < points.size(); i += step) {
            cookies.append(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_backdrop, static_cast<int16_t>(points[i].x()),
                static_cast<int16_t>(points[i].y()), 1, 1, ~0u));
        }
        QHash<QRgb, int> votes;
        int cast = 0;
        for (const xcb_get_image_cookie_t &cookie : cookies) {
            auto pixel = xcbReply(xcb_get_image_reply(c, cookie, nullptr));
            if (!pixel || xcb_get_image_data_length(pixel.get()) < 4)
                continue;
            quint32 value = 0;
            memcpy(&value, xcb_get_image_data(pixel.get()), sizeof value);
            ++votes[value | 0xff000000];
            ++cast;
        }
        for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
            if (it.value() * 3 >= cast * 2) {
                m_plain = true;
                m_plainColour = it.key();
            }
        }
    }
    *colour = m_plainColour;
    return m_plain;
}

// What the screen shows behind the windows. Where no window covers the area, or only windows with
// an alpha channel (the program's own frames and full-screen layers, left out or not), the screen
// itself is read where those windows are transparent (whoever painted it: the server from the
// root's background, a compositor, a desktop program), and remembered. Under the windows: the published background
// pixmap, tiled from the screen's corner as compositors paint it; without one, what the screen showed there before;
// where nothing was seen, the desktop's colour when what was seen of it is one plain colour; else black.
void XWindowComposer::paintBackground(const QRect &area, const QVector<TopWindow> &stack)
{
    xcb_connection_t *c = m_grabber.connection();
    const auto width = static_cast<uint16_t>(area.width());
    const auto height = static_cast<uint16_t>(area.height());
    const xcb_rectangle_t whole = { 0, 0, width, height };

    QRegion uncovered(area);
    QVector<TopWindow> seeThrough;
    for (const TopWindow &window : stack) {
        if (!window.viewable || !window.rect.intersects(area))
            continue;
        if (m_formats.value(window.visual).hasAlpha && m_maskFormat)
            seeThrough.append(window);
        else
            uncovered -= window.rect;
    }
    // Through the windows with an alpha channel only where they are transparent: the pixels of the
    // left-out ones stay out, those of the others are painted over the background later.
    if (seeThrough.isEmpty()) {
        releaseMask();
        stopFollowing();
    }
    const uint32_t mask = seeThrough.isEmpty() ? 0 : seeThroughMask(area, seeThrough);
    if (!seeThrough.isEmpty() && !mask) {
        for (const TopWindow &window : seeThrough)
            uncovered -= window.rect;
    }
    const uint8_t op = mask ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC;
    const auto readScreen = [&](uint32_t destination, const QPoint &origin) {
        for (const QRect &part : uncovered) {
            xcb_render_composite(c, op, m_screenPicture, mask, destination, part.x(), part.y(), part.x() - area.x(),
                part.y() - area.y(), part.x() - origin.x(), part.y() - origin.y(), part.width(), part.height());
        }
    };

    // What is seen now is remembered first, so that the desktop's colour is known from the first
    // picture on.
    const bool remembering = ensureBackdrop();
    if (remembering) {
        readScreen(m_backdropPicture, QPoint(0, 0));
        const xcb_render_color_t seen = { 0, 0, 0, 0xffff };
        for (const QRect &part : uncovered) {
            if (mask) {
                xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, mask, XCB_NONE, m_backdropMaskPicture,
                    part.x() - area.x(), part.y() - area.y(), 0, 0, part.x(), part.y(), part.width(), part.height());
            } else {
                const xcb_rectangle_t mark = { static_cast<int16_t>(part.x()), static_cast<int16_t>(part.y()),
                    static_cast<uint16_t>(part.width()), static_cast<uint16_t>(part.height()) };
                xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, m_backdropMaskPicture, seen, 1, &mark);
            }
        }
        m_seen += uncovered;
    }

    const uint32_t background = backgroundPicture();
    QRgb plain = 0;
    const bool plainKnown = !background && remembering && plainDesktopColour(&plain);
    const auto channel = [](int value) { return static_cast<uint16_t>(value * 0x101); };
    const xcb_render_color_t fill = plainKnown
        ? xcb_render_color_t { channel(qRed(plain)), channel(qGreen(plain)), channel(qBlue(plain)), 0xffff }
        : xcb_render_color_t { 0, 0, 0, 0xffff };
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, m_targetPicture, fill, 1, &whole);
    if (background) {
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, background, XCB_NONE, m_targetPicture, area.x(), area.y(), 0, 0,
            0, 0, width, height);
        xcb_render_free_picture(c, background);
    } else if (remembering) {
        xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, m_backdropPicture, m_backdropMaskPicture, m_targetPicture,
            area.x(), area.y(), area.x(), area.y(), 0, 0, width, height);
    }
    readScreen(m_targetPicture, area.topLeft());
}

bool XWindowComposer::paintWindows(const QRect &area, const QVector<TopWindow> &windows)
{
    xcb_connection_t *c = m_grabber.connection();
    QVector<xcb_pixmap_t> pixmaps;
    QVector<xcb_void_cookie_t> cookies;
    for (const TopWindow &window : windows) {
        pixmaps.append(xcb_generate_id(c));
        cookies.append(xcb_composite_name_window_pixmap_checked(c, window.id, pixmaps.last()));
    }
    bool complete = true;
    for (int i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies[i])) {
            qWarning() << "Window composer: window" << Qt::hex << windows[i].id << "has no pixmap";
            free(error);
            pixmaps[i] = XCB_NONE;
            complete = false;
        }
    }
    for (int i = 0; complete && i < windows.size(); ++i) {
        const TopWindow &window = windows[i];
        const Format format = m_formats.value(window.visual);
        if (!format.id)
            continue;
        const QRect part = window.rect & area;
        const xcb_render_picture_t picture = xcb_generate_id(c);
        xcb_render_create_picture(c, picture, pixmaps[i], format.id, 0, nullptr);
        xcb_render_composite(c, format.hasAlpha ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC, picture, XCB_NONE,
            m_targetPicture, part.x() - window.rect.x(), part.y() - window.rect.y(), 0, 0, part.x() - area.x(),
            part.y() - area.y(), part.width(), part.height());
        xcb_render_free_picture(c, picture);
    }
    for (xcb_pixmap_t pixmap : pixmaps) {
        if (pixmap != XCB_NONE)
            xcb_free_pixmap(c, pixmap);
    }
    return complete;
}

QImage XWindowComposer::compose(const QRect &area, const QVector<WId> &excluded)
{
    const QRect target = area & screenRect();
    if (!m_initialised || target.isEmpty() || target != area)
        return QImage();
    // With nothing to leave out the composition is the screen itself: the server paints every
    // window there (a compositing manager, or our automatic redirection, sees to it).
    if (excluded.isEmpty())
        return m_grabber.grab(area, area.size());
    if (!ensureTarget(area.size()))
        return QImage();
    pictureKnownBackground();
    const QVector<TopWindow> stack = stackedWindows();
    QSet<uint32_t> tops;
    for (const TopWindow &window : stack)
        tops.insert(window.id);
    // Most callers already pass top-level windows; only the others need walking up.
    QVector<WId> nested;
    QSet<uint32_t> skipped;
    for (WId window : excluded) {
        if (tops.contains(static_cast<uint32_t>(window)))
            skipped.insert(static_cast<uint32_t>(window));
        else
            nested.append(window);
    }
    for (WId window : topLevelWindows(nested))
        skipped.insert(static_cast<uint32_t>(window));

    QVector<TopWindow> shown;
    for (const TopWindow &window : stack) {
        if (window.viewable && !skipped.contains(window.id) && window.rect.intersects(area))
            shown.append(window);
    }
    paintBackground(area, stack);
    const bool complete = paintWindows(area, shown);
    discardEvents();
    if (!complete)
        return QImage();
    return m_grabber.grabDrawable(m_target, QRect(QPoint(0, 0), area.size()));
}

// Errors of requests nobody waits for arrive as events; the grabber keeps the screen's changes.
void XWindowComposer::discardEvents()
{
    m_grabber.readEvents();
}
