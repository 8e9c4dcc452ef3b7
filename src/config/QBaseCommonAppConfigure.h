// The first concrete layer of the settings object: the file "ProjectDatas.xml" in the per-user
// data folder and the six keys of section "COMMON" that the application shell uses.
#pragma once

#include "config/CBaseSetting.h"

class QBaseCommonAppConfigure : public QBaseAppConfigure {
public:
    QBaseCommonAppConfigure();
    ~QBaseCommonAppConfigure() override;

    // Defaults, key registration, then the file.
    bool load() override;
    bool save() override;
    void setDefaults() override;
    void registerKeys() override;
    // Reads the file at the path without defaults or key registration.
    virtual bool setFilePathAndLoad(const QString &path);
    // Points the object at "ProjectDatas.xml" in the per-user data folder and reads it.
    virtual bool useDefaultPath();

    QString sc_display_language;
    QString sc_default_open_path;
    bool bc_pop_close_message = true;
    bool bc_auto_update = true;
    bool bc_auto_close_min = true;
    bool bc_show_logs = false;
};
