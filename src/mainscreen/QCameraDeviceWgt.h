// The main screen's webcam panel: the webcam switch, the camera and resolution lists, the
// placement popup and the button that brings a closed preview back. It follows the camera
// manager's device list and the formats the open camera reports, and stores the choices in the
// webcam settings.
#pragma once

#include "record/base/CameraInfo.h"
#include "ui/frame/QLVFrameWindows.h"

class QCameraAlignWgt;
class QLVBaseButton;
class QLVCheckBox;
class QLVComboBox;

class QCameraDeviceWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QCameraDeviceWgt(QWidget *parent = nullptr);
    ~QCameraDeviceWgt() override;

    bool loadCameraList();
    void retranslateUi();
    void setCameraPolling(bool polling);
    void setOverlayMode(bool overlay);
    void setCameraOn(bool on);
    bool isCameraOn() const { return m_bCameraOn; }
    bool isCameraPreviewShown() const { return m_bCameraOn && m_bPreviewWanted; }
    bool hasCameras() const { return !m_cameras.isEmpty(); }
    CameraInfo currentCamera() const;
    CameraSettings currentCameraSettings() const { return m_curSettings; }
    QList<CameraInfo> cameraList(int *index) const;
    QList<CameraSettings> supportedSettings() const { return m_supportedSettings; }
    void setCameraSwitchChecked(bool checked);

    QLVComboBox *cameraCombo() const { return m_cmbCamera; }
    QLVComboBox *resolutionCombo() const { return m_cmbResolution; }
    QLVBaseButton *cameraButton() const { return m_btnCamera; }
    QLVBaseButton *alignButton() const { return m_btnAlign; }
    QCameraAlignWgt *alignPopup() const { return m_pAlign; }

signals:
    void emitCameraDevicesChanged(bool hasCameras);
    void emitSettingsChanged(CameraSettings settings);
    void emitSetCamera(CameraInfo camera, bool on);
    void emitUpdateCameraList(QList<CameraInfo> cameras, int index);
    void emitVideoCameraOn(bool on);
    void emitSetVideoPreviewHidden(bool hidden);
    void emitCameraAlignChanged();
    void emitOpenCameraSetting();

public slots:
    void OnRecieveCameraSettings(CameraSettings settings);
    void OnRecieveSupportedSettings(QList<CameraSettings> settings);
    void OnCameraListChanged(QList<CameraInfo> cameras);
    void OnCurSettingsChanged(CameraSettings settings);
    void setEnabled(bool enabled);
    void OnShowVideoCameraPreviewBtn();
    void OnBtnShowVideoCameraPreview();
    void OnActivateResolution(int index);
    void OnCancelCameraAlignment();
    void OnBtnCamera();
    void OnBtnAlignment();
    void OnActivateCamera(int index);
    // The webcam settings page chose another camera: by its place in the list, or by itself
    // (ignored when it is not listed).
    void OnSettingDlgCameraChanged(int index);
    void OnSettingDlgCameraChanged(const CameraInfo &camera);

public:
    // Activates the first listed camera with exactly this device name and description (a
    // scheduled task names its camera so); false when either is empty or nothing matches.
    bool selectCamera(const QString &deviceName, const QString &description);

protected:
    void relayout() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildResolutionList();
    void storeCurrentCamera(const CameraInfo &camera);
    void storeCurrentFormat();
    void setCameraControlsEnabled(bool enabled);

    QLVComboBox *m_cmbCamera = nullptr;
    QLVComboBox *m_cmbResolution = nullptr;
    QLVBaseButton *m_btnCamera = nullptr;
    QLVBaseButton *m_btnShowVideoPreview = nullptr;
    QLVBaseButton *m_btnAlign = nullptr;
    QLVCheckBox *m_btnSwitchCamera = nullptr;

    CameraSettings m_curSettings;
    QList<CameraSettings> m_supportedSettings;
    QList<CameraInfo> m_cameras;
    int m_nCameraIndex = -1;
    int m_nResolutionIndex = -1;
    bool m_bCameraOn = false;
    bool m_bOverlayMode = true;
    bool m_bPreviewWanted = true;
    QCameraAlignWgt *m_pAlign = nullptr;
};
