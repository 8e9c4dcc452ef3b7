// The recording object: owns the engine recorder and everything that feeds it (the frame source
// of the screen, the window enumerator, system sound and microphone, the webcam side, the
// watermark painter). The main screen creates one, chooses the mode and the windows to leave out,
// starts it with an output path, pauses, resumes, splits and stops it, and asks it to describe
// each file once it is finished: a stop's at once, a split's part once the engine has finished it
// in the background, always in the order of the parts.
//
// The pictures are taken on a capture thread of their own (RecordCaptureThread), each at its
// output frame's start on the recording's clock. The control runs on the GUI thread in coarse
// timers: the hand-over tick (the followed window's place, the windows left out and the webcam
// picture's look handed to the capture thread), the 100 ms elapsed-time tick and the 50 ms
// wave-data tick. The thumbnail and snapshots are written on threads of their own. The engine's
// event callback runs on an engine thread, shares only the pending click sound and hands the news
// of a failure to the GUI thread in a queued call; its finishing thread tells of each split's part
// it has finished and shares only the list of ended parts.
#pragma once

#include "engine/Guarded.h"
#include "record/RecordCaptureThread.h"
#include "record/RecordInputs.h"
#include "record/RecordOutputFile.h"
#include "record/base/QUtilThread.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

struct ConvertedInfo;
struct nxc_event;
struct nxc_recorder;
class QRecordCameraObject;
class QWatermarkPainter;
class QWindowEnumerator;
class RecordAudioSources;
class RecordCaptureArea;
class RecordFrameStep;
class RecordPictures;

class QRecordObject : public QObject, public QUtilThread {
    Q_OBJECT
public:
    // Records the desktop (RecordInputs::desktop()).
    explicit QRecordObject(QObject *parent = nullptr);
    explicit QRecordObject(RecordInputs inputs, QObject *parent = nullptr);
    ~QRecordObject() override;

    // Handed to the engine's recorder before each start when above 0.
    void setRecorderOption(int value) { m_recorderOption = value; }
    int recorderOption() const { return m_recorderOption; }
    void setRecordMode(int mode) { m_mode = mode; }
    int recordMode() const { return m_mode; }
    void setExcludeOverlappingWindows(bool exclude);
    void setFilterWindows(const QList<WId> &exclude, const QList<WId> &include);
    // False when the wanted exclusion cannot be in force; the caller decides whether to start.
    bool setupWindowFilter();
    QRecordCameraObject *getCameraObject() const { return m_camera; }

