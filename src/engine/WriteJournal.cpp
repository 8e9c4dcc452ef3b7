#include "engine/WriteJournal.h"

#include "engine/Handles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nxc {

namespace {

// The journal's header: its mark, the recorded length (microseconds) at a fixed place so that a
// note overwrites it, the length of the target's path and the path.
constexpr char kJournalMark[8] = { 'V', 'D', 'R', 'J', 'R', 'N', 'L', '1' };
constexpr int64_t kRecordedAt = 8;
constexpr int64_t kPathLengthAt = 16;
constexpr int64_t kPathAt = 20;
// Each record: its mark, the size of its bytes, its number (from 0 since the journal was last
// emptied, so that no stale record is taken for one of the run), the offset in the file.
constexpr uint32_t kRecordMark = 0x43455256; // "VREC"
struct RecordHead {
    uint32_t mark;
    uint32_t size;
    uint64_t sequence;
    int64_t offset;
};
static_assert(sizeof(RecordHead) == 24, "the record's head is written as it lies in memory");
constexpr const char *kSuffix = ".journal";
// Replayed in pieces of at most this much, whatever a record holds.
constexpr size_t kReplayPiece = size_t(1) << 20;

// This process's part of the journals' names: its id and the moment it first made one, which no
// later process repeats with the same id.
const std::string &processMark()
{
    static const std::string mark = std::to_string(::getpid()) + "-"
        + std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    return mark;
}

// Reads size bytes at at; false when the file ends before (a record a kill cut short).
bool readAll(int fd, void *data, size_t size, int64_t at)
{
    auto *bytes = static_cast<uint8_t *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, off_t(at + int64_t(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// A journal left on the disk, as its header reads.
struct LeftJournal {
    std::string path;
    std::string target;
    int64_t recorded = 0;
    int64_t headerBytes = 0;
    time_t modified = 0;
};

bool readHeader(int fd, LeftJournal &journal)
{
    char mark[sizeof kJournalMark];
    uint32_t pathLength = 0;
    if (!readAll(fd, mark, sizeof mark, 0) || std::memcmp(mark, kJournalMark, sizeof mark) != 0
        || !readAll(fd, &journal.recorded, sizeof journal.recorded, kRecordedAt)
        || !readAll(fd, &pathLength, sizeof pathLength, kPathLengthAt) || pathLength == 0 || pathLength > 65536)
        return false;
    journal.target.resize(pathLength);
    journal.headerBytes = kPathAt + int64_t(pathLength);
    return readAll(fd, &journal.target[0], pathLength, kPathAt);
}

// Every journal an ended process left for target, oldest first.
std::vector<LeftJournal> journalsOf(const std::string &target)
{
    std::vector<LeftJournal> found;
    const std::string folder = WriteJournal::folder();
    DIR *dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return found;
    const std::string own = processMark() + "-";
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= std::strlen(kSuffix)
            || name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0
            || name.compare(0, own.size(), own) == 0)
            continue;
        LeftJournal journal;
        journal.path = folder + "/" + name;
        const int fd = ::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info = {};
        if (fd < 0)
            continue;
        if (readHeader(fd, journal) && journal.target == target && ::fstat(fd, &info) == 0) {
            journal.modified = info.st_mtime;
            found.push_back(journal);
        }
        ::close(fd);
    }
    ::closedir(dir);
    std::sort(
        found.begin(), found.end(), [](const LeftJournal &a, const LeftJournal &b) { return a.modified < b.modified; });
    return found;
}

// Writes the journal's unbroken run of records into the file open as out; the records written,
// or minus the error number of a write that failed.
int64_t replayRecords(int in, int out, const LeftJournal &journal)
{
    int64_t at = journal.headerBytes;
    int64_t records = 0;
    std::vector<uint8_t> piece;
    RecordHead head = {};
    while (readAll(in, &head, sizeof head, at) && head.mark == kRecordMark && head.sequence == uint64_t(records)) {
        struct stat info = {};
        // A record a kill cut short ends the run: its chunk never reached the file either.
        if (::fstat(in, &info) != 0 || at + int64_t(sizeof head) + int64_t(head.size) > int64_t(info.st_size))
            break;
        for (uint32_t done = 0; done < head.size;) {
            const size_t size = std::min<size_t>(kReplayPiece, head.size - done);
            piece.resize(size);
            if (!readAll(in, piece.data(), size, at + int64_t(sizeof head) + done))
                return -EIO;
            const int error = writeAllAt(out, piece.data(), size, head.offset + int64_t(done));
            if (error)
                return -error;
            done += uint32_t(size);
        }
        at += int64_t(sizeof head) + int64_t(head.size);
        ++records;
    }
    return records;
}

} // namespace

int writeAllAt(int fd, const void *data, size_t size, int64_t at)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::pwrite(fd, bytes + done, size - done, off_t(at + int64_t(done)));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        done += size_t(wrote);
    }
    return 0;
}

