// Construction, wiring and destruction of the main screen (its form makes and places its controls).
#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "format/CurrentFormatParams.h"
#include "format/QLVFormatManager.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QCameraOpeningDlg.h"
#include "mainscreen/QGameTipsDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/QWndSelectWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "overlay/ui/QWatermarkDlgEx.h"
#include "platform/X11Windows.h"
#include "record/QRecordAudioObject.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/base/CameraInfo.h"
#include "schedule/QRecordTaskCtrl.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/ui/QRecordTaskListDlg.h"
#include "screenshot/ui/QDrawScreenWgt.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/WindowHelpers.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ShownDialogs.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

// The source panels are made at the sizes the form places them by.
constexpr int kPanelRowHeight = QMainWgtForm::kPanelRowHeight;
constexpr int kNarrowPanelWidth = QMainWgtForm::kNarrowPanelWidth;
constexpr int kAudioPanelWidth = QMainWgtForm::kAudioPanelWidth;

QProjectSetting *settings()
{
    return currentProjectSetting();
}

} // namespace

QMainWgt::QMainWgt(int launchMode, QWidget *mainWindow)
    : QLVWidget(mainWindow)
    , m_pMainWindow(mainWindow)
    , m_nLaunchMode(launchMode)
{
    qRegisterMetaType<CameraSettings>("CameraSettings");
    qRegisterMetaType<CameraInfo>("CameraInfo");
    qRegisterMetaType<Record_Mode>("Record_Mode");
    m_recording = std::make_unique<QMainWgtRecording>(*this);
    m_webcam = std::make_unique<QMainWgtWebcam>(*this);
    m_form = std::make_unique<QMainWgtForm>(*this);
    setBackgroundColor(kPaletteDark);
    installEventFilter(this);
    initWidgets();
    createFormatManagers();
    setCurrentOutputFormat(videoFormatParams());
    // The program always starts in screen-area mode, with the area frame up.
    switchRecordMode(RecordModeScreen);
    m_bAreaOverlayShown = !m_bAreaOverlayShown;
    m_area->showAreaOverlay(m_bAreaOverlayShown);
    if (QProjectSetting *s = settings())
        s->nLaunchMode = m_nLaunchMode;
    m_hotkeys = std::make_unique<QMainWgtHotkeys>(*this);
    m_library = std::make_unique<QMainWgtLibrary>(*this);
}

void QMainWgt::initWidgets()
{
    m_form->initButtons();
    m_form->initModeCombo();
    initPanels();
    QDir().mkpath(documentsDataPath() + QStringLiteral("/Screenshots/"));
    m_area = std::make_unique<QMainWgtArea>(*this);
    m_pSelectWindow = new QSelectWindowWgt(this);
    m_pSelectGame = new QSelectGameWgt(this);
    m_pWndList = new QWndSelectWgt(this);
    m_pWndList->hide();
    connect(m_pSelectWindow, &QSelectWindowWgt::emitShowWindowList, this, &QMainWgt::OnShowWindowList);
    connect(m_pSelectGame, &QSelectGameWgt::emitShowGameList, this, &QMainWgt::OnShowGameList);
    connect(m_pWndList, &QWndSelectWgt::emitHide, m_pSelectWindow, &QSelectWindowWgt::OnSetBtnCheckedFalse);
    connect(m_pWndList, &QWndSelectWgt::emitHide, m_pSelectGame, &QSelectGameWgt::OnSetBtnCheckedFalse);
    connect(m_pWndList, &QWndSelectWgt::emitSelectedWindow, this, &QMainWgt::OnSelectWindow);
    m_pRecordingAutoStop = new QRecordingAutoStopWgt(this);
    m_pRecordingAutoStop->hide();
    m_meters = std::make_unique<QMainWgtMeters>(*this);
    createRecorderAndCamera();
    initToolbar();
    m_screenshot = std::make_unique<QMainWgtScreenshot>(*this);
    initTasks();
}

