// The webcam picture in a borderless window of its own that the user moves and sizes (keeping its
// aspect), and the snapshot of the current frame with the user's mirror, turn and circle.
#pragma once

#include "webcam/QMoveStretchWidget.h"

#include <QImage>

class QCameraViewWgt;

// The frame as the user sees it: mirrored, turned, and cut to the centred disc for the circle
// shape (transparent outside it).
QImage cameraSnapshotPicture(const QImage &frame, bool flipH, bool flipV, int angle, int shape);

class QFloatingCameraViewWgt : public QMoveStretchWidget {
    Q_OBJECT
public:
    explicit QFloatingCameraViewWgt(QWidget *parent = nullptr);

    // Shows the notice: the main screen calls it when the camera fails to start.
    void clearFrame();
    QCameraViewWgt *view() const { return m_view; }
    bool isSnapshotPending() const { return m_snapshotPending; }

public slots:
    void OnUpdateFrame(const QImage &img);
    void OnUpdateFrame(QImage *pImg);
    void OnUpdateCameraView();
    void OnSnapshot();
    void OnUpdateWidget();
    void OnTest();

signals:
    void emitSnapshot(const QString &path);
    void emitCameraLargeViewActivated();
    void emitMacUpdateSelf();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QCameraViewWgt *m_view = nullptr;

private:
    void takeSnapshot(const QImage &frame);

    bool m_snapshotPending = false;
    bool m_whiteBackground = false;
};
