// Starting and stopping a recording from the main screen: the checks before it, the wait for a
// minimised game, the countdown, the output name, the hand-over to the recording object, pause,
// resume, a split into a new file, the stop and the way back to the idle screen. A scheduled
// task's recording is in QMainWgtTasks.cpp, the auto-stop and the ends without the user in
// QMainWgtAutoStop.cpp.
#include "mainscreen/QMainWgtRecording.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/CAppInfo.h"
#include "app/base/FolderLook.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordSetting.h"
#include "format/CurrentFormatParams.h"
#include "format/QLVFormatManager.h"
#include "library/ui/QHistoryDlgEx.h"
#include "mainscreen/PendingRecordings.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "platform/X11Windows.h"
#include "record/QRecordObject.h"
#include "record/RecordFolderLag.h"
#include "schedule/QRecordTaskCtrl.h"
#include "screenshot/ui/QDrawScreenWgt.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "ui/WindowHelpers.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

namespace {

// The game-wait notice polls the minimised game this often.
constexpr int kGameWaitPollMs = 50;
// What a cut waits for its folder to name the next part: a folder that answers does so within
// moments; one that does not holds the window no longer.
constexpr std::chrono::milliseconds kNamingWait { 500 };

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

// Without the format catalogue no recording has a container or codec to write: what the user is
// told instead of a bare failure; empty while the catalogue was read.
QString catalogueProblem()
{
    const QString catalogue = MEDIA_FORMAT::QLVFormatManager::unreadableCatalogue();
    if (catalogue.isEmpty())
        return QString();
    return QMainWgt::tr("The format list %1 could not be read, so no recording can start. Installing the program "
                        "again repairs it.")
        .arg(QDir::toNativeSeparators(catalogue));
}

// The user is told which file it is before anything starts. True when it was refused.
bool refusedWithoutCatalogue(QWidget *parent)
{
    const QString problem = catalogueProblem();
    if (problem.isEmpty())
        return false;
    writeLog("[UI] No recording: %s", problem.toUtf8().constData());
    showError(parent, problem);
    return true;
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Why no recording can be written into folder, or empty when one can: a missing folder is made,
// and a file is made (and removed) in it, so that a folder that takes no file (a read-only disk,
// no permission) is refused before the countdown rather than when the first frame is written.
QString folderProblem(const QString &folder)
{
    if (folder.isEmpty())
        return QMainWgt::tr("No output folder is set.");
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int error = errno;
        return QMainWgt::tr("The folder %1 cannot be made (%2).")
            .arg(shown, error ? qt_error_string(error) : QMainWgt::tr("unknown error"));
    }
    QTemporaryFile probe(folder + QStringLiteral("/.vidorra-write-test-XXXXXX"));
    if (!probe.open())
        return QMainWgt::tr("Files cannot be written in %1 (%2).").arg(shown, probe.errorString());
    return QString();
}

// "The output path is invalid!" with the reason under it.
QString invalidPathText(const QString &problem)
{
    const QString text = QMainWgt::tr("The output path is invalid!");
    return problem.isEmpty() ? text : text + QLatin1Char('\n') + problem;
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

// "REC_" and the time stamp to the millisecond.
QString recordingBaseName(const QDateTime &now)
{
    return QStringLiteral("REC_") + now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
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
    const QString base = recordingBaseName(now);
    QString path = collapseSeparators(folder + QLatin1Char('/') + base + QLatin1Char('.') + suffix);
    for (int counter = 1; QFileInfo::exists(path); ++counter)
        path = collapseSeparators(
            folder + QLatin1Char('/') + QStringLiteral("%1(%2).%3").arg(base).arg(counter).arg(suffix));
    return path;
}

QMainWgtRecording::QMainWgtRecording(QMainWgt &screen)
    : m_screen(screen)
{
    m_pGameWaitBox = new QLVMessageBox(&m_screen);
    m_pGameWaitBox->setIconType(QLVMessageBox::WarningIcon);
    m_pGameWaitBox->setText(QMainWgt::tr("Please manually open the game window to your desktop,\nand it will start "
                                         "recording automatically. Click \"Cancel\" will\nquit the recording."));
    m_pGameWaitBox->setTitle(CAppInfo::instance()->fullProductName());
    m_pGameWaitBox->addButton(QMainWgt::tr("Cancel"), 0, true);
    m_pGameWaitBox->hide();
}

QMainWgtRecording::~QMainWgtRecording() = default;

bool QMainWgtRecording::ensureOutputFolder(int mode, QString *problem) const
{
    if (mode > RecordModeScreenshot)
        return true;
    const QString folder = outputFolder(mode);
    const std::optional<QString> found = folderlook::within<QString>(
        folder, [folder] { return folderProblem(folder); }, kNamingWait);
    if (!found) {
        writeLog("[UI] The folder %s does not answer %lld ms after the look; it is taken as one that takes files",
            folder.toUtf8().constData(), static_cast<long long>(kNamingWait.count()));
    }
    if (problem)
        *problem = found.value_or(QString());
    return !found || found->isEmpty();
}

bool QMainWgtRecording::buildOutputFilePathWithin(QString &path, std::chrono::milliseconds wait, bool *answered) const
{
    path.clear();
    *answered = true;
    const CurrentFormatParams *format = currentOutputFormat();
    const QString folder = outputFolder(m_screen.currentMode());
    if (!format || folder.isEmpty())
        return false;
    const QString suffix = format->suffix;
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<QString> named = folderlook::within<QString>(
        folder, [folder, suffix, now] { return QMainWgt::makeOutputFilePath(folder, suffix, now); }, wait);
    if (named) {
        path = *named;
    } else {
        *answered = false;
        path = collapseSeparators(folder + QLatin1Char('/') + recordingBaseName(now) + QLatin1Char('.') + suffix);
        writeLog("[UI] The folder %s does not answer; the next part is named %s without a look into it",
            folder.toUtf8().constData(), path.toUtf8().constData());
    }
    if (!path.isEmpty() && outputPathFilter())
        path = outputPathFilter()(path);
    return !path.isEmpty();
}

void QMainWgtRecording::OnBtnRecord()
{
    if (refusedWithoutCatalogue(&m_screen))
        return;
    const int mode = m_screen.currentMode();
    if (mode == RecordModeScreen && !m_screen.m_bAreaOverlayShown) {
        m_screen.m_pAreaPanel->setAddAreaFlashing(true);
        QLVMessageBox::exec(&m_screen, QMainWgt::tr("Please select the area you want to record first."),
            CAppInfo::instance()->fullProductName(), QLVMessageBox::NoIcon, QLVMessageBox::OkButton);
        m_screen.m_pAreaPanel->setAddAreaFlashing(false);
        return;
    }
    QString problem;
    if (!ensureOutputFolder(mode, &problem)) {
        const QString text = invalidPathText(problem);
        writeLog("[UI] The output folder of mode %d is refused; the user is told: %s", mode,
            oneLine(text).toUtf8().constData());
        showError(&m_screen, text);
        return;
    }
    if (mode == RecordModeWebcam && m_screen.m_webcam->m_pCameraToolbar)
        m_screen.m_webcam->m_pCameraToolbar->hide();
    if (mode != RecordModeGame) {
        StartRecord(true);
        return;
    }
    const WId game = targetWindow(mode);
    X11WindowInfo info;
    if (game == 0 || !x11ReadWindow(game, &info)) {
        showError(&m_screen, missingTargetText(mode));
        return;
    }
    if (!info.minimized) {
        StartRecord(true);
        return;
    }
    // The game is minimised: wait for the user to bring it back, polling, with a notice that
    // can cancel the wait.
    if (!m_pGameWaitTimer) {
        m_pGameWaitTimer = new QTimer(this);
        connect(m_pGameWaitTimer, &QTimer::timeout, this, &QMainWgtRecording::OnGameWndShow);
    }
    m_pGameWaitTimer->start(kGameWaitPollMs);
    m_bGameWaiting = true;
    centerWidgetOver(m_pGameWaitBox, &m_screen);
    if (m_pGameWaitBox->exec() != 1)
        stopGameWait();
}

void QMainWgtRecording::stopGameWait()
{
    if (m_pGameWaitTimer)
        m_pGameWaitTimer->stop();
    m_bGameWaiting = false;
}

void QMainWgtRecording::OnGameWndShow()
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
    showError(&m_screen, missingTargetText(RecordModeGame));
}

void QMainWgtRecording::OnChangeGameWaitingTimer(bool bPause)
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
bool QMainWgtRecording::prepareTargetWindow(int mode)
{
    const WId window = targetWindow(mode);
    X11WindowInfo info;
    if (window == 0 || !x11ReadWindow(window, &info)) {
        writeLog("[UI] The Window is not exist.");
        showError(&m_screen, missingTargetText(mode));
        return false;
    }
    if (info.minimized || !info.viewable) {
        if (!x11RestoreWindow(window)) {
            writeLog("[UI] Restore window falied.");
            showError(&m_screen,
                QMainWgt::tr("The selected window fails to pop up automatically. Please manually\nopen the window to "
                             "the desktop, and then click the \"Record\"\nbutton to start recording."));
            return false;
        }
        x11ReadWindow(window, &info);
    } else {
        x11RaiseWindow(window);
    }
    const QRect capture = x11CaptureRect(info.clientRect, info.frameExtents);
    if (!m_screen.m_rcScreen.contains(capture.topLeft())) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i)->geometry().contains(capture.topLeft())) {
                m_screen.m_pAreaPanel->setScreenIndex(i);
                break;
            }
        }
    }
    const QRect area = capture.translated(-m_screen.m_rcScreen.topLeft());
    m_screen.storeCaptureArea(area);
    m_screen.m_area->m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    return true;
}

