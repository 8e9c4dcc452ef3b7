#include "engine/WriteJournal.h"

#include "engine/Handles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}

namespace nxc {

namespace {

// The journal's header: its mark, the recorded length (microseconds, -1 before the first note) at a
// fixed place so that a note overwrites it, the length of the target's path, what is known of the
// target (kClosed, kFileKnown) and its identity, two slots for the proof of the file's bytes, then
// the path. A journal of an older program has no proof ("VDRJRNL2": its path follows the identity)
// or neither state nor identity ("VDRJRNL1": its path follows the length).
constexpr char kJournalMark[8] = { 'V', 'D', 'R', 'J', 'R', 'N', 'L', '3' };
constexpr char kIdentityMark[8] = { 'V', 'D', 'R', 'J', 'R', 'N', 'L', '2' };
constexpr char kOlderMark[8] = { 'V', 'D', 'R', 'J', 'R', 'N', 'L', '1' };
constexpr int64_t kRecordedAt = 8;
constexpr int64_t kPathLengthAt = 16;
constexpr int64_t kOlderPathAt = 20;
constexpr int64_t kStateAt = 20;
constexpr int64_t kDeviceAt = 24;
constexpr int64_t kInodeAt = 32;
constexpr int64_t kBornAt = 40;
constexpr int64_t kIdentityPathAt = 48;
constexpr uint32_t kClosed = 1; // the writer closed the file with everything it would hold
constexpr uint32_t kFileKnown = 2; // the identity is the file's
constexpr uint32_t kForItsFolder = 4; // the writer closed with its folder failing: the records wait for it
// The proof: bytes the file holds at an offset, as its writer last wrote them there. An inode
// number does not stay with a file on every file system (sshfs, GVFS and CIFS without server
// numbers give one afresh after a remount, or once the kernel's cache drops it), its bytes do. The
// tail of the newest chunk that added to the file, as long as such a chunk gives: compressed
// media, which no other file holds at the same place. A later write over it (a header or a size
// fixed up) is copied into it, so that it is always what the file holds there. Two slots, written
// in turn with a number and a check, so that a kill in the middle of one leaves the other whole.
constexpr size_t kProofBytes = 1024;
struct ProofSlot {
    uint64_t number; // 0: no proof
    int64_t offset;
    uint32_t size;
    // The file system's type (statfs's f_type) the file was written on, 0 where unknown: a folder
    // found on another type is not the file's (a share not mounted, its mount point left), while
    // one of the same type is, whatever device number a new mount gave it.
    uint32_t fileSystem;
    uint8_t check[16]; // MD5 of the slot with these bytes zero
    uint8_t bytes[kProofBytes];
};
static_assert(sizeof(ProofSlot) == 1064, "the proof is written as it lies in memory");
constexpr int64_t kProofAt = 48;
constexpr int64_t kPathAt = kProofAt + 2 * int64_t(sizeof(ProofSlot));
// A proof shorter than this proves nothing, nor one of so few values (silence in a sound file, a
// run of padding) that another file may hold them as well.
constexpr size_t kProvingBytes = 256;
constexpr size_t kProvingValues = 32;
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
// A journal whose file is not the one it was made for: kept, never replayed.
constexpr const char *kAsideSuffix = ".kept";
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
    uint32_t state = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t born = 0; // nanoseconds since the epoch; 0 where the file system keeps no birth time
    ProofSlot proof = {}; // number 0 when it has none
    bool aside = false; // set aside by an earlier start
};

// The slot's check as it should read.
void checkOf(const ProofSlot &slot, uint8_t check[16])
{
    ProofSlot unchecked = slot;
    std::memset(unchecked.check, 0, sizeof unchecked.check);
    av_md5_sum(check, reinterpret_cast<const uint8_t *>(&unchecked), sizeof unchecked);
}

// The newest whole proof of the two slots; number 0 when neither holds one.
ProofSlot readProof(int fd)
{
    ProofSlot best = {};
    for (int64_t at : { kProofAt, kProofAt + int64_t(sizeof(ProofSlot)) }) {
        ProofSlot slot = {};
        uint8_t check[16];
        if (!readAll(fd, &slot, sizeof slot, at) || slot.number == 0 || slot.size == 0 || slot.size > kProofBytes)
            continue;
        checkOf(slot, check);
        if (std::memcmp(check, slot.check, sizeof check) == 0 && slot.number > best.number)
            best = slot;
    }
    return best;
}

bool readHeader(int fd, LeftJournal &journal)
{
    char mark[sizeof kJournalMark];
    uint32_t pathLength = 0;
    if (!readAll(fd, mark, sizeof mark, 0) || !readAll(fd, &journal.recorded, sizeof journal.recorded, kRecordedAt)
        || !readAll(fd, &pathLength, sizeof pathLength, kPathLengthAt) || pathLength == 0 || pathLength > 65536)
        return false;
    const bool proven = std::memcmp(mark, kJournalMark, sizeof mark) == 0;
    const bool identified = proven || std::memcmp(mark, kIdentityMark, sizeof mark) == 0;
    if (!identified && std::memcmp(mark, kOlderMark, sizeof mark) != 0)
        return false;
    int64_t pathAt = proven ? kPathAt : identified ? kIdentityPathAt : kOlderPathAt;
    if (identified
        && (!readAll(fd, &journal.state, sizeof journal.state, kStateAt)
            || !readAll(fd, &journal.device, sizeof journal.device, kDeviceAt)
            || !readAll(fd, &journal.inode, sizeof journal.inode, kInodeAt)
            || !readAll(fd, &journal.born, sizeof journal.born, kBornAt)))
        return false;
    if (proven)
        journal.proof = readProof(fd);
    journal.target.resize(pathLength);
    journal.headerBytes = pathAt + int64_t(pathLength);
    return readAll(fd, &journal.target[0], pathLength, pathAt);
}

// Every journal a process left for target, oldest first: an ended process's, or this one's; of
// the kind suffix names (to be written in, or set aside).
std::vector<LeftJournal> journalsOf(const std::string &target, bool thisRun = false, const char *suffix = kSuffix)
{
    std::vector<LeftJournal> found;
    const std::string folder = WriteJournal::folder();
    DIR *dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return found;
    const std::string own = processMark() + "-";
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= std::strlen(suffix)
            || name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) != 0
            || (name.compare(0, own.size(), own) == 0) != thisRun)
            continue;
        LeftJournal journal;
        journal.path = folder + "/" + name;
        const int fd = ::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info = {};
        if (fd < 0)
            continue;
        if (readHeader(fd, journal) && journal.target == target && ::fstat(fd, &info) == 0) {
            journal.modified = info.st_mtime;
            journal.aside = std::strcmp(suffix, kAsideSuffix) == 0;
            found.push_back(journal);
        }
        ::close(fd);
    }
    ::closedir(dir);
    std::sort(
        found.begin(), found.end(), [](const LeftJournal &a, const LeftJournal &b) { return a.modified < b.modified; });
    return found;
}

