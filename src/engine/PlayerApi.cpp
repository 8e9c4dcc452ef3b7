// The player's C face: life, transport, pictures and sound. Every function checks its handle and
// whether media is open.
#include "engine/Player.h"
#include "engine/nxc_record.h"

#include <algorithm>
#include <cstdlib>

using nxc::isValid;

namespace nxc {

namespace {

// One registry serves the whole process, and its mutex guards both halves of the output.
struct OutputRegistry {
    std::mutex mutex;
    PlayerOutput output;
};

OutputRegistry &outputRegistry()
{
    // A local static is built on first use, and C++ makes that safe between threads, so
    // registering works however early it is called.
    static OutputRegistry registry;
    return registry;
}

// An invalid handle and a player without media both give null, so callers treat the two alike.
Playback *playbackOf(nxc_player *player)
{
    return isValid(player) ? player->playback.get() : nullptr;
}

int openPlayer(nxc_player *player, const char *path, int width, int height)
{
    if (!isValid(player) || !path || !*path)
        return 0;
    // The old playback goes first, which joins its threads before the new one opens. A file that
    // then fails to open leaves the player with no media, while an empty path is turned down above
    // and leaves the old media playing.
    player->playback.reset();
    auto playback = std::make_unique<Playback>(registeredPlayerOutput(), path, width, height);
    // Bound before opening, so the first picture already goes to the windows and callbacks.
    for (int slot = 0; slot < 2; ++slot) {
        playback->setWindow(slot, player->windows[slot]);
        playback->setCallback(slot, player->callbacks[slot], player->callbackUsers[slot]);
    }
    // The volumes live on the handle, so they carry over from one file to the next.
    playback->setVolume(player->volume);
    playback->setRendererVolume(player->rendererVolume);
    // On failure the local pointer destroys the new playback and joins any threads it started; the
    // player gets it only after success.
    if (!playback->open())
        return 0;
    player->playback = std::move(playback);
    return 1;
}

} // namespace

// Returns a copy. A playback keeps that copy for life, so registering another presenter or sink
// affects only media opened later.
PlayerOutput registeredPlayerOutput()
{
    std::lock_guard<std::mutex> lock(outputRegistry().mutex);
    return outputRegistry().output;
}

} // namespace nxc

void nxc_engine_set_video_presenter(const nxc_video_presenter *presenter)
{
    std::lock_guard<std::mutex> lock(nxc::outputRegistry().mutex);
    nxc::outputRegistry().output.presenter = presenter ? *presenter : nxc_video_presenter {};
}

// Null clears the sink. Sound threads started after that find no open function and let the clock
// pace the sound.
void nxc_engine_set_audio_sink(const nxc_audio_sink *sink)
{
    std::lock_guard<std::mutex> lock(nxc::outputRegistry().mutex);
    nxc::outputRegistry().output.sink = sink ? *sink : nxc_audio_sink {};
}

// ---- Life ----

nxc_player *nxc_player_create(int mode)
{
    auto *player = new nxc_player;
    player->mode = mode;
    // Only this mode gets a keyer, and nxc_player_step_frame chooses its path by whether there is
    // one.
    if (mode == NXC_PLAYER_KEYER)
        player->keyer = std::make_unique<nxc::ChromaKeyer>();
    return player;
}

// The last two arguments are ignored.
int nxc_player_open_path(nxc_player *player, const char *path, int width, int height, int, int)
{
    return nxc::openPlayer(player, path, width, height);
}

int nxc_player_open_source(nxc_player *player, const nxc_source *source, int width, int height, int, int)
{
    // A bad source is refused before the player is touched, so whatever it has open stays open.
    // The path is copied into the playback, which does not refer to the source afterwards.
    if (!isValid(source) || source->path.empty())
        return 0;
    return nxc::openPlayer(player, source->path.c_str(), width, height);
}

// The handle keeps its windows, callbacks and volumes for the next file. Closing a player with
// nothing open also returns 1.
int nxc_player_close(nxc_player *player)
{
    if (!isValid(player))
        return 0;
    player->playback.reset();
    if (player->keyer)
        player->keyer->detach();
    return 1;
}

