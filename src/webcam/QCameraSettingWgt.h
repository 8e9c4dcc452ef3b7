// The "Webcam" page of the preferences: camera, resolution, frame rate, shape, mirror and
// rotation with a live preview, the camera's property dialog, and the chroma key (key colour,
// automatic mode, tolerance, edge thickness, a screen colour picker). Choices act on the webcam
// at once through the page's signals; the settings object is written only by apply (OK).
#pragma once

#include "record/base/CameraInfo.h"
#include "record/base/QKeyColorSetting.h"
#include "record/base/QLVCamera.h"
#include "ui/frame/QBaseSettingWgt.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>

class QColorButton;
class QLabel;
class QLVBaseButton;
class QLVBaseSlider;
class QLVCheckBox;
class QLVColorPickerTool;
class QLVDoubleSpinBox;
class QLVSDComboBox;
class QCameraViewWgt;

class QCameraSettingWgt : public QBaseSettingWgt {
    Q_OBJECT
public:
    explicit QCameraSettingWgt(QLVCamera *camera, QWidget *parent = nullptr);
    ~QCameraSettingWgt() override;

    // Set-up by the host, in this order.
    void setCameraList(const QList<CameraInfo> &cameras, int index);
    void setCameraSettings(const CameraSettings &settings);

    void retranslateUi() override;
    void apply() override;
    QString pageTitle() const override;
    void cancel() override;
    void relayout() override;

    // Enables or disables the form's controls, the reset button and the chroma-key box, then the
    // chroma-key controls with the same flag.
    void setControlsEnabled(bool enabled);
    void setKeyColorControlsEnabled(bool enabled);
    void refreshKeyColorControls();
    void fillResolutions();
    void fillFrameRates();

    // What the page holds now, for the host and the tests.
    QKeyColorSetting keyColorSetting() const { return m_keyColor; }
    CameraSettings currentSettings() const { return m_curSettings; }
    bool flipH() const { return m_bFlipH; }
    bool flipV() const { return m_bFlipV; }
    int rotation() const { return m_nAngle; }
    QLVCamera *camera() const { return m_camera; }
    QLVColorPickerTool *colorPicker() const { return m_colorPicker; }

    QLabel *m_labCamera = nullptr;
    QLabel *m_labRes = nullptr;
    QLabel *m_labFramerate = nullptr;
    QLabel *m_labShape = nullptr;
    QLabel *m_labRotate = nullptr;
    QLVSDComboBox *m_cmbCamera = nullptr;
    QLVSDComboBox *m_cmbResolution = nullptr;
    QLVSDComboBox *m_cmbFrameRate = nullptr;
    QLVSDComboBox *m_cmbShape = nullptr;
    QCameraViewWgt *m_wgtPreview = nullptr;
    QLVBaseButton *m_btnFlipH = nullptr;
    QLVBaseButton *m_btnRotate = nullptr;
    QLVBaseButton *m_btnProperty = nullptr;

    QLVCheckBox *m_chbChromaKey = nullptr;
    QLabel *m_labColor = nullptr;
    QLabel *m_labTolerance = nullptr;
    QLabel *m_labThickness = nullptr;
    QLabel *m_labAutomatic = nullptr;
    QColorButton *m_btnColor = nullptr;
    QLVBaseButton *m_btnColorPicker = nullptr;
    QLVBaseButton *m_btnRestoreColor = nullptr;
    QLVBaseButton *m_btnRestoreTolerance = nullptr;
    QLVBaseButton *m_btnRestoreThickness = nullptr;
    QLVCheckBox *m_chbAutoChroma = nullptr;
    QLVBaseSlider *m_sliderTolerance = nullptr;
    QLVBaseSlider *m_sliderThickness = nullptr;
    QLVDoubleSpinBox *m_spinTolerance = nullptr;
    QLVDoubleSpinBox *m_spinThickness = nullptr;

signals:
    void emitCurCameraChanged(int index);
    void emitCurSettingsChanged(const CameraSettings &settings);
    void emitKeyColorSettingChanged(const QKeyColorSetting &setting);
    void emitOpenCamera(bool open);
    void emitRequestCameraInstance();
    void emitQuitPropertySetting();
    // Declared for the host's connections; nothing emits them.
    void emitCurResolutionChanged(int index);
    void emitCurFrameRate(int rate);
    void emitCurMicChanged(int index);

public slots:
    void OnUpdateCameraList(const QList<CameraInfo> &cameras, int index);
    void OnUpdateFrame(const QImage &image);
    void OnRecieveCameraSettings(const CameraSettings &settings);
    void OnRecieveSupportedSettings(const QList<CameraSettings> &settings);
    void OnCameraStartResult(bool started);
    void OnSetCameraInstance(void *camera);
    void ResetDefault() override;

    void OnCameraActivated(int index);
    void OnResolutionActivated(int index);
    void OnFrameRateActivated(int index);
    void OnShapeActivated(int index);
    void OnBtnFlipH();
    void OnBtnRotate();
    void OnBtnProperty();

    void OnChkChromaKey(bool checked);
    void OnBtnAutoChroma(bool checked);
    void OnBtnColorSelect();
    void OnChromaColorChange(const QColor &color);
    void OnBtnColorPicker();
    void OnColorPickerStart(bool started);
    void OnSliderValueChange(double value);
    void OnSpinBoxValueChnage(double value);
    void OnToleraceValueChange(int value);
    void OnThicknessValueChange(int value);
    void OnBtnRestoreColor();
    void OnBtnRestoreTolerace();
    void OnBtnRestoreThickness();

private:
    void InitCtrl();
    void createKeyColorControls();
    void initColorPicker();
    void connectControls();
    void rememberProperties();
    void loadStoredValues();
    void fillCameraCombo(int index);
    // Formats of the current camera whose pixel format matches the current one (all of them
    // when the current pixel format is unset).
    QList<CameraSettings> matchingFormats() const;
    void emitKeyColor(const QKeyColorSetting &setting);
    void clearPreview();
    void updatePreviewTransform();
    QLabel *addFormLabel(const char *name);
    QLVSDComboBox *addFormCombo(const char *name);
    QLVBaseButton *addImageButton(const char *name, const QString &image);

    int m_nCameraIndex = -1;
    int m_nResolutionIndex = -1;
    int m_nFrameRateIndex = -1;
    CameraInfo m_curCamera;
    CameraSettings m_lastSettings;
    CameraSettings m_curSettings;
    QList<CameraInfo> m_cameras;
    QList<CameraSettings> m_supportedSettings;
    bool m_bCameraStarted = true;
    bool m_bFlipH = false;
    bool m_bFlipV = false;
    int m_nAngle = 0;
    QPointer<QLVCamera> m_camera;
    QMap<int, CameraPropertyRange> m_videoProcAmp;
    QMap<int, CameraPropertyRange> m_cameraControl;
    QKeyColorSetting m_keyColor;
    QImage m_lastFrame;
    QLVColorPickerTool *m_colorPicker = nullptr;
};
