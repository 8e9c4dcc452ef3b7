#include "record/base/QKeyColorSetting.h"

void registerKeyColorSettingType()
{
    qRegisterMetaType<QKeyColorSetting>("QKeyColorSetting");
}

// Keying choices cross threads in queued signals from the first moment anything uses them.
static const bool s_keyColorTypeRegistered = (registerKeyColorSettingType(), true);
