#include "platform/SystemdUserTimers.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Every unit of ours starts with the program's name, so no task name can stand for one of the
// user's other units. The digest form has a prefix that no escaped name can begin with.
const QString kNamePrefix = QStringLiteral("vidorra-task-");
const QString kDigestPrefix = QStringLiteral("vidorra-longtask-");
// systemd refuses unit names of 256 characters or more, suffix included; ".service" is the
// longer suffix.
constexpr int kUnitNameMax = 255;
constexpr int kLongestSuffix = 8;

const char *const kDayNames[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

SystemctlOutcome runSystemctl(const QStringList &arguments)
{
    SystemctlOutcome outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("systemctl"), QStringList { QStringLiteral("--user") } + arguments);
    if (!process.waitForStarted(kSystemctlTimeoutMs))
        return outcome;
    if (!process.waitForFinished(kSystemctlTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return outcome;
    }
    outcome.started = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.output = process.readAll();
    return outcome;
}

SystemctlRunner &runner()
{
    static SystemctlRunner instance;
    return instance;
}

SystemctlOutcome systemctl(const QStringList &arguments)
{
    return runner() ? runner()(arguments) : runSystemctl(arguments);
}

// What the user manager made of a call.
enum class ManagerAnswer { Done, Failed, Absent };

// Tells a running user manager about changed units: the environment the program needs on the
// display, a reload, then the given call. Without a manager only a log line is written.
ManagerAnswer tellUserManager(const QStringList &call)
{
    const SystemctlOutcome probe
        = systemctl({ QStringLiteral("import-environment"), QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY") });
    if (!probe.started || probe.exitCode != 0) {
        qInfo().noquote() << "No user service manager answers; the timer files are written and run once one starts";
        return ManagerAnswer::Absent;
    }
    ManagerAnswer answer = ManagerAnswer::Done;
    for (const QStringList &arguments : { QStringList { QStringLiteral("daemon-reload") }, call }) {
        const SystemctlOutcome outcome = systemctl(arguments);
        if (!outcome.started || outcome.exitCode != 0) {
            qWarning().noquote() << "systemctl --user" << arguments.join(QLatin1Char(' '))
                                 << "failed:" << QString::fromLocal8Bit(outcome.output).trimmed();
            answer = ManagerAnswer::Failed;
        }
    }
    return answer;
}

QString timerFile(const QString &baseName)
{
    return userUnitFolder() + QLatin1Char('/') + baseName + QStringLiteral(".timer");
}

QString serviceFile(const QString &baseName)
{
    return userUnitFolder() + QLatin1Char('/') + baseName + QStringLiteral(".service");
}

QString wantsLink(const QString &baseName)
{
    return userUnitFolder() + QStringLiteral("/timers.target.wants/") + baseName + QStringLiteral(".timer");
}

bool writeUnitFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    // Flushed before the commit: this Qt's commit puts a file whose flush failed (a full disk)
    // into place empty.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.flush() || !file.commit()) {
        qWarning().noquote() << "Cannot write the unit file" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

bool setLink(const QString &baseName, bool enabled)
{
    const QString link = wantsLink(baseName);
    // While the link stays, the timer starts with every login: a link that cannot go is a failure.
    if ((QFileInfo(link).isSymLink() || QFileInfo::exists(link)) && !QFile::remove(link)) {
        qWarning().noquote() << "Cannot remove the link" << link << "of the timer" << baseName;
        return false;
    }
    if (!enabled)
        return true;
    if (!QDir().mkpath(QFileInfo(link).path()) || !QFile::link(timerFile(baseName), link)) {
        qWarning().noquote() << "Cannot enable the timer" << baseName << "through" << link;
        return false;
    }
    return true;
}

QString timerUnitName(const QString &baseName)
{
    return baseName + QStringLiteral(".timer");
}

} // namespace

void setSystemctlRunner(SystemctlRunner newRunner)
{
    runner() = std::move(newRunner);
}

QString userUnitFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

QString systemdEscape(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QString escaped;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // ":" is left alone by systemd-escape, yet a unit file named with it fails systemd's own
        // checks ("Couldn't process aliases"), so it is encoded too.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || (c == '.' && i > 0);
        if (c == '/')
            escaped += QLatin1Char('-');
        else if (plain)
            escaped += QLatin1Char(c);
        else
            escaped += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

QString userTimerBaseName(const QString &name)
{
    const QString escaped = kNamePrefix + systemdEscape(name);
    if (escaped.size() + kLongestSuffix <= kUnitNameMax)
        return escaped;
    return kDigestPrefix
        + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString systemdCommandLine(const QStringList &command)
{
    QStringList words;
    for (const QString &argument : command) {
        QString word = QStringLiteral("\"");
        for (const QChar ch : argument) {
            switch (ch.unicode()) {
            case '"':
                word += QStringLiteral("\\\"");
                break;
            case '\\':
                word += QStringLiteral("\\\\");
                break;
            case '%':
                word += QStringLiteral("%%");
                break;
            case '$':
                word += QStringLiteral("$$");
                break;
            case '\n':
                word += QStringLiteral("\\n");
                break;
            case '\t':
                word += QStringLiteral("\\t");
                break;
            case '\r':
                word += QStringLiteral("\\r");
                break;
            case 0:
                break; // systemd cannot pass a zero byte in an argument
            default:
                if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                    word += QStringLiteral("\\x%1").arg(uint(ch.unicode()), 2, 16, QLatin1Char('0'));
                else
                    word += ch;
            }
        }
        word += QLatin1Char('"');
        words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

QString onCalendarOnce(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString onCalendarWeekly(int weekdayMask, const QTime &time)
{
    QStringList days;
    for (int bit = 0; bit < 7; ++bit) {
        if (weekdayMask & (1 << bit))
            days.append(QLatin1String(kDayNames[bit]));
    }
    return days.join(QLatin1Char(',')) + QStringLiteral(" *-*-* ") + time.toString(QStringLiteral("HH:mm:ss"));
}

QString timerUnitText(const UserTimerUnit &unit)
{
    QString text
        = QStringLiteral("[Unit]\nDescription=%1\n\n[Timer]\nOnCalendar=%2\n").arg(unit.description, unit.onCalendar);
    if (unit.persistent)
        text += QStringLiteral("Persistent=true\n");
    text += QStringLiteral("\n[Install]\nWantedBy=timers.target\n");
    return text;
}

QString serviceUnitText(const UserTimerUnit &unit)
{
    return QStringLiteral("[Unit]\nDescription=%1\n\n[Service]\nType=simple\nExecStart=%2\n")
        .arg(unit.description, systemdCommandLine(unit.command));
}

bool installUserTimer(const QString &baseName, const UserTimerUnit &unit, bool enabled)
{
    if (!QDir().mkpath(userUnitFolder())) {
        qWarning().noquote() << "Cannot make the unit folder" << userUnitFolder();
        return false;
    }
    if (!writeUnitFile(serviceFile(baseName), serviceUnitText(unit))
        || !writeUnitFile(timerFile(baseName), timerUnitText(unit)))
        return false;
    const bool linked = setLink(baseName, enabled);
    // A timer that runs already is restarted, so it takes its new time.
    tellUserManager({ enabled ? QStringLiteral("restart") : QStringLiteral("stop"), timerUnitName(baseName) });
    return linked;
}

bool setUserTimerEnabled(const QString &baseName, bool enabled)
{
    if (!userTimerExists(baseName))
        return false;
    const bool linked = setLink(baseName, enabled);
    // A timer the manager could not stop keeps firing until the next login.
    const ManagerAnswer answer
        = tellUserManager({ enabled ? QStringLiteral("start") : QStringLiteral("stop"), timerUnitName(baseName) });
    return linked && answer != ManagerAnswer::Failed;
}

bool userTimerExists(const QString &baseName)
{
    return QFileInfo::exists(timerFile(baseName));
}

bool removeUserTimer(const QString &baseName)
{
    // A link that stays keeps the timer wanted: its files stay too, so it is left whole.
    if (!setLink(baseName, false))
        return false;
    bool removed = true;
    for (const QString &path : { timerFile(baseName), serviceFile(baseName) }) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            qWarning().noquote() << "Cannot remove the unit file" << path;
            removed = false;
        }
    }
    // With its files gone an idle timer is no longer loaded, and the manager refuses to stop it:
    // only what stays on disk makes a removal fail.
    tellUserManager({ QStringLiteral("stop"), timerUnitName(baseName) });
    return removed;
}

QStringList userTimerBaseNames()
{
    const QStringList patterns { kNamePrefix + QStringLiteral("*"), kDigestPrefix + QStringLiteral("*") };
    QStringList names;
    for (const QString &folder : { userUnitFolder(), userUnitFolder() + QStringLiteral("/timers.target.wants") }) {
        const QFileInfoList entries = QDir(folder).entryInfoList(patterns, QDir::Files | QDir::System | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            if (entry.suffix() == QLatin1String("timer") || entry.suffix() == QLatin1String("service"))
                names.append(entry.completeBaseName());
        }
    }
    names.sort();
    names.removeDuplicates();
    return names;
}
