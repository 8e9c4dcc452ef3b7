// The strip that is the main window's face while a recording runs: Stop and the elapsed time.
// It only raises signals; the main screen performs the commands and feeds it the time. The
// pause, cut, snapshot, draw, auto-stop and minimise buttons and the level meter join it later;
// their signals and slots are here already so the main screen wires them once.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QPoint>

#include <cstdint>

class QLabel;
class QLVBaseButton;

class QRecordingToolbarWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QRecordingToolbarWgt(QWidget *parent = nullptr);

    void setToolbarMode(int mode);
    int toolbarMode() const { return m_nMode; }
    void setRunning(bool running);
    void setDrawChecked(bool checked) { Q_UNUSED(checked) }
    void retranslateToolTips();
    QString timeText() const;

    QLVBaseButton *m_btnStop = nullptr;
    QLabel *m_labTime = nullptr;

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
    void OnSetAutoStopBtnImage(bool bOn) { Q_UNUSED(bOn) }
    void OnSetAudioWaveData(uint16_t *data, uint32_t samples, uint32_t channels, bool freq);
    void OnVolTurnToZero() { }
    void OnBtnPause() { emit emitPauseRecord(); }
    void OnBtnContinue() { emit emitContinueRecord(); }

protected:
    void relayout() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_nMode = 0;
    bool m_bPressed = false;
    QPoint m_pressPoint;
};
