// The main screen's webcam windows: the webcam picture of webcam mode, the preview over the
// capture area, and the large view with its toolbar, wired to the webcam panel, the camera object
// and the level meters. Opening the camera, placing the preview and the large view come later:
// until then the snapshot and large-view buttons stay disabled.
#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "record/QRecordAudioObject.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

namespace {

// The floating windows are all but transparent where no picture is, so they still take the mouse.
const QColor kFloatingFrameColor(0, 0, 0, 1);
// The webcam picture takes the area panel's place in the panel row.
const QSize kWebcamPictureSize(160, 132);

} // namespace

void QMainWgt::createWebcamWindows()
{
    QRecordCameraObject *camera = m_pRecordObject ? m_pRecordObject->getCameraObject() : nullptr;
    m_pCameraPreview = new QCameraPreviewWgt(this);
    m_pCameraPreview->setSettingsBackground(true);
    m_pCameraPreview->setSnapshotAvailable(false);
    m_pCameraPreview->setSettingsDlgAvailable(false);
    m_pCameraPreview->resize(kWebcamPictureSize);
    m_pCameraPreview->hide();
    connect(m_pCameraDevice, &QCameraDeviceWgt::emitCameraDevicesChanged, m_pCameraPreview,
        &QCameraPreviewWgt::OnCameraDeviceChanged);
    if (camera) {
        connect(camera, &QRecordCameraObject::emitListenFrame, m_pCameraPreview, &QCameraPreviewWgt::OnUpdateFrame);
        connect(camera, &QRecordCameraObject::emitCurrentSettings, m_pCameraDevice,
            &QCameraDeviceWgt::OnRecieveCameraSettings);
        connect(camera, &QRecordCameraObject::emitSupportedSettings, m_pCameraDevice,
            &QCameraDeviceWgt::OnRecieveSupportedSettings);
    }

    m_pVideoModePreview = new QVideoModePreviewWgt(nullptr);
    m_pVideoModePreview->setBackgroundColor(kFloatingFrameColor);
    connect(m_pVideoModePreview, &QVideoModePreviewWgt::sigVCameraWgtZOrderChanged, this,
        &QMainWgt::OnRaiseRecordingWgts, Qt::QueuedConnection);
    connect(m_pVideoModePreview, &QVideoModePreviewWgt::emitHideCameraPreview, m_pCameraDevice,
        &QCameraDeviceWgt::OnShowVideoCameraPreviewBtn);
    connect(m_pVideoModePreview, &QVideoModePreviewWgt::emitMovePos, m_pCameraDevice,
        &QCameraDeviceWgt::OnCancelCameraAlignment);

    m_pCameraToolbar = new QCameraToolbarWgt(nullptr);
    m_pCameraToolbar->setBackgroundImage(
        resourcePath(QStringLiteral("/image/record_tool_dlg/backgroud_recording.png")), true);
    m_pCameraToolbar->setSnapshotAvailable(false);
    m_pCameraToolbar->hide();
    m_pFloatingCameraView = new QFloatingCameraViewWgt(nullptr);
    m_pFloatingCameraView->setBackgroundColor(kFloatingFrameColor);
    connect(m_pCameraToolbar, &QCameraToolbarWgt::emitRefreshCameraView, m_pFloatingCameraView,
        &QFloatingCameraViewWgt::OnUpdateCameraView);
    if (m_pSystemMeter)
        connect(m_pSystemMeter, &QRecordAudioObject::emitVolume, m_pCameraToolbar, &QCameraToolbarWgt::OnSystemVolume);
    if (m_pMicMeter)
        connect(m_pMicMeter, &QRecordAudioObject::emitVolume, m_pCameraToolbar, &QCameraToolbarWgt::OnMicVolume);
    connect(m_pCameraDevice, &QCameraDeviceWgt::emitCameraDevicesChanged, m_pCameraToolbar,
        &QCameraToolbarWgt::OnCameraDeviceChanged);
    if (camera) {
        auto frame = QOverload<const QImage &>::of(&QFloatingCameraViewWgt::OnUpdateFrame);
        connect(camera, &QRecordCameraObject::emitListenFrame, m_pVideoModePreview, frame);
        connect(camera, &QRecordCameraObject::emitListenFrame, m_pFloatingCameraView, frame);
        connect(camera, &QRecordCameraObject::emitCaptureFrame, m_pFloatingCameraView, frame);
    }

    // The panel lists the cameras; the picture and the toolbar learn whether there is one.
    m_pCameraDevice->loadCameraList();
    m_pCameraPreview->OnCameraDeviceChanged(m_pCameraDevice->hasCameras());
    m_pCameraToolbar->OnCameraDeviceChanged(m_pCameraDevice->hasCameras());
}

void QMainWgt::deleteWebcamWindows()
{
    delete m_pVideoModePreview;
    m_pVideoModePreview = nullptr;
    delete m_pFloatingCameraView;
    m_pFloatingCameraView = nullptr;
    delete m_pCameraToolbar;
    m_pCameraToolbar = nullptr;
    delete m_pCameraPreview;
    m_pCameraPreview = nullptr;
}

void QMainWgt::retranslateWebcamWindows()
{
    if (m_pCameraPreview)
        m_pCameraPreview->retranslateUi();
    if (m_pCameraToolbar)
        m_pCameraToolbar->retranslateUi();
    if (m_pVideoModePreview)
        m_pVideoModePreview->retranslateUi();
}
