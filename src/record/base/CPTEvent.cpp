/*
 * Keeps one flag under a mutex and pairs it with a condition variable, so a set that comes before
 * the wait still lets the waiter through.
 */
#include "record/base/CPTEvent.h"

#include <chrono>

bool CPTEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    // Notified after the lock is released, so woken waiters don't block on it.
    m_changed.notify_all();
    return true;
}

bool CPTEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
    return true;
}

bool CPTEvent::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_signalled; });
    return true;
}

bool CPTEvent::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
}
