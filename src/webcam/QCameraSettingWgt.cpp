/*
 * Builds the webcam page of the settings dialog and keeps a working copy of its choices: camera,
 * format, flips, rotation and chroma key. Camera, format and key changes leave as signals for the
 * host, while shape, flips and rotation act directly on the preview. The host reports back through
 * the setter and On... slots, which refill the combos. The project setting supplies the starting
 * values and is written only by apply; cancel instead puts back the device properties read at
 * construction. InitCtrl has to run before anything that touches a control, and the handlers
 * compare with the remembered index or value so that a repeated choice emits nothing.
 */
#include "webcam/QCameraSettingWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/QLVCameraManager.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/QProSettingDlg.h"

#include "webcam/QCameraViewWgt.h"

#include <QColorDialog>
#include <QDebug>
#include <QLabel>

namespace {

constexpr QSize kComboSize(180, 24);
constexpr QSize kColorButtonSize(58, 22);
constexpr QSize kKeySliderSize(146, 22);
constexpr QSize kKeySpinSize(54, 22);
// Slider and spin box of a key value share the range 0 to 100, so a number copied from one to the
// other is never clamped on the way.
constexpr int kKeyRangeMax = 100;

// Columns: labels, the upper block's controls, the chroma-key block's controls.
constexpr int kLabelLeft = 60;
// The two left edges differ because the chroma-key block has its own control column: 138 for the
// combos and image buttons above, 158 for the key controls below.
constexpr int kControlLeft = 138;
constexpr int kKeyControlLeft = 158;
constexpr int kPreviewWidth = 170;

// The property indices the page remembers: one past each of the dialog's tables, which the
// device never has and which are remembered as absent.
constexpr int kLastRememberedVideoProcAmp = 11;
// Used as an inclusive upper bound, so 8 gives nine remembered entries, 0 to 8, and the 11 above
// gives twelve.
constexpr int kLastRememberedCameraControl = 8;

const char kCheckOffImage[] = "/image/SettingDlg/btn_check_off.png";
const char kCheckOnImage[] = "/image/SettingDlg/btn_check_on.png";

// May return null when there is no current project, so each caller tests the pointer before
// reading or writing through it.
QProjectSetting *projectSetting()
{
    return currentProjectSetting();
}

// Reads the key values from the project afresh on each call, so the "Restore" buttons compare with
// what is stored now and not with a copy taken when the page opened. Without a project the result
// is a default-constructed QKeyColorSetting, the same value that ResetDefault goes back to.
QKeyColorSetting storedKeyColor()
{
    QKeyColorSetting key;
    if (const QProjectSetting *s = projectSetting()) {
        key.automatic = s->camera.bAutoChroma;
        key.enabled = s->camera.bUseChroma;
        key.keyColor = s->camera.colorChroma;
        key.edgeThickness = s->camera.nThickness;
        key.tolerance = s->camera.nTolerace;
    }
    return key;
}

// Changes only the vertical position and keeps x. That is why relayout can first move a control to
// (x, 0) and then call this: the 0 is a throwaway. A 22-pixel control centred on a 24-pixel one
// lands (24 - 22) / 2 = 1 pixel below its top.
void centreOn(QWidget *w, const QWidget *on)
{
    w->move(w->x(), on->y() + (on->height() - w->height()) / 2);
}

} // namespace

// The order matters: InitCtrl creates the controls, retranslateUi then writes into them and lays
// them out, and loadStoredValues fills the working copy last. The camera pointer may be null, in
// which case no device properties are remembered.
QCameraSettingWgt::QCameraSettingWgt(QLVCamera *camera, QWidget *parent)
    : QBaseSettingWgt(parent)
    , m_camera(camera)
{
    setObjectName(QStringLiteral("QCameraSettingWgt"));
    resize(400, 300);
    setBackgroundColor(kPaletteDark);
    InitCtrl();

    // The cameras as the system lists them now; nothing is chosen until the host says.
    for (const CameraInfo &info : getCameraList(true))
        m_cmbCamera->addItem(info.description(), QVariant::fromValue(info));
    // The combo would otherwise show its first entry as if it were chosen. With -1 in both places,
    // picking the first camera later counts as a change.
    m_cmbCamera->setCurrentIndex(-1);
    m_nCameraIndex = -1;

    if (m_camera)
        rememberProperties();
    retranslateUi();
    loadStoredValues();
}

// The picker is created without a parent, so Qt's parent-child ownership does not delete it and
// the page has to. The other controls made here are children of the page and go with it. The
// camera is not owned and is left alone.
QCameraSettingWgt::~QCameraSettingWgt()
{
    delete m_colorPicker;
}

QLabel *QCameraSettingWgt::addFormLabel(const char *name)
{
    auto *label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    styleLabelCommon(label);
    return label;
}

QLVSDComboBox *QCameraSettingWgt::addFormCombo(const char *name)
{
    auto *combo = new QLVSDComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    styleSDComboBoxDark(combo, kComboSize.width(), kComboSize.height());
    return combo;
}

QLVBaseButton *QCameraSettingWgt::addImageButton(const char *name, const QString &image)
{
    auto *button = new QLVBaseButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setImagePath(resourcePath(image), false);
    return button;
}

