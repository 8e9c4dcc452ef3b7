/*
 * Keeps pairs of slider and spin box, an alignment grid and a tiling check box in step with a
 * record that a subclass exposes as pointers to its fields. An edit enters through a handler,
 * which asks for the pointers afresh, shows the value in the partner control with that control's
 * signals blocked, stores it and then calls the subclass's hooks. Showing a record runs the other
 * way, from the fields into the controls. Both create functions have to run before
 * connectSharedControls, which uses the widgets they make.
 */
#include "overlay/ui/QWatermarkPageWgt.h"

#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

QWatermarkPageWgt::QWatermarkPageWgt(QWidget *parent)
    : QLVWidget(parent)
{
}

void QWatermarkPageWgt::createOpacityAndRotation()
{
    // The two halves of this row use different units: the slider runs over alpha 0 to 255, the box
    // over 0 to 100 percent. In the rotation row both count whole degrees.
    m_opacity.create(this, QStringLiteral("Opacity"), tr("Opacity:"), 255, 0, 100, QStringLiteral("%"));
    m_rotate.create(this, QStringLiteral("Rotate"), tr("Rotate:"), 360, 0, 360, QStringLiteral("°"));
}

void QWatermarkPageWgt::createPositionAndTiling(const QString &gridImage)
{
    m_labPosition = new QLabel(this);
    m_labPosition->setObjectName(QStringLiteral("m_labPosition"));
    styleLabel(m_labPosition, 0, 0, 12, tr("Position:"), true);
    m_wgtAlign = createAlignmentGrid(this, gridImage);
    m_tiling.create(this);
}

void QWatermarkPageWgt::connectSharedControls()
{
    using Page = QWatermarkPageWgt;
    // In Qt 5 QSpinBox::valueChanged also has a QString overload, so the int one has to be picked
    // explicitly.
    const auto spinChanged = qOverload<int>(&QSpinBox::valueChanged);
    connect(m_wgtAlign, &QNineGridsAlignmentWgt::emitAlignment, this, &Page::OnAlingmentChanged);
    connect(m_opacity.slider, &QLVBaseProgress::valueChanged, this, &Page::on_m_sliderOpacity_valueChanged);
    connect(m_opacity.spin, spinChanged, this, &Page::on_m_sbOpacity_valueChanged);
    connect(m_rotate.slider, &QLVBaseProgress::valueChanged, this, &Page::on_m_sliderRotate_valueChanged);
    connect(m_rotate.spin, spinChanged, this, &Page::on_m_sbRotate_valueChanged);
    connect(m_tiling.space.slider, &QLVBaseProgress::valueChanged, this, &Page::on_m_sliderSpace_valueChanged);
    connect(m_tiling.space.spin, spinChanged, this, &Page::on_m_sbSpace_valueChanged);
    connect(m_tiling.staggered.slider, &QLVBaseProgress::valueChanged, this, &Page::on_m_sliderStaggered_valueChanged);
    connect(m_tiling.staggered.spin, spinChanged, this, &Page::on_m_sbStaggered_valueChanged);
    connect(m_tiling.tiled, &QAbstractButton::toggled, this, &Page::on_m_chkTiled_toggled);
}

void QWatermarkPageWgt::showSharedFields()
{
    const SharedFields f = sharedFields();
    // One pointer is tested for the whole set, so a subclass must return either all six fields or
    // none.
    if (!f.alpha)
        return;
    {
        // Unblocked, these calls would run the edit handlers and write back into the record being
        // shown. Alpha 128, for example, shows as 128 * 100 / 255 = 50 percent, and the box's
        // handler would then replace 128 with the alpha computed from 50.
        const QSignalBlocker b1(m_opacity.slider), b2(m_opacity.spin), b3(m_rotate.slider), b4(m_rotate.spin);
        const QSignalBlocker b5(m_tiling.space.slider), b6(m_tiling.space.spin), b7(m_tiling.staggered.slider);
        const QSignalBlocker b8(m_tiling.staggered.spin);
        m_opacity.slider->setValue(*f.alpha);
        m_rotate.slider->setValue(*f.angle);
        m_tiling.space.slider->setValue(*f.tileSpace);
        m_tiling.staggered.slider->setValue(*f.tileStaggered);
        m_opacity.spin->setValue(*f.alpha * 100 / 255);
        m_rotate.spin->setValue(*f.angle);
        m_tiling.space.spin->setValue(*f.tileSpace);
        m_tiling.staggered.spin->setValue(*f.tileStaggered);
    }
    m_wgtAlign->setCurrentIndex(*f.align);
    {
        const QSignalBlocker block(m_tiling.tiled);
        m_tiling.tiled->setChecked(*f.tiled);
    }
    // Called by hand because the blocked check box reports nothing, and an unchanged state would
    // emit no toggled signal anyway. This sets the enabled states and also fires geometryChanged
    // and recordChanged, so showing a record notifies the page once here.
    on_m_chkTiled_toggled(*f.tiled);
}

