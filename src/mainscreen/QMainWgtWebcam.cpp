// The main screen's webcam: the webcam picture of webcam mode, the preview over the capture area,
// and the large view with its toolbar, wired to the webcam panel, the camera object and the level
// meters; opening, probing and releasing the camera and what its results do; where the preview
// goes over the capture area; the Webcam page of the preferences.
#include "mainscreen/QMainWgtWebcam.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QCameraOpeningDlg.h"
#include "record/QRecordAudioObject.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/base/QLVCameraManager.h"
#include "record/base/QWndInfo.h"
#include "ui/WindowHelpers.h"
#include "ui/frame/QLVMessageBox.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// The floating windows are all but transparent where no picture is, so they still take the mouse.
const QColor kFloatingFrameColor(0, 0, 0, 1);
// The webcam picture takes the area panel's place in the panel row.
const QSize kWebcamPictureSize(160, 132);
// The large view: its toolbar, the box the picture is fitted into, and the gap between them.
const QSize kLargeViewToolbarSize(600, 44);
// The large view's picture is fitted into this box with its proportions kept, and a camera without
// a usable frame size gets the whole box.
const QSize kLargeViewBox(600, 340);
constexpr int kLargeViewGap = 3;
// The picture size assumed while the camera has reported none.
const QSize kFallbackFrameSize(640, 480);

// Can be null, so the functions here test the result before reading or writing through it.
QProjectSetting *settings()
{
    return currentProjectSetting();
}

// Without a project setting the mode counts as screen capture, so callers need no null check of
// their own.
int storedMode()
{
    const QProjectSetting *s = settings();
    return s ? s->eRecordMode : RecordModeScreen;
}

// Window mode is left out: there a camera start neither places nor shows the area preview.
bool overlaysCapture(int mode)
{
    return mode == RecordModeScreen || mode == RecordModeGame;
}