// Creates the controls in dependency order: connectControls comes after the key controls and the
// picker because it needs their pointers. The reset button and the title label are not created
// here and must already exist when this runs.
void QCameraSettingWgt::InitCtrl()
{
    m_labCamera = addFormLabel("m_labCamera");
    m_labRes = addFormLabel("m_labRes");
    m_labFramerate = addFormLabel("m_labFramerate");
    m_labShape = addFormLabel("m_labShape");
    m_labRotate = addFormLabel("m_labRotate");
    m_cmbCamera = addFormCombo("m_cmbCamera");
    m_cmbResolution = addFormCombo("m_cmbResolution");
    m_cmbFrameRate = addFormCombo("m_cmbFrameRate");
    m_cmbShape = addFormCombo("m_cmbShape");
    m_btnFlipH = addImageButton("m_btnFlipH", QStringLiteral("/image/CameraPreviewWgt/btn_mirror_h.png"));
    m_btnRotate = addImageButton("m_btnRotate", QStringLiteral("/image/CameraPreviewWgt/btn_rotate.png"));
    m_btnProperty = addImageButton("m_btnProperty", QStringLiteral("/image/SettingDlg/btn_format_setting.png"));

    m_cmbShape->addItem(tr("Rectangle"), 0);
    m_cmbShape->addItem(tr("Circle"), 1);
    const QProjectSetting *s = projectSetting();
    const int shape = s ? s->camera.eShape : 0;
    // findData returns -1 for a shape that is not in the list; qMax turns that into row 0,
    // "Rectangle", so the combo always shows an entry.
    m_cmbShape->setCurrentIndex(qMax(0, m_cmbShape->findData(shape)));

    m_wgtPreview = new QCameraViewWgt(this);
    m_wgtPreview->setObjectName(QStringLiteral("m_wgtPreview"));
    m_wgtPreview->setBackgroundColor(kPaletteDark);
    // The preview takes flips and angle straight from the project because the page's own members
    // are filled later, by loadStoredValues.
    if (s) {
        m_wgtPreview->setMirror(s->camera.bFlipH, s->camera.bFlipV);
        m_wgtPreview->setRotation(s->camera.nAngle);
    }
    m_wgtPreview->setShape(shape);
    m_wgtPreview->setSettingsBackground(true);

    createKeyColorControls();
    initColorPicker();
    connectControls();
    qDebug() << "QCameraSettingWgt::InitCtrl()" << resourcePath(QString::fromLatin1(kCheckOffImage));
}

// Creates the chroma-key block without values; refreshKeyColorControls puts those in. Slider and
// spin box of one value get the same range, and the spin box has no decimals because the key
// values are handled as integers.
void QCameraSettingWgt::createKeyColorControls()
{
    m_labColor = addFormLabel("m_labColor");
    m_labTolerance = addFormLabel("m_labTolerance");
    m_labThickness = addFormLabel("m_labThickness");
    m_labAutomatic = addFormLabel("m_labAutomatic");
    const QString restore = QStringLiteral("/image/SettingDlg/btn_restore.png");
    m_btnRestoreColor = addImageButton("m_btnRestoreColor", restore);
    m_btnRestoreTolerance = addImageButton("m_btnRestoreTolerance", restore);
    m_btnRestoreThickness = addImageButton("m_btnRestoreThickness", restore);
    m_btnColorPicker = addImageButton("m_btnColorPicker", QStringLiteral("/image/SettingDlg/btn_colorPicker.png"));

    m_chbChromaKey = new QLVCheckBox(this);
    m_chbChromaKey->setObjectName(QStringLiteral("m_chbChromaKey"));
    styleCheckBox(m_chbChromaKey);

    m_btnColor = new QColorButton(this);
    m_btnColor->setObjectName(QStringLiteral("m_btnColor"));
    m_btnColor->resize(kColorButtonSize);
    m_btnColor->setBorderColor(QColor(72, 72, 72), false);
    m_btnColor->setBorderWidth(4);

    auto makeSlider = [this](const char *name) {
        auto *slider = new QLVBaseSlider(this);
        slider->setObjectName(QString::fromLatin1(name));
        styleSlider(slider);
        slider->resize(kKeySliderSize);
        slider->setRange(0, kKeyRangeMax);
        return slider;
    };
    m_sliderTolerance = makeSlider("m_sliderTolerance");
    m_sliderThickness = makeSlider("m_sliderThickness");
    auto makeSpin = [this](const char *name) {
        auto *spin = new QLVDoubleSpinBox(this);
        spin->setObjectName(QString::fromLatin1(name));
        styleDoubleSpinBox(spin, kKeySpinSize.width(), kKeySpinSize.height());
        spin->resize(kKeySpinSize);
        spin->setRange(0, kKeyRangeMax);
        spin->setDecimals(0);
        spin->setSingleStep(1);
        return spin;
    };
    m_spinTolerance = makeSpin("m_spinTolerance");
    m_spinThickness = makeSpin("m_spinThickness");

    m_chbAutoChroma = new QLVCheckBox(this);
    m_chbAutoChroma->setObjectName(QStringLiteral("m_chbAutoChroma"));
    const QString off = resourcePath(QString::fromLatin1(kCheckOffImage));
    m_chbAutoChroma->setBoxImages(resourcePath(QString::fromLatin1(kCheckOnImage)), off, QString(), true);
    const QImage offImage(off);
    // The box takes half the image's width and its full height. If the image cannot be loaded, the
    // box keeps the size it had, since a null image would shrink it to nothing.
    if (!offImage.isNull())
        m_chbAutoChroma->resize(offImage.width() / 2, offImage.height());
}

// The picker is created with no parent, which makes it a top-level widget instead of a part of the
// page's layout. The destructor deletes it.
void QCameraSettingWgt::initColorPicker()
{
    m_colorPicker = new QLVColorPickerTool(nullptr);
    m_colorPicker->setObjectName(QStringLiteral("QCameraSettingColorPicker"));
    m_colorPicker->setMagnifierWidth(128);
    m_colorPicker->setLabelHeight(30);
    m_colorPicker->setMagnifierHeight(124);
    m_colorPicker->setZoom(4);
    m_colorPicker->setMagnifierOffset(30, 30);
    m_colorPicker->setTextAlignment(Qt::AlignCenter);
    m_colorPicker->setFrameWidths(1, 1);
    m_colorPicker->setPalette(QPalette(m_colorPicker->palette()));
}

