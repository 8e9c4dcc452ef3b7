/*
 * Builds two pages of sliders and boxes that show a camera's properties and report the user's
 * changes. The base page owns the common rows and their behaviour; each derived page adds its
 * rows, its single controls and the signal that carries a change out. setProperties() brings the
 * device's values in and fills the rows and single controls before connecting them. A change then
 * runs from the control's slot through emitRow() or directly to emitProperty(), which the derived
 * page turns into its own signal. The row index is the property's enum value throughout.
 */
#include "webcam/QCameraPropertyPages.h"

#include "app/base/AppPaths.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QIntValidator>
#include <QLabel>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kResetDisabled(119, 115, 115);

// Row geometry: rows every 30 px from y 30, 22 px high; the number field decides the columns.
constexpr int kFirstRowTop = 30;
constexpr int kRowPitch = 30;
constexpr int kRowHeight = 22;
constexpr int kEditLeft = 368;
// The slider spans 148 to 347, which leaves 20 pixels before the number field at 368.
constexpr int kSliderLeft = kEditLeft - 220;
constexpr int kLabelGap = 10;
constexpr int kAutoGap = 20;
constexpr QSize kSliderSize(200, 22);
constexpr QSize kEditSize(55, 22);
constexpr QSize kResetSize(60, 22);
constexpr QPoint kAutoHeader(433, 8);
constexpr int kResetRightMargin = 30;

// Power line: the combo box's items carry the device's menu values.
constexpr int kPowerLine50Hz = 1;
constexpr int kPowerLine60Hz = 2;
constexpr int kPowerLineLabelRight = 357;

void styleWhiteLabel(QLabel *label)
{
    setWidgetFont(label, 12);
    setWidgetColor(label, QPalette::WindowText, kWhite);
}

// A label whose right edge sits kLabelGap px left of x, centred on a row at top.
void placeLabelBefore(QLabel *label, int x, int top)
{
    // Reads the label's size, so the label has to be adjusted to its text first. A label 60 wide
    // and 14 high before x 148 in the row at 30 goes to 148 - 10 - 60 = 78 and 30 + 4 = 34.
    label->move(x - kLabelGap - label->width(), top + (kRowHeight - label->height()) / 2);
}

int centredTop(QWidget *w, int rowTop)
{
    // A control higher than the row gets a negative offset and sticks out equally above and below:
    // 30 high gives 4 pixels up.
    return rowTop + (kRowHeight - w->height()) / 2;
}

} // namespace

// Makes just the parts both pages share. Virtual calls made here would not reach the derived
// class, so the derived constructors add the rows and call loadExtraControls() and retranslateUi()
// themselves.
QCameraPropertyPage::QCameraPropertyPage(QWidget *parent)
    : QLVWidget(parent)
{
    setBackgroundColor(kPaletteDark);
    m_labAuto = new QLabel(this);
    m_labAuto->setObjectName(QStringLiteral("m_labAuto"));
    styleWhiteLabel(m_labAuto);
    m_btnReset = new QLVBaseButton(this);
    m_btnReset->setObjectName(QStringLiteral("m_btnReset"));
    m_btnReset->setImagePath(resourcePath(QStringLiteral("/image/SettingDlg/btn_reset.png")), false);
    setWidgetFont(m_btnReset, 12);
    m_btnReset->setTextColors(kWhite, kWhite, kWhite, kResetDisabled);
    m_btnReset->setFixedSize(kResetSize);
    // Stays off until setProperties() brings at least one property.
    m_btnReset->setEnabled(false);
    connect(m_btnReset, &QAbstractButton::clicked, this, &QCameraPropertyPage::OnReset);
}