void showWebcamError(QWidget *parent, const QString &text)
{
    QLVMessageBox::exec(parent, text, CAppInfo::instance()->fullProductName(), QLVMessageBox::ErrorIcon,
        QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

// Takes the stored format, not the live picture, so the previews can be sized before the first
// frame arrives. An invalid or empty resolution gives 640x480, which keeps zero out of the size
// calculations.
QSize cameraFrameSize()
{
    const QProjectSetting *s = settings();
    const QSize size = s ? s->camera.curFormat.resolution : QSize();
    return size.isValid() && !size.isEmpty() ? size : kFallbackFrameSize;
}

} // namespace

// ---- Creation ----

QMainWgtWebcam::QMainWgtWebcam(QMainWgt &screen)
    : m_screen(screen)
{
}

// Defined here and not in the header because the unique_ptr members need their window classes
// complete when they are destroyed, and the header only declares those classes.
QMainWgtWebcam::~QMainWgtWebcam() = default;

// Runs in a fixed order: windows first, then the connections, and the camera list last. Listing
// the cameras can already set off panel and camera signals, and a signal sent before its
// connection is made is lost. The panel, the level meter holder and, for a working camera, the
// record object must exist by now.
void QMainWgtWebcam::createWebcamWindows()
{
    m_pCameraOpening = new QCameraOpeningDlg(&m_screen);
    m_pCameraOpening->resize(152, 36);
    m_pCameraOpening->hide();
    // Null when there is no record object. Both blocks that connect the camera are then skipped,
    // and the windows still come up, only without a picture.
    QRecordCameraObject *camera = cameraObject();
    m_pCameraPreview = new QCameraPreviewWgt(&m_screen);
    m_pCameraPreview->setSettingsBackground(true);
    m_pCameraPreview->resize(kWebcamPictureSize);
    m_pCameraPreview->hide();
    connect(m_pCameraPreview, &QCameraPreviewWgt::emitCameraSettingDlg, this, &QMainWgtWebcam::OnCameraSettingDlg);
    connect(m_pCameraPreview, &QCameraPreviewWgt::emitMirrored, &m_screen, &QMainWgt::OnMirroredChanged);
    connect(m_pCameraPreview, &QCameraPreviewWgt::emitSnapshot, &m_screen, &QMainWgt::OnBtnSnapshot);

    connect(
        m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitCameraDevicesChanged, this, &QMainWgtWebcam::OnCameraExisted);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitCameraDevicesChanged, m_pCameraPreview,
        &QCameraPreviewWgt::OnCameraDeviceChanged);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitVideoCameraOn, this, &QMainWgtWebcam::OnVideoCameraOn);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitCameraAlignChanged, this,
        &QMainWgtWebcam::OnRefreshVideoCameraPreviewPos);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitSetCamera, this, &QMainWgtWebcam::OnCurCameraChanged);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitSettingsChanged, this,
        &QMainWgtWebcam::OnCameraSettingsChanged);
    connect(
        m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitOpenCameraSetting, this, &QMainWgtWebcam::OnOpenCameraSetting);

    if (camera) {
        connect(camera, &QRecordCameraObject::emitListenFrame, m_pCameraPreview, &QCameraPreviewWgt::OnUpdateFrame);
        connect(camera, &QRecordCameraObject::emitCurrentSettings, m_screen.m_pCameraDevice,
            &QCameraDeviceWgt::OnRecieveCameraSettings);
        connect(camera, &QRecordCameraObject::emitSupportedSettings, m_screen.m_pCameraDevice,
            &QCameraDeviceWgt::OnRecieveSupportedSettings);
        connect(camera, &QRecordCameraObject::emitCameraStartResult, this, &QMainWgtWebcam::OnCameraStartResult);
        connect(camera, &QRecordCameraObject::emitCameraSettingsChangedResult, this,
            &QMainWgtWebcam::OnCameraSettingsChangedResult);
        connect(camera, &QRecordCameraObject::emitCameraSnapshot, &m_screen, &QMainWgt::OnAddSnapshotToXML);
        connect(camera, &QRecordCameraObject::sigThreadStart, &m_screen, &QMainWgt::AddRunningThreadCnt);
        connect(camera, &QRecordCameraObject::sigThreadStop, &m_screen, &QMainWgt::SubRunningThreadCnt);
    }

    // Without a parent these are top-level windows that can stand outside the main window. Qt then
    // has no owner to delete them, so the unique_ptr members do.
    m_pVideoModePreview = std::make_unique<QVideoModePreviewWgt>(nullptr);
    m_pVideoModePreview->setBackgroundColor(kFloatingFrameColor);
    // Queued, so the restacking runs from the event loop after the preview has finished handling
    // its own change of order, not in the middle of it.
    connect(m_pVideoModePreview.get(), &QVideoModePreviewWgt::sigVCameraWgtZOrderChanged, &m_screen,
        &QMainWgt::OnRaiseRecordingWgts, Qt::QueuedConnection);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitSetVideoPreviewHidden, this,
        &QMainWgtWebcam::OnVideoCameraPreviewHidden);
    connect(m_pVideoModePreview.get(), &QVideoModePreviewWgt::emitHideCameraPreview, m_screen.m_pCameraDevice,
        &QCameraDeviceWgt::OnShowVideoCameraPreviewBtn);
    connect(m_pVideoModePreview.get(), &QVideoModePreviewWgt::emitMovePos, m_screen.m_pCameraDevice,
        &QCameraDeviceWgt::OnCancelCameraAlignment);

    m_pCameraToolbar = std::make_unique<QCameraToolbarWgt>(nullptr);
    m_pCameraToolbar->setBackgroundImage(
        resourcePath(QStringLiteral("/image/record_tool_dlg/backgroud_recording.png")), true);
    m_pCameraToolbar->hide();
    m_pFloatingCameraView = std::make_unique<QFloatingCameraViewWgt>(nullptr);
    m_pFloatingCameraView->setBackgroundColor(kFloatingFrameColor);
    connect(m_pCameraToolbar.get(), &QCameraToolbarWgt::emitRefreshCameraView, m_pFloatingCameraView.get(),
        &QFloatingCameraViewWgt::OnUpdateCameraView);
    connect(m_pCameraToolbar.get(), &QCameraToolbarWgt::emitSnapshot, &m_screen, &QMainWgt::OnBtnSnapshot);
    if (m_screen.m_meters->m_pSystemMeter)
        connect(m_screen.m_meters->m_pSystemMeter, &QRecordAudioObject::emitVolume, m_pCameraToolbar.get(),
            &QCameraToolbarWgt::OnSystemVolume);
    if (m_screen.m_meters->m_pMicMeter)
        connect(m_screen.m_meters->m_pMicMeter, &QRecordAudioObject::emitVolume, m_pCameraToolbar.get(),
            &QCameraToolbarWgt::OnMicVolume);
    // OnUpdateFrame is overloaded, so the QImage version has to be named. The area preview takes
    // it too, through its base class. The floating view listens to both frame signals and so has a
    // picture from either source, while the area preview gets the listening frames only.
    if (camera) {
        auto frame = QOverload<const QImage &>::of(&QFloatingCameraViewWgt::OnUpdateFrame);
        connect(camera, &QRecordCameraObject::emitListenFrame, m_pVideoModePreview.get(), frame);
        connect(camera, &QRecordCameraObject::emitListenFrame, m_pFloatingCameraView.get(), frame);
        connect(camera, &QRecordCameraObject::emitCaptureFrame, m_pFloatingCameraView.get(), frame);
    }
    connect(m_pCameraToolbar.get(), &QCameraToolbarWgt::emitExitCameraLargeView, this,
        &QMainWgtWebcam::OnExitCameraLargeView);
    connect(m_pCameraToolbar.get(), &QCameraToolbarWgt::emitCameraStartRecord, &m_screen,
        &QMainWgt::OnCameraBarStartRecord);
    connect(m_screen.m_pCameraDevice, &QCameraDeviceWgt::emitCameraDevicesChanged, m_pCameraToolbar.get(),
        &QCameraToolbarWgt::OnCameraDeviceChanged);
    connect(m_pCameraToolbar.get(), &QCameraToolbarWgt::emitWindowActivate, this,
        &QMainWgtWebcam::OnCameraToolbarOrViewActivated);
    connect(m_pFloatingCameraView.get(), &QFloatingCameraViewWgt::emitCameraLargeViewActivated, this,
        &QMainWgtWebcam::OnCameraToolbarOrViewActivated);

    // The panel lists the cameras (which opens the chosen one once: the probe, released again
    // when it reports); the picture and the toolbar learn whether there is one.
    setCameraProbeEnabled(true);
    m_screen.m_pCameraDevice->loadCameraList();
    // Both windows also follow the panel's change signal, but they are told the state once by hand
    // here, so that they start out right even if listing the cameras brought no such signal.
    m_pCameraPreview->OnCameraDeviceChanged(m_screen.m_pCameraDevice->hasCameras());
    m_pCameraToolbar->OnCameraDeviceChanged(m_screen.m_pCameraDevice->hasCameras());
    m_screen.m_pCameraDevice->setCameraPolling(true);
}

