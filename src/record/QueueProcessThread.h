// Worker threads that each own a small bounded queue of pictures: producers push from any thread,
// the worker takes the oldest, processes it and hands the result on by signal. A full queue drops
// what arrives, so a stage that falls behind loses the newest pictures instead of growing.
#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

// The number of pictures a stage lets wait, and how long an idle worker sleeps between looks.
constexpr int kFrameQueueCapacity = 8;
constexpr int kFrameQueueIdleMs = 1;

class QueueProcessThread : public QThread {
    Q_OBJECT
public:
    explicit QueueProcessThread(QObject *parent = nullptr);
    ~QueueProcessThread() override;

    virtual void pushImage(const QImage &image);
    // Only when stopped: empties the queue and starts the worker.
    virtual void startProcessing();
    // Only when running: raises the stop flag and waits for the worker.
    virtual void stopProcessing();

    bool isProcessing() const { return !m_stop; }
    int queuedCount() const;

signals:
    void emitProcessFinish(const QImage &image);

protected:
    void run() override;
    // One picture taken from the queue; false when nothing is to be emitted for it.
    virtual bool processItem(QImage &image);
    bool takeFirst(QImage *image);

    std::atomic<bool> m_stop { true };
    QList<QImage> m_queue;
    mutable QMutex m_queueMutex;
    const int m_capacity = kFrameQueueCapacity;
};
