// The main screen: the widget that fills the main window. It owns the recording object, the
// source panels, the pickers, the recording toolbar, the format managers and the scheduled-task
// controller, and chooses the recording mode and follows the targets. Its form (controls made,
// placed and translated), the capture area (frame, dimming layer, magnifier), the level meters,
// the recording session, the webcam windows, the hotkeys and tray menu, screenshots and the
// hand-over to the library are objects it owns; its slots of the same names forward to them.
#pragma once

#include "config/RecordMode.h"
#include "mainscreen/QMainWgtArea.h"
#include "mainscreen/QMainWgtForm.h"
#include "mainscreen/QMainWgtHotkeys.h"
#include "mainscreen/QMainWgtLibrary.h"
#include "mainscreen/QMainWgtMeters.h"
#include "mainscreen/QMainWgtRecording.h"
#include "mainscreen/QMainWgtScreenshot.h"
#include "mainscreen/QMainWgtWebcam.h"
#include "mainscreen/RecordState.h"
#include "record/base/CameraInfo.h"
#include "record/base/QKeyColorSetting.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class AutoStopSetting;
class QDialog;
class QReciprocalDlg;
class QProjectSetting;
class QDateTime;
class QCameraDeviceWgt;
class QCameraSettingWgt;
class QCameraOpeningDlg;
class QLVBaseButton;
class QLVColorPickerTool;
class QLVComboBox;
class QLVMessageBox;
class QMenu;
class QRecordAudioObject;
class QRecordCropDlg;
class QRecordObject;
class QRecordTaskCtrl;
class QRecordTaskInfo;
class QRecordTaskManager;
class QRecordingAutoStopWgt;
class QRecordingToolbarWgt;
class QSelectGameWgt;
class QSelectWindowWgt;
class QSystemTrayIcon;
class QTransparentWidget;
class QWndSelectWgt;
class SelectRecordAreaWgt;
class SelectRecordInputWgt;
namespace MEDIA_FORMAT {
class QLVFormatManager;
}

class QCameraPreviewWgt;
class QCameraToolbarWgt;
class QFloatingCameraViewWgt;
class QVideoModePreviewWgt;
class QRecordTaskListDlg;
class QLVScreenShotDlg;
class QScreenShotHintDlg;
class QDrawScreenWgt;
class QDrawScreenDlg;
class QScreenToolBoxDlg;

class QMainWgt : public QLVWidget {
    Q_OBJECT
    // The concerns the main screen is made of reach its widgets and state.
    friend class QMainWgtArea;
    friend class QMainWgtForm;
    friend class QMainWgtHotkeys;
    friend class QMainWgtLibrary;
    friend class QMainWgtMeters;
    friend class QMainWgtRecording;
    friend class QMainWgtScreenshot;
    friend class QMainWgtWebcam;

public:
    static constexpr int kThreadWaitMs = QMainWgtMeters::kThreadWaitMs;

    QMainWgt(int launchMode, QWidget *mainWindow);
    ~QMainWgt() override;

    void showHotkeyOccupiedMessage(QSystemTrayIcon *trayIcon, QMenu *trayMenu)
    {
        m_hotkeys->showHotkeyOccupiedMessage(trayIcon, trayMenu);
    }
    int getRecordState() const { return int(m_recording->state()); }
    bool isRecording() const { return m_recording->isRecording(); }
    bool isCompactLayout() const { return m_bCompactLayout; }
    void setHiddenWaitImage(bool hidden) { m_webcam->setHiddenWaitImage(hidden); }
    QPoint getCameraToolbarPos() const { return m_webcam->getCameraToolbarPos(); }
    void setShownBesideArea(bool shown) { m_bShownBesideArea = shown; }
    bool isTaskRecording() const { return m_recording->m_bTaskRecording; }
    // 0 shown, 1 hidden, 2 moved.
    void handleMainWindowEvent(int event);
    void retranslateUi() { m_form->retranslateUi(); }
    void openPreferences() { OnBtnSetting(QString()); }

