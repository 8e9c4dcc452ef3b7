/*
 * Holds a snapshot of one X window, taken by fillFrom from values x11ReadWindow has read, and can
 * show a thumbnail of it. Rectangles are converted from device to logical pixels with the primary
 * screen's ratio. For a thumbnail, registerThumbnail creates a hidden label in the caller's
 * widget, a call to updateThumbnail grabs and scales one picture into it, and unregisterThumbnail
 * deletes it. The label belongs to one object only: neither copying nor assign carries it over.
 */
#include "record/base/QWndInfo.h"

#include "app/base/GlobalHelpers.h"
#include "platform/X11Windows.h"
#include "platform/XScreenGrabber.h"

#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>

namespace {

const int kSmallIconSize = 16;

qreal primaryDevicePixelRatio()
{
    // qGuiApp casts whatever application there is; a plain QCoreApplication has no screens.
    const QScreen *screen
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Adding 0.5 before the cut to int rounds a positive length to the nearest pixel: 101 at a ratio
// of 2.0 is 50.5, then 51.0, giving 51.
int toLogical(int devicePixels, qreal ratio)
{
    return int(devicePixels / ratio + 0.5);
}

QPixmap smallIcon(WId window)
{
    const QImage image = x11WindowIcon(window, kSmallIconSize);
    if (!image.isNull())
        return QPixmap::fromImage(
            image.scaled(kSmallIconSize, kSmallIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Windows that publish no icon show the desktop's generic program icon.
    return QIcon::fromTheme(QStringLiteral("application-x-executable")).pixmap(kSmallIconSize);
}

} // namespace

QWndInfo::QWndInfo(QObject *parent)
    : QObject(parent)
{
}

// The thumbnail members are not copied, since two owners would both delete the same label. The
// copy also has no parent, so whoever makes it must delete it.
QWndInfo::QWndInfo(const QWndInfo &other)
    : QObject(nullptr)
    , m_window(other.m_window)
    , m_processId(other.m_processId)
    , m_showState(other.m_showState)
    , m_className(other.m_className)
    , m_title(other.m_title)
    , m_rect(other.m_rect)
    , m_icon(other.m_icon)
    , m_image(other.m_image)
    , m_processName(other.m_processName)
{
}

QWndInfo::~QWndInfo()
{
    unregisterThumbnail();
}

void QWndInfo::assign(const QWndInfo &other)
{
    // Without this test, assigning an object to itself would delete its own thumbnail label.
    if (&other == this)
        return;
    unregisterThumbnail();
    m_window = other.m_window;
    m_processId = other.m_processId;
    m_showState = other.m_showState;
    m_className = other.m_className;
    m_title = other.m_title;
    m_rect = other.m_rect;
    m_icon = other.m_icon;
    m_image = other.m_image;
    m_processName = other.m_processName;
}

QRect QWndInfo::captureRect(const X11WindowInfo &info, qreal devicePixelRatio)
{
    const QRect device = x11CaptureRect(info.clientRect, info.frameExtents);
    // A ratio of zero or less cannot be divided by sensibly, so it counts as 1.0.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return QRect(toLogical(device.left(), ratio), toLogical(device.top(), ratio), toLogical(device.width(), ratio),
        toLogical(device.height(), ratio));
}

QRect getWindowCaptureRect(WId window)
{
    X11WindowInfo info;
    if (!window || !x11ReadWindow(window, &info))
        return QRect();
    return QWndInfo::captureRect(info, primaryDevicePixelRatio());
}

void QWndInfo::fillFrom(const X11WindowInfo &info)
{
    m_window = info.window;
    m_title = info.title;
    m_className = info.className;
    m_rect = captureRect(info, primaryDevicePixelRatio());
    m_showState = info.minimized ? ShowMinimized : ShowNormal;
    m_processId = info.processId;
    m_processName = processExecutableName(info.processId);
    m_icon = smallIcon(info.window);
}

bool QWndInfo::fillFromWindow(WId window)
{
    X11WindowInfo info;
    if (!x11ReadWindow(window, &info))
        return false;
    fillFrom(info);
    return true;
}

// Refreshes only the rectangle and show state, without looking up the icon and process name again;
// on failure the old values stay.
bool QWndInfo::readRect()
{
    X11WindowInfo info;
    if (!x11ReadWindow(m_window, &info))
        return false;
    m_rect = captureRect(info, primaryDevicePixelRatio());
    m_showState = info.minimized ? ShowMinimized : ShowNormal;
    return true;
}

QLabel *QWndInfo::thumbnailView() const
{
    return m_thumbnailView.data();
}

bool QWndInfo::registerThumbnail(QWidget *widget)
{
    if (!widget)
        return false;
    if (m_thumbnailRegistered) {
        qDebug() << "Has been registed!";
        return false;
    }
    X11WindowInfo info;
    if (!x11ReadWindow(m_window, &info)) {
        qDebug() << "window thumbnail: the window is gone";
        return false;
    }
    if (info.clientRect.width() <= 0 || info.clientRect.height() <= 0) {
        qDebug() << "window thumbnail: source size <= 0";
        return false;
    }
    // An unmapped window (minimised, on another desktop) has no picture on X to show.
    if (!info.viewable || info.minimized) {
        qDebug() << "window thumbnail: the window is not viewable";
        return false;
    }
    // This size, in device pixels, is what updateThumbnail later passes to the fit and to the
    // shared-memory grab; a resize of the window counts only after registering again.
    m_thumbnailSourceSize = info.clientRect.size();
    auto *view = new QLabel(widget);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->hide();
    m_thumbnailView = view;
    m_thumbnailRegistered = true;
    return true;
}

namespace {

// The picker grabs a dozen windows a second: through shared memory the server writes the
// pixels straight into a reused segment, instead of sending them down the socket.
XScreenGrabber *thumbnailGrabber()
{
    // Created on the first grab and then kept, so later grabs reuse the same object. Returning
    // null while it is not connected sends grabForThumbnail to x11GrabWindow.
    static XScreenGrabber *grabber = new XScreenGrabber;
    return grabber->isConnected() ? grabber : nullptr;
}

QImage grabForThumbnail(WId window, const QSize &size)
{
    if (XScreenGrabber *grabber = thumbnailGrabber()) {
        const QImage picture = grabber->grabDrawable(uint32_t(window), QRect(QPoint(0, 0), size));
        if (!picture.isNull())
            return picture;
    }
    return x11GrabWindow(window);
}

// A cheap halving pass first, then a smooth pass from at most twice the target: nearly the
// smooth result at a fraction of its cost for a large window.
QImage scaleForThumbnail(const QImage &picture, const QSize &target)
{
    QImage source = picture;
    // Both sides must exceed twice the target: for 200 x 100, a 1920 x 1080 picture first becomes
    // 400 x 200, while a 1920 x 200 one goes straight to the smooth pass.
    if (source.width() > target.width() * 2 && source.height() > target.height() * 2)
        source = source.scaled(target * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

bool QWndInfo::updateThumbnail(int left, int top, int right, int bottom)
{
    // The label is a child of the caller's widget and is deleted with it, so the flag alone does
    // not prove that it still exists.
    if (!m_thumbnailRegistered || !m_thumbnailView)
        return false;
    const QRect target = fitSizeInRect(
        QRect(left, top, right - left, bottom - top), m_thumbnailSourceSize.width(), m_thumbnailSourceSize.height());
    if (target.isEmpty())
        return false;
    const QImage picture = grabForThumbnail(m_window, m_thumbnailSourceSize);
    if (picture.isNull())
        return false;
    // Failures up to here return before the label is touched, so it keeps its last picture.
    m_thumbnailView->setGeometry(target);
    m_thumbnailView->setPixmap(QPixmap::fromImage(scaleForThumbnail(picture, target.size())));
    m_thumbnailView->show();
    return true;
}

void QWndInfo::unregisterThumbnail()
{
    // Deleting null does nothing, so the destructor and assign may call this with no thumbnail
    // registered.
    delete m_thumbnailView.data();
    m_thumbnailView.clear();
    m_thumbnailRegistered = false;
    m_thumbnailSourceSize = QSize(-1, -1);
}