// Each window is tested because a language change may come before createWebcamWindows has run.
void QMainWgtWebcam::retranslateWebcamWindows()
{
    if (m_pCameraPreview)
        m_pCameraPreview->retranslateUi();
    if (m_pCameraToolbar)
        m_pCameraToolbar->retranslateUi();
    if (m_pVideoModePreview)
        m_pVideoModePreview->retranslateUi();
}

QRecordCameraObject *QMainWgtWebcam::cameraObject() const
{
    return m_screen.m_pRecordObject ? m_screen.m_pRecordObject->getCameraObject() : nullptr;
}

// ---- Opening and releasing the camera ----

void QMainWgtWebcam::setHiddenWaitImage(bool hidden)
{
    if (m_pVideoModePreview)
        m_pVideoModePreview->SetHiddenWaitImage(hidden);
}

// The main window takes this place while a webcam recording runs, over the hidden large-view
// toolbar (placed when the recording started).
QPoint QMainWgtWebcam::getCameraToolbarPos() const
{
    return m_pCameraToolbar ? m_pCameraToolbar->pos() : QPoint();
}

void QMainWgtWebcam::showCameraOpening()
{
    if (!m_pCameraOpening)
        return;
    setWindowTopMostFlag(m_pCameraOpening, true);
    m_pCameraOpening->show();
    m_pCameraOpening->raise();
}

void QMainWgtWebcam::hideCameraOpening()
{
    if (m_pCameraOpening)
        m_pCameraOpening->hide();
}

// Compares with the last request and not with the device, since a start or release may still be
// waiting on the camera's thread. Asking twice for the same state therefore does nothing. A failed
// start sets the request back to false in OnCameraStartResult; without that, the next attempt to
// switch on would be ignored here.
void QMainWgtWebcam::OnVideoCameraOn(bool on)
{
    QRecordCameraObject *camera = cameraObject();
    if (!camera || m_bCameraRequested == on)
        return;
    m_bCameraRequested = on;
    if (on) {
        // A start wanted while the start-up probe is on its way makes the probe that start.
        m_bFirstCameraStart = false;
        showCameraOpening();
        camera->startCamera();
    } else {
        hideCameraOpening();
        camera->releaseCamera();
    }
}

