// The six global hot keys in the text form of the defaults file ("modifiers*key", decimal Qt
// values); the main screen carries them into the shortcut set when the user has none yet.
#pragma once

#include "config/KWBaseSetting.h"

#include <QString>

class HotKeySetting : public KWBaseSetting {
public:
    // Starts from the defaults, then takes what the defaults file holds.
    HotKeySetting();

    void setDefaults() override;
    void saveToDefaultFile() override;
    // Leaves every field as it is when the defaults file does not exist; never writes it.
    void loadFromDefaultFile();

    // "%1*%2" of the modifier flags and the key code.
    static QString hotkeyText(int modifiers, int key);

    QString strStartStop;
    QString strPauseResume;
    QString strSnapshot;
    QString strCut;
    QString strHideWebcam;
    QString strHideToolbar;
};

// The display text of the active hot key of an action (1 to 6); empty when it has none.
QString hotkeyTextForAction(int id);