    // What the tests and the main window look at.
    QLVComboBox *modeCombo() const { return m_cmbRecordMode; }
    QLVBaseButton *recordButton() const { return m_btnRecorder; }
    QCountButtonEx *historyButton() const { return m_btnHistory; }
    QLVBaseButton *settingButton() const { return m_btnSetting; }
    QLVBaseButton *watermarkButton() const { return m_btnWatermark; }
    QLVBaseButton *autoStopButton() const { return m_btnAutoStop; }
    QLVBaseButton *taskButton() const { return m_pTaskButton; }
    SelectRecordAreaWgt *areaPanel() const { return m_pAreaPanel; }
    SelectRecordInputWgt *inputPanel() const { return m_pInputPanel; }
    QCameraDeviceWgt *cameraPanel() const { return m_pCameraDevice; }
    QSelectWindowWgt *windowPicker() const { return m_pSelectWindow; }
    QSelectGameWgt *gamePicker() const { return m_pSelectGame; }
    QWndSelectWgt *windowList() const { return m_pWndList; }
    QRecordCropDlg *areaOverlay() const { return m_area->m_pAreaOverlay.get(); }
    QTransparentWidget *dimmingLayer() const { return m_area->m_pTransparent.get(); }
    QLVColorPickerTool *areaMagnifier() const { return m_area->m_pAreaMagnifier.get(); }
    QRecordingToolbarWgt *recordingToolbar() const { return m_pRecordingToolbar; }
    QCameraPreviewWgt *cameraPreview() const { return m_webcam->m_pCameraPreview; }
    QVideoModePreviewWgt *videoModePreview() const { return m_webcam->m_pVideoModePreview.get(); }
    QFloatingCameraViewWgt *floatingCameraView() const { return m_webcam->m_pFloatingCameraView.get(); }
    QCameraToolbarWgt *cameraToolbar() const { return m_webcam->m_pCameraToolbar.get(); }
    QRecordObject *recordObject() const { return m_pRecordObject; }
    MEDIA_FORMAT::QLVFormatManager *videoFormats() const { return m_pVideoFormats.get(); }
    MEDIA_FORMAT::QLVFormatManager *audioFormats() const { return m_pAudioFormats.get(); }
    QRect recordScreen() const { return m_rcScreen; }
    bool isAreaOverlayWanted() const { return m_bAreaOverlayShown; }
    bool isVideoMode() const { return m_bVideoMode; }
    QString lastRecordFile() const { return m_recording->m_strLastRecordFile; }
    int runningThreadCount() const { return m_meters->runningThreadCount(); }
    bool isCountingDown() const { return m_recording->isCountingDown(); }
    // The recording's control, which tells the user what happens to the recording.
    QMainWgtRecording *recording() const { return m_recording.get(); }
    // The countdown while it runs, else null.
    QReciprocalDlg *countdownDialog() const { return m_recording->m_pCountdown; }
    QRecordingAutoStopWgt *recordingAutoStopPopup() const { return m_pRecordingAutoStop; }
    QRecordTaskCtrl *taskController() const { return m_pTaskCtrl.get(); }
    QRecordTaskManager *taskManager() const { return m_pTaskManager.get(); }
    QLVMessageBox *gameWaitNotice() const { return m_recording->m_pGameWaitBox; }
    QRecordCropDlg *screenshotSelector() const { return m_screenshot->m_pShotSelector.get(); }
    QLVColorPickerTool *screenshotMagnifier() const { return m_screenshot->m_pShotMagnifier.get(); }
    QLVScreenShotDlg *screenshotDialog() const { return m_screenshot->m_pShotDlg; }
    QScreenShotHintDlg *screenshotHint() const { return m_screenshot->m_pShotHint; }
    QDrawScreenWgt *drawWidget() const { return m_screenshot->m_pDrawWidget.get(); }
    QDrawScreenDlg *drawDialogInput() const { return m_screenshot->m_pDrawDlgInput.get(); }
    QDrawScreenDlg *drawDialogPassive() const { return m_screenshot->m_pDrawDlgPassive.get(); }
    QScreenToolBoxDlg *drawToolBox() const { return m_screenshot->m_pDrawToolBox; }
    bool isGameWaiting() const { return m_recording->m_bGameWaiting; }

    // Whether the rule ends a recording that has run for elapsed microseconds at local time now:
    // a length rule once elapsed is above its length, a stop-time rule once now reaches its time.
    static bool autoStopReached(const AutoStopSetting &rule, uint64_t elapsed, const QDateTime &now);
    // The completion action of the recording that just stopped, consuming one-shot rules: a
    // task's action as it is, else the rule in use's when it was on; the user's rule switches off
    // unless it is a repeating length rule (userRuleChanged tells), the one-off rule always.
    static int consumeCompletionAction(QProjectSetting &settings, bool *userRuleChanged);

