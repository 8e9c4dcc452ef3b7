// Starting and stopping a recording from the main screen: the checks before it, the wait for a
// minimised game, the countdown, the output name, the hand-over to the recording object, pause,
// resume, a split into a new file, the stop and the way back to the idle screen, and the start of
// a scheduled task's recording.
#include "mainscreen/QMainWgt.h"

#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordSetting.h"
#include "format/CurrentFormatParams.h"
#include "library/ui/QHistoryDlgEx.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "platform/X11Windows.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"
#include "schedule/QRecordTaskCtrl.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"
#include "screenshot/ui/QDrawScreenWgt.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "ui/WindowHelpers.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QTimer>

namespace {

// The game-wait notice polls the minimised game this often.
constexpr int kGameWaitPollMs = 50;

QProjectSetting *settings()
{
    return currentProjectSetting();
}

QString outputFolder(int mode)
{
    const QProjectSetting *s = settings();
    if (!s)
        return QString();
    switch (mode) {
    case RecordModeAudio:
        return s->outputPath.strAudioOPath;
    case RecordModeScreenshot:
        return s->outputPath.strSnapshotOPath;
    default:
        return s->outputPath.strVideoOPath;
    }
}

void showError(QWidget *parent, const QString &text)
{
    QLVMessageBox::exec(parent, text, CAppInfo::instance()->fullProductName(), QLVMessageBox::ErrorIcon,
        QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

QString collapseSeparators(QString path)
{
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

bool followsWindow(int mode)
{
    return mode == RecordModeWindow || mode == RecordModeGame;
}

bool showsAreaFrame(int mode)
{
    return mode == RecordModeScreen || followsWindow(mode);
}

WId targetWindow(int mode)
{
    const QProjectSetting *s = settings();
    if (!s)
        return 0;
    return (mode == RecordModeGame ? s->record.gameWindowInfo : s->record.windowInfo).window();
}

QString missingTargetText(int mode)
{
    return mode == RecordModeGame ? QMainWgt::tr("The game window does not exist!")
                                  : QMainWgt::tr("The window does not exist!");
}

std::function<QString(const QString &)> &outputPathFilter()
{
    static std::function<QString(const QString &)> filter;
    return filter;
}

} // namespace

void QMainWgt::setOutputPathFilter(std::function<QString(const QString &)> filter)
{
    outputPathFilter() = std::move(filter);
}

QString QMainWgt::makeOutputFilePath(const QString &folder, const QString &suffix, const QDateTime &now)
{
    if (folder.isEmpty() || (!QDir(folder).exists() && !QDir().mkpath(folder)))
        return QString();
    const QString base = QStringLiteral("REC_") + now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString path = collapseSeparators(folder + QLatin1Char('/') + base + QLatin1Char('.') + suffix);
    for (int counter = 1; QFileInfo::exists(path); ++counter)
        path = collapseSeparators(
            folder + QLatin1Char('/') + QStringLiteral("%1(%2).%3").arg(base).arg(counter).arg(suffix));
    return path;
}

bool QMainWgt::ensureOutputFolder(int mode) const
{
    if (mode > RecordModeScreenshot)
        return true;
    const QString folder = outputFolder(mode);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // A folder that takes no file (a read-only disk, no permission) is refused now, before the
    // countdown, rather than when the first frame is written.
    QTemporaryFile probe(folder + QStringLiteral("/.vidorra-write-test-XXXXXX"));
    return probe.open();
}

bool QMainWgt::buildOutputFilePath(QString &path) const
{
    path.clear();
    const CurrentFormatParams *format = currentOutputFormat();
    if (!format)
        return false;
    path = makeOutputFilePath(outputFolder(currentMode()), format->suffix, QDateTime::currentDateTime());
    if (!path.isEmpty() && outputPathFilter())
        path = outputPathFilter()(path);
    return !path.isEmpty();
}

void QMainWgt::OnBtnRecord()
{
    const int mode = currentMode();
    if (mode == RecordModeScreen && !m_bAreaOverlayShown) {
        m_pAreaPanel->setAddAreaFlashing(true);
        QLVMessageBox::exec(this, tr("Please select the area you want to record first."),
            CAppInfo::instance()->fullProductName(), QLVMessageBox::NoIcon, QLVMessageBox::OkButton);
        m_pAreaPanel->setAddAreaFlashing(false);
        return;
    }
    if (!ensureOutputFolder(mode)) {
        writeLog("[UI] The output folder of mode %d cannot be made or written", mode);
        showError(this, tr("The output path is invalid!"));
        return;
    }
    if (mode == RecordModeWebcam && m_pCameraToolbar)
        m_pCameraToolbar->hide();
    if (mode != RecordModeGame) {
        StartRecord(true);
        return;
    }
    const WId game = targetWindow(mode);
    X11WindowInfo info;
    if (game == 0 || !x11ReadWindow(game, &info)) {
        showError(this, missingTargetText(mode));
        return;
    }
    if (!info.minimized) {
        StartRecord(true);
        return;
    }
    // The game is minimised: wait for the user to bring it back, polling, with a notice that
    // can cancel the wait.
    if (!m_pGameWaitTimer) {
        m_pGameWaitTimer = new QTimer;
        connect(m_pGameWaitTimer, &QTimer::timeout, this, &QMainWgt::OnGameWndShow);
    }
    m_pGameWaitTimer->start(kGameWaitPollMs);
    m_bGameWaiting = true;
    centerWidgetOver(m_pGameWaitBox, this);
    if (m_pGameWaitBox->exec() != 1)
        stopGameWait();
}

void QMainWgt::stopGameWait()
{
    if (m_pGameWaitTimer)
        m_pGameWaitTimer->stop();
    m_bGameWaiting = false;
}

void QMainWgt::OnGameWndShow()
{
    if (!m_pGameWaitTimer)
        return;
    const WId game = targetWindow(RecordModeGame);
    X11WindowInfo info;
    if (game != 0 && x11ReadWindow(game, &info)) {
        if (info.minimized)
            return;
        stopGameWait();
        m_pGameWaitBox->done(1);
        StartRecord(true);
        return;
    }
    stopGameWait();
    m_pGameWaitBox->done(0);
    showError(this, missingTargetText(RecordModeGame));
}

void QMainWgt::OnChangeGameWaitingTimer(bool bPause)
{
    if (!m_bGameWaiting || !m_pGameWaitTimer)
        return;
    if (bPause)
        m_pGameWaitTimer->stop();
    else
        m_pGameWaitTimer->start(kGameWaitPollMs);
}

// Window and game mode: the target must exist and be on the screen; its capture rectangle
// becomes the capture area, on the screen that holds it.
bool QMainWgt::prepareTargetWindow(int mode)
{
    const WId window = targetWindow(mode);
    X11WindowInfo info;
    if (window == 0 || !x11ReadWindow(window, &info)) {
        writeLog("[UI] The Window is not exist.");
        showError(this, missingTargetText(mode));
        return false;
    }
    if (info.minimized || !info.viewable) {
        if (!x11RestoreWindow(window)) {
            writeLog("[UI] Restore window falied.");
            showError(this,
                tr("The selected window fails to pop up automatically. Please manually\nopen the window to "
                   "the desktop, and then click the \"Record\"\nbutton to start recording."));
            return false;
        }
        x11ReadWindow(window, &info);
    } else {
        x11RaiseWindow(window);
    }
    const QRect capture = x11CaptureRect(info.clientRect, info.frameExtents);
    if (!m_rcScreen.contains(capture.topLeft())) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i)->geometry().contains(capture.topLeft())) {
                m_pAreaPanel->setScreenIndex(i);
                break;
            }
        }
    }
    const QRect area = capture.translated(-m_rcScreen.topLeft());
    storeCaptureArea(area);
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    return true;
}

