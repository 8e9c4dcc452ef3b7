/*
 * Draws BGRA pictures into X windows over a private xcb connection. present() takes the lock, has
 * targetFor() find or build the window's cached Target, and hands the rows to putShared() or
 * putPlain(), which both wait for the server before returning. windowSize() takes the same lock
 * and drops the Target of a window that no longer answers. The private helpers lock nothing
 * themselves, so m_mutex must be held around them, except in the destructor.
 */
#include "platform/XVideoPresenter.h"

#include "platform/X11Connection.h"

#include <QDebug>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstring>
#include <vector>

// What is kept for one window between pictures. segment, memory and size are set together or all
// zero; size is the segment's capacity, which may exceed the current picture.
struct XVideoPresenter::Target {
    uint32_t window = 0;
    uint32_t gc = 0;
    // Copied from the window, since the server refuses a Z-format image of another depth.
    int depth = 24;
    uint32_t segment = 0; // 0: none attached
    uint8_t *memory = nullptr;
    size_t size = 0;
};

XVideoPresenter::XVideoPresenter()
{
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails, so that object must still be
    // disconnected. The null pointer left behind makes the public calls return false.
    if (xcb_connection_has_error(m_connection)) {
        qWarning("Video presenter: no X display");
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    // The reply belongs to the connection's cache and must not be freed.
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
    m_shm = shm && shm->present;
}

XVideoPresenter::~XVideoPresenter()
{
    if (!m_connection)
        return;
    // forget() erases the entry it is given, so begin() moves on until the map is empty.
    while (!m_targets.empty())
        forget(m_targets.begin()->first);
    xcb_disconnect(m_connection);
}

void XVideoPresenter::forget(uint32_t window)
{
    auto found = m_targets.find(window);
    if (found == m_targets.end())
        return;
    Target &target = *found->second;
    if (target.segment)
        xcb_shm_detach(m_connection, target.segment);
    if (target.memory)
        shmdt(target.memory);
    if (target.gc)
        xcb_free_gc(m_connection, target.gc);
    // Nothing here waits for a reply, so without the flush the requests could linger in the output
    // buffer.
    xcb_flush(m_connection);
    // Last, because target refers into this entry.
    m_targets.erase(found);
}

bool XVideoPresenter::windowSize(uint32_t window, int *width, int *height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection)
        return false;
    auto geometry = xcbReply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry) {
        forget(window);
        return false;
    }
    *width = geometry->width;
    *height = geometry->height;
    return true;
}

XVideoPresenter::Target *XVideoPresenter::targetFor(uint32_t window, int width, int height)
{
    // Indexing inserts an empty slot for a new window, hence the erase below when the window does
    // not answer.
    std::unique_ptr<Target> &slot = m_targets[window];
    if (!slot) {
        auto geometry = xcbReply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        if (!geometry) {
            m_targets.erase(window);
            return nullptr;
        }
        slot = std::make_unique<Target>();
        slot->window = window;
        slot->depth = geometry->depth;
        slot->gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, slot->gc, window, 0, nullptr);
    }
    Target &target = *slot;
    const size_t needed = size_t(width) * height * 4;
    // The segment only grows: after 1920x1080 (8,294,400 bytes), a 1280x720 picture (3,686,400)
    // reuses it.
    if (m_shm && needed > target.size) {
        if (target.segment)
            xcb_shm_detach(m_connection, target.segment);
        if (target.memory)
            shmdt(target.memory);
        target.segment = 0;
        target.memory = nullptr;
        target.size = 0;
        const int id = shmget(IPC_PRIVATE, needed, IPC_CREAT | 0600);
        void *memory = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void *>(-1);
        if (memory != reinterpret_cast<void *>(-1)) {
            const uint32_t segment = xcb_generate_id(m_connection);
            // Waits for the server's answer: it may offer the extension yet be unable to attach
            // this memory, and the removal mark below must come after its attach.
            auto error
                = xcbReply(xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, id, 0)));
            if (!error) {
                target.segment = segment;
                target.memory = static_cast<uint8_t *>(memory);
                target.size = needed;
            } else {
                shmdt(memory);
            }
        }
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr); // freed once both sides let go
        if (!target.segment)
            qWarning("Video presenter: no shared memory for %dx%d; pictures go the slow way", width, height);
    }
    return &target;
}

bool XVideoPresenter::present(uint32_t window, const uint8_t *bgra, int width, int height, int stride)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A zero width would also divide by zero in putPlain().
    if (!m_connection || !bgra || width <= 0 || height <= 0)
        return false;
    Target *target = targetFor(window, width, height);
    if (!target)
        return false;
    return target->segment ? putShared(*target, bgra, width, height, stride)
                           : putPlain(*target, bgra, width, height, stride);
}

bool XVideoPresenter::putShared(Target &target, const uint8_t *bgra, int width, int height, int stride)
{
    // Packs the rows, as the request describes an image exactly width pixels wide. With width 100
    // and stride 448, row 2 is read at byte 896 and written at 800.
    for (int y = 0; y < height; ++y)
        std::memcpy(target.memory + size_t(y) * width * 4, bgra + size_t(y) * stride, size_t(width) * 4);
    const uint32_t window = target.window;
    // Checked, so the segment is free again when this returns and the next picture may fill it.
    auto error = xcbReply(xcb_request_check(m_connection,
        xcb_shm_put_image_checked(m_connection, window, target.gc, width, height, 0, 0, width, height, 0, 0,
            target.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, target.segment, 0)));
    return !error;
}

bool XVideoPresenter::putPlain(Target &target, const uint8_t *bgra, int width, int height, int stride)
{
    const uint32_t window = target.window;
    // A request may carry only so much; send bands of rows that fit.
    const uint32_t maxBytes = xcb_get_maximum_request_length(m_connection) * 4 - 64;
    // The limit counts 4-byte units, and 64 bytes are left for the request's header. A limit of
    // 65,535 gives 262,076 bytes, so at width 1920 (7,680 per row) a band has 34 rows; 1080 rows
    // make 31 full bands and one of 26.
    const int rowsPerBand = std::max<int>(1, int(maxBytes / (uint32_t(width) * 4)));
    std::vector<uint8_t> band;
    for (int top = 0; top < height; top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - top);
        band.resize(size_t(rows) * width * 4);
        for (int y = 0; y < rows; ++y)
            std::memcpy(band.data() + size_t(y) * width * 4, bgra + size_t(top + y) * stride, size_t(width) * 4);
        // xcb keeps no pointer to the data after the call, so band can be refilled at once.
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, target.gc, width, rows, 0, top, 0, target.depth,
            uint32_t(band.size()), band.data());
    }
    // A round trip, so that pictures never pile up in the connection faster than the server draws.
    return xcbReply(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)) != nullptr;
}
