// The two transform stages of webcam pictures: previews (fitted to a target size, mirrored,
// turned, optionally round) and recording (mirrored, turned back to the camera's size,
// watermarked).
#pragma once

#include "engine/Guarded.h"
#include "record/QueueProcessThread.h"
#include "record/RecycledPictures.h"
#include "record/WebcamPicture.h"

#include <QRect>

#include <memory>

class QWatermarkPainter;
class WatermarkImageSetting;
class WatermarkTextSetting;

struct CameraTransformSettings {
    QRect target; // null: the picture's own size
    bool flipH = false;
    bool flipV = false;
    int rotation = 0; // degrees
    int shape = 0; // 1 circle
};

// The pure steps, for the workers and for their tests. The recording's takes the memory of the
// pictures it makes from the keeper when one is given (the picture itself comes back unchanged
// when there is nothing to do).
QImage previewTransform(const QImage &picture, const CameraTransformSettings &settings);
QImage recordingTransform(
    const QImage &picture, const CameraTransformSettings &settings, RecycledPictures *memory = nullptr);

class QCameraFrameTransformThread : public QueueProcessThread {
    Q_OBJECT
public:
    explicit QCameraFrameTransformThread(QObject *parent = nullptr);

    // A change applies from the next picture; one in progress finishes first.
    void setTransformSettings(const CameraTransformSettings &settings);
    CameraTransformSettings getTransformSettings() const;

protected:
    bool processItem(QImage &image) override;
    // One picture with the settings in force now.
    virtual QImage transform(const QImage &picture);

    Guarded<CameraTransformSettings> m_settings;
};

class QCameraRecordingImageTransformThread : public QCameraFrameTransformThread {
    Q_OBJECT
public:
    explicit QCameraRecordingImageTransformThread(QObject *parent = nullptr);
    ~QCameraRecordingImageTransformThread() override;
    // Not owned; whoever sets it keeps it for this stage alone (a benchmark's own painter).
    void setWatermarkPainter(QWatermarkPainter *painter);
    // This stage's own painter over copies of the settings taken now: the capture thread's painter
    // and the records the user edits are never touched from the worker. A change applies from
    // the next picture.
    void setWatermark(double scale, const WatermarkImageSetting &image, const WatermarkTextSetting &text);
    void clearWatermark();

protected:
    QImage transform(const QImage &picture) override;

private:
    // The painter and the settings it reads, owned together.
    struct OwnWatermark;
    struct Watermark {
        QWatermarkPainter *painter = nullptr; // the own one's, or one set from outside
        std::shared_ptr<OwnWatermark> own;
    };
    // Held while a picture is painted, so a new watermark waits for the picture in hand.
    Guarded<Watermark> m_watermark;
    // The memory of the pictures made, taken again once their receivers let them go.
    RecycledPictures m_memory;
};

// Makes each camera picture into the overlay a screen recording lays over its frames (sized,
// mirrored, turned, premultiplied, cut round), so the capture thread only blends it.
class QCameraOverlayTransformThread : public QueueProcessThread {
    Q_OBJECT
public:
    explicit QCameraOverlayTransformThread(QObject *parent = nullptr);
    // A change applies from the next picture.
    void setLook(const WebcamOverlayLook &look);

protected:
    bool processItem(QImage &image) override;

private:
    Guarded<WebcamOverlayLook> m_look;
};