void QMainWgtRecording::setupCaptureExclusion(int mode)
{
    // The drawings on the screen and the webcam area preview belong in the recording.
    QList<WId> include;
    if (m_screen.m_webcam->m_pVideoModePreview)
        include.append(m_screen.m_webcam->m_pVideoModePreview->winId());
    if (mode == RecordModeScreen)
        include
            += { m_screen.m_screenshot->m_pDrawDlgInput->winId(), m_screen.m_screenshot->m_pDrawDlgPassive->winId() };
    m_screen.m_screenshot->m_pDrawDlgInput->hide();
    m_screen.m_screenshot->m_pDrawDlgPassive->hide();
    m_screen.m_pRecordObject->setFilterWindows({ m_screen.m_area->m_pAreaOverlay->winId() }, include);
    const QProjectSetting *s = settings();
    m_screen.m_pRecordObject->setExcludeOverlappingWindows(s && s->general.bExcludeToolbar);
    if (!m_screen.m_pRecordObject->setupWindowFilter() && mode != RecordModeGame && !m_bTaskRecording)
        OnFilterWindowFail();
}

void QMainWgtRecording::OnFilterWindowFail()
{
    writeLog("[UI] Exclude windows failed!");
    QProjectSetting *s = settings();
    if (!s || !s->general.bWarningExcludeFailed)
        return;
    QAskTipDlg box(&m_screen);
    box.setTitle(CAppInfo::instance()->fullProductName());
    box.setText(QMainWgt::tr("Exclude windows failed!"));
    box.addButton(QMainWgt::tr("OK"), 1, true);
    box.setCheckBoxText(QMainWgt::tr("Don't remind me"));
    bool dontRemind = false;
    box.setDontAskResult(&dontRemind);
    centerWidgetOver(&box, &m_screen);
    if (box.exec() == 1) {
        s->general.bWarningExcludeFailed = !dontRemind;
        saveProjectSettingSoon();
    }
}

