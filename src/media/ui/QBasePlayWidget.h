// The embedded player every media window builds on: one engine player, one or two video windows,
// audio-level views, the control bar kept in step, snapshots and an optional overlay picture.
#pragma once

#include "engine/nxc_player.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QMargins>
#include <QPointer>
#include <QSize>

#include <chrono>

class QBaseAudioDataWidget;
class QBasePlayControl;
class QBaseVideoWindow;
class QPlayerOpenThread;

// Media comes in through openMedia or adoptPlayer, which leave a stopped player in m_player. The
// bar's signals then drive the On... and ...Change slots, which call the engine, while the timers
// read the engine and push position, time and audio levels back to the bar and views. With no
// player the slots do little or nothing, so they may be called at any time.
class QBasePlayWidget : public QLVWidget {
    Q_OBJECT
public:
    // notifyFinish selects what happens when the media ends: true calls playFinished, which by
    // default makes the bar emit its stop signal; false pauses there and sets isEnded.
    QBasePlayWidget(QWidget *parent, bool notifyFinish);
    ~QBasePlayWidget() override;

    virtual void setPlayControl(QBasePlayControl *control);
    // seekTime counts in the same units and from the same origin as seek.
    virtual void adoptPlayer(nxc_player *player, qlonglong seekTime);
    virtual bool openFile(const QString &path, int width, int height, const quint32 *option);
    // False when the file did not open (the engine refused it, or refused the option).
    // What an open holds the window for the file's folder (a header read on a busy machine takes
    // far less): past it the player shows nothing, and what opens late is let go on its own.
    static constexpr std::chrono::milliseconds kOpenWait { 2000 };
    // The previous player is released before the attempt, so after a false result nothing is
    // loaded. A null option means that none is applied; a height of 0 leaves the size to the
    // media.
    virtual bool openMedia(const QString &path, quint32 key, int width, int height, const quint32 *option);
    virtual nxc_player *playerHandle() const { return m_player; }
    virtual bool hasStream(bool video) const;
    // The caller keeps ownership of this window.
    virtual void setVideoWindow(QBaseVideoWindow *window);
    virtual QBaseVideoWindow *videoWindow() const { return m_videoWindow; }
    // The widget takes ownership of this one and deletes it when it is replaced.
    virtual void setSecondVideoWindow(QBaseVideoWindow *window);
    virtual QBaseVideoWindow *secondVideoWindow() const { return m_secondVideoWindow; }
    virtual void createSecondVideoWindow();
    virtual void setSecondAudioWidget(QBaseAudioDataWidget *view);
    // The widget takes ownership of the view and deletes the one it replaces.
    virtual void setAudioWidget(QBaseAudioDataWidget *view);
    void setAudioDataWidget(QBaseAudioDataWidget *view) { setAudioWidget(view); }
    virtual QBaseAudioDataWidget *secondAudioWidget() const { return m_secondAudioView; }
    virtual QBaseAudioDataWidget *audioWidget() const { return m_audioView; }
    virtual void setAudioWidgetMargins(int left, int top, int right, int bottom);
    virtual bool deliverFrame(const nxc_frame *frame, QBaseVideoWindow *window);
    virtual bool deliverFrameToFirst(const nxc_frame *frame) { return deliverFrame(frame, m_videoWindow); }
    virtual bool deliverFrameToSecond(const nxc_frame *frame) { return deliverFrame(frame, m_secondVideoWindow); }
    virtual int playerState() const;
    bool isPlaying() const { return m_player && playerState() == NXC_PLAYER_PLAYING; }
    // The section's length when there is one, else the media's; 1 without a player.
    virtual qint64 duration() const;
    virtual void setVideoMargins(int left, int top, int right, int bottom);
    virtual void setOverlayImage(const uchar *bytes, int count, quint32 key);
    virtual void setOverlayParams(int alpha, int mode, double value, int scaleX, int scaleY);
    // The current picture saved at path in the snapshot format; never over an existing file.
    virtual bool saveFrame(const QString &path);
    virtual void setSnapshotSettings(const QString &folder, const QString &prefix, const QString &format);
    virtual qint64 sectionStart() const { return m_sectionStart; }
    virtual qint64 sectionLength() const { return m_sectionLength; }
    // Either value alone makes a section, yet duration follows the section only when its length is
    // above 0.
    virtual bool hasPlaySection() const { return m_sectionStart != 0 || m_sectionLength != 0; }
    // Position in microseconds from the section start.
    virtual bool seek(qint64 position);
    // Counted from the section start like seek, except that an engine position of 0 is returned as
    // 0.
    virtual qint64 position() const;
    virtual quint32 rendererVolume() const { return m_rendererVolume; }
    virtual quint32 volume() const { return m_volume; }
    virtual void bindVideoWindows();
    // owned says whether this widget deletes the thread object. With a null thread openMedia
    // fails.
    virtual void setOpenThread(QPlayerOpenThread *thread, bool owned);
    virtual QPlayerOpenThread *openThread() const { return m_openThread; }
    virtual void setRefreshOnLayout(bool on) { m_refreshOnLayout = on; }
    virtual QSize videoSize(nxc_player *player) const;
    virtual void updateTimeLabel(qint64 position);
    virtual void updateVideoSize();
    bool isEnded() const { return m_ended; }

signals:
    // data is valid just while the signal is being delivered, because the block is released right
    // after the emit. Connect directly, not queued. Null with a rate of 0 is sent on pause and
    // stop.
    void emitAudioData(unsigned char *data, int sps);
    void emitScreenShotsPath(QString savePath);

public slots:
    virtual void showPlayOrPause(bool bPlay);
    virtual void playFinished();
    virtual void playObjChange(void *play, qlonglong seekTime);
    void playObjChange(void *play) { playObjChange(play, 0); }
    virtual void playUpdataTimer();
    virtual void updataScreenTimer();
    virtual void updataAudioDataTime();
    virtual void playPosChange(qlonglong pos, qlonglong len);
    // Stores the section without seeking or redrawing; the caller moves the player to the new
    // start with seek(0).
    virtual void setPlaySection(qlonglong start, qlonglong duration);
    virtual void OnPlay();
    virtual void OnPause();
    virtual void OnStop();
    virtual void OnClose();
    virtual void OnSnapshot();
    // value is a fraction of the duration, from 0 to 1, whereas setCtrlProgress sends the bar a
    // percentage.
    virtual void progressValueChange(double value);
    virtual void volumeValueChange(quint32 value);
    virtual void frameStepUp();
    virtual void frameStepDown();
    virtual void BeginAsyncSeek();
    virtual void EndAsyncSeek();
    virtual void rendererVolumeValueChange(quint32 value);
    virtual void setCtrlProgress(double value);
    virtual void setCtrlVolume(quint32 value);
    virtual void setCtrlRendererVolume(quint32 value);
    virtual void setFrameBtnEnable(bool bEnable);

protected:
    virtual void installFrameCallbacks();
    virtual void updateStreamUi();
    virtual void showAudioView(bool show);
    virtual bool afterOpen();
    void relayout() override;
    void timerEvent(QTimerEvent *event) override;

private:
    // The period of the play, screen and audio timers.
    static constexpr int kTimerMs = 50;

