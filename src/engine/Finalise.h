// What is left to do with a recording's file after its stop: turning a fragmented MP4 (written so
// that a crash leaves a playable file) into a regular one, and closing a recording that was ended
// so that the next one could start at once. Both run on the engine's finishing thread. And what a
// recording whose process died before its stop needs to be a whole file.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace nxc {

// The hidden copy beside the file at path while it is made regular, named after that file's
// inode; empty when path is no regular file (a link is never rewritten).
std::string regularCopyPath(const std::string &path);
// Removes the copy of the file at path that a rewrite killed midway left; true when there was one.
bool removeRegularCopy(const std::string &path);

// For a stream copied packet by packet: a RIFF header (AVI, WAV) gives compressed sound a block
// alignment its encoder never set (MPEG audio's frame length, AC-3's largest frame, a 16-bit
// sample's size for AAC and Vorbis). Copied, it makes a muxer take the stream for blocks of that
// size (an AVI's stream header then counts its length in bytes over it: half of an MP3's). Such a
// codec's packets are frames of a size of their own: the alignment is left out, as the encoders
// leave it.
void dropMadeUpBlockAlign(AVCodecParameters *codec);

// FLAC's STREAMINFO block, the first metadata block of a FLAC file and its extradata in FFmpeg:
// sets the stream's sample count in it; false, nothing changed, when it does not fit its 36 bits.
constexpr int kFlacStreamInfoBytes = 34;
bool writeFlacSampleCount(uint8_t *streamInfo, int64_t samples);

// What the packets of a file cover, read one by one: a file whose process died holds no length
// or index in its container, or a false one.
struct PacketSpan {
    int64_t packets = 0; // media packets (pictures, sound) with bytes in them
    int64_t duration = 0; // microseconds from the earliest packet's time stamp to the latest one's end
    // Microseconds from the earliest packet's time stamp to the end of the stream that ends first
    // (0 when a picture or sound stream holds no packet): what every stream of the file covers. A
    // kill takes the end of each stream apart, and the loss is told by the one that lost most.
    int64_t everyStream = 0;
    // Per stream, in its time base: how long its packets last, from its first to its last.
    std::vector<int64_t> streamLengths;
};

// Reads every packet of the file at path. False when the file does not open as media at all.
bool readPacketSpan(const std::string &path, PacketSpan &span);

// Whether a reader of the file at path finds anything to show or play: a picture, or sound that
// lasts past the start its container sets (an MP4's edit list leaves out the priming an AAC
// encoder puts before the sound). Reads packets only until the first such one. A file that does
// not open, and a packet whose time or length is not known, count as media: only a file that
// surely holds none is said to.
bool presentsMedia(const std::string &path);

// Whether the disk that holds the file at path has room for the copy rewriteByStreamCopy writes
// beside it before it takes the file's place.
bool hasRoomToRewrite(const std::string &path);

// Copies the streams of the file at path, packet by packet, into a new file of the muxer (an
// FFmpeg muxer name) beside it and puts that in place with one rename: the new file has the
// length, sizes and index its muxer writes at a normal end. With span (read from the file just
// before), what a muxer takes from the stream's header alone is made true to the packets (the
// sample count of FLAC). streamEnds, when given, is where each stream's media ends (microseconds,
// on its packets' time line), as for makeRegularMp4. On failure, or when the file changed
// meanwhile, the file stays as it was and false is returned.
bool rewriteByStreamCopy(const std::string &path, const char *muxer, const PacketSpan *span = nullptr,
    const std::vector<int64_t> &streamEnds = {});

// Copies the streams of the fragmented file at path into a regular file of the same muxer and puts
// it in place. On failure the fragmented file stays, still playable, and false is returned.
// streamEnds, when given, is where each stream's media ends (microseconds, on its packets' time
// line): a fragment's last sample keeps its own length, but reading the file back gives it a whole
// frame's, so a short last audio frame would end the regular file with the codec's padding.
bool makeRegularMp4(const std::string &path, const char *muxer, const std::vector<int64_t> &streamEnds = {});

// The same on the engine's finishing thread, so that a stop or a split returns at once however
// long the file is; the fragmented file plays meanwhile, and the regular one replaces it in one
// rename. whole (when given) is set false when the file stays fragmented.
void makeRegularMp4Later(const std::string &path, const char *muxer, const std::vector<int64_t> &streamEnds = {},
    std::shared_ptr<std::atomic<bool>> whole = nullptr);
// Runs job on the finishing thread of file (a recording's path), after the jobs of that file
// queued before it. The jobs of different files run side by side.
void finishLater(const std::string &file, std::function<void()> job);
// Blocks until every queued job is done and every file finished, or until timeoutMs has passed
// (never, when negative); true when all is done. At the end of the process a file still being
// finished is left as a killed process leaves it: the process does not wait for it.
bool waitForFinishing(int timeoutMs = -1);
// The same for the jobs of one file: true once its file is final.
bool waitForFile(const std::string &file, int timeoutMs);

// What the regular copy of a fragmented MP4 writes through its folder after the file's close: the
// whole file again. Its muxer notes the file's size as it grows (fileBytes, what it handed to the
// file so far) and forgets it when the file is to stay in fragments; the copy notes what it wrote.
void noteRegularCopyDue(const std::string &path, int64_t fileBytes);
void forgetRegularCopy(const std::string &path);
// What the copy of path has still to write, 0 when none is due.
int64_t regularCopyLeft(const std::string &path);

} // namespace nxc
