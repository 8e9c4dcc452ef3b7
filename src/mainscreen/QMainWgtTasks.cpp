// Scheduled recordings on the main screen: the task controller and the task list behind the task
// button, and a task's recording, which runs with the task's area, sources and camera and gives
// the user's own back when it ends.
#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "record/base/CurrentRecordScreen.h"
#include "schedule/QRecordTaskCtrl.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/ui/QRecordTaskListDlg.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QCheckboxCombobox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/ShownDialogs.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

void QMainWgt::initTasks()
{
    m_pTaskCtrl = std::make_unique<QRecordTaskCtrl>(this);
    m_pTaskManager = std::make_unique<QRecordTaskManager>();
    const QString taskFile = QRecordTaskManager::defaultTaskFilePath();
    const bool hadTaskFile = QFileInfo::exists(taskFile);
    // A damaged list is kept aside for the user: the timers of its tasks stay with it.
    if (m_pTaskManager->loadTaskList(taskFile) || !hadTaskFile)
        m_pTaskManager->removeOrphanTimers();
    m_pTaskManager->setReciprocal(10000);
    // After the lead is set: the timers made elapse that long before their tasks.
    m_pTaskManager->makeMissingTimers();
    connect(m_pTaskCtrl.get(), &QRecordTaskCtrl::emitExecTaskInfo, this, &QMainWgt::StartRecordTask);
    connect(m_pTaskCtrl.get(), &QRecordTaskCtrl::emitExecTaskCut, this, &QMainWgt::cutRecord);
    connect(m_pTaskCtrl.get(), &QRecordTaskCtrl::emitExecTaskStop, this, [this] { StopRecord(true); });
    connect(m_pTaskCtrl.get(), &QRecordTaskCtrl::emitHaveValidTask, this, &QMainWgt::OnBtnTaskChecked);
    m_pTaskCtrl->setManager(m_pTaskManager.get());

    m_pTaskListDlg = std::make_unique<QRecordTaskListDlg>(this);
    m_pTaskListDlg->setMainWidget(m_pMainWindow ? static_cast<QWidget *>(m_pMainWindow) : window());
    m_pTaskListDlg->setManager(m_pTaskManager.get());
    connect(m_pTaskListDlg.get(), &QRecordTaskListDlg::emitFinish, this, &QMainWgt::OnTaskListEditFinish);
}

void QMainWgt::OnBtnTask()
{
    if (!m_pTaskListDlg)
        return;
    // Window-modal: the list blocks the main window only, not the area frame or the webcam views.
    m_pTaskListDlg->setWindowModality(Qt::WindowModal);
    writeLog("[UI] QMainWgt::OnBtnTask() modality %d", int(m_pTaskListDlg->windowModality()));
    m_bTaskListPreviewShown = m_webcam->m_pVideoModePreview && m_webcam->m_pVideoModePreview->isVisible();
    execOverScreen(*m_pTaskListDlg);
}

void QMainWgt::OnTaskListEditFinish()
{
    setEnabled(true);
    if (currentMode() == RecordModeScreen)
        OnShowAraeRecordDlg();
    if (m_bTaskListPreviewShown && m_webcam->m_pVideoModePreview)
        m_webcam->m_pVideoModePreview->SetHiddenWaitImage(false);
}

void QMainWgt::OnBtnTaskChecked(bool haveValidTask)
{
    m_pTaskButton->setImagePath(
        imagePath(haveValidTask ? QStringLiteral("btn_task_off.png") : QStringLiteral("btn_task_on.png")));
    m_pTaskButton->update();
}

// Before a scheduled recording starts: every other dialog on the screen closes, the last shown
// first.
void QMainWgt::OnCloseOtherDlgs()
{
    QList<QDialog *> dialogs;
    for (QDialog *dialog : shownDialogs())
        if (dialog != m_pMainWindow && dialog != static_cast<QWidget *>(m_area->m_pAreaOverlay.get())
            && dialog != static_cast<QWidget *>(m_area->m_pTransparent.get()))
            dialogs.append(dialog);
    for (int i = dialogs.size() - 1; i >= 0; --i) {
        QPointer<QDialog> dialog = dialogs.at(i);
        if (!dialog)
            continue;
        qDebug() << "OnCloseOtherDlgs" << dialog.data() << dialog->objectName();
        dialog->close();
    }
}