void QMainWgtRecording::runCountdown()
{
    followServerPlace(m_screen.m_pMainWindow);
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->hide();
    const int mode = m_screen.currentMode();
    const bool previewShown = (mode == RecordModeScreen || mode == RecordModeGame)
        && m_screen.m_webcam->m_pVideoModePreview && m_screen.m_webcam->m_pVideoModePreview->isVisible();
    if (previewShown)
        m_screen.m_webcam->m_pVideoModePreview->SetHiddenWaitImage(true);
    // The countdown bypasses the window manager, so no frame of the manager's comes and goes
    // with it. Qt, hiding a modal window, looks for the window under the pointer from the root
    // down; a frame the manager destroys meanwhile made the X server answer that walk with a
    // BadWindow error, printed on standard error at a recording's start. Shown last, the
    // countdown also lies above the floating webcam view, which bypasses the manager too.
    QReciprocalDlg countdown;
    countdown.setWindowFlag(Qt::WindowStaysOnTopHint);
    countdown.setWindowFlag(Qt::BypassWindowManagerHint);
    QRect over = m_screen.m_rcScreen.isValid() ? m_screen.m_rcScreen : screenRectAt(m_screen.mapToGlobal(QPoint(0, 0)));
    if (mode == RecordModeWebcam && m_screen.m_webcam->m_pFloatingCameraView)
        over = m_screen.m_webcam->m_pFloatingCameraView->geometry();
    countdown.move(over.center() - QPoint(countdown.width() / 2, countdown.height() / 2));
    m_pCountdown = &countdown;
    m_bCountingDown = true;
    countdown.exec();
    m_bCountingDown = false;
    m_pCountdown = nullptr;
    if (previewShown)
        m_screen.m_webcam->m_pVideoModePreview->SetHiddenWaitImage(false);
}