// Creates one row's controls as children of the page and files them under the property's index. An
// index may be added just once: a second insert would replace the map entry and leave the first
// row's controls without an owner in the map, while the index stood twice in m_rowOrder.
void QCameraPropertyPage::addRow(int index, const QString &name)
{
    CameraPropertyRow r;
    r.label = new QLabel(this);
    r.label->setObjectName(QStringLiteral("m_lab") + name);
    styleWhiteLabel(r.label);
    r.slider = new QLVBaseSlider(this);
    r.slider->setObjectName(QStringLiteral("m_slider") + name);
    styleSlider(r.slider);
    r.slider->resize(kSliderSize);
    r.edit = new QLVLineEdit(this);
    r.edit->setObjectName(QStringLiteral("m_le") + name);
    styleLineEdit(r.edit, kEditSize.width(), kEditSize.height());
    r.autoBox = new QLVCheckBox(this);
    r.autoBox->setObjectName(QStringLiteral("m_chb") + name);
    styleCheckBox2(r.autoBox);
    r.autoBox->adjustSizeToContents();
    m_rows.insert(index, r);
    // The order of the addRow() calls is kept here and gives the order in which rows are placed,
    // loaded and reset.
    m_rowOrder.append(index);
}

void QCameraPropertyPage::retranslateUi()
{
    m_labAuto->setText(tr("Auto"));
    m_labAuto->adjustSize();
    m_btnReset->setText(tr("Reset"));
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        it->label->setText(rowText(it.key()));
        it->label->adjustSize();
    }
    // Runs after the labels have their new sizes, because they are placed by their right edge and
    // a longer translation moves the left one.
    relayout();
}

CameraPropertyRange QCameraPropertyPage::propertyOf(int index) const
{
    // A property the device did not report comes back with the id kAbsent. Callers have to test
    // that id before they use the other fields.
    CameraPropertyRange absent;
    absent.propertyId = kAbsent;
    return m_properties.value(index, absent);
}

// Replaces the whole property set. The controls are connected after they are filled, so on the
// first call the filling reaches no slot and nothing is sent. Later calls repeat the connects, and
// the unique connection type keeps a slot from being attached twice and each change from being
// sent twice.
void QCameraPropertyPage::setProperties(const QMap<int, CameraPropertyRange> &properties)
{
    m_properties = properties;
    for (int index : qAsConst(m_rowOrder))
        loadProperty(index);
    loadExtraControls();
    m_btnReset->setEnabled(!m_properties.isEmpty());
    for (const CameraPropertyRow &r : qAsConst(m_rows)) {
        connect(r.slider, &QLVBaseProgress::valueChanged, this, &QCameraPropertyPage::OnSliderValueChanged,
            Qt::UniqueConnection);
        connect(
            r.autoBox, &QAbstractButton::clicked, this, &QCameraPropertyPage::OnAutoValueChanged, Qt::UniqueConnection);
    }
    connectExtraControls();
}

// Shows one property in its row. A row whose property is absent is disabled and keeps the values
// it had; an index without a row is ignored.
void QCameraPropertyPage::loadProperty(int index)
{
    if (!m_rows.contains(index))
        return;
    const CameraPropertyRow r = m_rows.value(index);
    const CameraPropertyRange p = propertyOf(index);
    const bool present = p.propertyId != kAbsent;
    r.label->setEnabled(present);
    r.slider->setEnabled(present);
    r.edit->setEnabled(present);
    // The box offers a choice just when the device supports both modes. With Auto or Manual alone
    // there is nothing to switch, so it is disabled.
    r.autoBox->setEnabled(p.capabilityFlags == (CameraPropertyRange::Auto | CameraPropertyRange::Manual));
    if (!present)
        return;
    // The range goes first so that the value is set against this device's limits and not those of
    // an earlier one.
    r.slider->setRange(p.minimum, p.maximum);
    r.slider->setValue(double(p.value));
    // The edit does not delete a validator when it gets another, so without this each load would
    // leave one more behind as its child. On the first load there is none, and deleting null does
    // nothing.
    delete r.edit->validator();
    r.edit->setValidator(new QIntValidator(p.minimum, p.maximum, r.edit));
    r.edit->setText(QString::number(p.value));
    // setChecked() does not raise clicked(), so loading the mode does not run
    // OnAutoValueChanged().
    r.autoBox->setChecked(p.flags == CameraPropertyRange::Auto);
}

// Finds the row a signal came from by comparing its slider and its auto box; -1 means the object
// belongs to no row.
int QCameraPropertyPage::rowIndexOf(QObject *control) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it->slider == control || it->autoBox == control)
            return it.key();
    }
    return -1;
}

