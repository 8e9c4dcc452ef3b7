#include "engine/PictureRing.h"

#include <algorithm>
#include <cerrno>

namespace nxc {

PictureRing::PictureRing()
{
    sem_init(&m_queued, 0, 0);
}

PictureRing::~PictureRing()
{
    clear();
    sem_destroy(&m_queued);
}

void PictureRing::start(size_t places, size_t bufferBytes)
{
    clear();
    m_items.assign(places, PictureItem {});
    // Filled now, so a push never waits for memory to be mapped. The pool of the last recording is
    // taken again when it fits: mapping and filling a 1080p pool takes from a tenth of a second to
    // more than a second on a busy machine, and a split of a recording waits for it with no
    // picture taken meanwhile.
    const bool fits = m_buffers.size() == places
        && std::all_of(m_buffers.begin(), m_buffers.end(),
            [bufferBytes](const std::vector<uint8_t> &buffer) { return buffer.size() == bufferBytes; });
    if (!fits) {
        m_buffers.clear();
        m_buffers.assign(places, std::vector<uint8_t>(bufferBytes));
    }
    m_ended = false;
}

void PictureRing::clear()
{
    while (m_taken.load() < m_put.load()) {
        giveBack(m_items[m_taken % m_items.size()]);
        ++m_taken;
    }
    while (sem_trywait(&m_queued) == 0) { }
    m_put = m_taken = 0;
    m_items.clear();
}

void PictureRing::release()
{
    clear();
    m_buffers.clear();
    m_buffers.shrink_to_fit();
}

PictureItem *PictureRing::freePlace()
{
    const size_t put = m_put.load(std::memory_order_relaxed);
    if (m_items.empty() || put - m_taken.load(std::memory_order_acquire) >= m_items.size())
        return nullptr;
    PictureItem &item = m_items[put % m_items.size()];
    item = PictureItem {};
    return &item;
}

std::vector<uint8_t> &PictureRing::freeBuffer()
{
    return m_buffers[m_put.load(std::memory_order_relaxed) % m_buffers.size()];
}

void PictureRing::put()
{
    m_put.fetch_add(1, std::memory_order_release);
    sem_post(&m_queued);
}

// Every put posts once and the end once more, so each wake-up has a picture or the end behind it.
PictureItem *PictureRing::take()
{
    for (;;) {
        while (sem_wait(&m_queued) != 0 && errno == EINTR) { }
        const size_t taken = m_taken.load(std::memory_order_relaxed);
        if (taken < m_put.load(std::memory_order_acquire))
            return &m_items[taken % m_items.size()];
        if (m_ended.load(std::memory_order_acquire))
            return nullptr;
    }
}

void PictureRing::done()
{
    giveBack(m_items[m_taken.load(std::memory_order_relaxed) % m_items.size()]);
    m_taken.fetch_add(1, std::memory_order_release);
}

void PictureRing::end()
{
    m_ended.store(true, std::memory_order_release);
    sem_post(&m_queued);
}

void PictureRing::giveBack(PictureItem &item)
{
    if (item.release)
        item.release(item.owner);
    item.release = nullptr;
}

} // namespace nxc
