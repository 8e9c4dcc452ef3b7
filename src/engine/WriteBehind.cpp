#include "engine/WriteBehind.h"

#include "engine/Handles.h"
#include "engine/KillPoint.h"
#include "engine/WriteJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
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
// A chunk waits in memory this long at most (by when it was handed over) before it goes to the
// journal: with the second a fragment or cluster holds in the muxer, a kill takes no more than
// about two seconds from a recording's end, however slow its disk.
constexpr std::chrono::milliseconds kKeptInMemory { 1000 };
// What all writers together hold in memory before their oldest chunks go to the journal sooner:
// a second and more of several recordings at once.
constexpr size_t kMemoryBound = size_t(48) << 20;
// The oldest chunk in memory alone is at most this old before the muxer waits: when the local disk
// refuses the journal (or takes it slower than the recording), a kill takes no more than this and
// the fragment in the muxer from a recording's end, and the recording drops pictures meanwhile.
constexpr std::chrono::milliseconds kHeldInMemory { 2000 };
// While the local disk refuses the journal, the encoders wait once the oldest chunk in memory alone
// is this old: a kill then takes about this much, the fragment in the muxer (a second) and what the
// encoders hold (their look-ahead), three seconds at most together, and the recording is paced by
// what its folder takes.
constexpr std::chrono::milliseconds kPacedInMemory { 500 };
// The share of that pace past which new pictures give way to repeats (picturesWait).
constexpr double kPicturesWaitShare = 0.5;
// What all writers together hold in memory alone before their muxers wait, whatever the number of
// files: a few seconds of the heaviest recording. A writer that holds nothing may always hand over
// a chunk, so the bound is passed by a buffer's worth per file at most.
constexpr size_t kMemoryCeiling = size_t(64) << 20;
// How often a muxer that waits for room looks again: the oldest chunk's age and what the other
// writers hold change without a word to it.
constexpr std::chrono::milliseconds kRoomLook { 20 };
// How often a journal the local disk refused is tried again, once the disk has this much room.
constexpr std::chrono::milliseconds kJournalRetry { 1000 };
constexpr uint64_t kJournalRoom = uint64_t(4) << 20;
// How often the spilling thread looks for chunks that have waited too long, and notes the length:
// at each look, and no more often than kRecordedNote when chunks come faster, so that a kill takes
// no more than a look's time unnoted.
constexpr std::chrono::milliseconds kSpillLook { 100 };
constexpr std::chrono::milliseconds kRecordedNote { 50 };
// How often the exit looks whether everything is kept.
constexpr std::chrono::milliseconds kKeptLook { 10 };

// Bytes held in memory alone, by all writers together.
std::atomic<size_t> g_memoryBytes { 0 };
// The program ends: every chunk goes to its journal as soon as it is handed over.
std::atomic<bool> g_keepAll { false };

// Every writer alive, for the program's view of the files its disks have not taken yet. Taken
// before a writer's own lock, never under it.
Guarded<std::vector<WriteBehind *>> &writers()
{
    static Guarded<std::vector<WriteBehind *>> all;
    return all;
}

// Whether the local disk has room for a journal again: the journal's folder, or the nearest folder
// above it that is there, has kJournalRoom free.
bool journalHasRoom()
{
    std::string folder = WriteJournal::folder();
    while (!folder.empty()) {
        struct statvfs disk = {};
        if (::statvfs(folder.c_str(), &disk) == 0)
            return uint64_t(disk.f_bavail) * uint64_t(disk.f_frsize) >= kJournalRoom;
        if (errno != ENOENT)
            return false; // a file in its place: no journal is made there
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
    }
    return false;
}

// The errors of a disk without room: the file keeps what reached it, and is cut back to its last
// whole part. Any other failure is the folder's (gone, unplugged, an I/O error): what it did not
// take waits for its return.
bool isFullDisk(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

int64_t msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

} // namespace

WriteBehind::WriteBehind(std::string path, FailureHandler failed, RecordedLength recorded)
    : m_path(std::move(path))
    , m_failed(std::move(failed))
    , m_recorded(std::move(recorded))
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferBytes));
    m_context
        = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &WriteBehind::writePacket, &WriteBehind::seek);
    m_thread = std::thread(&WriteBehind::run, this);
    m_spiller = std::thread(&WriteBehind::spill, this);
    writers().lock()->push_back(this);
}