// Goes through the journal's unbroken run of records, in order: each record's head and where its
// bytes start, to take, which answers 0 or an error number that ends the run. The records gone
// through, or minus that error number.
int64_t walkRecords(int in, const LeftJournal &journal, const std::function<int(const RecordHead &, int64_t)> &take)
{
    int64_t at = journal.headerBytes;
    int64_t records = 0;
    RecordHead head = {};
    while (readAll(in, &head, sizeof head, at) && head.mark == kRecordMark && head.sequence == uint64_t(records)) {
        struct stat info = {};
        // A record a kill cut short ends the run: its chunk never reached the file either.
        if (::fstat(in, &info) != 0 || at + int64_t(sizeof head) + int64_t(head.size) > int64_t(info.st_size))
            break;
        const int error = take(head, at + int64_t(sizeof head));
        if (error)
            return -error;
        at += int64_t(sizeof head) + int64_t(head.size);
        ++records;
    }
    return records;
}

// Writes the journal's unbroken run of records into the file open as out; the records written,
// or minus the error number of a write that failed.
int64_t replayRecords(int in, int out, const LeftJournal &journal)
{
    std::vector<uint8_t> piece;
    return walkRecords(in, journal, [&](const RecordHead &head, int64_t bytesAt) {
        for (uint32_t done = 0; done < head.size;) {
            const size_t size = std::min<size_t>(kReplayPiece, head.size - done);
            piece.resize(size);
            if (!readAll(in, piece.data(), size, bytesAt + done))
                return EIO;
            const int error = writeAllAt(out, piece.data(), size, head.offset + int64_t(done));
            if (error)
                return error;
            done += uint32_t(size);
        }
        return 0;
    });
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

int64_t WriteJournal::bornOf(int fd)
{
    struct statx info = {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return 0;
    return int64_t(info.stx_btime.tv_sec) * 1000000000 + info.stx_btime.tv_nsec;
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
    const int64_t notNoted = -1;
    const auto pathLength = uint32_t(target.size());
    const uint8_t unknown[kPathAt - kStateAt] = {};
    int failed = writeAllAt(fd, kJournalMark, sizeof kJournalMark, 0);
    failed = failed ? failed : writeAllAt(fd, &notNoted, sizeof notNoted, kRecordedAt);
    failed = failed ? failed : writeAllAt(fd, &pathLength, sizeof pathLength, kPathLengthAt);
    failed = failed ? failed : writeAllAt(fd, unknown, sizeof unknown, kStateAt);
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

void WriteJournal::noteFile(const struct stat &file, int64_t bornNs)
{
    const uint32_t state = kFileKnown;
    const auto device = uint64_t(file.st_dev);
    const auto inode = uint64_t(file.st_ino);
    int error = writeAllAt(m_fd, &device, sizeof device, kDeviceAt);
    error = error ? error : writeAllAt(m_fd, &inode, sizeof inode, kInodeAt);
    error = error ? error : writeAllAt(m_fd, &bornNs, sizeof bornNs, kBornAt);
    error = error ? error : writeAllAt(m_fd, &state, sizeof state, kStateAt);
    if (error)
        engineLog("recorder: cannot note its file in %s: %s", m_path.c_str(), std::strerror(error));
}

void WriteJournal::noteTaken(int64_t offset, const uint8_t *bytes, size_t size, uint32_t fileSystem)
{
    const int64_t end = offset + int64_t(size);
    bool changed = false;
    // A chunk that adds to the file gives the new proof, its tail: unless it is shorter than the
    // proof held (a header, a last few bytes).
    const size_t tail = std::min(size, kProofBytes);
    if (end > m_takenEnd && tail >= m_proofBytes.size()) {
        m_proofAt = end - int64_t(tail);
        m_proofBytes.assign(bytes + size - tail, bytes + size);
        changed = true;
    } else if (m_proofAt >= 0) {
        // Written over the proof: it holds what the file holds there now.
        const int64_t from = std::max(offset, m_proofAt);
        const int64_t to = std::min(end, m_proofAt + int64_t(m_proofBytes.size()));
        if (from < to) {
            std::memcpy(m_proofBytes.data() + (from - m_proofAt), bytes + (from - offset), size_t(to - from));
            changed = true;
        }
    }
    m_takenEnd = std::max(m_takenEnd, end);
    if (!changed)
        return;
    ProofSlot slot = {};
    slot.number = ++m_proofNumber;
    slot.offset = m_proofAt;
    slot.size = uint32_t(m_proofBytes.size());
    slot.fileSystem = fileSystem;
    std::memcpy(slot.bytes, m_proofBytes.data(), m_proofBytes.size());
    checkOf(slot, slot.check);
    const int error
        = writeAllAt(m_fd, &slot, sizeof slot, kProofAt + int64_t(slot.number % 2) * int64_t(sizeof(ProofSlot)));
    if (error && !m_proofRefused)
        engineLog("recorder: cannot note in %s what its file holds: %s", m_path.c_str(), std::strerror(error));
    m_proofRefused = error != 0;
}

bool WriteJournal::addState(uint32_t state)
{
    uint32_t was = 0;
    return readAll(m_fd, &was, sizeof was, kStateAt) && writeAllAt(m_fd, &(was |= state), sizeof was, kStateAt) == 0;
}

void WriteJournal::close()
{
    empty();
    if (!addState(kClosed)) {
        // A journal that cannot say so would make the next start tell a loss that never was.
        engineLog("recorder: cannot note in %s that its file is closed: it goes", m_path.c_str());
        remove();
    }
}

void WriteJournal::keepForItsFolder()
{
    if (!addState(kForItsFolder))
        engineLog("recorder: cannot note in %s that it waits for its folder", m_path.c_str());
}

void WriteJournal::remove()
{
    if (::unlink(m_path.c_str()) != 0 && errno != ENOENT)
        engineLog("recorder: cannot remove %s: %s", m_path.c_str(), std::strerror(errno));
}

namespace {

// What a replay found at the journal's target.
enum class TargetLook { Its, NotIts, Silent };

// What the file's bytes say of it, against the journal's proof.
enum class Proof { Its, NotIts, None, Unread };

// Compares the file open as fd with the journal's proof. Where the journal's own records write,
// the file may hold their bytes instead: a kill may have left one of them half in the file, over
// the proof too (the records before it are in the proof already).
Proof proofOf(int fd, const LeftJournal &journal)
{
    const ProofSlot &proof = journal.proof;
    bool values[256] = {};
    size_t distinct = 0;
    for (size_t at = 0; at < proof.size; ++at) {
        distinct += values[proof.bytes[at]] ? 0 : 1;
        values[proof.bytes[at]] = true;
    }
    if (proof.number == 0 || proof.size < kProvingBytes || distinct < kProvingValues)
        return Proof::None;
    std::vector<uint8_t> held(proof.size, 0);
    size_t got = 0;
    while (got < proof.size) {
        const ssize_t read = ::pread(fd, held.data() + got, proof.size - got, off_t(proof.offset + int64_t(got)));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return Proof::Unread;
        if (read == 0)
            break; // the file ends before: what it lacks differs
        got += size_t(read);
    }
    std::vector<bool> holds(proof.size, false);
    for (size_t at = 0; at < got; ++at)
        holds[at] = held[at] == proof.bytes[at];
    const int in = ::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Proof::None;
    std::vector<uint8_t> written;
    walkRecords(in, journal, [&](const RecordHead &head, int64_t bytesAt) {
        const int64_t from = std::max(head.offset, proof.offset);
        const int64_t to = std::min({ head.offset + int64_t(head.size), proof.offset + int64_t(got) });
        if (from >= to)
            return 0;
        written.resize(size_t(to - from));
        if (!readAll(in, written.data(), written.size(), bytesAt + (from - head.offset)))
            return EIO;
        for (int64_t at = from; at < to; ++at)
            holds[size_t(at - proof.offset)]
                = holds[size_t(at - proof.offset)] || held[size_t(at - proof.offset)] == written[size_t(at - from)];
        return 0;
    });
    ::close(in);
    return std::find(holds.begin(), holds.end(), false) == holds.end() ? Proof::Its : Proof::NotIts;
}

// Whether the folder of the journal's missing file is not the one the file was in: on another
// device than the file was (a share's mount point left empty while it is not mounted, a stick's
// folder made again on the local disk). Where the journal knows no device, the folder is taken
// as the file's.
bool folderElsewhere(const LeftJournal &journal, const char *folderPath, const struct stat &folder)
{
    struct statfs system = {};
    if (journal.proof.number != 0 && journal.proof.fileSystem != 0 && ::statfs(folderPath, &system) == 0)
        return uint32_t(system.f_type) != journal.proof.fileSystem;
    return (journal.state & kFileKnown) != 0 && uint64_t(folder.st_dev) != journal.device;
}

// Opens the journal's file for its replay: only a regular file that is there already (never made
// here), not through a link, and the very one the journal was made for, by the proof of its bytes
// where the journal holds one, else by its identity. out receives it open when it is (Its); NotIts
// when the file is gone (its folder is there), replaced by another or a link; Silent when its
// folder is not there, not the one it was (a share not mounted) or does not answer, for a later
// start.
TargetLook openTarget(const LeftJournal &journal, int *out)
{
    *out = -1;
    const char *target = journal.target.c_str();
    const int fd = ::open(target, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            struct stat folder = {};
            const std::string parent = journal.target.substr(0, journal.target.rfind('/'));
            const char *folderPath = parent.empty() ? "/" : parent.c_str();
            if (::stat(folderPath, &folder) == 0 && S_ISDIR(folder.st_mode)) {
                if (folderElsewhere(journal, folderPath, folder)) {
                    engineLog("recorder: \"%s\" is not there, and its folder is on device %llu, not the file's %llu: "
                              "the share is not mounted; it waits",
                        target, static_cast<unsigned long long>(folder.st_dev),
                        static_cast<unsigned long long>(journal.device));
                    return TargetLook::Silent;
                }
                engineLog("recorder: \"%s\" is gone (deleted or moved)", target);
                return TargetLook::NotIts;
            }
        }
        if (error == ELOOP || error == EISDIR || error == ENXIO) {
            engineLog("recorder: \"%s\" is a link or no file: %s", target, std::strerror(error));
            return TargetLook::NotIts;
        }
        engineLog(
            "recorder: cannot open \"%s\" to write what the last run kept for it: %s", target, std::strerror(error));
        return TargetLook::Silent;
    }
    struct stat file = {};
    if (::fstat(fd, &file) != 0) {
        engineLog("recorder: cannot look at \"%s\": %s", target, std::strerror(errno));
        ::close(fd);
        return TargetLook::Silent;
    }
    const Proof proof = S_ISREG(file.st_mode) ? proofOf(fd, journal) : Proof::None;
    if (proof == Proof::Unread) {
        engineLog("recorder: cannot read \"%s\": %s", target, std::strerror(errno));
        ::close(fd);
        return TargetLook::Silent;
    }
    // Without a proof, the inode and birth time, which stay with a file whose share is mounted again
    // on most file systems; the device number a mount gives does not, and is only logged.
    const int64_t born = WriteJournal::bornOf(fd);
    const bool known = (journal.state & kFileKnown) != 0 && proof == Proof::None;
    const char *why = nullptr;
    if (!S_ISREG(file.st_mode))
        why = "is no regular file";
    else if (proof == Proof::NotIts)
        why = "holds other bytes than the recording's where it wrote them (replaced)";
    else if (known && uint64_t(file.st_ino) != journal.inode)
        why = "is another file than the recording's (moved or replaced)";
    else if (known && born != 0 && journal.born != 0 && born != journal.born)
        why = "was made again since the recording's (replaced)";
    if (why) {
        engineLog("recorder: \"%s\" %s (inode %llu on device %llu, the journal's %llu on %llu)", target, why,
            static_cast<unsigned long long>(file.st_ino), static_cast<unsigned long long>(file.st_dev),
            static_cast<unsigned long long>(journal.inode), static_cast<unsigned long long>(journal.device));
        ::close(fd);
        return TargetLook::NotIts;
    }
    if (proof == Proof::Its && uint64_t(file.st_ino) != journal.inode)
        engineLog("recorder: \"%s\" has inode %llu, not the %llu its writer found, and holds the recording's bytes: "
                  "its file system numbered it afresh",
            target, static_cast<unsigned long long>(file.st_ino), static_cast<unsigned long long>(journal.inode));
    *out = fd;
    return TargetLook::Its;
}

// Renames the journal so that no replay takes it: its bytes stay for the user.
void putAside(const LeftJournal &journal)
{
    const std::string aside = journal.path.substr(0, journal.path.size() - std::strlen(kSuffix)) + kAsideSuffix;
    if (::rename(journal.path.c_str(), aside.c_str()) == 0)
        engineLog(
            "recorder: what the last run kept for \"%s\" is set aside in %s", journal.target.c_str(), aside.c_str());
    else
        engineLog("recorder: cannot set %s aside: %s", journal.path.c_str(), std::strerror(errno));
}

bool leftRecords(const LeftJournal &journal)
{
    const int in = ::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC);
    RecordHead first = {};
    const bool holds = in >= 0 && readAll(in, &first, sizeof first, journal.headerBytes);
    if (in >= 0)
        ::close(in);
    return holds;
}

} // namespace

WriteJournal::Replay WriteJournal::replayInto(const std::string &target, int64_t *recorded)
{
    // Those an earlier start set aside are looked at again: one whose file is back goes into it.
    std::vector<LeftJournal> journals = journalsOf(target, false, kAsideSuffix);
    for (const LeftJournal &journal : journalsOf(target))
        journals.push_back(journal);
    std::stable_sort(journals.begin(), journals.end(),
        [](const LeftJournal &a, const LeftJournal &b) { return a.modified < b.modified; });
    // A journal made before its first note says no more of the recording's length than none.
    if (recorded)
        *recorded = -1;
    bool closed = false;
    bool setAsideNow = false;
    bool failed = false;
    bool written = false;
    bool stillAside = false;
    for (const LeftJournal &journal : journals) {
        closed = closed || (journal.state & kClosed) != 0;
        if (recorded)
            *recorded = std::max(*recorded, journal.recorded);
        if (!leftRecords(journal)) {
            ::unlink(journal.path.c_str());
            continue;
        }
        int out = -1;
        // After one is set aside, the later ones of its run would write without it: they go too.
        const TargetLook look = setAsideNow && !journal.aside ? TargetLook::NotIts : openTarget(journal, &out);
        if (look == TargetLook::NotIts) {
            if (journal.aside) {
                stillAside = true;
            } else {
                putAside(journal);
                setAsideNow = true;
            }
            continue;
        }
        if (look == TargetLook::Silent || failed) {
            if (out >= 0)
                ::close(out);
            failed = true;
            continue;
        }
        const int in = ::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC);
        const int64_t records = in >= 0 ? replayRecords(in, out, journal) : -EIO;
        if (in >= 0)
            ::close(in);
        const int closeError = ::close(out) != 0 ? errno : 0;
        if (records < 0 || closeError) {
            engineLog("recorder: writing what the last run kept into \"%s\" failed: %s; it stays in %s", target.c_str(),
                std::strerror(records < 0 ? int(-records) : closeError), journal.path.c_str());
            failed = true;
            continue;
        }
        if (records > 0) {
            engineLog("recorder: wrote into \"%s\" the %lld chunks %s", target.c_str(), static_cast<long long>(records),
                journal.aside ? "an earlier run had kept for it, set aside until its file came back"
                              : "the last run had kept for it");
            written = true;
        }
        ::unlink(journal.path.c_str());
    }
    // A writer that closed its file left nothing for a kill to take.
    if (recorded && closed)
        *recorded = 0;
    if (setAsideNow)
        return Aside;
    if (failed)
        return Failed;
    if (written)
        return Written;
    return stillAside ? StillAside : Nothing;
}

int WriteJournal::setAside(const std::string &target)
{
    int count = 0;
    for (const LeftJournal &journal : journalsOf(target)) {
        if (!leftRecords(journal)) {
            ::unlink(journal.path.c_str());
            continue;
        }
        putAside(journal);
        ++count;
    }
    return count;
}

void WriteJournal::removeClosed(const std::string &target)
{
    for (bool thisRun : { false, true })
        for (const LeftJournal &journal : journalsOf(target, thisRun))
            if ((journal.state & kClosed) != 0 && !leftRecords(journal))
                ::unlink(journal.path.c_str());
}

bool WriteJournal::keptByThisRun(const std::string &target)
{
    for (const LeftJournal &journal : journalsOf(target, true))
        if ((journal.state & kForItsFolder) != 0 && leftRecords(journal))
            return true;
    return false;
}

} // namespace nxc
