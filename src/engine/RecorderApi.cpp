// The C face of the recorder: each function checks its handle and hands over to nxc::Recorder.
#include "engine/CodecTable.h"
#include "engine/Finalise.h"
#include "engine/Handles.h"
#include "engine/HeaderAlone.h"
#include "engine/LengthInPlace.h"
#include "engine/Recorder.h"
#include "engine/WriteBehind.h"
#include "engine/WriteJournal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using nxc::isValid;

// Only the kind is stored here; nothing is opened until nxc_recorder_open or
// nxc_recorder_open_later. The caller owns the handle until it passes it to nxc_recorder_destroy
// or nxc_recorder_close_later.
nxc_recorder *nxc_recorder_create(int kind)
{
    auto *recorder = new nxc_recorder;
    recorder->kind = kind;
    return recorder;
}

// Ignores an invalid handle. Not for a recorder handed to nxc_recorder_close_later: the work
// queued there deletes that one itself.
void nxc_recorder_destroy(nxc_recorder *recorder)
{
    if (!isValid(recorder))
        return;
    recorder->retire();
    delete recorder;
}

// The source still needs its path before it can be used: recorderOpenArgumentsGiven refuses one
// whose path is empty.
nxc_source *nxc_recorder_op_390(void)
{
    auto *source = new nxc_source;
    source->mode = 2;
    return source;
}

// Both ways of opening take the same arguments and refuse the same missing ones.
static bool recorderOpenArgumentsGiven(
    const nxc_recorder *recorder, const nxc_source *desc, const char *format, const nxc_params *params)
{
    // The order matters: desc->path is read only once isValid has accepted desc.
    if (!isValid(recorder) || !isValid(desc) || !format || !isValid(params) || desc->path.empty()) {
        nxc::engineLog("recorder: open with a missing recorder, output, format or parameter set");
        return false;
    }
    return true;
}

int nxc_recorder_open(nxc_recorder *recorder, const nxc_source *desc, const char *format, const nxc_params *params)
{
    if (!recorderOpenArgumentsGiven(recorder, desc, format, params))
        return 0;
    return recorder->recorder.open(desc->path, format, *params) ? 1 : 0;
}

int nxc_recorder_open_later(
    nxc_recorder *recorder, const nxc_source *desc, const char *format, const nxc_params *params, int64_t start)
{
    if (!recorderOpenArgumentsGiven(recorder, desc, format, params))
        return 0;
    return recorder->recorder.openLater(desc->path, format, *params, start) ? 1 : 0;
}

int nxc_recorder_set_event_callback(nxc_recorder *recorder, nxc_event_callback callback, void *user)
{
    if (!isValid(recorder))
        return 0;
    recorder->recorder.setEventCallback(callback, user);
    return 1;
}

int nxc_recorder_set_clock(nxc_recorder *recorder, nxc_clock_function clock, void *user)
{
    return isValid(recorder) && recorder->recorder.setClock(clock, user) ? 1 : 0;
}

int nxc_recorder_set_option(nxc_recorder *recorder, int value)
{
    if (!isValid(recorder))
        return 0;
    recorder->option = value;
    return 1;
}

int nxc_recorder_get_option(const nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->option : 0;
}

int nxc_recorder_get_state(const nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.state() : NXC_STATE_IDLE;
}

int nxc_recorder_get_write_error(const nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.writeError() : 0;
}

// Lets a caller skip grabbing a picture that would not be used: the answer is 1 only when the
// current output frame has no picture yet and the queue has room. At 30 frames a second, 50000 and
// 60000 microseconds both fall in frame 1, so after a push at the first the second gets 0, while
// 70000 falls in frame 2 and gets 1.
int nxc_recorder_wants_video_frame(const nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.wantsVideo() ? 1 : 0;
}

