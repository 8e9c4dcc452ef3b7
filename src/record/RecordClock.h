// The clock a recording keeps time by: the engine stamps its frames by it and the click effects
// play by it. Empty, it is the program's steady clock (the engine's own, clockMicroseconds).
#pragma once

#include "app/base/GlobalHelpers.h"
#include "engine/nxc_types.h"

#include <cstdint>

struct RecordClock {
    nxc_clock_function read = nullptr;
    void *user = nullptr;

    int64_t now() const { return read ? read(user) : clockMicroseconds(); }
};
