// While a recording runs: the elapsed time on the toolbar and the auto-stop rule; the ways a
// recording ends without the user (lost window, failed audio device, failed engine); the
// completion action after a stop; the auto-stop button and the toolbar's auto-stop popup.
#include "mainscreen/QMainWgtRecording.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "mainscreen/QAutoStopDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QShutdownTipsDlg.h"
#include "record/QRecordObject.h"
#include "record/RecordFolderLag.h"
#include "schedule/QRecordTaskCtrl.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/WindowHelpers.h"
#include "ui/style/QLVBaseButton.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

} // namespace

bool QMainWgt::autoStopReached(const AutoStopSetting &rule, uint64_t elapsed, const QDateTime &now)
{
    if (!rule.bAutoStop)
        return false;
    if (rule.eStopMode == 0)
        return rule.nLength >= 0 && elapsed > uint64_t(rule.nLength) * 1000u;
    if (rule.eStopMode == 1)
        return rule.dtStopTime.isValid() && now >= rule.dtStopTime;
    return false;
}

int QMainWgt::consumeCompletionAction(QProjectSetting &s, bool *userRuleChanged)
{
    if (userRuleChanged)
        *userRuleChanged = false;
    if (s.taskCompletionPending)
        return s.oneOffAutoStop.eRecordComplete;
    const bool oneOff = s.oneOffAutoStop.bOneOffSet;
    const AutoStopSetting &rule = oneOff ? static_cast<const AutoStopSetting &>(s.oneOffAutoStop) : s.autoStop;
    const bool wasOn = rule.bAutoStop;
    const int action = wasOn ? rule.eRecordComplete : 0;
    if (!oneOff && wasOn && (s.autoStop.eStopMode == 1 || !s.autoStop.bRepeat)) {
        s.autoStop.bAutoStop = false;
        if (userRuleChanged)
            *userRuleChanged = true;
    }
    s.oneOffAutoStop.bOneOffSet = false;
    s.oneOffAutoStop.bAutoStop = false;
    return action;
}

void QMainWgtRecording::RecordTimeOperate(uint64_t elapsed)
{
    if (const QProjectSetting *s = settings()) {
        const AutoStopSetting &rule
            = s->oneOffAutoStop.bOneOffSet ? static_cast<const AutoStopSetting &>(s->oneOffAutoStop) : s->autoStop;
        if (QMainWgt::autoStopReached(rule, elapsed, QDateTime::currentDateTime())) {
            StopRecord(true);
            return;
        }
    }
    if (m_screen.m_pRecordingToolbar)
        m_screen.m_pRecordingToolbar->RecordTime(elapsed);
}

int QMainWgtRecording::takeCompletionAction()
{
    QProjectSetting *s = settings();
    if (!s)
        return 0;
    bool userRuleChanged = false;
    const int action = QMainWgt::consumeCompletionAction(*s, &userRuleChanged);
    if (userRuleChanged)
        updateAutoStopButton();
    return action;
}

void QMainWgtRecording::runCompletionAction(int action)
{
    if (action == 1) {
        emit m_screen.sigExit();
        return;
    }
    if (action != 2 && action != 3)
        return;
    QShutdownTipsDlg notice(&m_screen);
    notice.setSleep(action == 2);
    notice.setTitle(QMainWgt::tr("Notice"));
    notice.addButton(action == 2 ? QMainWgt::tr("Sleep") : QMainWgt::tr("Shut down"), 1, true);
    notice.addButton(QMainWgt::tr("Cancel"), 0, false);
    centerWidgetOver(&notice, &m_screen);
    notice.startCountDown();
    if (notice.exec() != 1) {
        writeLog("[UI] the completion action %d was cancelled", action);
        return;
    }
    if (action == 2)
        suspendComputer();
    else
        shutdownComputer();
}

void QMainWgtRecording::AudioRecordFail()
{
    if (!isRecording())
        return;
    if (m_screen.currentMode() != RecordModeAudio) {
        tellSoundLost();
        return;
    }
    writeLog("[UI] The audio capture failed: the recording stops");
    // Stopped before the user is told: an audio recording without its sound would only grow
    // silent for as long as the message waits for an answer.
    stopRecording(StopCause::Failed, [] {
        return StopNotice { QMainWgt::tr("There's a problem with your audio device. You cannot operate recording "
                                         "properly!") };
    });
}

