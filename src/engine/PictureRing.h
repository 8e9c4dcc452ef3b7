// The queue of pictures between a recorder's pushes and its video thread, with no lock shared
// between them: one thread at a time puts (the pushes serialise themselves), the video thread
// alone takes, and a semaphore wakes it. Each place owns a pooled buffer, filled when the ring
// starts, so a copied picture needs neither memory nor bookkeeping on the pushing thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <semaphore.h>

namespace nxc {

struct PictureItem {
    int64_t index = 0; // output frame slot
    int64_t time = 0; // recorded time of the picture
    int width = 0;
    int height = 0;
    uint8_t *data = nullptr; // null: the slot repeats the last picture
    int stride = 0;
    void (*release)(void *) = nullptr; // the owner of lent data, which gets it back when done
    void *owner = nullptr;
};

// Not copyable (its counters are atomics).
class PictureRing {
public:
    PictureRing();
    ~PictureRing();

    // Empty, with places for that many pictures of bufferBytes each.
    void start(size_t places, size_t bufferBytes);
    // Hands every picture still queued back to its owner. The buffers stay for the next start of
    // the same size (the ring's owner frees them with the ring).
    void clear();
    // As clear, and the buffers go too: the ring's owner will not start it again.
    void release();

    // Putting side. The free place to fill, or null when the ring is full; put() queues it.
    PictureItem *freePlace();
    // The pool's buffer of the place freePlace() gave.
    std::vector<uint8_t> &freeBuffer();
    void put();

    // Taking side. The oldest picture, waiting for one; null once ended and empty. done() frees
    // its place after handing lent pixels back.
    PictureItem *take();
    void done();
    // No more pictures will come: take() returns null when the ring is empty.
    void end();

    // Pictures queued or being taken, and whether another fits.
    size_t waiting() const { return m_put.load() - m_taken.load(); }
    bool hasRoom() const { return waiting() < m_items.size(); }

private:
    static void giveBack(PictureItem &item);

    std::vector<PictureItem> m_items;
    std::vector<std::vector<uint8_t>> m_buffers;
    std::atomic<size_t> m_put { 0 }; // pictures queued so far
    std::atomic<size_t> m_taken { 0 }; // places freed so far
    std::atomic<bool> m_ended { false };
    sem_t m_queued;
};

} // namespace nxc
