/*
 * Keeps a single heap-allocated holder behind a file-level pointer, creates it on first request
 * and tears it down through an exit hook. The free functions reach the settings object through
 * that pointer without creating the holder, so before the first request and after release they
 * find nothing to save. Immediate, delayed and exit-time writes all end in saveProjectSetting,
 * which logs a failure.
 */
#include "config/CSettingHolder.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalTables.h"
#include "app/base/Log.h"
#include "config/QProjectSetting.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

CSettingHolder *g_holder = nullptr;

QString &logPathStore()
{
    static QString path;
    return path;
}

} // namespace

CSettingHolder::CSettingHolder()
    : m_languages(new QLVProLanguageSetting)
{
}

CSettingHolder::~CSettingHolder() = default;

CSettingHolder *CSettingHolder::instance()
{
    if (!g_holder) {
        g_holder = new CSettingHolder;
        // After main returns and before the log closes, so a failed save is still logged.
        addProcessExitHook(&CSettingHolder::release);
    }
    return g_holder;
}

QProjectSetting *currentProjectSetting()
{
    return g_holder ? g_holder->projectSetting() : nullptr;
}

bool saveProjectSetting()
{
    QProjectSetting *setting = currentProjectSetting();
    if (!setting || setting->save())
        return true;
    writeLog("[UI] Settings could not be saved to %s", setting->filePath().toUtf8().constData());
    return false;
}

void saveProjectSettingSoon()
{
    static bool pending = false;
    // The first call starts the timer and later ones do not restart it: calls at 0, 100 and 200 ms
    // give one write at about 300 ms, with the values held by then.
    if (pending || !QCoreApplication::instance())
        return;
    pending = true;
    QTimer::singleShot(kSettingsSaveDelayMs, QCoreApplication::instance(), [] {
        // Cleared before saving, so a request made during the save can schedule another write.
        pending = false;
        saveProjectSetting();
    });
}

void CSettingHolder::release()
{
    if (!g_holder)
        return;
    if (QProjectSetting *setting = g_holder->m_projectSetting) {
        // The save must run while g_holder is still set and before the delete, because
        // saveProjectSetting looks the object up through g_holder.
        saveProjectSetting();
        delete setting;
        g_holder->m_projectSetting = nullptr;
    }
    delete g_holder->m_languages;
    g_holder->m_languages = nullptr;
    delete g_holder;
    g_holder = nullptr;
}

QProjectSetting *CSettingHolder::projectSetting() const
{
    return m_projectSetting;
}

void CSettingHolder::setProjectSetting(QProjectSetting *setting)
{
    // The holder owns what it is given. A null setting just drops the current object, and the
    // result of load is ignored, so the new object stays held even if loading fails.
    delete m_projectSetting;
    m_projectSetting = setting;
    if (m_projectSetting)
        m_projectSetting->load();
}

void CSettingHolder::setLanguage(const QString &displayName)
{
    if (m_languages)
        m_languages->setLanguage(displayName);
}

int CSettingHolder::languageIndex() const
{
    return m_languages ? m_languages->languageIndex() : 0;
}

LanguageInfo CSettingHolder::languageInfo(const QString &listPath, const QString &displayName)
{
    if (!m_languages)
        return LanguageInfo();
    m_languages->readLanguageList(listPath);
    return m_languages->languageInfo(displayName);
}

QString CSettingHolder::languageCode() const
{
    return m_languages ? m_languages->configuredLanguageCode() : QStringLiteral("en");
}

void setLogFilePath(const QString &path)
{
    logPathStore() = normalizedPath(path);
}

QString logFilePath()
{
    return logPathStore();
}
