// Byte streams with 64-bit positions through which every tag handler reads and rewrites an
// audio file, and the two whole-file steps the writers share: resizing a region and renumbering
// Ogg pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTagStream {
public:
    virtual ~CTagStream();

    // Reads up to n bytes at the current position: the number read, 0 at the end, -1 on error.
    virtual int read(void *buffer, int n) = 0;
    // Writes n bytes at the current position: the number written, -1 when not writable or on error.
    virtual int write(const void *buffer, int n) = 0;
    virtual int64_t size() = 0;
    // Moves to the position and makes it the end of the stream; the position or -1.
    virtual int64_t truncate(int64_t position) = 0;
    virtual int64_t tell() = 0;
    // Moves to an absolute position; the new position or -1.
    virtual int64_t seek(int64_t position) = 0;

    // Replaces [position, position + oldLength) by newLength bytes, moving everything behind it;
    // the caller then writes the new region. The bytes of the new region are undefined until
    // written. 0, or -1 when the region does not lie inside the stream or a step failed. This
    // default moves the data inside the stream itself.
    virtual int resizeRegion(int64_t position, int64_t oldLength, int64_t newLength);
    // Makes the size changes since the last commit permanent; 0 or -1.
    virtual int commit() { return 0; }
    // Drops size changes not yet committed, where the stream can; the stream is as before them.
    virtual void rollback() { }

    // Groups the saves of several handlers into one rewrite: until endRewrite, commits are held
    // back and, where the stream can, every write goes to one pending copy, so that the file
    // changes only when all of them succeeded. 0 or -1.
    virtual int beginRewrite() { return 0; }
    // Ends the group: keep commits what was written, otherwise it is dropped. 0 or -1.
    virtual int endRewrite(bool keep)
    {
        if (keep)
            return commit();
        rollback();
        return 0;
    }
};

// A file opened for reading and writing. A size-changing rewrite never touches the file itself:
// the first resize builds a copy beside it with the region resized, later reads and writes go to
// that copy, and commit renames it over the file (keeping its mode). A crash or a failed step
// therefore leaves the file as it was. Writes that change no size go straight into the file.
//
// The copy has no name while it is written (O_TMPFILE), so a process that dies leaves nothing
// behind: the kernel frees it. Only when it is complete and synced is it linked under a name
// (".<file>.tag-done-XXXXXX") and renamed over the file at once; Linux cannot link it over the
// file directly. A process killed between those two calls leaves that whole copy. Where the file
// system refuses unnamed files, the copy is written under a name (".<file>.tag-XXXXXX") as before.
// Either kind is locked (flock) by its writer, and every new copy first removes the ones beside
// the file whose writer is gone: a named copy once it is a minute old, a linked one at once.
class CTagFileStream : public CTagStream {
public:
    CTagFileStream() = default;
    explicit CTagFileStream(const char *utf8Path) { open(utf8Path); }
    ~CTagFileStream() override;
    CTagFileStream(const CTagFileStream &) = delete;
    CTagFileStream &operator=(const CTagFileStream &) = delete;

