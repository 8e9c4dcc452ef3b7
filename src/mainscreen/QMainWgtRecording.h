// The main screen's recording session: the checks before a start, the wait for a minimised game,
// the countdown, the output name, pause, resume, a split into a new file, the stop and the way
// back to the idle screen, a scheduled task's recording, the auto-stop rule, the ways a recording
// ends without the user, and the completion action after it.
#pragma once

#include "mainscreen/RecordState.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLVMessageBox;
class QWidget;
class QMainWgt;
class QReciprocalDlg;
class QRecordTaskInfo;
class QTimer;
class RecordSetting;

class QMainWgtRecording : public QObject {
    friend class QMainWgt;

public:
    // Tells the user text in a warning box that waits for no answer: a recording or a task's
    // timing goes on meanwhile.
    void tellWithoutWaiting(const QString &text);
    // The same over another window (the library); the box, which deletes itself once answered.
    QLVMessageBox *tellWithoutWaiting(const QString &text, QWidget *over);
    // The program ends: no recording starts, no library window opens, no box is shown.
    bool isEnding() const { return m_bEnding; }
    // Makes the notice shown while a minimised game is waited for.
    explicit QMainWgtRecording(QMainWgt &screen);
    ~QMainWgtRecording() override;

    RecordState state() const { return m_recordState; }
    bool isRecording() const { return m_recordState != RecordState::Idle; }
    bool isCountingDown() const { return m_bCountingDown; }

    void OnBtnRecord();
    void StartRecord(bool bShowReciprocal);
    void StopRecord(bool bSuccess);
    void PauseRecord();
    void ContinueRecord();
    void cutRecord();
    void FinishRecordPreview(bool bHistory);
    // Whether FinishRecordPreview opens the library (bHistory: the stop leaves something to show).
    bool opensLibrary(bool bHistory) const;
    void StartRecordTask(QRecordTaskInfo *info);
    // See QMainWgt::stopRecordingForExit.
    void stopRecordingForExit();
    void OnGameWndShow();
    void OnChangeGameWaitingTimer(bool bPause);
    void OnFilterWindowFail();
    void RecordTimeOperate(uint64_t elapsed);
    void AudioRecordFail();
    // A sound source was lost while a recording with pictures goes on: the user is told once, in a
    // box that does not wait, and the recording keeps running.
    void tellSoundLost();
    // The folder of path, being recorded into, takes the recording more slowly than it is made, or
    // takes nothing (lag, a folderlag::Lag): the user is told in a box that does not wait, and goes
    // by itself once the file is listed; the recording goes on.
    void tellFolderLag(int lag, const QString &path);
    // This computer's disk refuses the journal of what waits for the folder of path: told once a
    // recording, with what holding it in memory means for the recording.
    void tellJournalRefused(const QString &path);
    // The disk takes that journal again: the box of the refusal says so, and a later refusal is
    // told again.
    void tellJournalTakenAgain(const QString &path);
    void RecordFailed();
    void WndRecordStopAccidently();
    void OnBtnAutoStop();
    void OnChangeAutoStopBtnImage(bool on);
    void updateAutoStopButton();
    void OnShowRecordingAutoStopWgt();
    // After a task's recording: the user's screen, area, audio sources and camera switch come
    // back; then, once the screen is put back, the user's mode (restoreUserMode).
    void restoreUserRecordSetting();
    // At exit: the user's own settings, camera switch and recording screen; the windows are left
    // as they are.
    void restoreUserSettingsForExit();

private:
    // Moves box, placed as it shows, beside the boxes told before that it would cover: to their
    // right where the screen has room, else to their left, else below them.
    void placeBesideOthers(QLVMessageBox *box);
    // How a recording came to its end, which decides what follows the stop.
    enum class StopCause {
        Completed, // the user, a rule or a task ended it: its area is offered again, the completion action runs
        WindowLost, // the followed window went: the completion action runs
        Failed, // trouble ended it: neither
    };
    // What the user is told when a recording ended without the user. It is made once the recorder
    // has stopped, so that it can say what was kept, and shown once the screen is idle again,
    // before the library opens.
    struct StopNotice {
        QString text;
        bool openLibrary = true; // false when the recording left nothing to show there
        bool warning = false; // a warning rather than an error
    };
    // The one way a recording stops, whatever ended it: the recording object, the task controller,
    // the screen, a task's own settings and the completion action, telling the user notice's text
    // (when it gives one) before the library opens.
    void stopRecording(StopCause cause, const std::function<StopNotice()> &notice);
    // Trouble the recording object finds now (see QRecordObject::reportTrouble) has stopped the
    // recording as a failure while recording does, telling the user why; false when there is none.
    bool stoppedOnTrouble();
    // A recording, or a split's next part, into path did not start: the recording stops with
    // "Recording failed!".
    void recordingDidNotStart(const QString &path);
    // No output name could be made for a start or a split: the recording stops with the reason.
    void outputPathRefused();
    // The file being recorded is done with: it becomes the last recorded file, and next (when
    // given) the one being recorded.
    void handOverRecordingFile(const QString &next = QString());
    // The part the library opens on after a stop; it looks into no folder, which may not answer.
    QString shownPart() const;
    // A task came due and made no recording: the task list shows it, and the user is told text.
    void taskDidNotRun(QRecordTaskInfo *info, const QString &text);
    // A task's recording ended or never started: the user's auto-stop rule and recording settings
    // come back, the task's one-off rule and completion action are dropped.
    void endTaskRecording();
    // The notice of a recording that the recording object's failure ended; file is its file.
    StopNotice failureNotice(const QString &file) const;
    // A full disk that a part cut just before the stop met only as the engine finished it, after
    // the stop had told what it knew.
    void tellFailureAfterTheStop();
    // The mode's output folder is made when missing and takes a file; when not, problem (when
    // given) says why. Looked at off the GUI thread for a moment at most: a folder that has not
    // answered by then is taken as one that will (and is known as silent, folderlag::folderState).
    bool ensureOutputFolder(int mode, QString *problem = nullptr) const;
    // A new file's name in the mode's output folder, looked at off the GUI thread for wait at most:
    // a folder that has not answered by then (*answered false) gets the name without the look (its
    // time stamp to the millisecond, a name no earlier part took).
    bool buildOutputFilePathWithin(QString &path, std::chrono::milliseconds wait, bool *answered) const;
    void switchRecordingUi(bool recording);
    // The recording runs again, after a resume or a split: the area frame, the toolbar (its pause
    // button, its meters no longer falling) and the tray menu say so.
    void showRunning();
    void showOverlayForRecording(bool recording);
    // What showOverlayForRecording(true) makes of the screen is what it shows now.
    bool shownForRecording() const;
    void runCountdown();
    // Window and game mode: the target is brought up and its rectangle becomes the capture area.
    bool prepareTargetWindow(int mode);
    void setupCaptureExclusion(int mode);
    // folderSilent: the look at the recording's file just now did not answer, so the next part's
    // name is not looked for in the folder; *answered false when the folder did not answer.
    bool startIntoNewFile(bool folderSilent, bool *answered);
    // The recording object starts recording into path; false when it did not.
    bool startRecordObject(const QString &path);
    // Names the recording about to be made at path among the pending ones (see startRecordObject).
    void notePending(const QString &path) const;
    int takeCompletionAction();
    void runCompletionAction(int action);
    void stopGameWait();
    // The settings' camera switch and the webcam panel's, shown as the mode shows it.
    void setCameraSwitch(bool on);
    // The user's recording settings in place of a task's; false when there were none saved.
    bool restoreUserSettings();
    // The screen the user recorded before a task moved to its own monitor: the area panel, the
    // area frame and the main window go back to it.
    void restoreUserScreen();
    // The recording mode the user had chosen before a task switched to the task's.
    void restoreUserMode();