// A result of 1 does not mean the picture was taken: one that comes too soon, during a pause or
// while the queue is full is answered 1 as well. A result of 0 means a bad handle or frame, or a
// recorder that is not running or has no video.
int nxc_recorder_push_video_frame(nxc_recorder *recorder, const nxc_frame *frame)
{
    if (!isValid(recorder) || !isValid(frame)) {
        // A lent frame is given back even when the recorder is invalid, as pushVideo gives back
        // each one it does not take. The caller therefore must not release a lent frame itself
        // after a push, whatever the result. The release field is read only from a valid frame.
        if (isValid(frame) && frame->release)
            frame->release(frame->owner);
        return 0;
    }
    // The time spent in pushVideo is noted for refused and dropped pictures too, so it measures
    // what a push costs the calling thread, not only what a copy costs.
    const int64_t begin = nxc::monotonicMicroseconds();
    const bool ok = recorder->recorder.pushVideo(*frame);
    recorder->recorder.notePushTime(nxc::monotonicMicroseconds() - begin);
    return ok ? 1 : 0;
}

// A repeat claims the current output frame just as a push does, so a picture pushed later within
// the same frame is not used. It gives 0 when no picture has been taken before it.
int nxc_recorder_repeat_video_frame(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.repeatVideo() ? 1 : 0;
}

int nxc_recorder_push_camera_frame(nxc_recorder *recorder, const nxc_frame *frame, int a, int b)
{
    return nxc_recorder_push_video_frame(recorder, frame);
}

// The samples are copied into the queued block, so the caller may reuse its buffer on return;
// unlike a video push, this path never calls the frame's release. Blocks captured during a pause
// or finding the queue full are counted as dropped and still answered 1. With a finished pause
// from 2000000 to 5000000, a block stamped 6000000 is recorded at 3000000.
int nxc_recorder_push_audio_frame(nxc_recorder *recorder, const nxc_frame *frame)
{
    if (!isValid(recorder) || !isValid(frame))
        return 0;
    return recorder->recorder.pushAudio(*frame) ? 1 : 0;
}

int64_t nxc_recorder_get_time(const nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.time() : 0;
}

// Gives null until the opening thread has the mixer ready, so a caller must expect null just after
// opening. A buffer received goes back through nxc_recorder_release_wave_buffer.
nxc_wave_buffer *nxc_recorder_get_wave_buffer(nxc_recorder *recorder, int kind)
{
    return isValid(recorder) ? recorder->recorder.takeWave(kind) : nullptr;
}

// Only the buffer is checked; the recorder argument may be null or already gone.
void nxc_recorder_release_wave_buffer(nxc_recorder *recorder, nxc_wave_buffer *buffer)
{
    if (isValid(buffer))
        nxc::freeWaveBuffer(buffer);
}

int nxc_recorder_pause(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.pause() ? 1 : 0;
}

int nxc_recorder_pause_from(nxc_recorder *recorder, int64_t from)
{
    return isValid(recorder) && recorder->recorder.pauseFrom(from) ? 1 : 0;
}

int64_t nxc_recorder_resume(nxc_recorder *recorder)
{
    return isValid(recorder) ? recorder->recorder.resume() : 0;
}

// Must be called before the next recorder's audio thread takes its lead, or the link is refused.
// It is also refused when both handles are the same recorder, when either has no audio, or when
// one of them is already linked on that side. The previous recorder hands its last samples over as
// its sound ends, and the next one starts its encoder on them.
int nxc_recorder_continue_sound(nxc_recorder *next, nxc_recorder *previous)
{
    return isValid(next) && isValid(previous) && next->recorder.continueSoundFrom(previous->recorder) ? 1 : 0;
}

int nxc_recorder_stop(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.stop() ? 1 : 0;
}

int nxc_recorder_close(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.close() ? 1 : 0;
}

// Reads the flag as it stands at this moment. No flag at all counts as not whole here, whereas
// nxc_recorder_close_later takes a missing flag as nothing having failed.
int nxc_recorder_closed_whole(const nxc_recorder *recorder)
{
    if (!isValid(recorder))
        return 0;
    const std::shared_ptr<const std::atomic<bool>> whole = recorder->recorder.wholeFile();
    return whole && *whole ? 1 : 0;
}