void QCameraPropertyPage::emitRow(int index)
{
    // Value and mode go out together whichever of the two changed, so the receiver gets the row's
    // full state. The conversion cuts the fraction off: 12.9 is sent as 12.
    const CameraPropertyRow r = m_rows.value(index);
    emitProperty(index, int(r.slider->value()), r.autoBox->isChecked());
}

void QCameraPropertyPage::OnSliderValueChanged(double value)
{
    // sender() is set just while a signal is being delivered. A direct call finds no row and does
    // nothing.
    const int index = rowIndexOf(sender());
    if (index < 0)
        return;
    // Cuts the value as emitRow() does, so the number shown is the number sent.
    m_rows.value(index).edit->setText(QString::number(int(value)));
    emitRow(index);
}

void QCameraPropertyPage::OnAutoValueChanged(bool)
{
    const int index = rowIndexOf(sender());
    if (index >= 0)
        emitRow(index);
}

// Puts the sliders of the enabled rows to the device's defaults. Each resulting valueChanged goes
// through OnSliderValueChanged(), which updates the number and sends the value with the row's
// present auto state; the auto boxes are left as they are. Rows of absent properties are disabled
// by loadProperty() and so skipped.
void QCameraPropertyPage::OnReset()
{
    if (m_properties.isEmpty())
        return;
    for (int index : qAsConst(m_rowOrder)) {
        const CameraPropertyRow r = m_rows.value(index);
        if (r.slider->isEnabled())
            r.slider->setValue(double(propertyOf(index).defaultValue));
    }
    resetExtraControls();
}

void QCameraPropertyPage::relayout()
{
    QLVWidget::relayout();
    m_labAuto->move(kAutoHeader);
    int top = kFirstRowTop;
    for (int index : qAsConst(m_rowOrder)) {
        const CameraPropertyRow r = m_rows.value(index);
        r.edit->move(kEditLeft, top);
        r.slider->move(kSliderLeft, top);
        placeLabelBefore(r.label, kSliderLeft, top);
        // The box starts at 368 + 55 + 20 = 443. Its own height decides its place in the row, as
        // it need not be 22 high.
        r.autoBox->move(kEditLeft + kEditSize.width() + kAutoGap, centredTop(r.autoBox, top));
        top += kRowPitch;
    }
    // Passes on the top of the first free row: nine rows from 30 at a pitch of 30 give 300, seven
    // give 240.
    placeExtraControls(top);
}

// ---- Video Proc Amp ----

QVideoProcAmpWidget::QVideoProcAmpWidget(QWidget *parent)
    : QCameraPropertyPage(parent)
{
    setObjectName(QStringLiteral("QVideoProcAmpWidget"));
    resize(430, 380);
    addRow(QLVCamera::VideoProcAmp_Brightness, QStringLiteral("Bri"));
    addRow(QLVCamera::VideoProcAmp_Contrast, QStringLiteral("Con"));
    addRow(QLVCamera::VideoProcAmp_Hue, QStringLiteral("Hue"));
    addRow(QLVCamera::VideoProcAmp_Saturation, QStringLiteral("Sat"));
    addRow(QLVCamera::VideoProcAmp_Sharpness, QStringLiteral("Sharp"));
    addRow(QLVCamera::VideoProcAmp_Gamma, QStringLiteral("Gamma"));
    addRow(QLVCamera::VideoProcAmp_WhiteBalance, QStringLiteral("WB"));
    addRow(QLVCamera::VideoProcAmp_BacklightCompensation, QStringLiteral("Backlight"));
    addRow(QLVCamera::VideoProcAmp_Gain, QStringLiteral("Gain"));

    m_labPowerLine = new QLabel(this);
    m_labPowerLine->setObjectName(QStringLiteral("m_labPowerLine"));
    styleWhiteLabel(m_labPowerLine);
    // With the width fixed and wrapping on, adjustSize() in retranslateUi() changes the height
    // alone, so a longer translation takes more lines and does not run into the check box on its
    // left.
    m_labPowerLine->setFixedWidth(130);
    m_labPowerLine->setWordWrap(true);
    m_cmbPowerLine = new QLVSDComboBox(this);
    m_cmbPowerLine->setObjectName(QStringLiteral("m_cmbPowerLine"));
    styleSDComboBoxDark(m_cmbPowerLine, 55, 22);
    m_labColorEnable = new QLabel(this);
    m_labColorEnable->setObjectName(QStringLiteral("m_labColorEnable"));
    styleWhiteLabel(m_labColorEnable);
    m_chbColorEnable = new QLVCheckBox(this);
    m_chbColorEnable->setObjectName(QStringLiteral("m_chbColorEnable"));
    styleCheckBox2(m_chbColorEnable);
    m_chbColorEnable->adjustSizeToContents();
    // Nothing is known of the device yet: the single controls start as an absent property.
    loadExtraControls();
    // Comes last because it ends in relayout(), which moves the rows as well as the single
    // controls made above.
    retranslateUi();
}

