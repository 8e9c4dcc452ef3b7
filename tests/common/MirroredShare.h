// A folder mirrored through the project's FUSE helper (tests/common/stallfs.c), as a network share
// is: its daemon can be stopped (SIGSTOP) as a share whose server is gone, and its writes can be
// throttled to a slow network's rate. Unmounted when it goes.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace testsupport {

// Whether a FUSE file system (the mirror, sshfs) is mounted at mountPoint.
inline bool isFuseMountedAt(const QString &mountPoint)
{
    QFile mounts(QStringLiteral("/proc/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = " " + QDir(mountPoint).canonicalPath().toUtf8() + " fuse";
    return mounts.readAll().contains(wanted);
}

class MirroredShare {
public:
    ~MirroredShare() { unmount(); }

    // Mirrors source at mountPoint (both made when missing), its writes at writeRate bytes a
    // second (0: as fast as the disk), with the helper's further options (as --stop-on-open).
    // False, with the reason in *why, when it cannot mount here.
    bool mount(const QString &source, const QString &mountPoint, qint64 writeRate, QString *why,
        const QStringList &options = {})
    {
        unmount();
        const QString helper = QStringLiteral(VIDORRA_TEST_BIN_DIR "/stallfs");
        if (!QFileInfo(helper).isExecutable()) {
            *why = QStringLiteral("the FUSE helper was not built (libfuse3 is not installed)");
            return false;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            *why = QStringLiteral("this machine has no /dev/fuse");
            return false;
        }
        QDir().mkpath(source);
        QDir().mkpath(mountPoint);
        m_mountPoint = mountPoint;
        QStringList arguments;
        if (writeRate > 0)
            arguments << QStringLiteral("--write-rate") << QString::number(writeRate);
        arguments << options;
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        m_daemon->start(helper, arguments << source << mountPoint);
        QElapsedTimer waited;
        waited.start();
        while (!isMounted() && m_daemon->state() != QProcess::NotRunning && waited.elapsed() < 10000)
            QTest::qWait(50);
        if (isMounted())
            return true;
        m_daemon->waitForFinished(1000);
        *why = QStringLiteral("FUSE cannot mount here: %1").arg(QString::fromLocal8Bit(m_daemon->readAll()).trimmed());
        m_daemon->kill();
        m_daemon->waitForFinished(5000);
        m_daemon.reset();
        return false;
    }

    // Lets the daemon go on (a stopped one too) and unmounts.
    void unmount()
    {
        if (!m_daemon)
            return;
        ::kill(pid_t(m_daemon->processId()), SIGCONT);
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(10000)) {
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint });
            m_daemon->kill();
            m_daemon->waitForFinished(5000);
        }
        m_daemon.reset();
    }

    bool isUp() const { return m_daemon != nullptr; }
    // The daemon's process, for a test that stops it.
    pid_t daemon() const { return m_daemon ? pid_t(m_daemon->processId()) : 0; }

    bool isMounted() const { return isFuseMountedAt(m_mountPoint); }

private:
    std::unique_ptr<QProcess> m_daemon;
    QString m_mountPoint;
};

// The share's daemon stopped from its making (or stopping itself on an open, --stop-on-open, when
// stopNow is false) until resume(), or at the latest until its bound has passed: a test whose GUI
// thread is held by the stopped share (the fault it looks for) is let go by a thread of its own, and
// reports the wait rather than hanging.
class StoppedShare {
public:
    StoppedShare(pid_t daemon, std::chrono::milliseconds bound, bool stopNow = true)
        : m_daemon(daemon)
    {
        if (stopNow)
            ::kill(m_daemon, SIGSTOP);
        m_resumer = std::thread([this, bound] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_woken.wait_for(lock, bound, [this] { return m_resumed; });
            ::kill(m_daemon, SIGCONT);
        });
    }
    ~StoppedShare() { resume(); }
    void resume()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resumed = true;
        }
        m_woken.notify_all();
        if (m_resumer.joinable())
            m_resumer.join();
    }

private:
    pid_t m_daemon;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_resumed = false;
    std::thread m_resumer;
};

} // namespace testsupport