    // Opens an existing file for reading and writing; false (with a log line) when it cannot.
    bool open(const char *utf8Path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const std::string &path() const { return m_path; }

    int read(void *buffer, int n) override;
    int write(const void *buffer, int n) override;
    int64_t size() override;
    int64_t truncate(int64_t position) override;
    int64_t tell() override;
    int64_t seek(int64_t position) override;
    int resizeRegion(int64_t position, int64_t oldLength, int64_t newLength) override;
    int commit() override;
    void rollback() override;
    int beginRewrite() override;
    int endRewrite(bool keep) override;

    // Test seam: after writesBeforeFailure more successful low-level writes, every write fails
    // with errorCode; a negative count switches the fault off.
    static void setWriteFaultForTesting(int writesBeforeFailure, int errorCode);
    // Test seam: false makes every copy a named one, as on a file system that refuses O_TMPFILE.
    static void setUnnamedCopiesForTesting(bool allowed);

    // The names copies of the file (a bare file name) are given: everything a copy's name starts
    // with, and the marker behind it of a complete copy about to replace the file.
    static std::string copyNamePrefix(const std::string &fileName);
    static constexpr const char *kFinishedCopyMarker = "done-";
    // How old a named copy whose writer is gone must be before a later save removes it; younger
    // ones may still be between their creation and their lock.
    static constexpr int kStaleCopySeconds = 60;

private:
    int createCopy(int64_t position, int64_t oldLength, int64_t newLength);
    int openCopy(unsigned mode);
    bool replaceByCopy();
    void removeStaleCopies() const;
    bool hasCopy() const { return m_originalFd >= 0; }

    int m_fd = -1; // the file, or its rewritten copy while one is pending
    int m_originalFd = -1; // the untouched file while a copy is pending
    std::string m_path; // the file's resolved path
    std::string m_copyPath; // the pending copy's name, empty while it has none
    bool m_holdCommit = false; // inside beginRewrite/endRewrite
};

// A read-only stream that serves the many small reads of a parser from 4096-byte blocks.
class CTagBufferedReader : public CTagStream {
public:
    explicit CTagBufferedReader(CTagStream *inner)
        : m_inner(inner)
    {
    }

    int read(void *buffer, int n) override;
    int write(const void *, int) override { return -1; }
    int64_t size() override;
    int64_t truncate(int64_t position) override;
    int64_t tell() override;
    int64_t seek(int64_t position) override;
    int resizeRegion(int64_t, int64_t, int64_t) override { return -1; }

private:
    static constexpr int kCapacity = 4096;
    CTagStream *m_inner;
    unsigned char m_buffer[kCapacity];
    int m_position = 0; // next unread byte in the buffer
    int m_available = 0; // buffered bytes not yet read
};

// A view of another stream shifted by the inner position at the time it was made, so that a tag
// block embedded in a larger structure can be parsed as if it started a file.
class CTagSubStream : public CTagStream {
public:
    explicit CTagSubStream(CTagStream *inner);

    int read(void *buffer, int n) override { return m_inner->read(buffer, n); }
    int write(const void *buffer, int n) override { return m_inner->write(buffer, n); }
    int64_t size() override;
    int64_t truncate(int64_t position) override;
    int64_t tell() override;
    int64_t seek(int64_t position) override;
    int resizeRegion(int64_t position, int64_t oldLength, int64_t newLength) override;
    int commit() override { return m_inner->commit(); }
    void rollback() override { m_inner->rollback(); }
    int beginRewrite() override { return m_inner->beginRewrite(); }
    int endRewrite(bool keep) override { return m_inner->endRewrite(keep); }

private:
    CTagStream *m_inner;
    int64_t m_base;
};

// Exact steps: false unless all n bytes were moved or the seek landed where asked.
bool readExact(CTagStream *stream, void *buffer, int64_t n);
bool writeExact(CTagStream *stream, const void *buffer, int64_t n);
bool seekExact(CTagStream *stream, int64_t position);

// Replaces the region [position, position + oldLength) by newLength bytes (see resizeRegion).
int resizeStreamRegion(int64_t newLength, CTagStream *stream, int64_t position, int64_t oldLength);

// Ends a handler's save: commits when result is not negative, else rolls back. Returns result,
// or -1 when the commit failed.
int finishStreamRewrite(CTagStream *stream, int result);

// The whole rewrite of one region: resize, write the bytes there, commit. 0 or -1; on failure
// the stream is rolled back.
int replaceStreamRegion(CTagStream *stream, int64_t position, int64_t oldLength, const std::vector<uint8_t> &bytes);

// After the pages of one logical Ogg stream were added or removed, shifts the page sequence
// number of every page of that serial from position on by delta and sets its checksum again.
// Skips other serials and garbage between pages. 0, or -1 when a page could not be rewritten.
int renumberOggPages(CTagStream *stream, int64_t position, uint32_t serial, int32_t delta);
