// The base of the two output-format pages of the preferences.
#pragma once

#include "ui/frame/QBaseSettingWgt.h"

class QBaseFormatSettingWgt : public QBaseSettingWgt {
    Q_OBJECT
public:
    using QBaseSettingWgt::QBaseSettingWgt;

    // The preset box row of a quality preset: "High Quality" (0) is row 0, "Small Size" (2) row
    // 1, anything else "Customized", row 2.
    static int qualityIndex(int quality);
};
