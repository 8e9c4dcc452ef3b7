#include "config/OutputPathSetting.h"

#include "app/base/AppPaths.h"

QString OutputPathSetting::defaultVideoPath()
{
    return documentsDataPath() + QStringLiteral("/Converted/Video/");
}

QString OutputPathSetting::defaultAudioPath()
{
    return documentsDataPath() + QStringLiteral("/Converted/Audio/");
}

QString OutputPathSetting::defaultSnapshotPath()
{
    return documentsDataPath() + QStringLiteral("/Converted/Snapshot/");
}

void OutputPathSetting::setDefaults()
{
    strVideoOPath = defaultVideoPath();
    strAudioOPath = defaultAudioPath();
    strSnapshotOPath = defaultSnapshotPath();
}

void OutputPathSetting::loadFromDefaultFile()
{
    DefaultFileKeys keys(DefaultFileKeys::Load);
    keys.text("OutputPath", "Video", strVideoOPath, defaultVideoPath());
    keys.text("OutputPath", "Audio", strAudioOPath, defaultAudioPath());
    keys.text("OutputPath", "Snapshot", strSnapshotOPath, defaultSnapshotPath());
}
