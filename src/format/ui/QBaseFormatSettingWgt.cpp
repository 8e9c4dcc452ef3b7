/*
 * Turns a quality number into one of three rows.
 */
#include "format/ui/QBaseFormatSettingWgt.h"

int QBaseFormatSettingWgt::qualityIndex(int quality)
{
    if (quality == 0)
        return 0;
    if (quality == 2)
        return 1;
    return 2;
}