    // True once the engine records into outputPath.
    bool startRecord(const QString &outputPath, float volume, bool withVideo);
    void pauseRecord();
    // False when the recording did not resume: trouble was found first (reported as reportTrouble
    // does), or the engine does not record.
    bool continueRecord();
    void stopRecord();
    // Looks for what the time tick looks for while the recording runs (the engine failed: a failed
    // write, a full disk, a next part that could not be made ready; or the file went with its
    // folder) and reports it as the tick does (emitRecordFail, once). A cut and a resume ask first:
    // paused, no tick has looked for the file since the pause, and a cut would name its next part in
    // a moved folder made again. True when there is trouble, reported now or before.
    bool reportTrouble();
    // The last reportTrouble found the recording's folder not answering: its look at the file
    // waited kFileLookWait in vain, and the file was taken as there.
    bool folderSilent() const { return m_folderSilent; }
    // What a cut or a resume waits for the look at its file: a folder that answers does so within
    // moments; one that does not holds the window no longer.
    static constexpr std::chrono::milliseconds kFileLookWait { 500 };
    // A cut's first step, at the moment its press is received: the part so far ends here (its time
    // stands, and it takes no more pictures or sound), and the next part, which splitRecord begins,
    // starts at this moment however long naming its file takes. A recording stopped instead ends
    // here.
    void markCut();
    // Goes on in a new file at nextPath without losing a picture or a sound (at the volume of the
    // start), cut at the mark (markCut; now when there is none): the part so far ends and the next
    // one begins there, whatever the machine's load. The next part's file is made here and its
    // recorder takes the pictures and the sound from its time 0 on, while the engine makes its
    // encoders ready on a thread of its own; the sound captured since the mark waited for it, and
    // the running sound capture is handed over, so every sample goes into exactly one part. The
    // engine finishes the part so far in the background once its last picture and sound have
    // reached it, and the part is described then (sigRecordStopAndSaveFileInfo). Nothing here waits for an
    // encoder, a file or an earlier split. False when the split cannot begin or the next file
    // cannot be made: the part so far then goes on as it was. An engine that cannot make the next
    // part ready fails it later as a failed write does (emitRecordFail). A split while paused
    // leaves the next part paused from its time 0: it takes nothing until continueRecord.
    bool splitRecord(const QString &nextPath);
    // The next frame is saved as a picture at path (the webcam side does it in webcam mode).
    void takeSnapshot(const QString &path);
    // Describes the file the last sigRecordStopAndSaveFileInfo announced.
    void fillRecordFileInfo(ConvertedInfo &info);
    // False when the engine could not finish that file whole (a full disk cut it back to its last
    // whole part, or left no room to make it regular): it waits to be made whole.
    bool announcedFileWhole() const;
    // The part being recorded has run: false from a cut while paused until the resume.
    bool partRan() const { return m_partRan; }
    // Returns once the engine has finished the file of every part a split ended, each announced,
    // or once the time is up: then the paths of the parts not finished, which stay unannounced
    // until the engine finishes them (a later call no longer waits for them). Every part is let go
    // to the engine within moments of its cut, so only an engine that cannot finish a file keeps
    // one back.
    QStringList finishEndedParts(std::chrono::milliseconds timeout = kEndedPartsWait);
    // The paths of the parts a split or a stop ended whose files the engine still finishes, as they
    // stand now; nothing is waited for, announced or marked.
    QStringList partsBeingFinished() const;
    // What a part is waited for before the program goes on without it.
    static constexpr std::chrono::milliseconds kEndedPartsWait { 5000 };
    // What the stop waits for its own file's close: a disk that answers closes it well within
    // this; one that does not leaves the part pending, announced once the engine has closed it.
    static constexpr std::chrono::milliseconds kStopCloseWait { 2000 };
    // The file of the last stop when its close was not done in that time; empty otherwise.
    QString unfinishedStop() const { return m_stopUnfinished; }
    // The folder of the last stop's file does not answer (folderlag::folderState), as found at the
    // end of the stop's wait: its file was not closed in that time, or is closed and still being
    // finished (an MP4 copied into a regular file) while its folder does not answer a look.
    // Otherwise a file not closed is being written, only more slowly than it was recorded.
    bool stopFolderSilent() const { return m_stopFolderSilent; }

    QString pendingClickSound() const;
    void setPendingClickSound(const QString &path);

    // The capture rectangle in device pixels, as the last start or window move left it.
    QRect captureRect() const;
    QString thumbnailPath() const;
    int64_t recordedTime() const { return m_recordedTime; }
    // Why the last emitRecordFail came, or what the last stop's own finishing met when no failure
    // came before it: the user is told what happened and what was kept. FileGone is the file alone
    // (its folder stays), FolderGone the folder with the file in it, as found when it was noticed:
    // a folder made again later (a part named in it) does not turn the one into the other.
    // NoRoomToFinish is a stop whose file lacked only the room to be made regular: it holds all that
    // was recorded, plays as it is and is completed once there is room.
    enum class Failure { None, Other, DiskFull, FileGone, FolderGone, NoRoomToFinish };
    Failure lastFailure() const { return m_failure; }
    nxc_recorder *recorder() const { return m_recorder; }
    // How the capture thread kept the frames' times in the recording so far (split parts included).
    RecordCaptureThread::Stats captureStats() const;

