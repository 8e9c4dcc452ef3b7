#include "engine/WriteBehind.h"

#include "engine/KillPoint.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace nxc {

namespace {

// A wait that ends when its predicate holds, however long the disk takes.
constexpr std::chrono::hours kUntilAnswered { 24 * 365 };

} // namespace

WriteBehind::WriteBehind(std::string path, FailureHandler failed)
    : m_path(std::move(path))
    , m_failed(std::move(failed))
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferBytes));
    m_context
        = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &WriteBehind::writePacket, &WriteBehind::seek);
    m_thread = std::thread(&WriteBehind::run, this);
}

WriteBehind::~WriteBehind()
{
    close();
}

int WriteBehind::writePacket(void *opaque, uint8_t *bytes, int size)
{
    return static_cast<WriteBehind *>(opaque)->append(bytes, size);
}

int64_t WriteBehind::seek(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<WriteBehind *>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return self->m_size;
    case SEEK_SET:
        self->m_position = offset;
        break;
    case SEEK_CUR:
        self->m_position += offset;
        break;
    case SEEK_END:
        self->m_position = self->m_size + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    return self->m_position;
}

int WriteBehind::append(const uint8_t *bytes, int size)
{
    Chunk chunk;
    chunk.offset = m_position;
    chunk.bytes.assign(bytes, bytes + size);
    {
        // Past the bound the muxer waits for the disk, as it would without this writer.
        auto state = m_state.lockAfterWait(m_changed, kUntilAnswered,
            [](const State &state) { return state.error != 0 || state.heldBytes < kHeldBytes; });
        if (state->error != 0)
            return AVERROR(state->error);
        state->heldBytes += chunk.bytes.size();
        state->chunks.push_back(std::move(chunk));
    }
    m_changed.notify_all();
    m_position += size;
    m_size = std::max(m_size, m_position);
    return size;
}

int WriteBehind::waitForFile(std::chrono::milliseconds timeout)
{
    const auto made = [](const State &state) { return state.file != 0; };
    if (timeout.count() < 0)
        return m_state.lockAfterWait(m_changed, kUntilAnswered, made)->file;
    return m_state.lockAfterWait(m_changed, timeout, made)->file;
}

bool WriteBehind::allWritten(const State &state)
{
    return state.error != 0 || (state.chunks.empty() && !state.writing);
}

void WriteBehind::waitWritten()
{
    m_state.wait(m_changed, allWritten);
}

bool WriteBehind::waitWritten(std::chrono::milliseconds timeout)
{
    return m_state.waitFor(m_changed, timeout, allWritten);
}

void WriteBehind::markWholeEnd(int64_t position)
{
    Chunk mark;
    mark.offset = position;
    mark.wholeEnd = true;
    m_state.lock()->chunks.push_back(std::move(mark));
    m_changed.notify_all();
}

int64_t WriteBehind::wholeEndWritten() const
{
    return m_state.lock()->wholeEnd;
}

bool WriteBehind::fileMade() const
{
    return m_state.lock()->made;
}

int WriteBehind::close()
{
    if (m_closed)
        return 0;
    m_closed = true;
    avio_flush(m_context);
    m_state.lock()->closing = true;
    m_changed.notify_all();
    m_thread.join();
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
    const int error = m_state.lock()->error;
    return error ? AVERROR(error) : 0;
}

int WriteBehind::writeOut(int fd, const std::vector<uint8_t> &bytes, int64_t offset) const
{
    // A test holds here as a disk that stops answering holds the writes.
    holdWhileTold("VIDORRA_HOLD_WRITES");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + int64_t(done)));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        done += size_t(wrote);
    }
    return 0;
}

void WriteBehind::run()
{
    holdWhileTold("VIDORRA_HOLD_WRITES");
    struct stat existing = {};
    const bool existed = ::stat(m_path.c_str(), &existing) == 0;
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int openError = fd < 0 ? errno : 0;
    {
        const auto state = m_state.lock();
        state->file = fd < 0 ? -openError : 1;
        state->made = fd >= 0 && !existed;
        state->error = openError;
    }
    m_changed.notify_all();
    if (openError && m_failed)
        m_failed(openError);
    for (;;) {
        Chunk chunk;
        bool write;
        {
            auto state = m_state.lockAfterWait(
                m_changed, kUntilAnswered, [](const State &state) { return state.closing || !state.chunks.empty(); });
            if (state->chunks.empty())
                break;
            chunk = std::move(state->chunks.front());
            state->chunks.pop_front();
            // After a failure nothing more is written: the file keeps what it had then.
            write = !chunk.wholeEnd && state->error == 0;
            state->writing = write;
            // A mark counts only when every byte handed over before it reached the file: one behind
            // a failed write would be taken where the writing stopped, in the middle of a cluster.
            if (chunk.wholeEnd) {
                if (state->error == 0)
                    state->wholeEnd = std::max(state->wholeEnd, std::min(chunk.offset, state->writtenEnd));
            } else if (!write)
                state->heldBytes -= chunk.bytes.size();
        }
        if (!write) {
            m_changed.notify_all();
            continue;
        }
        const int error = writeOut(fd, chunk.bytes, chunk.offset);
        bool firstFailure = false;
        {
            const auto state = m_state.lock();
            state->heldBytes -= chunk.bytes.size();
            state->writing = false;
            if (error == 0) {
                state->writtenEnd = std::max(state->writtenEnd, chunk.offset + int64_t(chunk.bytes.size()));
            } else if (state->error == 0) {
                state->error = error;
                firstFailure = true;
            }
        }
        m_changed.notify_all();
        if (firstFailure && m_failed)
            m_failed(error);
    }
    if (fd >= 0 && ::close(fd) != 0) {
        const int error = errno;
        const auto state = m_state.lock();
        if (state->error == 0)
            state->error = error;
    }
    m_changed.notify_all();
}

} // namespace nxc
