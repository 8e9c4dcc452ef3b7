/*
 * Builds the monitor list in two passes: a collector copies what x11Monitors reports, then refresh
 * turns each record into a heap-allocated MonitorInfo and overlays the geometry and scale of the
 * Qt screen with the same name. The connected screen changes end in OnDesktopGeometryChanged,
 * which rebuilds the list before emitting emitMonitorChanged, so receivers read the new one. A
 * rebuild deletes the old entries, so pointers from getMonitorList must not be kept across it. The
 * constructor only connects signals; the list stays empty until a refresh.
 */
#include "record/base/QMultiMonitorEnumerator.h"

#include "platform/X11Monitors.h"

#include <QGuiApplication>
#include <QScreen>

void CMultiMonitorEnumerator::enumerate()
{
    m_records.clear();
    m_primarySeen = false;
    for (const X11Monitor &monitor : x11Monitors()) {
        if (!addMonitor(monitor))
            break;
    }
}

bool CMultiMonitorEnumerator::addMonitor(const X11Monitor &monitor)
{
    // Checked before appending: with 63 kept the next monitor can still be taken, with 64 it is
    // refused and enumerate stops.
    if (m_records.size() >= kMaxMonitors)
        return false;
    if (monitor.primary) {
        if (m_primarySeen) {
            m_primarySeen = false;
            return false;
        }
        m_primarySeen = true;
    }
    MonitorRecord record;
    record.monitorRect = monitor.geometry;
    record.primary = monitor.primary;
    record.deviceName = monitor.deviceName;
    record.hardwareId = monitor.hardwareId;
    record.adapterDescription = monitor.adapterName;
    m_records.append(record);
    return true;
}

QMultiMonitorEnumerator::QMultiMonitorEnumerator(QObject *parent)
    : QObject(parent)
{
    // qGuiApp casts whatever application there is; a plain QCoreApplication has no screens.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, &QMultiMonitorEnumerator::OnScreenChanged);
    connect(app, &QGuiApplication::screenRemoved, this, &QMultiMonitorEnumerator::OnScreenChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QMultiMonitorEnumerator::OnScreenChanged);
    // A screen's own geometry change stands for the desktop being resized.
    connect(app, &QGuiApplication::screenAdded, this, &QMultiMonitorEnumerator::watchScreen);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        watchScreen(screen);
}

QMultiMonitorEnumerator::~QMultiMonitorEnumerator()
{
    ReleaseInfo();
}

void QMultiMonitorEnumerator::watchScreen(QScreen *screen)
{
    // Passing this as the context ends the connection with the enumerator; the lambda drops the
    // QRect the signal carries.
    connect(screen, &QScreen::geometryChanged, this, [this] { OnDesktopGeometryChanged(); });
}

void QMultiMonitorEnumerator::refresh()
{
    ReleaseInfo();
    const QList<QScreen *> screens = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::screens()
        : QList<QScreen *>();
    CMultiMonitorEnumerator collector;
    collector.enumerate();
    for (const MonitorRecord &record : collector.records()) {
        auto *info = new MonitorInfo;
        info->name = record.deviceName;
        info->rect = record.monitorRect;
        info->primary = record.primary;
        // A monitor without a matching Qt screen keeps its RandR rectangle and the default ratio
        // of 1.0; without a QGuiApplication that holds for all of them.
        for (const QScreen *screen : screens) {
            if (screen->name() == record.deviceName) {
                info->rect = screen->geometry();
                info->devicePixelRatio = screen->devicePixelRatio();
                break;
            }
        }
        m_monitors.append(info);
    }
}

void QMultiMonitorEnumerator::OnDesktopGeometryChanged(int)
{
    OnDesktopGeometryChanged();
}

void QMultiMonitorEnumerator::OnDesktopGeometryChanged()
{
    refresh();
    emit emitMonitorChanged();
}

void QMultiMonitorEnumerator::OnScreenChanged(QScreen *)
{
    OnDesktopGeometryChanged();
}

void QMultiMonitorEnumerator::ReleaseInfo()
{
    // qDeleteAll frees the entries but leaves the pointers in the list, so it must be cleared too.
    qDeleteAll(m_monitors);
    m_monitors.clear();
}
