// Named steps of finishing a recording at which a test kills the program to see what a crash
// there leaves. With VIDORRA_HOLD_AT naming the step, the process stops itself (SIGSTOP) on
// reaching it, so the test's kill lands exactly there; without it nothing happens.
#pragma once

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace nxc {

inline void holdForKillAt(const char *step)
{
    static const char *const wanted = std::getenv("VIDORRA_HOLD_AT");
    if (wanted && std::strcmp(wanted, step) == 0)
        std::raise(SIGSTOP);
}

} // namespace nxc
