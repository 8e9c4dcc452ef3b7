// Free helpers shared by many subsystems: size and time texts, rectangle fitting, snapshot
// and task names, a microsecond clock and the after-recording power actions.
#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QTime>
#include <QtGlobal>

QString formatFileSize(quint64 bytes);
QString resolutionText(int width, int height);
QString sizeToText(int width, int height);
QString msecsToClockText(qint64 msecs);
qint64 timeToMsecs(const QTime &time);
QTime msecsToTime(qint64 msecs);

// Monotonic clock in microseconds.
qint64 clockMicroseconds();
// Sleeps the given time truncated to whole milliseconds.
void sleepMicroseconds(qint64 usecs);

// Adds 0.5 and cuts toward zero: the one rounding of pixel edges, control values and percentages
// (the nearest whole number for values from -0.5 up).
inline int roundedInt(double v)
{
    return int(v + 0.5);
}

// The largest rectangle of aspect width:height centred in the bounds.
QRect fitSizeInRect(const QRect &bounds, int width, int height);
// The largest rectangle of the source's aspect centred in (0, 0, width, height).
QRect fitRectInSize(const QRect &source, int width, int height);

// When the file was made: its birth time where the file system keeps one, else its last change.
QDateTime fileCreationTime(const QString &path);

// "<folder>/<prefix>_<yyyyMMddhhmmsszzz>.<format>", creating the folder; empty for no folder.
QString makeSnapshotPath(const QString &folder, const QString &prefix, const QString &format);
// "<title without spaces>{<32 hex digits>}", distinct for every call in a process.
QString makeTaskId(const QString &productTitle);
// The path of this program's executable, as a scheduled task must start it.
QString applicationExePath();

// No privilege is needed here; kept so callers stay as they are.
bool enableDebugPrivilege();
// Power off or suspend through the login manager (see platform/PowerControl.h).
void shutdownComputer();
void suspendComputer();

// Work that goes on past the program's bounded waits at its exit (a library save on a slow disk):
// the process then ends without waiting for it, as a killed one does, and the next start completes
// what it left pending.
void leaveWorkAtExit();
bool workLeftAtExit();

// The exit's one bound: from the moment the end is asked for, every wait on the way out (the
// stop's close of its file, the parts the engine still finishes, the library writer, the capture
// threads, the engine's last files) takes its time from this, so that together they never hold
// the process longer. What is not done by then stays pending for the next start.
constexpr int kExitDeadlineMs = 2000;
// Starts the exit's clock; only the first call counts, so that the end asked for first bounds it.
void beginExit();
bool exitBegun();
// The window whose end began the exit has gone: for the program the process ends next; a test that
// builds another window in the same process starts it with no exit under way.
void forgetExit();
// What a wait of wantedMs may take: all of it before the exit, else no more than is left of the
// exit's bound (0 once it has run out).
int exitWaitMs(int wantedMs);
