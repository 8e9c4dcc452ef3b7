// The process-wide holder of the settings object and the interface language list. It loads the
// settings object when it is handed over and saves it at normal process exit, and whenever the
// user confirms a change.
#pragma once

#include "config/QLVProLanguageSetting.h"

#include <QString>

class QProjectSetting;

class CSettingHolder {
public:
    static CSettingHolder *instance();
    // Saves and destroys the settings object and the language list; run at process exit.
    static void release();

    QProjectSetting *projectSetting() const;
    // Destroys the object held so far (unsaved), keeps the new one and loads it.
    void setProjectSetting(QProjectSetting *setting);

    void setLanguage(const QString &displayName);
    int languageIndex() const;
    LanguageInfo languageInfo(const QString &listPath, const QString &displayName);
    QString languageCode() const;

private:
    CSettingHolder();
    ~CSettingHolder();

    QProjectSetting *m_projectSetting = nullptr;
    QLVProLanguageSetting *m_languages = nullptr;
};

// The running program's settings object; null before it is handed over and after exit.
QProjectSetting *currentProjectSetting();

// Writes the settings object to its file now, atomically as at exit, so that a change the user
// made survives a crash or a kill; a failure is logged. True when written or nothing is held.
bool saveProjectSetting();
// The same once the current burst of changes is over (a drag of the area moves it many times):
// one write at most every kSettingsSaveDelayMs.
void saveProjectSettingSoon();
constexpr int kSettingsSaveDelayMs = 300;

// The full path of the log file, set when the log starts; empty before.
void setLogFilePath(const QString &path);
QString logFilePath();
