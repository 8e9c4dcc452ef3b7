// The player's master clock: a media time that runs with the monotonic clock while playing. The
// sound thread sets it from what the audio sink has really played; without sound it runs alone.
#pragma once

#include "engine/Handles.h"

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

private:
    int64_t currentLocked() const { return m_running ? m_base + (monotonicMicroseconds() - m_since) : m_base; }

    mutable std::mutex m_mutex;
    bool m_running = false;
    int64_t m_base = 0;
    int64_t m_since = 0;
};

} // namespace nxc
