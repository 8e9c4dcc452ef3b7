/*
 * Works out the rectangle a recording grabs and keeps two versions of it: where it started and
 * where a followed window has taken it. setupWindowFilter() prepares the frame source in a fixed
 * order: screen, area, then the window lists, since the exclusion list depends on the area.
 * followWindow() later compares the window's present place with the stored edges and, on a change,
 * updates both them and the project settings. The start values stay untouched until compute() runs
 * again.
 */
#include "record/RecordCaptureArea.h"

#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "platform/X11Windows.h"
#include "record/FrameSource.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QWindowEnumerator.h"
#include "record/base/QWndInfo.h"

#include <QGuiApplication>

namespace {

qreal devicePixelRatio()
{
    // qGuiApp casts whatever application there is; a plain QCoreApplication has no screens.
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app ? app->devicePixelRatio() : 1.0;
}

} // namespace

RecordCaptureArea::RecordCaptureArea(FrameSource &source, QWindowEnumerator &windows)
    : m_source(source)
    , m_windows(windows)
{
}

void RecordCaptureArea::setFilterWindows(const QList<WId> &exclude, const QList<WId> &include)
{
    m_excludeWindows = exclude;
    m_includeWindows = include;
}

void RecordCaptureArea::compute(int mode)
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    const QRect screen = getCurrentRecordScreenRect();
    const qreal dpr = devicePixelRatio();
    const QPoint &position = settings->record.posRec;
    const QSize &size = settings->record.szRec;
    // The settings hold logical pixels relative to the recording screen, and the screen's origin
    // is added after scaling. Position 100 at ratio 2 on a screen starting at 1920 gives 100 * 2 +
    // 1920 = 2120.
    m_captureX = roundedInt(position.x() * dpr + screen.left());
    m_captureY = roundedInt(position.y() * dpr + screen.top());
    m_captureWidth = roundedInt(size.width() * dpr);
    m_captureHeight = roundedInt(size.height() * dpr);
    m_captureLeft = m_captureX;
    m_captureTop = m_captureY;
    // Right and bottom are the last pixels inside, as QRect's two-point constructor expects: left
    // 100 and width 200 give 299.
    m_captureRight = m_captureX + m_captureWidth - 1;
    m_captureBottom = m_captureY + m_captureHeight - 1;

    const QRect inWindow(QPoint(0, 0), QPoint(m_captureWidth - 1, m_captureHeight - 1));
    switch (mode) {
    case RecordModeScreen:
        m_source.setCaptureSource(
            0, QRect(QPoint(m_captureLeft, m_captureTop), QPoint(m_captureRight, m_captureBottom)));
        break;
    case RecordModeWindow:
        m_source.setCaptureSource(settings->record.windowInfo.window(), inWindow);
        break;
    case RecordModeGame:
        m_source.setCaptureSource(settings->record.gameWindowInfo.window(), inWindow);
        break;
    default:
        break;
    }
}

QList<WId> RecordCaptureArea::exclusionList() const
{
    QList<WId> windows = m_excludeWindows;
    if (m_excludeOwnOverlapping) {
        const QRect capture(
            QPoint(m_captureX, m_captureY), QPoint(m_captureX + m_captureWidth - 1, m_captureY + m_captureHeight - 1));
        // Tested against the start rectangle, not the place a followed window has moved to since.
        windows += m_windows.ownWindowsIntersecting(capture, QWindowEnumerator::SkipOwnProcess);
    }
    return windows;
}

bool RecordCaptureArea::setupWindowFilter(int mode)
{
    const QRect screen = getCurrentRecordScreenRect();
    m_source.setScreenRect(screen);
    compute(mode);

    // A failed screen check does not end the setup; the window lists still reach the source and
    // false is returned at the end. Screen mode needs the recording screen to be the primary one,
    // window and game mode only the area's top left corner on it.
    bool result = true;
    const QRect primary = getPrimaryScreenRect();
    if (mode == RecordModeScreen)
        result = screen == primary;
    else if (mode == RecordModeGame || mode == RecordModeWindow)
        result = primary.contains(QPoint(m_captureX, m_captureY));

    m_source.setIncludeWindows(m_includeWindows);
    const bool excluded = m_source.setExcludeWindows(exclusionList());
    return result && excluded;
}

RecordCaptureArea::Follow RecordCaptureArea::followWindow(WId window, QRect *area, QRect *moved)
{
    X11WindowInfo info;
    if (!window || !m_source.readWindow(window, &info) || info.minimized || !info.viewable)
        return Lost;
    const qreal dpr = devicePixelRatio();
    const QRect rect = QWndInfo::captureRect(info, dpr);
    const QRect screen = getCurrentRecordScreenRect();
    if (!rect.intersects(screen))
        return Lost;
    // Clipped to the screen, with right and bottom as exclusive ends.
    const int left = qMax(rect.left(), screen.left());
    const int top = qMax(rect.top(), screen.top());
    // A window reaching from 1800 to 1999 on a screen that ends at 1919 gives min(2000, 1920) =
    // 1920, so 120 pixels of width remain.
    const int right = qMin(rect.right() + 1, screen.right() + 1);
    const int bottom = qMin(rect.bottom() + 1, screen.bottom() + 1);
    const int x = roundedInt(left * dpr);
    const int y = roundedInt(top * dpr);
    const int w = roundedInt((right - left) * dpr);
    const int h = roundedInt((bottom - top) * dpr);
    *area = QRect(x, y, w, h);

    // On this return area is filled but moved is not; on Lost neither is written.
    if (x == m_captureLeft && y == m_captureTop && w == m_captureRight - m_captureLeft + 1
        && h == m_captureBottom - m_captureTop + 1)
        return Unmoved;
    m_captureLeft = x;
    m_captureTop = y;
    m_captureRight = x + w - 1;
    m_captureBottom = y + h - 1;
    // The recording area is kept in logical pixels relative to the recording screen, as the
    // capture rectangle is computed from it.
    *moved = QRect(int((x - screen.left()) / dpr), int((y - screen.top()) / dpr), int(w / dpr), int(h / dpr));
    // Written back so that a later compute() starts from the window's new place; without settings
    // the stored edges have still been updated.
    if (QProjectSetting *settings = currentProjectSetting()) {
        settings->record.posRec = moved->topLeft();
        settings->record.szRec = moved->size();
    }
    return Moved;
}
