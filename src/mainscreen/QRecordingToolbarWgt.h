// The strip that is the main window's face while a recording runs: Resume/Pause, Stop, the
// elapsed time, a two-channel level meter, and New file, Snapshot, Draw, Auto-stop and Minimise.
// It only raises signals; the main screen performs the commands and feeds it the time and the
// wave data.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QPoint>

#include <cstdint>

class QLabel;
class QLVBaseButton;
class QLumpProgress;
class QTimer;

class QRecordingToolbarWgt : public QLVWidget {
    Q_OBJECT
public:
    // The meters fall by this many percent every kFallIntervalMs once a pause began.
    static constexpr int kFallStep = 20;
    static constexpr int kFallIntervalMs = 50;

    explicit QRecordingToolbarWgt(QWidget *parent = nullptr);

    void setToolbarMode(int mode);
    void setRunning(bool running);
    void setDrawChecked(bool checked);
    void retranslateToolTips();
    QString timeText() const;
    QLumpProgress *meter(int channel) const { return channel == 0 ? m_meterLeft : m_meterRight; }
    QLVBaseButton *drawButton() const { return m_btnDraw; }
    QTimer *fallTimer() const { return m_fallTimer; }
    bool isAutoStopOn() const { return m_bAutoStopOn; }

    // "hh:mm:ss" of the elapsed microseconds; hours are not wrapped (100:00:00).
    static QString clockText(uint64_t microseconds);
    // One channel's level in percent: its block's average magnitude / 32, at most 100.
    static int channelLevel(const uint16_t *block, uint32_t samples);
    // The meter follows the level with 7/8 of its previous value; a level above 0 never shows 0.
    static int smoothLevel(int previous, int level);

    QLVBaseButton *m_btnPlay = nullptr;
    QLVBaseButton *m_btnPause = nullptr;
    QLVBaseButton *m_btnStop = nullptr;
    QLVBaseButton *m_btnCut = nullptr;
    QLVBaseButton *m_btnSnapshot = nullptr;
    QLVBaseButton *m_btnMin = nullptr;
    QLVBaseButton *m_btnAutoStop = nullptr;
    QLabel *m_labTime = nullptr;
    QWidget *m_wgtView = nullptr;

signals:
    void emitContinueRecord();
    void emitPauseRecord();
    void emitStopRecord();
    void emitCutRecord();
    void emitSnapshotRecord();
    void emitAutoStopRecord();
    void emitMinRecord();
    void emitPress();
    void emitMoveOffset(QPoint offset);
    void emitDrawScreen();

public slots:
    void RecordTime(uint64_t microseconds);
    void OnSetAutoStopBtnImage(bool bOn);
    // The samples are the recording object's and live only during the call.
    void OnSetAudioWaveData(uint16_t *data, uint32_t samples, uint32_t channels, bool freq);
    void OnVolTurnToZero();
    void OnBtnPause();
    void OnBtnContinue();

protected:
    void relayout() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLVBaseButton *makeButton(const char *name, const QString &image);
    void placeLeftOf(QWidget *control, const QWidget *anchor, int gap);

    int m_nMode = 0;
    QLumpProgress *m_meterLeft = nullptr;
    QLumpProgress *m_meterRight = nullptr;
    int m_nLevel[2] = { 0, 0 };
    bool m_bPressed = false;
    QPoint m_pressPoint;
    QTimer *m_fallTimer = nullptr;
    QLVBaseButton *m_btnDraw = nullptr;
    bool m_bAutoStopOn = false;
};
