// The output file of a recording: the muxer of a container row, its streams, and the packets that
// several encoder threads write into it under one lock. Every write is checked; after the first
// failure nothing more is written, and the owner hears of each failure through its handler.
#pragma once

#include "engine/CodecTable.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace nxc {

class WriteBehind;

class Muxer {
public:
    // Told the text of each failure after it is logged; the owner stops its job and tells its user.
    using FailureHandler = std::function<void(const std::string &message)>;

    // Log lines start with owner ("recorder").
    Muxer(const char *owner, FailureHandler onFailure);
    ~Muxer();
    Muxer(const Muxer &) = delete;
    Muxer &operator=(const Muxer &) = delete;

    // Sets up the container's muxer for path; nothing is written yet.
    bool create(const std::string &path, const ContainerChoice &container);
    bool wantsGlobalHeader() const;
    // How a reader of the container learns which of an audio codec's decoded samples are no sound:
    // the codec's priming before the first sample, and the silence that pads the last frame. A
    // part of a recording played after the one before plays them in the seam otherwise.
    enum class AudioPadding {
        Kept, // the container marks them itself (MP4's edit list, Opus's codec delay) or holds none
        Discarded, // each block tells how much of its end to discard (Matroska's DiscardPadding)
        LeftOut, // nothing can mark them (a raw ADTS stream): priming frames are not written
    };
    AudioPadding audioPadding(AVCodecID codec) const;
    AVStream *addStream(const AVCodecContext *encoder);
    void setMetadata(const char *key, const char *value);
    // The file is made and written on a thread of its own (WriteBehind): a recording's, whose
    // encoders and controlling thread must not wait for a disk that stops answering.
    void setWritesBehind(bool behind) { m_writesBehind = behind; }
    // Creates the file, so that one that cannot be made is refused before anything else is done
    // (a container that writes its files itself makes none here). False with a log line. Written
    // behind, the disk's answer is waited for fileWait at most (negative: kStartDiskWait, for the
    // file and its header together): a file not made by then is made once the disk answers, and
    // fails the muxer as a failed write does if it cannot be; nor is its header waited for then.
    bool openFile(std::chrono::milliseconds fileWait = std::chrono::milliseconds(-1));
    // Writes the header, creating the file first when openFile has not. On failure a file that was
    // not there before is gone.
    bool start();

    // Thread-safe; false once anything has failed.
    bool write(AVPacket *packet, const AVStream *stream, AVRational timeBase);
    // How long the recording has run (microseconds on the file's time line), asked for by the
    // file's writer every moment and noted in its journal: the next start tells from it what a
    // kill took. Set before the file is opened; it must not wait.
    void setRecordedLength(std::function<int64_t()> length) { m_recordedLength = std::move(length); }
    // While the file is open, from the encoders' threads: whether new pictures should give way to
    // repeats of the last one, the file written behind lagging (WriteBehind::picturesWait).
    bool picturesWait() const;
    // Logs the failure, stops writing and tells the owner.
    void fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // A log line of the owner's, for the set-up steps.
    void log(const char *format, ...) const __attribute__((format(printf, 2, 3)));
    bool failed() const { return m_failed; }
    // The system's error number of the write that failed (ENOSPC for a full disk); 0 before a
    // failure and for failures that were no write's.
    int failedWriteErrno() const { return m_failedWriteErrno; }

    // From the stop on: what the muxer holds in memory (the fragment or cluster in progress) goes
    // to the file now, and every packet after it as soon as it is written, so a process killed
    // while the encoders drain leaves the media it had. Thread-safe.
    void flushFromNowOn();

    // Writes the trailer (a failed recording too, so what was written plays), closes the file and
    // makes a fragmented MP4 regular. False when anything failed, now or before.
    bool finish();
    // After finish: whether the file is whole; false when finish failed, a fragmented MP4's disk
    // had no room for its regular copy or its file was no longer at its path, and set false on
    // the finishing thread when the copy failed. Null before finish.
    std::shared_ptr<const std::atomic<bool>> wholeFile() const { return m_wholeFile; }
    // Frees the muxer without finishing the file; a file it made that has no header yet is removed.
    void discard();

private:
    // After the header, when the streams' time bases are set: where their packets end so far, and
    // what each stream's packets are moved by so that they sit where the container's mark of the
    // codec's priming expects them (m_codecDelays, in the stream's time base).
    void prepareStreams();
    // Writes what the muxer buffers; 0 or an FFmpeg error. With m_writeMutex held.
    int flushBufferedLocked();
    // After a successful write, with m_writeMutex held: every byte the muxer made so far is in the
    // file (packets are flushed one by one), and it ends on a whole packet, fragment or cluster.
    void noteWholeEndLocked();
    // The error of a failed write, kept for failedWriteErrno().
    void noteWriteError(int result);
    // After finish, for a fragmented MP4 whose disk has no room for its regular copy: it stays as
    // it is, not whole, its length written into its header.
    void keepFragmentsForLater();
    // After finish, for a fragmented MP4 no longer at its path (moved away with its folder): it
    // stays in fragments, not whole, wherever it went.
    void keepFragmentsWhereTheyWent();
    // Closes the file: FFmpeg's result of the close, the writing thread's failure when written behind.
    int closeOutput();
    // A file cut off by a failed write ends in a piece of a fragment that no player reads:
    // the file is cut back to its last whole one, or removed when no media reached it.
    void trimAfterFailedWrite();

    std::string m_owner;
    FailureHandler m_onFailure;
    std::string m_path;
    const ContainerChoice *m_container = nullptr;
    AVFormatContext *m_output = nullptr;
    // What a stop's flush waits for its bytes to reach a file written behind.
    static constexpr std::chrono::milliseconds kFlushReachesFileWait { 300 };
    bool m_fileMade = false; // openFile created the file: it was not there before
    bool m_writesBehind = false;
    std::unique_ptr<WriteBehind> m_writer; // while the file is open, when written behind
    // What a normal start waits for its file to be made and its header to reach the disk: a disk
    // that refuses the file answers within it, and the start is refused; one that is slow or does
    // not answer holds the caller (the window) no longer, and the recording goes on into the
    // bytes written behind.
    static constexpr std::chrono::milliseconds kStartDiskWait { 500 };
    bool m_headerWaited = true; // start waits until the header is on the disk, up to m_startDue
    std::chrono::steady_clock::time_point m_startDue;
    int64_t m_wholeWritten = -1; // written behind: the whole end that reached the file, once closed
    bool m_keptForItsFolder = false; // written behind: its folder failed, the rest waits in the journal
    std::function<int64_t()> m_recordedLength;
    bool m_headerWritten = false;
    std::atomic<bool> m_failed { false };
    std::mutex m_writeMutex;
    bool m_flushEachPacket = false; // under m_writeMutex
    // flushFromNowOn came while a write held the lock: that writer turns m_flushEachPacket on.
    std::atomic<bool> m_flushWanted { false };
    int64_t m_headerEnd = 0; // the file's size once its header was written
    int64_t m_wholeEnd = 0; // under m_writeMutex; see noteWholeEndLocked
    std::atomic<int> m_failedWriteErrno { 0 };
    std::vector<int64_t> m_codecDelays;
    std::vector<int64_t> m_streamEnds; // under m_writeMutex: where each stream's packets end so far
    // Under m_writeMutex, for a fragmented MP4: the streams that wrote a packet, until all have and
    // the index is written.
    std::vector<bool> m_streamSeen;
    bool m_indexWritten = false;
    std::shared_ptr<std::atomic<bool>> m_wholeFile; // see wholeFile
};

} // namespace nxc