// Unlike OnVideoCameraOn this does not stop when the requested state stays the same, because the
// device itself has changed. The indicator appears only when the device is to be opened, since
// OnCameraStartResult is what takes it down again.
void QMainWgtWebcam::OnCurCameraChanged(const CameraInfo &camera, bool open)
{
    QRecordCameraObject *object = cameraObject();
    if (!object)
        return;
    if (open)
        showCameraOpening();
    // The new device starts closed; it is open exactly when asked to be.
    m_bCameraRequested = open;
    object->setCamera(camera, open);
}

// The indicator stays up until OnCameraSettingsChangedResult hides it, whether the format was
// accepted or not.
void QMainWgtWebcam::OnCameraSettingsChanged(const CameraSettings &settings)
{
    QRecordCameraObject *camera = cameraObject();
    if (!camera)
        return;
    showCameraOpening();
    camera->OnSetSettings(settings);
}

void QMainWgtWebcam::OnKeyColorSettingsChanged(const QKeyColorSetting &setting)
{
    if (QRecordCameraObject *camera = cameraObject())
        camera->OnSetKeyColorSetting(setting);
}

// Handles the result of each start: the start-up probe, the panel's switch, a new device or the
// preferences page. It takes down the indicator, brings the windows of the current mode in line,
// reports a failure, and last decides whether the start was only the probe and the camera must be
// released.
void QMainWgtWebcam::OnCameraStartResult(bool ok)
{
    hideCameraOpening();
    // A camera that failed is not open, so the request is taken back and a later switch-on counts
    // as new.
    if (!ok)
        m_bCameraRequested = false;
    const int mode = storedMode();
    if (overlaysCapture(mode) && m_pVideoModePreview) {
        // The size and place are worked out before the picture may be shown, so it does not first
        // appear at an outdated spot.
        OnVideoCameraPreivewWgtResize();
        const bool hidden = !wantsVideoModePreview() || !ok || m_screen.m_bSettingsOpen;
        if (!ok)
            m_pVideoModePreview->clearFrame();
        // During a recording the result may hide the preview but not bring it back:
        // setVideoModePreviewRecording may have hidden it because the settings hide the webcam,
        // and a camera restarting halfway must not undo that.
        if (!m_screen.isRecording() || hidden)
            m_pVideoModePreview->SetHiddenWaitImage(hidden);
    } else if (mode == RecordModeWebcam) {
        if (m_pCameraPreview)
            m_pCameraPreview->OnCameraStartResult(ok);
        if (!ok && m_pFloatingCameraView)
            m_pFloatingCameraView->clearFrame();
    }
    if (!ok) {
        writeLog("[UI] The camera did not start");
        showWebcamError(&m_screen, QMainWgt::tr("Camera failed to start."));
    }
    // A start while the preferences are open serves the page's live picture. It uses up the probe
    // flag without releasing the camera, which would leave the page without a picture.
    if (m_screen.m_bSettingsOpen) {
        m_bFirstCameraStart = false;
    } else if (m_bFirstCameraStart) {
        // The start at program start only probes the camera.
        m_bFirstCameraStart = false;
        // The request is tested again because the camera may have been switched off while the
        // probe was under way, and then its release has already been asked for. Clearing the
        // request before the release lets the next switch-on through the comparison in
        // OnVideoCameraOn.
        if (ok && m_bCameraRequested) {
            m_bCameraRequested = false;
            if (QRecordCameraObject *camera = cameraObject())
                camera->releaseCamera();
        }
    }
}

// A new format can bring a new resolution, and the preview's size is the resolution times the
// stored scale, so success means sizing and placing it again.
void QMainWgtWebcam::OnCameraSettingsChangedResult(bool ok)
{
    hideCameraOpening();
    if (ok) {
        OnVideoCameraPreivewWgtResize();
        return;
    }
    // The stored format follows what the camera really uses.
    QRecordCameraObject *camera = cameraObject();
    QProjectSetting *s = settings();
    if (camera && s)
        s->camera.curFormat = camera->getCurrentSettings();
    writeLog("[UI] The camera format was not applied");
    showWebcamError(&m_screen, QMainWgt::tr("Camera setting error!"));
}

