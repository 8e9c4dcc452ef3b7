#include "record/QMagCapturer.h"

#include <QDebug>

QMagCapturer::QMagCapturer(QObject *parent)
    : QBaseCapturer(parent)
{
    m_ready = true;
    m_primaryScreenCapturer = true;
    const QRect primary = primaryScreenRect();
    m_sourceRect = primary;
    m_grabRect = primary;
    m_lastWindowRect = primary;
    m_primaryRect = primary;
}

bool QMagCapturer::init()
{
    if (m_initialised)
        return true;
    if (!m_composer.init()) {
        qWarning() << "Failed to initialize the window-excluding capturer.";
        return false;
    }
    m_shellWindows = m_composer.shellWindows();
    m_initialised = true;
    return true;
}

bool QMagCapturer::isReady() const
{
    return m_initialised && m_ready;
}

bool QMagCapturer::setExcludeWindows(const QList<WId> &windows, bool applyNow)
{
    QBaseCapturer::setExcludeWindows(windows, applyNow);
    // Leaving windows out cannot fail ahead of a grab: the composition is done per picture.
    return applyNow ? m_initialised : true;
}

bool QMagCapturer::setSource(WId window, int flag, int left, int top, int right, int bottom)
{
    const QRect rect(QPoint(left, top), QPoint(right, bottom));
    if (window == m_window && flag == m_flag && isSameRect(rect, m_sourceRect)
        && isSameRect(m_grabRect, m_lastWindowRect))
        return true;
    QBaseCapturer::setSource(window, flag, left, top, right, bottom);
    m_primaryRect = primaryScreenRect();
    updateGrabRect(true);
    m_ready = !m_grabRect.isEmpty() && m_screenRect.contains(m_grabRect);
    return m_ready;
}

QRect QMagCapturer::windowCaptureRect(WId window)
{
    return window ? m_composer.windowCaptureRect(window) : m_composer.screenRect();
}

// Serves only a recording screen that is the primary screen.
void QMagCapturer::updateGrabRect(bool force)
{
    const QRect primary = m_primaryRect;
    if (!isSameRect(m_screenRect, primary)) {
        m_grabRect = QRect();
        return;
    }
    QRect grabRect;
    if (hasWindowSource()) {
        QRect window = windowCaptureRect(m_window);
        if (m_sourceRect.isValid())
            window &= m_sourceRect.translated(window.topLeft());
        grabRect = primary & window;
    } else {
        grabRect = m_sourceRect.isValid() ? primary & m_sourceRect : primary;
    }
    if ((!force && grabRect == m_grabRect) || grabRect.isEmpty()) {
        m_grabRect = grabRect;
        return;
    }
    m_grabRect = grabRect;
    m_lastWindowRect = grabRect;
}

QVector<WId> QMagCapturer::filterList()
{
    // Everything is compared as top-level windows, the unit the composition leaves out.
    QVector<WId> asked = m_excludeWindows.toVector();
    const int excludeCount = asked.size();
    asked += m_includeWindows.toVector();
    asked.append(m_window);
    const QVector<WId> tops = m_composer.topLevelWindows(asked);

    QVector<WId> list;
    for (int i = 0; i < excludeCount; ++i) {
        if (tops[i])
            list.append(tops[i]);
    }
    if (hasWindowSource()) {
        for (WId shell : m_shellWindows) {
            if (shell && !list.contains(shell))
                list.append(shell);
        }
        const WId source = tops.last();
        for (WId window : m_composer.windowsIntersecting(m_grabRect)) {
            if (window != source && !list.contains(window))
                list.append(window);
        }
    }
    for (int i = excludeCount; i < tops.size() - 1; ++i)
        list.removeAll(tops[i]);
    if (list.size() > kMaxFilterWindows)
        list.remove(0, list.size() - kMaxFilterWindows);
    return list;
}

void QMagCapturer::watchChanges(bool on)
{
    m_composer.grabber().watchChanges(on);
}

bool QMagCapturer::takeChanges()
{
    // A window left out may change under the ones it hides without anything drawn on the screen.
    const bool changed = m_composer.grabber().takeChanges(m_grabRect);
    return changed || !m_lastGrabPlain;
}

QImage QMagCapturer::grab()
{
    if (!m_initialised || !m_ready || m_grabRect.isEmpty())
        return QImage();
    if (hasWindowSource()) {
        updateGrabRect(false);
        if (m_grabRect.isEmpty())
            return QImage();
    }
    const QVector<WId> excluded = filterList();
    m_lastGrabPlain = excluded.isEmpty();
    QImage image = m_composer.compose(m_grabRect, excluded);
    // A window closing between the listing and the composition fails one attempt; a second
    // failure means the windows' pixmaps cannot be had and the plain capturer must take over.
    if (image.isNull())
        image = m_composer.compose(m_grabRect, filterList());
    if (image.isNull()) {
        qWarning() << "Composing the windows failed; the window-excluding capturer is not ready.";
        m_ready = false;
    }
    return image;
}

// With no window to leave out the composition is the screen itself.
QRect QMagCapturer::plainGrabRect()
{
    if (!m_initialised || !m_ready || m_grabRect.isEmpty() || hasWindowSource() || !filterList().isEmpty())
        return QRect();
    // The caller grabs it: the screen as shown.
    m_lastGrabPlain = true;
    return m_grabRect;
}