void QMainWgtRecording::tellSoundLost()
{
    if (m_bSoundLossTold)
        return;
    m_bSoundLossTold = true;
    writeLog("[UI] A sound source was lost: the recording goes on without its sound");
    tellWithoutWaiting(
        QMainWgt::tr("An audio device is gone, so its sound is no longer recorded.\nThe recording goes on."));
}

void QMainWgtRecording::tellFolderLag(int lag, const QString &path)
{
    if (!isRecording() || m_bEnding || lag <= m_folderLagTold)
        return;
    m_folderLagTold = lag;
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString file = QDir::toNativeSeparators(path);
    // What waits for the folder is the user's recording: it is kept on this computer's disk, beside
    // the library, until the folder has taken it, and across an exit; unless that disk refuses it,
    // and then the words say what holding it in memory means.
    const bool inMemory = folderlag::stateOfFolderOf(path).journalRefused;
    QString text;
    if (m_bJournalRefusalTold)
        // The box of the refused journal, which stays, says what holds of what waits.
        text = lag == int(folderlag::Lag::Silent)
            ? QMainWgt::tr("The folder %1 does not answer.\nThe recording goes on; %2 is written once the folder "
                           "answers.")
                  .arg(folder, file)
            : QMainWgt::tr("The folder %1 takes the recording more slowly than it is made.\nThe recording goes on; "
                           "%2 lags behind it.")
                  .arg(folder, file);
    else if (lag == int(folderlag::Lag::Silent))
        text = inMemory
            ? QMainWgt::tr("The folder %1 does not answer.\nThe recording goes on, but this computer's disk does not "
                           "take what waits for the folder: it is held in memory for a few seconds only, so the "
                           "recording loses pictures until the folder answers, and a kill of the program or a power "
                           "loss loses what still waits for %2.")
                  .arg(folder, file)
            : QMainWgt::tr("The folder %1 does not answer.\nThe recording goes on: what it records is kept on this "
                           "computer's disk and written into %2 once the folder answers, or at the next start.")
                  .arg(folder, file);
    else
        text = inMemory
            ? QMainWgt::tr("The folder %1 takes the recording more slowly than it is made.\nThe recording goes on, "
                           "but this computer's disk does not take what waits for the folder: it is held in memory "
                           "for a few seconds only, so the recording may lose pictures while the folder is slower "
                           "than the recording, and a kill of the program or a power loss loses what still waits "
                           "for %2.")
                  .arg(folder, file)
            : QMainWgt::tr("The folder %1 takes the recording more slowly than it is made.\nNothing is lost: the "
                           "recording goes on, and what the folder has not taken yet is kept on this computer's disk "
                           "and written into %2 as the folder takes it. The file lags behind the recording, and takes "
                           "room on this computer's disk until then.")
                  .arg(folder, file);
    writeLog("[UI] The folder %s %s%s; the user is told", folder.toUtf8().constData(),
        lag == int(folderlag::Lag::Silent) ? "does not answer" : "is slower than the recording",
        inMemory ? ", and what waits for it is in memory alone" : "");
    // The box of the refused journal, which stays, says what holds of what waits: this one stands
    // beside it. Otherwise one box tells of the folder, its words the latest.
    if (m_bJournalRefusalTold)
        m_screen.m_library->tellUntilListed(text, { path });
    else if (m_folderLagBox)
        m_folderLagBox->setText(text);
    else
        m_folderLagBox = m_screen.m_library->tellUntilListed(text, { path });
}

void QMainWgtRecording::tellJournalRefused(const QString &path)
{
    if (!isRecording() || m_bEnding || m_bJournalRefusalTold)
        return;
    m_bJournalRefusalTold = true;
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString text = QMainWgt::tr(
        "This computer's disk does not take what waits for the folder %1 (it is full, or cannot be written).\nThe "
        "recording goes on, but what the folder has not taken yet is held in memory for a few seconds only: the "
        "recording may lose pictures while the folder is slower than the recording, and a kill of the program or a "
        "power loss loses what still waits for %2.")
                             .arg(folder, QDir::toNativeSeparators(path));
    writeLog("[UI] This computer's disk refuses the journal of %s; the user is told", path.toUtf8().constData());
    // A box told before, which said that what waits is kept on this computer's disk, is no longer
    // true: it says what holds instead (a disk that takes the journal and refuses it again, as its
    // last room comes and goes, changes the words of one box).
    if (m_folderLagBox)
        m_folderLagBox->setText(text);
    else
        m_folderLagBox = m_screen.m_library->tellUntilListed(text, { path });
}