void QMainWgt::setupCaptureExclusion(int mode)
{
    // The drawings on the screen and the webcam area preview belong in the recording.
    QList<WId> include;
    if (m_pVideoModePreview)
        include.append(m_pVideoModePreview->winId());
    if (mode == RecordModeScreen)
        include += { m_screenshot->m_pDrawDlgInput->winId(), m_screenshot->m_pDrawDlgPassive->winId() };
    m_screenshot->m_pDrawDlgInput->hide();
    m_screenshot->m_pDrawDlgPassive->hide();
    m_pRecordObject->setFilterWindows({ m_pAreaOverlay->winId() }, include);
    const QProjectSetting *s = settings();
    m_pRecordObject->setExcludeOverlappingWindows(s && s->general.bExcludeToolbar);
    if (!m_pRecordObject->setupWindowFilter() && mode != RecordModeGame && !m_bTaskRecording)
        OnFilterWindowFail();
}

void QMainWgt::OnFilterWindowFail()
{
    writeLog("[UI] Exclude windows failed!");
    QProjectSetting *s = settings();
    if (!s || !s->general.bWarningExcludeFailed)
        return;
    QAskTipDlg box(this);
    box.setTitle(CAppInfo::instance()->fullProductName());
    box.setText(tr("Exclude windows failed!"));
    box.addButton(tr("OK"), 1, true);
    box.setCheckBoxText(tr("Don't remind me"));
    bool dontRemind = false;
    box.setDontAskResult(&dontRemind);
    centerWidgetOver(&box, this);
    if (box.exec() == 1) {
        s->general.bWarningExcludeFailed = !dontRemind;
        saveProjectSettingSoon();
    }
}