WriteBehind::~WriteBehind()
{
    close();
}

std::vector<WriteBehind::Progress> WriteBehind::allProgress()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<Progress> all;
    const auto list = writers().lock();
    for (const WriteBehind *writer : *list)
        all.push_back(writer->progress(now));
    return all;
}

WriteBehind::Progress WriteBehind::progress(std::chrono::steady_clock::time_point now) const
{
    Progress progress;
    progress.path = m_path;
    const auto state = m_state.lock();
    progress.journalRefused = state->journalRefused;
    progress.folderError = state->error;
    if (allWritten(*state))
        return progress;
    progress.bytesLeft = int64_t(state->heldBytes);
    progress.bytesKept = int64_t(state->heldBytes - state->memoryBytes);
    progress.idleMs = msBetween(state->lastTaken, now);
    for (const Chunk &chunk : state->chunks) {
        if (!chunk.wholeEnd) {
            progress.behindMs = msBetween(chunk.handedAt, now);
            break;
        }
    }
    return progress;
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
    chunk.bytes = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
    chunk.size = size_t(size);
    // Past the bounds the muxer waits for the disk, as it would without this writer; the stop's
    // flush hands its fragment over at once. Only this thread adds to this writer, so the room
    // found stays but for what other writers add meanwhile: a chunk each at most.
    const auto room
        = [this](const State &state) { return m_withoutWait || hasRoom(state, std::chrono::steady_clock::now()); };
    while (!m_state.waitFor(m_changed, kRoomLook, room)) { }
    chunk.handedAt = std::chrono::steady_clock::now();
    {
        const auto state = m_state.lock();
        if (state->error != 0)
            return AVERROR(state->error);
        // A disk that had nothing to take was not idle: its wait starts now.
        if (allWritten(*state))
            state->lastTaken = chunk.handedAt;
        state->heldBytes += chunk.size;
        state->memoryBytes += chunk.size;
        g_memoryBytes += chunk.size;
        chunk.sequence = state->nextSequence++;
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

bool WriteBehind::hasRoom(const State &state, std::chrono::steady_clock::time_point now)
{
    if (state.error != 0 || state.memoryBytes == 0)
        return true;
    if (g_memoryBytes >= kMemoryCeiling)
        return false;
    const Chunk *oldest = firstInMemory(state);
    return !oldest || now - oldest->handedAt < kHeldInMemory;
}

bool WriteBehind::caughtUp(const State &state, std::chrono::steady_clock::time_point now, double share)
{
    if (state.error != 0 || state.memoryBytes == 0)
        return true;
    if (double(g_memoryBytes) >= double(kMemoryCeiling) * share)
        return false;
    const Chunk *oldest = firstInMemory(state);
    if (!state.journalRefused)
        return !oldest || now - oldest->handedAt < kHeldInMemory * share;
    // The file takes what waits within the pace's time, by how fast it took the last chunks, and
    // none has waited that long: a kill then takes that much from memory, whatever the folder's speed.
    const auto paced = std::chrono::duration<double>(kPacedInMemory) * share;
    const double takes = state.bytesPerSecond * paced.count();
    return (!oldest || now - oldest->handedAt < paced)
        && (state.bytesPerSecond <= 0 || double(state.memoryBytes) < takes);
}

bool WriteBehind::picturesWait() const
{
    const auto state = m_state.lock();
    return state->journalRefused && !caughtUp(*state, std::chrono::steady_clock::now(), kPicturesWaitShare);
}

void WriteBehind::paceHandOver()
{
    const auto done = [](const State &state) { return caughtUp(state, std::chrono::steady_clock::now()); };
    if (m_state.waitFor(m_changed, std::chrono::milliseconds(0), done))
        return;
    bool tell = false;
    long long waiting = 0;
    bool refused = false;
    {
        const auto state = m_state.lock();
        tell = !state->pacedTold;
        state->pacedTold = true;
        waiting = static_cast<long long>(state->memoryBytes);
        refused = state->journalRefused;
    }
    if (tell)
        engineLog("recorder: the encoders wait for \"%s\": %lld bytes wait for it in memory alone%s; the recording "
                  "drops what comes meanwhile",
            m_path.c_str(), waiting, refused ? ", with no journal on the local disk" : "");
    while (!m_state.waitFor(m_changed, kRoomLook, done)) { }
}

const WriteBehind::Chunk *WriteBehind::firstInMemory(const State &state)
{
    if (state.chunks.empty())
        return nullptr;
    // The chunks kept in the journal are the first ones, up to nextToKeep.
    const uint64_t first = state.chunks.front().sequence;
    for (size_t at = size_t(std::max(state.nextToKeep, first) - first); at < state.chunks.size(); ++at) {
        const Chunk &chunk = state.chunks[at];
        if (!chunk.wholeEnd && chunk.journalAt < 0)
            return &chunk;
    }
    return nullptr;
}

bool WriteBehind::unkept(const State &state)
{
    // A file whose journal is refused keeps nothing until it is closed: its muxer may still hand
    // over its end (the last packets, the trailer). One whose folder failed takes no more.
    return state.memoryBytes > 0 || (state.journalRefused && state.error == 0);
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
    {
        const auto state = m_state.lock();
        mark.sequence = state->nextSequence++;
        state->chunks.push_back(std::move(mark));
    }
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
    m_changed.notify_all();
    m_spiller.join();
    // Everything is in the file, or the writing failed: a full disk's file keeps what it had then,
    // and the journal only notes that nothing more is to come; a failed folder's waits for the
    // rest in the journal.
    if (m_journal) {
        if (m_recorded)
            m_journal->noteRecorded(m_recorded());
        const auto state = m_state.lock();
        // Whatever else failed, the records go only once the file holds them: those a journal the
        // local disk refused later took before stay for the folder's return too.
        m_keptForItsFolder = state->error != 0 && !isFullDisk(state->error) && m_journal->holdsRecords();
        if (m_keptForItsFolder) {
            m_journal->keepForItsFolder();
            engineLog("recorder: what the folder of \"%s\" did not take (%s) waits in its journal for its return%s",
                m_path.c_str(), std::strerror(state->error),
                state->journalRefused ? ", short of what the local disk refused" : "");
        } else {
            m_journal->close();
        }
    }
    {
        const auto list = writers().lock();
        list->erase(std::remove(list->begin(), list->end(), this), list->end());
    }
    av_freep(&m_context->buffer);
    avio_context_free(&m_context);
    const int error = m_state.lock()->error;
    return error ? AVERROR(error) : 0;
}

int WriteBehind::writeOut(int fd, const std::vector<uint8_t> &bytes, int64_t offset) const
{
    // A test holds here as a disk that stops answering holds the writes.
    holdWhileTold("VIDORRA_HOLD_WRITES");
    return writeAllAt(fd, bytes.data(), bytes.size(), offset);
}

void WriteBehind::run()
{
    holdWhileTold("VIDORRA_HOLD_WRITES");
    struct stat existing = {};
    const bool existed = ::stat(m_path.c_str(), &existing) == 0;
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int openError = fd < 0 ? errno : 0;
    struct stat file = {};
    const bool fileKnown = fd >= 0 && ::fstat(fd, &file) == 0;
    const int64_t born = fileKnown ? WriteJournal::bornOf(fd) : 0;
    // Noted with the proof of its bytes: a later start tells a share not mounted from a file gone.
    struct statfs system = {};
    const uint32_t fileSystem = fd >= 0 && ::fstatfs(fd, &system) == 0 ? uint32_t(system.f_type) : 0;
    {
        const auto state = m_state.lock();
        // The journal, when made before, says which file it is for now; a later one as it is made.
        state->fileKnown = fileKnown;
        state->identity = file;
        state->born = born;
        if (fileKnown && m_journal)
            m_journal->noteFile(file, born);
        state->file = fd < 0 ? -openError : 1;
        state->lastTaken = std::chrono::steady_clock::now();
        state->made = fd >= 0 && !existed;
        state->error = openError;
    }
    m_changed.notify_all();
    if (openError && m_failed)
        m_failed(openError);
    auto lastEnd = std::chrono::steady_clock::now();
    for (;;) {
        Chunk chunk; // the front chunk's copy while it is written: its bytes are shared
        WriteJournal *journal = nullptr; // kept until close once made
        bool write;
        bool keep;
        {
            // After a folder failed, the spilling thread takes no chunk into the journal: one it
            // keeps still is waited for, so that the records stay one unbroken run.
            auto state = m_state.lockAfterWait(m_changed, kUntilAnswered, [](const State &state) {
                return (state.closing || !state.chunks.empty()) && !(state.error != 0 && state.spilling);
            });
            if (state->chunks.empty())
                break;
            chunk = state->chunks.front();
            journal = m_journal.get();
            // After a failure nothing more is written: the file keeps what it had then, and what a
            // failed folder did not take waits in the journal for its return.
            write = !chunk.wholeEnd && state->error == 0;
            keep = !chunk.wholeEnd && !write && keepsForItsFolder(*state) && chunk.sequence >= state->nextToKeep;
            state->writing = write;
            if (keep)
                state->nextToKeep = chunk.sequence + 1;
            // A mark counts only when every byte handed over before it reached the file: one behind
            // a failed write would be taken where the writing stopped, in the middle of a cluster.
            if (chunk.wholeEnd) {
                if (state->error == 0)
                    state->wholeEnd = std::max(state->wholeEnd, std::min(chunk.offset, state->writtenEnd));
            } else if (!write && !keep)
                forgetFront(*state);
            if (!write && !keep)
                state->chunks.pop_front();
        }
        if (keep) {
            const bool kept = keepFrontForItsFolder(chunk);
            {
                const auto state = m_state.lock();
                forgetFront(*state);
                state->chunks.pop_front();
                if (!kept)
                    state->journalRefused = true;
            }
            m_changed.notify_all();
            continue;
        }
        if (!write) {
            m_changed.notify_all();
            continue;
        }
        std::vector<uint8_t> kept;
        int error = chunk.bytes ? 0 : m_journal->read(chunk.journalAt, chunk.size, kept);
        if (error)
            engineLog("recorder: reading what waits for \"%s\" from its journal failed: %s", m_path.c_str(),
                std::strerror(error));
        // Timed from the end of the write before when the chunk waited since: what the folder
        // costs between writes counts too.
        const auto began = std::max(chunk.handedAt, lastEnd);
        const std::vector<uint8_t> &bytes = chunk.bytes ? *chunk.bytes : kept;
        if (!error)
            error = writeOut(fd, bytes, chunk.offset);
        // Noted while the chunk is still the front one: a kill before leaves it among the
        // journal's records, which a replay's look at the proof passes over.
        if (!error && journal)
            journal->noteTaken(chunk.offset, bytes.data(), bytes.size(), fileSystem);
        lastEnd = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(lastEnd - began).count();
        bool firstFailure = false;
        {
            const auto state = m_state.lock();
            state->writing = false;
            // A chunk that failed stays at the front: the next turn keeps it for its folder, or lets
            // it go with the rest.
            if (error == 0) {
                forgetFront(*state);
                state->chunks.pop_front();
                state->lastTaken = std::chrono::steady_clock::now();
                state->movedBytes += chunk.size;
                // Each write's rate, smoothed over the last few: a chunk of a second at most.
                const double rate = double(chunk.size) / std::max(seconds, 1e-6);
                state->bytesPerSecond = state->bytesPerSecond > 0 ? 0.8 * state->bytesPerSecond + 0.2 * rate : rate;
                state->writtenEnd = std::max(state->writtenEnd, chunk.offset + int64_t(chunk.size));
            } else if (state->error == 0) {
                state->error = error;
                firstFailure = true;
            }
            emptyJournalIfTaken(*state);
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

bool WriteBehind::keepsForItsFolder(const State &state) const
{
    return state.error != 0 && !isFullDisk(state.error) && state.fileKnown && m_journal && !state.journalRefused;
}

bool WriteBehind::keepFrontForItsFolder(const Chunk &chunk)
{
    const int64_t where = m_journal->append(chunk.offset, chunk.bytes->data(), chunk.size);
    if (where >= 0)
        return true;
    engineLog("recorder: the local disk refused the journal of \"%s\" (%s): what its folder did not take is lost",
        m_path.c_str(), std::strerror(int(-where)));
    return false;
}

void WriteBehind::forgetFront(State &state)
{
    const Chunk &chunk = state.chunks.front();
    state.heldBytes -= chunk.size;
    if (chunk.journalAt < 0) {
        state.memoryBytes -= chunk.size;
        g_memoryBytes -= chunk.size;
    }
}

void WriteBehind::emptyJournalIfTaken(State &state)
{
    // A chunk being kept may be written meanwhile: the journal is emptied once it is kept. After
    // its folder failed it holds what the file lacks.
    if (!m_journal || state.spilling || !m_journal->holdsRecords() || keepsForItsFolder(state))
        return;
    if (state.chunks.empty() || state.chunks.front().sequence >= state.nextToKeep)
        m_journal->empty();
}

const WriteBehind::Chunk *WriteBehind::dueForJournal(
    const State &state, std::chrono::steady_clock::time_point now) const
{
    if (state.journalRefused || !m_journal || state.spilling || state.error != 0 || state.chunks.empty())
        return nullptr;
    // The first chunk not kept yet, the one being written too: the journal's records go on
    // unbroken from the first it holds.
    const uint64_t first = state.chunks.front().sequence;
    size_t at = size_t(std::max(state.nextToKeep, first) - first);
    while (at < state.chunks.size() && state.chunks[at].wholeEnd)
        ++at;
    if (at >= state.chunks.size())
        return nullptr;
    const Chunk &chunk = state.chunks[at];
    if (g_keepAll || now - chunk.handedAt >= kKeptInMemory || g_memoryBytes > kMemoryBound)
        return &chunk;
    return nullptr;
}

void WriteBehind::spill()
{
    int refused = 0;
    std::unique_ptr<WriteJournal> journal = WriteJournal::create(m_path, &refused);
    if (!journal)
        engineLog("recorder: what waits for \"%s\" stays in memory: no journal on the local disk (%s)", m_path.c_str(),
            std::strerror(refused));
    {
        const auto state = m_state.lock();
        m_journal = std::move(journal);
        state->journalRefused = !m_journal;
        if (m_journal && state->fileKnown)
            m_journal->noteFile(state->identity, state->born);
    }
    m_changed.notify_all();
    auto noted = std::chrono::steady_clock::now() - kRecordedNote;
    auto triedAt = std::chrono::steady_clock::now();
    for (;;) {
        Chunk chunk;
        bool refusedNow;
        {
            auto state = m_state.lockAfterWait(m_changed, kSpillLook, [this](const State &state) {
                return (state.closing && state.chunks.empty())
                    || dueForJournal(state, std::chrono::steady_clock::now()) != nullptr;
            });
            if (state->closing && state->chunks.empty())
                break;
            refusedNow = state->journalRefused;
            const Chunk *due = dueForJournal(*state, std::chrono::steady_clock::now());
            if (due) {
                chunk = *due;
                state->spilling = true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Noted while the local disk refuses the records too: the header is there already and a
        // note takes no room, and a kill then takes what waits in memory alone, which the next
        // start must count.
        if (m_journal && m_recorded && (g_keepAll || now - noted >= kRecordedNote)) {
            m_journal->noteRecorded(m_recorded());
            noted = now;
        }
        if (refusedNow) {
            // Tried again now and then, sooner at the end, for as long as the writer lives.
            if (now - triedAt >= (g_keepAll ? kSpillLook : kJournalRetry)) {
                triedAt = now;
                tryJournalAgain();
            }
            continue;
        }
        if (!chunk.bytes)
            continue;
        const int64_t where = m_journal->append(chunk.offset, chunk.bytes->data(), chunk.size);
        {
            const auto state = m_state.lock();
            state->spilling = false;
            if (where < 0) {
                state->journalRefused = true;
            } else {
                state->nextToKeep = chunk.sequence + 1;
                state->movedBytes += chunk.size;
                const uint64_t first = state->chunks.empty() ? chunk.sequence + 1 : state->chunks.front().sequence;
                // Written meanwhile, it is gone from the queue: the journal holds it for nothing.
                if (chunk.sequence >= first) {
                    Chunk &kept = state->chunks[size_t(chunk.sequence - first)];
                    kept.journalAt = where;
                    kept.bytes.reset();
                    state->memoryBytes -= kept.size;
                    g_memoryBytes -= kept.size;
                }
            }
            emptyJournalIfTaken(*state);
        }
        m_changed.notify_all();
        if (where < 0) {
            triedAt = now;
            engineLog("recorder: the local disk refused the journal of \"%s\" (%s): what waits for it stays in memory, "
                      "a few seconds at most, until the disk takes it again",
                m_path.c_str(), std::strerror(int(-where)));
        }
    }
}

bool WriteBehind::tryJournalAgain()
{
    if (!journalHasRoom())
        return false;
    // A journal that took records before keeps them and goes on after them (its records stay one
    // unbroken run: the next is the first chunk it does not hold); one never made is made now.
    std::unique_ptr<WriteJournal> journal;
    if (!m_journal) {
        int refused = 0;
        journal = WriteJournal::create(m_path, &refused);
        if (!journal)
            return false;
    }
    {
        const auto state = m_state.lock();
        if (journal) {
            m_journal = std::move(journal);
            if (state->fileKnown)
                m_journal->noteFile(state->identity, state->born);
        }
        state->journalRefused = false;
    }
    m_changed.notify_all();
    engineLog("recorder: the local disk takes the journal of \"%s\" again", m_path.c_str());
    return true;
}

bool WriteBehind::keepsForItsFolder(const std::string &path)
{
    {
        const auto list = writers().lock();
        for (const WriteBehind *writer : *list)
            if (writer->m_path == path && writer->keepsForItsFolder(*writer->m_state.lock()))
                return true;
    }
    return WriteJournal::keptByThisRun(path);
}

bool WriteBehind::keepAllInJournals(std::chrono::milliseconds timeout)
{
    g_keepAll = true;
    const auto due = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool kept = true;
        {
            const auto list = writers().lock();
            for (WriteBehind *writer : *list) {
                writer->m_changed.notify_all();
                kept = kept && !unkept(*writer->m_state.lock());
            }
        }
        if (kept || std::chrono::steady_clock::now() >= due)
            return kept;
        std::this_thread::sleep_for(kKeptLook);
    }
}

bool WriteBehind::writeMemoryAlone(std::chrono::milliseconds silent, int64_t *lost)
{
    g_keepAll = true;
    auto movedAt = std::chrono::steady_clock::now();
    uint64_t moved = 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        uint64_t movedNow = 0;
        size_t inMemory = 0;
        bool waiting = false;
        {
            const auto list = writers().lock();
            for (const WriteBehind *writer : *list) {
                const auto state = writer->m_state.lock();
                movedNow += state->movedBytes + state->nextSequence;
                inMemory += state->memoryBytes;
                waiting = waiting || unkept(*state);
            }
        }
        if (!waiting)
            return true;
        // Bytes handed over, bytes that reach a file or a journal and files that go (written
        // whole) are progress alike.
        if (movedNow != moved) {
            moved = movedNow;
            movedAt = now;
        }
        if (now - movedAt < silent) {
            std::this_thread::sleep_for(kKeptLook);
            continue;
        }
        if (lost)
            *lost = int64_t(inMemory);
        const auto list = writers().lock();
        for (const WriteBehind *writer : *list) {
            const auto state = writer->m_state.lock();
            const Chunk *oldest = firstInMemory(*state);
            if (!unkept(*state))
                continue;
            auto newest = oldest ? oldest->handedAt : now;
            for (const Chunk &chunk : state->chunks)
                newest = chunk.wholeEnd ? newest : std::max(newest, chunk.handedAt);
            engineLog("recorder: the end of \"%s\" is lost: %lld bytes, the last %.1f s it was handed, waited in "
                      "memory alone, and neither its folder nor the local disk took a byte for %lld ms",
                writer->m_path.c_str(), static_cast<long long>(state->memoryBytes),
                oldest ? double(msBetween(oldest->handedAt, newest)) / 1000.0 : 0.0,
                static_cast<long long>(silent.count()));
        }
        return false;
    }
}

} // namespace nxc
