// The folders that recordings, audio recordings and snapshots go to.
#pragma once

#include "config/KWBaseSetting.h"

#include <QString>

class OutputPathSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    void loadFromDefaultFile();

    // The default folders, under the program's folder in the user's Documents (created there
    // when missing); the sub-folders themselves are left to whoever writes into them.
    static QString defaultVideoPath();
    static QString defaultAudioPath();
    static QString defaultSnapshotPath();

    QString strVideoOPath;
    QString strAudioOPath;
    QString strSnapshotOPath;
};