void QMainWgt::runCountdown()
{
    if (m_pMainWindow)
        m_pMainWindow->hide();
    const int mode = currentMode();
    const bool previewShown = (mode == RecordModeScreen || mode == RecordModeGame) && m_pVideoModePreview
        && m_pVideoModePreview->isVisible();
    if (previewShown)
        m_pVideoModePreview->SetHiddenWaitImage(true);
    QReciprocalDlg countdown;
    countdown.setWindowFlag(Qt::WindowStaysOnTopHint);
    QRect over = m_rcScreen.isValid() ? m_rcScreen : screenRectAt(mapToGlobal(QPoint(0, 0)));
    if (mode == RecordModeWebcam && m_pFloatingCameraView) {
        over = m_pFloatingCameraView->geometry();
        // The floating view bypasses the window manager and so lies above every window it
        // manages: the countdown over it bypasses it too, and, shown last, lies above the view.
        if (m_pFloatingCameraView->isVisible())
            countdown.setWindowFlag(Qt::BypassWindowManagerHint);
    }
    countdown.move(over.center() - QPoint(countdown.width() / 2, countdown.height() / 2));
    m_pCountdown = &countdown;
    m_bCountingDown = true;
    countdown.exec();
    m_bCountingDown = false;
    m_pCountdown = nullptr;
    if (previewShown)
        m_pVideoModePreview->SetHiddenWaitImage(false);
}

