/*
 * Walks the X top-level windows and reads each one afresh, so results reflect the moment of the
 * call. The enumerate method applies the filter flags, then fills a QWndInfo and applies
 * isRecordable to it, keeping its own set and handing out copies. The two intersecting searches
 * return only window ids and skip isRecordable, so tiny windows can appear there. Their rectangles
 * are compared after division by the primary screen's pixel ratio, so callers must pass logical
 * coordinates.
 */
#include "record/base/QWindowEnumerator.h"

#include "platform/X11Windows.h"
#include "record/base/QWndInfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The executable of this program: other running copies are never recording targets.
const QLatin1String kOwnExecutable("vidorra");

qreal devicePixelRatio()
{
    // qGuiApp casts whatever application there is; a plain QCoreApplication has no screens.
    const QScreen *screen
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

void appendOnce(QList<WId> &list, WId window)
{
    if (!list.contains(window))
        list.append(window);
}

} // namespace

QWindowEnumerator::QWindowEnumerator(QObject *parent)
    : QObject(parent)
{
}

QWindowEnumerator::~QWindowEnumerator()
{
    clearWindows();
}

void QWindowEnumerator::clearWindows()
{
    qDeleteAll(m_windows);
    m_windows.clear();
}

// The default mask 0xFB is 0xFF without SkipMinimized (0x04), so by default being minimised rules
// no window out.
bool QWindowEnumerator::passesFilter(const X11WindowInfo &info, int flags, quint32 ownProcessId)
{
    if (info.window == 0)
        return false;
    if ((flags & SkipDesktop) && info.desktopWindow)
        return false;
    // A process id of 0 does not count as a match, so this test keeps such a window.
    if ((flags & SkipOwnProcess) && info.processId != 0 && info.processId == ownProcessId)
        return false;
    if ((flags & SkipMinimized) && info.minimized)
        return false;
    // An iconic window is unmapped but still counts as shown, as a minimised one does.
    if ((flags & SkipInvisible) && !info.viewable && !info.minimized)
        return false;
    if ((flags & SkipClickThrough) && info.clickThrough)
        return false;
    if ((flags & SkipToolWindow) && info.toolWindow)
        return false;
    // X has no disabled top-level windows and no top-level child windows: those flags never hold.
    return true;
}

bool QWindowEnumerator::isRecordable(
    const QRect &rect, const QString &title, const QString &processName, bool desktopShell)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    // Only desktop and panel windows need a title; an ordinary window without one is not rejected
    // here.
    if (title.isEmpty() && desktopShell)
        return false;
    if (processName.compare(kOwnExecutable, Qt::CaseInsensitive) == 0)
        return false;
    // One side of 10 is enough: 200 x 5 is recordable, 9 x 9 is not.
    return rect.width() >= 10 || rect.height() >= 10;
}

QList<QWndInfo *> QWindowEnumerator::enumerate()
{
    clearWindows();
    const quint32 ownPid = x11OwnProcessId();
    for (WId window : x11TopLevelWindows()) {
        X11WindowInfo info;
        // A window that vanished during the walk is simply not listed.
        if (!x11ReadWindow(window, &info) || !passesFilter(info, m_filterFlags, ownPid))
            continue;
        auto *entry = new QWndInfo;
        entry->fillFrom(info);
        // The entry is filled first because the test needs its logical rectangle and its process
        // name.
        if (!isRecordable(entry->rect(), entry->title(), entry->processName(), info.desktopWindow || info.dockWindow)) {
            delete entry;
            continue;
        }
        m_windows.append(entry);
    }
    // The copies have no parent and outlive the next enumerate, which deletes the entries in
    // m_windows.
    QList<QWndInfo *> copies;
    copies.reserve(m_windows.size());
    for (const QWndInfo *entry : qAsConst(m_windows))
        copies.append(new QWndInfo(*entry));
    return copies;
}

QList<WId> QWindowEnumerator::windowsIntersecting(const QRect &rect) const
{
    QList<WId> result;
    const quint32 ownPid = x11OwnProcessId();
    const qreal ratio = devicePixelRatio();
    for (WId window : x11TopLevelWindows()) {
        X11WindowInfo info;
        if (x11ReadWindow(window, &info) && passesFilter(info, m_filterFlags, ownPid)
            && QWndInfo::captureRect(info, ratio).intersects(rect))
            appendOnce(result, window);
    }
    return result;
}

// Finds the windows that SkipOwnProcess removes from windowsIntersecting. The flags argument is
// tested for that bit alone; m_filterFlags plays no part, and hidden or minimised windows are left
// out in any case.
QList<WId> QWindowEnumerator::ownWindowsIntersecting(const QRect &rect, int flags) const
{
    QList<WId> result;
    if (!(flags & SkipOwnProcess))
        return result;
    const quint32 ownPid = x11OwnProcessId();
    const qreal ratio = devicePixelRatio();
    for (WId window : x11TopLevelWindows()) {
        X11WindowInfo info;
        if (x11ReadWindow(window, &info) && info.viewable && !info.minimized && info.processId == ownPid
            && QWndInfo::captureRect(info, ratio).intersects(rect))
            appendOnce(result, window);
    }
    return result;
}

void QWindowEnumerator::setThumbnailSize(int width, int height)
{
    m_thumbnailSize = QSize(width, height);
    // Rescales the picture already held instead of reading the file again; a negative width or
    // height makes the size invalid and leaves the picture alone.
    if (!m_defaultThumbnail.isNull() && m_thumbnailSize.isValid() && m_defaultThumbnail.size() != m_thumbnailSize)
        m_defaultThumbnail = m_defaultThumbnail.scaled(m_thumbnailSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void QWindowEnumerator::setDefaultThumbnail(const QString &path)
{
    m_defaultThumbnailPath = path;
    // A failed load leaves a null image, which the check below keeps from being scaled.
    m_defaultThumbnail.load(path);
    // The unset size (-1 x -1) leaves the picture as loaded.
    if (!m_defaultThumbnail.isNull() && m_thumbnailSize.isValid() && m_defaultThumbnail.size() != m_thumbnailSize)
        m_defaultThumbnail = m_defaultThumbnail.scaled(m_thumbnailSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
