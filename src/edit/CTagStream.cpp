/*
 * Gives tag code one way to read and rewrite bytes, whether they lie in a file, behind a block
 * buffer or inside a larger structure. A writer resizes a region, seeks to it, writes the new
 * bytes, then commits or rolls back. In the file stream the first size change builds a copy beside
 * the file and swaps descriptors, so later calls reach the copy until commit renames it over the
 * file or rollback drops it. The buffering and shifted streams hold a plain pointer to an inner
 * stream, which must outlive them. The test switches are process-wide and unlocked.
 */
#include "edit/CTagStream.h"

#include "app/base/Log.h"
#include "edit/TagBytes.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int64_t kMoveBlock = 8192;
constexpr int64_t kCopyBlock = 65536;

// Negative means no fault, a positive count is used up one per write attempt, and at 0 each
// further attempt fails until the count is set again.
int g_writesBeforeFault = -1;
int g_faultErrno = 0;
bool g_unnamedCopies = true;

// The longest file name most Linux file systems take.
constexpr size_t kNameLimit = 255;
// Must match the six X's that openCopy gives to mkostemp, since removeStaleCopies recognises
// copies by the length of this suffix.
constexpr size_t kSuffixLength = 6;

// Every low-level write of the file stream passes here, so the test seam sees them all.
bool writeAllAt(int fd, const void *buffer, int64_t n, int64_t offset)
{
    const char *p = static_cast<const char *>(buffer);
    while (n > 0) {
        if (g_writesBeforeFault == 0) {
            errno = g_faultErrno;
            return false;
        }
        if (g_writesBeforeFault > 0)
            --g_writesBeforeFault;
        // A negative offset means the descriptor's own position, which the call advances; a real
        // offset uses pwrite, which leaves that position alone, so only then is offset stepped
        // below.
        const ssize_t done = offset < 0 ? ::write(fd, p, size_t(n)) : ::pwrite(fd, p, size_t(n), off_t(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            // Zero bytes written for a non-zero request would loop forever; it ends as a failure,
            // with errno set because the callers log it.
            errno = ENOSPC;
            return false;
        }
        p += done;
        n -= done;
        if (offset >= 0)
            offset += done;
    }
    return true;
}

// Uses pread, so the position of the descriptor does not move: the original file still stands
// where it was when rollback returns to it.
bool readAllAt(int fd, void *buffer, int64_t n, int64_t offset)
{
    char *p = static_cast<char *>(buffer);
    while (n > 0) {
        const ssize_t done = ::pread(fd, p, size_t(n), off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO; // the file ended before the size it reported
            return false;
        }
        p += done;
        n -= done;
        offset += done;
    }
    return true;
}

// Moves n bytes through one buffer of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
// With n of 0 the buffer is empty and the result is true without any I/O.
bool copyRange(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t n)
{
    std::vector<char> buffer(size_t(std::min(n, kCopyBlock)));
    while (n > 0) {
        const int64_t chunk = std::min<int64_t>(n, int64_t(buffer.size()));
        if (!readAllAt(from, buffer.data(), chunk, fromOffset) || !writeAllAt(to, buffer.data(), chunk, toOffset))
            return false;
        fromOffset += chunk;
        toOffset += chunk;
        n -= chunk;
    }
    return true;
}

// "song.mp3" gives ".", "/song.mp3" gives "/" and "/music/song.mp3" gives "/music". The root case
// is separate because cutting at slash 0 would leave an empty path.
std::string parentFolder(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string &path)
{
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole path is the name.
    return path.substr(path.rfind('/') + 1);
}

// Six letters or digits for a name nobody else picks.
std::string randomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator(std::random_device {}());
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i)
        suffix.push_back(kLetters[generator() % (sizeof kLetters - 1)]);
    return suffix;
}