void QMainWgt::StartRecord(bool bShowReciprocal)
{
    if (isRecording() || m_bCountingDown)
        return;
    const int mode = currentMode();
    if (mode == RecordModeScreenshot) {
        writeLog("[UI] Recording in mode %d cannot start", mode);
        return;
    }
    if (followsWindow(mode) && !prepareTargetWindow(mode))
        return;
    // The last screenshot's toast would stay over the recorded area for up to its 8 seconds.
    if (m_screenshot && m_screenshot->m_pShotHint)
        m_screenshot->m_pShotHint->closeHint();
    if ((mode == RecordModeScreen || mode == RecordModeGame) && m_pVideoModePreview && m_pVideoModePreview->isVisible())
        placeVideoModePreview(storedCaptureArea());
    if (m_bCameraPanelInUse && m_pCameraDevice)
        m_pCameraDevice->setCameraPolling(false);
    m_recordState = RecordState::Recording;
    if (showsAreaFrame(mode)) {
        showOverlayForRecording(true);
        m_pTransparent->hide();
        m_pAreaOverlay->hide();
    }
    if (mode == RecordModeWebcam)
        showWebcamForRecording();
    switchRecordingUi(true);
    m_pRecordObject->setRecordMode(mode);
    setupCaptureExclusion(mode);
    const QProjectSetting *s = settings();
    if (bShowReciprocal && s && s->general.bShowCount)
        runCountdown();
    if (m_bEnding) {
        // The program was asked to end during the countdown.
        StopRecord(false);
        return;
    }
    m_screenshot->resetDrawing();
    if (mode == RecordModeScreen)
        m_screenshot->startDrawingLayer();
    if (showsAreaFrame(mode) && s && s->general.bShowBoundary)
        m_pAreaOverlay->show();
    if (m_pMainWindow) {
        if (s && s->general.bHideToolBar) {
            m_pMainWindow->hide();
        } else {
            m_pRecordingToolbar->OnSetAutoStopBtnImage(s && s->autoStop.bAutoStop);
            m_pMainWindow->setVisible(!showsAreaFrame(mode) || m_bShownBesideArea);
        }
    }
    if (mode == RecordModeScreen || mode == RecordModeGame)
        setVideoModePreviewRecording(true);
    m_pRecordingToolbar->setRunning(true);

    m_strLastRecordFile.clear();
    QString path;
    if (!buildOutputFilePath(path)) {
        StopRecord(false);
        showError(this, tr("The output path is invalid!"));
        return;
    }
    if (!m_pRecordObject->startRecord(path, float(m_pInputPanel->systemVolumePercent()), m_bVideoMode)) {
        writeLog("[UI] The recording into %s did not start", path.toUtf8().constData());
        StopRecord(false);
        showError(this, tr("Recording failed!"));
        return;
    }
    m_strRecordingFile = path;
    // The meters' capture ends only now that the recording's own runs: while a sound source has
    // no low-latency reader, the server renders the sink's sound up to two seconds ahead, and a
    // reader that joins then hears nothing until its own time catches up with that.
    stopLevelMeters();
    // The task controller counts its periods from a recording that really started.
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordStart();
}

void QMainWgt::PauseRecord()
{
    if (m_recordState != RecordState::Recording)
        return;
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordPause();
    m_pRecordObject->pauseRecord();
    m_recordState = RecordState::Paused;
    if (currentMode() != RecordModeAudio)
        m_pAreaOverlay->setPaused(true);
    m_pRecordingToolbar->setRunning(false);
    m_hotkeys->updateTrayMenuTexts(m_recordState);
}

void QMainWgt::ContinueRecord()
{
    if (m_recordState != RecordState::Paused)
        return;
    m_pRecordObject->continueRecord();
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordResume();
    m_recordState = RecordState::Recording;
    m_pAreaOverlay->setPaused(false);
    m_pRecordingToolbar->RecordTime(0); // the clock counts the new file
    m_pRecordingToolbar->setRunning(true);
    m_pRecordingToolbar->fallTimer()->stop();
    m_hotkeys->updateTrayMenuTexts(m_recordState);
}

// A new file while the recording goes on. After a successful split the recording runs, whether
// it was paused before or not: the recorder behind it is a new one.
bool QMainWgt::startIntoNewFile()
{
    QString path;
    if (!buildOutputFilePath(path)) {
        StopRecord(false);
        showError(this, tr("The output path is invalid!"));
        return false;
    }
    if (!m_pRecordObject->startRecord(path, float(m_pInputPanel->systemVolumePercent()), m_bVideoMode)) {
        writeLog("[UI] The recording into %s did not start", path.toUtf8().constData());
        StopRecord(false);
        showError(this, tr("Recording failed!"));
        return false;
    }
    m_strRecordingFile = path;
    return true;
}