void QMainWgt::initPanels()
{
    m_pAreaPanel = new SelectRecordAreaWgt(this);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitAreaChange, this, &QMainWgt::AreaRectChange);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitKeepScaleChange, this, &QMainWgt::KeepScaleChange);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitShowPointAreaDlg, this, &QMainWgt::ShowPointAreaDlg);
    // The "+" beside the sizes picks an area on the screen, as the menu's "Select area to record" does.
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitOnShowAreaDlg, this, &QMainWgt::ShowPointAreaDlg);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitScreenGeometry, this, &QMainWgt::OnScreenChanged);
    m_pInputPanel = new SelectRecordInputWgt(this);
    connect(m_pInputPanel, &SelectRecordInputWgt::emitVolumeDeviceStateChanged, this,
        &QMainWgt::OnVolumeDeviceStateChanged);
    QProjectSetting *s = settings();
    m_bMicSwitch = s && s->record.bMicAudio;
    // Only the user's own toggles count: a task's sources are put back when it ends.
    connect(m_pInputPanel, &SelectRecordInputWgt::emitVolumeDeviceStateChanged, this, [this] {
        if (const QProjectSetting *setting = settings())
            m_bMicSwitch = setting->record.bMicAudio;
    });
    m_pCameraDevice = new QCameraDeviceWgt(this);
    m_pAreaPanel->resize(kNarrowPanelWidth, kPanelRowHeight);
    m_pCameraDevice->resize(kNarrowPanelWidth, kPanelRowHeight);
    m_pInputPanel->resize(kAudioPanelWidth, kPanelRowHeight);
}

void QMainWgt::initToolbar()
{
    m_pRecordingToolbar = new QRecordingToolbarWgt(this);
    m_pRecordingToolbar->hide();
    m_pRecordingToolbar->setToolbarMode(currentMode());
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitContinueRecord, this, &QMainWgt::ContinueRecord);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitPauseRecord, this, &QMainWgt::PauseRecord);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitStopRecord, this, [this] { StopRecord(true); });
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitCutRecord, this, &QMainWgt::cutRecord);
    connect(
        m_pRecordingToolbar, &QRecordingToolbarWgt::emitAutoStopRecord, this, &QMainWgt::OnShowRecordingAutoStopWgt);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitSnapshotRecord, this, &QMainWgt::OnBtnSnapshot);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitMinRecord, this, &QMainWgt::OnBtnMin);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitPress, this, &QMainWgt::sigPress);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitMoveOffset, this, &QMainWgt::sigMoveOffset);
    QGASender *analytics = QGASender::instance();
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitPauseRecord, analytics, &QGASender::OnRecordingPauseClick);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitCutRecord, analytics, &QGASender::OnRecordingCutClick);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitSnapshotRecord, analytics,
        &QGASender::OnRecordingSnapshotClick);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitAutoStopRecord, analytics,
        &QGASender::OnRecordingAutostopClick);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitMinRecord, analytics, &QGASender::OnRecordingMinimizeClick);
    connect(m_pRecordingToolbar, &QRecordingToolbarWgt::emitDrawScreen, analytics, &QGASender::OnRecordingDraw);
    connect(m_pRecordingAutoStop, &QRecordingAutoStopWgt::emitAutostop, m_pRecordingToolbar,
        &QRecordingToolbarWgt::OnSetAutoStopBtnImage);
    // The wave data lives only during the emission: the slot must run inside it.
    connect(m_pRecordObject, &QRecordObject::sigAudioWaveData, m_pRecordingToolbar,
        &QRecordingToolbarWgt::OnSetAudioWaveData, Qt::DirectConnection);
    connect(m_pRecordingAutoStop, &QRecordingAutoStopWgt::sigEditFinished, this,
        &QMainWgt::OnRecordingAutoStopWgtEditFinished);
}

