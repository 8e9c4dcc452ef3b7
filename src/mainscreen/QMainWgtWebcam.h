// The main screen's webcam windows: the webcam picture of webcam mode, the preview over the
// capture area, and the large view with its toolbar; opening, probing and releasing the camera
// and what its results do; where the preview goes over the capture area; the Webcam page's part
// of the preferences.
#pragma once

#include "record/base/CameraInfo.h"
#include "record/base/QKeyColorSetting.h"

#include <QObject>
#include <QPoint>

#include <memory>

class QCameraOpeningDlg;
class QCameraPreviewWgt;
class QCameraToolbarWgt;
class QFloatingCameraViewWgt;
class QMainWgt;
class QRecordCameraObject;
class QRect;
class QVideoModePreviewWgt;

class QMainWgtWebcam : public QObject {
    friend class QMainWgt;
    friend class QMainWgtHotkeys;
    friend class QMainWgtRecording;
    friend class QMainWgtScreenshot;

public:
    explicit QMainWgtWebcam(QMainWgt &screen);
    // The windows of their own go; the picture and the opening indicator are the screen's children.
    ~QMainWgtWebcam() override;

    // Makes the windows and wires them to the webcam panel, the camera and the level meters;
    // the panel then lists the cameras.
    void createWebcamWindows();
    void retranslateWebcamWindows();
    QRecordCameraObject *cameraObject() const;
    void setHiddenWaitImage(bool hidden);
    QPoint getCameraToolbarPos() const;

    void OnCameraSettingDlg();
    void OnExitCameraLargeView();
    void OnCameraToolbarOrViewActivated();
    void OnCameraExisted(bool exists);
    void OnVideoCameraOn(bool on);
    void OnCurCameraChanged(const CameraInfo &camera, bool open);
    void OnCameraSettingsChanged(const CameraSettings &settings);
    void OnKeyColorSettingsChanged(const QKeyColorSetting &setting);
    void OnCameraStartResult(bool ok);
    void OnCameraSettingsChangedResult(bool ok);
    void OnVideoCameraPreviewHidden(bool hidden);
    void OnVideoCameraPreivewWgtResize();
    void OnRefreshVideoCameraPreviewPos();
    void OnOpenCameraSetting();
    // Places the area preview in the capture rectangle (relative to the recorded screen).
    void placeVideoModePreview(const QRect &rect);
    // Webcam mode: the floating view shows the recording (placed as the large view unless that
    // is open already) and is activated.
    void showWebcamForRecording();
    // Screen-area and game mode: the area preview without its buttons while recording, and its
    // picture hidden when the settings hide the webcam; back afterwards.
    void setVideoModePreviewRecording(bool recording);
    // The area preview's picture follows the main window being shown or hidden.
    void showPreviewWithMainWindow(bool shown);
    // The Webcam page's part of the preferences: before the dialog and after it.
    void openCameraForSettings();
    void applyWebcamSettings(int result);

private:
    void showCameraOpening();
    void hideCameraOpening();
    // The large view's toolbar centred on the main window and the view above its right end.
    void placeLargeView();
    // Whether the area preview's picture belongs on the screen now (screen-area and game mode,
    // the camera on with its preview wanted).
    bool wantsVideoModePreview() const;

    QMainWgt &m_screen;
    QCameraOpeningDlg *m_pCameraOpening = nullptr; // the main screen's child
    QCameraPreviewWgt *m_pCameraPreview = nullptr; // the main screen's child
    // The windows of their own, in the reverse order they go.
    std::unique_ptr<QCameraToolbarWgt> m_pCameraToolbar;
    std::unique_ptr<QFloatingCameraViewWgt> m_pFloatingCameraView;
    std::unique_ptr<QVideoModePreviewWgt> m_pVideoModePreview;
    bool m_bCameraLargeView = false;
    bool m_bFirstCameraStart = true;
    // What the camera was last asked to be (open or released); commands run one after the other
    // on the camera's thread, so this, not the device's state, tells whether a switch is new.
    bool m_bCameraRequested = false;
    bool m_bWebcamHadCameras = false; // the panel's state when the preferences opened
    bool m_bWebcamSwitchWasOn = false;
};
