// The file a recording is written into, made and written on a thread of its own: the muxer hands
// its bytes over and goes on, so that a disk that stops answering (a share whose server is gone)
// holds that thread, never the encoders nor the thread that opens, flushes or stops the recording.
// What waits for the disk is held in memory up to a bound; past it the muxer waits as it would
// for the disk itself.
#pragma once

#include "engine/Guarded.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct AVIOContext;

namespace nxc {

class WriteBehind {
public:
    // Told the system's error number of the first create or write that failed, on the writing
    // thread, once.
    using FailureHandler = std::function<void(int error)>;

    // The thread starts and makes the file at path (emptied when it is there) before its first byte.
    WriteBehind(std::string path, FailureHandler failed);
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

    // How far the disk is behind what was handed over, as the files being written stand now.
    struct Progress {
        std::string path;
        int64_t bytesLeft = 0; // handed over, not in the file yet
        // Since the disk last took a byte (or made the file) while some waited; 0 when none waits.
        int64_t idleMs = 0;
        // How long the oldest byte still waiting has waited: how far the file lags behind the
        // recording; 0 when none waits.
        int64_t behindMs = 0;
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

    // Bytes the disk may keep waiting before the muxer waits: many seconds of any recording.
    static constexpr size_t kHeldBytes = size_t(256) << 20;
    static constexpr int kBufferBytes = 64 * 1024;

    struct Chunk {
        int64_t offset = 0;
        std::vector<uint8_t> bytes;
        bool wholeEnd = false; // a mark, no bytes: offset is a whole end
        std::chrono::steady_clock::time_point handedAt;
    };
    struct State {
        std::deque<Chunk> chunks;
        size_t heldBytes = 0;
        bool writing = false; // the thread writes a chunk it took
        bool closing = false;
        int file = 0; // 0 not made yet, 1 made, minus the error number when it failed
        bool made = false;
        int error = 0; // of the first failure
        int64_t writtenEnd = 0;
        int64_t wholeEnd = 0;
        // When the disk last took a chunk, or made the file.
        std::chrono::steady_clock::time_point lastTaken = std::chrono::steady_clock::now();
    };
    // Every byte handed over is in the file, or the writing failed.
    static bool allWritten(const State &state);
    Progress progress(std::chrono::steady_clock::time_point now) const;

    const std::string m_path;
    FailureHandler m_failed;
    Guarded<State> m_state;
    std::condition_variable m_changed;
    AVIOContext *m_context = nullptr;
    // The muxer's: where its next byte goes, and the file's size as it writes it.
    int64_t m_position = 0;
    int64_t m_size = 0;
    bool m_closed = false;
    std::thread m_thread;
};

} // namespace nxc
