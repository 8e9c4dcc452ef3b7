/*
 * Supplies the output folders for video, audio and snapshots, by default below the documents data
 * folder. The three path functions feed the table that both resetting and loading run over. They
 * only build texts; no folder is created here.
 */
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

namespace {
RecordKeys<OutputPathSetting> outputPathKeys()
{
    using O = OutputPathSetting;
    // The default paths are worked out anew each time the table is built.
    return {
        fileKey("OutputPath", "Video", &O::strVideoOPath, O::defaultVideoPath()),
        fileKey("OutputPath", "Audio", &O::strAudioOPath, O::defaultAudioPath()),
        fileKey("OutputPath", "Snapshot", &O::strSnapshotOPath, O::defaultSnapshotPath()),
    };
}
} // namespace

void OutputPathSetting::setDefaults()
{
    resetRecord(*this, outputPathKeys());
}

void OutputPathSetting::loadFromDefaultFile()
{
    exchangeRecord(*this, outputPathKeys(), DefaultFileKeys::Load);
}