// A rename lasts through a power loss only once the folder itself is synced. Errors are ignored,
// because by then the file has already been replaced.
void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives the unnamed file fd a name in folder; false when the kernel refuses both ways.
bool linkUnnamed(int fd, const std::string &target)
{
    // The direct way needs CAP_DAC_READ_SEARCH; the way through /proc works for everyone.
    if (::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    // The name is taken, so the second way would fail alike; errno stays EEXIST, which tells
    // replaceByCopy to try another name.
    if (errno == EEXIST)
        return false;
    // The entry in /proc is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open file
    // and not the entry.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A copy named by an earlier save whose writer is gone: true when it may be removed. A finished
// copy was locked before it got its name, so a free lock proves its writer gone; a named copy may
// be between its creation and its lock, so it must also have been left alone for a while.
bool isAbandonedCopy(int fd, bool finished)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (!finished && std::time(nullptr) - st.st_mtime < CTagFileStream::kStaleCopySeconds)
        return false;
    // Does not wait: a held lock means a living writer. The lock belongs to the open file
    // description, so a copy held by another stream of this same process counts as alive too. Once
    // taken, it lasts until the caller closes fd, and so covers the removal.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

CTagStream::~CTagStream() = default;

// Repeats short reads until n bytes have arrived, in pieces that fit the int of read. On false,
// part of the data may already be consumed and the position moved, so callers must seek before
// trying again.
bool readExact(CTagStream *stream, void *buffer, int64_t n)
{
    char *p = static_cast<char *>(buffer);
    while (n > 0) {
        const int done = stream->read(p, int(std::min<int64_t>(n, INT_MAX)));
        if (done <= 0)
            return false;
        p += done;
        n -= done;
    }
    return true;
}

bool writeExact(CTagStream *stream, const void *buffer, int64_t n)
{
    const char *p = static_cast<const char *>(buffer);
    while (n > 0) {
        const int done = stream->write(p, int(std::min<int64_t>(n, INT_MAX)));
        if (done <= 0)
            return false;
        p += done;
        n -= done;
    }
    return true;
}

bool seekExact(CTagStream *stream, int64_t position)
{
    return stream->seek(position) == position;
}

// Only the bytes behind the region move, by delta. With size 100, position 10 and a region going
// from 30 to 10 bytes, tail is 40 and delta is -20: bytes 40 to 99 move to 20 to 79 and the stream
// is cut at 80.
int CTagStream::resizeRegion(int64_t position, int64_t oldLength, int64_t newLength)
{
    const int64_t total = size();
    if (total < 0 || position < 0 || oldLength < 0 || newLength < 0 || position + oldLength > total)
        return -1;
    if (newLength == oldLength)
        return 0;
    const int64_t delta = newLength - oldLength;
    const int64_t tail = position + oldLength;
    std::vector<char> buffer(kMoveBlock);
    if (delta < 0) {
        // Forwards when shrinking: each block lands before its source, so it covers only bytes
        // already moved or given up.
        for (int64_t source = tail; source < total; source += kMoveBlock) {
            const int64_t n = std::min(kMoveBlock, total - source);
            if (!seekExact(this, source) || !readExact(this, buffer.data(), n) || !seekExact(this, source + delta)
                || !writeExact(this, buffer.data(), n))
                return -1;
        }
        return truncate(total + delta) == total + delta ? 0 : -1;
    }
    // The stream grows first, so that the moved blocks have room behind the old end.
    if (truncate(total + delta) != total + delta)
        return -1;
    // Backwards, so that no block overwrites data not yet moved.
    for (int64_t end = total; end > tail;) {
        // The block nearest the region is cut short at tail. With tail 1000 and total 10000 the
        // blocks are 1808 to 9999, then 1000 to 1807.
        const int64_t start = std::max(tail, end - kMoveBlock);
        const int64_t n = end - start;
        if (!seekExact(this, start) || !readExact(this, buffer.data(), n) || !seekExact(this, start + delta)
            || !writeExact(this, buffer.data(), n))
            return -1;
        end = start;
    }
    return 0;
}

// ---- CTagFileStream

CTagFileStream::~CTagFileStream()
{
    close();
}

// Closes whatever was open first, which drops a pending copy that was not committed.
bool CTagFileStream::open(const char *utf8Path)
{
    close();
    if (!utf8Path)
        return false;
    // A link is followed, so that the rewritten copy replaces the file and not the link.
    char *resolved = ::realpath(utf8Path, nullptr);
    const int fd = resolved ? ::open(resolved, O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) {
        // Logged before free, so that errno still belongs to the realpath or open that failed.
        writeLog("Tag writer cannot open %s: %s", utf8Path, std::generic_category().message(errno).c_str());
        std::free(resolved);
        return false;
    }
    m_fd = fd;
    m_path = resolved;
    std::free(resolved);
    return true;
}

void CTagFileStream::close()
{
    // Must come first: it closes a pending copy and puts the original back into m_fd, so the
    // single close below leaves no descriptor open.
    rollback();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

// May return fewer bytes than asked, as the system call does; readExact is the call that insists
// on all of them. Only an interrupted call is repeated.
int CTagFileStream::read(void *buffer, int n)
{
    if (m_fd < 0 || n < 0)
        return -1;
    for (;;) {
        const ssize_t done = ::read(m_fd, buffer, size_t(n));
        if (done >= 0)
            return int(done);
        if (errno != EINTR) {
            writeLog(
                "Tag writer failed to read %s: %s", m_path.c_str(), std::generic_category().message(errno).c_str());
            return -1;
        }
    }
}

// Either all n bytes or -1; after -1 some of them may already be written.
int CTagFileStream::write(const void *buffer, int n)
{
    if (m_fd < 0 || n < 0)
        return -1;
    if (!writeAllAt(m_fd, buffer, n, -1)) {
        writeLog("Tag writer failed to write %s: %s", m_path.c_str(), std::generic_category().message(errno).c_str());
        return -1;
    }
    return n;
}

int64_t CTagFileStream::size()
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t CTagFileStream::truncate(int64_t position)
{
    if (m_fd < 0 || position < 0 || ::ftruncate(m_fd, off_t(position)) != 0) {
        writeLog("Tag writer failed to set the size of %s: %s", m_path.c_str(),
            std::generic_category().message(errno).c_str());
        return -1;
    }
    // ftruncate leaves the file position alone, so the move promised by the interface is made
    // here.
    return seek(position);
}

int64_t CTagFileStream::tell()
{
    return m_fd < 0 ? -1 : int64_t(::lseek(m_fd, 0, SEEK_CUR));
}

// lseek accepts a position behind the end of a file, so success does not show that there is data
// to read.
int64_t CTagFileStream::seek(int64_t position)
{
    if (m_fd < 0 || position < 0)
        return -1;
    return int64_t(::lseek(m_fd, off_t(position), SEEK_SET));
}

int CTagFileStream::resizeRegion(int64_t position, int64_t oldLength, int64_t newLength)
{
    if (m_fd < 0)
        return -1;
    // With a copy pending the data can move inside it, as the original is kept apart. An unchanged
    // length needs no copy, and the base method then just checks the region.
    if (hasCopy() || newLength == oldLength)
        return CTagStream::resizeRegion(position, oldLength, newLength);
    return createCopy(position, oldLength, newLength);
}

// Used both to name copies and to find them again, so a cut name still matches. The room is 255 -
// 1 - 5 - 5 - 6 = 238 bytes; "song.mp3" gives ".song.mp3.tag-".
std::string CTagFileStream::copyNamePrefix(const std::string &fileName)
{
    // "." + name + ".tag-" + marker + suffix must stay a valid name: a long name is cut.
    const size_t room = kNameLimit - 1 - std::strlen(".tag-") - std::strlen(kFinishedCopyMarker) - kSuffixLength;
    return "." + fileName.substr(0, room) + ".tag-";
}

// Returns the descriptor, or -1 with errno left for the caller's log. m_copyPath tells the later
// steps which kind it is: empty for an unnamed copy, else the name to rename or unlink.
int CTagFileStream::openCopy(unsigned mode)
{
    const std::string folder = parentFolder(m_path);
    if (g_unnamedCopies) {
        // A kernel that does not know O_TMPFILE sees a folder opened for writing and answers
        // EISDIR, so that code counts as a refusal below.
        const int copy = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (copy >= 0) {
            m_copyPath.clear();
            return copy;
        }
        // Refused by this kernel or file system: a named copy instead. Anything else fails both.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    std::string copyPath = folder + "/" + copyNamePrefix(fileNameOf(m_path)) + "XXXXXX";
    // Replaces the X's inside copyPath with the letters it chose, so the name is stored only
    // afterwards. The file starts with mode 0600; createCopy sets the real one.
    const int copy = ::mkostemp(&copyPath[0], O_CLOEXEC);
    if (copy >= 0)
        m_copyPath = copyPath;
    return copy;
}

// Best effort: a folder or entry that cannot be opened is passed over and the save goes on.
void CTagFileStream::removeStaleCopies() const
{
    const std::string folder = parentFolder(m_path);
    const std::string prefix = copyNamePrefix(fileNameOf(m_path));
    const size_t markerLength = std::strlen(kFinishedCopyMarker);
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    // The stream is this function's own: glibc's readdir is safe on streams not shared.
    while (const dirent *entry = ::readdir(dir)) { // NOLINT(concurrency-mt-unsafe)
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // What follows the prefix tells the kinds apart by length: 6 characters for a named copy,
        // "done-" plus 6, so 11, for a finished one. Other names are left alone.
        const std::string rest = name.substr(prefix.size());
        const bool finished
            = rest.size() == markerLength + kSuffixLength && rest.compare(0, markerLength, kFinishedCopyMarker) == 0;
        if (!finished && rest.size() != kSuffixLength)
            continue;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a pipe
        // that happens to match.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Still the same file under that name: a writer may have renamed it over its file since.
        struct stat opened;
        struct stat named;
        if (isAbandonedCopy(fd, finished) && ::fstat(fd, &opened) == 0
            && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_ino == named.st_ino
            && opened.st_dev == named.st_dev) {
            if (::unlinkat(dirFd, name.c_str(), 0) == 0)
                writeLog("Tag writer removed %s/%s, left by a save that did not finish", folder.c_str(), name.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Copies what lies before and behind the region and leaves a gap of newLength between. With size
// 1000, position 100 and lengths 50 and 80, bytes 0 to 99 stay in place, bytes from 150 on go to
// 180, and the copy has 1030 bytes. beginRewrite passes three zeros, which copies the whole file.
int CTagFileStream::createCopy(int64_t position, int64_t oldLength, int64_t newLength)
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || position < 0 || oldLength < 0 || newLength < 0 || position + oldLength > st.st_size)
        return -1;
    const int64_t tail = position + oldLength;
    const int64_t newSize = st.st_size + newLength - oldLength;
    // Before the new copy exists, so the search cannot meet it.
    removeStaleCopies();
    const int copy = openCopy(st.st_mode & 07777);
    if (copy < 0) {
        writeLog("Tag writer cannot create a copy beside %s: %s", m_path.c_str(),
            std::generic_category().message(errno).c_str());
        return -1;
    }
    // The lock tells a later save that this copy's writer is alive. Where the file system has no
    // locks the save goes on; a later save cannot lock the copy either, so it never removes it.
    ::flock(copy, LOCK_EX | LOCK_NB);
    // Needed after either way of creation: the umask may have trimmed the mode given to open, and
    // mkostemp takes none.
    bool ok = ::fchmod(copy, st.st_mode & 07777) == 0;
    // An ordinary user usually may not give a file to another owner, so a failure here is logged
    // and the save goes on.
    if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(copy, st.st_uid, st.st_gid) != 0)
        writeLog("Tag writer cannot keep the owner of %s: %s", m_path.c_str(),
            std::generic_category().message(errno).c_str());
    // The full size is set first, so the gap reads as zeros until it is written. The copy is left
    // positioned at the start of the region.
    ok = ok && ::ftruncate(copy, off_t(newSize)) == 0 && copyRange(m_fd, 0, copy, 0, position)
        && copyRange(m_fd, tail, copy, position + newLength, st.st_size - tail)
        && ::lseek(copy, off_t(position), SEEK_SET) == off_t(position);
    if (!ok) {
        writeLog("Tag writer failed to rewrite %s: %s", m_path.c_str(), std::generic_category().message(errno).c_str());
        ::close(copy);
        if (!m_copyPath.empty())
            ::unlink(m_copyPath.c_str());
        m_copyPath.clear();
        return -1;
    }
    // The swap comes last: until here a failure leaves the stream on the original file. From now
    // on hasCopy is true and reads and writes go to the copy.
    m_originalFd = m_fd;
    m_fd = copy;
    return 0;
}

// Puts the complete, synced copy in the file's place in one rename.
bool CTagFileStream::replaceByCopy()
{
    if (!m_copyPath.empty())
        return ::rename(m_copyPath.c_str(), m_path.c_str()) == 0;
    const std::string base = parentFolder(m_path) + "/" + copyNamePrefix(fileNameOf(m_path)) + kFinishedCopyMarker;
    // Only a name already taken leads to another attempt; other errors end the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + randomSuffix();
        if (!linkUnnamed(m_fd, name)) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(name.c_str(), m_path.c_str()) == 0)
            return true;
        // unlink may change errno, and commit logs the reason the rename failed.
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return false;
    }
    return false;
}

int CTagFileStream::commit()
{
    // Inside a group this reports success without doing anything, so each handler can end its own
    // save as usual and endRewrite does the real commit.
    if (!hasCopy() || m_holdCommit)
        return 0;
    // The data must reach the disk before the rename; otherwise a crash could leave the file's
    // name on incomplete contents.
    if (::fsync(m_fd) != 0 || !replaceByCopy()) {
        writeLog("Tag writer failed to replace %s: %s", m_path.c_str(), std::generic_category().message(errno).c_str());
        rollback();
        return -1;
    }
    syncFolder(parentFolder(m_path));
    ::flock(m_fd, LOCK_UN);
    ::close(m_originalFd);
    // m_fd stays open, since the copy is now the file under m_path. Resetting this ends the
    // pending state, and the next size change builds a new copy.
    m_originalFd = -1;
    m_copyPath.clear();
    return 0;
}

void CTagFileStream::rollback()
{
    m_holdCommit = false; // a failed step ends the group: nothing of it is kept
    // Without a copy there is nothing to return to: writes made straight into the file stay.
    if (!hasCopy())
        return;
    ::close(m_fd); // an unnamed copy goes with its last descriptor
    if (!m_copyPath.empty())
        ::unlink(m_copyPath.c_str());
    m_fd = m_originalFd;
    m_originalFd = -1;
    m_copyPath.clear();
}

// A copy already pending from an earlier resize joins the group. The hold is set only once a copy
// exists, so a failure leaves the stream outside any group.
int CTagFileStream::beginRewrite()
{
    // A copy of the whole file, so that even the writes that change no size stay pending.
    if (m_fd < 0 || (!hasCopy() && createCopy(0, 0, 0) != 0))
        return -1;
    m_holdCommit = true;
    return 0;
}

int CTagFileStream::endRewrite(bool keep)
{
    // Cleared first, because commit does nothing while the hold is set.
    m_holdCommit = false;
    if (keep)
        return commit();
    rollback();
    return 0;
}

void CTagFileStream::setUnnamedCopiesForTesting(bool allowed)
{
    g_unnamedCopies = allowed;
}

// With a count of 2, two low-level writes succeed and the third fails with errorCode.
void CTagFileStream::setWriteFaultForTesting(int writesBeforeFailure, int errorCode)
{
    g_writesBeforeFault = writesBeforeFailure;
    g_faultErrno = errorCode;
}

// ---- CTagBufferedReader

int CTagBufferedReader::read(void *buffer, int n)
{
    if (n < 0)
        return -1;
    char *out = static_cast<char *>(buffer);
    if (n <= m_available) {
        std::memcpy(out, m_buffer + m_position, size_t(n));
        m_position += n;
        m_available -= n;
        return n;
    }
    const int k = m_available;
    std::memcpy(out, m_buffer + m_position, size_t(k));
    // The buffer is used up, so its window is emptied; tell and seek then work from the inner
    // position alone, also after the direct read below.
    m_position = m_available = 0;
    // A request that takes the leftover and at least one full block skips the buffer. With 100
    // bytes left, a read of 5000 fetches 4900 straight into the caller's memory.
    if (n >= k + kCapacity) {
        const int done = m_inner->read(out + k, n - k);
        // Bytes already handed over win over an error: they are returned now, and -1 comes only
        // when there were none.
        return done < 0 ? (k > 0 ? k : -1) : k + done;
    }
    const int filled = m_inner->read(m_buffer, kCapacity);
    if (filled <= 0)
        return k > 0 || filled == 0 ? k : -1;
    // For n of 300 with 100 bytes left and a full block of 4096, take is 200, which leaves
    // m_position at 200 and 3896 bytes available.
    const int take = std::min(n - k, filled);
    std::memcpy(out + k, m_buffer, size_t(take));
    m_position = take;
    m_available = filled - take;
    return k + take;
}

int64_t CTagBufferedReader::size()
{
    return m_inner->size();
}

int64_t CTagBufferedReader::truncate(int64_t position)
{
    // The buffered bytes may lie behind the new end, so they are dropped.
    m_position = m_available = 0;
    return m_inner->truncate(position);
}

// The inner stream stands at the end of the buffered block, ahead of the reader by the unread
// bytes: 4096 - 3896 gives 200.
int64_t CTagBufferedReader::tell()
{
    const int64_t inner = m_inner->tell();
    return inner < 0 ? -1 : inner - m_available;
}

int64_t CTagBufferedReader::seek(int64_t position)
{
    const int64_t inner = m_inner->tell();
    // The buffer holds [inner - m_position - m_available, inner).
    const int64_t blockStart = inner - m_position - m_available;
    if (inner >= 0 && position >= blockStart && position <= inner) {
        // Relative to the reader's position, so it is negative for a step back. At position 200 of
        // a block starting at 0, a seek to 50 gives -150: m_position becomes 50 and 3896 unread
        // bytes become 4046, without touching the inner stream.
        const int64_t skip = position - (inner - m_available);
        m_position += int(skip);
        m_available -= int(skip);
        return position;
    }
    m_position = m_available = 0;
    return m_inner->seek(position);
}

// ---- CTagSubStream

CTagSubStream::CTagSubStream(CTagStream *inner)
    : m_inner(inner)
    , m_base(inner->tell())
{
}

// Counts from the base to the end of the inner stream, so data behind the embedded block is
// included.
int64_t CTagSubStream::size()
{
    const int64_t inner = m_inner->size();
    return inner < 0 ? -1 : inner - m_base;
}

int64_t CTagSubStream::truncate(int64_t position)
{
    const int64_t inner = m_inner->truncate(position + m_base);
    return inner < 0 ? -1 : inner - m_base;
}

int64_t CTagSubStream::tell()
{
    const int64_t inner = m_inner->tell();
    return inner < 0 ? -1 : inner - m_base;
}

int64_t CTagSubStream::seek(int64_t position)
{
    // A negative position would otherwise land before the base, in the surrounding data.
    if (position < 0)
        return -1;
    const int64_t inner = m_inner->seek(position + m_base);
    return inner < 0 ? -1 : inner - m_base;
}

// Passed on to the inner stream instead of using the default move, so that a file stream below can
// build its copy.
int CTagSubStream::resizeRegion(int64_t position, int64_t oldLength, int64_t newLength)
{
    return position < 0 ? -1 : m_inner->resizeRegion(position + m_base, oldLength, newLength);
}

// ---- whole-stream steps

int resizeStreamRegion(int64_t newLength, CTagStream *stream, int64_t position, int64_t oldLength)
{
    return stream ? stream->resizeRegion(position, oldLength, newLength) : -1;
}

// A positive result passes through unchanged when the commit succeeds. The stream must not be
// null.
int finishStreamRewrite(CTagStream *stream, int result)
{
    if (result < 0) {
        stream->rollback();
        return result;
    }
    return stream->commit() == 0 ? result : -1;
}

// Empty bytes just remove the region, as writing zero bytes succeeds. A failure in any step skips
// the rest and rolls back.
int replaceStreamRegion(CTagStream *stream, int64_t position, int64_t oldLength, const std::vector<uint8_t> &bytes)
{
    const int64_t length = int64_t(bytes.size());
    const bool ok = resizeStreamRegion(length, stream, position, oldLength) == 0 && seekExact(stream, position)
        && writeExact(stream, bytes.data(), length);
    return finishStreamRewrite(stream, ok ? 0 : -1);
}

namespace {

// Reads the next 27-byte page header at or after *pageStart, skipping bytes that are not "OggS".
bool readOggPageHeader(CTagStream *stream, unsigned char *header, int64_t *pageStart)
{
    if (!readExact(stream, header, 27))
        return false;
    while (std::memcmp(header, "OggS", 4) != 0) {
        int found = 0;
        // 23 is the last start at which four bytes still fit into 27.
        for (int i = 1; i <= 23 && !found; ++i) {
            if (std::memcmp(header + i, "OggS", 4) == 0)
                found = i;
        }
        // Without a match the last three bytes are kept, since they may begin an "OggS" that
        // continues in the next bytes. With a match at 5, 22 bytes move to the front and 5 are
        // read to fill up the header.
        const int shift = found ? found : 24;
        std::memmove(header, header + shift, size_t(27 - shift));
        if (!readExact(stream, header + 27 - shift, shift))
            return false;
        *pageStart += shift;
    }
    return true;
}

} // namespace

// Writes through the stream without committing, so the caller still has to finish the save. A page
// cut short by the end stops the loop and the result is still 0.
int renumberOggPages(CTagStream *stream, int64_t position, uint32_t serial, int32_t delta)
{
    if (!stream)
        return -1;
    if (delta == 0)
        return 0;
    // Room for the largest page: a 27-byte header, 255 segment lengths and 255 segments of 255
    // bytes, 65307 in all.
    std::vector<unsigned char> page(27 + 255 + 255 * 255);
    const int64_t end = stream->size();
    int64_t pageStart = position;
    if (end < 0 || !seekExact(stream, pageStart))
        return -1;
    while (pageStart < end) {
        unsigned char *header = page.data();
        if (!readOggPageHeader(stream, header, &pageStart))
            break;
        const int segments = header[26];
        if (!readExact(stream, header + 27, segments))
            break;
        int bodyLength = 0;
        for (int i = 0; i < segments; ++i)
            bodyLength += header[27 + i];
        const int headerLength = 27 + segments;
        if (readLe32(header + 14) == serial) {
            // The body is not changed, but the checksum covers the whole page, so it has to be
            // read. Pages of other serials are skipped without this.
            if (!readExact(stream, header + headerLength, bodyLength))
                break;
            // Unsigned arithmetic makes a negative delta work by wrapping: 5 with a delta of -2
            // gives 3.
            storeLe32(header + 18, readLe32(header + 18) + uint32_t(delta));
            ogg_page og;
            og.header = header;
            og.header_len = headerLength;
            og.body = header + headerLength;
            og.body_len = bodyLength;
            ogg_page_checksum_set(&og);
            // Only the header is written back, over its old place; the new checksum lies inside
            // it.
            if (!seekExact(stream, pageStart) || !writeExact(stream, header, headerLength))
                return -1;
        }
        pageStart += headerLength + bodyLength;
        // The position is now behind a header or a body, depending on the branch taken, so the
        // next page is always sought explicitly.
        if (pageStart >= end || !seekExact(stream, pageStart))
            break;
    }
    return 0;
}
