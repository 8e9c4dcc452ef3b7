#include "schedule/QPauseTimer.h"

QPauseTimer::QPauseTimer(QObject *parent)
    : QTimer(parent)
{
    // Connected first, so the full period is back before any other slot sees the timeout.
    connect(this, &QTimer::timeout, this, &QPauseTimer::OnTimeout);
}

void QPauseTimer::setPeriod(int ms)
{
    m_period = ms;
    m_runningRemainder = false;
    setInterval(ms);
}

void QPauseTimer::pause()
{
    // A timer that is not running keeps its interval: pausing twice (a cut while paused) must
    // not lose what is left of the period.
    if (!isActive())
        return;
    const int remaining = remainingTime();
    if (!m_runningRemainder) {
        m_period = interval();
        m_runningRemainder = true;
    }
    stop();
    // A period due this instant still ends after the resume.
    setInterval(qMax(1, remaining));
}

void QPauseTimer::resume()
{
    if (interval() > 0)
        start();
}

void QPauseTimer::OnTimeout()
{
    if (!m_runningRemainder)
        return;
    m_runningRemainder = false;
    // Restarts the running timer with the full period, counted from this timeout.
    setInterval(m_period);
}