// Only webcam mode depends on a camera for recording. While a recording runs the button is left as
// it is, so unplugging the camera does not disable it halfway.
void QMainWgtWebcam::OnCameraExisted(bool exists)
{
    if (storedMode() == RecordModeWebcam && !m_screen.isRecording())
        m_screen.m_btnRecorder->setEnabled(exists);
}

// ---- The area preview over the capture area ----

bool QMainWgtWebcam::wantsVideoModePreview() const
{
    // Asks the panel whether cameras are listed and the preview is wanted, not whether a camera is
    // running. OnCameraStartResult therefore adds its own test for a failed start.
    return overlaysCapture(storedMode()) && m_screen.m_pCameraDevice && m_screen.m_pCameraDevice->hasCameras()
        && m_screen.m_pCameraDevice->isCameraPreviewShown();
}

// Outside a recording the preview comes and goes with the main window. During a recording, hiding
// the main window leaves the preview alone, since it may be part of what is being captured;
// showing the main window brings the preview back and raises it, unless the settings hide the
// webcam.
void QMainWgtWebcam::showPreviewWithMainWindow(bool shown)
{
    if (!m_pVideoModePreview || !wantsVideoModePreview())
        return;
    if (!shown) {
        if (!m_screen.isRecording() && m_pVideoModePreview->isVisible())
            m_pVideoModePreview->SetHiddenWaitImage(true);
        return;
    }
    if (!m_screen.isRecording()) {
        m_pVideoModePreview->SetHiddenWaitImage(false);
        return;
    }
    const QProjectSetting *s = settings();
    if (s && s->general.bHideWebcam)
        return;
    m_pVideoModePreview->SetHiddenWaitImage(false);
    m_pVideoModePreview->raise();
}

// The place is brought up to date before showing only; a hidden preview may keep an old one.
void QMainWgtWebcam::OnVideoCameraPreviewHidden(bool hidden)
{
    if (!m_pVideoModePreview)
        return;
    if (!hidden)
        OnVideoCameraPreivewWgtResize();
    m_pVideoModePreview->SetHiddenWaitImage(hidden);
}

// The size is the frame size times the two stored scales: 640x480 with both at 0.25 gives 160x120.
// If a side comes out as zero the window keeps its former size. The place is refreshed afterwards
// in either case, because an aligned position depends on the window's size.
void QMainWgtWebcam::OnVideoCameraPreivewWgtResize()
{
    const QProjectSetting *s = settings();
    if (!m_pVideoModePreview || !s)
        return;
    const QSize frame = cameraFrameSize();
    const QSize size(int(frame.width() * s->camera.dOverlayScaleW), int(frame.height() * s->camera.dOverlayScaleH));
    if (size.width() > 0 && size.height() > 0)
        m_pVideoModePreview->resize(size);
    OnRefreshVideoCameraPreviewPos();
}

// Finds the rectangle the preview belongs to. Screen mode, and any mode once recording, uses the
// stored capture area, so the preview does not chase a window that moves during the recording.
// Otherwise window and game mode ask for the target window's present rectangle, and the remaining
// modes place nothing.
void QMainWgtWebcam::OnRefreshVideoCameraPreviewPos()
{
    const int mode = storedMode();
    if (mode == RecordModeScreen || m_screen.isRecording()) {
        placeVideoModePreview(m_screen.storedCaptureArea());
        return;
    }
    if (mode != RecordModeWindow && mode != RecordModeGame)
        return;
    const QProjectSetting *s = settings();
    const QWndInfo *target = s ? (mode == RecordModeGame ? &s->record.gameWindowInfo : &s->record.windowInfo) : nullptr;
    // A window closed since it was chosen has no rectangle any more: the stored area stands in.
    const QRect window = target ? getWindowCaptureRect(target->window()) : QRect();
    // The window's rectangle is in desktop coordinates, while placeVideoModePreview expects one
    // relative to the recorded screen and adds the screen's corner back. For a screen starting at
    // x 1920, a window at 2000 is passed on as 80.
    placeVideoModePreview(
        window.isNull() ? m_screen.storedCaptureArea() : window.translated(-m_screen.m_rcScreen.topLeft()));
}

