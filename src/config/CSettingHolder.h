// The process-wide holder of the settings object and the interface language list. It loads the
// settings object when it is handed over and saves it once, at normal process exit.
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

// The full path of the log file, set when the log starts; empty before.
void setLogFilePath(const QString &path);
QString logFilePath();