// Takes the recorder over: on success the handle is spent and the caller must not use or destroy
// it again. The result only says that the closing was queued; how it went comes through the
// callback.
int nxc_recorder_close_later(nxc_recorder *recorder, nxc_file_callback finished, void *user)
{
    if (!isValid(recorder))
        return 0;
    // The callback goes first, because the video thread keeps firing events while its queue drains
    // and the caller's user pointer may no longer be meant for them. Intake ends before the work
    // is queued, so that nothing new joins what has to drain.
    recorder->recorder.setEventCallback(nullptr, nullptr);
    recorder->recorder.endIntake();
    recorder->retire();
    // Copied by value, since the queued work deletes the recorder and still needs the path
    // afterwards to queue the callback behind the same file.
    const std::string file = recorder->recorder.path();
    nxc::finishLater(file, [recorder, finished, user, file] {
        nxc::holdWhileTold("VIDORRA_HOLD_FINISHING");
        // The pipeline drains and the file gets its trailer; the recorder goes after.
        const bool closed = recorder->recorder.close(true);
        // Flag and error are fetched before the delete below. The shared pointer keeps the flag
        // alive past the recorder, so that work finishing later can still be seen through it.
        const std::shared_ptr<const std::atomic<bool>> regular = recorder->recorder.wholeFile();
        const int error = recorder->recorder.writeError();
        delete recorder;
        // Behind what the close queued (the rewrite of a fragmented MP4): the file is final then,
        // and whole unless the rewrite failed too.
        if (finished)
            nxc::finishLater(file, [finished, user, closed, regular, error] {
                // The flag is read only when this runs, not when it was captured. A close that
                // succeeded with no flag gives 1; one that succeeded with a flag holding false
                // gives 0.
                finished(user, closed && (!regular || *regular) ? 1 : 0, error);
            });
    });
    return 1;
}

// Unlike nxc_recorder_close_later, this leaves the recorder to the caller, who must keep it alive
// until the queued work has run, since that work uses the bare pointer. The callback is made from
// that same piece of work, so it tells the flag as it stands right after the close.
int nxc_recorder_stop_later(nxc_recorder *recorder, nxc_close_callback closed, void *user)
{
    if (!isValid(recorder))
        return 0;
    recorder->recorder.setEventCallback(nullptr, nullptr);
    recorder->recorder.endIntake();
    nxc::finishLater(recorder->recorder.path(), [recorder, closed, user] {
        const bool ok = recorder->recorder.close();
        const std::shared_ptr<const std::atomic<bool>> whole = recorder->recorder.wholeFile();
        const int error = recorder->recorder.writeError();
        if (closed)
            closed(user, ok ? 1 : 0, whole && *whole ? 1 : 0, error);
    });
    return 1;
}

void nxc_recorder_wait_files(void)
{
    nxc::waitForFinishing();
}

int nxc_recorder_wait_files_for(int timeout_ms)
{
    return nxc::waitForFinishing(timeout_ms < 0 ? 0 : timeout_ms) ? 1 : 0;
}

// Three answers: -1 for a missing path, 1 when the wait succeeded and 0 when it did not. A
// negative timeout counts as 0.
int nxc_recorder_wait_file(const char *path, int timeout_ms)
{
    if (!path || !*path)
        return -1;
    return nxc::waitForFile(path, timeout_ms < 0 ? 0 : timeout_ms) ? 1 : 0;
}

int64_t nxc_recorder_finishing_bytes_left(const char *path)
{
    return path && *path ? nxc::regularCopyLeft(path) : 0;
}

// Returns how many writes are pending, which may be more than were filled in: with room for 2 and
// 5 pending it fills 2 and returns 5. A null array only asks for the number. The number can change
// between two calls, so compare it with the capacity each time.
int nxc_recorder_pending_writes(nxc_pending_write *writes, int capacity)
{
    const std::vector<nxc::WriteBehind::Progress> all = nxc::WriteBehind::allProgress();
    for (int i = 0; writes && i < capacity && i < int(all.size()); ++i) {
        nxc_pending_write &write = writes[i];
        // Cuts a path too long for the field, and always ends it with a null character.
        std::snprintf(write.path, sizeof write.path, "%s", all[size_t(i)].path.c_str());
        write.bytes_left = all[size_t(i)].bytesLeft;
        write.idle_ms = all[size_t(i)].idleMs;
        write.behind_ms = all[size_t(i)].behindMs;
        write.bytes_kept = all[size_t(i)].bytesKept;
        write.journal_refused = all[size_t(i)].journalRefused ? 1 : 0;
        write.folder_error = all[size_t(i)].folderError;
    }
    return int(all.size());
}

