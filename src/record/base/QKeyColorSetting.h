// The key-colour choice of the webcam settings, as the webcam pipeline and its chroma key read
// it: whether keying is on, whether the colour is found automatically, the colour itself, and how
// soft the edge and how wide the match are (both 0 to 100).
#pragma once

#include <QColor>
#include <QMetaType>

struct QKeyColorSetting {
    bool enabled = false;
    bool automatic = true;
    QColor keyColor { 0, 255, 0, 255 };
    int edgeThickness = 10;
    int tolerance = 5;

    bool operator==(const QKeyColorSetting &other) const
    {
        return enabled == other.enabled && automatic == other.automatic && keyColor == other.keyColor
            && edgeThickness == other.edgeThickness && tolerance == other.tolerance;
    }
    bool operator!=(const QKeyColorSetting &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(QKeyColorSetting)

// Registers the type for queued signals; called by the pipeline, harmless to repeat.
void registerKeyColorSettingType();
