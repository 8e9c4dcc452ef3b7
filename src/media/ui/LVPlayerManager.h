// The controller of one preview player of the editing dialog: opens a file, binds the video
// surfaces, drives play, pause, seeks, frame steps, trimming and section play from slots, and
// answers with progress, time texts, play state and level data.
#pragma once

#include "media/records/VEEditConfig.h"
#include "media/records/VEWatermarkSettings.h"

#include <QObject>
#include <QSize>
#include <QString>

class LVInfoClass;
class LVPlayerClass;
class QMediaElementWindow;
class QTimer;

// Seeks and trim bounds are positions in the file; progress and play times sent out count from the
// trim start. The player, the info object and the timers are children of the manager. The windows
// are just referenced, so one that goes away first must be replaced through its setter.
class LVPlayerManager : public QObject {
    Q_OBJECT
public:
    explicit LVPlayerManager(QObject *parent = nullptr);
    ~LVPlayerManager() override;

    void createPlayer(bool normal);
    bool openMedia(const QString &path, int width, int height, int value);
    void setVideoWindow(QMediaElementWindow *window);
    void setSecondVideoWindow(QMediaElementWindow *window);
    void updateVideoWindowSizes();
    void setTrimRange(quint64 start, quint64 end);
    // Changes the flag alone; position, bounds and listeners are left as they are.
    void setTrimMode(bool on) { m_trimMode = on; }
    bool isTrimMode() const { return m_trimMode; }
    quint64 playDuration() const;
    quint64 mediaDuration() const;
    // Null before the first creation. An invalid player is deleted and replaced by the next
    // createPlayer or openMedia, so the pointer should not be kept.
    LVPlayerClass *player() const { return m_player; }
    LVInfoClass *info() const { return m_info; }

    // Edit settings pushed into the preview player (crop, watermarks, picture, sound, tracks).
    void setCropSettings(VECropSettings crop);
    // Apply and set push every value; update and change leave out the text and the image strings.
    // Set and change also store the watermark and announce it.
    void applyWatermark(VEWatermarkSettings watermark, int index);
    void updateWatermark(VEWatermarkSettings watermark, int index);
    void setWatermark(VEWatermarkSettings watermark, int index, bool readBack);
    void changeWatermark(VEWatermarkSettings watermark, int index, bool readBack);
    void applyVideoAdjustments(int first, int second, int third, int fourth, int fifth);
    void applyAudioLevels(int volume, int speed, int rate);
    void applyAudioBands(VEAudioBands bands);
    void applyLayerSettings(VELayerSettings layer, int extra);
    void updateLayerSettings(VELayerSettings layer, int extra);
    void applyTextStyle(VETextStyle style);
    void applyTrackSelection(VEStreamSelection selection);
    // The frame on show saved as a picture file; the format name is lower-cased ("PNG" -> "png").
    bool saveSnapshot(const QString &path, const QString &format);

    // "hh:mm:ss" and "hh:mm:ss.zzz" of a time in microseconds.
    static QString shortTimeText(quint64 microseconds);
    static QString longTimeText(quint64 microseconds);

signals:
    void emitPlayProgress(double value);
    // The position as a percentage, 25 where emitPlayProgress gives 0.25.
    void emitStartEndProgressValue(float value);
    void emitPlayFinish();
    void emitPlayTime(QString text);
    void emitPlayTime2(QString text);
    // The data is released right after the signal, so a receiver must use or copy it during a
    // direct call; null with 0 marks the end of the level data.
    void emitAudioData(unsigned char *data, int sps);
    void emitPlayState(bool bPlay);
    void emitIsHaveVideo(bool bHave);
    void emitPlayerChange();
    void emitTrimPlayState(bool playing);
    // Both are file positions, and both are 0 after a reset.
    void emitTrimTimeChange(uint64_t trimStartTime, uint64_t trimEndTime);
    void emitCropAreaChange(VECropSettings crop);
    void emitWatermarkRectChange(VEWatermarkSettings watermarkSettings, int currentWatermarkIndex);
    void emitWatermarkSettingChange(VEWatermarkSettings watermarkSettings, int currentWatermarkIndex);

public slots:
    void onPlay();
    void onPause();
    void onStop();
    void pausePlay();
    void progressValueChange(double fraction);
    void beginAsyncSeek();
    void endAsyncSeek();
    void onTrimPlay(float start, float end);
    void onTrimPause();
    void onPreviousStep(bool isSeek, float pos);
    void onNextStep(bool isSeek, float pos);
    void onTrim(uint64_t startTime, uint64_t endTime);
    void onTrimChapter(uint64_t startTime, uint64_t endTime);
    void onReset();
    void updateTime();
    void updataScreen();
    void audioDataChanged();

private:
    bool hasPlayer() const;
    void sendTimeTexts(quint64 position);
    void reportZero();
    void seekTo(quint64 position);
    // Shared tail of the two frame steps: the picture's time as progress and long time text.
    void reportStep();
    void pauseIfPlaying();
    void openInfo(const QString &path);
    void fitCropToOutput(VECropSettings *crop);
    void pushImageLayer(const VEImageWatermarkSettings &image, bool full);
    void pushTextLayer(const VETextWatermarkSettings &text, bool full);
    void pushLayerSettings(const VELayerSettings &layer, int extra, bool withFile);
    void pushWatermark(const VEWatermarkSettings &watermark, int index, bool full);
    void storeWatermark(const VEWatermarkSettings &watermark, int index, bool readBack, bool full);

    LVPlayerClass *m_player = nullptr;
    LVInfoClass *m_info = nullptr;
    QTimer *m_timeTimer = nullptr;
    QTimer *m_screenTimer = nullptr;
    QTimer *m_audioTimer = nullptr;
    QMediaElementWindow *m_secondWindow = nullptr;
    QMediaElementWindow *m_mainWindow = nullptr;
    bool m_audioOnly = true;
    QSize m_requestedSize { 0, 0 };
    int m_soundVolume = 100;
    int m_rendererVolume = 100;
    int m_audioDataChannel = 1;
    // File positions; an end of 0 leaves the range open to the end of the media.
    quint64 m_trimStart = 0;
    quint64 m_trimEnd = 0;
    quint64 m_sectionStart = 0;
    quint64 m_sectionEnd = 0;
    // Stays set through onTrimPause, so that the next onTrimPlay resumes instead of seeking.
    bool m_sectionPlaying = false;
    // While off, playDuration ignores the bounds and updateTime does not stop at the trim end;
    // onStop still rewinds to m_trimStart.
    bool m_trimMode = false;
    // The crop last pushed, after clamping and fitting.
    VECropSettings m_crop;
    VEWatermarkSettings m_watermark;
    // -1 until a watermark is stored.
    int m_watermarkIndex = -1;
    // The layer last pushed to; apply and update move it too, without touching the stored
    // watermark.
    int m_selectedWatermarkIndex = 0;
};
