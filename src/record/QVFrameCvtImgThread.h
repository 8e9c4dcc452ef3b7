// The first stage of the webcam pipeline: camera frames in, 32-bit pictures with opaque alpha
// out. Packed RGB layouts map straight onto a QImage; the YUV layouts cameras commonly deliver
// (I420, YV12, NV12, NV21, YUYV, UYVY) are converted to 32-bit BGRA.
#pragma once

#include "record/QueueProcessThread.h"

#include <QVideoFrame>

// The frame as a deep-copied picture; a null image for a layout with no conversion.
QImage videoFrameToImage(const QVideoFrame &frame);

class QVFrameCvtImgThread : public QThread {
    Q_OBJECT
public:
    explicit QVFrameCvtImgThread(QObject *parent = nullptr);
    ~QVFrameCvtImgThread() override;

    void pushFrame(const QVideoFrame &frame);
    void startProcessing();
    void stopProcessing();
    bool isProcessing() const { return !m_stop; }

signals:
    void sigWebcamImage(const QImage &image);

protected:
    void run() override;

private:
    bool takeFirst(QVideoFrame *frame);

    std::atomic<bool> m_stop { true };
    QList<QVideoFrame> m_queue;
    QMutex m_queueMutex;
};