    // The recording's output path by the naming rule: "REC_" and the time stamp in the folder,
    // "(n)" before the extension while the name is taken. Empty when the folder cannot be made.
    static QString makeOutputFilePath(const QString &folder, const QString &suffix, const QDateTime &now);
    // Where the list of windows or games opens: at the position, pulled left and up so that it
    // ends inside the bounds.
    static QPoint placeInside(const QPoint &position, const QSize &size, const QRect &bounds);
    // The magnifier's offset from the cursor near the screen's right and bottom edges.
    static QPoint magnifierOffset(const QPoint &global, const QRect &screen)
    {
        return QMainWgtArea::magnifierOffset(global, screen);
    }
    // A seam for tests: maps each output path the naming rule gives before the recording opens it.
    static void setOutputPathFilter(std::function<QString(const QString &)> filter);

    // Hotkeys: tests read the defaults from this file instead of the one beside the program.
    static void setShortcutDefaultsFile(const QString &path) { QMainWgtHotkeys::setShortcutDefaultsFile(path); }
    bool hasHotkeyFailed() const { return m_hotkeys->hasHotkeyFailed(); }
    // How many times the tray was asked to say that a hotkey is taken.
    int hotkeyBalloonRequests() const { return m_hotkeys->hotkeyBalloonRequests(); }
    bool isHotkeyEditing() const { return m_hotkeys->isHotkeyEditing(); }
    // The library file the main screen enters its files into.
    static QString historyFilePath() { return QMainWgtLibrary::historyFilePath(); }
    // Returns once every entry handed over so far is in the library file.
    void finishHistoryWrites() { m_library->finishHistoryWrites(); }
    // The program is about to end (asked by the system): a recording under way stops as its Stop
    // does, without the completion action or the library window, a countdown starts nothing, and
    // the library holds the file's entry when this returns, unless the exit's bound ran out first:
    // then the entry stays pending for the next start.
    void stopRecordingForExit() { m_recording->stopRecordingForExit(); }
    // The program ends: every window of it and its tray icon go from the screen at once, and stay
    // gone whatever the stop shows on its way, before anything waits.
    void hideForExit();
    QMenu *trayRecordingMenu() const { return m_hotkeys->trayRecordingMenu(); }

signals:
    void emitHotkeyHasBeenUsed();
    void sigRecordToolbarMinBtn();
    void sigMessageToParentProcess(QString message);
    void sigSwitchTrayMenu(bool on);
    void sigSetTrayIconVisible(bool visible);
    void sigExit();
    void sigPress();
    void sigMoveOffset(QPoint offset);
    void sigMainwindowSwitchUI(bool recording, Record_Mode mode);
    void sigScreenChanged(QRect rect);
    void sigAutoUpdate(bool on);
    void sigShowLog(bool on);
    void emitClose();

public slots:
    void OnResetWarning();
    void OnResetOutpath();
    void OnShowAraeRecordDlg() { m_area->OnShowAraeRecordDlg(); }
    void OnBtnMin();
    void OnBtnSetting(const QString &page);
    void OnBtnSetting() { OnBtnSetting(QString()); }
    // Adds or removes the program's launch at log-in.
    void setAutoStart(bool on);
    void OnBtnRecord() { m_recording->OnBtnRecord(); }
    void OnShowMainWindow();
    void StartRecord(bool bShowReciprocal) { m_recording->StartRecord(bShowReciprocal); }
    void StartRecord() { StartRecord(true); }
    void StopRecord(bool bSuccess) { m_recording->StopRecord(bSuccess); }
    void StopRecord() { StopRecord(true); }
    void KeepScaleChange(bool keep) { m_area->KeepScaleChange(keep); }
    void ShowPointAreaDlg() { m_area->ShowPointAreaDlg(); }
    void SelectAreaRect(const QRect &rect) { m_area->SelectAreaRect(rect); }
    void AreaRectChange() { m_area->AreaRectChange(); }
    void recordDlgToArea(const QRect &rect) { m_area->recordDlgToArea(rect); }
    void RecordTimeOperate(uint64_t elapsed) { m_recording->RecordTimeOperate(elapsed); }
    void AudioRecordFail() { m_recording->AudioRecordFail(); }
    void WndRecordStopAccidently() { m_recording->WndRecordStopAccidently(); }
    void OnRefreshMagnifier(const QPoint &pos) { m_area->OnRefreshMagnifier(pos); }
    void OnRefreshShotMagnifier(const QPoint &pos) { m_area->OnRefreshShotMagnifier(pos); }
    void OnSetSelectingRect(const QRect &rect) { m_area->OnSetSelectingRect(rect); }
    void OnShowWindowList(const QPoint &pos);
    void OnShowGameList(const QPoint &pos);
    void OnSelectWindow(const QString &title, const QRect &rect);
    void OnRecordingWindowRectChanged(const QRect &rect);
    void OnVolumeDeviceStateChanged();
    void OnScreenChanged(int index, const QRect &rect);
    void OnRecordModeChanged(int index);
    void OnRecordFilePath(const QString &path) { m_recording->m_strLastRecordFile = path; }
    void OnGameTipsDlgExec();
    void OnHideRecorerDlg() { m_hotkeys->OnHideRecorerDlg(); }
    void OnVFormatPresetMode(int mode) { m_nVideoPresetMode = mode; }
    void AddRunningThreadCnt() { m_meters->AddRunningThreadCnt(); }
    void SubRunningThreadCnt() { m_meters->SubRunningThreadCnt(); }
    void OnTestSlot() { }
    void OnRaiseRecordingWgts();
    void OnBtnTask();
    void OnTaskListEditFinish();
    void OnBtnTaskChecked(bool haveValidTask);
    void OnBtnWatermark();
    void updateWatermarkButton() { m_form->updateWatermarkButton(); }
    void PauseRecord() { m_recording->PauseRecord(); }
    void ContinueRecord() { m_recording->ContinueRecord(); }
    void cutRecord() { m_recording->cutRecord(); }
    void FinishRecordPreview(bool bHistory) { m_recording->FinishRecordPreview(bHistory); }
    void FinishRecordPreview() { FinishRecordPreview(true); }
    void StartRecordTask(QRecordTaskInfo *info) { m_recording->StartRecordTask(info); }
    void OnGameWndShow() { m_recording->OnGameWndShow(); }
    void OnChangeGameWaitingTimer(bool bPause) { m_recording->OnChangeGameWaitingTimer(bPause); }
    void OnFilterWindowFail() { m_recording->OnFilterWindowFail(); }
    void OnBtnAutoStop() { m_recording->OnBtnAutoStop(); }
    void OnChangeAutoStopBtnImage(bool on) { m_recording->OnChangeAutoStopBtnImage(on); }
    void OnShowRecordingAutoStopWgt() { m_recording->OnShowRecordingAutoStopWgt(); }
    void OnRecordingAutoStopWgtEditFinished() { m_recording->m_bAutoStopPopupShown = false; }
    void OnCloseOtherDlgs();
    void RecordFailed() { m_recording->RecordFailed(); }
    void OnBtnScreenShot() { m_screenshot->OnBtnScreenShot(); }
    void OnBtnTest() { OnBtnScreenShot(); }
    void OnSelectShotRect(const QRect &rect) { m_screenshot->OnSelectShotRect(rect); }
    void OnScreenShotFinished() { m_screenshot->OnScreenShotFinished(); }
    void OnShotSaveToFile(const QString &path) { m_screenshot->OnShotSaveToFile(path); }
    void OnShotCopyToClip() { m_screenshot->OnShotCopyToClip(); }
    void OnOpenLocalFile(const QString &path) { m_screenshot->OnOpenLocalFile(path); }
    void OnBtnDrawScreen() { m_screenshot->OnBtnDrawScreen(); }
    void OnDrawScreenEnable(bool bEnable) { m_screenshot->OnDrawScreenEnable(bEnable); }
    void updateAutoStopButton() { m_recording->updateAutoStopButton(); }

