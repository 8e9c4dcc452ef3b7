// The C face of the recorder: each function checks its handle and hands over to nxc::Recorder.
#include "engine/CodecTable.h"
#include "engine/Finalise.h"
#include "engine/Handles.h"
#include "engine/HeaderAlone.h"
#include "engine/LengthInPlace.h"
#include "engine/Recorder.h"

#include <cstdio>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
}

using nxc::isValid;

nxc_recorder *nxc_recorder_create(int kind)
{
    auto *recorder = new nxc_recorder;
    recorder->kind = kind;
    return recorder;
}

void nxc_recorder_destroy(nxc_recorder *recorder)
{
    if (!isValid(recorder))
        return;
    recorder->retire();
    delete recorder;
}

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

int nxc_recorder_wants_video_frame(const nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.wantsVideo() ? 1 : 0;
}

int nxc_recorder_push_video_frame(nxc_recorder *recorder, const nxc_frame *frame)
{
    if (!isValid(recorder) || !isValid(frame)) {
        if (isValid(frame) && frame->release)
            frame->release(frame->owner);
        return 0;
    }
    const int64_t begin = nxc::monotonicMicroseconds();
    const bool ok = recorder->recorder.pushVideo(*frame);
    recorder->recorder.notePushTime(nxc::monotonicMicroseconds() - begin);
    return ok ? 1 : 0;
}

int nxc_recorder_repeat_video_frame(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.repeatVideo() ? 1 : 0;
}

int nxc_recorder_push_camera_frame(nxc_recorder *recorder, const nxc_frame *frame, int a, int b)
{
    return nxc_recorder_push_video_frame(recorder, frame);
}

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

nxc_wave_buffer *nxc_recorder_get_wave_buffer(nxc_recorder *recorder, int kind)
{
    return isValid(recorder) ? recorder->recorder.takeWave(kind) : nullptr;
}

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

int nxc_recorder_stop(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.stop() ? 1 : 0;
}

int nxc_recorder_close(nxc_recorder *recorder)
{
    return isValid(recorder) && recorder->recorder.close() ? 1 : 0;
}

int nxc_recorder_close_later(nxc_recorder *recorder, nxc_file_callback finished, void *user)
{
    if (!isValid(recorder))
        return 0;
    recorder->recorder.setEventCallback(nullptr, nullptr);
    recorder->recorder.endIntake();
    recorder->retire();
    nxc::finishLater([recorder, finished, user] {
        // The pipeline drains and the file gets its trailer.
        const bool closed = recorder->recorder.close();
        const std::shared_ptr<const std::atomic<bool>> regular = recorder->recorder.wholeFile();
        delete recorder;
        // Behind what the close queued (the rewrite of a fragmented MP4): the file is final then,
        // and whole unless the rewrite failed too.
        if (finished)
            nxc::finishLater(
                [finished, user, closed, regular] { finished(user, closed && (!regular || *regular) ? 1 : 0); });
    });
    return 1;
}

void nxc_recorder_wait_files(void)
{
    nxc::waitForFinishing();
}

int nxc_recorder_remove_leftovers(const char *path)
{
    if (!path || !*path)
        return 0;
    return std::remove(nxc::regularCopyPath(path).c_str()) == 0 ? 1 : 0;
}

int nxc_recorder_recover_file(const char *path, const char *format, int64_t *duration)
{
    if (duration)
        *duration = 0;
    if (!path || !*path)
        return NXC_LEFT_UNREADABLE;
    struct stat file = {};
    if (::stat(path, &file) != 0 || !S_ISREG(file.st_mode))
        return NXC_LEFT_UNREADABLE;
    if (file.st_size == 0)
        return NXC_LEFT_NO_MEDIA;
    nxc::PacketSpan span;
    if (!nxc::readPacketSpan(path, span)) {
        // FFmpeg opens no Matroska, Ogg or MP3 file that ends before the first media after its header.
        if (nxc::holdsHeaderAlone(path)) {
            nxc::engineLog("recorder: \"%s\" holds its container's header alone, no media", path);
            return NXC_LEFT_NO_MEDIA;
        }
        nxc::engineLog("recorder: \"%s\" does not open as media; it stays as it is", path);
        return NXC_LEFT_UNREADABLE;
    }
    if (span.packets == 0)
        return NXC_LEFT_NO_MEDIA;
    if (!nxc::hasRoomToRewrite(path)) {
        if (duration)
            *duration = span.duration;
        nxc::engineLog("recorder: \"%s\" waits for room on its disk to be rewritten whole", path);
        nxc::writeLengthInPlace(path, span);
        return NXC_LEFT_NO_ROOM;
    }
    const nxc::ContainerChoice *container = format ? nxc::findContainer(format) : nullptr;
    const AVOutputFormat *guessed = container ? nullptr : av_guess_format(nullptr, path, nullptr);
    const char *muxer = container ? container->ffmpegMuxer : guessed ? guessed->name : nullptr;
    nxc::PacketSpan whole;
    const bool rewritten = muxer && nxc::rewriteByStreamCopy(path, muxer, &span);
    // The length as the finished file's readers find it.
    if (rewritten && nxc::readPacketSpan(path, whole) && whole.packets > 0)
        span = whole;
    if (duration)
        *duration = span.duration;
    if (!rewritten) {
        nxc::engineLog("recorder: \"%s\" could not be rewritten whole; it stays as the last run left it", path);
        nxc::writeLengthInPlace(path, span);
    }
    return rewritten ? NXC_LEFT_MADE_WHOLE : NXC_LEFT_KEPT_AS_IS;
}

int nxc_recorder_has_room_to_recover(const char *path)
{
    return path && *path && nxc::hasRoomToRewrite(path) ? 1 : 0;
}

int nxc_recorder_set_sound_file(nxc_recorder *recorder, const char *path)
{
    if (!isValid(recorder) || !path)
        return 0;
    return recorder->recorder.setSoundFile(path) ? 1 : 0;
}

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