    QMainWgt &m_screen;
    RecordState m_recordState = RecordState::Idle;
    QString m_strRecordingFile; // the file being recorded
    QString m_strLastRecordFile;
    QStringList m_recordedParts; // the files of this recording's parts that ended, in order
    bool m_lastPartTookNothing = false; // cut while paused and stopped before a resume: no file is left
    bool m_bCountingDown = false;
    QReciprocalDlg *m_pCountdown = nullptr; // while the countdown runs
    QTimer *m_pGameWaitTimer = nullptr; // made on the first wait for a game
    bool m_bGameWaiting = false;
    QLVMessageBox *m_pGameWaitBox = nullptr; // the main screen's child
    bool m_bTaskRecording = false;
    bool m_bSavedAutoStop = false;
    // The user's recording settings and camera switch while a task's recording runs.
    std::unique_ptr<RecordSetting> m_pSavedRecordSetting;
    bool m_bSavedCameraOn = false;
    struct SavedScreen {
        QString name;
        QRect rect;
    };
    std::optional<SavedScreen> m_savedScreen; // while a task records another monitor
    struct SavedMode {
        int mode;
        QRect screenArea; // the screen-area rectangle kept aside in window and game mode
    };
    std::optional<SavedMode> m_savedMode; // while a task records in its own mode
    bool m_bEnding = false; // the program ends: no recording starts, no library window opens
    bool m_bAutoStopPopupShown = false;
    bool m_bSoundLossTold = false; // once per recording: a sound source was lost while it went on
    int m_folderLagTold = 0; // the worst lag of its folder told of this recording (a folderlag::Lag)
    bool m_bJournalRefusalTold = false; // of this recording
    QPointer<QLVMessageBox> m_folderLagBox; // the last box told of the folder of this recording
    // The boxes told without waiting, while they stand: a later one goes beside them, not on them.
    QList<QPointer<QLVMessageBox>> m_toldBoxes;
};