    // Hotkeys and the tray menu while recording.
    void OnHotkeyStartStop() { m_hotkeys->OnHotkeyStartStop(); }
    void OnHotkeyPauseResume() { m_hotkeys->OnHotkeyPauseResume(); }
    void OnHotkeyScreenshot() { m_hotkeys->OnHotkeyScreenshot(); }
    void OnHotkeyCut() { m_hotkeys->OnHotkeyCut(); }
    void OnHotkeyShowWebcam() { m_hotkeys->OnHotkeyShowWebcam(); }
    void OnHotkeyShowToolbar() { m_hotkeys->OnHotkeyShowToolbar(); }
    void OnHotkeyEditing(bool enabled) { m_hotkeys->OnHotkeyEditing(enabled); }
    void OnTrayPauseResume() { m_hotkeys->OnTrayPauseResume(); }
    void OnTrayStopRecord() { m_hotkeys->OnTrayStopRecord(); }
    void OnTrayStartRecord() { m_hotkeys->OnTrayStartRecord(); }
    void OnBtnSnapshot() { m_screenshot->OnBtnSnapshot(); }
    // The library hand-over: every finished file and split part, every saved picture.
    void OnSaveRecordFileInfo() { m_library->OnSaveRecordFileInfo(); }
    void OnAddSnapshotToXML(const QString &path) { m_library->OnAddSnapshotToXML(path); }
    // The history button: the library for every type, the dot cleared.
    void OnHistoryDlg() { m_library->OnHistoryDlg(); }

protected:
    void relayout() override
    {
        if (m_form) // the form is being made
            m_form->relayout();
    }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initWidgets();
    void initPanels();
    void initToolbar();
    void initTasks();
    void createRecorderAndCamera();
    // The "Webcam" page of the preferences, set up from the webcam panel and fed by the webcam.
    QCameraSettingWgt *createCameraSettingPage();
    void createFormatManagers();
    void applyCurrentFormats();
    void takeScreenFromMainWindow();
    // The exit's steps that must run in order: nothing calls back into the screen any more, the
    // library has every entry, the formats and the user's own settings are kept, the capture
    // stops and its threads end.
    void shutDown();
    // No signal of the sender reaches the screen or its concerns any more.
    void cutFromScreen(QObject *sender);
    // Runs a dialog of the main screen modally, centred on it, with the area frame stepped aside
    // in screen-area mode; the webcam preview's picture hides meanwhile.
    int execOverScreen(QDialog &dialog);

