// Tells when windows of this program that it takes off the screen have really left it: the X
// server has unmapped them (with their window manager's frames) and, when a compositing manager
// runs, the compositor has painted the screen again where they stood. A picture of the screen
// read after that shows what lies beneath them, not their last pixels.
#pragma once

#include <QRegion>
#include <QVector>
#include <QtGui/qwindowdefs.h>

#include <cstdint>

struct xcb_connection_t;

class X11WindowsGone {
public:
    // Follows those of the windows that show now. Make it before hiding them: what the server
    // does from then on is heard, in order, on a connection of its own.
    explicit X11WindowsGone(const QVector<WId> &windows);
    ~X11WindowsGone();
    X11WindowsGone(const X11WindowsGone &) = delete;
    X11WindowsGone &operator=(const X11WindowsGone &) = delete;

    // Once they were hidden: sends this program's waiting requests and returns true when every
    // followed window is unmapped and, with a compositor, the screen was painted again over each
    // one's place after it went. False when that was not seen within
    // timeoutMs, or without a display; true at once when none of the windows showed.
    bool wait(int timeoutMs);
    // Whether a compositing manager runs (it owns _NET_WM_CM_S<screen>), as asked at the start.
    bool compositorRuns() const { return m_compositor; }

private:
    struct Followed {
        uint32_t window = 0; // the top-level window
        bool mapped = true;
        QRegion unpainted; // its place, less what the compositor painted since it went
    };
    void handle(const uint8_t *event);
    bool gone() const;

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_compositor = false;
    QVector<Followed> m_followed;
};
