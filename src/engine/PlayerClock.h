// The player's master clock: a media time that runs with the monotonic clock while playing. The
// sound thread sets it from what the audio sink has really played; without sound it runs alone.
#pragma once

#include "engine/Handles.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace nxc {

class PlayerClock {
public:
    int64_t now() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return currentLocked();
    }
    void set(int64_t mediaTime)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_base = mediaTime;
        m_since = monotonicMicroseconds();
    }
    void setRunning(bool running)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_base = currentLocked();
        m_since = monotonicMicroseconds();
        m_running = running;
    }
    bool running() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }
    // The clock never passes this time: sound not yet written cannot have been heard, so a sink
    // that stalls holds the pictures too. No limit with kNoCeiling.
    static constexpr int64_t kNoCeiling = INT64_MAX;
    void setCeiling(int64_t ceiling)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t current = currentLocked();
        m_ceiling = ceiling;
        // Held at the ceiling while it lay there, the clock runs on from that point.
        if (current >= ceiling || m_base > ceiling) {
            m_base = std::min(current, ceiling);
            m_since = monotonicMicroseconds();
        }
    }

private:
    int64_t currentLocked() const
    {
        const int64_t running = m_running ? m_base + (monotonicMicroseconds() - m_since) : m_base;
        return std::min(running, m_ceiling);
    }

    mutable std::mutex m_mutex;
    bool m_running = false;
    int64_t m_base = 0;
    int64_t m_since = 0;
    int64_t m_ceiling = kNoCeiling;
};

} // namespace nxc
