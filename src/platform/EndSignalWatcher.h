// The signals by which the system asks the program to end: SIGTERM (log-out, shut-down, kill),
// SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal went away). Their handler only writes
// the signal's number into a pipe; a socket notifier reads it on the GUI thread, so the program
// ends in its own event loop, with everything a normal exit does.
#pragma once

#include <QObject>

class QSocketNotifier;

class EndSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit EndSignalWatcher(QObject *parent = nullptr);
    // Puts the signals back to their default action.
    ~EndSignalWatcher() override;

signals:
    // On the thread that made the watcher; once per signal that arrived. sender is the process
    // that sent it (kill, a session manager), 0 when the kernel or the terminal did.
    void endRequested(int signalNumber, qint64 sender);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
