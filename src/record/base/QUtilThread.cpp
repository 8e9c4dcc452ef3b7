/*
 * Runs the derived class's run() on a std::thread; start() joins the previous thread before
 * resetting the stop event, so that thread cannot miss its stop request.
 */
#include "record/base/QUtilThread.h"

#include "app/base/Log.h"

#include <system_error>

QUtilThread::~QUtilThread()
{
    stopThread();
}

bool QUtilThread::start()
{
    stopThread();
    m_stopEvent.reset();
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &error) {
        writeLog("Starting a thread failed: %s", error.what());
        return false;
    }
    return true;
}

void QUtilThread::stopThread()
{
    m_stopEvent.set();
    if (m_thread.joinable())
        m_thread.join();
}
