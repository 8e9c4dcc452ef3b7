// What several settings tests need: the settings file, the start-up the main window does, and
// the sections of an XML settings file.
#pragma once

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"

#include <QDomDocument>
#include <QFile>
#include <QStringList>

namespace configtest {

inline QString settingsFile()
{
    return appDataPath() + QStringLiteral("/ProjectDatas.xml");
}

// What the main window does at start.
inline QProjectSetting *startSettings()
{
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
    return setting;
}

// The names of the root element's children, in file order; "<unreadable>" alone when the file
// does not parse.
inline QStringList rootChildren(const QString &path)
{
    QDomDocument document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return { QStringLiteral("<unreadable>") };
    QStringList names;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

} // namespace configtest