void QMainWgtRecording::StartRecord(bool bShowReciprocal)
{
    if (isRecording() || m_bCountingDown)
        return;
    const int mode = m_screen.currentMode();
    if (mode == RecordModeScreenshot) {
        writeLog("[UI] Recording in mode %d cannot start", mode);
        return;
    }
    if (followsWindow(mode) && !prepareTargetWindow(mode))
        return;
    // The last screenshot's toast would stay over the recorded area for up to its 8 seconds.
    if (m_screen.m_screenshot && m_screen.m_screenshot->m_pShotHint)
        m_screen.m_screenshot->m_pShotHint->closeHint();
    if ((mode == RecordModeScreen || mode == RecordModeGame) && m_screen.m_webcam->m_pVideoModePreview
        && m_screen.m_webcam->m_pVideoModePreview->isVisible())
        m_screen.m_webcam->placeVideoModePreview(m_screen.storedCaptureArea());
    if (m_screen.m_bCameraPanelInUse && m_screen.m_pCameraDevice)
        m_screen.m_pCameraDevice->setCameraPolling(false);
    // The window is hidden and shown again below, and its recording look returns to the place
    // it has now: both are taken from Qt's record, which must be where the user sees it.
    followServerPlace(m_screen.m_pMainWindow);
    m_recordState = RecordState::Recording;
    m_bSoundLossTold = false;
    m_screen.m_meters->recordingStarts();
    if (showsAreaFrame(mode)) {
        showOverlayForRecording(true);
        m_screen.m_area->m_pTransparent->hide();
        m_screen.m_area->m_pAreaOverlay->hide();
    }
    if (mode == RecordModeWebcam)
        m_screen.m_webcam->showWebcamForRecording();
    switchRecordingUi(true);
    m_screen.m_pRecordObject->setRecordMode(mode);
    setupCaptureExclusion(mode);
    const QProjectSetting *s = settings();
    if (bShowReciprocal && s && s->general.bShowCount)
        runCountdown();
    if (m_bEnding) {
        // The program was asked to end during the countdown.
        StopRecord(false);
        return;
    }
    m_screen.m_screenshot->resetDrawing();
    if (mode == RecordModeScreen)
        m_screen.m_screenshot->startDrawingLayer();
    if (showsAreaFrame(mode) && s && s->general.bShowBoundary)
        m_screen.m_area->m_pAreaOverlay->show();
    if (m_screen.m_pMainWindow) {
        if (s && s->general.bHideToolBar) {
            m_screen.m_pMainWindow->hide();
        } else {
            m_screen.m_pRecordingToolbar->OnSetAutoStopBtnImage(s && s->autoStop.bAutoStop);
            m_screen.m_pMainWindow->setVisible(!showsAreaFrame(mode) || m_screen.m_bShownBesideArea);
        }
    }
    if (mode == RecordModeScreen || mode == RecordModeGame)
        m_screen.m_webcam->setVideoModePreviewRecording(true);
    m_screen.m_pRecordingToolbar->setRunning(true);

    m_strLastRecordFile.clear();
    m_recordedParts.clear();
    m_folderLagTold = 0;
    m_bJournalRefusalTold = false;
    m_folderLagBox.clear();
    // Nothing here waits for the folder: one that does not answer gets its file once it does, and
    // the recording goes on meanwhile from the countdown's end.
    QString path;
    bool answered = true;
    // Every start, however it came (the record button, a scheduled task, a game brought back), asks
    // what is known of its folder now: one that does not answer is not looked into again, and the
    // file is named without a look.
    const bool silentBefore
        = folderlag::folderState(outputFolder(m_screen.currentMode())).lag == folderlag::Lag::Silent;
    if (!buildOutputFilePathWithin(path, silentBefore ? std::chrono::milliseconds(0) : kNamingWait, &answered)) {
        outputPathRefused();
        return;
    }
    if (!startRecordObject(path)) {
        recordingDidNotStart(path);
        return;
    }
    m_strRecordingFile = path;
    if (!answered && folderlag::stateOfFolderOf(path).lag == folderlag::Lag::Silent)
        tellFolderLag(int(folderlag::Lag::Silent), path);
    // The meters' capture ends only now that the recording's own runs: while a sound source has
    // no low-latency reader, the server renders the sink's sound up to two seconds ahead, and a
    // reader that joins then hears nothing until its own time catches up with that.
    m_screen.m_meters->stopLevelMeters();
    // The task controller counts its periods from a recording that really started.
    if (m_screen.m_pTaskCtrl)
        m_screen.m_pTaskCtrl->OnRecordStart();
    // The recording object leaves out a microphone that is switched on but not there.
    if (s && s->record.bMicAudio && !s->record.bMicAudioUsable)
        tellWithoutWaiting(QMainWgt::tr(
            "There is no microphone to record from,\nso this recording has no sound from the microphone."));
}

void QMainWgtRecording::PauseRecord()
{
    if (m_recordState != RecordState::Recording)
        return;
    if (m_screen.m_pTaskCtrl)
        m_screen.m_pTaskCtrl->OnRecordPause();
    m_screen.m_pRecordObject->pauseRecord();
    m_recordState = RecordState::Paused;
    if (m_screen.currentMode() != RecordModeAudio)
        m_screen.m_area->m_pAreaOverlay->setPaused(true);
    m_screen.m_pRecordingToolbar->setRunning(false);
    m_screen.m_hotkeys->updateTrayMenuTexts(m_recordState);
}

void QMainWgtRecording::ContinueRecord()
{
    if (m_recordState != RecordState::Paused)
        return;
    // The toolbar, the tray and the area frame say the recording runs only once it does: trouble
    // found at the resume stops it as while recording (RecordFailed), and a recorder that does not
    // record leaves the paused look as it is.
    if (!m_screen.m_pRecordObject->continueRecord()) {
        if (!stoppedOnTrouble())
            writeLog("[UI] The recording did not resume; it stays paused");
        return;
    }
    if (m_screen.m_pTaskCtrl)
        m_screen.m_pTaskCtrl->OnRecordResume();
    // The clock keeps the time it stood at: the recording goes on in the same file, and the next
    // time report continues from there.
    showRunning();
}

