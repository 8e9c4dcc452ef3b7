// Test fixtures for the capture tests: a private Xvfb (no window manager, no compositor) and solid
// windows that the X server paints itself from their background pixel, at exact places.
#pragma once

#include "common/TestSupport.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRgb>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

class PrivateXServer {
public:
    ~PrivateXServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Starts Xvfb with a 640 x 480 screen and the extra arguments; false when it did not come up.
    // The server never resets: a reset, which an X server makes whenever its last client leaves,
    // closes every connection, also one a program was just opening (a test that looks for a
    // window with a tool of its own would make the program it waits for fail to start).
    bool start(const QStringList &extraArgs)
    {
        m_process.start(QStringLiteral("Xvfb"),
            QStringList { "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-ac", "-noreset" }
                + extraArgs);
        if (!m_process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        const QByteArray number = m_process.readLine().trimmed();
        if (number.isEmpty())
            return false;
        m_display = ":" + number;
        return true;
    }

    const char *display() const { return m_display.constData(); }

private:
    QProcess m_process;
    QByteArray m_display;
};

// Unmanaged (override-redirect) windows filled with one colour by the server.
class SolidWindows {
public:
    explicit SolidWindows(const char *display = nullptr)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display, &screenNumber);
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_screen = screens.data;
    }
    ~SolidWindows()
    {
        for (uint32_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        xcb_disconnect(m_connection);
    }

    bool isConnected() const { return !xcb_connection_has_error(m_connection) && m_screen; }

    // A window of a 24-bit colour on the root (or inside parent, relative to it), mapped when asked.
    uint32_t add(const QRect &rect, QRgb colour, uint32_t parent = 0, bool map = true)
    {
        const uint32_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = { colour & 0xffffff, 1 };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, parent ? parent : m_screen->root,
            static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
            static_cast<uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (map)
            xcb_map_window(m_connection, window);
        m_windows.push_back(window);
        sync();
        return window;
    }

    // A window with an alpha channel (32 bits deep), wholly transparent, as the program's frames and
    // full-screen layers are; what it shows comes from opaque children (addOpaqueIn). 0 when the
    // server offers no such visual.
    uint32_t addSeeThrough(const QRect &rect)
    {
        const xcb_visualid_t visual = argbVisual();
        if (!visual)
            return 0;
        const uint32_t colormap = xcb_generate_id(m_connection);
        xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, colormap, m_screen->root, visual);
        const uint32_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = { 0, 0, 1, colormap };
        xcb_create_window(m_connection, 32, window, m_screen->root, static_cast<int16_t>(rect.x()),
            static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()),
            0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        xcb_map_window(m_connection, window);
        m_windows.push_back(window);
        sync();
        return window;
    }

    // An opaque part of a see-through window (relative to it): a child of the colour at full alpha.
    uint32_t addOpaqueIn(uint32_t parent, const QRect &rect, QRgb colour)
    {
        const uint32_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = { 0xff000000u | (colour & 0xffffff) };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, parent, static_cast<int16_t>(rect.x()),
            static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()),
            0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_connection, window);
        sync();
        return window;
    }

    // Moves and sizes the window (relative to its parent).
    void setGeometry(uint32_t window, const QRect &rect)
    {
        const uint32_t values[] = { static_cast<uint32_t>(rect.x()), static_cast<uint32_t>(rect.y()),
            static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()) };
        xcb_configure_window(m_connection, window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        sync();
    }

    void unmap(uint32_t window)
    {
        xcb_unmap_window(m_connection, window);
        sync();
    }

    // Makes the picture the desktop background as desktop programs (hsetroot, feh) do: the root's
    // background pixmap, shown at once, and published under both names compositors read.
    void setRootPicture(const QImage &picture)
    {
        const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
        const uint32_t pixmap = xcb_generate_id(m_connection);
        const uint32_t gc = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, m_screen->root_depth, pixmap, m_screen->root,
            static_cast<uint16_t>(pixels.width()), static_cast<uint16_t>(pixels.height()));
        xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
        // A few rows per request keep each within the core protocol's request size.
        constexpr int kRows = 16;
        for (int y = 0; y < pixels.height(); y += kRows) {
            const int rows = std::min(kRows, pixels.height() - y);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(pixels.width()),
                static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, m_screen->root_depth,
                static_cast<uint32_t>(pixels.bytesPerLine() * rows), pixels.constScanLine(y));
        }
        xcb_free_gc(m_connection, gc);
        xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(m_connection, 0, m_screen->root, 0, 0, 0, 0);
        for (const char *name : { "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" })
            setRootProperty(name, XCB_ATOM_PIXMAP, pixmap);
        m_rootPixmap = pixmap;
        sync();
    }

    // Frees the last picture set by setRootPicture, leaving it published, as when the program that
    // set it quit (the screen keeps showing it). Then a new one replaces it as hsetroot and feh do.
    void freeRootPicture()
    {
        xcb_free_pixmap(m_connection, m_rootPixmap);
        m_rootPixmap = 0;
        sync();
    }

    // Takes the published background away (both names).
    void unpublishRootPicture()
    {
        for (const char *name : { "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" })
            xcb_delete_property(m_connection, m_screen->root, atom(name));
        sync();
    }

    // Sets a 32-bit property of the root window.
    void setRootProperty(const char *name, uint32_t type, uint32_t value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_screen->root, atom(name), type, 32, 1, &value);
        sync();
    }

    // Whether a compositing manager holds the screen's selection.
    bool compositorRunning()
    {
        const char name[] = "_NET_WM_CM_S0";
        auto *atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        if (!atom)
            return false;
        auto *owner
            = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        const bool running = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
        return running;
    }

    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    uint32_t atom(const char *name)
    {
        auto *reply
            = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, strlen(name), name), nullptr);
        const uint32_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    xcb_visualid_t argbVisual() const
    {
        for (auto depth = xcb_screen_allowed_depths_iterator(m_screen); depth.rem; xcb_depth_next(&depth)) {
            if (depth.data->depth != 32)
                continue;
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                    return visual.data->visual_id;
            }
        }
        return 0;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
    std::vector<uint32_t> m_windows;
    uint32_t m_rootPixmap = 0; // the last picture set by setRootPicture
};

// The first pixel of the image that differs from the expected colours, as text; empty when all match.
inline QString firstMismatch(const QImage &image, const std::function<QRgb(int, int)> &expected)
{
    if (image.isNull())
        return QStringLiteral("null image");
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = expected(x, y) & 0xffffff;
            const QRgb got = image.pixel(x, y) & 0xffffff;
            if (want != got)
                return QStringLiteral("(%1,%2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 6, 16, QChar('0'))
                    .arg(want, 6, 16, QChar('0'));
        }
    }
    return QString();
}