void QMainWgt::cutRecord()
{
    if (!m_pRecordObject || !isRecording())
        return;
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordPause();
    // The meters read the sources while the recording's capture closes and opens again, so the
    // new part's capture hears the sound at once (see StartRecord).
    restartLevelMeters();
    m_pRecordObject->stopRecord();
    if (!m_strRecordingFile.isEmpty())
        m_strLastRecordFile = m_strRecordingFile;
    m_strRecordingFile.clear();
    const int mode = currentMode();
    if (showsAreaFrame(mode))
        showOverlayForRecording(true);
    if (!startIntoNewFile())
        return;
    stopLevelMeters();
    m_recordState = RecordState::Recording;
    m_pAreaOverlay->setPaused(false);
    m_pRecordingToolbar->setRunning(true);
    m_pRecordingToolbar->fallTimer()->stop();
    m_hotkeys->updateTrayMenuTexts(m_recordState);
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordResume();
}

void QMainWgt::StopRecord(bool bSuccess)
{
    if (!isRecording())
        return;
    m_recordState = RecordState::Idle;
    emit sigMessageToParentProcess(QStringLiteral("[Recoder Stopped]"));
    if (m_pTaskCtrl)
        m_pTaskCtrl->OnRecordEnd();
    m_pRecordObject->stopRecord();
    // The entry goes to the library writer now, not on a later turn of the event loop: the
    // writer adds it as soon as the engine has made the file final. Waiting here would hold the
    // window for as long as a long MP4 takes to be made regular.
    m_library->flushHistoryChunks();
    if (!m_strRecordingFile.isEmpty()) {
        m_strLastRecordFile = m_strRecordingFile;
        m_strRecordingFile.clear();
    }
    switchRecordingUi(false);
    const int mode = currentMode();
    if (showsAreaFrame(mode))
        showOverlayForRecording(false);
    // After the main window's own resize and re-show: unmapping the desktop-sized drawing
    // windows keeps the compositor busy, and the window manager should see the resize first.
    m_screenshot->resetDrawing();
    if (followsWindow(mode)) {
        m_pAreaOverlay->hide();
        m_pTransparent->hide();
    }
    if (mode == RecordModeScreen || mode == RecordModeGame)
        setVideoModePreviewRecording(false);
    m_pAreaOverlay->setPaused(false);
    int action = 0;
    QProjectSetting *s = settings();
    if (bSuccess) {
        if (s && mode == RecordModeScreen) {
            s->record.pushRecentRegion();
            m_pAreaPanel->rebuildRecentMenu();
        }
        action = takeCompletionAction();
    }
    if (m_bTaskRecording) {
        if (s) {
            s->autoStop.bAutoStop = m_bSavedAutoStop;
            // The task's one-off rule and its completion action belong to this recording only.
            s->oneOffAutoStop.bOneOffSet = false;
            s->taskCompletionPending = false;
        }
        updateAutoStopButton();
        restoreUserRecordSetting();
    }
    m_bTaskRecording = false;
    m_bAutoStopPopupShown = false;
    FinishRecordPreview(action == 0);
    runCompletionAction(action);
}

void QMainWgt::stopRecordingForExit()
{
    m_bEnding = true;
    if (m_bCountingDown && m_pCountdown)
        m_pCountdown->reject(); // StartRecord stops once the countdown's loop has returned
    else if (isRecording())
        StopRecord(false);
    finishHistoryWrites();
}

void QMainWgt::FinishRecordPreview(bool bHistory)
{
    const int mode = currentMode();
    const int mediaType = mode == RecordModeAudio ? 2 : followsWindow(mode) ? 0xFFFF : 1;
    const QProjectSetting *s = settings();
    // The tray icon goes while the screen is put back (and while the library runs), so that its
    // menu cannot start or stop anything in between.
    const bool trayShown = m_hotkeys->trayIcon() && m_hotkeys->trayIcon()->isVisible();
    if (trayShown)
        m_hotkeys->trayIcon()->hide();
    // The main window steps aside only while the library runs over it: hiding it for nothing
    // would cut short its resize back to the idle size.
    if (s && s->general.bOpenHistory && bHistory && !m_bEnding) {
        if (m_pCameraToolbar)
            m_pCameraToolbar->hide();
        if (m_pFloatingCameraView)
            m_pFloatingCameraView->hide();
        if (m_pMainWindow)
            m_pMainWindow->hide();
        m_library->openLibraryDialog(mediaType, m_strLastRecordFile);
    }
    restartLevelMeters();
    if (m_bCameraPanelInUse && m_pCameraDevice)
        m_pCameraDevice->setCameraPolling(true);
    if (trayShown)
        m_hotkeys->trayIcon()->show();
    if (mode == RecordModeWebcam) {
        // Back to where the recording started from: the large view or the main window.
        if (m_pMainWindow)
            m_pMainWindow->setVisible(!m_bCameraLargeView);
        if (m_pCameraToolbar)
            m_pCameraToolbar->setVisible(m_bCameraLargeView);
        if (m_pFloatingCameraView)
            m_pFloatingCameraView->setVisible(m_bCameraLargeView);
        return;
    }
    if (m_pMainWindow)
        m_pMainWindow->show();
}

