/* Conventions shared by every function of the media engine.
 *
 * The engine is a C interface of opaque handles. Each handle is made by one function and freed by
 * its matching release; the caller owns it in between. Every function checks its handle and its
 * arguments and answers bad input with its failure value, never with a crash.
 *
 * - Success is a non-zero result or a non-null handle, failure 0 or null, unless a function says
 *   otherwise (nxc_recorder_get_state means "running" only when it returns exactly 1).
 * - Text (paths, metadata) crosses as zero-terminated UTF-8.
 * - Times are 64-bit signed microseconds.
 * - Bit rates are bits per second; a value below 1000 is read as kilobits per second.
 */
#ifndef NXC_TYPES_H
#define NXC_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nxc_source nxc_source;
typedef struct nxc_params nxc_params;
typedef struct nxc_recorder nxc_recorder;
typedef struct nxc_frame nxc_frame;
typedef struct nxc_track nxc_track;
typedef struct nxc_blob nxc_blob;
typedef struct nxc_wave_buffer nxc_wave_buffer;
typedef struct nxc_event nxc_event;
typedef struct nxc_info nxc_info;

/* Pixel format of pushed pictures: 32-bit B, G, R, A bytes in memory order. */
#define NXC_PIXEL_BGRA 30

/* Audio sample codes; samples of several channels are interleaved. */
#define NXC_SAMPLE_U8 0
#define NXC_SAMPLE_S16 1
#define NXC_SAMPLE_S32 2
#define NXC_SAMPLE_F32 3
#define NXC_SAMPLE_F64 4

/* Media types (track kinds). */
#define NXC_MEDIA_VIDEO 1
#define NXC_MEDIA_AUDIO 2
#define NXC_MEDIA_SUBTITLE 8

/* Track tags: four characters with the first in the lowest byte. */
#define NXC_TRACK_AUDIO_FRAMES 0x4D524641u /* "AFRM" */
#define NXC_TRACK_VIDEO_FRAMES 0x4D524656u /* "VFRM" */

/* Codec ids with a meaning of their own; the others are the catalogue's (see CodecTable.h). */
#define NXC_CODEC_NONE (-1)
#define NXC_CODEC_H264 0x1C
#define NXC_CODEC_HEVC 0x48323635
#define NXC_CODEC_PCM_U8 0x10005
#define NXC_CODEC_PCM_S16LE 0x10000
#define NXC_CODEC_PCM_S24LE 0x1000C
#define NXC_CODEC_PCM_S32LE 0x10008

/* Recorder states. */
#define NXC_STATE_IDLE 0 /* nothing open */
#define NXC_STATE_RUNNING 1 /* open and recording, paused included */
#define NXC_STATE_STOPPED 2 /* stopped, file not yet closed */
#define NXC_STATE_FAILED 3 /* an error ended the recording; close keeps what was written */

/* Recorder events handed to the event callback. */
#define NXC_EVENT_FRAME 1 /* a video frame was stamped; the event time is its recorded time */
#define NXC_EVENT_ERROR 2 /* the recording failed (codec, write, full disk); state is FAILED */
#define NXC_EVENT_CLOSED 3 /* the output file was finalised */

/* Kinds of 16-bit audio buffers (wave buffers, converted frames). */
#define NXC_WAVE_SAMPLES 0 /* signed samples */
#define NXC_WAVE_MAGNITUDES 1 /* |sample|, for level meters that average unsigned values */

/* Called on engine threads; returns an integer that the engine ignores. The callback may call the
 * recorder's functions (for example to insert a sound) but touches no widget. */
typedef int (*nxc_event_callback)(void *user, nxc_recorder *recorder, int event, nxc_event *event_object);

/* Called when a reader of a track wants to seek; returns 0 when the track cannot seek. */
typedef int (*nxc_track_callback)(void *user, nxc_track *track, int64_t position);

/* Told once, on the engine's finishing thread, that the file of a recorder closed later is in its
 * final form: its trailer written and, for an MP4 written as fragments, made regular, so that its
 * size and length are those every reader finds from then on. whole is 1 when the recording and its
 * close went without a failure, 0 when one failed and the file holds what reached it (or is gone,
 * when nothing did); write_error is what nxc_recorder_get_write_error said after the close (ENOSPC
 * for a full disk, 0 for a failure that was no write's). The recorder is gone by then; the callback
 * touches no widget. */
typedef void (*nxc_file_callback)(void *user, int whole, int write_error);

/* Told once, on the engine's finishing thread, that a recorder stopped later is closed: closed is
 * what nxc_recorder_close would have returned, whole what nxc_recorder_closed_whole then says (a
 * fragmented MP4 may still be being made regular: nxc_recorder_wait_files waits for that), and
 * write_error what nxc_recorder_get_write_error says. The recorder is gone by then; the callback
 * touches no widget. */
typedef void (*nxc_close_callback)(void *user, int closed, int whole, int write_error);

/* A monotonic clock in microseconds; tests give the recorder one of their own. */
typedef int64_t (*nxc_clock_function)(void *user);

/* Receives each engine log line (without a line end). */
typedef void (*nxc_log_function)(void *user, const char *line);

#ifdef __cplusplus
}
#endif

#endif