void QMainWgtRecording::StartRecordTask(QRecordTaskInfo *info)
{
    QProjectSetting *s = currentProjectSetting();
    if (!info || !s || !m_screen.m_pTaskManager)
        return;
    // This run of the task is skipped, and nothing retries it; the user hears why.
    if (isRecording() || m_bCountingDown) {
        taskDidNotRun(info,
            QMainWgt::tr("The scheduled recording \"%1\" did not run:\nanother recording was in progress when it was "
                         "due.")
                .arg(info->title));
        return;
    }
    const int sources = m_screen.m_pTaskManager->checkTaskDevices(*info);
    if (sources == 0) {
        taskDidNotRun(info,
            QMainWgt::tr("The scheduled recording \"%1\" did not run:\nnone of its sources could be recorded when it "
                         "was due.")
                .arg(info->title));
        return;
    }
    // The task's area, audio and camera are for its recording only: the user's come back after.
    m_pSavedRecordSetting = std::make_unique<RecordSetting>(s->record);
    m_bSavedCameraOn = s->camera.bCameraOn;
    m_savedMode = SavedMode { m_screen.currentMode(), m_screen.m_rcSavedArea };
    const int mode = (sources & QRecordTaskInfo::RecordScreen) ? RecordModeScreen
        : (sources & QRecordTaskInfo::RecordWebcam)            ? RecordModeWebcam
                                                               : RecordModeAudio;
    m_screen.OnCloseOtherDlgs();
    if (m_screen.m_pMainWindow)
        m_screen.m_pMainWindow->show();
    m_screen.switchRecordMode(mode);

    if (sources & QRecordTaskInfo::RecordScreen) {
        // The task's monitor as the area panel lists it, which is the list the task was made
        // from: X11 monitors that are not outputs of their own are no screens to Qt.
        const int index = m_screen.m_pAreaPanel->screenList()->findText(info->screenDisplay);
        if (index >= 0) {
            m_savedScreen = SavedScreen { getCurrentRecordScreenName(), getCurrentRecordScreenRect() };
            const QRect geometry = m_screen.m_pAreaPanel->screenRects().value(index);
            m_screen.OnScreenChanged(index, geometry);
            m_screen.m_rcScreen = geometry;
            setCurrentRecordScreenName(info->screenDisplay);
            setCurrentRecordScreenRect(geometry.left(), geometry.top(), geometry.right(), geometry.bottom());
            m_screen.m_pAreaPanel->selectCurrentScreen();
        }
        const QRect task = info->screenRect;
        const QRect area = task.isValid() && !task.isEmpty() ? task : QRect(QPoint(0, 0), m_screen.m_rcScreen.size());
        m_screen.storeCaptureArea(area);
        m_screen.m_pAreaPanel->setAreaSize(area.width(), area.height());
        m_screen.m_area->m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
        m_screen.m_area->m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    }
    s->record.bSystemAudio = false;
    s->record.bMicAudio = false;
    if (sources & QRecordTaskInfo::RecordSound) {
        s->record.bSystemAudio = info->recordAudio != QRecordTaskInfo::AudioMicrophone;
        s->record.bMicAudio = info->recordAudio != QRecordTaskInfo::AudioSystem;
    }
    m_screen.m_pInputPanel->setSystemSwitchChecked(s->record.bSystemAudio);
    m_screen.m_pInputPanel->SystemAudioChange();
    m_screen.m_pInputPanel->setMicrophoneAudio(s->record.bMicAudio);
    m_screen.OnVolumeDeviceStateChanged();
    setCameraSwitch(sources & QRecordTaskInfo::RecordWebcam);
    if ((sources & QRecordTaskInfo::RecordWebcam)
        && !m_screen.m_pCameraDevice->selectCamera(info->webcamId, info->webcamName))
        writeLog(
            "[UI] The task's camera %s is not listed; the current one records", info->webcamName.toUtf8().constData());
    m_screen.m_pTaskCtrl->setExecTask(info, -1);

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
        // Nothing started (a failed start has given everything back already, and told why).
        endTaskRecording();
        restoreUserMode();
        m_screen.m_pTaskManager->markNotRun(info);
    }
}