void nxc_player_release(nxc_player *player)
{
    if (!isValid(player))
        return;
    // The playback is destroyed first, so its threads are joined while the handle they were opened
    // for still exists; the handle is retired before its memory goes.
    player->playback.reset();
    player->retire();
    delete player;
}

// Opens a second player on the same file at the same position, and the caller must release it.
// Mode and volumes are carried over, windows and callbacks are not, so its pictures go nowhere
// until it is bound. The current frame size is passed as the forced size. The copy does not play,
// even if the first player does.
nxc_player *nxc_player_op_1038(nxc_player *player)
{
    nxc::Playback *playback = nxc::playbackOf(player);
    if (!playback)
        return nullptr;
    nxc_player *copy = nxc_player_create(player->mode);
    copy->volume = player->volume;
    copy->rendererVolume = player->rendererVolume;
    if (!nxc::openPlayer(copy, playback->path().c_str(), playback->frameWidth(), playback->frameHeight())) {
        nxc_player_release(copy);
        return nullptr;
    }
    // Waits for the picture, so the copy normally comes back with the right one on show.
    copy->playback->seek(playback->position(), true);
    return copy;
}

// ---- Transport ----

#define NXC_WITH_PLAYBACK(failure)                                                                                     \
    nxc::Playback *playback = nxc::playbackOf(player);                                                                 \
    if (!playback)                                                                                                     \
    return failure

int nxc_player_play(nxc_player *player)
{
    // The macro declares a local named playback and returns its argument from this function when
    // there is none. It therefore relies on a parameter called player and can stand once per
    // function.
    NXC_WITH_PLAYBACK(0);
    playback->play();
    return 1;
}

int nxc_player_pause(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    playback->pause();
    return 1;
}

int nxc_player_stop(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    playback->stop();
    return 1;
}

int nxc_player_is_ended(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->ended() ? 1 : 0;
}

int nxc_player_is_paused(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->paused() ? 1 : 0;
}

int nxc_player_get_state(nxc_player *player)
{
    // Without media the state reads as stopped, the same as for a file that is open but not yet
    // played.
    NXC_WITH_PLAYBACK(NXC_PLAYER_STOPPED);
    return playback->state();
}

int nxc_player_has_video(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->hasVideo() ? 1 : 0;
}

int nxc_player_has_audio(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->hasAudio() ? 1 : 0;
}

// Times are in microseconds, here and in the calls below: a ten-second file gives 10000000.
uint64_t nxc_player_get_length(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return uint64_t(playback->length());
}

uint64_t nxc_player_get_position(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return uint64_t(playback->position());
}

uint64_t nxc_player_get_frame_time(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return uint64_t(playback->frameTime());
}

int nxc_player_seek(nxc_player *player, uint64_t position)
{
    NXC_WITH_PLAYBACK(0);
    // Values above INT64_MAX would turn negative in the cast and seek to the start; capped first,
    // they are clamped to the end instead. The call does not wait for the picture.
    playback->seek(int64_t(std::min<uint64_t>(position, INT64_MAX)), false);
    return 1;
}

// The position is ignored. This only switches later seeks to key frames, and the places themselves
// come through nxc_player_seek.
int nxc_player_begin_async_seek(nxc_player *player, uint64_t)
{
    NXC_WITH_PLAYBACK(0);
    playback->setKeyFrameSeeks(true);
    return 1;
}

int nxc_player_end_async_seek(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    if (playback->keyFrameSeeks()) {
        // Scrubbing showed key frames; the last place asked for is now shown exactly.
        playback->setKeyFrameSeeks(false);
        // A seek sets the clock to the time asked for, not to the time of the key frame shown, so
        // position() still knows the exact place.
        playback->seek(playback->position(), false);
    }
    return 1;
}

int nxc_player_step_frame(nxc_player *player, int direction)
{
    // A player with a keyer steps forward only, and direction 0 fails there, whereas a playback
    // takes 0 as a step forward.
    if (isValid(player) && player->keyer)
        return direction > 0 && player->keyer->step() ? 1 : 0;
    NXC_WITH_PLAYBACK(0);
    return playback->step(direction < 0 ? -1 : 1) ? 1 : 0;
}