// The combos are connected through activated, which Qt emits for a user's choice but not for
// setCurrentIndex. The fill methods can therefore rebuild a combo without triggering a handler,
// and ResetDefault has to call the handlers itself after moving an index.
void QCameraSettingWgt::connectControls()
{
    connect(m_cmbCamera, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnCameraActivated);
    connect(
        m_cmbResolution, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnResolutionActivated);
    connect(m_cmbFrameRate, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnFrameRateActivated);
    connect(m_cmbShape, QOverload<int>::of(&QComboBox::activated), this, &QCameraSettingWgt::OnShapeActivated);
    connect(m_btnFlipH, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnFlipH);
    connect(m_btnRotate, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnRotate);
    connect(m_btnProperty, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnProperty);
    QGASender *analytics = QGASender::instance();
    // Qt calls slots in the order they were connected. With a direct connection this one runs
    // after OnBtnProperty has returned, that is, after the property dialog has closed.
    connect(m_btnProperty, &QAbstractButton::clicked, analytics, &QGASender::OnPreferenWebcamProperty);

    connect(m_chbChromaKey, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnChkChromaKey);
    connect(m_chbChromaKey, &QAbstractButton::clicked, analytics, &QGASender::OnPreferenWebcamKeyColor);
    connect(m_chbAutoChroma, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnAutoChroma);
    connect(m_btnColor, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnColorSelect);
    connect(m_btnColorPicker, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnColorPicker);
    connect(m_colorPicker, &QLVColorPickerTool::emitPickColor, this, &QCameraSettingWgt::OnChromaColorChange);
    connect(m_colorPicker, &QLVColorPickerTool::emitStartPick, this, &QCameraSettingWgt::OnColorPickerStart);
    // Both sliders share one slot and both spin boxes another; the slots use sender() to tell
    // which value changed.
    connect(m_sliderTolerance, &QLVBaseProgress::valueChanged, this, &QCameraSettingWgt::OnSliderValueChange);
    connect(m_sliderThickness, &QLVBaseProgress::valueChanged, this, &QCameraSettingWgt::OnSliderValueChange);
    connect(m_spinTolerance, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
        &QCameraSettingWgt::OnSpinBoxValueChnage);
    connect(m_spinThickness, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
        &QCameraSettingWgt::OnSpinBoxValueChnage);
    connect(m_btnRestoreColor, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnRestoreColor);
    connect(m_btnRestoreTolerance, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnRestoreTolerace);
    connect(m_btnRestoreThickness, &QAbstractButton::clicked, this, &QCameraSettingWgt::OnBtnRestoreThickness);
    connect(m_btnReset, &QAbstractButton::clicked, this, &QCameraSettingWgt::ResetDefault);
}

// Takes the snapshot that cancel writes back. It runs once, from the constructor, and needs a
// non-null m_camera; if the page is built without a camera both maps stay empty and cancel has
// nothing to write.
void QCameraSettingWgt::rememberProperties()
{
    auto remember = [](QMap<int, CameraPropertyRange> &map, int last, auto read) {
        for (int index = 0; index <= last; ++index) {
            CameraPropertyRange p;
            if (!read(index, &p)) {
                // A failed read may have left the entry partly filled, so it is replaced by a
                // fresh one before being marked absent with id -1. The map thus has an entry for
                // each index up to the last, readable or not.
                p = CameraPropertyRange();
                p.propertyId = -1;
            }
            map.insert(index, p);
        }
    };
    remember(m_videoProcAmp, kLastRememberedVideoProcAmp,
        [this](int index, CameraPropertyRange *p) { return m_camera->getVideoProcAmpProperty(index, p); });
    remember(m_cameraControl, kLastRememberedCameraControl,
        [this](int index, CameraPropertyRange *p) { return m_camera->getCameraControlProperty(index, p); });
}

// Copies the project's flips, angle and key into the working members. Without a project the flips
// and the angle keep their initial values and the key falls back to its defaults.
void QCameraSettingWgt::loadStoredValues()
{
    if (const QProjectSetting *s = projectSetting()) {
        m_bFlipH = s->camera.bFlipH;
        m_bFlipV = s->camera.bFlipV;
        m_nAngle = s->camera.nAngle;
    }
    m_keyColor = storedKeyColor();
}

QString QCameraSettingWgt::pageTitle() const
{
    return tr("Webcam");
}

// Sets the texts and then lays the page out again, because the labels and the chroma-key box
// change size with the language and are centred by their height. The controls must exist already:
// the table below dereferences each label.
void QCameraSettingWgt::retranslateUi()
{
    QBaseSettingWgt::retranslateUi();
    const std::pair<QLabel *, QString> labels[] = {
        { m_labCamera, tr("Webcam:") },
        { m_labRes, tr("Resolution:") },
        { m_labFramerate, tr("Frame Rate:") },
        { m_labShape, tr("Shape:") },
        { m_labRotate, tr("Rotation:") },
        { m_labColor, tr("Color:") },
        { m_labTolerance, tr("Tolerance:") },
        { m_labThickness, tr("Edge Thickness:") },
        { m_labAutomatic, tr("Automatic:") },
    };
    for (const auto &[label, text] : labels) {
        label->setText(text);
        label->adjustSize();
    }
    m_btnProperty->setToolTip(tr("Property"));
    m_btnFlipH->setToolTip(tr("Flip Horizontal"));
    m_btnRotate->setToolTip(tr("Rotate"));
    m_chbChromaKey->setText(tr("Chroma Key:"));
    m_chbChromaKey->adjustSizeToContents();
    m_btnColorPicker->setToolTip(tr("Color picker"));
    for (QLVBaseButton *restore : { m_btnRestoreColor, m_btnRestoreTolerance, m_btnRestoreThickness })
        restore->setToolTip(tr("Restore"));
    relayout();
}

