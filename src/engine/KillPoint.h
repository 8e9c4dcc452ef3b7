// Named steps of finishing a recording at which a test kills the program to see what a crash
// there leaves. With VIDORRA_HOLD_AT naming the step, the process stops itself (SIGSTOP) on
// reaching it, so the test's kill lands exactly there; without it nothing happens.
// A test holds the recording's writes the same way, as a disk that stops answering holds them.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace nxc {

inline void holdForKillAt(const char *step)
{
    static const char *const wanted = std::getenv("VIDORRA_HOLD_AT");
    if (wanted && std::strcmp(wanted, step) == 0)
        std::raise(SIGSTOP);
}

// With the variable named by variable set to a file's path, the calling thread waits here for as
// long as that file exists, as a write to a share that does not answer waits (tests only).
inline void holdWhileNamedFileExists(const char *variable)
{
    const char *flag = std::getenv(variable);
    if (!flag || !*flag)
        return;
    struct stat seen;
    while (::stat(flag, &seen) == 0)
        ::usleep(20000);
}

} // namespace nxc
