// The speaker end of a pipe sink: reads the sink's output out of its pipe at the real rate, as a
// sound card would take it, so the sink renders ahead by what the pipe holds. At growAt seconds it
// lets the pipe hold kLargePipe instead of kSmallPipe, and notes how full the pipe was just before
// and well after.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace audiotest {

constexpr int kBytesPerSecond = 44100 * 2 * 4; // the sink's float stereo
constexpr int kSmallPipe = 8192;
constexpr int kLargePipe = 131072;

class PipeSpeaker {
public:
    explicit PipeSpeaker(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd >= 0)
            m_sizeSet = ::fcntl(m_fd, F_SETPIPE_SZ, kSmallPipe) >= kSmallPipe;
    }
    ~PipeSpeaker()
    {
        stop();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0 && m_sizeSet; }

    void start(double growAt)
    {
        m_thread = std::thread([this, growAt] { run(growAt); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool grew() const { return m_grew; }
    int fillBefore() const { return m_fillBefore; }
    int fillAfter() const { return m_fillAfter; }

private:
    static int fill(int fd)
    {
        int bytes = 0;
        return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    void run(double growAt)
    {
        QElapsedTimer clock;
        clock.start();
        std::vector<char> buffer(65536);
        int64_t taken = 0;
        while (!m_stop) {
            const int64_t due = clock.nsecsElapsed() / 1000 * kBytesPerSecond / 1000000 / 8 * 8;
            while (taken < due) {
                const ssize_t got = ::read(m_fd, buffer.data(), size_t(std::min<int64_t>(due - taken, 65536)));
                if (got <= 0)
                    break;
                taken += got;
            }
            const double seconds = clock.elapsed() / 1000.0;
            if (!m_grew && seconds >= growAt) {
                m_fillBefore = fill(m_fd);
                m_grew = ::fcntl(m_fd, F_SETPIPE_SZ, kLargePipe) >= kLargePipe;
            }
            if (m_grew && seconds < growAt + 3)
                m_fillAfter = fill(m_fd);
            QThread::usleep(5000);
        }
    }

    const int m_fd;
    bool m_sizeSet = false;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_grew { false };
    std::atomic<int> m_fillBefore { -1 };
    std::atomic<int> m_fillAfter { -1 };
};

} // namespace audiotest