std::string WriteJournal::folder()
{
    const std::string data = engineDataDir();
    return data.empty() ? std::string() : data + "/PendingWrites";
}

WriteJournal::WriteJournal(std::string path, int fd, int64_t headerBytes)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_headerBytes(headerBytes)
    , m_end(headerBytes)
{
}

WriteJournal::~WriteJournal()
{
    ::close(m_fd);
}

std::unique_ptr<WriteJournal> WriteJournal::create(const std::string &target, int *error)
{
    static std::atomic<unsigned> count { 0 };
    *error = 0;
    const std::string where = folder();
    if (where.empty()) {
        *error = ENOENT;
        return nullptr;
    }
    if (::mkdir(where.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = errno;
        engineLog("recorder: cannot make %s: %s", where.c_str(), std::strerror(*error));
        return nullptr;
    }
    const std::string path = where + "/" + processMark() + "-" + std::to_string(++count) + kSuffix;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = errno;
        engineLog("recorder: cannot make %s: %s", path.c_str(), std::strerror(*error));
        return nullptr;
    }
    const int64_t none = 0;
    const auto pathLength = uint32_t(target.size());
    int failed = writeAllAt(fd, kJournalMark, sizeof kJournalMark, 0);
    failed = failed ? failed : writeAllAt(fd, &none, sizeof none, kRecordedAt);
    failed = failed ? failed : writeAllAt(fd, &pathLength, sizeof pathLength, kPathLengthAt);
    failed = failed ? failed : writeAllAt(fd, target.data(), target.size(), kPathAt);
    if (failed) {
        *error = failed;
        engineLog("recorder: cannot write %s: %s", path.c_str(), std::strerror(failed));
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<WriteJournal>(new WriteJournal(path, fd, kPathAt + int64_t(target.size())));
}

int64_t WriteJournal::append(int64_t offset, const uint8_t *bytes, size_t size)
{
    const RecordHead head { kRecordMark, uint32_t(size), m_records, offset };
    // The bytes before the head: a head never stands before bytes that are not all there.
    int error = writeAllAt(m_fd, bytes, size, m_end + int64_t(sizeof head));
    error = error ? error : writeAllAt(m_fd, &head, sizeof head, m_end);
    if (error) {
        // What part of the record reached the journal is no record: the next one goes there.
        (void)::ftruncate(m_fd, off_t(m_end));
        return -error;
    }
    const int64_t where = m_end + int64_t(sizeof head);
    m_end = where + int64_t(size);
    ++m_records;
    return where;
}

int WriteJournal::read(int64_t where, size_t size, std::vector<uint8_t> &bytes) const
{
    bytes.resize(size);
    return readAll(m_fd, bytes.data(), size, where) ? 0 : EIO;
}

void WriteJournal::empty()
{
    if (::ftruncate(m_fd, off_t(m_headerBytes)) != 0)
        engineLog("recorder: cannot empty %s: %s", m_path.c_str(), std::strerror(errno));
    m_end = m_headerBytes;
    m_records = 0;
}

void WriteJournal::noteRecorded(int64_t microseconds)
{
    if (microseconds == m_recorded)
        return;
    m_recorded = microseconds;
    (void)writeAllAt(m_fd, &microseconds, sizeof microseconds, kRecordedAt);
}

void WriteJournal::remove()
{
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        engineLog("recorder: cannot remove %s: %s", m_path.c_str(), std::strerror(errno));
}

int WriteJournal::replayInto(const std::string &target, int64_t *recorded)
{
    if (recorded)
        *recorded = 0;
    int result = 0;
    for (const LeftJournal &journal : journalsOf(target)) {
        if (recorded)
            *recorded = std::max(*recorded, journal.recorded);
        const int in = ::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC);
        RecordHead first = {};
        const bool holdsRecords = in >= 0 && readAll(in, &first, sizeof first, journal.headerBytes);
        int out = -1;
        if (holdsRecords) {
            out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (out < 0)
                engineLog("recorder: cannot open \"%s\" to write what the last run kept for it: %s", target.c_str(),
                    std::strerror(errno));
        }
        const int64_t records = out >= 0 ? replayRecords(in, out, journal) : 0;
        if (out >= 0 && ::close(out) != 0 && records >= 0) {
            engineLog("recorder: closing \"%s\" failed: %s", target.c_str(), std::strerror(errno));
            result = -1;
        }
        if (in >= 0)
            ::close(in);
        if (records < 0) {
            engineLog("recorder: writing what the last run kept into \"%s\" failed: %s; it stays in %s", target.c_str(),
                std::strerror(int(-records)), journal.path.c_str());
            result = -1;
        } else if (holdsRecords && out < 0) {
            result = -1;
        } else if (result >= 0) {
            if (records > 0) {
                engineLog("recorder: wrote into \"%s\" the %lld chunks the last run had kept for it", target.c_str(),
                    static_cast<long long>(records));
                result = 1;
            }
            ::unlink(journal.path.c_str());
        }
    }
    return result;
}

} // namespace nxc