// ---- Set-up by the host ----

void QCameraSettingWgt::fillCameraCombo(int index)
{
    m_cmbCamera->clear();
    for (const CameraInfo &info : qAsConst(m_cameras))
        m_cmbCamera->addItem(info.description(), QVariant::fromValue(info));
    // An index outside the list leaves the combo without a selection instead of pointing at a
    // wrong camera.
    m_cmbCamera->setCurrentIndex(index >= 0 && index < m_cameras.size() ? index : -1);
    m_nCameraIndex = index;
}

// Replaces the list and remembers the camera at the index, which OnUpdateCameraList later compares
// by device name. An index outside the list gives a default CameraInfo.
void QCameraSettingWgt::setCameraList(const QList<CameraInfo> &cameras, int index)
{
    m_cameras = cameras;
    fillCameraCombo(index);
    if (m_cameras.isEmpty()) {
        // The placeholder is a row of the combo only and not of m_cameras, so OnCameraActivated
        // rejects it by its range check.
        m_cmbCamera->addItem(tr("No Camera"));
        m_cmbCamera->setCurrentIndex(0);
        setControlsEnabled(false);
    }
    m_curCamera = m_cameras.value(index, CameraInfo());
}

// Takes over the format the host reports. An unchanged format returns early and leaves lists and
// key controls as they are; otherwise the key values are read from the project again, replacing
// edits that were not applied.
void QCameraSettingWgt::setCameraSettings(const CameraSettings &settings)
{
    if (settings == m_curSettings)
        return;
    // m_lastSettings keeps the format as the host gave it, while m_curSettings follows the user's
    // choices and may get another frame rate in fillFrameRates. ResetDefault uses the difference
    // to find its way back.
    m_lastSettings = settings;
    m_curSettings = settings;
    fillResolutions();
    m_keyColor = storedKeyColor();
    refreshKeyColorControls();
}

// Format list and current format may arrive in either order: both this slot and setCameraSettings
// refill the combos from whatever is known by then.
void QCameraSettingWgt::OnRecieveSupportedSettings(const QList<CameraSettings> &settings)
{
    m_supportedSettings = settings;
    fillResolutions();
}

void QCameraSettingWgt::OnRecieveCameraSettings(const CameraSettings &settings)
{
    setCameraSettings(settings);
}

// Limits the supported formats to the current pixel format, so the combos do not offer a size or
// rate that exists only in another one. A pixel format of 0 matches all of them.
QList<CameraSettings> QCameraSettingWgt::matchingFormats() const
{
    QList<CameraSettings> formats;
    for (const CameraSettings &s : m_supportedSettings) {
        if (m_curSettings.pixelFormat == 0 || s.pixelFormat == m_curSettings.pixelFormat)
            formats.append(s);
    }
    return formats;
}

// Lists each size once, although the same size comes back for several frame rates, and then
// refills the frame rates, which depend on the size.
void QCameraSettingWgt::fillResolutions()
{
    m_cmbResolution->clear();
    QList<QSize> sizes;
    for (const CameraSettings &s : matchingFormats()) {
        if (!sizes.contains(s.resolution))
            sizes.append(s.resolution);
    }
    for (const QSize &size : sortSizesByArea(sizes))
        m_cmbResolution->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
    // If the current size is not offered this is -1: the combo shows no selection, and the first
    // size the user picks counts as a change.
    m_nResolutionIndex = m_cmbResolution->findData(m_curSettings.resolution);
    m_cmbResolution->setCurrentIndex(m_nResolutionIndex);
    fillFrameRates();
}

// Lists the rates available at the current size, so m_curSettings.resolution must be set before
// the call.
void QCameraSettingWgt::fillFrameRates()
{
    m_cmbFrameRate->clear();
    QList<int> rates;
    for (const CameraSettings &s : matchingFormats()) {
        if (s.resolution == m_curSettings.resolution && !rates.contains(s.frameRate))
            rates.append(s.frameRate);
    }
    // The ascending order makes row 0 and rates.first() the same, lowest rate, which the fallback
    // below relies on.
    std::sort(rates.begin(), rates.end());
    for (int rate : qAsConst(rates))
        m_cmbFrameRate->addItem(QString::number(rate), rate);
    m_nFrameRateIndex = m_cmbFrameRate->findData(m_curSettings.frameRate);
    if (m_nFrameRateIndex >= 0) {
        m_cmbFrameRate->setCurrentIndex(m_nFrameRateIndex);
    } else if (rates.isEmpty()) {
        m_cmbFrameRate->setCurrentIndex(-1);
    } else {
        // The current rate is not offered at this size: the lowest one stands in, and since the
        // remembered index stays -1, choosing it later still counts as a change.
        m_cmbFrameRate->setCurrentIndex(0);
        m_curSettings.frameRate = rates.first();
    }
}

// ---- User choices ----

void QCameraSettingWgt::OnCameraActivated(int index)
{
    if (index < 0 || index >= m_cameras.size() || index == m_nCameraIndex)
        return;
    m_nCameraIndex = index;
    emit emitCurCameraChanged(index);
}

