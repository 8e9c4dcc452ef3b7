#include "record/QueueProcessThread.h"

#include <QMutexLocker>

QueueProcessThread::QueueProcessThread(QObject *parent)
    : QThread(parent)
{
}

QueueProcessThread::~QueueProcessThread()
{
    stopProcessing();
}

void QueueProcessThread::pushImage(const QImage &image)
{
    // The worker takes from the list while producers push: the count is read under the lock too.
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.size() < m_capacity)
        m_queue.append(image);
}

int QueueProcessThread::queuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.size();
}

void QueueProcessThread::startProcessing()
{
    if (!m_stop)
        return;
    {
        QMutexLocker lock(&m_queueMutex);
        m_queue.clear();
    }
    m_stop = false;
    start(QThread::InheritPriority);
}

void QueueProcessThread::stopProcessing()
{
    if (m_stop)
        return;
    m_stop = true;
    wait();
}

void QueueProcessThread::run()
{
    while (!m_stop) {
        QImage image;
        if (!takeFirst(&image)) {
            msleep(kFrameQueueIdleMs);
            continue;
        }
        if (processItem(image))
            emit emitProcessFinish(image);
    }
}

bool QueueProcessThread::takeFirst(QImage *image)
{
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.isEmpty())
        return false;
    *image = m_queue.takeFirst();
    return true;
}

bool QueueProcessThread::processItem(QImage &)
{
    return true;
}