void QMainWgtRecording::tellJournalTakenAgain(const QString &path)
{
    if (!m_bJournalRefusalTold)
        return;
    m_bJournalRefusalTold = false;
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QString text
        = QMainWgt::tr("This computer's disk takes what waits for the folder %1 again.\nNothing more is lost: what the "
                       "folder has not taken yet is kept on this computer's disk and written into %2 as the folder "
                       "takes it.")
              .arg(folder, QDir::toNativeSeparators(path));
    writeLog("[UI] This computer's disk takes the journal of %s again; the user is told", path.toUtf8().constData());
    // The box of the refusal, unless the user closed it, says what holds now.
    if (m_folderLagBox)
        m_folderLagBox->setText(text);
}

// The engine stopped writing (a failed write, a full disk) or the file went with its folder: the
// recording ends as a failed start does, and the user hears why and what was kept.
void QMainWgtRecording::RecordFailed()
{
    if (!isRecording()) {
        tellFailureAfterTheStop();
        return;
    }
    writeLog("[UI] The recorder failed: the recording stops");
    // The box of the folder said the recording goes on and what waits is kept: no longer true, and
    // the failure's notice tells what holds.
    if (m_folderLagBox)
        m_folderLagBox->close();
    const QString file = m_strRecordingFile;
    // The file ends on its last whole part, without what a stop writes at the end.
    if (m_screen.m_pRecordObject->lastFailure() == QRecordObject::Failure::DiskFull)
        m_screen.m_library->noteCutShort(file);
    stopRecording(StopCause::Failed, [this, file] { return failureNotice(file); });
}

void QMainWgtRecording::tellFailureAfterTheStop()
{
    if (m_bEnding || m_screen.m_pRecordObject->lastFailure() != QRecordObject::Failure::DiskFull)
        return;
    writeLog("[UI] A part cut before the stop met a full disk as it was finished");
    tellWithoutWaiting(QMainWgt::tr("The disk is full, so a part of the recording could not be finished whole.\nWhat "
                                    "reached the disk is kept in the library."));
}

QMainWgtRecording::StopNotice QMainWgtRecording::failureNotice(const QString &file) const
{
    const QFileInfo info(file);
    // A folder that failed (gone, unplugged, an I/O error) before it took everything: what it lacks
    // waits on this computer for its return.
    if (nxc_recorder_keeps_for_folder(file.toUtf8().constData()))
        return { QMainWgt::tr("The folder of the recording failed, so the recording has stopped:\n%1\nWhat it had not "
                              "taken yet is kept on this computer. The recording is written whole and listed in the "
                              "library at a start once the folder is back.")
                     .arg(QDir::toNativeSeparators(info.absoluteFilePath())),
            false };
    const bool kept = info.isFile() && info.size() > 0;
    switch (m_screen.m_pRecordObject->lastFailure()) {
    case QRecordObject::Failure::DiskFull: {
        if (kept)
            return { QMainWgt::tr("The disk is full, so the recording has stopped.\nWhat was recorded until then is "
                                  "kept in the library.") };
        // The part that was being recorded kept nothing, but the parts cut before it may have: once
        // the engine has finished them, those whose file holds media are in the library.
        m_screen.m_pRecordObject->finishEndedParts();
        QStringList keptParts;
        for (const QString &part : m_recordedParts) {
            const QFileInfo partInfo(part);
            if (part != file && partInfo.isFile() && partInfo.size() > 0)
                keptParts << QDir::toNativeSeparators(partInfo.absoluteFilePath());
        }
        if (keptParts.size() == 1)
            return { QMainWgt::tr("The disk is full, so the recording has stopped.\nIts last part could not be kept; "
                                  "the part before it is kept in the library:\n%1")
                         .arg(keptParts.last()) };
        if (!keptParts.isEmpty())
            return { QMainWgt::tr("The disk is full, so the recording has stopped.\nIts last part could not be kept; "
                                  "the %1 parts before it are kept in the library, the last of them:\n%2")
                         .arg(keptParts.size())
                         .arg(keptParts.last()) };
        return { QMainWgt::tr("The disk is full, so the recording has stopped.\nNothing of it could be kept."), false };
    }
    // As the recording object found it when it noticed: the folder may be made again since.
    case QRecordObject::Failure::FolderGone:
        return { QMainWgt::tr("The folder of the recording is gone, so the recording has stopped:\n%1\nWhat was "
                              "recorded went with the folder.")
                     .arg(QDir::toNativeSeparators(info.absolutePath())),
            false };
    case QRecordObject::Failure::FileGone:
        return { QMainWgt::tr("The file of the recording was deleted, so the recording has stopped:\n%1")
                     .arg(QDir::toNativeSeparators(info.absoluteFilePath())),
            false };
    // The user stopped it; only the regular copy of its file found no room.
    case QRecordObject::Failure::NoRoomToFinish:
        return { QMainWgt::tr("The disk has no room to finish the recording:\n%1\nWhat was recorded is kept in the "
                              "library and plays as it is. It is completed once the disk has room, or at the next "
                              "start.")
                     .arg(QDir::toNativeSeparators(info.absoluteFilePath())) };
    default:
        return { QMainWgt::tr("Recording failed!"), kept };
    }
}

