// A lock that a process holds on a file for as long as it keeps the file open: the kernel's lock
// (flock), not a process id written in the file, so it goes with its holder however the holder
// ends, and a file left by a killed process never stands in the way. The programs the holder
// starts do not inherit it.
#pragma once

#include <QString>

// What takeLockFile gives: the open descriptor that holds the lock (closing it lets the lock go),
// or -1 and why, an errno value (EWOULDBLOCK: another process holds the lock).
struct LockFile {
    int fd = -1;
    int error = 0;
};

// Opens the file at path, made with mode 0600 when missing and never through a link, and takes
// its lock; while another process holds it, tries again until waitMs have passed.
LockFile takeLockFile(const QString &path, int waitMs = 0);