    void applyOverlayImage();
    void pushVolume(quint32 value);
    void releasePlayer();

    // The play timer runs during playback and the screen timer while the player stands still. The
    // audio timer joins the play timer when the main audio view is not hidden.
    QBasicTimer m_playTimer;
    QBasicTimer m_audioTimer;
    QBasicTimer m_screenTimer;
    // Owned here and released through releasePlayer; null whenever nothing is loaded.
    nxc_player *m_player = nullptr;
    bool m_videoWindowExternal = false;
    bool m_secondVideoWindowExternal = false;
    QBaseVideoWindow *m_videoWindow = nullptr;
    QBaseVideoWindow *m_secondVideoWindow = nullptr;
    // A QPointer because the bar is not owned: if it is destroyed first this turns null, and the
    // calls to it are skipped.
    QPointer<QBasePlayControl> m_control;
    quint32 m_volume = 100;
    quint32 m_rendererVolume = 100;
    bool m_rendererVolumeMode = false;
    QMargins m_videoMargins { 10, 10, 10, 10 };
    bool m_audioViewExternal = false;
    QBaseAudioDataWidget *m_audioView = nullptr;
    QMargins m_audioMargins { 20, 30, 20, 30 };
    bool m_secondAudioViewExternal = false;
    QBaseAudioDataWidget *m_secondAudioView = nullptr;
    QString m_snapshotFolder;
    QString m_snapshotPrefix = QStringLiteral("snapshot");
    QString m_snapshotFormat = QStringLiteral("png");
    // Kept for the life of the widget so that the picture can be applied to each player opened
    // later.
    QByteArray m_overlayBytes;
    quint32 m_overlayKey = 0;
    int m_overlayAlpha = 255;
    int m_overlayMode = 32;
    double m_overlayValue = 0.0;
    int m_overlayScaleX = 100;
    int m_overlayScaleY = 100;
    bool m_notifyFinish = false;
    // Set when the media ran out without notifyFinish. Play, pause, stop and a move of the slider
    // clear it.
    bool m_ended = false;
    // Section start and length in microseconds; both 0 means the whole media is played.
    qint64 m_sectionStart = 0;
    qint64 m_sectionLength = 0;
    bool m_openThreadOwned = true;
    QPlayerOpenThread *m_openThread = nullptr;
    bool m_hasOpenOption = false;
    quint32 m_openOption = 0;
    bool m_refreshOnLayout = false;
    // The size given to openMedia. It overrides the player's own size when its height is not 0,
    // and adoptPlayer resets it.
    QSize m_requestedSize { 0, 0 };
};
