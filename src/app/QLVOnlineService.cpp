#include "app/QLVOnlineService.h"

#include "app/QLVUpdateChecker.h"
#include "app/base/AppVersion.h"
#include "config/CSettingHolder.h"

#include <QDesktopServices>

QLVOnlineService::QLVOnlineService(QWidget *boxParent, QObject *parent)
    : QObject(parent)
    , m_config(OnlineConfig::load())
    , m_updateChecker(new QLVUpdateChecker(this))
{
    m_updateChecker->setBoxParent(boxParent);
}

void QLVOnlineService::initUpdateCheck()
{
    m_updateChecker->setCurrentVersion(applicationFullVersion());
    m_updateChecker->setAppcastUrl(
        serviceUrl(m_config.updateUrl, { m_config.productId, applicationFullVersion() }, "update"));
}

void QLVOnlineService::applyLanguage()
{
    setLanguageCode(CSettingHolder::instance()->languageCode());
}

void QLVOnlineService::setLanguageCode(const QString &code)
{
    m_languageCode = code;
}

QUrl QLVOnlineService::pageUrl(const QString &pageType) const
{
    if (m_config.linkUrl.trimmed().isEmpty())
        return QUrl();
    // The language follows the page type as one more query item.
    return serviceUrl(m_config.linkUrl.trimmed() + QStringLiteral("&lang=%3"),
        { m_config.productId, pageType, m_languageCode }, "link");
}

void QLVOnlineService::setAutoUpdate(bool on)
{
    m_updateChecker->setAutomaticCheck(on);
}

void QLVOnlineService::ActOnUpdates()
{
    m_updateChecker->checkWithUi();
}

void QLVOnlineService::ActOnHome()
{
    const QUrl url = pageUrl(QStringLiteral("home"));
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

void QLVOnlineService::ActOnHelp()
{
    const QUrl url = pageUrl(QStringLiteral("help"));
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}