int nxc_player_show_current_frame(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    // Seeks to where the clock stands and waits, so the picture is decoded anew, not just
    // presented again. Returns 1 even if the wait times out.
    playback->seek(playback->position(), true);
    return 1;
}

// ---- Pictures ----

namespace {

int setWindow(nxc_player *player, int slot, uint64_t window)
{
    if (!isValid(player))
        return 0;
    // Stored on the handle first, so a window set before opening or between files is passed on by
    // openPlayer. The slot must be 0 or 1.
    player->windows[slot] = window;
    if (player->playback)
        player->playback->setWindow(slot, window);
    return 1;
}

int setCallback(nxc_player *player, int slot, nxc_video_callback callback, void *user)
{
    if (!isValid(player))
        return 0;
    player->callbacks[slot] = callback;
    player->callbackUsers[slot] = user;
    // Unlike a new window, a new callback asks for no refresh.
    if (player->playback)
        player->playback->setCallback(slot, callback, user);
    return 1;
}

} // namespace

int nxc_player_set_video_window(nxc_player *player, uint64_t window)
{
    return setWindow(player, 0, window);
}

int nxc_player_set_video_window_2(nxc_player *player, uint64_t window)
{
    return setWindow(player, 1, window);
}

int nxc_player_set_video_callback(nxc_player *player, nxc_video_callback callback, void *user)
{
    return setCallback(player, 0, callback, user);
}

int nxc_player_set_video_callback_2(nxc_player *player, nxc_video_callback callback, void *user)
{
    return setCallback(player, 1, callback, user);
}

int nxc_player_refresh_video(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    playback->refresh();
    return 1;
}

int nxc_player_get_frame_width(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->frameWidth();
}

int nxc_player_get_frame_height(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->frameHeight();
}

// 0 means the pixels are square, their shape is unknown or there is no video; the frame size then
// serves as it is.
int nxc_player_get_display_width(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->displayWidth();
}

int nxc_player_get_display_height(nxc_player *player)
{
    NXC_WITH_PLAYBACK(0);
    return playback->displayHeight();
}

// The last argument is ignored. The image belongs to the caller, who gives it back through
// nxc_player_release_frame.
void *nxc_player_grab_frame(nxc_player *player, int width, int height, int)
{
    NXC_WITH_PLAYBACK(nullptr);
    return playback->grab(width, height);
}

int nxc_player_release_frame(nxc_player *player, void *image)
{
    // Only the handle is checked, not the media, so an image can be released after the file is
    // closed.
    if (!isValid(player) || !image)
        return 0;
    std::free(image);
    return 1;
}

int nxc_player_get_frame_counts(nxc_player *player, int64_t *shown, int64_t *dropped)
{
    NXC_WITH_PLAYBACK(0);
    // Either pointer may be null when the caller wants just one of the counts.
    if (shown)
        *shown = playback->shownCount();
    if (dropped)
        *dropped = playback->droppedCount();
    return 1;
}

int nxc_frame_get_pixel_format(const nxc_frame *frame)
{
    return isValid(frame) ? frame->pixelFormat : -1;
}

// ---- Sound ----

int nxc_player_set_volume(nxc_player *player, int percent)
{
    if (!isValid(player))
        return 0;
    // 150 is kept as 100, so the gain the sound thread works out cannot amplify.
    player->volume = std::clamp(percent, 0, 100);
    if (player->playback)
        player->playback->setVolume(player->volume);
    return 1;
}

int nxc_player_set_renderer_volume(nxc_player *player, int percent)
{
    if (!isValid(player))
        return 0;
    player->rendererVolume = std::clamp(percent, 0, 100);
    if (player->playback)
        player->playback->setRendererVolume(player->rendererVolume);
    return 1;
}

// Each call takes the levels away with it, so a second call right after may return null. The block
// is the caller's to release.
void *nxc_player_get_audio_data(nxc_player *player, int)
{
    NXC_WITH_PLAYBACK(nullptr);
    return playback->takeAudioData();
}

int nxc_player_release_audio_data(nxc_player *player, void *data)
{
    if (!isValid(player) || !data)
        return 0;
    std::free(data);
    return 1;
}
