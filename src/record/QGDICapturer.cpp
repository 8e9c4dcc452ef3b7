/*
 * Copies a screen or window rectangle as it is shown. Setting the source computes the rectangle
 * and the picture size once; grabbing reuses both for a screen source, but works the rectangle out
 * again for a window, which may have moved.
 */
#include "record/QGDICapturer.h"

QGDICapturer::QGDICapturer(QObject *parent)
    : QBaseCapturer(parent)
{
    m_ready = true;
    m_hideCursor = 1;
    m_primaryScreenCapturer = false;
    m_grabRect = m_screenRect;
}

bool QGDICapturer::setExcludeWindows(const QList<WId> &windows, bool applyNow)
{
    QBaseCapturer::setExcludeWindows(windows, applyNow);
    // The list is stored, but false tells the caller that these windows will still be in the
    // pictures.
    return false;
}

void QGDICapturer::setHideCursor(bool) { }

bool QGDICapturer::setSource(WId window, int flag, int left, int top, int right, int bottom)
{
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    if (window == m_window && flag == m_flag && isSameRect(rect, m_sourceRect))
        return true;
    QBaseCapturer::setSource(window, flag, left, top, right, bottom);
    m_grabRect = computeGrabRect();
    // An empty rectangle, such as a source wholly off the screen, leaves the earlier picture size
    // alone.
    if (!m_grabRect.isEmpty())
        m_imageSize = m_grabRect.size();
    return true;
}

QRect QGDICapturer::windowCaptureRect(WId window)
{
    return window ? m_grabber.windowCaptureRect(window) : m_grabber.screenRect();
}

QRect QGDICapturer::computeGrabRect()
{
    const QRect virtualScreen = m_grabber.screenRect();
    if (hasWindowSource()) {
        QRect window = windowCaptureRect(m_window);
        // The source is relative to the window: 10,10 to 109,59 in a window at 300,200 becomes
        // 310,210 to 409,259, then is clipped to the window.
        if (m_sourceRect.isValid())
            window &= m_sourceRect.translated(window.topLeft());
        return virtualScreen & window;
    }
    return m_sourceRect.isValid() ? virtualScreen & m_sourceRect : virtualScreen;
}

void QGDICapturer::watchChanges(bool on)
{
    m_grabber.watchChanges(on);
}

bool QGDICapturer::takeChanges()
{
    return m_grabber.takeChanges(m_grabRect);
}

QImage QGDICapturer::grab()
{
    if (m_grabRect.isEmpty() || !m_ready || m_imageSize.isEmpty())
        return QImage();
    if (hasWindowSource())
        m_grabRect = computeGrabRect();
    return m_grabber.grab(m_grabRect, m_imageSize);
}

QRect QGDICapturer::plainGrabRect()
{
    // A size mismatch means the grab would have to cut or pad, which a plain copy of the rectangle
    // cannot stand for.
    if (!m_ready || hasWindowSource() || m_grabRect.size() != m_imageSize)
        return QRect();
    return m_grabRect;
}
