/* The playing side of the media engine: players that decode a file on engine threads, show its
 * pictures in X windows through the registered presenter and play its sound through the registered
 * audio sink. Conventions are in nxc_types.h; a player function on a null or released handle
 * returns 0 (or null) and does nothing. */
#ifndef NXC_PLAYER_H
#define NXC_PLAYER_H

#include "engine/nxc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nxc_player nxc_player;

/* ---- Output, registered once at engine start beside the log function ----
 *
 * The presenter puts a picture into an X window; the engine asks it for the window's size first
 * and scales each picture to that size. Both calls come from engine threads. */
typedef struct nxc_video_presenter {
    /* Non-zero with the window's inner size; 0 when the window is gone. */
    int (*window_size)(void *user, uint64_t window, int *width, int *height);
    /* BGRA pixels with opaque alpha, borrowed only during the call. */
    int (*present)(void *user, uint64_t window, const uint8_t *bgra, int width, int height, int stride);
    void *user;
} nxc_video_presenter;

/* The sink plays interleaved signed 16-bit samples; its latency (sound written but not yet heard)
 * turns the amount written into the master clock. A stream belongs to one player thread. */
typedef struct nxc_audio_sink {
    /* Null when there is no sound device. The sink may change *sample_rate to the device's own rate
     * (a device switching rates can stall for a second or more); the engine resamples to it. */
    void *(*open)(void *user, int *sample_rate, int channels);
    /* Blocks until the samples are taken (or about 100 ms pass); the number of frames taken. */
    int (*write)(void *stream, const int16_t *samples, int frames);
    int64_t (*latency)(void *stream); /* microseconds */
    void (*set_paused)(void *stream, int paused); /* holds what is buffered */
    void (*flush)(void *stream); /* drops what is buffered */
    void (*close)(void *stream);
    /* The stream's volume, 0-100 (0 mutes it). May be null: the engine then scales the samples. */
    void (*set_volume)(void *stream, int percent);
    void *user;
} nxc_audio_sink;

/* Copied; null unregisters. Players opened afterwards use them. */
void nxc_engine_set_video_presenter(const nxc_video_presenter *presenter);
void nxc_engine_set_audio_sink(const nxc_audio_sink *sink);

/* ---- Frame callbacks: every picture shown, on the engine's video thread ----
 * The frame (NXC_PIXEL_BGRA, or NXC_PIXEL_I420 with three planes) is borrowed during the call. */
#define NXC_PIXEL_I420 0
typedef void (*nxc_video_callback)(void *user, const nxc_frame *frame);
int nxc_frame_get_pixel_format(const nxc_frame *frame); /* -1 for a bad handle */

/* ---- States of nxc_player_get_state ---- */
#define NXC_PLAYER_STOPPED 0
#define NXC_PLAYER_ENDED 1
#define NXC_PLAYER_PLAYING 2
#define NXC_PLAYER_PAUSED 3

/* ---- Life ---- */
#define NXC_PLAYER_KEYER 1
nxc_player *nxc_player_create(int mode); /* -1 normal, -3 other, 1 keyer; the mode is kept */
/* Opens a file (UTF-8 path). width x height forces the picture size (0 x 0: the file's own). The
 * player starts paused at the first picture. Non-zero on success. */
int nxc_player_open_path(nxc_player *player, const char *path, int width, int height, int c, int d);
int nxc_player_open_source(nxc_player *player, const nxc_source *source, int width, int height, int c, int d);
int nxc_player_close(nxc_player *player);
void nxc_player_release(nxc_player *player); /* closes first */
/* A new player on the same media, at the same position, paused; null when nothing is open. */
nxc_player *nxc_player_op_1038(nxc_player *player);

/* ---- Keying (players made with NXC_PLAYER_KEYER) ----
 * The player reads 32-bit BGRA pictures pushed to a video track; each nxc_player_step_frame(1)
 * keys the newest one, and nxc_player_get_output_frame lends the keyed copy (same size, rows
 * packed) until the next step or close; release that frame handle with nxc_frame_release.
 * Keying modes: 0 off (pictures pass unchanged), 1 and 2 on with the given 0xRRGGBB colour. The
 * low byte of each packed word is the user's 0-100 value: the tolerance widens the match, the
 * thickness softens the edge. nxc_player_close lets the track go. */
int nxc_player_open_track(nxc_player *player, nxc_track *track, int a, int b);
int nxc_player_set_chroma_key(nxc_player *player, int mode, uint32_t colour, uint32_t thickness, uint32_t tolerance);
nxc_frame *nxc_player_get_output_frame(nxc_player *player);
/* Set-up values of the keyer, kept as given. */
int nxc_player_op_170(nxc_player *player, int a, int b);
int nxc_player_op_677(nxc_player *player, int a, int b, int c);

