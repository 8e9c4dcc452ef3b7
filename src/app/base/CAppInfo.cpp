/*
 * Holds one shared record of product names, frame metrics and font, created on first use and freed
 * by destroyAppInfo. initAppIdentity fills in the names, which the per-user folder paths are built
 * from, so it belongs before the first path lookup.
 */
#include "app/base/CAppInfo.h"

namespace {
CAppInfo *g_appInfo = nullptr;
}

CAppInfo *CAppInfo::instance()
{
    if (!g_appInfo)
        g_appInfo = new CAppInfo;
    return g_appInfo;
}

// Pointers obtained earlier from instance() dangle after this. A later instance() call makes a new
// object with default metrics and empty names, so initAppIdentity would have to run again.
void destroyAppInfo()
{
    delete g_appInfo;
    g_appInfo = nullptr;
}

void CAppInfo::setCompanyName(const QString &name)
{
    m_data.companyName = name;
}
QString CAppInfo::fullProductName() const
{
    return m_data.fullProductName;
}
void CAppInfo::setFullProductName(const QString &name)
{
    m_data.fullProductName = name;
}
QString CAppInfo::productName() const
{
    return m_data.productName;
}
void CAppInfo::setProductName(const QString &name)
{
    m_data.productName = name;
}
QString CAppInfo::extraName() const
{
    return m_data.extraName;
}
void CAppInfo::setExtraName(const QString &name)
{
    m_data.extraName = name;
}
QMargins CAppInfo::margins() const
{
    return m_data.margins;
}
void CAppInfo::setMargins(int value)
{
    m_data.margins = QMargins(value, value, value, value);
}
int CAppInfo::titleBarHeight() const
{
    return m_data.titleBarHeight;
}
int CAppInfo::buttonBarHeight() const
{
    return m_data.buttonBarHeight;
}

void CAppInfo::setBarHeights(int titleBar, int buttonBar)
{
    m_data.titleBarHeight = titleBar;
    m_data.buttonBarHeight = buttonBar;
}

QFont CAppInfo::font() const
{
    return m_data.font;
}
void CAppInfo::setFont(const QFont &font)
{
    m_data.font = font;
}

void initAppIdentity()
{
    CAppInfo *info = CAppInfo::instance();
    info->setCompanyName(QStringLiteral("Lumivane"));
    info->setFullProductName(QStringLiteral("Lumivane Vidorra"));
    info->setProductName(QStringLiteral("Vidorra"));
    // With no extra name, per-user folders get no suffix unless the caller passes one.
    info->setExtraName(QString());
}
