// The first stage of the webcam pipeline: camera frames in, 32-bit pictures with opaque alpha
// out. Packed RGB layouts map straight onto a QImage; the YUV layouts cameras commonly deliver
// (I420, YV12, NV12, NV21, YUYV, UYVY) are converted to 32-bit BGRA.
#pragma once

#include "record/FrameQueueStage.h"

#include <QImage>
#include <QVideoFrame>

// The frame as a deep-copied picture; a null image for a layout with no conversion.
QImage videoFrameToImage(const QVideoFrame &frame);

class QVFrameCvtImgThread : public FrameQueueStage<QVideoFrame> {
    Q_OBJECT
public:
    explicit QVFrameCvtImgThread(QObject *parent = nullptr);
    ~QVFrameCvtImgThread() override;

    void pushFrame(const QVideoFrame &frame) { pushItem(frame); }

signals:
    void sigWebcamImage(const QImage &image);

private:
    void process(QVideoFrame &frame) override;
};
