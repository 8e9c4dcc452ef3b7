// Puts the media engine's pictures into X windows: each picture goes through a shared-memory
// segment kept per window (MIT-SHM), or through plain PutImage requests when the server has no
// shared memory. Called from the engine's video threads; one connection of its own, one lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

struct xcb_connection_t;

class XVideoPresenter {
public:
    XVideoPresenter();
    ~XVideoPresenter();
    XVideoPresenter(const XVideoPresenter &) = delete;
    XVideoPresenter &operator=(const XVideoPresenter &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // False when the window is gone.
    bool windowSize(uint32_t window, int *width, int *height);
    // BGRA pixels, alpha opaque, at the window's size; false when the server refused them.
    bool present(uint32_t window, const uint8_t *bgra, int width, int height, int stride);

private:
    struct Target;
    Target *targetFor(uint32_t window, int width, int height);
    bool putShared(Target &target, const uint8_t *bgra, int width, int height, int stride);
    bool putPlain(Target &target, const uint8_t *bgra, int width, int height, int stride);
    void forget(uint32_t window);

    std::mutex m_mutex;
    xcb_connection_t *m_connection = nullptr;
    bool m_shm = false;
    std::map<uint32_t, std::unique_ptr<Target>> m_targets;
};
