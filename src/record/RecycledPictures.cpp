#include "record/RecycledPictures.h"

#include "engine/Guarded.h"

#include <atomic>
#include <vector>

namespace {

struct Memory {
    std::unique_ptr<uchar[]> bytes;
    size_t size = 0;
};

} // namespace

struct RecycledPictures::Keeper {
    explicit Keeper(int keep)
        : keep(size_t(keep))
    {
    }
    const size_t keep;
    Guarded<std::vector<Memory>> free;
};

namespace {

// What a picture's last copy hands back, with the keeper it goes to (which may outlive the
// RecycledPictures that made it).
struct HandBack {
    std::shared_ptr<RecycledPictures::Keeper> keeper;
    Memory memory;
    // Set once the picture leaves take. Its last copy usually reaches another thread through Qt's
    // event queue, whose lock the thread sanitizer cannot see; this flag carries the same order
    // in a form it checks.
    std::atomic<bool> out { false };
};

void handBack(void *info)
{
    std::unique_ptr<HandBack> back(static_cast<HandBack *>(info));
    (void)back->out.load(std::memory_order_acquire);
    const auto free = back->keeper->free.lock();
    if (free->size() < back->keeper->keep)
        free->push_back(std::move(back->memory));
}

} // namespace

RecycledPictures::RecycledPictures(int keep)
    : m_keeper(std::make_shared<Keeper>(keep))
{
}

RecycledPictures::~RecycledPictures() = default;

QImage RecycledPictures::take(const QSize &size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage();
    const int stride = size.width() * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    auto back = std::make_unique<HandBack>();
    back->keeper = m_keeper;
    {
        const auto free = m_keeper->free.lock();
        for (auto it = free->begin(); it != free->end(); ++it) {
            if (it->size == bytes) {
                back->memory = std::move(*it);
                free->erase(it);
                break;
            }
        }
        // Memory of other sizes is of a format that is no longer made.
        if (!back->memory.bytes)
            free->clear();
    }
    if (!back->memory.bytes) {
        back->memory.bytes.reset(new (std::nothrow) uchar[bytes]);
        back->memory.size = bytes;
        if (!back->memory.bytes)
            return QImage();
    }
    uchar *data = back->memory.bytes.get();
    QImage picture(data, size.width(), size.height(), stride, format, handBack, back.get());
    if (picture.isNull())
        return picture;
    back->out.store(true, std::memory_order_release);
    back.release(); // the picture's last copy hands it back
    return picture;
}

int RecycledPictures::freeCount() const
{
    return int(m_keeper->free.lock()->size());
}
