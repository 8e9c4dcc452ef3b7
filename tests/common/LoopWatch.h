// How long the GUI thread is held: the longest time between two turns of the event loop while a
// 1 ms timer watches it, for tests and benchmarks of what must not wait on that thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <utility>

// The longest time between two turns of the event loop while it is watched; take() gives the
// longest since the last take and starts again.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { note(); });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start(1);
    }
    double take()
    {
        note();
        return std::exchange(m_longest, 0.0);
    }
    double stop()
    {
        m_timer.stop();
        return take();
    }

private:
    void note()
    {
        m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};