// The frame rates are refilled before the signal goes out, so the host gets one format whose rate
// fits the new size. For example, at 60 a switch to a size offering 15 and 30 emits that size with
// 15.
void QCameraSettingWgt::OnResolutionActivated(int index)
{
    if (index < 0 || index >= m_cmbResolution->count() || index == m_nResolutionIndex)
        return;
    m_nResolutionIndex = index;
    m_curSettings.resolution = m_cmbResolution->itemData(index).toSize();
    fillFrameRates();
    emit emitCurSettingsChanged(m_curSettings);
}

void QCameraSettingWgt::OnFrameRateActivated(int index)
{
    if (index < 0 || index >= m_cmbFrameRate->count() || index == m_nFrameRateIndex)
        return;
    m_nFrameRateIndex = index;
    m_curSettings.frameRate = m_cmbFrameRate->itemData(index).toInt();
    emit emitCurSettingsChanged(m_curSettings);
}

// The shape changes the preview at once and emits no signal; apply later reads it from the combo.
void QCameraSettingWgt::OnShapeActivated(int index)
{
    m_wgtPreview->setShape(m_cmbShape->itemData(index).toInt());
}

void QCameraSettingWgt::OnBtnFlipH()
{
    // After a quarter turn the picture's axes are swapped, so a left-right mirror on screen is an
    // upside-down flip of the camera's picture.
    if (m_nAngle == 90 || m_nAngle == 270)
        m_bFlipV = !m_bFlipV;
    else
        m_bFlipH = !m_bFlipH;
    updatePreviewTransform();
}

// Steps through 0, 90, 180 and 270 and wraps: (270 + 90) % 360 = 0. The flips are kept as they
// are, since they refer to the camera's picture and not to the screen.
void QCameraSettingWgt::OnBtnRotate()
{
    m_nAngle = (m_nAngle + 90) % 360;
    updatePreviewTransform();
}

void QCameraSettingWgt::updatePreviewTransform()
{
    m_wgtPreview->setMirror(m_bFlipH, m_bFlipV);
    m_wgtPreview->setRotation(m_nAngle);
}

// Drops both the page's last frame and the preview's, so no old picture remains after the camera
// has stopped or gone.
void QCameraSettingWgt::clearPreview()
{
    m_lastFrame = QImage();
    m_wgtPreview->setFrame(nullptr);
}

// Runs the property dialog modally. Its event loop still delivers signals, so a camera that
// disappears meanwhile can close it through emitQuitPropertySetting.
void QCameraSettingWgt::OnBtnProperty()
{
    // Sent first so that a host answering directly through OnSetCameraInstance has updated
    // m_camera before the dialog receives it.
    emit emitRequestCameraInstance();
    QProSettingDlg dialog(this);
    dialog.setCamera(m_camera);
    connect(this, &QCameraSettingWgt::emitQuitPropertySetting, &dialog, &QProSettingDlg::OnQuitAccidently);
    dialog.exec();
}

// ---- What the host and the webcam report ----

void QCameraSettingWgt::OnUpdateFrame(const QImage &image)
{
    m_lastFrame = image;
    m_wgtPreview->pushFrame(image);
    m_wgtPreview->update();
}

// The result is also remembered, because OnUpdateCameraList enables the controls by it.
void QCameraSettingWgt::OnCameraStartResult(bool started)
{
    m_bCameraStarted = started;
    if (!started)
        clearPreview();
}

// The pointer must have been a QLVCamera * when it was turned into void *; a pointer to a base or
// another type could give a wrong address here, and the compiler cannot check it. The page does
// not take ownership.
void QCameraSettingWgt::OnSetCameraInstance(void *camera)
{
    m_camera = static_cast<QLVCamera *>(camera);
}

// Handles cameras being plugged in or removed. An empty list closes the property dialog, clears
// formats and preview and disables the page. Otherwise the combo is rebuilt, and the host is asked
// to open a camera if there was none before.
void QCameraSettingWgt::OnUpdateCameraList(const QList<CameraInfo> &cameras, int index)
{
    if (cameras.isEmpty()) {
        emit emitQuitPropertySetting();
        m_cmbResolution->clear();
        m_cmbFrameRate->clear();
        m_nResolutionIndex = -1;
        m_nFrameRateIndex = -1;
        m_curSettings = CameraSettings();
        m_lastSettings = CameraSettings();
        m_supportedSettings.clear();
        m_cameras.clear();
        m_cmbCamera->clear();
        m_cmbCamera->addItem(tr("No Camera"));
        setControlsEnabled(false);
        clearPreview();
        return;
    }
    // Has to be read before m_cameras is overwritten; afterwards the change from no camera to some
    // could not be seen.
    const bool wasEmpty = m_cameras.isEmpty();
    m_cameras = cameras;
    setControlsEnabled(m_bCameraStarted);
    fillCameraCombo(index);
    // Compares device names and not indices, because plugging in another camera can shift the rows
    // while the current device stays the same. A different device at the index means that an open
    // property dialog belongs to the previous one, so it is told to quit.
    if (!m_curCamera.isNull() && index >= 0 && index < m_cameras.size()
        && m_cameras.at(index).deviceName() != m_curCamera.deviceName()) {
        m_curCamera = m_cameras.at(index);
        emit emitQuitPropertySetting();
    }
    if (wasEmpty)
        emit emitOpenCamera(true);
}

// ---- Enabling ----