// Alignments 0 to 8 number a three by three grid row by row; any other value means free placement
// by the two ratios. For an area of 1000x800 at (100, 50), a 200x100 preview and alignment 5,
// column 2 and row 1 give (900, 400). The ratios become 0.8 and 0.4375, and free placement with
// them leads back to the same point.
QPoint QMainWgt::videoPreviewPlace(int alignment, const QRect &area, const QSize &size, double *ratioX, double *ratioY)
{
    const int W = area.width();
    const int H = area.height();
    const int w = size.width();
    const int h = size.height();
    if (alignment < 0 || alignment > 8) {
        return QPoint(area.x() + int(W * (ratioX ? *ratioX : 0.0)), area.y() + int(H * (ratioY ? *ratioY : 0.0)));
    }
    const int column = alignment % 3; // left, centre, right
    const int row = alignment / 3; // top, middle, bottom
    const int x = column == 0 ? area.x() : column == 1 ? area.x() + (W - w) / 2 : area.x() + W - w;
    const int y = row == 0 ? area.y() : row == 1 ? area.y() + (H - h) / 2 : area.y() + H - h;
    const double share[3] = { 0.0, 0.5, 1.0 };
    // The ratio is the preview's offset as a share of the whole area's side, the same measure the
    // free branch reads. An area without width or height gives 0 instead of a division by zero.
    if (ratioX)
        *ratioX = W > 0 ? (W - w) * share[column] / W : 0.0;
    if (ratioY)
        *ratioY = H > 0 ? (H - h) * share[row] / H : 0.0;
    return QPoint(x, y);
}

// Takes a rectangle relative to the recorded screen and moves the preview in desktop coordinates.
// A null rectangle changes neither the window nor the settings.
void QMainWgtWebcam::placeVideoModePreview(const QRect &rect)
{
    QProjectSetting *s = settings();
    if (!m_pVideoModePreview || !s || rect.isNull())
        return;
    const QRect area = rect.translated(m_screen.m_rcScreen.topLeft());
    CameraSetting &camera = s->camera;
    double ratioX = camera.dOverlayLeft;
    double ratioY = camera.dOverlayTop;
    m_pVideoModePreview->move(
        QMainWgt::videoPreviewPlace(camera.nAlignment, area, m_pVideoModePreview->size(), &ratioX, &ratioY));
    // Storing the ratios keeps an aligned place usable once the alignment is dropped: free
    // placement then starts from where the preview already stands. With free placement the values
    // come back unchanged.
    camera.dOverlayLeft = ratioX;
    camera.dOverlayTop = ratioY;
}

// ---- The large view ----

QSize QMainWgt::largeViewSize(const QSize &frame)
{
    if (frame.width() <= 0 || frame.height() <= 0)
        return kLargeViewBox;
    // The smaller of the two factors makes both sides fit. For 640x480 they are 0.9375 and about
    // 0.708, so the view becomes 453x340. Frames smaller than the box are enlarged in the same
    // way.
    const double scale
        = std::min(double(kLargeViewBox.width()) / frame.width(), double(kLargeViewBox.height()) / frame.height());
    return QSize(int(std::lround(frame.width() * scale)), int(std::lround(frame.height() * scale)));
}

void QMainWgtWebcam::placeLargeView()
{
    if (!m_pCameraToolbar || !m_pFloatingCameraView)
        return;
    // The main window steps aside for the large view and comes back where Qt has it: Qt's record
    // may still hold the corner the window had while being framed, far from where the user sees it.
    followServerPlace(m_screen.m_pMainWindow);
    // Over the main window where the X server shows it.
    QWidget *anchor = m_screen.m_pMainWindow ? m_screen.m_pMainWindow : &m_screen;
    const QRect over(placeOnScreen(anchor, QPoint(0, 0)), anchor->size());
    // Centres the bar on the main window: for an 800x600 window at (100, 100) the bar's corner is
    // (200, 378). A window smaller than the bar gives a negative margin, and the bar then sticks
    // out evenly on both sides.
    const QRect bar(over.x() + (over.width() - kLargeViewToolbarSize.width()) / 2,
        over.y() + (over.height() - kLargeViewToolbarSize.height()) / 2, kLargeViewToolbarSize.width(),
        kLargeViewToolbarSize.height());
    m_pCameraToolbar->setGeometry(bar);
    // The view bypasses the window manager, which would otherwise keep it on the screen: a main
    // window near the screen's top left no room above the bar, and the view stood partly off it.
    const QScreen *screen = QGuiApplication::screenAt(over.center());
    // The window's centre may lie on no screen, for instance when it has been dragged mostly off
    // the desktop. If there is no primary screen either, the rectangle stays invalid and
    // largeViewPlace skips its screen limits.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect usable = screen ? screen->availableGeometry() : QRect();
    m_pFloatingCameraView->setGeometry(
        QMainWgt::largeViewPlace(bar, QMainWgt::largeViewSize(cameraFrameSize()), usable));
}