    // Mode, area and targets. A mode given back after a scheduled task (restoring) was the user's
    // already: its notices are not shown again.
    void switchRecordMode(int mode, bool restoring = false);
    void updateModePanels(int mode);
    // The mode list shows the mode that records: its entry, the entry's text and its icon.
    void showModeInList(int mode);
    QImage *modeIcon(int mode) { return m_form->modeIcon(mode); }
    void takeTargetArea(int mode);
    void storeCaptureArea(const QRect &rect);
    QRect storedCaptureArea() const;
    int currentMode() const;

    QLVBaseButton *m_btnSetting = nullptr;
    QLVBaseButton *m_btnSchedule = nullptr;
    QCountButtonEx *m_btnHistory = nullptr;
    QLVBaseButton *m_btnWatermark = nullptr;
    QLVComboBox *m_cmbRecordMode = nullptr;
    QLVBaseButton *m_btnRecorder = nullptr;
    QLVBaseButton *m_btnAutoStop = nullptr;
    QSelectWindowWgt *m_pSelectWindow = nullptr;
    QSelectGameWgt *m_pSelectGame = nullptr;
    QWndSelectWgt *m_pWndList = nullptr;
    QRect m_rcSavedArea;
    QRecordingAutoStopWgt *m_pRecordingAutoStop = nullptr;
    bool m_bShownBesideArea = true;
    bool m_bSettingsOpen = false;
    bool m_bCameraPanelInUse = true;
    QCameraDeviceWgt *m_pCameraDevice = nullptr;
    SelectRecordAreaWgt *m_pAreaPanel = nullptr;
    SelectRecordInputWgt *m_pInputPanel = nullptr;
    QRecordObject *m_pRecordObject = nullptr;
    bool m_bScreenUnknown = true;
    QRect m_rcScreen { QPoint(0, 0), QPoint(-1, -1) };
    bool m_bCompactLayout = false;
    bool m_bAreaOverlayShown = false;
    bool m_bMicSwitch = false;
    bool m_bVideoMode = true;
    QRecordingToolbarWgt *m_pRecordingToolbar = nullptr;
    QWidget *m_pMainWindow = nullptr;
    int m_nLaunchMode = 0;
    int m_nVideoPresetMode = 0;
    QLVBaseButton *m_pTaskButton = nullptr;
    bool m_bTaskListPreviewShown = false; // the area preview showed when the task list opened
    // The main window reports its show, hide and move to the screen while shutDown waits for
    // the capture threads in an event loop: those reports must not bring the recording's windows
    // back.
    bool m_bTearingDown = false;