/* ---- Transport ---- */
int nxc_player_play(nxc_player *player);
int nxc_player_pause(nxc_player *player);
int nxc_player_stop(nxc_player *player); /* pauses and goes back to the start */
int nxc_player_is_ended(nxc_player *player);
int nxc_player_is_paused(nxc_player *player);
int nxc_player_get_state(nxc_player *player);
int nxc_player_has_video(nxc_player *player);
int nxc_player_has_audio(nxc_player *player);
uint64_t nxc_player_get_length(nxc_player *player);
uint64_t nxc_player_get_position(nxc_player *player);
uint64_t nxc_player_get_frame_time(nxc_player *player); /* time of the picture on show */

/* Exact seek: the picture shown is the one on screen at that time. Between begin and end of an
 * async seek, seeks land on the key frame before the time instead (fast scrubbing). */
int nxc_player_seek(nxc_player *player, uint64_t position);
int nxc_player_begin_async_seek(nxc_player *player, uint64_t value);
int nxc_player_end_async_seek(nxc_player *player);
/* Pauses, then shows the next (1) or previous (-1) picture; returns once it is shown. A keyer keys
 * its newest picture on 1 (0 before any picture arrived). */
int nxc_player_step_frame(nxc_player *player, int direction);
int nxc_player_show_current_frame(nxc_player *player);

/* ---- Pictures ---- */
int nxc_player_set_video_window(nxc_player *player, uint64_t window);
int nxc_player_set_video_window_2(nxc_player *player, uint64_t window);
int nxc_player_set_video_callback(nxc_player *player, nxc_video_callback callback, void *user);
int nxc_player_set_video_callback_2(nxc_player *player, nxc_video_callback callback, void *user);
int nxc_player_refresh_video(nxc_player *player); /* shows the current picture again */
int nxc_player_get_frame_width(nxc_player *player);
int nxc_player_get_frame_height(nxc_player *player);
/* The picture's size on screen when its pixels are not square; 0 when they are. */
int nxc_player_get_display_width(nxc_player *player);
int nxc_player_get_display_height(nxc_player *player);
/* The current picture as a 32-bit BMP file image of width x height (0 x 0: the picture's own size),
 * freed by nxc_player_release_frame; its byte count is nxc_image_size. */
void *nxc_player_grab_frame(nxc_player *player, int width, int height, int flags);
int nxc_player_release_frame(nxc_player *player, void *image);

/* Pictures shown and dropped as late since the media was opened (for benchmarks); 0 on failure. */
int nxc_player_get_frame_counts(nxc_player *player, int64_t *shown, int64_t *dropped);

/* ---- Sound ---- */
int nxc_player_set_volume(nxc_player *player, int percent);
int nxc_player_set_renderer_volume(nxc_player *player, int percent); /* multiplies with the volume */
/* The sound played since the last call as a 44-byte WAVE header (sample rate at byte 24, data
 * length at byte 40) and 16-bit magnitudes; null when nothing was played. Freed by
 * nxc_player_release_audio_data. */
void *nxc_player_get_audio_data(nxc_player *player, int channel);
int nxc_player_release_audio_data(nxc_player *player, void *data);
int nxc_player_select_audio_stream(nxc_player *player, int index); /* -1: the default one */
int nxc_player_select_subtitle_stream(nxc_player *player, int index);
int nxc_player_load_subtitle_file(nxc_player *player, const char *path);

/* ---- Settings kept for the preview of edit settings ---- */
/* The value at index of what the named operation (its name without "nxc_player_") last kept; 0 when
 * it kept none. For the preview's own checks and for tests. */
