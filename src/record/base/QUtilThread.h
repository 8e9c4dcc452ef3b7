// A second base for objects that run one body on a thread of their own and stop it through an event.
#pragma once

#include "record/base/CPTEvent.h"

#include <thread>

class QUtilThread {
public:
    QUtilThread() = default;
    // Signals the stop event and waits for the thread. A derived class whose run uses its own
    // members calls stopThread() in its own destructor, before those members are gone.
    virtual ~QUtilThread();
    QUtilThread(const QUtilThread &) = delete;
    QUtilThread &operator=(const QUtilThread &) = delete;

    // Stops and waits for the previous thread, then starts run() on a new one. False (with a log
    // line) when the system refuses a new thread.
    bool start();
    bool isRunning() const { return m_thread.joinable(); }

protected:
    virtual void run() = 0;

    // Signals the stop event and waits, without a time limit, until run() has returned.
    void stopThread();
    CPTEvent &stopEvent() { return m_stopEvent; }

private:
    CPTEvent m_stopEvent;
    std::thread m_thread;
};
