// A busy loop on every processor for as long as the object lives, each a process of its own that
// runs below the program in the scheduler's favour, as a build or a batch job beside it would.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <memory>
#include <vector>

namespace testsupport {

class BusyLoops {
public:
    // How far below the program the loops run, in nice steps.
    static constexpr int kNice = 10;

    BusyLoops()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("nice"),
                { QStringLiteral("-n"), QString::number(kNice), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("while :; do :; done") });
            if (loop->waitForStarted(5000))
                m_loops.push_back(std::move(loop));
        }
    }
    ~BusyLoops()
    {
        for (auto &loop : m_loops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

    int count() const { return int(m_loops.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

// How long a thread has waited for a processor while ready to run, in milliseconds, read from its
// schedstat file: the kernel's account, which a thread asleep on a lock or a timer does not add to.
// Tells a thread that a busy machine held back from one that waited for another.
inline double readyWaitMsIn(const QString &schedstatPath)
{
    QFile schedstat(schedstatPath);
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    // Time on a processor, time waiting for one (nanoseconds), time slices.
    return schedstat.readAll().split(' ').value(1).toDouble() / 1e6;
}

// The same for this process's threads of that name, added up.
inline double readyWaitMs(const QByteArray &threadName)
{
    double waited = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == threadName)
            waited += readyWaitMsIn(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
    }
    return waited;
}

// The same for the calling thread.
inline double ownReadyWaitMs()
{
    return readyWaitMsIn(QStringLiteral("/proc/thread-self/schedstat"));
}

} // namespace testsupport
