/*
 * Runs each queued picture through the overridable processItem() and emits it only when that
 * returns true, as the base version does.
 */
#include "record/QueueProcessThread.h"

QueueProcessThread::QueueProcessThread(QObject *parent)
    : FrameQueueStage<QImage>(parent)
{
}

QueueProcessThread::~QueueProcessThread()
{
    stopProcessing();
}

void QueueProcessThread::process(QImage &image)
{
    if (processItem(image))
        emit emitProcessFinish(image);
}

bool QueueProcessThread::processItem(QImage &)
{
    return true;
}