int nxc_recorder_keep_pending_writes(int timeout_ms)
{
    return nxc::WriteBehind::keepAllInJournals(std::chrono::milliseconds(std::max(0, timeout_ms))) ? 1 : 0;
}

// The lost figure is cleared before the call, so the caller never reads an old value; a caller
// that does not want it may pass null.
int nxc_recorder_write_memory_alone(int silent_ms, int64_t *lost_bytes)
{
    if (lost_bytes)
        *lost_bytes = 0;
    return nxc::WriteBehind::writeMemoryAlone(std::chrono::milliseconds(std::max(0, silent_ms)), lost_bytes) ? 1 : 0;
}

int nxc_recorder_replay_kept_writes(const char *path, int64_t *recorded_us)
{
    if (recorded_us)
        *recorded_us = 0;
    if (!path || !*path)
        return 0;
    return nxc::WriteJournal::replayInto(path, recorded_us);
}

int nxc_recorder_set_aside_kept_writes(const char *path)
{
    return path && *path ? nxc::WriteJournal::setAside(path) : 0;
}

void nxc_recorder_forget_kept_writes(const char *path)
{
    if (path && *path)
        nxc::WriteJournal::removeClosed(path);
}

int nxc_recorder_keeps_for_folder(const char *path)
{
    return path && *path && nxc::WriteBehind::keepsForItsFolder(path) ? 1 : 0;
}

int nxc_recorder_remove_leftovers(const char *path)
{
    return path && *path && nxc::removeRegularCopy(path) ? 1 : 0;
}