QString QVideoProcAmpWidget::rowText(int index) const
{
    switch (index) {
    case QLVCamera::VideoProcAmp_Brightness:
        return tr("Brightness:");
    case QLVCamera::VideoProcAmp_Contrast:
        return tr("Contrast:");
    case QLVCamera::VideoProcAmp_Hue:
        return tr("Hue:");
    case QLVCamera::VideoProcAmp_Saturation:
        return tr("Saturation:");
    case QLVCamera::VideoProcAmp_Sharpness:
        return tr("Sharpness:");
    case QLVCamera::VideoProcAmp_Gamma:
        return tr("Gamma:");
    case QLVCamera::VideoProcAmp_WhiteBalance:
        return tr("White Balance:");
    case QLVCamera::VideoProcAmp_BacklightCompensation:
        return tr("Backlight Comp:");
    case QLVCamera::VideoProcAmp_Gain:
        return tr("Gain:");
    default:
        return QString();
    }
}

void QVideoProcAmpWidget::retranslateUi()
{
    m_labPowerLine->setText(tr("PowerLine Frequency (Anti Flicker)"));
    m_labPowerLine->adjustSize();
    m_labColorEnable->setText(tr("ColorEnable:"));
    m_labColorEnable->adjustSize();
    // The base version comes after the two labels above are sized, since its relayout() places
    // them too.
    QCameraPropertyPage::retranslateUi();
}

// Fills the two controls that have no row. The colour box is ticked just for the value 1; an
// absent property disables the control together with its label.
void QVideoProcAmpWidget::loadExtraControls()
{
    const CameraPropertyRange color = propertyOf(QLVCamera::VideoProcAmp_ColorEnable);
    const bool colorPresent = color.propertyId != kAbsent;
    m_chbColorEnable->setEnabled(colorPresent);
    m_labColorEnable->setEnabled(colorPresent);
    m_chbColorEnable->setChecked(colorPresent && color.value == 1);

    // Off (0) has no item, so a device set to it keeps the box empty and closed; so does a
    // device that chooses the frequency itself (3), whose value no item matches.
    const CameraPropertyRange power = propertyOf(QLVCamera::VideoProcAmp_PowerLineFrequency);
    const bool powerUsable = power.propertyId != kAbsent && power.value != 0;
    // Filling the box is no choice of the user's: nothing is sent meanwhile.
    m_loadingPowerLine = true;
    // Emptying a filled box, adding the first item and choosing an item can each change the
    // current index and fire currentIndexChanged. From the second load on the slot is connected,
    // so the flag has to cover the whole block.
    m_cmbPowerLine->clear();
    m_cmbPowerLine->setEnabled(powerUsable);
    m_labPowerLine->setEnabled(powerUsable);
    if (powerUsable) {
        // The items stand in the order of their device values, so value - 1 is the index: 1
        // selects index 0 and 2 selects index 1, while 3 gives 2, which is not below the count of
        // 2, and so selects none. Another item order would break this.
        m_cmbPowerLine->addItem(tr("50 Hz"), kPowerLine50Hz);
        m_cmbPowerLine->addItem(tr("60 Hz"), kPowerLine60Hz);
        m_cmbPowerLine->setCurrentIndex(power.value - 1 < m_cmbPowerLine->count() ? power.value - 1 : -1);
    }
    m_loadingPowerLine = false;
}