void QMainWgtRecording::taskDidNotRun(QRecordTaskInfo *info, const QString &text)
{
    m_screen.m_pTaskManager->markNotRun(info);
    tellWithoutWaiting(text);
}

void QMainWgtRecording::endTaskRecording()
{
    if (!m_bTaskRecording)
        return;
    m_bTaskRecording = false;
    if (QProjectSetting *s = currentProjectSetting()) {
        s->autoStop.bAutoStop = m_bSavedAutoStop;
        // The task's one-off rule and its completion action belong to its recording only.
        s->oneOffAutoStop.bOneOffSet = false;
        s->taskCompletionPending = false;
    }
    updateAutoStopButton();
    restoreUserRecordSetting();
}

void QMainWgtRecording::setCameraSwitch(bool on)
{
    if (QProjectSetting *s = currentProjectSetting())
        s->camera.bCameraOn = on;
    m_screen.m_pCameraDevice->setCameraSwitchChecked(on);
    const int mode = m_screen.currentMode();
    m_screen.m_pCameraDevice->setCameraOn(
        mode == RecordModeWebcam || ((mode == RecordModeScreen || mode == RecordModeGame) && on));
}

bool QMainWgtRecording::restoreUserSettings()
{
    QProjectSetting *s = currentProjectSetting();
    if (!m_pSavedRecordSetting || !s)
        return false;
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
    return true;
}

void QMainWgtRecording::restoreUserSettingsForExit()
{
    // The windows are going: only the record of the screen in use is put back.
    if (m_savedScreen) {
        setCurrentRecordScreenName(m_savedScreen->name);
        const QRect &rect = m_savedScreen->rect;
        setCurrentRecordScreenRect(rect.left(), rect.top(), rect.right(), rect.bottom());
        m_savedScreen.reset();
    }
    if (m_savedMode) {
        if (QProjectSetting *s = currentProjectSetting())
            s->eRecordMode = m_savedMode->mode;
        m_savedMode.reset();
    }
    if (!restoreUserSettings())
        return;
    currentProjectSetting()->camera.bCameraOn = m_bSavedCameraOn;
}

void QMainWgtRecording::restoreUserScreen()
{
    if (!m_savedScreen)
        return;
    const SavedScreen saved = *m_savedScreen;
    m_savedScreen.reset();
    // Found by name with the geometry it has now. A monitor unplugged during the task is no
    // longer listed: the panel has chosen another screen already, and that one stays.
    SelectRecordAreaWgt *panel = m_screen.m_pAreaPanel;
    const int index = panel->screenList()->findText(saved.name);
    if (index < 0)
        return;
    const QRect rect = panel->screenRects().value(index);
    m_screen.OnScreenChanged(index, rect);
    m_screen.m_rcScreen = rect;
    setCurrentRecordScreenName(saved.name);
    setCurrentRecordScreenRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    panel->selectCurrentScreen();
}

void QMainWgtRecording::restoreUserRecordSetting()
{
    if (!restoreUserSettings())
        return;
    restoreUserScreen();
    QProjectSetting *s = currentProjectSetting();
    const RecordSetting &record = s->record;
    const QRect area = m_screen.storedCaptureArea();
    m_screen.m_pAreaPanel->setAreaSize(area.width(), area.height());
    m_screen.m_area->m_pTransparent->setClearRect(area.left(), area.top(), area.right(), area.bottom());
    m_screen.m_area->m_pAreaOverlay->setFrameRect(area.x(), area.y(), area.width(), area.height());
    m_screen.m_pInputPanel->setSystemSwitchChecked(record.bSystemAudio);
    m_screen.m_pInputPanel->SystemAudioChange();
    m_screen.m_pInputPanel->setMicrophoneAudio(record.bMicAudio);
    m_screen.OnVolumeDeviceStateChanged();
    if (s->camera.bCameraOn != m_bSavedCameraOn)
        setCameraSwitch(m_bSavedCameraOn);
}

void QMainWgtRecording::restoreUserMode()
{
    if (!m_savedMode)
        return;
    const SavedMode saved = *m_savedMode;
    m_savedMode.reset();
    if (saved.mode == m_screen.currentMode())
        return;
    // The screen-area rectangle that waited while the user was in window or game mode waits again.
    m_screen.m_rcSavedArea = saved.screenArea;
    m_screen.switchRecordMode(saved.mode, true);
}
