// The recording object: owns the engine recorder and everything that feeds it (the screen
// capturer, the window enumerator, system sound and microphone, the webcam side, the watermark
// painter). The main screen creates one, chooses the mode and the windows to leave out, starts it
// with an output path, pauses, resumes, splits and stops it, and asks it to describe the file.
//
// Everything runs on the GUI thread in three coarse timers: the 10 ms frame tick (ask the server
// for the pointer and then for the grab without waiting, compose the webcam picture, the
// watermark and the cursor effects in place into the grabbed picture as the answers come, and
// lend it to the engine; or, when nothing changed, let the engine repeat the last picture), the
// 100 ms elapsed-time tick and the 50 ms wave-data tick. The thumbnail and snapshots are written
// on threads of their own. The engine's event callback runs on an engine thread and shares
// only the pending click sound with the GUI side.
#pragma once

#include "engine/Guarded.h"
#include "platform/X11Pointer.h"
#include "record/ClickEffects.h"
#include "record/FrameReuse.h"
#include "record/base/QUtilThread.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <cstdint>
#include <future>

struct ConvertedInfo;
struct nxc_event;
struct nxc_recorder;
class QAutoCapturer;
class QRecordAudioObject;
class QRecordCameraObject;
class QSocketNotifier;
class XScreenGrabber;
class QWatermarkPainter;
class QWindowEnumerator;

class QRecordObject : public QObject, public QUtilThread {
    Q_OBJECT
public:
    explicit QRecordObject(QObject *parent = nullptr);
    ~QRecordObject() override;

    // Handed to the engine's recorder before each start when above 0.
    void setRecorderOption(int value) { m_recorderOption = value; }
    int recorderOption() const { return m_recorderOption; }
    void setRecordMode(int mode) { m_mode = mode; }
    int recordMode() const { return m_mode; }
    void setExcludeOverlappingWindows(bool exclude) { m_excludeOwnOverlapping = exclude; }
    void setFilterWindows(const QList<WId> &exclude, const QList<WId> &include);
    // False when the wanted exclusion cannot be in force; the caller decides whether to start.
    bool setupWindowFilter();
    QRecordCameraObject *getCameraObject() const { return m_camera; }

    // True once the engine records into outputPath.
    bool startRecord(const QString &outputPath, float volume, bool withVideo);
    void pauseRecord();
    void continueRecord();
    void stopRecord();
    // The next frame is saved as a picture at path (the webcam side does it in webcam mode).
    void takeSnapshot(const QString &path);
    // Describes the file just recorded; call after sigRecordStopAndSaveFileInfo.
    void fillRecordFileInfo(ConvertedInfo &info);

    QString pendingClickSound() const;
    void setPendingClickSound(const QString &path);

    // The capture rectangle in device pixels, as the last start or window move left it.
    QRect captureRect() const { return QRect(m_captureLeft, m_captureTop, m_captureWidth, m_captureHeight); }
    QString thumbnailPath() const { return m_thumbnailPath; }
    int64_t recordedTime() const { return m_recordedTime; }
    nxc_recorder *recorder() const { return m_recorder; }

    // "mm:ss" under an hour, else "hh:mm:ss" with the hours as they come (25:00:00).
    static QString durationText(int64_t microseconds);
    // Hands the pending click sound to the engine at the time of a stamped frame; runs on an
    // engine thread.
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
    void sigRecordStopAndSaveFileInfo();

protected:
    void run() override { }
    void timerEvent(QTimerEvent *event) override;
    // The server answered a question of the frame tick (or sent events): the picture goes on.
    virtual void onServerAnswer();
    // Gives the engine the click sound to mix in at time (microseconds of the recording); runs on
    // an engine thread.
    virtual void handOverClickSound(nxc_recorder *handle, int64_t time, const QString &path);

private:
    void computeCaptureRect();
    void onFrameTick();
    void continueFrame();
    void pointerAnswered(bool pointerKnown, const QPoint &pointer, quint16 buttons);
    void finishPicture(QImage image);
    void watchServerAnswers(XScreenGrabber *grabber);
    void dropFrame();
    void onTimeTick();
    void onWaveTick();
    bool followTargetWindow(WId window, int &x, int &y, int &w, int &h);
    QList<WId> exclusionList() const;
    bool webcamShown() const;
    FrameInputs frameInputs(const QRect &area, const QPoint &pointer);
    void drawWebcamOverlay(QImage &image);
    void drawCursorEffects(QImage &image, int x, int y, int64_t now);
    void queueClickSound(bool leftPressed, bool rightPressed);
    void saveSnapshot(const QImage &image);
    void saveThumbnail(const QImage &image);
    void waitForThumbnail();
    void waitForSnapshot();
    void pushFrame(QImage image);
    void loadCursorImages();
    void startTimers();
    void killTimers();
    void stopAudio();

    int m_captureTimer = 0;
    int m_timeTimer = 0;
    int m_waveTimer = 0;
    nxc_recorder *m_recorder = nullptr;
    int m_captureX = 0;
    int m_captureY = 0;
    int m_captureWidth = 100;
    int m_captureHeight = 100;
    int m_captureLeft = 0;
    int m_captureTop = 0;
    int m_captureRight = -1;
    int m_captureBottom = -1;
    // The picture of the frame tick while the tick's questions to the server are on their way.
    struct FrameInProgress {
        enum Stage { Idle, Pointer, Grab } stage = Idle;
        XScreenGrabber *grabber = nullptr; // where the questions were asked
        QRect area;
        bool wanted = false; // by the engine
        bool makesPicture = false; // wanted, or a snapshot or the thumbnail waits
        bool grabAsked = false; // with the pointer, the picture being sure to be made
        bool pointerKnown = false;
        QPoint pointer;
        int64_t now = 0;
        FrameInputs inputs;
    };
    FrameInProgress m_frame;
    QSocketNotifier *m_serverAnswers = nullptr;
    ClickEffects m_clickEffects;
    FrameReuse m_frameReuse;
    // The cursor shown when the tick making a picture began: compared, then drawn.
    X11CursorImage m_cursor;
    bool m_cursorRead = false;
    std::future<void> m_thumbnailWrite;
    std::future<void> m_snapshotWrite;
    QString m_outputPath;
    QString m_snapshotPath;
    int64_t m_recordedTime = 0;
    bool m_snapshotPending = false;
    QString m_thumbnailPath;
    bool m_stopInfoPending = false;
    bool m_failReported = false;
    bool m_withVideo = true;
    QRecordAudioObject *m_systemAudio = nullptr;
    QRecordAudioObject *m_microphone = nullptr;
    int m_mode = 0;
    int m_recorderOption = 0;
    QWatermarkPainter *m_watermarkPainter = nullptr;
    QWindowEnumerator *m_windowEnumerator = nullptr;
    QAutoCapturer *m_capturer = nullptr;
    QList<WId> m_excludeWindows;
    QList<WId> m_includeWindows;
    bool m_excludeOwnOverlapping = false;
    // The click sound waiting for the engine callback: the frame tick sets it, the engine thread
    // takes it. The path is reached only under its lock, and taking reads and clears it in one
    // step, so a click queued while the previous one is handed over waits for the next frame.
    Guarded<QString> m_pendingClickSound;
    QRecordCameraObject *m_camera = nullptr;
    // The picture size of the current recording and its format's container and file suffix,
    // kept for the description of the finished file.
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    QString m_formatName;
    QString m_formatSuffix;
};