void QWatermarkPageWgt::showAngleAndAlignment()
{
    const SharedFields f = sharedFields();
    if (!f.angle)
        return;
    // With all three blocked, no handler runs and no hook is called; the page hears nothing of
    // this refresh.
    const QSignalBlocker b1(m_wgtAlign), b2(m_rotate.slider), b3(m_rotate.spin);
    m_rotate.slider->setValue(*f.angle);
    m_rotate.spin->setValue(*f.angle);
    m_wgtAlign->setCurrentIndex(*f.align);
}

// Returns the value it was given, not what the box holds after limiting it to its range, so a
// caller can show and store in one statement.
int QWatermarkPageWgt::showInSpin(const WatermarkSliderRow &row, int value)
{
    const QSignalBlocker block(row.spin);
    row.spin->setValue(value);
    return value;
}

// The stored number may lie beyond the slider's range: a stagger of 30 is returned as 30 though
// that slider ends at 20.
int QWatermarkPageWgt::showInSlider(const WatermarkSliderRow &row, int value)
{
    const QSignalBlocker block(row.slider);
    row.slider->setValue(value);
    return value;
}

void QWatermarkPageWgt::on_m_sliderOpacity_valueChanged(double value)
{
    const SharedFields f = sharedFields();
    if (!f.alpha)
        return;
    showInSpin(m_opacity, alphaToPercent(value));
    *f.alpha = roundedInt(value);
    recordChanged();
}

void QWatermarkPageWgt::on_m_sbOpacity_valueChanged(int value)
{
    const SharedFields f = sharedFields();
    if (!f.alpha)
        return;
    // 50 percent puts the slider at 127.5 plus the page's rounding term. The block keeps the
    // slider's handler from overwriting the alpha stored below.
    const QSignalBlocker block(m_opacity.slider);
    m_opacity.slider->setValue(value * 255.0 / 100 + m_opacitySliderRounding);
    *f.alpha = percentToAlpha(value);
    recordChanged();
}

void QWatermarkPageWgt::on_m_sliderRotate_valueChanged(double value)
{
    const SharedFields f = sharedFields();
    if (!f.angle)
        return;
    *f.angle = showInSpin(m_rotate, roundedInt(value));
    // Runs after the new angle is in the record, so both hooks can read it there.
    angleChanged();
    recordChanged();
}

void QWatermarkPageWgt::on_m_sbRotate_valueChanged(int value)
{
    const SharedFields f = sharedFields();
    if (!f.angle)
        return;
    *f.angle = showInSlider(m_rotate, value);
    angleChanged();
    recordChanged();
}

void QWatermarkPageWgt::on_m_sliderSpace_valueChanged(double value)
{
    const SharedFields f = sharedFields();
    if (!f.tileSpace)
        return;
    *f.tileSpace = showInSpin(m_tiling.space, roundedInt(value));
    recordChanged();
}

void QWatermarkPageWgt::on_m_sbSpace_valueChanged(int value)
{
    const SharedFields f = sharedFields();
    if (!f.tileSpace)
        return;
    *f.tileSpace = showInSlider(m_tiling.space, value);
    recordChanged();
}

void QWatermarkPageWgt::on_m_sliderStaggered_valueChanged(double value)
{
    const SharedFields f = sharedFields();
    if (!f.tileStaggered)
        return;
    *f.tileStaggered = showInSpin(m_tiling.staggered, roundedInt(value));
    recordChanged();
}

void QWatermarkPageWgt::on_m_sbStaggered_valueChanged(int value)
{
    const SharedFields f = sharedFields();
    if (!f.tileStaggered)
        return;
    *f.tileStaggered = showInSlider(m_tiling.staggered, value);
    recordChanged();
}

void QWatermarkPageWgt::on_m_chkTiled_toggled(bool checked)
{
    const SharedFields f = sharedFields();
    if (!f.tiled)
        return;
    m_tiling.showTiled(checked);
    // The grid is usable only while tiling is off; the alignment already stored stays untouched.
    m_wgtAlign->setEnabled(!checked);
    *f.tiled = checked;
    geometryChanged();
    recordChanged();
}

// The enum value is stored as a plain int and later handed to setCurrentIndex, so the enum's
// numbering must match the grid's indices.
void QWatermarkPageWgt::OnAlingmentChanged(NineGridsAlignment alignment)
{
    const SharedFields f = sharedFields();
    if (!f.align)
        return;
    *f.align = alignment;
    geometryChanged();
    recordChanged();
}

void QWatermarkPageWgt::paintEvent(QPaintEvent *event)
{
    // The base class paints first so that the rule lies on top of its background. paintRule reads
    // the tiling widgets, which therefore must exist before the first paint.
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    m_tiling.paintRule(painter);
}
