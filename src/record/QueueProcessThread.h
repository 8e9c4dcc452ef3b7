// The picture stages of the webcam pipeline: pictures in from any thread, each processed on the
// stage's worker and handed on by signal (see FrameQueueStage for the queue's rules).
#pragma once

#include "record/FrameQueueStage.h"

#include <QImage>

class QueueProcessThread : public FrameQueueStage<QImage> {
    Q_OBJECT
public:
    explicit QueueProcessThread(QObject *parent = nullptr);
    ~QueueProcessThread() override;

    void pushImage(const QImage &image) { pushItem(image); }

signals:
    void emitProcessFinish(const QImage &image);

protected:
    // One picture taken from the queue; false when nothing is to be emitted for it.
    virtual bool processItem(QImage &image);

private:
    void process(QImage &image) final;
};
