// The C face of tracks: a source of frames that a recorder mixes in or a player shows.
#include "engine/Handles.h"
#include "engine/nxc_record.h"

using nxc::isValid;

nxc_track *nxc_track_create(int mediaType)
{
    if (mediaType != NXC_MEDIA_VIDEO && mediaType != NXC_MEDIA_AUDIO && mediaType != NXC_MEDIA_SUBTITLE)
        return nullptr;
    auto *track = new nxc_track;
    track->core->mediaType = mediaType;
    return track;
}

void nxc_track_release(nxc_track *track)
{
    if (!isValid(track))
        return;
    track->retire();
    // A reader still attached keeps the core alive and simply receives nothing more.
    delete track;
}

// The setters share this: it checks the handle, then changes the core under the mutex that
// nxc_track_push_frame also holds, so a frame never meets a half-changed description. Gives 0 for
// an invalid handle, 1 once stored.
template <typename Setter> static int setTrack(nxc_track *track, Setter setter)
{
    if (!isValid(track))
        return 0;
    std::lock_guard<std::mutex> lock(track->core->mutex);
    setter(*track->core);
    return 1;
}

int nxc_track_set_format(nxc_track *track, uint32_t tag)
{
    return setTrack(track, [tag](nxc::TrackCore &core) { core.format = tag; });
}

int nxc_track_set_sample_format(nxc_track *track, int code)
{
    // One field serves pictures and sound: BGRA passes by name, another code only if
    // sampleCodeBytes gives it a size.
    if (code != NXC_PIXEL_BGRA && nxc::sampleCodeBytes(code) == 0)
        return 0;
    return setTrack(track, [code](nxc::TrackCore &core) { core.sampleCode = code; });
}

int nxc_track_set_sample_rate(nxc_track *track, int sampleRate)
{
    // Both ends are allowed: 1000 passes, 999 is refused and leaves the stored rate alone.
    if (sampleRate < 1000 || sampleRate > 384000)
        return 0;
    return setTrack(track, [sampleRate](nxc::TrackCore &core) { core.sampleRate = sampleRate; });
}

int nxc_track_set_channels(nxc_track *track, int channels)
{
    if (channels <= 0 || channels > 32)
        return 0;
    return setTrack(track, [channels](nxc::TrackCore &core) { core.channels = channels; });
}

int nxc_track_set_channel_layout(nxc_track *track, uint64_t mask)
{
    return setTrack(track, [mask](nxc::TrackCore &core) { core.channelMask = mask; });
}

int nxc_track_set_bits_per_sample(nxc_track *track, int bits)
{
    if (bits < 0 || bits > 64)
        return 0;
    return setTrack(track, [bits](nxc::TrackCore &core) { core.bitsPerSample = bits; });
}

int nxc_track_set_video_size(nxc_track *track, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    // Both change under one lock, so a push cannot pair a new width with an old height.
    return setTrack(track, [width, height](nxc::TrackCore &core) {
        core.width = width;
        core.height = height;
    });
}

int nxc_track_set_callback(nxc_track *track, nxc_track_callback callback, void *user)
{
    return setTrack(track, [callback, user](nxc::TrackCore &core) {
        core.callback = callback;
        core.callbackUser = user;
    });
}

int nxc_track_push_frame(nxc_track *track, const nxc_frame *frame)
{
    if (!isValid(track) || !isValid(frame))
        return 0;
    nxc::TrackCore &core = *track->core;
    std::lock_guard<std::mutex> lock(core.mutex);
    // With no sink attached the frame is dropped, which still counts as success.
    if (!core.sink)
        return 1;
    // Values the frame leaves unset come from the track's description.
    nxc_frame filled = *frame;
    // Unset is negative here, but zero in the fields below.
    if (filled.sampleCode < 0)
        filled.sampleCode = core.sampleCode;
    if (filled.sampleRate == 0)
        filled.sampleRate = core.sampleRate;
    if (filled.channels == 0)
        filled.channels = core.channels;
    if (filled.channelMask == 0)
        filled.channelMask = core.channelMask;
    // Width decides for both: a frame of 0 x 480 takes the track's width and height, one of 640 x
    // 0 keeps its own.
    if (filled.width == 0) {
        filled.width = core.width;
        filled.height = core.height;
    }
    // Runs with the core's mutex held, so a sink that called a setter of this track from here
    // would deadlock. It gets the local copy, which ends with this call; the caller's frame stays
    // unfilled.
    core.sink->trackFrame(filled);
    return 1;
}
