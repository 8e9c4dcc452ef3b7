// Composes a screen area from the top-level windows' own pixmaps (XComposite and XRender), bottom
// window first, so that chosen windows can be left out. Behind the windows lies what the screen
// shows where no window is: read from the screen itself wherever the desktop shows, also through
// the see-through parts of windows with an alpha channel (frames and layers over the whole
// screen), and under the windows taken from the desktop's published background pixmap, else
// from what the screen showed there before, else from the desktop's colour when the desktop seen
// so far is one plain colour (a compositor's own painting or the root's background colour cannot
// be asked for).
// Works with or without a compositing manager: when none is running it redirects the windows itself
// (automatic mode, so the screen still shows them).
// Where the windows with an alpha channel let the screen through is worked out once and kept from
// picture to picture while the same ones lie over the same area, unmoved and not drawn on there
// (XDamage tells), so a recording asks the server nothing more about them per picture. Likewise the
// published background is asked again only after the root reported a change of its names.
#pragma once

#include "platform/XScreenGrabber.h"

#include <QHash>
#include <QRegion>
#include <QVector>

class XWindowComposer {
public:
    explicit XWindowComposer(const char *displayName = nullptr);
    ~XWindowComposer();
    XWindowComposer(const XWindowComposer &) = delete;
    XWindowComposer &operator=(const XWindowComposer &) = delete;

    // False, with a debug line, when the display, XComposite (0.2) or XRender is missing.
    bool init();

    // The area (root coordinates, inside the screen) composed from every mapped top-level window
    // except those that hold one of the excluded windows. Null when a window's pixmap is missing or
    // the server refused a step.
    QImage compose(const QRect &area, const QVector<WId> &excluded);

    // Each window's top-level window (the child of the root holding it, e.g. its frame), in order;
    // 0 for a window that no longer exists.
    QVector<WId> topLevelWindows(const QVector<WId> &windows);
    // The mapped top-level windows that meet the rectangle, bottom first.
    QVector<WId> windowsIntersecting(const QRect &rect);
    // The desktop's own windows (EWMH desktop and dock types), as top-level windows.
    QVector<WId> shellWindows();

    QRect screenRect() const { return m_grabber.screenRect(); }
    // The screen's changes, as XScreenGrabber follows them.
    XScreenGrabber &grabber() { return m_grabber; }
    QRect windowCaptureRect(WId window) { return m_grabber.windowCaptureRect(window); }

private:
    struct TopWindow {
        uint32_t id = 0;
        QRect rect; // outer rectangle, border included
        int border = 0;
        uint32_t visual = 0;
        bool viewable = false;
        bool operator==(const TopWindow &other) const
        {
            return id == other.id && rect == other.rect && border == other.border && visual == other.visual
                && viewable == other.viewable;
        }
    };
    // The see-through mask of the last picture and what it was made of.
    struct SeeThroughMask {
        QRect area;
        QVector<TopWindow> windows;
        uint32_t picture = 0;
        // Made whole with every window followed for drawing, and none drawn on inside the area since.
        bool reusable = false;
    };
    // A window with an alpha channel whose drawing is followed, and where its pixels begin.
    struct FollowedWindow {
        uint32_t window = 0;
        uint32_t damage = 0;
        QPoint origin; // root coordinates
    };
    struct Format {
        uint32_t id = 0;
        bool hasAlpha = false;
    };

    bool findPictureFormats();
    bool redirectWhenNoCompositor();
    QVector<TopWindow> stackedWindows();
    bool ensureTarget(const QSize &size);
    void releaseTarget();
    void paintBackground(const QRect &area, const QVector<TopWindow> &stack);
    uint32_t seeThroughMask(const QRect &area, const QVector<TopWindow> &windows);
    uint32_t makeSeeThroughMask(const QRect &area, const QVector<TopWindow> &windows, bool *complete);
    bool followDrawing(const QVector<TopWindow> &windows);
    void noteDrawing(uint32_t damage, const QRect &drawn);
    void releaseMask();
    void stopFollowing();
    bool plainDesktopColour(QRgb *colour);
    void watchBackground();
    void pictureKnownBackground();
    uint32_t backgroundPicture();
    bool ensureBackdrop();
    void releaseBackdrop();
    bool paintWindows(const QRect &area, const QVector<TopWindow> &windows);
    void discardEvents();

    XScreenGrabber m_grabber;
    bool m_initialised = false;
    QHash<uint32_t, Format> m_formats; // by visual
    uint32_t m_rootFormat = 0;
    uint32_t m_rootPixmapAtoms[2] = {};
    // The published background as last asked, kept while the root tells this connection of every
    // change of its properties; known no more once one of the two names changes or the server
    // refused a picture of it (the pixmap freed under an unchanged name).
    bool m_backgroundWatched = false;
    bool m_backgroundKnown = false;
    uint32_t m_background = 0;
    uint32_t m_backgroundPicture = 0; // of m_background, made for the picture under way
    unsigned int m_backgroundUse = 0; // the request making it
    uint32_t m_maskFormat = 0; // 8-bit alpha
    uint32_t m_screenPicture = 0; // the root window with what its children show
    // What the screen showed behind the windows, with an alpha mask of the pixels seen.
    uint32_t m_backdrop = 0;
    uint32_t m_backdropPicture = 0;
    uint32_t m_backdropMask = 0;
    uint32_t m_backdropMaskPicture = 0;
    QSize m_backdropSize;
    QRegion m_seen; // the parts of the backdrop read from the screen (root coordinates)
    QRegion m_sampledSeen; // m_seen when the desktop's colour was last sampled
    bool m_plain = false; // the desktop seen at m_sampledSeen is one colour: m_plainColour
    QRgb m_plainColour = 0;
    uint32_t m_target = 0;
    uint32_t m_targetPicture = 0;
    QSize m_targetSize;
    SeeThroughMask m_mask;
    QVector<FollowedWindow> m_followed;
};
