// How the cursor appears in recordings: drawn or not, the highlight around it, the effects
// of left and right clicks, and the click sounds.
#pragma once

#include "config/KWBaseSetting.h"

#include <QColor>
#include <QString>

class MouseSetting : public KWBaseSetting {
public:
    void setDefaults() override;
    // Reads the drawing keys; the sound fields keep their values.
    void loadFromDefaultFile();

    static QString defaultLeftSoundFile();
    static QString defaultRightSoundFile();

    bool bShow = true;
    int nSize = 500; // the effects are drawn at nSize / 1000 + 0.5 of their size
    int nOpacity = 255;
    bool bHighlightShow = false;
    int eHmShow = 0; // 0 coloured circle, 1 image
    QColor showColor; // invalid until setDefaults
    int nShowIndex = 0;
    bool bHighlightLeftClick = false;
    int eHmLeftClick = 0; // 0 ring, 1 image
    QColor leftClickColor;
    int nLeftClickIndex = 0;
    bool bHighlightRightClick = false;
    int eHmRightClick = 0;
    QColor rightClickColor;
    int nRightClickIndex = 0;
    bool bSoundLeftClick = false;
    QString curSoundLeftFile;
    QString soundLeftFiles; // files added on the Mouse page, joined with "||"
    bool bSoundRightClick = false;
    QString curSoundRightFile;
    QString soundRightFiles;
};
