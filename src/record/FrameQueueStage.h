// One stage of the webcam pipeline: a bounded queue in front of a worker thread. Producers push
// from any thread and wake the worker; an idle worker sleeps on the wait condition, so a stage
// with nothing to do costs nothing. A full queue drops what arrives and counts it, so a stage that
// falls behind loses the newest pictures instead of growing, and says how many it lost.
#pragma once

#include <QList>
#include <QThread>

#include <condition_variable>
#include <mutex>

// The number of items a stage lets wait.
constexpr int kFrameQueueCapacity = 8;

template <typename Item> class FrameQueueStage : public QThread {
public:
    explicit FrameQueueStage(QObject *parent = nullptr)
        : QThread(parent)
    {
    }
    // A derived stage whose process() uses its own members calls stopProcessing() in its own
    // destructor; this one is the last guard.
    ~FrameQueueStage() override { stopProcessing(); }

    // False, and one more drop counted, when the queue is full.
    bool pushItem(const Item &item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_queue.size() >= kFrameQueueCapacity) {
            ++m_dropped;
            return false;
        }
        m_queue.append(item);
        m_wake.notify_one();
        return true;
    }

    // Only when stopped: empties the queue, zeroes the drop count and starts the worker.
    void startProcessing()
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_running)
                return;
            m_queue.clear();
            m_dropped = 0;
            m_running = true;
        }
        start(QThread::InheritPriority);
    }

    // Only when running: the worker finishes the item in hand, the rest is left, and this returns
    // once the worker has ended.
    void stopProcessing()
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_running)
                return;
            m_running = false;
            m_wake.notify_all();
        }
        wait();
    }

    bool isProcessing() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_running;
    }
    int queuedCount() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_queue.size();
    }
    QList<Item> queuedItems() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_queue;
    }
    // Items refused because the queue was full since the last start.
    quint64 droppedCount() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_dropped;
    }

protected:
    // One item, on the worker thread.
    virtual void process(Item &item) = 0;

    void run() override
    {
        Item item;
        while (takeNext(&item)) {
            process(item);
            item = Item();
        }
    }

private:
    // Sleeps until an item waits or the stage stops; false when it stops.
    bool takeNext(Item *item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_running || !m_queue.isEmpty(); });
        if (!m_running)
            return false;
        *item = m_queue.takeFirst();
        return true;
    }

    // Standard locks, which thread checkers follow (see engine/Guarded.h).
    mutable std::mutex m_mutex; // guards the queue, the running flag and the drop count
    std::condition_variable m_wake;
    QList<Item> m_queue;
    bool m_running = false;
    quint64 m_dropped = 0;
};