// Starts with the view above the bar, right edges in line. A bar at (200, 378) of 600x44 puts a
// 453x340 view at (347, 35), which leaves three free rows between them. The extra 1 is there
// because QRect's right and bottom are the last pixels inside.
QRect QMainWgt::largeViewPlace(const QRect &bar, const QSize &view, const QRect &screen)
{
    QRect place(QPoint(bar.right() + 1 - view.width(), bar.top() - kLargeViewGap - view.height()), view);
    if (!screen.isValid())
        return place;
    // With no room above, the view goes below the bar: with the bar's top at 100 and the screen's
    // at 0, the view would start at -243 and moves to 147 instead.
    if (place.top() < screen.top())
        place.moveTop(bar.bottom() + 1 + kLargeViewGap);
    // If it does not fit below either, staying on the screen counts for more than keeping clear of
    // the bar. Top and left are corrected after bottom and right, so a view larger than the screen
    // still shows its upper left corner.
    if (place.bottom() > screen.bottom())
        place.moveBottom(screen.bottom());
    if (place.top() < screen.top())
        place.moveTop(screen.top());
    if (place.right() > screen.right())
        place.moveRight(screen.right());
    if (place.left() < screen.left())
        place.moveLeft(screen.left());
    return place;
}

// The windows are placed while the main window is still visible, because their position is taken
// from where it stands on the screen. The view is refreshed before it is shown. The flag set at
// the end tells showWebcamForRecording that the view is already in place.
void QMainWgtWebcam::OnCameraSettingDlg()
{
    if (!m_pCameraToolbar || !m_pFloatingCameraView)
        return;
    placeLargeView();
    m_pFloatingCameraView->OnUpdateCameraView();
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->hide();
    m_pCameraToolbar->show();
    m_pFloatingCameraView->show();
    m_bCameraLargeView = true;
}

// Clearing the flag makes the next recording in webcam mode place the view anew.
void QMainWgtWebcam::OnExitCameraLargeView()
{
    if (m_pFloatingCameraView)
        m_pFloatingCameraView->hide();
    if (m_pCameraToolbar)
        m_pCameraToolbar->hide();
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->show();
    m_bCameraLargeView = false;
}

void QMainWgtWebcam::showWebcamForRecording()
{
    if (!m_pFloatingCameraView)
        return;
    // An open large view stays where it is, toolbar included. Otherwise the pair is placed but
    // only the view is shown; the hidden toolbar still matters, since getCameraToolbarPos hands
    // out its position.
    if (!m_bCameraLargeView) {
        placeLargeView();
        if (m_pCameraToolbar)
            m_pCameraToolbar->hide();
        m_pFloatingCameraView->OnUpdateCameraView();
        m_pFloatingCameraView->show();
    }
    m_pFloatingCameraView->activateWindow();
}

// The buttons follow the recording whether or not a camera is on. The picture is touched only with
// the camera on and the settings hiding the webcam, and afterwards it returns only if the panel
// still wants the preview.
void QMainWgtWebcam::setVideoModePreviewRecording(bool recording)
{
    if (!m_pVideoModePreview || !m_screen.m_pCameraDevice)
        return;
    m_pVideoModePreview->setButtonsHidden(recording);
    if (!m_screen.m_pCameraDevice->hasCameras() || !m_screen.m_pCameraDevice->isCameraOn())
        return;
    const QProjectSetting *s = settings();
    if (!s || !s->general.bHideWebcam)
        return;
    if (recording)
        m_pVideoModePreview->SetHiddenWaitImage(true);
    else if (m_screen.m_pCameraDevice->isCameraPreviewShown())
        m_pVideoModePreview->SetHiddenWaitImage(false);
}

void QMainWgtWebcam::OnCameraToolbarOrViewActivated()
{
    // The sender is known only while a signal is being delivered, so a direct call ends here
    // without effect.
    QWidget *activated = qobject_cast<QWidget *>(sender());
    if (!activated || (activated != m_pCameraToolbar.get() && activated != m_pFloatingCameraView.get()))
        return;
    // Keeps the pair together: when one of the two is activated the other is raised first and the
    // activated one last, so it ends up on top. While recording, the main window takes the
    // partner's place and activating the toolbar does nothing.
    QWidget *partner = activated == m_pCameraToolbar.get() ? static_cast<QWidget *>(m_pFloatingCameraView.get())
                                                           : static_cast<QWidget *>(m_pCameraToolbar.get());
    if (m_screen.isRecording()) {
        if (activated == m_pCameraToolbar.get())
            return;
        if (m_screen.m_pMainWindow)
            m_screen.m_pMainWindow->raise();
    } else if (storedMode() == RecordModeWebcam && m_bCameraLargeView && partner->isVisible()) {
        partner->raise();
    }
    activated->raise();
}