    // "mm:ss" under an hour, else "hh:mm:ss" with the hours as they come (25:00:00).
    static QString durationText(int64_t microseconds);
    // Hands the pending click sound to the engine at the time of a stamped frame, and has the
    // engine's failure reported on the GUI thread (emitRecordFail); runs on an engine thread.
    static int engineEventCallback(void *user, nxc_recorder *handle, int event, nxc_event *eventObject);

signals:
    void emitRecordTime(uint64_t elapsed);
    void emitAudioData(unsigned char *data, int sps);
    // The samples are valid during the emission only.
    void sigAudioWaveData(uint16_t *data, uint32_t samples, uint32_t channels, bool freq);
    void emitAudioVolume(int volume);
    void emitFinishRecordFile(QString path);
    void emitAudioRecordFail();
    // The engine ended the recording on an error (a failed write, a full disk); what was written
    // is kept when the recording stops.
    void emitRecordFail();
    // The followed window moved or changed size: its rectangle in logical pixels relative to
    // the recording screen.
    void emitWindowRectChanged(QRect rect);
    // The followed window is gone, minimised, hidden or off the recording screen.
    void emitAccidentStop();
    void emitSnapshot(QString path);
    void emitFilterWindowFail();
    // The folder of the recording's file (path) takes it more slowly than it is made, or takes nothing
    // at all (lag, a folderlag::Lag): told once each while recording, the worse after the milder.
    void sigFolderLags(int lag, QString path);
    // This computer's disk refuses the journal of what waits for the folder of path: what waits is
    // held in memory alone. Told once, until the disk takes the journal again
    // (sigJournalTakenAgain); a later refusal is told again.
    void sigJournalRefused(QString path);
    void sigJournalTakenAgain(QString path);
    // A part's file is finished and can be described (fillRecordFileInfo): a stop's at once, a
    // split's once the engine has finished it in the background; in the order of the parts.
    void sigRecordStopAndSaveFileInfo();

protected:
    void run() override { }
    void timerEvent(QTimerEvent *event) override;
    // Gives the engine the click sound to mix in at time (microseconds of the recording); runs on
    // an engine thread.
    virtual void handOverClickSound(nxc_recorder *handle, int64_t time, const QString &path);

private:
    void onHandOverTick();
    // Hands the capture thread the area, the windows to leave out and the webcam picture's look.
    void handOver(const QRect &area);
    void onTimeTick();
    // Tells once of a folder that falls behind the recording or stops answering (sigFolderLags).
    void watchFolderLag();
    // The two halves of reportTrouble; each true when it found its trouble.
    bool reportEngineFailure();
    // The file gone: looked at now, or as the last look off the GUI thread found it.
    bool reportFileGone(bool lookNow);
    // FolderGone when the folder of path is gone too, else FileGone.
    static Failure goneFailure(const QString &path);
    // True once a look off the GUI thread found the recording's file gone (and whether its folder
    // went with it); starts the next look, and waits for its answer for wait at most.
    bool fileSeenGone(std::chrono::milliseconds wait);
    // A recorder for the next recording or part, on the recording's clock.
    nxc_recorder *newRecorder() const;
    // The stop's end of the recorder: its file closed off the GUI thread, waited for a little.
    void finishStop();
    // Before the recorder is opened again or destroyed: one whose stop is still closing its file
    // is left to the engine, and a new one takes its place.
    void releaseStoppedRecorder();
    void reportFailure(Failure failure);
    void onWaveTick();
    void startTimers();
    void killTimers();
    // The capture thread takes the pictures from the frame due now on (screen recordings only).
    void startCapture();
    // Hands the snapshot or thumbnail the capture thread made to the pictures, and tells the thread
    // whether they wait for another.
    void takeCapturedPicture();
    // Also makes the picture still wanted for the part that ends from the screen now.
    void takeWantedPictureNow();
    void handPicturesWanted();
    // How an open returns: once the recorder is ready, or once its file is made (the engine makes
    // the encoders ready meanwhile, and the recording runs already).
    enum class Open { Ready, FileMade };
    // Opens recorder into output's file with params, which it releases; one opened FileMade records
    // from the recording clock's reading start on.
    bool openOutput(
        nxc_recorder *recorder, const RecordOutputFile &output, nxc_params *params, Open open, int64_t start = 0) const;
    // The split's switch to next, which records into output from the mark on.
    void completeSplit(nxc_recorder *next, const RecordOutputFile &output);
    // A mark no split followed: the part so far goes on as it was.
    void takeBackCut();
    // A part that has ended, from its end until it is announced.
    struct EndedPart;
    // The parts from their end until they are announced, oldest first, shared with the engine's
    // finishing thread, which may still finish a part after this object has gone.
    struct EndedParts;
    // The part recorded into m_output ends: it is announced once its file is finished (whole or
    // not), after the parts that ended before it. Null when it ended before (nothing records into
    // m_output).
    std::shared_ptr<EndedPart> endPart(bool finished, bool whole = true);
    // At a stop whose finishing left the file not whole; closed is the close's word.
    void noteUnwholeStop(bool closed, int error);
    // Once the part that never ran (cut while paused, no resume since) is closed.
    void removeEmptyPart(const QString &path);
    QString partThumbnail() const;
    // Hands a split's ended part to the engine to be finished; on the thread that passed it its last.
    static void letPartGo(nxc_recorder *ended, const std::shared_ptr<EndedPart> &part);
    // The engine's word that a part's file is finished, with the error of a write that failed; on
    // its finishing thread.
    static void partFinished(void *user, int whole, int writeError);
    // The engine's word that a stop's part is closed; on its finishing thread.
    static void stopClosed(void *user, int closed, int whole, int writeError);
    // Announces the parts at the front whose files are finished, in order. A part cut from this
    // recording that the disk was too full to finish stops the recording as a full disk does.
    void announceFinishedParts();
    // Runs announceFinishedParts again in a moment, while the next part's folder does not answer.
    void announceOnceTheFolderAnswers();
    // True once every part is finished, false once the time is up; parts already waited for in
    // vain are not waited for again.
    bool waitForEndedParts(std::chrono::milliseconds timeout);

