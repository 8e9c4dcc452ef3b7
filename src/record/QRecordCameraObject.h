// The webcam side of a recording as the recording object sees it: where webcam pictures would go
// (the recorder in webcam mode, the overlay of screen recordings, snapshots, the thumbnail).
//
// This version opens no camera: it is never started, has no picture and pushes nothing, so screen
// recordings draw no webcam overlay and a webcam-mode recording holds sound only. The camera
// thread and the frame stages replace it with the webcam pipeline.
#pragma once

#include "record/base/CameraInfo.h"

#include <QImage>
#include <QObject>
#include <QString>

struct nxc_recorder;
class QWatermarkPainter;

class QRecordCameraObject : public QObject {
    Q_OBJECT
public:
    explicit QRecordCameraObject(QObject *parent = nullptr);

    void setRecorderSession(nxc_recorder *recorder) { m_recorder = recorder; }
    void setOutputPath(const QString &path) { m_outputPath = path; }
    void setThumbnailEnabled(bool enabled) { m_thumbnailEnabled = enabled; }
    QString thumbnailPath() const { return m_thumbnailPath; }
    void requestSnapshot(const QString &path);
    void setWatermarkPainter(QWatermarkPainter *painter) { m_watermarkPainter = painter; }

    bool isCameraStarted() const { return false; }
    // The device's current format; (-1, -1, 0, 0) without a device.
    CameraSettings getCurrentSettings() const { return CameraSettings(); }
    const QImage &lastImage() const { return m_lastImage; }

    // Pictures go to the recorder from now on; false while no camera runs.
    bool startRecording();
    void pauseRecording() { m_recording = false; }
    void resumeRecording();
    bool isRecording() const { return m_recording; }

private:
    nxc_recorder *m_recorder = nullptr;
    bool m_recording = false;
    QImage m_lastImage;
    QString m_outputPath;
    QWatermarkPainter *m_watermarkPainter = nullptr;
    QString m_snapshotPath;
    bool m_snapshotPending = false;
    bool m_thumbnailEnabled = true;
    QString m_thumbnailPath;
};