// ---- The Webcam page of the preferences ----

void QMainWgtWebcam::OnOpenCameraSetting()
{
    m_screen.OnBtnSetting(QStringLiteral("Webcam"));
}

// Before the dialog, after the pages: the page shows a live picture, so a camera that is off
// opens for it; the panel's camera and format are what the page starts from.
void QMainWgtWebcam::openCameraForSettings()
{
    if (!m_screen.m_pCameraDevice)
        return;
    // Goes through OnVideoCameraOn so that the request is recorded; applyWebcamSettings reads it
    // to tell that there is a camera to close again.
    if (m_bWebcamHadCameras && !m_bWebcamSwitchWasOn)
        OnVideoCameraOn(true);
    if (QProjectSetting *s = settings()) {
        // Copying the panel's values into the settings gives applyWebcamSettings its baseline: a
        // difference found after the dialog is then a change made while it was open.
        s->camera.cameraInfo = m_screen.m_pCameraDevice->currentCamera();
        s->camera.curFormat = m_screen.m_pCameraDevice->currentCameraSettings();
    }
}

// After the dialog: the panel and the camera follow what was stored (OK keeps the page's choice,
// Cancel goes back to what the panel had), and a camera opened only for the page closes again.
void QMainWgtWebcam::applyWebcamSettings(int result)
{
    QProjectSetting *s = settings();
    QRecordCameraObject *camera = cameraObject();
    if (camera && s && m_screen.m_pCameraDevice && m_screen.m_pCameraDevice->hasCameras()) {
        const CameraInfo panelCamera = m_screen.m_pCameraDevice->currentCamera();
        if (!(s->camera.cameraInfo == panelCamera)) {
            // A null camera is no choice, so the settings take the panel's camera back and the
            // panel is not told of a change.
            if (s->camera.cameraInfo.isNull())
                s->camera.cameraInfo = panelCamera;
            else
                m_screen.m_pCameraDevice->OnSettingDlgCameraChanged(s->camera.cameraInfo);
        }
        // Read only after the camera has been dealt with, so the comparison uses the format the
        // panel holds by then.
        const CameraSettings panelFormat = m_screen.m_pCameraDevice->currentCameraSettings();
        if (!(s->camera.curFormat == panelFormat)) {
            const QSize size = s->camera.curFormat.resolution;
            if (size.isValid() && !size.isEmpty()) {
                // A copy, so that the panel and the camera get the same format even if the first
                // call leads to a change in the stored one.
                const CameraSettings stored = s->camera.curFormat;
                m_screen.m_pCameraDevice->OnCurSettingsChanged(stored);
                OnCameraSettingsChanged(stored);
            } else {
                s->camera.curFormat = panelFormat;
            }
        }
        // Closes the camera only if it was off before the dialog, the panel's switch is still off
        // and an open request stands, which is the case of a camera opened just for the page.
        if (!m_bWebcamSwitchWasOn && !m_screen.m_pCameraDevice->isCameraOn() && m_bCameraRequested)
            OnVideoCameraOn(false);
    }
    // The value 1 is QDialog's Accepted. The scale or alignment may have changed, so the preview
    // is sized and placed again, and it is hidden if no camera is meant to be open.
    if (result == 1) {
        OnVideoCameraPreivewWgtResize();
        if (m_pVideoModePreview && camera && !m_bCameraRequested)
            m_pVideoModePreview->SetHiddenWaitImage(true);
    }
    for (QWidget *view : std::initializer_list<QWidget *> { m_pVideoModePreview.get(), m_pFloatingCameraView.get() }) {
        // The cast also gives null for a window that was not created, so no separate test is
        // needed.
        if (auto *floating = qobject_cast<QFloatingCameraViewWgt *>(view))
            floating->OnUpdateCameraView();
    }
    if (m_pCameraPreview)
        m_pCameraPreview->OnUpdateCameraView();
}