void QCameraSettingWgt::setControlsEnabled(bool enabled)
{
    // The list type is written out because the controls have different classes; a plain braced
    // list of them would not compile in a range-for.
    for (QWidget *w : std::initializer_list<QWidget *> { m_labCamera, m_labRes, m_labFramerate, m_labShape, m_cmbCamera,
             m_cmbResolution, m_cmbFrameRate, m_cmbShape, m_labRotate, m_btnFlipH, m_btnRotate, m_btnProperty,
             m_btnReset, m_chbChromaKey })
        w->setEnabled(enabled);
    setKeyColorControlsEnabled(enabled);
}

void QCameraSettingWgt::setKeyColorControlsEnabled(bool enabled)
{
    // The filled part of the slider is an image, so it is exchanged along with the enabled state.
    const QString fill
        = enabled ? QStringLiteral("/image/common/slider_top.png") : QStringLiteral("/image/common/slider_top_dis.png");
    m_sliderTolerance->setTopImage(resourcePath(fill));
    m_sliderThickness->setTopImage(resourcePath(fill));
    for (QWidget *w : std::initializer_list<QWidget *> { m_labColor, m_labTolerance, m_labThickness, m_labAutomatic,
             m_chbAutoChroma, m_btnRestoreColor, m_btnRestoreTolerance, m_btnRestoreThickness, m_btnColorPicker,
             m_btnColor, m_sliderTolerance, m_sliderThickness, m_spinTolerance, m_spinThickness })
        w->setEnabled(enabled);
}

// ---- Chroma key ----

void QCameraSettingWgt::emitKeyColor(const QKeyColorSetting &setting)
{
    emit emitKeyColorSettingChanged(setting);
}

// Shows m_keyColor in the controls without emitting a key change. Each "Restore" button appears
// only where the working value differs from the project's.
void QCameraSettingWgt::refreshKeyColorControls()
{
    m_chbChromaKey->setChecked(m_keyColor.enabled);
    m_chbAutoChroma->setChecked(m_keyColor.automatic);
    m_btnColor->setColor(m_keyColor.keyColor, true);
    for (QWidget *w : std::initializer_list<QWidget *> { m_labColor, m_btnColor, m_btnColorPicker, m_btnRestoreColor })
        w->setEnabled(false);
    {
        // The blockers last until the end of this block. They keep the four setValue calls from
        // coming back through the slider and spin box slots while the values are being loaded.
        const QSignalBlocker quiet1(m_spinThickness);
        const QSignalBlocker quiet2(m_sliderThickness);
        const QSignalBlocker quiet3(m_spinTolerance);
        const QSignalBlocker quiet4(m_sliderTolerance);
        m_spinThickness->setValue(m_keyColor.edgeThickness);
        m_sliderThickness->setValue(double(m_keyColor.edgeThickness));
        m_spinTolerance->setValue(m_keyColor.tolerance);
        m_sliderTolerance->setValue(double(m_keyColor.tolerance));
    }
    const QKeyColorSetting stored = storedKeyColor();
    m_btnRestoreColor->setVisible(m_keyColor.keyColor != stored.keyColor);
    m_btnRestoreTolerance->setVisible(m_keyColor.tolerance != stored.tolerance);
    m_btnRestoreThickness->setVisible(m_keyColor.edgeThickness != stored.edgeThickness);
    // While the chroma-key box itself is disabled, as it is without a camera, the key controls are
    // not switched on here.
    if (m_chbChromaKey->isEnabled())
        setKeyColorControlsEnabled(m_keyColor.enabled);
}

void QCameraSettingWgt::OnChkChromaKey(bool checked)
{
    if (checked == m_keyColor.enabled)
        return;
    setKeyColorControlsEnabled(checked);
    m_keyColor.enabled = checked;
    emitKeyColor(m_keyColor);
}

// Automatic keying disables the colour controls, because the user no longer chooses the colour;
// tolerance and edge thickness stay as they were.
void QCameraSettingWgt::OnBtnAutoChroma(bool checked)
{
    if (checked == m_keyColor.automatic)
        return;
    for (QWidget *w : std::initializer_list<QWidget *> { m_labColor, m_btnColor, m_btnColorPicker, m_btnRestoreColor })
        w->setEnabled(!checked);
    m_keyColor.automatic = checked;
    emitKeyColor(m_keyColor);
}

void QCameraSettingWgt::OnBtnColorSelect()
{
    const QColor color
        = QColorDialog::getColor(m_keyColor.keyColor, this, QString(), QColorDialog::DontUseNativeDialog);
    // QColorDialog returns an invalid colour when the user cancels, and the key colour is then
    // kept.
    if (color.isValid())
        OnChromaColorChange(color);
}

// Common end of the colour dialog, the picker and the colour's "Restore" button. The buttons are
// updated before the comparison, so they are correct even when the colour turns out to be
// unchanged and nothing is emitted.
void QCameraSettingWgt::OnChromaColorChange(const QColor &color)
{
    m_btnColor->setColor(color, true);
    m_btnRestoreColor->setVisible(color != storedKeyColor().keyColor);
    if (color == m_keyColor.keyColor)
        return;
    m_keyColor.keyColor = color;
    emitKeyColor(m_keyColor);
}

void QCameraSettingWgt::OnBtnColorPicker()
{
    if (m_keyColor.enabled) {
        // The preview shows the unkeyed picture while the user picks from it.
        QKeyColorSetting unkeyed = m_keyColor;
        // Only the copy is switched off. m_keyColor.enabled stays true, which is how
        // OnColorPickerStart knows that keying has to be switched on again.
        unkeyed.enabled = false;
        emitKeyColor(unkeyed);
    }
    m_colorPicker->startPick(-1, true);
}

