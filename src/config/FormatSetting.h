// The output formats of recordings: a name and tag, and the current entry of the video or audio
// format catalogue, which the main screen points at once it has built its format managers.
#pragma once

#include "config/KWBaseSetting.h"

#include <QString>

namespace MEDIA_FORMAT {
class QFEFormatChunk;
}

class BaseFormatSetting : public KWBaseSetting {
public:
    QString strFormatName;
    QString strFormatTag;
    MEDIA_FORMAT::QFEFormatChunk *currentFormat = nullptr; // not owned; null until the main screen sets it
};

class VideoFormatSetting : public BaseFormatSetting {
public:
    void setDefaults() override;
};

class AudioFormatSetting : public BaseFormatSetting {
public:
    void setDefaults() override;
};
