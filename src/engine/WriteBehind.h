// The file a recording is written into, made and written on a thread of its own: the muxer hands
// its bytes over and goes on, so that a disk that stops answering (a share whose server is gone)
// holds that thread, never the encoders nor the thread that opens, flushes or stops the recording.
// What waits for the disk is held in memory for a moment only: older chunks go, in order, to a
// journal on the local disk (WriteJournal), from where the writing thread takes them back, so that
// a slow disk costs no memory and an exit or a kill leaves them for the next start. When the local
// disk refuses the journal, they wait in memory a few seconds of the recording at most, and the
// journal is tried again until it takes them. Past that bound, or past the bound of what all files
// together hold in memory, the muxer waits as it would for the disk itself: the recording drops
// pictures at its entrance rather than hold minutes of them where a kill takes them all.
// A folder that fails (gone, unplugged, an I/O error) keeps the journal, with what waited in memory
// added to it, for its return; a full disk cuts the file short as it is.
#pragma once

#include "engine/Guarded.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

struct AVIOContext;

namespace nxc {

class WriteJournal;

class WriteBehind {
public:
    // Told the system's error number of the first create or write that failed, on the writing
    // thread, once.
    using FailureHandler = std::function<void(int error)>;
    // How long the recording has run by the newest picture or sound taken in (microseconds, -1
    // before any): noted in the journal every moment, so that the next start after a kill can
    // tell what it took. Called on the spilling thread.
    using RecordedLength = std::function<int64_t()>;

    // The thread starts and makes the file at path (emptied when it is there) before its first byte.
    WriteBehind(std::string path, FailureHandler failed, RecordedLength recorded = nullptr);
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // The context the muxer writes and seeks through; freed by close.
    AVIOContext *context() const { return m_context; }
    // Waits for the file to be made, for timeout at most (a negative one: until the disk answers):
    // 1 once made, 0 while the disk has not answered, minus the error number when it failed.
    int waitForFile(std::chrono::milliseconds timeout);
    // Waits until every byte handed over so far is in the file, or has failed.
    void waitWritten();
    // The same for timeout at most: false when the disk has not taken them all by then.
    bool waitWritten(std::chrono::milliseconds timeout);
    // Once every byte handed over so far is in the file, position counts as its whole end.
    void markWholeEnd(int64_t position);
    // The last such position every byte before which reached the file.
    int64_t wholeEndWritten() const;
    // Hands over what the context still holds, waits until everything is written and closes the
    // file: 0, or FFmpeg's error (the negated error number) of the first failure. Once only.
    int close();
    // The file was made by this writer: it was not there before.
    bool fileMade() const;
    // After close: its folder failed, and what it had not taken waits in the journal for its return.
    bool keptForItsFolder() const { return m_keptForItsFolder; }
    // Whether what the folder of path failed to take waits in a journal of this process: a writer's
    // whose folder failed, or one closed so.
    static bool keepsForItsFolder(const std::string &path);
    // From now on every writer keeps all it holds in memory in its journal at once (the program
    // ends); waits for timeout at most until they have. True when nothing waits in memory alone: a
    // writer whose journal the local disk refuses keeps nothing, until it is closed.
    static bool keepAllInJournals(std::chrono::milliseconds timeout);
    // After keepAllInJournals: waits while what waits in memory alone goes to its file (or to its
    // journal, once the local disk takes it again) and while a file whose journal is refused is
    // still open, for as long as bytes are handed over or taken by some file or journal; gives up
    // once none has for silent. True when nothing is left unkept; else lost (when not null)
    // receives the bytes still in memory, and each file's loss is logged.
    static bool writeMemoryAlone(std::chrono::milliseconds silent, int64_t *lost);
    // Called by the muxer before each packet, from the encoders' threads: waits while the file
    // lags further than a kill may take (the local disk refuses the journal and what waits in
    // memory alone has waited a second, or it has waited the bound, or all files together hold
    // theirs), so that the recording drops pictures at its entrance meanwhile instead of making
    // more than the folder takes.
    void paceHandOver();
    // Whether new pictures should give way to repeats of the last one: the local disk refuses the
    // journal and the file lags half as far as paceHandOver allows. A repeat costs a few bytes, so
    // the pictures the file gets come as often as its folder takes them, spread evenly, and the
    // muxer seldom waits, which would hold the sound and leave stale pictures to be written later.
    bool picturesWait() const;
    // The muxer's flush at a stop, which runs on the caller's thread (the window's): what it hands
    // over (the fragment in progress, a second at most) goes in without waiting for room.
    void handOverWithoutWait(bool without) { m_withoutWait = without; }