    int m_handOverTimer = 0;
    int m_timeTimer = 0;
    int m_waveTimer = 0;
    nxc_recorder *m_recorder = nullptr;
    std::unique_ptr<FrameSource> m_source;
    RecordClock m_clock;
    std::unique_ptr<RecordCaptureArea> m_area;
    std::unique_ptr<RecordAudioSources> m_audio;
    RecordPictures *m_pictures = nullptr;
    std::unique_ptr<RecordFrameStep> m_frameStep;
    std::unique_ptr<RecordCaptureThread> m_capture;
    RecordOutputFile m_output;
    int64_t m_recordedTime = 0;
    bool m_stopInfoPending = false;
    bool m_failReported = false;
    Failure m_failure = Failure::None;
    bool m_withVideo = true;
    int m_mode = 0;
    int m_recorderOption = 0;
    // Counts the starts: a part announced late belongs to the recording it was cut from.
    int m_recordingNumber = 0;
    QWatermarkPainter *m_watermarkPainter = nullptr;
    QWindowEnumerator *m_windowEnumerator = nullptr;
    // The click sound waiting for the engine callback: the frame tick sets it, the engine thread
    // takes it. The path is reached only under its lock, and taking reads and clears it in one
    // step, so a click queued while the previous one is handed over waits for the next frame.
    Guarded<QString> m_pendingClickSound;
    QRecordCameraObject *m_camera = nullptr;
    bool m_paused = false;
    // The part being recorded has run: false from a cut while paused until the resume.
    bool m_partRan = true;
    // The moment of a cut (markCut) until its split: on the recording's clock, and on the monotonic
    // clock that the sound is stamped by. The part so far was running then (not paused).
    struct CutMark {
        bool set = false;
        int64_t clock = 0;
        int64_t monotonic = 0;
        bool running = false;
    };
    CutMark m_cut;
    // The GUI thread adds and takes the parts; the engine's finishing thread marks them finished.
    std::shared_ptr<EndedParts> m_endedParts;
    std::shared_ptr<EndedPart> m_announced; // the part fillRecordFileInfo describes
    struct FileWatch;
    std::shared_ptr<FileWatch> m_fileWatch; // the file being recorded into, while it is
    QString m_stopUnfinished;
    bool m_stopFolderSilent = false;
    // What sigFolderLags told of this recording so far (a folderlag::Lag), and the time ticks since
    // the last look at the engine's list.
    int m_lagTold = 0;
    int m_lagTicks = 0;
    QString m_journalRefusedTold; // the file whose refused journal was told, until it is taken again
    bool m_announceWaiting = false; // announceFinishedParts runs again once a folder may answer
    bool m_folderSilent = false;
    // The last stop's part while m_recorder may still be closing its file.
    std::shared_ptr<EndedPart> m_stopping;
};
