// The small borderless toolbar beside the large webcam view in webcam mode: back to the main
// window, REC, the clock, two sound meters, flip, rotate and snapshot. It reports clicks and shows
// what the main screen feeds it; flip and rotate change the camera settings themselves.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QPoint>
#include <QRect>

class QLabel;
class QLumpProgress;
class QLVBaseButton;

// The meters' smoothing: the new level from a raw value and the level shown before. System sound
// counts 32 per step and never rounds a sound down to silence; the microphone counts 64 per step.
int cameraToolbarSystemLevel(int nVol, int previous);
int cameraToolbarMicLevel(int nVol, int previous);

class QCameraToolbarWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QCameraToolbarWgt(QWidget *parent = nullptr);
    void retranslateUi();
    void relayout() override;
    int level() const { return m_level; }
    // Buttons whose action the owner has not wired stay disabled whatever the camera does.
    void setSnapshotAvailable(bool available);

public slots:
    void OnCameraDeviceChanged(bool bHasCamera);
    void OnSystemVolume(int nVol);
    void OnMicVolume(int nVol);
    void on_m_btnReturn_clicked();
    void on_m_btnSnapshot_clicked();
    void on_m_btnRec_clicked();
    void on_m_btnRotate_clicked();
    void on_m_btnFilpH_clicked();

signals:
    void emitCameraStartRecord();
    void emitExitCameraLargeView();
    void emitSnapshot();
    void emitRefreshCameraView();
    void emitWindowActivate();
    void emitCameraToolBarHidden(bool bHidden);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildForm();
    void showLevel(int level);

    QLVBaseButton *m_btnReturn = nullptr;
    QLVBaseButton *m_btnSnapshot = nullptr;
    QLVBaseButton *m_btnRotate = nullptr;
    QLabel *m_labTime = nullptr;
    QLVBaseButton *m_btnFilpH = nullptr;
    QLVBaseButton *m_btnRec = nullptr;
    QLabel *m_labRec = nullptr;
    QLumpProgress *m_wgtVolL = nullptr;
    QLumpProgress *m_wgtVolR = nullptr;
    bool m_pressed = false;
    QPoint m_pressPos;
    QRect m_geometryAtPress { QPoint(0, 0), QPoint(-1, -1) };
    int m_level = 0;
    bool m_hasCamera = true;
    bool m_snapshotAvailable = true;
};
