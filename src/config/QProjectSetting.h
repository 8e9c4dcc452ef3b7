// The program's one settings object, reached through CSettingHolder: the common keys, the
// settings records and the file "ProjectDatas.xml" they are kept in. It falls back to the
// legacy defaults file on the first start and is saved once, at normal exit.
#pragma once

#include "config/AutoStopSetting.h"
#include "config/CameraSetting.h"
#include "config/FormatSetting.h"
#include "config/GameFilterSetting.h"
#include "config/GeneralSetting.h"
#include "config/HotKeySetting.h"
#include "config/MouseSetting.h"
#include "config/OutputPathSetting.h"
#include "config/QBaseCommonAppConfigure.h"
#include "config/RecordMode.h"
#include "config/RecordSetting.h"
#include "config/WatermarkSetting.h"

#include <QRect>
#include <QString>

class QProjectSetting : public QBaseCommonAppConfigure {
public:
    QProjectSetting();
    ~QProjectSetting() override;

    // The project file when it exists, else the defaults file's records; the watermarks always
    // start from their defaults. The result says whether the project file was read.
    bool load() override;
    bool save() override;
    void setDefaults() override;
    void registerKeys() override;
    bool useDefaultPath() override;

    // After load: the file the settings were to come from was damaged, so every setting took its
    // default. file is the damaged file, keptAs where it was kept aside (empty when it could not
    // be moved).
    bool settingsWereReset(QString *file = nullptr, QString *keptAs = nullptr) const;

    // The capture rectangle of the current recording mode.
    QRect recordRect() const;

    // Appends count empty regions to the list; false for a count below one.
    static bool fillRecordRegionList(QList<RecordRegionInfo> &list, int count);

    int n_watermark_background = 0; // the watermark dialog's preview background
    int eRecordMode = RecordModeScreen; // runtime only
    int nLaunchMode = 0; // runtime only
    // Runtime only, kept by the main screen's audio input panel: a system-sound source is
    // available (set once the device list is read), a microphone is available.
    bool bSystemSoundAvailable = false;
    bool bMicrophoneAvailable = false;
    GeneralSetting general;
    MouseSetting mouse;
    OutputPathSetting outputPath;
    AutoStopSetting autoStop;
    HotKeySetting hotKey;
    VideoFormatSetting videoFormat;
    AudioFormatSetting audioFormat;
    WatermarkTextSetting textWatermark;
    WatermarkImageSetting imageWatermark;
    CameraSetting camera;
    RecordSetting record;
    GameFilterSetting gameFilter;
    OneOffAutoStopSetting oneOffAutoStop;
    // The one-off rule's completion action came from a scheduled task (runtime only).
    bool taskCompletionPending = false;
    QString strTitle;

private:
    void registerGeneralKeys();
    void registerMouseKeys();
    void registerOutputPathKeys();
    void registerAutoStopKeys();
    void registerHotKeyKeys();
    void registerTextWatermarkKeys();
    void registerImageWatermarkKeys();
    void registerCameraKeys();
    void registerRecordKeys();
    void loadRecordsFromDefaultFile();

    QString m_resetFile;
    QString m_resetKeptAs;
    bool m_reset = false;

    // "q_record.szRec" is kept in the four-number rectangle form: width and height first.
    QRect m_recordSizeText;
};