    // How far the disk is behind what was handed over, as the files being written stand now.
    struct Progress {
        std::string path;
        int64_t bytesLeft = 0; // handed over, not in the file yet
        // Since the disk last took a byte (or made the file) while some waited; 0 when none waits.
        int64_t idleMs = 0;
        // How long the oldest byte still waiting has waited: how far the file lags behind the
        // recording; 0 when none waits.
        int64_t behindMs = 0;
        // Of bytesLeft, those kept on the local disk (the journal) rather than in memory.
        int64_t bytesKept = 0;
        // The local disk refuses the journal: what waits is in memory alone.
        bool journalRefused = false;
        // The error number of the first create or write that failed, 0 while none did.
        int folderError = 0;
    };
    // Every file written behind at this moment, in the order they were opened.
    static std::vector<Progress> allProgress();

private:
    static int writePacket(void *opaque, uint8_t *bytes, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);
    int append(const uint8_t *bytes, int size);
    void run();
    // Writes the chunk at its place; 0 or the error number.
    int writeOut(int fd, const std::vector<uint8_t> &bytes, int64_t offset) const;
    // The spilling thread: keeps the chunks that waited too long in memory in the journal.
    void spill();
    // On the spilling thread, while the local disk refuses the journal: tries it again (makes it,
    // when it was never made). True when it takes chunks from now on.
    bool tryJournalAgain();

    static constexpr int kBufferBytes = 64 * 1024;

    struct Chunk {
        int64_t offset = 0;
        // Null once the chunk is kept in the journal alone.
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        size_t size = 0;
        uint64_t sequence = 0; // in the order handed over, marks too
        int64_t journalAt = -1; // where its bytes lie in the journal, once kept there
        bool wholeEnd = false; // a mark, no bytes: offset is a whole end
        std::chrono::steady_clock::time_point handedAt;
    };
    struct State {
        // The chunk at the front stays there while the thread writes it (writing): until it is in
        // the file, a kill may leave it half there, so it goes to the journal like the others.
        // The chunks kept in the journal are always the first ones.
        std::deque<Chunk> chunks;
        size_t heldBytes = 0;
        size_t memoryBytes = 0; // of heldBytes, those in memory alone
        uint64_t nextSequence = 0;
        uint64_t nextToKeep = 0; // the chunks before this one are kept in the journal (or written)
        bool spilling = false; // the spilling thread writes a chunk into the journal
        bool journalRefused = false; // the local disk refuses the journal: what is not in it waits in memory
        bool writing = false; // the thread writes a chunk it took
        bool closing = false;
        int file = 0; // 0 not made yet, 1 made, minus the error number when it failed
        bool made = false;
        int error = 0; // of the first failure
        int64_t writtenEnd = 0;
        int64_t wholeEnd = 0;
        uint64_t movedBytes = 0; // taken by the file or the journal, all told: the exit's sign of progress
        double bytesPerSecond = 0; // how fast the file takes chunks of late; 0 before the first
        bool pacedTold = false; // the log has said once that the encoders wait for this file
        // The file as the thread made or opened it, for the journal (born: nanoseconds, 0 unknown).
        bool fileKnown = false;
        struct stat identity = {};
        int64_t born = 0;
        // When the disk last took a chunk, or made the file.
        std::chrono::steady_clock::time_point lastTaken = std::chrono::steady_clock::now();
    };
    // Every byte handed over is in the file, or the writing failed.
    static bool allWritten(const State &state);
    // Something of the file would be lost by the end of the process: bytes in memory alone, or a
    // refused journal while the file is still open.
    static bool unkept(const State &state);
    Progress progress(std::chrono::steady_clock::time_point now) const;
    // Whether the muxer may hand over more now.
    static bool hasRoom(const State &state, std::chrono::steady_clock::time_point now);
    // Whether the file lags no further than paceHandOver allows; with share below 1, no further
    // than that share of it.
    static bool caughtUp(const State &state, std::chrono::steady_clock::time_point now, double share = 1.0);
    // The first chunk that waits in memory alone (the one being written too); null when none does.
    static const Chunk *firstInMemory(const State &state);
    // Takes the front chunk off the counts of what waits.
    static void forgetFront(State &state);
    // Empties the journal once the file has taken every chunk in it.
    void emptyJournalIfTaken(State &state);
    // The chunk the spilling thread keeps next, when one is due; null when none is.
    const Chunk *dueForJournal(const State &state, std::chrono::steady_clock::time_point now) const;
    // After a failed write: its folder failed (not a full disk) and the journal takes what waits.
    bool keepsForItsFolder(const State &state) const;
    // After a folder failed: the front chunk goes to the journal unless it is there; false when the
    // local disk refused it.
    bool keepFrontForItsFolder(const Chunk &chunk);

    const std::string m_path;
    FailureHandler m_failed;
    Guarded<State> m_state;
    std::condition_variable m_changed;
    AVIOContext *m_context = nullptr;
    // The muxer's: where its next byte goes, and the file's size as it writes it.
    int64_t m_position = 0;
    int64_t m_size = 0;
    bool m_closed = false;
    std::atomic<bool> m_withoutWait { false };
    bool m_keptForItsFolder = false;
    const RecordedLength m_recorded;
    // Made by the spilling thread before it keeps anything, or later when the local disk refused it
    // at first; set under the state's lock, and kept until close once made.
    std::unique_ptr<WriteJournal> m_journal;
    std::thread m_thread;
    std::thread m_spiller;
};

} // namespace nxc
