#include "app/base/GlobalHelpers.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "platform/PowerControl.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <ctime>
#include <unistd.h>

QString formatFileSize(quint64 bytes)
{
    if (bytes > 1073741824ULL)
        return QString::asprintf("%.2f GB", double(bytes) / 1073741824.0);
    if (bytes > 1048576ULL)
        return QString::asprintf("%.2f MB", double(bytes) / 1048576.0);
    if (bytes > 1024ULL)
        return QString::asprintf("%.2f KB", double(bytes) / 1024.0);
    return QString::asprintf("%d B", int(bytes));
}

QString resolutionText(int width, int height)
{
    return QStringLiteral("%1*%2").arg(width).arg(height);
}

QString sizeToText(int width, int height)
{
    return resolutionText(width, height);
}

QString msecsToClockText(qint64 msecs)
{
    const qint64 s = static_cast<qint64>(double(msecs) / 1000.0);
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    const qint64 seconds = s % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

qint64 timeToMsecs(const QTime &time)
{
    return (qint64(time.hour()) * 3600 + time.minute() * 60 + time.second()) * 1000 + time.msec();
}

QTime msecsToTime(qint64 msecs)
{
    const qint64 s = msecs / 1000;
    return QTime(int((s / 3600) % 24), int((s / 60) % 60), int(s % 60), int(msecs % 1000));
}

qint64 clockMicroseconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void sleepMicroseconds(qint64 usecs)
{
    const qint64 ms = usecs / 1000;
    if (ms <= 0)
        return;
    struct timespec ts {
        time_t(ms / 1000), long((ms % 1000) * 1000000)
    };
    while (nanosleep(&ts, &ts) != 0) { }
}

namespace {
// Integer division rounded to nearest, halves up, for non-negative operands.
int roundedDiv(qint64 numerator, qint64 denominator)
{
    return int((2 * numerator + denominator) / (2 * denominator));
}
} // namespace

QRect fitSizeInRect(const QRect &bounds, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QRect();
    if (bounds.isNull())
        return QRect(0, 0, width, height);
    const qint64 bw = bounds.width();
    const qint64 bh = bounds.height();
    int newWidth;
    int newHeight;
    if (qint64(height) * bw < qint64(width) * bh) {
        newWidth = int(bw);
        newHeight = roundedDiv(qint64(height) * bw, width);
    } else {
        newHeight = int(bh);
        newWidth = roundedDiv(qint64(width) * bh, height);
    }
    return QRect(
        bounds.left() + int((bw - newWidth) / 2), bounds.top() + int((bh - newHeight) / 2), newWidth, newHeight);
}

QRect fitRectInSize(const QRect &source, int width, int height)
{
    if (width <= 0 || height <= 0)
        return QRect();
    const qint64 sw = source.width();
    const qint64 sh = source.height();
    if (sw <= 0 || sh <= 0)
        return QRect();
    int newWidth;
    int newHeight;
    if (qint64(height) * sw < qint64(width) * sh) {
        newHeight = height;
        newWidth = roundedDiv(qint64(height) * sw, sh);
    } else {
        newWidth = width;
        newHeight = roundedDiv(qint64(width) * sh, sw);
    }
    return QRect((width - newWidth) / 2, (height - newHeight) / 2, newWidth, newHeight);
}

QDateTime fileCreationTime(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

QString makeSnapshotPath(const QString &folder, const QString &prefix, const QString &format)
{
    if (folder.isEmpty())
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString fmt = format.isEmpty() ? QStringLiteral("PNG") : format;
    const QString pre = prefix.isEmpty() ? QStringLiteral("Snapshot") : prefix;
    const QString name = QStringLiteral("%1_%2.%3").arg(pre, stamp, fmt.toLower());
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkpath(folder);
    return normalizedPath(QStringLiteral("%1/%2").arg(folder, name));
}

QString makeTaskId(const QString &productTitle)
{
    // The digest covers the second-resolution time stamp as before, plus the process and a
    // counter, so two tasks made within one second never share an identifier.
    static QAtomicInteger<quint64> counter(0);
    const quint64 serial = ++counter;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString seed = QStringLiteral("%1 %2 %3 %4")
                             .arg(stamp)
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(qint64(getpid()))
                             .arg(serial);
    const QString digest = QString::fromStdString(CMd5::hexOf(seed.toUtf8().toStdString()));
    QString title = productTitle;
    title.remove(QLatin1Char(' '));
    return QStringLiteral("%1{%2}").arg(title, digest).trimmed();
}

QString applicationExePath()
{
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    normalizePath(path);
    return path;
}

bool enableDebugPrivilege()
{
    return true;
}

void shutdownComputer()
{
    requestPowerAction(PowerAction::PowerOff);
}

void suspendComputer()
{
    requestPowerAction(PowerAction::Suspend);
}

namespace {
std::atomic<bool> g_workLeftAtExit { false };
} // namespace

void leaveWorkAtExit()
{
    g_workLeftAtExit = true;
}

bool workLeftAtExit()
{
    return g_workLeftAtExit;
}

namespace {
// When the exit's bound runs out, on the monotonic clock in microseconds; 0 before the exit.
std::atomic<qint64> g_exitDue { 0 };
} // namespace

void beginExit()
{
    qint64 none = 0;
    g_exitDue.compare_exchange_strong(none, clockMicroseconds() + qint64(kExitDeadlineMs) * 1000);
}

bool exitBegun()
{
    return g_exitDue != 0;
}

void forgetExit()
{
    g_exitDue = 0;
}

int exitWaitMs(int wantedMs)
{
    const qint64 due = g_exitDue;
    if (due == 0)
        return wantedMs;
    const qint64 leftMs = qMax<qint64>(0, (due - clockMicroseconds()) / 1000);
    return int(qMin<qint64>(wantedMs, leftMs));
}
