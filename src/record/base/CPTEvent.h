// A manual-reset event: once set it stays set, waking every waiter, until reset.
#pragma once

#include <condition_variable>
#include <mutex>

class CPTEvent {
public:
    CPTEvent() = default;
    CPTEvent(const CPTEvent &) = delete;
    CPTEvent &operator=(const CPTEvent &) = delete;

    bool set();
    bool reset();
    // Waits without a time limit; true once the event is set.
    bool wait();
    // Waits at most timeoutMs milliseconds; true when the event is set.
    bool wait(int timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled = false;
};