void QVideoProcAmpWidget::connectExtraControls()
{
    connect(m_chbColorEnable, &QAbstractButton::clicked, this, &QVideoProcAmpWidget::OnColorEnableChanged,
        Qt::UniqueConnection);
    // Unlike clicked(), this signal also fires when the program changes the index.
    // resetExtraControls() relies on that to send the default, and loadExtraControls() has to hold
    // it back.
    connect(m_cmbPowerLine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QVideoProcAmpWidget::OnPowerLineFrequencyChanged, Qt::UniqueConnection);
}

void QVideoProcAmpWidget::resetExtraControls()
{
    const CameraPropertyRange power = propertyOf(QLVCamera::VideoProcAmp_PowerLineFrequency);
    // A default of 0 or 3 has no item and leaves the box alone; 2 selects index 1. The new index
    // is sent through OnPowerLineFrequencyChanged(), and a box already at its default sends
    // nothing.
    if (m_cmbPowerLine->isEnabled() && power.defaultValue > 0 && power.defaultValue - 1 < m_cmbPowerLine->count())
        m_cmbPowerLine->setCurrentIndex(power.defaultValue - 1);
}

// Puts both single controls on one row: the colour box in the slider column and the power line box
// in the number column.
void QVideoProcAmpWidget::placeExtraControls(int nextRowTop)
{
    m_cmbPowerLine->move(kEditLeft, centredTop(m_cmbPowerLine, nextRowTop));
    m_labPowerLine->move(kPowerLineLabelRight - m_labPowerLine->width(), centredTop(m_labPowerLine, nextRowTop));
    m_chbColorEnable->move(kSliderLeft, centredTop(m_chbColorEnable, nextRowTop));
    placeLabelBefore(m_labColorEnable, kSliderLeft, nextRowTop);
    // Tied to the page's bottom right corner, not to the rows: a page of 430 x 380 with the 60 x
    // 22 button gives 340, 338.
    m_btnReset->move(width() - kResetRightMargin - m_btnReset->width(), height() - 20 - m_btnReset->height());
}

void QVideoProcAmpWidget::emitProperty(int index, int value, bool automatic)
{
    // The index is the enum value that was given to addRow() or named by a single control's slot,
    // so the cast restores the property.
    emit emitVideoProcAmpParameterChanged(QLVCamera::LVVideoProcAmpProperty(index), value, automatic);
}

void QVideoProcAmpWidget::OnColorEnableChanged(bool checked)
{
    // This property has no auto box on the page, so the change goes out with automatic false.
    emitProperty(QLVCamera::VideoProcAmp_ColorEnable, checked ? 1 : 0, false);
}

void QVideoProcAmpWidget::OnPowerLineFrequencyChanged(int index)
{
    // The index is -1 when no item is selected, and then there is no value to send.
    if (index < 0 || m_loadingPowerLine)
        return;
    // Sends the device value stored with the item, not the index: "60 Hz" at index 1 sends 2.
    emitProperty(QLVCamera::VideoProcAmp_PowerLineFrequency, m_cmbPowerLine->itemData(index).toInt(), false);
}

// ---- Camera Control ----

QCameraControlWidget::QCameraControlWidget(QWidget *parent)
    : QCameraPropertyPage(parent)
{
    setObjectName(QStringLiteral("QCameraControlWidget"));
    resize(430, 380);
    addRow(QLVCamera::CameraControl_Zoom, QStringLiteral("Zoom"));
    addRow(QLVCamera::CameraControl_Focus, QStringLiteral("Focus"));
    addRow(QLVCamera::CameraControl_Exposure, QStringLiteral("Exposure"));
    addRow(QLVCamera::CameraControl_Iris, QStringLiteral("Iris"));
    addRow(QLVCamera::CameraControl_Pan, QStringLiteral("Pan"));
    addRow(QLVCamera::CameraControl_Tilt, QStringLiteral("Tilt"));
    addRow(QLVCamera::CameraControl_Roll, QStringLiteral("Roll"));

    m_labLowBri = new QLabel(this);
    m_labLowBri->setObjectName(QStringLiteral("m_labLowBri"));
    styleWhiteLabel(m_labLowBri);
    m_labLowBri->setFixedWidth(90);
    // Aligned right so that the wrapped lines end next to the check box.
    m_labLowBri->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labLowBri->setWordWrap(true);
    m_chbLowBri = new QLVCheckBox(this);
    m_chbLowBri->setObjectName(QStringLiteral("m_chbLowBri"));
    styleCheckBox2(m_chbLowBri);
    m_chbLowBri->adjustSizeToContents();
    // Needs the check box and its label to exist. As no properties are set yet, it finds an absent
    // one and disables both.
    loadExtraControls();
    retranslateUi();
}

