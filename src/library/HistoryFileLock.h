// One writer at a time for a file in the library's form ("RecordHistory.xml", the list of pending
// recordings), across the copies of the program that share one home and the threads of each.
#pragma once

#include <QString>

// Held from its making to its end: the kernel's lock (see takeLockFile) on "<path>.lock" beside
// the file, which the atomic replace of the file leaves alone. A copy killed while it holds it
// lets it go with its death, so no lock left behind stands in anyone's way; one that is stopped
// or hung while holding it is waited for waitMs at most, after which the write goes ahead without
// the lock (with a log line), as a write held up for ever would lose more. A thread that holds the
// lock of a file already takes it again at once: a load, change and save made as one locked step
// may call steps that lock for themselves.
class HistoryFileLock {
public:
    // A few milliseconds is what the holder takes, a long library's save on a busy machine a
    // second or two: past this the holder is taken for stopped.
    static constexpr int kWaitMs = 5000;

    explicit HistoryFileLock(const QString &path, int waitMs = kWaitMs);
    ~HistoryFileLock();
    HistoryFileLock(const HistoryFileLock &) = delete;
    HistoryFileLock &operator=(const HistoryFileLock &) = delete;

    // Whether this thread holds the lock now (false: the wait ran out, or the lock file could not
    // be made, and the log says so).
    bool held() const { return m_held; }

private:
    QString m_key;
    int m_fd = -1;
    bool m_held = false;
};
