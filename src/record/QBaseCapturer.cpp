/*
 * Supplies the defaults the capturer back-ends build on: the setters store what they are given for
 * subclasses to read, and the change-watching pair does no tracking. A back-end overrides what it
 * can really do and must supply grabbing itself. The free functions at the end compare rectangles
 * and turn the primary screen's logical geometry into device pixels.
 */
#include "record/QBaseCapturer.h"

#include <QGuiApplication>
#include <QScreen>

QBaseCapturer::QBaseCapturer(QObject *parent)
    : QObject(parent)
    , m_screenRect(primaryScreenRect())
{
}

bool QBaseCapturer::init()
{
    return true;
}

bool QBaseCapturer::isReady() const
{
    return m_ready;
}

bool QBaseCapturer::setExcludeWindows(const QList<WId> &windows, bool applyNow)
{
    m_excludeWindows = windows;
    return true;
}

void QBaseCapturer::setIncludeWindows(const QList<WId> &windows)
{
    m_includeWindows = windows;
}

bool QBaseCapturer::setSource(WId window, int flag, int left, int top, int right, int bottom)
{
    m_window = window;
    m_flag = flag;
    // Both corners are inclusive: left 0 and right 1919 make a width of 1920.
    m_sourceRect = QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}

void QBaseCapturer::watchChanges(bool) { }

bool QBaseCapturer::takeChanges()
{
    // With no tracking here, true is the answer that keeps a caller from skipping a grab that
    // might differ.
    return true;
}

void QBaseCapturer::setHideCursor(bool hide)
{
    m_hideCursor = hide;
}

bool QBaseCapturer::hideCursor() const
{
    return m_hideCursor;
}

void QBaseCapturer::setScreenRect(int left, int top, int right, int bottom)
{
    m_screenRect = QRect(QPoint(left, top), QPoint(right, bottom));
}

bool isSameRect(const QRect &first, const QRect &second)
{
    return first.left() == second.left() && first.top() == second.top() && first.right() == second.right()
        && first.bottom() == second.bottom();
}

QRect primaryScreenRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    const qreal ratio = screen->devicePixelRatio();
    const QRect logical = screen->geometry();
    // Adding a half before the cast rounds non-negative values to the nearest pixel: at ratio 1.25
    // a width of 1537 is 1921.25 and becomes 1921.
    const auto device = [ratio](int value) { return static_cast<int>(value * ratio + 0.5); };
    return QRect(device(logical.x()), device(logical.y()), device(logical.width()), device(logical.height()));
}