QString QCameraControlWidget::rowText(int index) const
{
    switch (index) {
    case QLVCamera::CameraControl_Pan:
        return tr("Pan:");
    case QLVCamera::CameraControl_Tilt:
        return tr("Tilt:");
    case QLVCamera::CameraControl_Roll:
        return tr("Roll:");
    case QLVCamera::CameraControl_Zoom:
        return tr("Zoom:");
    case QLVCamera::CameraControl_Exposure:
        return tr("Exposure:");
    case QLVCamera::CameraControl_Iris:
        return tr("Iris:");
    case QLVCamera::CameraControl_Focus:
        return tr("Focus:");
    default:
        return QString();
    }
}

void QCameraControlWidget::retranslateUi()
{
    m_labLowBri->setText(tr("Low Light Compensation"));
    m_labLowBri->adjustSize();
    // Comes last for the same reason as on the other page: its relayout() needs the label's final
    // size.
    QCameraPropertyPage::retranslateUi();
}

void QCameraControlWidget::loadExtraControls()
{
    const CameraPropertyRange lowLight = propertyOf(QLVCamera::CameraControl_AutoExposurePriority);
    const bool present = lowLight.propertyId != kAbsent;
    m_chbLowBri->setEnabled(present);
    m_labLowBri->setEnabled(present);
    // Just the value 1 ticks the box, and a property that is absent clears it.
    m_chbLowBri->setChecked(present && lowLight.value == 1);
}

void QCameraControlWidget::connectExtraControls()
{
    // Reacts to the user's clicks alone, so loading the box with setChecked() sends nothing.
    connect(m_chbLowBri, &QAbstractButton::clicked, this, &QCameraControlWidget::OnExposurePolicyChanged,
        Qt::UniqueConnection);
}

void QCameraControlWidget::resetExtraControls()
{
    // The box is disabled when the device lacks the property, and then there is no default to
    // send.
    if (!m_chbLowBri->isEnabled())
        return;
    // The box is set without a click, so its default is sent as the rows send theirs; otherwise
    // box and device would disagree after a reset.
    const bool on = propertyOf(QLVCamera::CameraControl_AutoExposurePriority).defaultValue == 1;
    m_chbLowBri->setChecked(on);
    OnExposurePolicyChanged(on);
}

void QCameraControlWidget::placeExtraControls(int nextRowTop)
{
    m_chbLowBri->move(kSliderLeft, centredTop(m_chbLowBri, nextRowTop));
    placeLabelBefore(m_labLowBri, kSliderLeft, nextRowTop);
    // The box has to be moved first, as the button hangs below it. bottom() is the last row inside
    // the box, hence the + 1: a box 16 high in the row at 240 covers 243 to 258, so the button
    // starts at 289 with 30 free rows between.
    m_btnReset->move(width() - kResetRightMargin - m_btnReset->width(), m_chbLowBri->geometry().bottom() + 1 + 30);
}

void QCameraControlWidget::emitProperty(int index, int value, bool automatic)
{
    emit emitCameraControlParameterChanged(QLVCamera::LVCameraControlProperty(index), value, automatic);
}

void QCameraControlWidget::OnExposurePolicyChanged(bool checked)
{
    // Called by a click and by resetExtraControls(); both send 1 or 0 with automatic false.
    emitProperty(QLVCamera::CameraControl_AutoExposurePriority, checked ? 1 : 0, false);
}
