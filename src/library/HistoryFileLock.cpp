/*
 * Counts the holders of each file per thread, so that only a thread's first holder goes to the
 * lock file and nested ones merely raise the count.
 */
#include "library/HistoryFileLock.h"

#include "app/base/Log.h"
#include "platform/LockFile.h"

#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The files whose lock this thread holds, with how many holders of each are alive.
QHash<QString, int> &locksOfThisThread()
{
    // One table per thread, so it needs no mutex, and another thread's holder still goes to the
    // lock file.
    thread_local QHash<QString, int> held;
    return held;
}

} // namespace

HistoryFileLock::HistoryFileLock(const QString &path, int waitMs)
    : m_key(QFileInfo(path).absoluteFilePath())
{
    int &holders = locksOfThisThread()[m_key];
    // A nested holder keeps m_fd at -1, so its end closes nothing.
    if (holders++ > 0) {
        m_held = true;
        return;
    }
    const QString lockPath = path + QStringLiteral(".lock");
    const LockFile lock = takeLockFile(lockPath, waitMs);
    m_fd = lock.fd;
    m_held = m_fd >= 0;
    if (!m_held)
        writeLog("[UI] %s could not be locked (%s); %s is written without its lock", lockPath.toUtf8().constData(),
            lock.error == EWOULDBLOCK ? "another copy of the program holds it" : std::strerror(lock.error),
            path.toUtf8().constData());
}

HistoryFileLock::~HistoryFileLock()
{
    QHash<QString, int> &held = locksOfThisThread();
    // Removed at zero, so the next holder goes to the lock file again.
    if (--held[m_key] <= 0)
        held.remove(m_key);
    if (m_fd >= 0)
        ::close(m_fd); // lets the lock go
}
