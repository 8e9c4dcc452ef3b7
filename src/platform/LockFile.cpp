#include "platform/LockFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A lock worth waiting for is held briefly (while a small file is read and written back): asked
// for this often, it is taken soon after it is let go.
constexpr unsigned long kLockRetryMs = 5;

} // namespace

LockFile takeLockFile(const QString &path, int waitMs)
{
    LockFile lock;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        lock.error = errno;
        return lock;
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.fd = fd;
            return lock;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || deadline.hasExpired()) {
            ::close(fd);
            lock.error = error;
            return lock;
        }
        QThread::msleep(kLockRetryMs);
    }
}