// The window or game being followed was minimised or closed: the recording stops as any other
// does, keeping its file, and the completion action of the rule in use still runs.
void QMainWgtRecording::WndRecordStopAccidently()
{
    if (!isRecording())
        return;
    writeLog("[UI] The recorded window is gone: the recording stops");
    stopRecording(StopCause::WindowLost, [] {
        StopNotice notice { QMainWgt::tr(
            "Recording has automatically stopped because the locked recording\nwindow was detected to be minimized or "
            "closed. To avoid this,\nplease make sure that the specified window is not minimized or\nclosed during "
            "recording.") };
        notice.warning = true;
        return notice;
    });
}

void QMainWgtRecording::updateAutoStopButton()
{
    const QProjectSetting *s = settings();
    OnChangeAutoStopBtnImage(s && s->autoStop.bAutoStop);
}

void QMainWgtRecording::OnChangeAutoStopBtnImage(bool on)
{
    m_screen.m_btnAutoStop->setImagePath(
        imagePath(on ? QStringLiteral("btn_autostop_on.png") : QStringLiteral("btn_autostop_off.png")));
    m_screen.m_btnAutoStop->update();
}

void QMainWgtRecording::OnBtnAutoStop()
{
    QAutoStopDlg dialog(&m_screen);
    m_screen.execOverScreen(dialog);
    updateAutoStopButton();
}

void QMainWgtRecording::OnShowRecordingAutoStopWgt()
{
    const bool task = m_screen.m_pTaskCtrl && m_screen.m_pTaskCtrl->isTaskRunning();
    m_screen.m_pRecordingAutoStop->reloadSettings();
    m_screen.m_pRecordingAutoStop->setTaskMode(task);
    if (m_screen.m_pMainWindow) {
        const QRect window = m_screen.m_pMainWindow->frameGeometry();
        m_screen.m_pRecordingAutoStop->move(
            window.right() + 1 - m_screen.m_pRecordingAutoStop->width(), window.bottom() + 1 + 2);
    }
    m_bAutoStopPopupShown = !m_screen.m_pRecordingAutoStop->isVisible();
    // Opening the popup ends drawing on the screen.
    if (m_bAutoStopPopupShown && m_screen.m_screenshot->m_pDrawToolBox
        && m_screen.m_screenshot->m_pDrawToolBox->isVisible()) {
        m_screen.m_pRecordingToolbar->drawButton()->setChecked(false);
        m_screen.OnBtnDrawScreen();
    }
    m_screen.m_pRecordingAutoStop->setVisible(!m_screen.m_pRecordingAutoStop->isVisible());
}