// Acts when picking ends and keying was on: emits the key again to undo the temporary switch-off
// from OnBtnColorPicker. It copies m_keyColor at that moment, so a colour already stored by
// OnChromaColorChange is included.
void QCameraSettingWgt::OnColorPickerStart(bool started)
{
    if (started || !m_keyColor.enabled)
        return;
    QKeyColorSetting keyed = m_keyColor;
    keyed.enabled = true;
    emitKeyColor(keyed);
}

// Truncates to an integer, so 42.7 becomes 42, and copies it to the matching spin box. The spin
// box is blocked because its valueChanged would otherwise come back through OnSpinBoxValueChnage.
// It works only as a slot: in a direct call sender() matches neither slider and nothing happens.
void QCameraSettingWgt::OnSliderValueChange(double value)
{
    const int v = int(value);
    if (sender() == m_sliderTolerance) {
        const QSignalBlocker quiet(m_spinTolerance);
        m_spinTolerance->setValue(v);
        OnToleraceValueChange(v);
    } else if (sender() == m_sliderThickness) {
        const QSignalBlocker quiet(m_spinThickness);
        m_spinThickness->setValue(v);
        OnThicknessValueChange(v);
    }
}

// Mirror image of OnSliderValueChange: the slider is blocked while it follows the spin box, then
// the value takes the same path.
void QCameraSettingWgt::OnSpinBoxValueChnage(double value)
{
    const int v = int(value);
    if (sender() == m_spinTolerance) {
        const QSignalBlocker quiet(m_sliderTolerance);
        m_sliderTolerance->setValue(double(v));
        OnToleraceValueChange(v);
    } else if (sender() == m_spinThickness) {
        const QSignalBlocker quiet(m_sliderThickness);
        m_sliderThickness->setValue(double(v));
        OnThicknessValueChange(v);
    }
}

// Stores and emits a new tolerance. With 30 in the project, moving to 45 shows the "Restore"
// button and emits; moving back to 30 hides the button and emits again, because the comparison
// below is with the working value.
void QCameraSettingWgt::OnToleraceValueChange(int value)
{
    m_btnRestoreTolerance->setVisible(value != storedKeyColor().tolerance);
    if (value == m_keyColor.tolerance)
        return;
    m_keyColor.tolerance = value;
    emitKeyColor(m_keyColor);
}

void QCameraSettingWgt::OnThicknessValueChange(int value)
{
    m_btnRestoreThickness->setVisible(value != storedKeyColor().edgeThickness);
    if (value == m_keyColor.edgeThickness)
        return;
    m_keyColor.edgeThickness = value;
    emitKeyColor(m_keyColor);
}

void QCameraSettingWgt::OnBtnRestoreColor()
{
    OnChromaColorChange(storedKeyColor().keyColor);
}

// Sets both controls with their signals blocked and then calls the change method once, so the host
// gets at most one signal for the restored value.
void QCameraSettingWgt::OnBtnRestoreTolerace()
{
    const int stored = storedKeyColor().tolerance;
    {
        const QSignalBlocker quiet1(m_spinTolerance);
        const QSignalBlocker quiet2(m_sliderTolerance);
        m_spinTolerance->setValue(stored);
        m_sliderTolerance->setValue(double(stored));
    }
    OnToleraceValueChange(stored);
}

void QCameraSettingWgt::OnBtnRestoreThickness()
{
    const int stored = storedKeyColor().edgeThickness;
    {
        const QSignalBlocker quiet1(m_spinThickness);
        const QSignalBlocker quiet2(m_sliderThickness);
        m_spinThickness->setValue(stored);
        m_sliderThickness->setValue(double(stored));
    }
    OnThicknessValueChange(stored);
}

// ---- Reset, apply, cancel ----

void QCameraSettingWgt::ResetDefault()
{
    if (m_cmbCamera->count() == 0)
        return;
    m_bFlipH = false;
    m_bFlipV = false;
    m_nAngle = 0;
    if (m_cmbShape->currentIndex() != 0) {
        m_cmbShape->setCurrentIndex(0);
        OnShapeActivated(0);
    }

    int index = -1;
    const CameraInfo defaultCamera = getDefaultCamera();
    for (int i = 0; i < m_cameras.size() && index < 0; ++i) {
        // A null default camera must not match, or a listed camera with an empty device name could
        // be taken for it. Without a match the first row is used.
        if (!defaultCamera.isNull() && m_cameras.at(i).deviceName() == defaultCamera.deviceName())
            index = i;
    }
    if (index < 0) {
        qDebug() << "ResetDefault: has no DefaultCameraInfo";
        index = 0;
    }
    // When the camera stays the same, only the format goes back to the one last given by the host.
    // Otherwise the default camera is selected and the format is left for the host to report.
    if (m_cameras.size() == 1 || index == m_nCameraIndex) {
        if (m_curSettings != m_lastSettings) {
            // Size before rate: OnResolutionActivated refills the frame rates, so the row of the
            // old rate can be looked up only afterwards. If both differ, the host may get two
            // format signals.
            const int res = m_cmbResolution->findData(m_lastSettings.resolution);
            if (res >= 0) {
                m_cmbResolution->setCurrentIndex(res);
                OnResolutionActivated(res);
            }
            const int rate = m_cmbFrameRate->findData(m_lastSettings.frameRate);
            if (rate >= 0) {
                m_cmbFrameRate->setCurrentIndex(rate);
                OnFrameRateActivated(rate);
            }
        }
    } else {
        m_cmbCamera->setCurrentIndex(index);
        OnCameraActivated(index);
    }
    updatePreviewTransform();
    if (m_camera)
        m_camera->resetAllProperties();

    // The key returns to built-in defaults, not to the project's values, so
    // refreshKeyColorControls may show the "Restore" buttons; they are hidden again right after
    // it. The signal goes out without a comparison.
    m_keyColor = QKeyColorSetting();
    refreshKeyColorControls();
    m_btnRestoreColor->hide();
    m_btnRestoreTolerance->hide();
    m_btnRestoreThickness->hide();
    emitKeyColor(m_keyColor);
}

