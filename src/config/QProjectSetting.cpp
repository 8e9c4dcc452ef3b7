#include "config/QProjectSetting.h"

QProjectSetting::QProjectSetting() = default;

QProjectSetting::~QProjectSetting() = default;
