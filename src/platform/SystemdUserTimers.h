// Timers of the user's service manager that start the program at a given time: one ".timer" and
// one ".service" file per timer under "$XDG_CONFIG_HOME/systemd/user/", the timer enabled by its
// link in "timers.target.wants/". The files are written whether or not a user manager runs, so
// the timers work once one starts; when "systemctl --user" reaches one, it is told at once.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

// What one timer does: when it elapses and which program, with which arguments, it starts.
struct UserTimerUnit {
    QString description;
    QString onCalendar; // see onCalendarOnce and onCalendarWeekly
    bool persistent = true; // a start missed while the machine was off runs as soon as possible
    QStringList command; // the program's absolute path, then its arguments
};

// One "systemctl --user" call as the runner saw it. started is false when the program could not
// be run or did not end within kSystemctlTimeoutMs.
struct SystemctlOutcome {
    bool started = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs "systemctl --user" with the arguments that follow "--user": an argument list, no shell.
// Tests put in their own so that no timer of the machine is ever touched.
using SystemctlRunner = std::function<SystemctlOutcome(const QStringList &arguments)>;
constexpr int kSystemctlTimeoutMs = 10000;
// An empty runner restores the real one.
void setSystemctlRunner(SystemctlRunner runner);

// "$XDG_CONFIG_HOME/systemd/user".
QString userUnitFolder();
// systemd-escape's encoding of a text, with ":" encoded as well: "/" becomes "-", a leading "."
// and every byte outside [A-Za-z0-9_.] become "\xNN", so the result never holds a path separator.
QString systemdEscape(const QString &text);
// The unit name, without suffix, of a timer named by the caller: a fixed prefix and the escaped
// name, or the prefix and a digest of the name when that would pass systemd's length limit.
QString userTimerBaseName(const QString &name);
// The command as ExecStart wants it on its one line: every word in double quotes, with
// backslash escapes for quote, backslash and control characters, and "%" and "$" doubled.
QString systemdCommandLine(const QStringList &command);

// OnCalendar values in local time: one moment ("2024-05-06 09:59:50"), or a time of day on the
// weekdays of a mask (bit 0 Sunday to bit 6 Saturday: "Mon,Fri *-*-* 09:59:50").
QString onCalendarOnce(const QDateTime &moment);
QString onCalendarWeekly(int weekdayMask, const QTime &time);

QString timerUnitText(const UserTimerUnit &unit);
QString serviceUnitText(const UserTimerUnit &unit);

// Creates or replaces the two files of a timer, sets its link, and lets a running user manager
// load it and start (enabled) or stop (disabled) it. False when a file could not be written.
bool installUserTimer(const QString &baseName, const UserTimerUnit &unit, bool enabled);
// Sets or removes the link of an existing timer; a timer without files is left alone (false).
// False as well when the link could not be changed or a running user manager refused the start
// or stop: the timer is then not in the state asked for.
bool setUserTimerEnabled(const QString &baseName, bool enabled);
// The timer's file is there.
bool userTimerExists(const QString &baseName);
// Stops the timer and removes its files and link. False when a file or the link stays (a link
// that cannot be removed leaves the timer untouched).
bool removeUserTimer(const QString &baseName);
// The base names of every timer of ours in the unit folder: those with a ".timer" or ".service"
// file or an enabling link, sorted. The user's other units are never listed.
QStringList userTimerBaseNames();