// Copies the working state into the current project setting in memory and does nothing without a
// project. A camera index outside the list stores a default CameraInfo.
void QCameraSettingWgt::apply()
{
    QProjectSetting *s = projectSetting();
    if (!s)
        return;
    CameraSetting &camera = s->camera;
    camera.bFlipH = m_bFlipH;
    camera.bFlipV = m_bFlipV;
    camera.nAngle = m_nAngle;
    camera.eShape = m_cmbShape->currentData().toInt();
    camera.bUseChroma = m_keyColor.enabled;
    camera.bAutoChroma = m_keyColor.automatic;
    camera.colorChroma = m_keyColor.keyColor;
    camera.nThickness = m_keyColor.edgeThickness;
    camera.nTolerace = m_keyColor.tolerance;
    camera.cameraInfo = m_cameras.value(m_nCameraIndex, CameraInfo());
    camera.curFormat = m_curSettings;
}

// Writes the remembered value and automatic mode of each property back to the device. The project
// needs no undoing, since only apply writes to it.
void QCameraSettingWgt::cancel()
{
    if (!m_camera)
        return;
    for (auto it = m_videoProcAmp.cbegin(); it != m_videoProcAmp.cend(); ++it)
        m_camera->setVideoProcAmpProperty(it.key(), it->value, it->flags == CameraPropertyRange::Auto);
    for (auto it = m_cameraControl.cbegin(); it != m_cameraControl.cend(); ++it)
        m_camera->setCameraControlProperty(it.key(), it->value, it->flags == CameraPropertyRange::Auto);
}

// ---- Layout ----

void QCameraSettingWgt::relayout()
{
    QBaseSettingWgt::relayout();
    // Until InitCtrl has created the controls there is nothing to place.
    if (!m_cmbCamera)
        return;
    auto labelOn = [](QLabel *label, const QWidget *control) {
        label->move(kLabelLeft, control->y() + (control->height() - label->height()) / 2);
    };
    m_cmbCamera->move(kControlLeft, m_labTitle->geometry().bottom() + 1 + 30);
    m_btnProperty->move(m_cmbCamera->geometry().right() + 1 + 13, 0);
    centreOn(m_btnProperty, m_cmbCamera);
    m_cmbResolution->move(kControlLeft, m_cmbCamera->geometry().bottom() + 1 + 12);
    m_cmbFrameRate->move(kControlLeft, m_cmbResolution->geometry().bottom() + 1 + 12);
    m_cmbShape->move(kControlLeft, m_cmbFrameRate->geometry().bottom() + 1 + 12);
    labelOn(m_labCamera, m_cmbCamera);
    labelOn(m_labRes, m_cmbResolution);
    labelOn(m_labFramerate, m_cmbFrameRate);
    labelOn(m_labShape, m_cmbShape);
    m_btnFlipH->move(kControlLeft, m_cmbShape->geometry().bottom() + 1 + 20);
    m_btnRotate->move(m_btnFlipH->geometry().right() + 1 + 20, m_btnFlipH->y());
    labelOn(m_labRotate, m_btnFlipH);
    const int previewLeft = m_cmbCamera->geometry().right() + 1 + 60;
    // Both corners are inclusive, so the width is exactly 170. The preview spans the four combos:
    // with a height of 24 and gaps of 12 they take 4 * 24 + 3 * 12 = 132 pixels, and it ends one
    // pixel earlier, at 131.
    m_wgtPreview->setGeometry(QRect(QPoint(previewLeft, m_cmbCamera->y()),
        QPoint(previewLeft + kPreviewWidth - 1, m_cmbShape->geometry().bottom() - 1)));

    m_chbChromaKey->move(kLabelLeft, m_btnRotate->geometry().bottom() + 1 + 30);
    m_btnColor->move(kKeyControlLeft, m_chbChromaKey->geometry().bottom() + 1 + 18);
    m_btnColorPicker->move(m_btnColor->geometry().right() + 1 + 12, 0);
    centreOn(m_btnColorPicker, m_btnColor);
    m_btnRestoreColor->move(m_btnColorPicker->geometry().right() + 1 + 16, 0);
    centreOn(m_btnRestoreColor, m_btnColor);
    labelOn(m_labColor, m_btnColor);
    m_chbAutoChroma->move(kKeyControlLeft, m_btnColor->geometry().bottom() + 1 + 12);
    labelOn(m_labAutomatic, m_chbAutoChroma);

    auto placeValueRow
        = [&](QLVDoubleSpinBox *spin, QLVBaseSlider *slider, QLVBaseButton *restore, QLabel *label, int top) {
              // The spin box is placed first because slider, button and label are centred on it.
              // With a 146-pixel slider starting at 158 and ending before 304, the spin box starts
              // at 168 + 146 = 314, which leaves a gap of 10.
              spin->move(168 + slider->width(), top);
              slider->move(kKeyControlLeft, 0);
              centreOn(slider, spin);
              restore->move(spin->geometry().right() + 1 + 16, 0);
              centreOn(restore, spin);
              labelOn(label, spin);
          };
    placeValueRow(m_spinTolerance, m_sliderTolerance, m_btnRestoreTolerance, m_labTolerance,
        m_chbAutoChroma->geometry().bottom() + 1 + 12);
    placeValueRow(m_spinThickness, m_sliderThickness, m_btnRestoreThickness, m_labThickness,
        m_spinTolerance->geometry().bottom() + 1 + 12);
}
