/*
 * Ties six fields to the keys of one section and moves them between memory and an XML file through
 * m_setting. load() sets no path itself, so m_filePath has to be set before it runs.
 * setFilePathAndLoad() and useDefaultPath() set the path but bind nothing, so registerKeys() has
 * to come before them if the fields are to take part in the read.
 */
#include "config/QBaseCommonAppConfigure.h"

#include "app/base/AppPaths.h"

namespace {

const QString kCommon = QStringLiteral("COMMON");

} // namespace

QBaseCommonAppConfigure::QBaseCommonAppConfigure() = default;

QBaseCommonAppConfigure::~QBaseCommonAppConfigure() = default;

bool QBaseCommonAppConfigure::load()
{
    // Defaults go in before the read; set afterwards they would overwrite what the file gave.
    setDefaults();
    registerKeys();
    return m_setting.load(m_filePath);
}

bool QBaseCommonAppConfigure::save()
{
    return m_setting.save(m_filePath);
}

void QBaseCommonAppConfigure::setDefaults()
{
    sc_display_language.clear();
    sc_default_open_path.clear();
    bc_pop_close_message = true;
    bc_auto_update = true;
    bc_auto_close_min = true;
    bc_show_logs = false;
}

void QBaseCommonAppConfigure::registerKeys()
{
    m_setting.bind(kCommon, QStringLiteral("sc_display_language"), sc_display_language);
    m_setting.bind(kCommon, QStringLiteral("sc_default_open_path"), sc_default_open_path);
    m_setting.bind(kCommon, QStringLiteral("bc_pop_close_message"), bc_pop_close_message);
    m_setting.bind(kCommon, QStringLiteral("bc_auto_update"), bc_auto_update);
    m_setting.bind(kCommon, QStringLiteral("bc_auto_close_min"), bc_auto_close_min);
    m_setting.bind(kCommon, QStringLiteral("bc_show_logs"), bc_show_logs);
}

bool QBaseCommonAppConfigure::setFilePathAndLoad(const QString &path)
{
    m_filePath = normalizedPath(path);
    return m_setting.load(m_filePath);
}

bool QBaseCommonAppConfigure::useDefaultPath()
{
    m_filePath = normalizedPath(appDataPath() + QStringLiteral("/ProjectDatas.xml"));
    return m_setting.load(m_filePath);
}
