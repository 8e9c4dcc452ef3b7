// Named steps of finishing a recording at which a test kills or holds the program to see what a
// crash or a slow disk there leaves. With VIDORRA_HOLD_AT naming the step, the process stops itself (SIGSTOP) on
// reaching it, so the test's kill lands exactly there; without it nothing happens.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace nxc {

inline void holdForKillAt(const char *step)
{
    static const char *const wanted = std::getenv("VIDORRA_HOLD_AT");
    if (wanted && std::strcmp(wanted, step) == 0)
        std::raise(SIGSTOP);
}

// With the variable naming a file, the step waits for as long as that file is there, so that a
// test can hold the program at a step (a file's finishing, or its writes, as a disk that stops
// answering holds them) for as long as it likes and let it go by removing the file; without it
// nothing happens.
inline void holdWhileTold(const char *variable)
{
    const char *flag = std::getenv(variable);
    struct stat file = {};
    while (flag && *flag && ::stat(flag, &file) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace nxc
