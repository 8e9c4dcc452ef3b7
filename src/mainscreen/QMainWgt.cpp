// Construction, wiring, layout and destruction of the main screen.
#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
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

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

// The panel row under the mode combo, and the gaps between its panels.
constexpr int kTopBand = 55;
constexpr int kPanelRowHeight = 132;
constexpr int kPanelLeft = 15;
constexpr int kPanelGap = 11;
constexpr int kNarrowPanelWidth = 160;
constexpr int kAudioPanelWidth = 330;
constexpr int kComboWidth = 168;
constexpr int kComboHeight = 28;
// The screenshot toast stands this far above the recorded screen's bottom.
constexpr int kShotHintBottomGap = 45;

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
    buildForm();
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

void QMainWgt::buildForm()
{
    setObjectName(QStringLiteral("QMainWgt"));
    setWindowTitle(QStringLiteral("Form"));
    resize(572, 191);
    setResizeEdges(0);
    m_btnSetting = new QLVBaseButton(this);
    m_btnSetting->setObjectName(QStringLiteral("m_btnSetting"));
    m_btnSetting->setCursor(Qt::PointingHandCursor);
    m_btnSchedule = new QLVBaseButton(this);
    m_btnSchedule->setObjectName(QStringLiteral("m_btnSchedule"));
    // The history button shows a dot while the library has something new.
    m_btnHistory = new QCountButtonEx(this);
    m_btnHistory->setObjectName(QStringLiteral("m_btnHistory"));
    m_btnHistory->setCursor(Qt::PointingHandCursor);
    m_btnWatermark = new QLVBaseButton(this);
    m_btnWatermark->setObjectName(QStringLiteral("m_btnWatermark"));
    m_cmbRecordMode = new QLVComboBox(this);
    m_cmbRecordMode->setObjectName(QStringLiteral("m_cmbRecordMode"));
    m_btnRecorder = new QLVBaseButton(this);
    m_btnRecorder->setObjectName(QStringLiteral("m_btnRecorder"));
    m_btnAutoStop = new QLVBaseButton(this);
    m_btnAutoStop->setObjectName(QStringLiteral("m_btnAutoStop"));
}

void QMainWgt::initWidgets()
{
    initButtons();
    initModeCombo();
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

void QMainWgt::initButtons()
{
    m_btnRecorder->setImagePath(imagePath(QStringLiteral("btn_recorder.png")));
    connect(m_btnRecorder, &QAbstractButton::clicked, this, &QMainWgt::OnBtnRecord);
    m_btnHistory->setImagePath(imagePath(QStringLiteral("btn_history.png")));
    m_btnSetting->setImagePath(imagePath(QStringLiteral("btn_setting.png")));
    connect(m_btnHistory, &QAbstractButton::clicked, this, &QMainWgt::OnHistoryDlg);
    connect(m_btnSetting, &QAbstractButton::clicked, this, QOverload<>::of(&QMainWgt::OnBtnSetting));
    QGASender *analytics = QGASender::instance();
    connect(m_btnHistory, &QAbstractButton::clicked, analytics, &QGASender::OnHistoryClick);
    connect(m_btnSetting, &QAbstractButton::clicked, analytics, &QGASender::OnPreferencesClick);

    m_btnWatermark->setVisible(!m_bCompactLayout);
    m_btnAutoStop->setVisible(!m_bCompactLayout);
    m_btnSchedule->hide();
    m_btnWatermark->setToolTip(tr("Watermark"));
    m_btnAutoStop->setToolTip(tr("Autostop"));
    m_btnSchedule->setToolTip(tr("Schedule"));
    connect(m_btnAutoStop, &QAbstractButton::clicked, this, &QMainWgt::OnBtnAutoStop);
    connect(m_btnAutoStop, &QAbstractButton::clicked, analytics, &QGASender::OnAutostopClick);
    connect(m_btnWatermark, &QAbstractButton::clicked, this, &QMainWgt::OnBtnWatermark);
    connect(m_btnWatermark, &QAbstractButton::clicked, analytics, &QGASender::OnWatermarkClick);
    updateWatermarkButton();
    updateAutoStopButton();

    m_pTaskButton = new QLVBaseButton(this);
    m_pTaskButton->setObjectName(QStringLiteral("m_pTaskButton"));
    m_pTaskButton->setToolTip(tr("Task"));
    m_pTaskButton->setImagePath(imagePath(QStringLiteral("btn_task_on.png")));
    connect(m_pTaskButton, &QAbstractButton::clicked, this, &QMainWgt::OnBtnTask);
    connect(m_pTaskButton, &QAbstractButton::clicked, analytics, &QGASender::OnTaskscheduler);
}

void QMainWgt::initModeCombo()
{
    static const char *const icons[6] = { "icon_video.png", "icon_audio.png", "icon_camera.png", "icon_window.png",
        "icon_game.png", "icon_snapshot.png" };
    for (int i = 0; i < 6; ++i)
        m_pModeIcons[i].load(imagePath(QString::fromLatin1(icons[i])));
    styleMainComboBox(m_cmbRecordMode, kComboWidth, kComboHeight);
    m_cmbRecordMode->setItemHeight(kComboHeight);
    m_cmbRecordMode->setItemIconRect(8, 7, m_pModeIcons[0].width() + 7, m_pModeIcons[0].height() + 6);
    m_cmbRecordMode->setIconRect(8, 7, m_pModeIcons[0].width() + 7, m_pModeIcons[0].height() + 6);
    m_cmbRecordMode->setContentMargins(30, 0, 18, 1);
    m_cmbRecordMode->setPopupItemMargins(30, 0, 0, 0);
    retranslateUi();
    connect(m_cmbRecordMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QMainWgt::OnRecordModeChanged);
}

void QMainWgt::initPanels()
{
    m_pAreaPanel = new SelectRecordAreaWgt(this);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitAreaChange, this, &QMainWgt::AreaRectChange);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitKeepScaleChange, this, &QMainWgt::KeepScaleChange);
    connect(m_pAreaPanel, &SelectRecordAreaWgt::emitShowPointAreaDlg, this, &QMainWgt::ShowPointAreaDlg);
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

