// The screen capturers' common face: one picture of a screen rectangle or of a window's rectangle
// per call. Set up on the GUI thread before a recording; while it runs, only the capture thread
// grabs. Rectangles are device pixels, kept as QRect (left, top, right, bottom inclusive; the
// empty rectangle is 0, 0, -1, -1).
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QtGui/qwindowdefs.h>

class XScreenGrabber;

class QBaseCapturer : public QObject {
    Q_OBJECT
public:
    explicit QBaseCapturer(QObject *parent = nullptr);

    virtual bool init();
    virtual bool isReady() const;
    virtual bool setExcludeWindows(const QList<WId> &windows, bool applyNow);
    virtual void setIncludeWindows(const QList<WId> &windows);
    // A window (or a non-zero flag) makes the rectangle relative to the window's capture
    // rectangle; without one it is a screen rectangle.
    virtual bool setSource(WId window, int flag, int left, int top, int right, int bottom);
    virtual void setHideCursor(bool hide);
    virtual bool hideCursor() const;
    virtual QImage grab() = 0;
    // Follows what is drawn on the screen while on (a recording runs).
    virtual void watchChanges(bool on);
    // False only when the next grab would surely equal the last one: nothing was drawn in its
    // rectangle since. Every call starts a new period.
    virtual bool takeChanges();
    // The connection the capturer reads the screen on, where questions may be asked ahead (the
    // pointer, a grab); null without one.
    virtual XScreenGrabber *screenGrabber() { return nullptr; }
    // The rectangle the next grab would copy from the screen as it is shown, into a picture of its
    // own size, so that a grab asked on screenGrabber() stands for it; empty when grab() has more
    // to do (windows to leave out, a window to follow).
    virtual QRect plainGrabRect() { return QRect(); }
    // The window's rectangle on the screen without the frame's sides and bottom (title bar kept);
    // the desktop for no window.
    virtual QRect windowCaptureRect(WId window) = 0;

    void setScreenRect(int left, int top, int right, int bottom);
    QRect screenRect() const { return m_screenRect; }
    QRect sourceRect() const { return m_sourceRect; }
    bool isPrimaryScreenCapturer() const { return m_primaryScreenCapturer; }

protected:
    bool hasWindowSource() const { return m_window || m_flag; }

    WId m_window = 0;
    int m_flag = 0;
    QRect m_sourceRect;
    bool m_ready = false;
    QList<WId> m_excludeWindows;
    QList<WId> m_includeWindows;
    int m_hideCursor = 0;
    QRect m_screenRect;
    bool m_primaryScreenCapturer = false;
};

bool isSameRect(const QRect &first, const QRect &second);
// The primary screen as Qt reports it, in device pixels.
QRect primaryScreenRect();
