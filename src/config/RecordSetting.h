// What a recording is made of apart from its format: the capture area, the windows picked for
// window and game mode, the area picker's preset and recent regions, the audio sources, the
// main window's stay-on-top switch and the sort order of the recordings library.
#pragma once

#include "config/DefaultSettingStore.h"
#include "config/KWBaseSetting.h"
#include "record/base/QWndInfo.h"

#include <QList>
#include <QPoint>
#include <QSize>

class RecordSetting : public KWBaseSetting {
public:
    RecordSetting();
    RecordSetting(const RecordSetting &other) = default;
    RecordSetting &operator=(const RecordSetting &other);
    ~RecordSetting() override;

    void setDefaults() override;
    // Takes the area, audio sources and sort order from the defaults file; the fields the file
    // does not hold keep their values.
    void loadFromDefaultFile();

    // "x*y_width*height". A text without "_", or with a half that lacks "*", gives what could be
    // read (the rest from 0,0 640*480) and the default area text is written back to the file.
    static void parseAreaText(const QString &text, QPoint &position, QSize &size);
    // Fills an empty recent list from the defaults file: its region list, else the legacy
    // "Region" text of label and four numbers per region.
    void restoreRecentRegions();
    // A recent region's label in the one form the area picker shows, "640x480" like the presets:
    // labels were once written "640*480" and turned at the next start, so a settings file may hold
    // either spelling of the same region.
    static QString regionLabel(const QString &text);
    // Records the current area as the newest recent region (at most 50 are kept). An entry of the
    // same place and size moves to the front, whichever separator its label was stored with.
    void pushRecentRegion();
    // Gives every recent label the shown form and keeps only the newest of the entries that then
    // name the same region: a list saved while "640*480" never matched "640x480" holds one entry
    // for every run that recorded that region.
    void foldRecentRegions();

    static const int maxRecentRegions = 50;

    int n_watermark_background = 0;
    QWndInfo windowInfo; // window mode's window
    QWndInfo gameWindowInfo; // game mode's window
    QPoint posRec { 0, 0 }; // logical pixels, relative to the recording screen
    QSize szRec { -1, -1 };
    bool bKeepScale = false;
    int nScaleW = 1;
    int nScaleH = 1;
    QList<RecordRegionInfo> lstPreset;
    QList<RecordRegionInfo> lstRecent; // newest first
    bool bSystemAudio = true;
    bool bSystemAudioUsable = false; // runtime only
    bool bMicAudio = false;
    bool bMicAudioUsable = false; // runtime only
    bool bDlgTop = false;
    int eSortMode = 0; // 0, 1 or 2
    bool bSortAscend = true;

private:
    void fillPresets();
    static RecordKeys<RecordSetting> fileKeys();
};