void QMainWgt::shutDown()
{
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

    m_meters->stopLevelMeters();
    if (isRecording())
        m_pRecordObject->stopRecord();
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

void QMainWgt::updateWatermarkButton()
{
    const QProjectSetting *s = settings();
    const QString image = s ? s->imageWatermark.strImagePath : QString();
    const bool on = s && ((!image.isEmpty() && QFileInfo::exists(image)) || !s->textWatermark.strText.isEmpty());
    m_btnWatermark->setImagePath(
        imagePath(on ? QStringLiteral("btn_watermark_on.png") : QStringLiteral("btn_watermark_off.png")));
    m_btnWatermark->update();
}

void QMainWgt::OnRaiseRecordingWgts()
{
    if (isRecording() && m_area->m_pAreaOverlay && m_area->m_pAreaOverlay->isVisible())
        m_area->m_pAreaOverlay->raise();
    if (isRecording() && m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible())
        m_webcam->m_pVideoModePreview->raise();
    // Idle, the preview shows over the capture area but under the main window: with the stored
    // area of a first start it lies where the main window has its mode list.
    if (!isRecording() && m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible() && m_pMainWindow
        && m_pMainWindow->isVisible())
        x11StackUnder(m_webcam->m_pVideoModePreview->winId(), m_pMainWindow->winId());
}

// The icons are kept in the combo's order (window before game), the modes number game first.
QImage *QMainWgt::modeIcon(int mode)
{
    static const int slot[6] = { 0, 1, 2, 4, 3, 5 };
    return mode >= 0 && mode < 6 ? &m_pModeIcons[slot[mode]] : nullptr;
}

void QMainWgt::retranslateUi()
{
    static const struct {
        const char *text;
        int mode;
    } items[] = { { QT_TR_NOOP("Screen Recording"), RecordModeScreen },
        { QT_TR_NOOP("Audio Recording"), RecordModeAudio }, { QT_TR_NOOP("Webcam Recording"), RecordModeWebcam },
        { QT_TR_NOOP("Window Recording"), RecordModeWindow }, { QT_TR_NOOP("Game Recording"), RecordModeGame },
        { QT_TR_NOOP("Screenshot"), RecordModeScreenshot } };
    {
        const QSignalBlocker blocker(m_cmbRecordMode);
        const int current = m_cmbRecordMode->currentIndex();
        m_cmbRecordMode->clear();
        for (const auto &item : items)
            m_cmbRecordMode->addImageItem(modeIcon(item.mode), tr(item.text), item.mode);
        m_cmbRecordMode->setCurrentIndex(current < 0 ? 0 : current);
    }
    m_btnWatermark->setToolTip(tr("Watermark"));
    m_btnAutoStop->setToolTip(tr("Autostop"));
    m_btnRecorder->setToolTip(tr("Start recording"));
    m_btnHistory->setToolTip(tr("History"));
    m_btnSetting->setToolTip(tr("Preferences"));
    if (m_pCameraDevice)
        m_pCameraDevice->retranslateUi();
    if (m_pAreaPanel)
        m_pAreaPanel->retranslateUi();
    if (m_pInputPanel)
        m_pInputPanel->retranslateUi();
    if (m_pRecordingToolbar)
        m_pRecordingToolbar->retranslateToolTips();
    if (m_webcam->m_pCameraOpening)
        m_webcam->m_pCameraOpening->retranslateUi();
    m_webcam->retranslateWebcamWindows();
}

void QMainWgt::relayout()
{
    if (!m_btnRecorder)
        return;
    const bool idle = !isRecording();
    m_btnHistory->setVisible(idle);
    m_btnSetting->setVisible(idle);
    m_btnRecorder->setVisible(idle);
    placeButtons();
    if (m_bScreenUnknown && m_pMainWindow && m_pMainWindow->isVisible())
        takeScreenFromMainWindow();
    if (m_webcam->m_pCameraOpening) {
        const QPoint origin = mapToGlobal(QPoint(0, 0));
        m_webcam->m_pCameraOpening->move(origin + QPoint((width() - 152) / 2, (height() - 36) / 2));
    }
    if (m_pRecordingAutoStop && m_pMainWindow) {
        const QRect window = m_pMainWindow->frameGeometry();
        m_pRecordingAutoStop->move(window.right() + 1 - m_pRecordingAutoStop->width(), window.bottom() + 1 + 2);
    }
    if (m_screenshot && m_rcScreen.isValid())
        m_screenshot->m_pShotHint->move(m_rcScreen.right() + 1 - m_screenshot->m_pShotHint->width(),
            m_rcScreen.bottom() + 1 - kShotHintBottomGap - m_screenshot->m_pShotHint->height());
}

void QMainWgt::placeButtons()
{
    const int w = width();
    const int h = height();
    const int rowBottom = kTopBand + kPanelRowHeight;
    m_pAreaPanel->move(kPanelLeft, kTopBand);
    if (m_webcam->m_pCameraPreview)
        m_webcam->m_pCameraPreview->move(kPanelLeft, kTopBand);
    m_pCameraDevice->move(kPanelLeft + kNarrowPanelWidth + kPanelGap, kTopBand);
    m_pInputPanel->move(m_pCameraDevice->x() + kNarrowPanelWidth + kPanelGap, kTopBand);
    m_pSelectWindow->setGeometry(kPanelLeft, kTopBand, kNarrowPanelWidth, kPanelRowHeight);
    m_pSelectGame->setGeometry(kPanelLeft, kTopBand, kNarrowPanelWidth, kPanelRowHeight);

    const int audioRight = m_pInputPanel->x() + kAudioPanelWidth;
    m_btnRecorder->move(audioRight + (w - audioRight - m_btnRecorder->width()) / 2,
        kTopBand + (kPanelRowHeight - m_btnRecorder->height()) / 2);
    m_cmbRecordMode->move(kPanelLeft, (kTopBand - m_cmbRecordMode->height()) / 2);
    m_btnSetting->move(w - 21 - m_btnSetting->width(), (kTopBand - m_btnSetting->height()) / 2);
    m_btnHistory->move(m_btnSetting->x() - 18 - m_btnHistory->width(),
        m_btnSetting->y() + (m_btnSetting->height() - m_btnHistory->height()) / 2);
    const int lineY = rowBottom + (h - rowBottom - m_btnWatermark->height()) / 2;
    m_btnWatermark->move(30, lineY);
    m_btnAutoStop->move(m_btnWatermark->x() + m_btnWatermark->width() + 20, lineY);
    m_pTaskButton->move(m_btnAutoStop->x() + m_btnAutoStop->width() + 20, lineY);
}
