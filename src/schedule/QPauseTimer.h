// A repeating timer that can be paused and resumed. After a pause it runs what was left of its
// period once, then full periods again.
#pragma once

#include <QTimer>

class QPauseTimer : public QTimer {
    Q_OBJECT
public:
    explicit QPauseTimer(QObject *parent = nullptr);

    // The full period; ends any remainder left by a pause.
    void setPeriod(int ms);

public slots:
    // Stops a running timer and makes what is left of the current period its interval.
    void pause();
    // Starts the timer when its interval is positive.
    void resume();

private slots:
    void OnTimeout();

private:
    int m_period = 0;
    bool m_runningRemainder = false;
};
