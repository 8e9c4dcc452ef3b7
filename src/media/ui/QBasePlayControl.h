// The control bar of an embedded player: it talks to the player only through these signals and
// virtual slots, so each window can draw its own bar.
#pragma once

#include <QWidget>

class QBasePlayControl : public QWidget {
    Q_OBJECT
public:
    explicit QBasePlayControl(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

signals:
    void emitPlay();
    void emitPause();
    void emitStop();
    void emitScreenShot();
    void emitProgressChange(double value);
    void emitVolumeChange(quint32 value);
    void emitFullScreen();
    void emitExitFullScreen();
    void emitFrameStepUp();
    void emitFrameStepDown();
    void emitRendererVolumeChange(quint32 value);
    void emitBeginSeekAsync();
    void emitEndSeekAsync();

public slots:
    virtual void showPlayOrPause(bool bPlay) = 0;
    virtual void setPlayProSlider(double value) = 0;
    virtual void setPlayLabelTime(qulonglong playTime, qulonglong duration) = 0;
    virtual void setPlayVolumeSlider(quint32 value) = 0;
    virtual void showFullScreen(bool bFull) = 0;
    virtual void setPlayRendererVolumeSlider(quint32) { }
    virtual void playFinished() { emit emitStop(); }
    virtual void setFrameBtnEnable(bool) { }
    virtual void setPlayerOpenStart() { }
    virtual void setPlayerOpenFinish() { }
};
