// The program's one settings object, reached through CSettingHolder. For now it holds the
// common keys only; the settings records join it as they are built.
#pragma once

#include "config/QBaseCommonAppConfigure.h"

class QProjectSetting : public QBaseCommonAppConfigure {
public:
    QProjectSetting();
    ~QProjectSetting() override;
};
