/*
 * Turns the addresses loaded at construction into the Home and Help pages and the update checker's
 * appcast address. A page request builds its URL afresh with the language stored last, then ends
 * in the browser or, when the URL is empty, in a log line and a message box.
 */
#include "app/QLVOnlineService.h"

#include "app/QLVUpdateChecker.h"
#include "app/base/AppVersion.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "ui/frame/QLVMessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>

void showServiceNotConfigured(QWidget *boxParent, const QString &entry)
{
    const QString file = onlineConfigPath();
    writeLog(
        "[UI] %s is not configured: %s gives no address for it", entry.toUtf8().constData(), file.toUtf8().constData());
    // A free function has no tr() of its own; this one files the texts under the class's
    // translation context.
    auto tr = [](const char *text) { return QCoreApplication::translate("QLVOnlineService", text); };
    QLVMessageBox::showWarning(boxParent,
        tr("\"%1\" is not configured: no web address is set for it in\n%2").arg(entry, file), tr("Not Configured"));
}

QLVOnlineService::QLVOnlineService(QWidget *boxParent, QObject *parent)
    : QObject(parent)
    , m_config(OnlineConfig::load())
    , m_updateChecker(new QLVUpdateChecker(this))
    , m_boxParent(boxParent)
{
    m_updateChecker->setBoxParent(boxParent);
}

// Needed before the first check: until an address is set, the checker reports the service as not
// configured.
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
    // Tested before the language suffix goes on, because a blank setting plus "&lang=%3" would no
    // longer look empty. The %3 belongs to the third value in the list, the language code.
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
    openPage(QStringLiteral("home"), tr("Home"));
}

void QLVOnlineService::ActOnHelp()
{
    openPage(QStringLiteral("help"), tr("Help"));
}

void QLVOnlineService::openPage(const QString &pageType, const QString &entry)
{
    const QUrl url = pageUrl(pageType);
    if (url.isEmpty())
        showServiceNotConfigured(m_boxParent, entry);
    else
        QDesktopServices::openUrl(url);
}