void QMainWgt::switchRecordingUi(bool recording)
{
    const int mode = currentMode();
    m_pInputPanel->setVisible(!recording);
    emit sigMainwindowSwitchUI(recording, Record_Mode(mode));
    if (recording) {
        m_pAreaPanel->hide();
        m_pCameraPreview->hide();
        m_pCameraDevice->hide();
        m_pSelectWindow->hide();
        m_pSelectGame->hide();
        m_pRecordingAutoStop->reloadSettings();
        m_pRecordingToolbar->setToolbarMode(mode);
        m_pRecordingToolbar->RecordTime(0);
        m_pRecordingToolbar->setGeometry(0, 0, 600, 44);
        m_pRecordingToolbar->show();
        m_pRecordingToolbar->raise();
    } else {
        m_pRecordingToolbar->hide();
        m_pRecordingAutoStop->hide();
        m_pAreaPanel->setVisible(mode == RecordModeScreen || mode == RecordModeAudio);
        m_pSelectWindow->setVisible(mode == RecordModeWindow);
        m_pSelectGame->setVisible(mode == RecordModeGame);
        m_pCameraPreview->setVisible(mode == RecordModeWebcam);
        m_pCameraDevice->show();
    }
    m_hotkeys->updateTrayMenu(recording ? m_recordState : RecordState::Idle);
    relayout();
}

void QMainWgt::showOverlayForRecording(bool recording)
{
    if (m_pMainWindow)
        m_pMainWindow->hide();
    if (m_pTransparent) {
        m_pTransparent->setVisible(!recording);
        if (m_pMainWindow)
            m_pMainWindow->show();
    }
    m_pAreaOverlay->setRecording(recording);
}

