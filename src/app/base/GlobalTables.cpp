#include "app/base/GlobalTables.h"

#include "app/base/Log.h"

#include <QCoreApplication>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

QVector<LanguageEntry> buildLanguages()
{
    return { { QStringLiteral("English"), QStringLiteral("en"), 0 },
        { QStringLiteral("Chinese"), QStringLiteral("zh"), 1 }, { QStringLiteral("German"), QStringLiteral("de"), 2 },
        { QStringLiteral("French"), QStringLiteral("fr"), 3 }, { QStringLiteral("Japanese"), QStringLiteral("jp"), 4 },
        { QStringLiteral("Spanish"), QStringLiteral("es"), 5 } };
}

QVector<WeekdayEntry> buildWeekdays()
{
    const char *full[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    const char *shortNames[] = { "Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat" };
    QVector<WeekdayEntry> days;
    for (int i = 0; i < 7; ++i)
        days.append({ QCoreApplication::translate("Weekday", full[i]),
            QCoreApplication::translate("Weekday", shortNames[i]), 1 << i });
    return days;
}

QString &languageCode()
{
    static QString code = QStringLiteral("en");
    return code;
}

std::vector<std::function<void()>> &exitHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

std::once_flag g_atexitOnce;

} // namespace

const QVector<LanguageEntry> &languageTable()
{
    static const QVector<LanguageEntry> table = buildLanguages();
    return table;
}

const LanguageEntry *findLanguageByName(const QString &name)
{
    for (const LanguageEntry &entry : languageTable())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

const LanguageEntry *findLanguageByCode(const QString &code)
{
    for (const LanguageEntry &entry : languageTable())
        if (entry.code == code)
            return &entry;
    return nullptr;
}

const LanguageEntry *findLanguageByNumber(int number)
{
    for (const LanguageEntry &entry : languageTable())
        if (entry.number == number)
            return &entry;
    return nullptr;
}

const QVector<WeekdayEntry> &weekdayTable()
{
    static const QVector<WeekdayEntry> table = buildWeekdays();
    return table;
}

int weekdayMask(const QVector<int> &days)
{
    int mask = 0;
    for (int day : days)
        if (day >= 0 && day < 7)
            mask |= weekdayTable().at(day).dayBit;
    return mask;
}

QString currentLanguageCode()
{
    return languageCode();
}

void addProcessExitHook(std::function<void()> hook)
{
    // Registered with atexit after the log state and the hook list were built, so it runs
    // before either is destroyed.
    std::call_once(g_atexitOnce, [] {
        exitHooks();
        std::atexit(runProcessExitHooks);
    });
    exitHooks().push_back(std::move(hook));
}

void runProcessExitHooks()
{
    auto &hooks = exitHooks();
    while (!hooks.empty()) {
        auto hook = std::move(hooks.back());
        hooks.pop_back();
        hook();
    }
}
