/*
 * Walks the X11 window tree downwards from the top-level windows. On each level firstMatch takes
 * the first listed window that passes the filters and covers the point, and that window's children
 * form the next level. The walk ends when no child matches, so the last match supplies the
 * rectangle. The window given to setExcludedWindow and the windows of this process are skipped on
 * each level.
 */
#include "ui/capture/CWindowFinder.h"

#include "platform/X11Windows.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QWndInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

qreal devicePixelRatio()
{
    // qGuiApp casts whatever application there is; a plain QCoreApplication has no screens.
    const QScreen *screen
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

CWindowFinder *CWindowFinder::instance()
{
    static CWindowFinder finder;
    return &finder;
}

bool CWindowFinder::isLargeEnough(const QRect &captureRect, const QRect &screen)
{
    const int left = qMax(captureRect.left(), screen.left());
    const int top = qMax(captureRect.top(), screen.top());
    const int right = qMin(captureRect.right(), screen.right() - 1);
    const int bottom = qMin(captureRect.bottom(), screen.bottom() - 1);
    // With a screen from 0 to 1919, right is at most 1918: a window starting at 1869 still shows
    // 50 pixels, one starting at 1870 fails.
    return right - left + 1 >= kMinimumVisible && bottom - top + 1 >= kMinimumVisible;
}

const X11WindowInfo *CWindowFinder::firstMatch(
    const QVector<X11WindowInfo> &windows, const QPoint &point, const QRect &screen, QRect *captureRect) const
{
    const quint32 ownProcess = x11OwnProcessId();
    const qreal ratio = devicePixelRatio();
    for (const X11WindowInfo &info : windows) {
        if (!info.viewable || info.inputOnly || info.window == m_excluded || info.processId == ownProcess)
            continue;
        const QRect rect = QWndInfo::captureRect(info, ratio);
        if (!rect.contains(point) || !isLargeEnough(rect, screen))
            continue;
        *captureRect = rect;
        return &info;
    }
    return nullptr;
}

QRect CWindowFinder::findWindowRectAt(int x, int y)
{
    m_found = 0;
    const QPoint point(x, y);
    const QRect screen = getCurrentRecordScreenRect();
    QRect found;
    // Each level is read in one batch of requests; only the chain of matches goes deeper.
    QVector<X11WindowInfo> level = x11ReadWindowPlaces(x11TopLevelWindows());
    while (true) {
        QRect rect;
        const X11WindowInfo *match = firstMatch(level, point, screen, &rect);
        if (!match)
            break;
        m_found = match->window;
        found = rect;
        // match points into level, so its window is stored before this assignment replaces the
        // list.
        level = x11ReadWindowPlaces(x11ChildWindows(m_found));
    }
    return m_found ? found : QRect();
}
