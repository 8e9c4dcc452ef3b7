#include "platform/EndSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kEndSignals[] = { SIGTERM, SIGINT, SIGHUP };
// Read end and write end of the pipe; one watcher per process.
int g_pipe[2] = { -1, -1 };

// What the handler passes on: the signal and the process that sent it (0 for the kernel or a
// terminal). One write of a few bytes into a pipe is atomic, so records never mix.
struct EndSignal {
    int number;
    pid_t sender;
};

void onEndSignal(int sig, siginfo_t *info, void *)
{
    const int saved = errno;
    // Sent by a process (kill, sigqueue, tgkill) when the code is not above zero.
    const EndSignal record { sig, info && info->si_code <= 0 ? info->si_pid : 0 };
    // The pipe is non-blocking: should it ever be full, the signals already in it do the job.
    (void)!write(g_pipe[1], &record, sizeof(record));
    errno = saved;
}

void restoreDefaults()
{
    for (int sig : kEndSignals)
        signal(sig, SIG_DFL);
}

} // namespace

EndSignalWatcher::EndSignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("End signals: cannot watch them (%s)", g_pipe[0] >= 0 ? "already watched" : strerror(errno));
        return;
    }
    struct sigaction action { };
    action.sa_sigaction = onEndSignal;
    // A second signal of the same kind ends the process at once, should the orderly end hang.
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndSignals) {
        if (sigaction(sig, &action, nullptr) != 0) {
            qWarning("End signals: cannot handle signal %d (%s)", sig, strerror(errno));
            restoreDefaults();
            return;
        }
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignalWatcher::readSignals);
}

EndSignalWatcher::~EndSignalWatcher()
{
    if (!m_notifier)
        return;
    restoreDefaults();
    // Its own teardown step, not left to the parent: the notifier must be gone before the pipe
    // it watches is closed.
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndSignalWatcher::readSignals()
{
    EndSignal records[16];
    ssize_t count;
    while ((count = read(g_pipe[0], records, sizeof(records))) > 0)
        for (ssize_t i = 0; i < count / ssize_t(sizeof(EndSignal)); ++i)
            emit endRequested(records[i].number, qint64(records[i].sender));
}