void QMainWgt::createRecorderAndCamera()
{
    m_pRecordObject = new QRecordObject(this);
    m_pRecordObject->setRecorderOption(2);
    connect(m_pRecordObject, &QRecordObject::emitRecordTime, this, &QMainWgt::RecordTimeOperate);
    connect(m_pRecordObject, &QRecordObject::emitAudioRecordFail, this, &QMainWgt::AudioRecordFail);
    connect(m_pRecordObject, &QRecordObject::emitRecordFail, this, &QMainWgt::RecordFailed);
    connect(m_pRecordObject, &QRecordObject::emitWindowRectChanged, this, &QMainWgt::OnRecordingWindowRectChanged);
    connect(m_pRecordObject, &QRecordObject::emitAccidentStop, this, &QMainWgt::WndRecordStopAccidently);
    connect(m_pRecordObject, &QRecordObject::emitFinishRecordFile, this, &QMainWgt::OnRecordFilePath);
    connect(m_pRecordObject, &QRecordObject::sigFolderLags, this,
        [this](int lag, const QString &path) { m_recording->tellFolderLag(lag, path); });
    connect(m_pRecordObject, &QRecordObject::sigJournalRefused, this,
        [this](const QString &path) { m_recording->tellJournalRefused(path); });
    connect(m_pRecordObject, &QRecordObject::sigJournalTakenAgain, this,
        [this](const QString &path) { m_recording->tellJournalTakenAgain(path); });
    QProjectSetting *s = settings();
    m_pRecordObject->setRecordMode(s ? s->eRecordMode : RecordModeScreen);
    m_webcam->createWebcamWindows();
}

void QMainWgt::createFormatManagers()
{
    createFormatSettingGlobals();
    m_pVideoFormats.reset(MEDIA_FORMAT::createVideoFormatManager(this));
    m_pAudioFormats.reset(MEDIA_FORMAT::createAudioFormatManager(this));
    if (QProjectSetting *s = settings()) {
        s->videoFormat.currentFormat = m_pVideoFormats->currentFormat();
        s->audioFormat.currentFormat = m_pAudioFormats->currentFormat();
    }
    applyCurrentFormats();
}

void QMainWgt::applyCurrentFormats()
{
    MEDIA_FORMAT::applyCurrentFormats(m_pVideoFormats.get(), m_pAudioFormats.get(), m_nVideoPresetMode);
}

QMainWgt::~QMainWgt()
{
    shutDown();
}

void QMainWgt::hideForExit()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
    if (QSystemTrayIcon *tray = m_hotkeys->trayIcon())
        tray->hide();
}

void QMainWgt::shutDown()
{
    // At the program's end, what the stop or a dialog's end showed again on the way out goes
    // before anything waits, and the settings as they stand are saved: the waits below may end
    // with the process.
    if (exitBegun()) {
        hideForExit();
        saveProjectSetting();
    }
    // A recording still running (the program was ended some other way than by the window or a
    // signal) is stopped while the library still hears of its file.
    if (isRecording())
        stopRecordingForExit();
    // The parts of a cut recording that the engine still finishes reach the library as well,
    // within what is left of the exit's bound.
    m_pRecordObject->finishEndedParts(
        std::chrono::milliseconds(exitWaitMs(int(QRecordObject::kEndedPartsWait.count()))));
    m_bTearingDown = true;
    // The wait below runs an event loop: from here on only the capture threads' end reports reach
    // the screen, and the camera's results open no message any more.
    QRecordCameraObject *camera = m_webcam->cameraObject();
    const QList<QObject *> captureThreads { m_meters->m_pSystemMeter, m_meters->m_pMicMeter, camera };
    QList<QObject *> senders = findChildren<QObject *>();
    senders += QList<QObject *> { m_area->m_pAreaOverlay.get(), m_area->m_pTransparent.get(),
        m_area->m_pAreaMagnifier.get(), m_pTaskManager.get(), m_webcam->m_pVideoModePreview.get(),
        m_webcam->m_pCameraToolbar.get(), m_webcam->m_pFloatingCameraView.get() };
    for (QObject *sender : senders)
        if (sender && !captureThreads.contains(sender))
            cutFromScreen(sender);
    if (camera)
        disconnect(camera, nullptr, m_webcam.get(), nullptr);
    finishHistoryWrites(); // entries still waiting for the event loop or being written
    for (QObject *watched : std::initializer_list<QObject *> { this, m_area->m_pAreaMagnifier.get(),
             m_screenshot->m_pShotSelector.get(), m_screenshot->m_pShotMagnifier.get() })
        watched->removeEventFilter(this);
    m_area->m_pAreaOverlay->hide();
    m_area->m_pTransparent->hide();

    if (QProjectSetting *s = settings()) {
        s->videoFormat.currentFormat = nullptr;
        s->audioFormat.currentFormat = nullptr;
    }
    m_pVideoFormats.reset(); // saves the current formats
    m_pAudioFormats.reset();
    // An exit during a task's recording leaves the user's own settings to be saved, and the
    // microphone switch as the user last set it.
    m_recording->restoreUserSettingsForExit();
    m_pInputPanel->setMicrophoneAudio(m_bMicSwitch);
    if (exitBegun())
        saveProjectSetting();

    m_meters->stopLevelMeters();
    if (camera)
        camera->releaseCamera();
    m_meters->waitForCaptureThreads();
    for (QObject *sender : captureThreads)
        if (sender)
            cutFromScreen(sender);
    setCurrentOutputFormat(nullptr);
    releaseFormatSettingGlobals();
}