void QMainWgtRecording::showRunning()
{
    m_recordState = RecordState::Recording;
    m_screen.m_area->m_pAreaOverlay->setPaused(false);
    m_screen.m_pRecordingToolbar->setRunning(true);
    m_screen.m_pRecordingToolbar->fallTimer()->stop();
    m_screen.m_hotkeys->updateTrayMenuTexts(m_recordState);
}

void QMainWgtRecording::notePending(const QString &path) const
{
    const CurrentFormatParams *format = currentOutputFormat();
    pendingrecordings::add(path, m_screen.m_bVideoMode ? QStringLiteral("Video") : QStringLiteral("Audio"),
        format ? format->format : QString());
}

// The recording is named as pending before its file is made, so that a program killed before its
// library entry is saved leaves the next start a trace to complete or clear.
bool QMainWgtRecording::startRecordObject(const QString &path)
{
    notePending(path);
    if (m_screen.m_pRecordObject->startRecord(
            path, float(m_screen.m_pInputPanel->systemVolumePercent()), m_screen.m_bVideoMode))
        return true;
    pendingrecordings::forget({ path });
    return false;
}

// A new file while the recording goes on, from the cut's mark. The recording object cuts without
// losing a picture or a sound: the next part records from the mark on while the engine makes its
// encoders ready, and the GUI thread waits for none of that. A recording paused before stays
// paused: the next part takes nothing until the resume. Nor does it wait for a folder that does not
// answer: the next part's name and file are looked for and made off the GUI thread, waited for a
// moment, and made once the folder answers, while the recording goes on into memory.
bool QMainWgtRecording::startIntoNewFile(bool folderSilent, bool *answered)
{
    QString path;
    if (!buildOutputFilePathWithin(path, folderSilent ? std::chrono::milliseconds(0) : kNamingWait, answered)) {
        outputPathRefused();
        return false;
    }
    notePending(path);
    if (!m_screen.m_pRecordObject->splitRecord(path)) {
        pendingrecordings::forget({ path });
        recordingDidNotStart(path);
        return false;
    }
    handOverRecordingFile(path);
    return true;
}

void QMainWgtRecording::cutRecord()
{
    if (!m_screen.m_pRecordObject || !isRecording())
        return;
    // The part so far ends at the press, before the next file is named and noted as pending.
    m_screen.m_pRecordObject->markCut();
    // Trouble the running recording tells at its next tick (its file gone with the folder, the
    // engine failed) is told now, the same way, before the next part is named in a moved folder
    // made again: paused, no tick has looked for it since the pause.
    if (stoppedOnTrouble())
        return;
    const bool folderSilent = m_screen.m_pRecordObject->folderSilent();
    // Paused, the task's periods stand already and stand on until the resume.
    const bool paused = m_recordState == RecordState::Paused;
    if (m_screen.m_pTaskCtrl && !paused)
        m_screen.m_pTaskCtrl->OnRecordPause();
    bool answered = true;
    if (!startIntoNewFile(folderSilent, &answered))
        return;
    // The part cut off is finished, and the next one written, once the folder answers: the box
    // goes by itself once the part is listed. A folder that did not name the part in time may only
    // be slow, taking the parts' pieces all along: that is told by the recording's watch instead.
    if (!answered && !m_strLastRecordFile.isEmpty()
        && folderlag::stateOfFolderOf(m_strLastRecordFile).lag == folderlag::Lag::Silent)
        m_screen.m_library->tellUntilListed(
            QMainWgt::tr("The folder of %1 does not answer, so the recording goes on, and its parts are written and "
                         "finished once the folder answers. Each is listed then, or completed at the next start.")
                .arg(QDir::toNativeSeparators(m_strLastRecordFile)),
            { m_strLastRecordFile });
    // The screen is in its recording form already unless a window changed it: hiding and showing
    // the main window again would change nothing, and would hold the GUI thread, which grabs the
    // pictures, for the window manager's round trips.
    const int mode = m_screen.currentMode();
    if (showsAreaFrame(mode) && !shownForRecording())
        showOverlayForRecording(true);
    // Paused, the toolbar, the tray and the area frame keep their paused look: the next part
    // records once resumed.
    if (paused)
        return;
    showRunning();
    if (m_screen.m_pTaskCtrl)
        m_screen.m_pTaskCtrl->OnRecordResume();
}

bool QMainWgtRecording::stoppedOnTrouble()
{
    if (!m_screen.m_pRecordObject->reportTrouble())
        return false;
    // Reported through emitRecordFail, which stops the recording; one reported before and not
    // stopped then stops here.
    if (isRecording())
        RecordFailed();
    return true;
}