void QMainWgt::StartRecordTask(QRecordTaskInfo *info)
{
    QProjectSetting *s = settings();
    if (!info || isRecording() || !s || !m_pTaskManager)
        return;
    const int sources = m_pTaskManager->checkTaskDevices(*info);
    if (sources == 0) {
        writeLog("[UI] none of the task's sources can be recorded now");
        return;
    }
    // The task's area, audio and camera are for its recording only: the user's come back after.
    m_pSavedRecordSetting = std::make_unique<RecordSetting>(s->record);
    m_bSavedCameraOn = s->camera.bCameraOn;
    const int mode = (sources & QRecordTaskInfo::RecordScreen) ? RecordModeScreen
        : (sources & QRecordTaskInfo::RecordWebcam)            ? RecordModeWebcam
                                                               : RecordModeAudio;
    {
        const QSignalBlocker blocker(m_cmbRecordMode);
        m_cmbRecordMode->setCurrentIndex(m_cmbRecordMode->findData(mode));
    }
    OnCloseOtherDlgs();
    if (m_pMainWindow)
        m_pMainWindow->show();
    switchRecordMode(mode);

    if (sources & QRecordTaskInfo::RecordScreen) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i)->name() != info->screenDisplay)
                continue;
            const QRect geometry = screens.at(i)->geometry();
            OnScreenChanged(i, geometry);
            m_rcScreen = geometry;
            setCurrentRecordScreenName(info->screenDisplay);
            setCurrentRecordScreenRect(geometry.left(), geometry.top(), geometry.right(), geometry.bottom());
            break;
        }
        const QRect task = info->screenRect;
        const QRect area = task.isValid() && !task.isEmpty() ? task : QRect(QPoint(0, 0), m_rcScreen.size());
        storeCaptureArea(area);
        m_pAreaPanel->setAreaSize(area.width(), area.height());
        m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
        m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    }
    s->record.bSystemAudio = false;
    s->record.bMicAudio = false;
    if (sources & QRecordTaskInfo::RecordSound) {
        s->record.bSystemAudio = info->recordAudio != QRecordTaskInfo::AudioMicrophone;
        s->record.bMicAudio = info->recordAudio != QRecordTaskInfo::AudioSystem;
    }
    m_pInputPanel->setSystemSwitchChecked(s->record.bSystemAudio);
    m_pInputPanel->SystemAudioChange();
    m_pInputPanel->setMicrophoneAudio(s->record.bMicAudio);
    OnVolumeDeviceStateChanged();
    setCameraSwitch(sources & QRecordTaskInfo::RecordWebcam);
    if ((sources & QRecordTaskInfo::RecordWebcam) && !m_pCameraDevice->selectCamera(info->webcamId, info->webcamName))
        writeLog(
            "[UI] The task's camera %s is not listed; the current one records", info->webcamName.toUtf8().constData());
    m_pTaskCtrl->setExecTask(info, -1);

    m_bSavedAutoStop = s->autoStop.bAutoStop;
    s->autoStop.bAutoStop = false;
    s->oneOffAutoStop.bOneOffSet = false;
    s->taskCompletionPending = false;
    s->oneOffAutoStop.bAutoStop = false;
    s->oneOffAutoStop.eRecordComplete = 0;
    if (info->stopType != QRecordTaskInfo::StopByHand && info->completionType != 0) {
        s->oneOffAutoStop.bOneOffSet = true;
        s->taskCompletionPending = true;
        s->oneOffAutoStop.eRecordComplete = info->completionType;
    }
    m_bTaskRecording = true;
    StartRecord(false);
    if (!isRecording()) {
        // Nothing started: the user's rule comes back and the task's action is dropped.
        s->autoStop.bAutoStop = m_bSavedAutoStop;
        s->oneOffAutoStop.bOneOffSet = false;
        s->taskCompletionPending = false;
        m_bTaskRecording = false;
        restoreUserRecordSetting();
    }
}

void QMainWgt::setCameraSwitch(bool on)
{
    if (QProjectSetting *s = settings())
        s->camera.bCameraOn = on;
    m_pCameraDevice->setCameraSwitchChecked(on);
    const int mode = currentMode();
    m_pCameraDevice->setCameraOn(
        mode == RecordModeWebcam || ((mode == RecordModeScreen || mode == RecordModeGame) && on));
}

void QMainWgt::restoreUserRecordSetting()
{
    QProjectSetting *s = settings();
    if (!m_pSavedRecordSetting || !s)
        return;
    RecordSetting &record = s->record;
    // The task's region stays among the recent ones, and the devices' state is today's.
    const QList<RecordRegionInfo> recent = record.lstRecent;
    const bool systemUsable = record.bSystemAudioUsable;
    const bool micUsable = record.bMicAudioUsable;
    record = *m_pSavedRecordSetting;
    m_pSavedRecordSetting.reset();
    record.lstRecent = recent;
    record.bSystemAudioUsable = systemUsable;
    record.bMicAudioUsable = micUsable;
    if (m_bTearingDown) {
        s->camera.bCameraOn = m_bSavedCameraOn;
        return;
    }
    const QRect area = storedCaptureArea();
    m_pAreaPanel->setAreaSize(area.width(), area.height());
    m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
    m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    m_pInputPanel->setSystemSwitchChecked(record.bSystemAudio);
    m_pInputPanel->SystemAudioChange();
    m_pInputPanel->setMicrophoneAudio(record.bMicAudio);
    OnVolumeDeviceStateChanged();
    if (s->camera.bCameraOn != m_bSavedCameraOn)
        setCameraSwitch(m_bSavedCameraOn);
}
