// The main screen's floating webcam window over the capture area: a button bar to mirror, turn
// and hide the picture, a wait for the first frame before it shows itself, and its place and size
// written back into the settings as the webcam's placement in the recording.
#pragma once

#include "webcam/QFloatingCameraViewWgt.h"

class QFloatingCameraBtnWgt;
class QTimer;

// The placement values of the settings from the window's geometry: its offset from the recorded
// region on the recording screen as fractions of the region's size, and its size as factors of
// the camera's picture size. False, and nothing written, when the region or the reference has no
// size (the frame tick would scale by infinity).
struct CameraOverlayPlacement {
    double left = 0.0;
    double top = 0.0;
    double scaleW = 0.0;
    double scaleH = 0.0;
};
bool cameraOverlayPlacement(const QRect &window, const QRect &region, const QPoint &screenTopLeft,
    const QSize &reference, CameraOverlayPlacement *placement);

class QVideoModePreviewWgt : public QFloatingCameraViewWgt {
    Q_OBJECT
public:
    explicit QVideoModePreviewWgt(QWidget *parent = nullptr);

    void setButtonsHidden(bool hidden);
    bool buttonsHidden() const { return m_buttonsHidden; }
    void retranslateUi();
    QFloatingCameraBtnWgt *buttonBar() const { return m_buttonBar; }
    bool isWaitingForImage() const;

public slots:
    // Never shows the window without a picture: a show waits for the first frame, and a later
    // call cancels a pending show.
    void SetHiddenWaitImage(bool hidden);
    void OnBtnHide();
    void OnBtnMirrorH();
    void OnBtnMirrorV();
    void OnBtnRotate();
    void OnCheckHasImage();

signals:
    void emitHideCameraPreview();
    void emitMovePos();
    void sigVCameraWgtZOrderChanged();
    void emitMirrored(bool bH, bool bV);
    void emitRefreshGeometry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void stretched() override;
    void pressReleased(bool wasMove) override;

private:
    void storePlacement();

    QFloatingCameraBtnWgt *m_buttonBar = nullptr;
    bool m_buttonsHidden = false;
    QTimer *m_waitTimer = nullptr;
};