void QMainWgtRecording::recordingDidNotStart(const QString &path)
{
    writeLog("[UI] The recording into %s did not start", path.toUtf8().constData());
    stopRecording(StopCause::Failed, [] {
        const QString catalogue = catalogueProblem();
        return StopNotice { catalogue.isEmpty() ? QMainWgt::tr("Recording failed!") : catalogue };
    });
}

void QMainWgtRecording::outputPathRefused()
{
    const int mode = m_screen.currentMode();
    QString problem;
    if (ensureOutputFolder(mode, &problem) && !currentOutputFormat())
        problem = QMainWgt::tr("No output format is chosen.");
    writeLog("[UI] No output name can be made in the folder of mode %d: %s", mode, problem.toUtf8().constData());
    stopRecording(StopCause::Failed, [problem] { return StopNotice { invalidPathText(problem) }; });
}

void QMainWgtRecording::handOverRecordingFile(const QString &next)
{
    if (!m_strRecordingFile.isEmpty()) {
        m_strLastRecordFile = m_strRecordingFile;
        m_recordedParts << m_strRecordingFile;
    }
    m_strRecordingFile = next;
}

void QMainWgtRecording::tellWithoutWaiting(const QString &text)
{
    tellWithoutWaiting(text, &m_screen);
}

QLVMessageBox *QMainWgtRecording::tellWithoutWaiting(const QString &text, QWidget *over)
{
    writeLog("[UI] Told without waiting for an answer; the user is told: %s", oneLine(text).toUtf8().constData());
    auto *box = new QLVMessageBox(over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setUp(text, CAppInfo::instance()->fullProductName(), QLVMessageBox::WarningIcon,
        QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
    box->setWindowModality(Qt::NonModal);
    // Above the recorded area and the recording's own windows.
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    box->show(); // laid out and centred over the main screen as it shows
    // While a recording runs the main window is its toolbar: the notice stands beside it, below or
    // above, leaving its buttons free.
    if (isRecording() && m_screen.m_pMainWindow && m_screen.m_pMainWindow->isVisible()) {
        const QRect bar = m_screen.m_pMainWindow->frameGeometry();
        const QRect screen = screenRectAt(bar.center());
        constexpr int kGap = 8;
        int y = bar.bottom() + 1 + kGap;
        if (y + box->height() > screen.bottom() + 1)
            y = bar.top() - kGap - box->height();
        const int x = qBound(screen.left(), bar.center().x() - box->width() / 2, screen.right() + 1 - box->width());
        box->move(x, y);
    }
    placeBesideOthers(box);
    return box;
}

void QMainWgtRecording::placeBesideOthers(QLVMessageBox *box)
{
    constexpr int kGap = 8;
    m_toldBoxes.removeAll(QPointer<QLVMessageBox>());
    QRect place = box->frameGeometry();
    const QRect screen = screenRectAt(place.center());
    // Each move may land on another box: as many turns as there are boxes.
    for (int turn = 0; turn <= m_toldBoxes.size(); ++turn) {
        bool moved = false;
        for (const QPointer<QLVMessageBox> &other : qAsConst(m_toldBoxes)) {
            if (!other || !other->isVisible() || !other->frameGeometry().intersects(place))
                continue;
            const QRect taken = other->frameGeometry();
            if (taken.right() + 1 + kGap + place.width() <= screen.right() + 1)
                place.moveLeft(taken.right() + 1 + kGap);
            else if (taken.left() - kGap - place.width() >= screen.left())
                place.moveLeft(taken.left() - kGap - place.width());
            else
                place.moveTop(std::min(taken.bottom() + 1 + kGap, screen.bottom() + 1 - place.height()));
            moved = true;
        }
        if (!moved)
            break;
    }
    if (place.topLeft() != box->frameGeometry().topLeft())
        box->move(place.topLeft());
    m_toldBoxes.append(box);
}

void QMainWgtRecording::StopRecord(bool bSuccess)
{
    stopRecording(bSuccess ? StopCause::Completed : StopCause::Failed, nullptr);
}

void QMainWgtRecording::stopRecording(StopCause cause, const std::function<StopNotice()> &notice)
{
    if (!isRecording())
        return;
    // The toolbar goes at the press, before the stop waits for its file's close (a slow folder's
    // whole bound): the user sees the stop taken at once, and no button of a recording that is over
    // stays on screen to be pressed again.
    m_screen.m_pRecordingToolbar->hide();
    m_screen.m_pRecordingAutoStop->hide();
    x11Flush();
    m_recordState = RecordState::Idle;
    emit m_screen.sigMessageToParentProcess(QStringLiteral("[Recoder Stopped]"));
    if (m_screen.m_pTaskCtrl)
        m_screen.m_pTaskCtrl->OnRecordEnd();
    m_lastPartTookNothing = !m_screen.m_pRecordObject->partRan();
    m_screen.m_pRecordObject->stopRecord();
    // A recording that had room may still find the disk full as its stop finishes the file: that is
    // no success, and the user hears what was kept as after a full disk during the recording (not
    // at the program's end, which no message may hold up: the next start makes the file whole).
    std::function<StopNotice()> told = notice;
    if (!told && m_screen.m_pRecordObject->lastFailure() != QRecordObject::Failure::None) {
        writeLog("[UI] The stop could not finish %s whole", m_strRecordingFile.toUtf8().constData());
        cause = StopCause::Failed;
        if (!m_bEnding)
            told = [this, file = m_strRecordingFile] { return failureNotice(file); };
    }
    // The entry goes to the library writer now, not on a later turn of the event loop: the
    // writer adds it as soon as the engine has made the file final. Waiting here would hold the
    // window for as long as a long MP4 takes to be made regular.
    m_screen.m_library->flushHistoryChunks();
    handOverRecordingFile();
    switchRecordingUi(false);
    const int mode = m_screen.currentMode();
    if (showsAreaFrame(mode))
        showOverlayForRecording(false);
    // After the main window's own resize and re-show: unmapping the desktop-sized drawing
    // windows keeps the compositor busy, and the window manager should see the resize first.
    m_screen.m_screenshot->resetDrawing();
    if (followsWindow(mode)) {
        m_screen.m_area->m_pAreaOverlay->hide();
        m_screen.m_area->m_pTransparent->hide();
    }
    if (mode == RecordModeScreen || mode == RecordModeGame)
        m_screen.m_webcam->setVideoModePreviewRecording(false);
    m_screen.m_area->m_pAreaOverlay->setPaused(false);
    // Whatever the mode, the area just recorded (a window's or a game's too) is offered again
    // among the recently used regions; a window lost during the recording is not.
    QProjectSetting *s = settings();
    if (cause == StopCause::Completed && s) {
        s->record.pushRecentRegion();
        m_screen.m_pAreaPanel->rebuildRecentMenu();
    }
    const int action = cause == StopCause::Failed ? 0 : takeCompletionAction();
    endTaskRecording();
    m_bAutoStopPopupShown = false;
    // Told before the library opens: a modal library would hold the message back until it closes.
    const StopNotice shown = told ? told() : StopNotice();
    if (!shown.text.isEmpty()) {
        writeLog(notice ? "[UI] The recording stopped without the user; the user is told: %s"
                        : "[UI] The recording was stopped, and its finishing met trouble; the user is told: %s",
            oneLine(shown.text).toUtf8().constData());
        QLVMessageBox::exec(&m_screen, shown.text, CAppInfo::instance()->fullProductName(),
            shown.warning ? QLVMessageBox::WarningIcon : QLVMessageBox::ErrorIcon,
            QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
    }
    // A file whose folder does not answer (a share that stalls) is closed in the background. The
    // library does not open on it: it would look at its entries' files in that folder and wait for
    // it with the window. The user is told instead, by a box that goes once the file is listed. A
    // folder that answers, only more slowly than the recording was made, is writing the file: the
    // library opens as after any stop, and a box over it names every part still being written.
    const QString unclosed = m_screen.m_pRecordObject->unfinishedStop();
    const bool silent = m_screen.m_pRecordObject->stopFolderSilent();
    const QString waiting = unclosed.isEmpty() ? m_strLastRecordFile : unclosed;
    if (silent && !m_bEnding)
        m_screen.m_library->tellUntilListed(
            QMainWgt::tr("The folder of %1 does not answer, so the recording is not finished yet. It is listed once it "
                         "is, or completed at the next start.")
                .arg(QDir::toNativeSeparators(waiting)),
            { waiting });
    const bool library = action == 0 && shown.openLibrary && !silent;
    if (!unclosed.isEmpty() && !silent && !opensLibrary(library))
        m_screen.m_library->tellUnfinished(&m_screen);
    FinishRecordPreview(library);
    // After the library, which lists a task's recording under the task's mode; before a completion
    // action that may end the program with the settings saved.
    restoreUserMode();
    runCompletionAction(action);
}

void QMainWgtRecording::stopRecordingForExit()
{
    m_bEnding = true;
    if (m_bCountingDown && m_pCountdown)
        m_pCountdown->reject(); // StartRecord stops once the countdown's loop has returned
    else if (isRecording())
        StopRecord(false);
    // The stop shows the idle windows again: at the program's end they go before the wait.
    if (exitBegun())
        m_screen.hideForExit();
    m_screen.finishHistoryWrites();
}

// The part the library opens on after a stop: the last, or when it left no file (cut while paused
// and stopped before a resume, it took nothing and its file goes) the one before it, whose file
// stays, whatever it holds.
QString QMainWgtRecording::shownPart() const
{
    if (m_lastPartTookNothing && m_recordedParts.size() >= 2)
        return m_recordedParts.at(m_recordedParts.size() - 2);
    return m_strLastRecordFile;
}

bool QMainWgtRecording::opensLibrary(bool bHistory) const
{
    const QProjectSetting *s = settings();
    return s && s->general.bOpenHistory && bHistory && !m_bEnding;
}

void QMainWgtRecording::FinishRecordPreview(bool bHistory)
{
    const int mode = m_screen.currentMode();
    const int mediaType = mode == RecordModeAudio ? 2 : followsWindow(mode) ? 0xFFFF : 1;
    // The tray icon goes while the screen is put back (and while the library runs), so that its
    // menu cannot start or stop anything in between.
    const bool trayShown = m_screen.m_hotkeys->trayIcon() && m_screen.m_hotkeys->trayIcon()->isVisible();
    if (trayShown)
        m_screen.m_hotkeys->trayIcon()->hide();
    // The main window steps aside only while the library runs over it: hiding it for nothing
    // would cut short its resize back to the idle size.
    if (opensLibrary(bHistory)) {
        if (m_screen.m_webcam->m_pCameraToolbar)
            m_screen.m_webcam->m_pCameraToolbar->hide();
        if (m_screen.m_webcam->m_pFloatingCameraView)
            m_screen.m_webcam->m_pFloatingCameraView->hide();
        if (m_screen.m_pMainWindow)
            m_screen.m_pMainWindow->hide();
        m_screen.m_library->openLibraryDialog(mediaType, shownPart());
    }
    m_screen.m_meters->restartLevelMeters();
    if (m_screen.m_bCameraPanelInUse && m_screen.m_pCameraDevice)
        m_screen.m_pCameraDevice->setCameraPolling(true);
    if (trayShown)
        m_screen.m_hotkeys->trayIcon()->show();
    if (mode == RecordModeWebcam) {
        // Back to where the recording started from: the large view or the main window.
        if (m_screen.m_pMainWindow)
            m_screen.m_pMainWindow->setVisible(!m_screen.m_webcam->m_bCameraLargeView);
        if (m_screen.m_webcam->m_pCameraToolbar)
            m_screen.m_webcam->m_pCameraToolbar->setVisible(m_screen.m_webcam->m_bCameraLargeView);
        if (m_screen.m_webcam->m_pFloatingCameraView)
            m_screen.m_webcam->m_pFloatingCameraView->setVisible(m_screen.m_webcam->m_bCameraLargeView);
        return;
    }
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->show();
}

void QMainWgtRecording::switchRecordingUi(bool recording)
{
    const int mode = m_screen.currentMode();
    m_screen.m_pInputPanel->setVisible(!recording);
    emit m_screen.sigMainwindowSwitchUI(recording, Record_Mode(mode));
    if (recording) {
        m_screen.m_pAreaPanel->hide();
        m_screen.m_webcam->m_pCameraPreview->hide();
        m_screen.m_pCameraDevice->hide();
        m_screen.m_pSelectWindow->hide();
        m_screen.m_pSelectGame->hide();
        m_screen.m_pRecordingAutoStop->reloadSettings();
        m_screen.m_pRecordingToolbar->setToolbarMode(mode);
        m_screen.m_pRecordingToolbar->RecordTime(0);
        m_screen.m_pRecordingToolbar->setGeometry(0, 0, 600, 44);
        m_screen.m_pRecordingToolbar->show();
        m_screen.m_pRecordingToolbar->raise();
    } else {
        m_screen.m_pRecordingToolbar->hide();
        m_screen.m_pRecordingAutoStop->hide();
        m_screen.m_pAreaPanel->setVisible(mode == RecordModeScreen || mode == RecordModeAudio);
        m_screen.m_pSelectWindow->setVisible(mode == RecordModeWindow);
        m_screen.m_pSelectGame->setVisible(mode == RecordModeGame);
        m_screen.m_webcam->m_pCameraPreview->setVisible(mode == RecordModeWebcam);
        m_screen.m_pCameraDevice->show();
    }
    m_screen.m_hotkeys->updateTrayMenu(recording ? m_recordState : RecordState::Idle);
    m_screen.relayout();
}

bool QMainWgtRecording::shownForRecording() const
{
    const QWidget *transparent = m_screen.m_area->m_pTransparent.get();
    return m_screen.m_area->m_pAreaOverlay->isRecording() && (!transparent || !transparent->isVisible())
        && (!m_screen.m_pMainWindow || m_screen.m_pMainWindow->isVisible());
}

void QMainWgtRecording::showOverlayForRecording(bool recording)
{
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->hide();
    if (m_screen.m_area->m_pTransparent) {
        m_screen.m_area->m_pTransparent->setVisible(!recording);
        if (m_screen.m_pMainWindow)
            m_screen.m_pMainWindow->show();
    }
    m_screen.m_area->m_pAreaOverlay->setRecording(recording);
}