namespace {

// The files a muxer writes are read by the reader FFmpeg names after the muxer, or after these.
const char *readerName(const char *muxer)
{
    // Only muxers whose reader goes by a different name are listed, so "ipod" gives "m4a" while
    // "matroska" comes back unchanged. A new container whose reader is named differently needs an
    // entry, or its recordings are taken for foreign files and never recovered.
    static const std::pair<const char *, const char *> kReaders[]
        = { { "ipod", "m4a" }, { "f4v", "mp4" }, { "vob", "mpeg" }, { "vcd", "mpeg" }, { "dvd", "mpeg" },
              { "svcd", "mpeg" }, { "adts", "aac" }, { "mp2", "mp3" } };
    for (const auto &reader : kReaders)
        if (std::strcmp(muxer, reader.first) == 0)
            return reader.second;
    return muxer;
}

// Whether FFmpeg's reader of the file at input is the one that reads what muxer writes.
bool readAsWrittenBy(const AVFormatContext *input, const char *muxer)
{
    const std::string wanted = readerName(muxer);
    // FFmpeg names one reader with a list such as "mov,mp4,m4a". Commas around both the list and
    // the wanted name make only whole names match, the first and last included.
    const std::string names = std::string(",") + input->iformat->name + ",";
    return names.find("," + wanted + ",") != std::string::npos;
}

// Tags a user or a tag editor writes, never a recording of the program.
bool holdsUserTags(const AVDictionary *tags)
{
    static const char *const kUserTags[]
        = { "title", "artist", "album", "album_artist", "author", "comment", "description", "synopsis", "genre", "date",
              "year", "track", "disc", "composer", "performer", "copyright", "lyrics", "publisher", "encoded_by",
              "show", "episode_id", "network", "grouping", "compilation", "keywords", "rating" };
    // Without flags av_dict_get ignores case but compares the whole key, so "TITLE" counts and
    // "encoder", which is not in the list, does not.
    for (const char *tag : kUserTags)
        if (av_dict_get(tags, tag, nullptr, 0))
            return true;
    return false;
}

enum class Written {
    AsRecorded, // the muxer's container, holding nothing a recording never holds
    Otherwise, // another container, or something the engine never writes into a recording
    Unopened, // FFmpeg does not open it
};

// How the file at path compares with a recording of muxer: the engine writes only pictures and
// sound, with no chapters, cover picture or user's tags.
Written comparedWithRecording(const char *path, const char *muxer)
{
    AVFormatContext *input = nullptr;
    // On failure FFmpeg frees the context itself, so there is nothing to close here; each return
    // after this one has to close it.
    if (avformat_open_input(&input, path, nullptr, nullptr) != 0)
        return Written::Unopened;
    if (avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return Written::Unopened;
    }
    bool recorded = readAsWrittenBy(input, muxer) && input->nb_chapters == 0 && !holdsUserTags(input->metadata);
    for (unsigned i = 0; recorded && i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        // A cover picture is reported as a video stream, so the type alone would let it through;
        // its disposition tells it apart. The loop ends at the first stream that does not fit.
        recorded = (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && !holdsUserTags(stream->metadata);
    }
    // Copied before the close, which sets input to null, because the log line below still needs
    // the name.
    const std::string reader = input->iformat->name;
    avformat_close_input(&input);
    if (!recorded)
        nxc::engineLog("recorder: \"%s\" (%s) is not what %s writes into a recording", path, reader.c_str(), muxer);
    return recorded ? Written::AsRecorded : Written::Otherwise;
}

// nxc_recorder_recover_file_streams, its figures always given.
int recoverFile(const char *path, const char *format, int64_t *duration, int64_t *everyStream)
{
    *duration = 0;
    *everyStream = 0;
    // Both figures stay 0 for each outcome decided before the check for room; only the outcomes
    // for no room, made whole and kept as is carry a length.
    if (!path || !*path)
        return NXC_LEFT_UNREADABLE;
    struct stat file = {};
    // lstat does not follow a link, so a link fails the regular file test below instead of having
    // its target rewritten.
    if (::lstat(path, &file) != 0)
        return NXC_LEFT_UNREADABLE;
    // A format the table knows decides the muxer. With none given, or one the table does not know,
    // FFmpeg guesses from the file name, so "clip.mkv" gives "matroska".
    const nxc::ContainerChoice *container = format ? nxc::findContainer(format) : nullptr;
    const AVOutputFormat *guessed = container ? nullptr : av_guess_format(nullptr, path, nullptr);
    const char *muxer = container ? container->ffmpegMuxer : guessed ? guessed->name : nullptr;
    // A link, or a container other than the one recorded, is none of the engine's recordings.
    if (!S_ISREG(file.st_mode) || !muxer || (container && container->singlePicture)) {
        nxc::engineLog("recorder: \"%s\" is no regular file of a recorded container; it stays as it is", path);
        return NXC_LEFT_NOT_RECORDING;
    }
    if (file.st_size == 0)
        return NXC_LEFT_NO_MEDIA;
    // Runs before anything is written: a file that is not like a recording is left without a byte
    // changed.
    const Written written = comparedWithRecording(path, muxer);
    if (written == Written::Otherwise)
        return NXC_LEFT_NOT_RECORDING;
    nxc::PacketSpan span;
    // A file that did not open skips readPacketSpan. Both failures then go through the header
    // check, which separates a recording that ended before its first media from a file that cannot
    // be read.
    if (written == Written::Unopened || !nxc::readPacketSpan(path, span)) {
        // FFmpeg opens no Matroska, Ogg or MP3 file that ends before the first media after its header.
        if (nxc::holdsHeaderAlone(path, muxer)) {
            nxc::engineLog("recorder: \"%s\" holds its container's header alone, no media", path);
            return NXC_LEFT_NO_MEDIA;
        }
        nxc::engineLog("recorder: \"%s\" does not open as media; it stays as it is", path);
        return NXC_LEFT_UNREADABLE;
    }
    if (span.packets == 0) {
        // The size decides what no packets means: a file no larger than a header can be is an
        // empty recording, while a larger one holds something unknown and must not be reported as
        // empty.
        if (file.st_size <= nxc::kLargestHeaderBytes)
            return NXC_LEFT_NO_MEDIA;
        nxc::engineLog("recorder: \"%s\" holds no media but more than a header; it stays as it is", path);
        return NXC_LEFT_NOT_RECORDING;
    }
    // A part killed a moment after its cut may hold a single packet of sound, the priming its
    // encoder puts first, which every reader leaves out: it holds as little media as a header.
    if (file.st_size <= nxc::kLargestHeaderBytes && !nxc::presentsMedia(path)) {
        nxc::engineLog("recorder: \"%s\" holds only what its readers leave out (%lld packets), no media", path,
            static_cast<long long>(span.packets));
        return NXC_LEFT_NO_MEDIA;
    }
    if (!nxc::hasRoomToRewrite(path)) {
        *duration = span.duration;
        *everyStream = span.everyStream;
        nxc::engineLog("recorder: \"%s\" waits for room on its disk to be rewritten whole", path);
        // The caller still gets the length found so far, and that length goes into the file where
        // it stands, since this needs no second copy.
        nxc::writeLengthInPlace(path, span);
        return NXC_LEFT_NO_ROOM;
    }
    // Tests hold the rewrite here, as a slow disk holds it.
    nxc::holdWhileTold("VIDORRA_HOLD_FINISHING");
    nxc::PacketSpan whole;
    const bool rewritten = nxc::rewriteByStreamCopy(path, muxer, &span);
    // The length as the finished file's readers find it.
    if (rewritten && nxc::readPacketSpan(path, whole) && whole.packets > 0)
        span = whole;
    *duration = span.duration;
    *everyStream = span.everyStream;
    if (!rewritten) {
        nxc::engineLog("recorder: \"%s\" could not be rewritten whole; it stays as the last run left it", path);
        nxc::writeLengthInPlace(path, span);
    }
    // By now the span is that of the rewritten file if it could be read and held packets,
    // otherwise the one measured before the rewrite.
    return rewritten ? NXC_LEFT_MADE_WHOLE : NXC_LEFT_KEPT_AS_IS;
}

} // namespace

int nxc_recorder_recover_file(const char *path, const char *format, int64_t *duration)
{
    return nxc_recorder_recover_file_streams(path, format, duration, nullptr);
}

int nxc_recorder_recover_file_streams(const char *path, const char *format, int64_t *duration, int64_t *every_stream)
{
    // recoverFile writes its figures without checking for null, so it gets these locals, and the
    // caller's pointers are filled only where given.
    int64_t spanned = 0;
    int64_t covered = 0;
    const int outcome = recoverFile(path, format, &spanned, &covered);
    if (duration)
        *duration = spanned;
    if (every_stream)
        *every_stream = covered;
    return outcome;
}

// The same test recoverFile makes before rewriting, so a caller can ask it before trying again a
// file that was answered NXC_LEFT_NO_ROOM.
int nxc_recorder_has_room_to_recover(const char *path)
{
    return path && *path && nxc::hasRoomToRewrite(path) ? 1 : 0;
}

int nxc_recorder_file_ends_whole(const char *path)
{
    return path && *path && nxc::endsAsItsStopLeftIt(path) ? 1 : 0;
}

// Sets the file for later requests only: nxc_recorder_insert_sound stores the path current at its
// call, so sounds already requested keep theirs.
int nxc_recorder_set_sound_file(nxc_recorder *recorder, const char *path)
{
    if (!isValid(recorder) || !path)
        return 0;
    return recorder->recorder.setSoundFile(path) ? 1 : 0;
}

// Gives 0 unless the recorder is running with audio, the time is not negative and a sound file was
// set before. The request only waits in a list here; the audio thread places the sound on its next
// round.
int nxc_recorder_insert_sound(nxc_recorder *recorder, int64_t time, int a, int b)
{
    return isValid(recorder) && recorder->recorder.insertSound(time) ? 1 : 0;
}

int nxc_recorder_get_stats(const nxc_recorder *recorder, nxc_recorder_stats *stats)
{
    if (!isValid(recorder) || !stats)
        return 0;
    recorder->recorder.stats(stats);
    return 1;
}
