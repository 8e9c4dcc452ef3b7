// Process-wide tables of the program's vocabulary (interface languages, weekdays), the current
// language code, and the hooks run when the process exits.
#pragma once

#include <QString>
#include <QVector>
#include <functional>

struct LanguageEntry {
    QString name;
    QString code;
    int number;
};

struct WeekdayEntry {
    QString fullName;
    QString shortName;
    int dayBit;
};

const QVector<LanguageEntry> &languageTable();
const LanguageEntry *findLanguageByName(const QString &name);
const LanguageEntry *findLanguageByCode(const QString &code);
const LanguageEntry *findLanguageByNumber(int number);

const QVector<WeekdayEntry> &weekdayTable();
// Sum of the day bits of the given weekdays (0 = Sunday .. 6 = Saturday).
int weekdayMask(const QVector<int> &days);

QString currentLanguageCode();

// Registers a hook run once at normal process exit, after main returns, newest first, and
// before the log file is closed. The settings holder saves the settings this way.
void addProcessExitHook(std::function<void()> hook);
// Runs the hooks now (at most once); called by the exit handler, and by tests.
void runProcessExitHooks();
