// The two transform stages of webcam pictures: previews (fitted to a target size, mirrored,
// turned, optionally round) and recording (mirrored, turned back to the camera's size,
// watermarked).
#pragma once

#include "record/QueueProcessThread.h"
#include "record/WebcamPicture.h"

#include <QRect>

class QWatermarkPainter;

struct CameraTransformSettings {
    QRect target; // null: the picture's own size
    bool flipH = false;
    bool flipV = false;
    int rotation = 0; // degrees
    int shape = 0; // 1 circle
};

// The pure steps, for the workers and for their tests.
QImage previewTransform(const QImage &picture, const CameraTransformSettings &settings);
QImage recordingTransform(const QImage &picture, const CameraTransformSettings &settings);

class QCameraFrameTransformThread : public QueueProcessThread {
    Q_OBJECT
public:
    explicit QCameraFrameTransformThread(QObject *parent = nullptr);

    // A change applies from the next picture; one in progress finishes first.
    void setTransformSettings(const CameraTransformSettings &settings);
    CameraTransformSettings getTransformSettings() const;

protected:
    bool processItem(QImage &image) override;
    virtual QImage transform(const QImage &picture);

    CameraTransformSettings m_settings;
    QImage m_current;
    mutable QMutex m_transformMutex;
};

class QCameraRecordingImageTransformThread : public QCameraFrameTransformThread {
    Q_OBJECT
public:
    explicit QCameraRecordingImageTransformThread(QObject *parent = nullptr);
    // Not owned; the screen path uses the same renderer, never at the same time.
    void setWatermarkPainter(QWatermarkPainter *painter);

protected:
    QImage transform(const QImage &picture) override;

private:
    QWatermarkPainter *m_watermarkPainter = nullptr;
};

// Makes each camera picture into the overlay a screen recording lays over its frames (sized,
// mirrored, turned, premultiplied, cut round), so the frame tick only blends it.
class QCameraOverlayTransformThread : public QueueProcessThread {
    Q_OBJECT
public:
    explicit QCameraOverlayTransformThread(QObject *parent = nullptr);
    // A change applies from the next picture.
    void setLook(const WebcamOverlayLook &look);

protected:
    bool processItem(QImage &image) override;

private:
    WebcamOverlayLook m_look;
    mutable QMutex m_lookMutex;
};