void QMainWgt::cutFromScreen(QObject *sender)
{
    for (QObject *receiver : std::initializer_list<QObject *> { this, m_recording.get(), m_webcam.get(),
             m_library.get(), m_hotkeys.get(), m_screenshot.get(), m_area.get(), m_meters.get() })
        if (receiver)
            disconnect(sender, nullptr, receiver, nullptr);
}

void QMainWgt::OnResetWarning()
{
    if (QProjectSetting *s = settings())
        s->general.resetWarnings();
}

void QMainWgt::OnResetOutpath()
{
    if (QProjectSetting *s = settings())
        s->outputPath.setDefaults();
}

void QMainWgt::OnBtnMin()
{
    emit sigRecordToolbarMinBtn();
    if (isRecording() && currentMode() == RecordModeWebcam && m_webcam->m_pFloatingCameraView)
        m_webcam->m_pFloatingCameraView->hide();
    if (m_screenshot->m_pDrawToolBox && m_screenshot->m_pDrawToolBox->isVisible())
        OnDrawScreenEnable(false);
}

void QMainWgt::OnShowMainWindow()
{
    if (!m_pMainWindow)
        return;
    if (m_pMainWindow->isMinimized())
        m_pMainWindow->showNormal();
    m_pMainWindow->show();
    if (isRecording() && currentMode() == RecordModeWebcam && m_webcam->m_pFloatingCameraView)
        m_webcam->m_pFloatingCameraView->show();
}

void QMainWgt::OnGameTipsDlgExec()
{
    QGameTipsDlg dialog(this);
    centerWidgetOver(&dialog, m_pMainWindow ? m_pMainWindow : this);
    dialog.exec();
}

// The dialog's parent is the main screen: a parentless modal dialog would block every window of
// the program under the window manager, the area frame included.
int QMainWgt::execOverScreen(QDialog &dialog)
{
    const bool screenArea = currentMode() == RecordModeScreen;
    if (screenArea)
        OnShowAraeRecordDlg();
    // The webcam area preview is top-most: its picture steps aside too.
    const bool previewShown = m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible();
    if (previewShown)
        m_webcam->m_pVideoModePreview->SetHiddenWaitImage(true);
    centerWidgetOver(&dialog, this);
    const int result = dialog.exec();
    if (screenArea)
        OnShowAraeRecordDlg();
    if (previewShown && m_webcam->m_pVideoModePreview && m_pCameraDevice && m_pCameraDevice->hasCameras()
        && m_pCameraDevice->isCameraOn())
        m_webcam->m_pVideoModePreview->SetHiddenWaitImage(false);
    return result;
}

void QMainWgt::OnBtnWatermark()
{
    QWatermarkDlgEx dialog(this);
    execOverScreen(dialog);
    updateWatermarkButton();
}

void QMainWgt::OnRaiseRecordingWgts()
{
    if (isRecording() && m_area->m_pAreaOverlay && m_area->m_pAreaOverlay->isVisible())
        m_area->m_pAreaOverlay->raise();
    if (isRecording() && m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible())
        m_webcam->m_pVideoModePreview->raise();
    // Idle, the area's frame and dimming lie under the main window, and the preview shows over the
    // capture area but under the main window: with the stored area of a first start it lies where
    // the main window has its mode list.
    if (!isRecording())
        m_area->keepLayersUnderMainWindow();
    if (!isRecording() && m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible() && m_pMainWindow
        && m_pMainWindow->isVisible())
        x11StackUnder(m_webcam->m_pVideoModePreview->winId(), m_pMainWindow->winId());
}