    // Owned outright. They go after shutDown, in the reverse order of their declaration, and
    // before the screen's child widgets.
    // The form goes last: whatever the others do as they go may still place or translate it.
    std::unique_ptr<QMainWgtForm> m_form;
    std::unique_ptr<QRecordTaskManager> m_pTaskManager; // saves the task list as it goes
    std::unique_ptr<QRecordTaskListDlg> m_pTaskListDlg; // its rows point at the manager's tasks
    std::unique_ptr<QRecordTaskCtrl> m_pTaskCtrl;
    // They save the current formats as they go, which shutDown has them do.
    std::unique_ptr<MEDIA_FORMAT::QLVFormatManager> m_pVideoFormats;
    std::unique_ptr<MEDIA_FORMAT::QLVFormatManager> m_pAudioFormats;
    std::unique_ptr<QMainWgtArea> m_area; // after the screenshots: their magnifier reads its rectangle
    std::unique_ptr<QMainWgtMeters> m_meters; // the meters themselves are the screen's children
    std::unique_ptr<QMainWgtRecording> m_recording;
    std::unique_ptr<QMainWgtWebcam> m_webcam;
    std::unique_ptr<QMainWgtLibrary> m_library;
    std::unique_ptr<QMainWgtHotkeys> m_hotkeys;
    std::unique_ptr<QMainWgtScreenshot> m_screenshot;

public:
    // Where the area preview of that size goes in the capture rectangle (global) by the
    // alignment: 0 to 8 the nine cells, row by row; any other value the free position at
    // (ratioX, ratioY) of the rectangle's size. For a cell the ratios of that place are written
    // back, so that a later free position starts from it.
    static QPoint videoPreviewPlace(
        int alignment, const QRect &area, const QSize &size, double *ratioX, double *ratioY);
    // The large view's size: the camera picture fitted into 600 x 340, same aspect, rounded.
    static QSize largeViewSize(const QSize &frame);
    // Where the large view of that size goes beside its toolbar (bar): above it, right ends level,
    // 3 pixels apart; below it when the screen (its usable area) has no room above; pulled inside
    // the screen when it has room on neither side or would stick out left or right.
    static QRect largeViewPlace(const QRect &bar, const QSize &view, const QRect &screen);
    // Places the area preview in the capture rectangle (relative to the recorded screen).
    void placeVideoModePreview(const QRect &rect) { m_webcam->placeVideoModePreview(rect); }
    bool isCameraLargeView() const { return m_webcam->m_bCameraLargeView; }
    bool isFirstCameraStartPending() const { return m_webcam->m_bFirstCameraStart; }
    QCameraOpeningDlg *cameraOpeningIndicator() const { return m_webcam->m_pCameraOpening; }

    // The webcam windows.
public slots:
    void OnCameraSettingDlg() { m_webcam->OnCameraSettingDlg(); }
    void OnExitCameraLargeView() { m_webcam->OnExitCameraLargeView(); }
    void OnCameraToolbarOrViewActivated() { m_webcam->OnCameraToolbarOrViewActivated(); }
    void OnCameraExisted(bool exists) { m_webcam->OnCameraExisted(exists); }
    void OnVideoCameraOn(bool on) { m_webcam->OnVideoCameraOn(on); }
    void OnCurCameraChanged(const CameraInfo &camera, bool open) { m_webcam->OnCurCameraChanged(camera, open); }
    void OnCameraSettingsChanged(const CameraSettings &settings) { m_webcam->OnCameraSettingsChanged(settings); }
    void OnKeyColorSettingsChanged(const QKeyColorSetting &setting) { m_webcam->OnKeyColorSettingsChanged(setting); }
    void OnCameraStartResult(bool ok) { m_webcam->OnCameraStartResult(ok); }
    void OnCameraSettingsChangedResult(bool ok) { m_webcam->OnCameraSettingsChangedResult(ok); }
    void OnVideoCameraPreviewHidden(bool hidden) { m_webcam->OnVideoCameraPreviewHidden(hidden); }
    void OnVideoCameraPreivewWgtResize() { m_webcam->OnVideoCameraPreivewWgtResize(); }
    void OnRefreshVideoCameraPreviewPos() { m_webcam->OnRefreshVideoCameraPreviewPos(); }
    void OnMirroredChanged(bool horizontal, bool vertical)
    {
        Q_UNUSED(horizontal)
        Q_UNUSED(vertical)
    }
    void OnOpenCameraSetting() { m_webcam->OnOpenCameraSetting(); }
    void OnCameraBarStartRecord() { OnBtnRecord(); }
};
