/*
 * Builds and lays out the label, slider and spin box rows of a watermark page, the tiling block
 * made of two such rows, and the alignment grid. Every widget becomes a child of the page, which
 * deletes it. The create functions must run before the others, which use the widgets unchecked,
 * and bottom and paintRule give useful results only after place.
 */
#include "overlay/ui/WatermarkPageRows.h"

#include "app/base/AppPaths.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>

namespace {

constexpr int kSpinWidth = 55;
constexpr int kSpinHeight = 22;
constexpr int kSliderHeight = 8;
constexpr int kSliderGap = 11; // between the slider and the spin box, and a label before it
constexpr int kRowGap = 8;
const QColor kRuleColor(40, 40, 40);

} // namespace

// The name becomes part of the object names: "Space" gives m_labSpace, m_sliderSpace and
// m_sbSpace. Slider and box get separate ranges, so they may differ in unit or limit.
void WatermarkSliderRow::create(QWidget *page, const QString &name, const QString &text, int sliderMax, int spinMin,
    int spinMax, const QString &suffix, int sliderMin)
{
    label = new QLabel(page);
    label->setObjectName(QStringLiteral("m_lab") + name);
    styleLabel(label, 0, 0, 12, text, true);
    slider = new QLVBaseSlider(page);
    slider->setObjectName(QStringLiteral("m_slider") + name);
    styleSlider(slider);
    slider->setRange(sliderMin, sliderMax);
    spin = new QLVSpinBox(page);
    spin->setObjectName(QStringLiteral("m_sb") + name);
    spin->setRange(spinMin, spinMax);
    styleSpinBox(spin, kSpinWidth, kSpinHeight, suffix);
}

void WatermarkSliderRow::place(int left, int right, int y, int sliderLeft)
{
    // The box is placed first because the slider's width follows from its position. With right
    // 300, sliderLeft 90 and a box 55 wide, the box starts at 245 and the slider is 245 - 11 - 90
    // = 144 wide.
    spin->move(right - spin->width(), y);
    const int centre = y + spin->height() / 2;
    label->move(left, centre - label->height() / 2);
    slider->setGeometry(sliderLeft, centre - kSliderHeight / 2, spin->x() - kSliderGap - sliderLeft, kSliderHeight);
}

void WatermarkSliderRow::placeLabelBeforeSlider(int right, int y, int sliderLeft)
{
    place(0, right, y, sliderLeft);
    // Keeps the height place has just computed and changes only x, so the label ends 11 px before
    // the slider. The label must already have its final width.
    label->move(sliderLeft - kSliderGap - label->width(), label->y());
}

void WatermarkSliderRow::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    slider->setEnabled(enabled);
    spin->setEnabled(enabled);
}

int WatermarkSliderRow::bottom() const
{
    return spin->y() + spin->height();
}

void WatermarkTilingBlock::create(QWidget *page)
{
    tiled = new QLVCheckBox(page);
    tiled->setObjectName(QStringLiteral("m_chkTiled"));
    styleCheckBox(tiled);
    tiled->setText(QObject::tr("Tiled"));
    // Must follow setText, and place relies on the resulting height.
    tiled->adjustSizeToContents();
    space.create(page, QStringLiteral("Space"), QObject::tr("Space:"), 40, 0, 40, QStringLiteral("px"));
    // The spin box takes twice the slider's stagger: a typed 30 is kept while the slider stops.
    staggered.create(page, QStringLiteral("Staggered"), QObject::tr("Staggered:"), 20, 0, 40, QStringLiteral("px"));
}

// The check box itself stays enabled, otherwise tiling could not be switched on again.
void WatermarkTilingBlock::showTiled(bool on)
{
    space.setEnabled(on);
    staggered.setEnabled(on);
    const QString fill
        = on ? QStringLiteral("/image/common/slider_top.png") : QStringLiteral("/image/common/slider_top_dis.png");
    space.slider->setTopImage(resourcePath(fill));
    staggered.slider->setTopImage(resourcePath(fill));
}

void WatermarkTilingBlock::place(int left, int right, int y, int sliderLeft)
{
    tiled->move(left, y);
    // With y 100, a check box 16 high and spin boxes 22 high, the first row starts at 124 and ends
    // at 146, and the second starts at 154.
    const int first = y + tiled->height() + kRowGap;
    space.placeLabelBeforeSlider(right, first, sliderLeft);
    staggered.placeLabelBeforeSlider(right, space.bottom() + kRowGap, sliderLeft);
}

void WatermarkTilingBlock::paintRule(QPainter &painter) const
{
    // Level with the middle of the check box, the line spans from the sliders' left edge to the
    // spin boxes' right edge.
    const int y = tiled->y() + tiled->height() / 2;
    painter.setPen(kRuleColor);
    painter.drawLine(space.slider->x(), y, space.spin->x() + space.spin->width(), y);
}

// The grid gets a size but no position; the page has to place it.
QNineGridsAlignmentWgt *createAlignmentGrid(QWidget *page, const QString &cellImage)
{
    auto *grid = new QNineGridsAlignmentWgt(page);
    grid->setObjectName(QStringLiteral("m_wgtAlign"));
    grid->setBackgroundColor(kPaletteDark);
    grid->setOffset(5, 5);
    grid->setSpacing(5, 5);
    grid->setButtonImage(resourcePath(QStringLiteral("/image/WatermarkDlg/") + cellImage));
    grid->resize(110, 110);
    return grid;
}
