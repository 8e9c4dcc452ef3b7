/*
 * Joins the engine's tables of C callbacks to the C++ classes that reach X and PulseAudio. All
 * video callbacks share one presenter, whereas each opened sound stream is a PulseAudioPlayback of
 * its own, handed to the engine as an opaque pointer. The engine passes that pointer back to every
 * later sound callback, until closeSound() deletes the object.
 */
#include "platform/EngineOutput.h"

#include "engine/nxc_player.h"
#include "platform/PulseAudioPlayback.h"
#include "platform/XVideoPresenter.h"

namespace {

// Built on first use, which is the connection test in installEngineOutput(), and kept until the
// process exits.
XVideoPresenter &presenter()
{
    static XVideoPresenter instance;
    return instance;
}

// The engine carries window handles in 64 bits; X window ids fit in 32, so the cast loses nothing
// for a real X window.
int windowSize(void *, uint64_t window, int *width, int *height)
{
    return presenter().windowSize(uint32_t(window), width, height) ? 1 : 0;
}

int present(void *, uint64_t window, const uint8_t *bgra, int width, int height, int stride)
{
    return presenter().present(uint32_t(window), bgra, width, height, stride) ? 1 : 0;
}

// On success the engine's side owns the playback and must give it to closeSound(). A failed open
// deletes it here and returns null, so there is nothing to close.
void *openSound(void *, int *sampleRate, int channels)
{
    auto *playback = new PulseAudioPlayback;
    if (!playback->open(sampleRate, channels)) {
        delete playback;
        return nullptr;
    }
    return playback;
}

int writeSound(void *stream, const int16_t *samples, int frames)
{
    return static_cast<PulseAudioPlayback *>(stream)->write(samples, frames);
}

int64_t soundLatency(void *stream)
{
    return static_cast<PulseAudioPlayback *>(stream)->latencyMicroseconds();
}

void pauseSound(void *stream, int paused)
{
    static_cast<PulseAudioPlayback *>(stream)->setPaused(paused != 0);
}

void flushSound(void *stream)
{
    static_cast<PulseAudioPlayback *>(stream)->flush();
}

void setSoundVolume(void *stream, int percent)
{
    static_cast<PulseAudioPlayback *>(stream)->setVolume(percent);
}

void closeSound(void *stream)
{
    delete static_cast<PulseAudioPlayback *>(stream);
}

} // namespace

void installEngineOutput()
{
    // Without an X connection no presenter is registered, but the sound sink below still is.
    if (presenter().isConnected()) {
        const nxc_video_presenter video { windowSize, present, nullptr };
        nxc_engine_set_video_presenter(&video);
    }
    // The entries are matched by position. pauseSound and setSoundVolume have the same signature,
    // as do flushSound and closeSound, so swapping either pair would compile and call the wrong
    // one.
    const nxc_audio_sink sound { openSound, writeSound, soundLatency, pauseSound, flushSound, closeSound,
        setSoundVolume, nullptr };
    nxc_engine_set_audio_sink(&sound);
}