double nxc_player_kept_value(nxc_player *player, const char *operation, int index);
int nxc_player_op_624(nxc_player *player, uint32_t option); /* every option is accepted */
int nxc_player_op_823(nxc_player *player, uint64_t value);
int nxc_player_op_155(nxc_player *player, int value);
int nxc_player_op_214(nxc_player *player, int value);
int nxc_player_op_701(nxc_player *player);
int nxc_player_op_771(nxc_player *player, int value);
int nxc_player_set_audio_only(nxc_player *player, int value);
int nxc_player_begin_update(nxc_player *player);
int nxc_player_end_update(nxc_player *player);
int nxc_player_set_speed(nxc_player *player, int percent);
int nxc_player_set_rate(nxc_player *player, int percent);
int nxc_player_set_overlay_image(nxc_player *player, const nxc_source *picture);
int nxc_player_overlay_op_1133(nxc_player *player, int value);
int nxc_player_overlay_op_978(nxc_player *player, int value);
int nxc_player_overlay_op_1010(nxc_player *player, double value);
int nxc_player_overlay_op_1099(nxc_player *player, int a, int b);
int nxc_player_set_rotation(nxc_player *player, int degrees);
int nxc_player_crop_op_126(nxc_player *player, int value);
int nxc_player_crop_op_172(nxc_player *player, int value, uint32_t argb);
int nxc_player_set_crop_rect(nxc_player *player, double x, double y, double width, double height);
int nxc_player_set_output_size(nxc_player *player, int width, int height);
int nxc_player_crop_op_894(nxc_player *player, int value);
int nxc_player_crop_op_188(nxc_player *player, int value);
int nxc_player_crop_op_387(nxc_player *player, int value);
int nxc_player_crop_op_114(nxc_player *player, int value);
int nxc_player_wm_select_layer(nxc_player *player, int layer);
int nxc_player_wm_op_556(nxc_player *player, int value);
int nxc_player_wm_set_text(nxc_player *player, const char *text);
int nxc_player_wm_set_text_font(nxc_player *player, const char *family);
int nxc_player_wm_set_text_position(nxc_player *player, double x, double y);
int nxc_player_wm_set_text_scale(nxc_player *player, int a, int percent);
int nxc_player_wm_op_341(nxc_player *player, int value);
int nxc_player_wm_op_1063(nxc_player *player, int value);
int nxc_player_wm_op_87(nxc_player *player, int value);
int nxc_player_wm_op_55(nxc_player *player, int value);
int nxc_player_wm_op_752(nxc_player *player, int value);
int nxc_player_wm_op_683(nxc_player *player, int value);
int nxc_player_wm_op_1034(nxc_player *player, int value);
int nxc_player_wm_op_665(nxc_player *player, int value);
int nxc_player_wm_op_786(nxc_player *player, int value);
int nxc_player_wm_op_859(nxc_player *player, int value);
int nxc_player_wm_op_1258(nxc_player *player, int value);
int nxc_player_wm_op_549(nxc_player *player, int value);
int nxc_player_wm_op_609(nxc_player *player, double value);
int nxc_player_wm_op_797(nxc_player *player, double value);
int nxc_player_wm_op_965(nxc_player *player, double value);
int nxc_player_wm_op_384(nxc_player *player, double value);
int nxc_player_wm_op_785(nxc_player *player, int a, int b, int c, int d);
int nxc_player_wm_op_879(nxc_player *player, const char *text);
int nxc_player_wm_op_877(nxc_player *player, const char *text);
int nxc_player_wm_set_image_position(nxc_player *player, double x, double y);
int nxc_player_wm_op_285(nxc_player *player, int value);
int nxc_player_wm_op_441(nxc_player *player, int value);
int nxc_player_wm_op_1081(nxc_player *player, int value);
int nxc_player_wm_op_949(nxc_player *player, int value);
int nxc_player_wm_op_349(nxc_player *player, int value);
int nxc_player_wm_op_284(nxc_player *player, double a, double b);
int nxc_player_wm_op_192(nxc_player *player, double a, double b, double c, double d);
int nxc_player_wm_op_1136(nxc_player *player, int a, int b, int c, int d);
int nxc_player_wm_op_725(nxc_player *player, int a, int b, int c, int d);
/* Layer geometry as fractions of the picture, as last given; 0.0 when never given. */
double nxc_player_wm_get_text_width(nxc_player *player);
double nxc_player_wm_get_text_height(nxc_player *player);
double nxc_player_wm_get_text_x(nxc_player *player);
double nxc_player_wm_get_text_y(nxc_player *player);
double nxc_player_wm_get_image_width(nxc_player *player);
double nxc_player_wm_get_image_height(nxc_player *player);
double nxc_player_wm_get_image_x(nxc_player *player);
double nxc_player_wm_get_image_y(nxc_player *player);
int nxc_player_edit_op_1240(nxc_player *player, int value);
int nxc_player_edit_op_42(nxc_player *player, int value);
int nxc_player_edit_op_257(nxc_player *player, int value);
int nxc_player_edit_op_492(nxc_player *player, int value);
int nxc_player_edit_op_1004(nxc_player *player, int value);
int nxc_player_edit_op_1178(nxc_player *player, int value);
int nxc_player_edit_op_178(nxc_player *player, int value);
int nxc_player_edit_op_301(nxc_player *player, int value);
int nxc_player_edit_op_1125(nxc_player *player, int value);
int nxc_player_edit_op_986(nxc_player *player, int value);
int nxc_player_edit_op_304(nxc_player *player, int a, int b);
int nxc_player_edit_op_723(nxc_player *player, int low, int high);
int nxc_player_edit_op_696(nxc_player *player, const char *family);
int nxc_player_edit_op_1052(nxc_player *player, double value);
int nxc_player_edit_op_1151(nxc_player *player, double value);
int nxc_player_edit_op_314(nxc_player *player, double value);
int nxc_player_edit_op_912(nxc_player *player, double value);
int nxc_player_edit_op_889(nxc_player *player, double value);
int nxc_player_edit_op_1050(nxc_player *player, double value);
int nxc_player_audio_op_249(nxc_player *player, int value);
int nxc_player_audio_op_839(nxc_player *player, int value);
int nxc_player_audio_op_494(nxc_player *player, int value);
int nxc_player_audio_op_618(nxc_player *player, int value);
int nxc_player_audio_op_899(nxc_player *player, int value);
int nxc_player_audio_op_497(nxc_player *player, const char *path);
int nxc_player_audio_op_193(nxc_player *player, int a, int b, int c, int d);
int nxc_player_audio_op_744(nxc_player *player, int a, int b, int c, int d);
int nxc_player_set_audio_bands(nxc_player *player, const double *first, const double *second, int count);

#ifdef __cplusplus
}
#endif

#endif
