// What the text and image pages of the watermark editor share: a labelled slider with its spin
// box, the tiling block (check box, space and stagger rows) and the position grid, built,
// skinned and placed alike on both pages.
#pragma once

#include "app/base/GlobalHelpers.h"

#include <QString>

class QLabel;
class QLVBaseSlider;
class QLVCheckBox;
class QLVSpinBox;
class QNineGridsAlignmentWgt;
class QPainter;
class QWidget;

struct WatermarkSliderRow {
    QLabel *label = nullptr;
    QLVBaseSlider *slider = nullptr;
    QLVSpinBox *spin = nullptr;

    // Object names "m_lab<name>", "m_slider<name>", "m_sb<name>"; ranges as given.
    void create(QWidget *page, const QString &name, const QString &text, int sliderMax, int spinMin, int spinMax,
        const QString &suffix, int sliderMin = 0);
    // Label at the left edge, spin box at the right edge, an 8 px slider from sliderLeft to 11 px
    // left of the spin box, all centred on the spin box, whose top is y.
    void place(int left, int right, int y, int sliderLeft);
    // The same with the label right-aligned 11 px left of the slider.
    void placeLabelBeforeSlider(int right, int y, int sliderLeft);
    void setEnabled(bool enabled);
    int bottom() const;
};

struct WatermarkTilingBlock {
    QLVCheckBox *tiled = nullptr;
    WatermarkSliderRow space;
    WatermarkSliderRow staggered;

    void create(QWidget *page);
    // Enables the rows for a tiled watermark and greys their fill otherwise.
    void showTiled(bool tiled);
    // Rows 8 px apart below the check box.
    void place(int left, int right, int y, int sliderLeft);
    // The rule through the check box's row, from the space slider to the space spin box.
    void paintRule(QPainter &painter) const;
};

// The 110 x 110 grid with its cell image below "/image/WatermarkDlg/".
QNineGridsAlignmentWgt *createAlignmentGrid(QWidget *page, const QString &cellImage);

// Alpha 0..255 shown as percent, and back, each rounded.
inline int alphaToPercent(double alpha)
{
    return roundedInt(alpha * 100 / 255);
}
inline int percentToAlpha(int percent)
{
    return roundedInt(percent * 255.0 / 100);
}
