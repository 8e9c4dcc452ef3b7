/* The recording side of the media engine: engine set-up, sources, parameter sets, recorders,
 * frames, tracks, blobs, wave buffers and events. Conventions are in nxc_types.h. */
#ifndef NXC_RECORD_H
#define NXC_RECORD_H

#include "engine/nxc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Engine set-up (once per process; results may be ignored) ---- */
int nxc_engine_set_thread_count(int count); /* encoder threads; 0 or -1 = automatic */
int nxc_engine_op_1276(int a, int b);
int nxc_engine_op_121(int a, int b);
int nxc_engine_op_919(int value);
int nxc_engine_op_116(int value);
int nxc_engine_set_data_dir(const char *path);
/* The function gets each line on the engine thread that logs it, from several threads at once. */
void nxc_engine_set_log_function(nxc_log_function function, void *user);

/* ---- Sources: an output or input path, or bytes in memory ---- */
nxc_source *nxc_source_create_from_path(const char *path, int mode); /* 0 input, 1 recording output */
nxc_source *nxc_source_create_from_memory(const void *bytes, size_t size, int flags); /* bytes are copied */
int nxc_source_set_key(nxc_source *source, uint32_t key);
void nxc_source_release(nxc_source *source);

/* ---- Parameter sets ---- */
nxc_params *nxc_params_create(void);
void nxc_params_release(nxc_params *params);
int nxc_params_set_video_codec(nxc_params *params, int32_t codec_id); /* -1 = no video */
int nxc_params_set_audio_codec(nxc_params *params, int32_t codec_id); /* 0 or -1 = no audio */
int nxc_params_set_video_profile(nxc_params *params, int profile); /* 66 H.264 baseline, 1 HEVC main */
int nxc_params_set_video_size(nxc_params *params, int width, int height);
int nxc_params_set_frame_rate(nxc_params *params, int numerator, int denominator);
int nxc_params_set_video_quality(nxc_params *params, int quality); /* 1..100, higher is better */
int nxc_params_set_video_bit_rate(nxc_params *params, int bit_rate);
int nxc_params_set_audio_channels(nxc_params *params, int channels);
int nxc_params_set_audio_sample_rate(nxc_params *params, int sample_rate);
int nxc_params_set_audio_bit_rate(nxc_params *params, int bit_rate);
int nxc_params_set_output_size(nxc_params *params, int width, int height); /* size of the pushed pictures */
int nxc_params_select_overlay(nxc_params *params, int layer);
/* A picture whose alpha covers the video: opaque pixels replace it, transparent ones let it show. */
int nxc_params_set_overlay_image(nxc_params *params, const nxc_source *picture);
int nxc_params_set_overlay_scale(nxc_params *params, double x, double y);
/* Attaches an 'AFRM' track as a second audio source, mixed with the pushed audio. */
int nxc_params_op_1025(nxc_params *params, nxc_track *track);
/* value is UTF-8 text, or for the key "cover_image" an nxc_blob. */
int nxc_params_set_metadata(nxc_params *params, const char *key, const void *value);
int nxc_params_set_volume(nxc_params *params, int percent);
int nxc_params_set_audio_speed(nxc_params *params, int percent);
int nxc_params_set_audio_rate(nxc_params *params, int percent);
int nxc_params_set_audio_bands(nxc_params *params, const double *first, const double *second, int count);
/* Numbered settings: the engine keeps their values. */
int nxc_params_op_955(nxc_params *params, int value);
int nxc_params_op_221(nxc_params *params, int value);
int nxc_params_op_377(nxc_params *params, int value);
int nxc_params_op_619(nxc_params *params, int value);
int nxc_params_op_931(nxc_params *params, int value);
int nxc_params_op_63(nxc_params *params, int value);

/* ---- Recorders ---- */
nxc_recorder *nxc_recorder_create(int kind);
void nxc_recorder_destroy(nxc_recorder *recorder); /* closes an open recording first */
nxc_source *nxc_recorder_op_390(void); /* released with nxc_source_release */
/* Opens the output of desc in the container named by format (lower case: "mp4", "matroska", ...). */
int nxc_recorder_open(nxc_recorder *recorder, const nxc_source *desc, const char *format, const nxc_params *params);
/* Opens as nxc_recorder_open does, but returns once the output file is made, without waiting for the
 * encoders. The recording runs from start on, a reading of its clock (see nxc_recorder_set_clock)
 * at or before the call (a later one is taken as the call's moment): its time counts from there,
 * and it takes pictures and sound from the call on. They wait in its queues while the encoders, the
 * file's header and the pipeline are made ready on an engine thread (a picture that finds the queue
 * full is dropped, and its output frame repeats the one before); output frames from start to the
 * first picture show that picture. 0, with nothing left behind, when the output cannot be made at
 * once: an unknown container or codec, a codec with no encoder here, a file that its disk refuses
 * within moments. A disk that does not answer in that time makes the file once it answers: the call
 * returns, and what is recorded waits in memory meanwhile, as every recording's writes do while
 * their disk does not answer (up to a bound, past which pictures are dropped). When the rest fails, the recording fails
 * as a failed write does: state NXC_STATE_FAILED, the error event, the write's error number where a write failed, and
 * at the close a file that no media reached is removed. A stop, close or close_later meanwhile waits for that thread
 * (close_later on the engine's finishing thread). */
int nxc_recorder_open_later(
    nxc_recorder *recorder, const nxc_source *desc, const char *format, const nxc_params *params, int64_t start);
int nxc_recorder_set_event_callback(nxc_recorder *recorder, nxc_event_callback callback, void *user);
/* Replaces the monotonic clock; only before open. */
int nxc_recorder_set_clock(nxc_recorder *recorder, nxc_clock_function clock, void *user);
/* A numbered recorder option the program sets before each start; the engine only keeps it. */
int nxc_recorder_set_option(nxc_recorder *recorder, int value);
int nxc_recorder_get_option(const nxc_recorder *recorder); /* 0 until set, and on a bad handle */
int nxc_recorder_get_state(const nxc_recorder *recorder);
/* The system's error number (errno) of the write that failed the recording, ENOSPC for a full
 * disk; 0 while nothing failed, for failures that were no write's, and on a bad handle. Kept after
 * the close until the next open. A recording whose write failed keeps its media up to the last
 * whole fragment; a file that no media reached is removed. */
int nxc_recorder_get_write_error(const nxc_recorder *recorder);
/* The pixels are read during the call only, unless the frame has an owner (nxc_frame_set_owner):
 * then the engine keeps them without a copy and hands them back later. The engine stamps the frame. */
int nxc_recorder_push_video_frame(nxc_recorder *recorder, const nxc_frame *frame);
/* Nothing on the screen changed: the current output frame shows the last picture again, with no
 * push, conversion or copy. 0 when there is no picture to repeat yet (push one) or the recording
 * does not run. */
int nxc_recorder_repeat_video_frame(nxc_recorder *recorder);
/* 1 when a picture pushed now would be taken: the recording runs, the current output frame has no
 * picture yet and the queue has room. Paused, the current output frame is the one the pause fell in,
 * until it would have ended: the picture being made as the pause came still fills it. Lets a caller
 * skip making pictures that would be dropped (pushes faster than the frame rate keep the first
 * picture of each output frame). */
int nxc_recorder_wants_video_frame(const nxc_recorder *recorder);
int nxc_recorder_push_camera_frame(nxc_recorder *recorder, const nxc_frame *frame, int a, int b);
/* Audio stamped in microseconds since the audio was activated; paused time is the engine's to remove. */
int nxc_recorder_push_audio_frame(nxc_recorder *recorder, const nxc_frame *frame);
int64_t nxc_recorder_get_time(const nxc_recorder *recorder); /* recorded time, pauses excluded */
/* The output audio since the last call as 16-bit values; null when there is none. */
nxc_wave_buffer *nxc_recorder_get_wave_buffer(nxc_recorder *recorder, int kind);
void nxc_recorder_release_wave_buffer(nxc_recorder *recorder, nxc_wave_buffer *buffer);
int nxc_recorder_pause(nxc_recorder *recorder);
/* Pauses as nxc_recorder_pause does, but as from from, an earlier reading of its clock: its time
 * stands where it was then, and no picture or sound of a later moment is taken. For a recording
 * that took nothing since then: one opened at a moment that has passed (nxc_recorder_open_later)
 * and paused from that moment takes nothing until it is resumed, and its time goes on from 0 then.
 * A reading before the start or the last resume is taken as that moment, a later one as the call's. */
int nxc_recorder_pause_from(nxc_recorder *recorder, int64_t from);
int64_t nxc_recorder_resume(nxc_recorder *recorder); /* total paused time so far */
int nxc_recorder_stop(nxc_recorder *recorder);
/* next is the part of a cut recording that goes on from previous: where the container cannot mark
 * the padding of a last audio frame (raw ADTS), previous ends its sound on its last whole frame and
 * next begins with the samples left over, so that the parts played in turn have no silence between
 * them. Called before previous stops and before next takes its first sound; 0 when either records
 * no sound or the call comes too late. */
int nxc_recorder_continue_sound(nxc_recorder *next, nxc_recorder *previous);
int nxc_recorder_close(nxc_recorder *recorder); /* finalises the file */
/* After a close: 1 when the file it closed is whole, or is being made regular (a fragmented MP4,
 * see nxc_recorder_wait_files); 0 when it is not: the close failed (a write failed: see
 * nxc_recorder_get_write_error; the file keeps its media up to the last whole fragment), or the
 * disk had no room to make a fragmented MP4 regular, so it stays in fragments (as it does when its
 * file is no longer at its path, moved away with its folder). Such a file gives
 * its length in its header meanwhile, and nxc_recorder_recover_file makes it whole once
 * nxc_recorder_has_room_to_recover says there is room. 0 too before any close since the last open,
 * and on a bad handle. */
int nxc_recorder_closed_whole(const nxc_recorder *recorder);
/* Ends the recording at once and lets it go: from the call on nothing pushed is taken, its time
 * stands and no event is sent; its pipeline drains, its file is finalised and the recorder is
 * destroyed on the engine's finishing thread, so that the next recording's recorder can take the
 * pictures at once. The engine owns the handle from the call on and refuses it. Once the file is
 * in its final form, finished (when not null) is called once with user on the finishing thread;
 * the caller keeps user alive until then. 0, and no call, for a bad handle.
 * nxc_recorder_wait_files waits for all of it. */
int nxc_recorder_close_later(nxc_recorder *recorder, nxc_file_callback finished, void *user);
/* The stop and close of a recording that does not wait for its file: from the call on nothing
 * pushed is taken and its time stands; its pipeline drains and its file is closed on the engine's
 * finishing thread (after the recordings closed later before it), so that a file on a disk that
 * does not answer holds that thread, never the caller. closed (when not null) is told there once
 * the close is done, before any rewrite of the file. The handle stays the caller's: until then only
 * nxc_recorder_get_time, nxc_recorder_get_state and nxc_recorder_close_later (which destroys it
 * once the close is done) may be called on it; from then on it is a closed recorder, to open
 * again or destroy. 0, and no call, for a bad handle. */
int nxc_recorder_stop_later(nxc_recorder *recorder, nxc_close_callback closed, void *user);
/* Blocks until every closed recording's file is in its final form: a fragmented MP4 is made
   regular after the close, and its size and contents change then; a recording closed later is
   closed first. */
void nxc_recorder_wait_files(void);
/* As nxc_recorder_wait_files, but for timeout_ms at most (0 only looks): 1 when every file is in
 * its final form, 0 when the engine still finishes one. What it still finishes at the end of the
 * process is left as a killed process leaves it, for nxc_recorder_recover_file. */
int nxc_recorder_wait_files_for(int timeout_ms);
/* Blocks until the file at path (UTF-8, as the recording was opened) is in its final form, for
 * timeout_ms at most (0 only looks): 1 when it is (or the engine has nothing of it to finish), 0
 * when the engine still finishes it, -1 for a null or empty path. The files of other recordings
 * are finished beside it and not waited for. */
int nxc_recorder_wait_file(const char *path, int timeout_ms);
/* A file the engine writes behind its recordings (see nxc_recorder_pending_writes). */
typedef struct nxc_pending_write {
    char path[4096]; /* UTF-8, as the recording was opened; cut short when longer */
    int64_t bytes_left; /* handed to the file and not in it yet */
    int64_t idle_ms; /* since its disk last took a byte while some waited; 0 when none waits */
    int64_t behind_ms; /* how long the oldest byte still waiting has waited; 0 when none waits */
    int64_t bytes_kept; /* of bytes_left, those kept on the local disk (in the data folder's
                           "PendingWrites/") rather than in memory */
    int journal_refused; /* 1 while the local disk refuses this file's journal: what waits for the
                            folder is in memory alone (two seconds of the recording at most, pictures
                            are dropped past it), and a kill or an end loses it; 0 again once the
                            local disk takes the journal (it is tried about every second) */
    int folder_error; /* the system's error number of the first write or create the folder
                         failed (0 while none failed) */
} nxc_pending_write;
/* The files being written behind at this moment (a recording's, a stopped one's still being
 * finished), in the order they were opened: fills up to capacity entries of writes (which may be
 * null when capacity is 0) and returns how many files there are, which may be more. Never waits
 * for a disk. */
int nxc_recorder_pending_writes(nxc_pending_write *writes, int capacity);
/* What the finishing of the recording at path (UTF-8, as it was opened) writes through its folder
 * after its close, beyond what waits for the folder (nxc_pending_write's bytes_left): a fragmented
 * MP4 is copied whole into a regular file beside it, so its size as recorded so far, less what the
 * copy holds already. 0 when its finishing writes nothing more, or is done, and for a null path.
 * Never waits for a disk. */
int64_t nxc_recorder_finishing_bytes_left(const char *path);
/* What waits for a slow disk is kept in memory for about a second only, then in a journal on the
 * local disk (a folder "PendingWrites" in the folder given to nxc_engine_set_data_dir; without
 * one, or while the local disk refuses it, it waits in memory, two seconds of the recording at
 * most, and the journal is tried again about every second; the recording drops pictures while
 * it waits). From this call on, every chunk goes to the journal as soon as it is handed over (the
 * program ends); it waits for timeout_ms at most until nothing waits in memory alone: 1 then,
 * else 0 (a file whose journal the local disk refuses keeps nothing). What the journals hold is
 * written into their files by nxc_recorder_replay_kept_writes at the next start. */
int nxc_recorder_keep_pending_writes(int timeout_ms);
/* After nxc_recorder_keep_pending_writes said 0, at the end of the program: blocks while what
 * waits in memory alone goes to its file (or to its journal, should the local disk take it again),
 * and while a file whose journal the local disk refuses is still being finished, for as long as
 * bytes are handed over or taken by some file or journal; gives up once none has for silent_ms.
 * 1 when nothing waits in memory alone any more; 0 when the end of some file does, with how many
 * bytes are in memory in lost_bytes (when not null) and a log line for each file: the process
 * that ends then loses them. */
int nxc_recorder_write_memory_alone(int silent_ms, int64_t *lost_bytes);
/* Writes into the file at path (UTF-8, as the recording was opened) what a process that ended
 * before its disk took it kept in journals, and removes them; call it before
 * nxc_recorder_recover_file, and only for a recording whose process has ended. A journal goes only
 * into the file it was made for: a regular file already there (none is made), not through a link,
 * holding the bytes its writer last wrote where the journal's proof says (or, for a journal without
 * one, with the inode and birth time its writer found). recorded_us
 * (when not null) receives how long the recording had run by the newest picture or sound taken in,
 * as last noted (a tenth of a second or two before the end), so that the caller can tell what an
 * end by a kill took; 0 when its writer closed the file with all it would hold (a stop, a full
 * disk: no kill took anything), -1 when no journal says (the local disk refused it, or a kill came
 * before its first note). 1 when
 * something was written, 0 when nothing was kept, NXC_KEPT_WAITS when its folder is not there, not
 * the one the file was in (on another device: a share not mounted, its mount point left), or does
 * not answer, or the writes failed (the journal stays for a later call; the file must not be
 * rewritten meanwhile), NXC_KEPT_ASIDE when the file is gone, moved, replaced or a link: the
 * journals are set aside in the data folder's "PendingWrites/" (named "*.kept"), never removed.
 * Journals set aside are looked at again by every call: one whose file is back (its bytes prove
 * it) is written in as the others are; NXC_KEPT_STILL_ASIDE when some stay aside and nothing else
 * was found. Blocking: on a folder that does not answer, for as long as it is silent. */
#define NXC_KEPT_WAITS (-1)
#define NXC_KEPT_ASIDE (-2)
#define NXC_KEPT_STILL_ASIDE (-3)
int nxc_recorder_replay_kept_writes(const char *path, int64_t *recorded_us);
/* Sets aside (as nxc_recorder_replay_kept_writes does) what an ended process kept for the file at
 * path, for a caller that found the file is not the recording's: how many journals. */
int nxc_recorder_set_aside_kept_writes(const char *path);
/* The recording at path is in the library: the notes its writer left that it closed the file whole
 * go. Journals that hold writes stay. */
void nxc_recorder_forget_kept_writes(const char *path);
/* 1 when what the folder of path failed to take (gone, unplugged, an I/O error: not a full disk)
 * waits in a journal of this process, for the folder's return at the next start; else 0. */
int nxc_recorder_keeps_for_folder(const char *path);
/* Removes what the finishing of the recording at path (UTF-8) left half-made when its process died
 * (the hidden copy of a file being made regular, named after the file's inode, so that no other
 * file is taken for it); the recording itself stays. Non-zero when something was removed. */
int nxc_recorder_remove_leftovers(const char *path);
/* Makes whole the file at path (UTF-8) of a recording whose process died before its stop, or that
 * a failed write (a full disk) cut back to its last whole part. Only a regular file (never a link)
 * that FFmpeg reads as the container format names (the file name's suffix decides when it is null
 * or unknown) and that holds nothing a recording never holds (chapters, streams other than
 * pictures and sound, a cover picture, a user's tags) is taken for a recording; any other file
 * stays as it is: NXC_LEFT_NOT_RECORDING. Every packet is read, whatever the
 * container claims: a file that holds no media packet at all gives NXC_LEFT_NO_MEDIA and is left
 * for the caller to remove (when it is no larger than a header); so does one whose packets hold
 * only what its readers leave out (the priming of an AAC encoder before an MP4's edit list), with
 * no picture and no sound that lasts past its start; so does a Matroska, Ogg or MP3
 * file that is its header alone, whole, with not a byte after it, which FFmpeg does not open. One
 * with media is rewritten by stream copy in its container (format as nxc_recorder_open takes it)
 * and put in place in one rename, so that every reader finds the length,
 * sizes and index a normal stop writes: NXC_LEFT_MADE_WHOLE. When its disk lacks the room for that copy,
 * the file stays as it is but for its length, written into the place its header has for it (a
 * fragmented MP4's movie and track headers, a Matroska segment's Duration, the sizes and counts
 * of WAV, AVI, FLAC, ASF and an MP3's Xing tag), so that every reader
 * finds the length of its media: NXC_LEFT_NO_ROOM, for a later call once
 * nxc_recorder_has_room_to_recover says there is. When the rewrite fails the file stays as it was,
 * its length written the same way: NXC_LEFT_KEPT_AS_IS. A file that does not open as media at all stays too:
 * NXC_LEFT_UNREADABLE. duration (when not null) receives the microseconds its packets' time stamps span, 0 without
 * media. Blocking: it reads the whole file, twice when it rewrites it. */
#define NXC_LEFT_UNREADABLE (-1)
#define NXC_LEFT_NO_MEDIA 0
#define NXC_LEFT_MADE_WHOLE 1
#define NXC_LEFT_KEPT_AS_IS 2
#define NXC_LEFT_NO_ROOM 3
#define NXC_LEFT_NOT_RECORDING 4
int nxc_recorder_recover_file(const char *path, const char *format, int64_t *duration);
/* The same; every_stream (when not null) receives the microseconds every picture and sound stream
 * of the file covers, from its start to where the stream that ends first ends (0 when one holds no
 * packet): a kill takes each stream's end apart, and what the recording lost is told by the
 * stream that lost most. */
int nxc_recorder_recover_file_streams(const char *path, const char *format, int64_t *duration, int64_t *every_stream);
/* Non-zero when the disk that holds the file at path (UTF-8) has room for the copy that
 * nxc_recorder_recover_file writes beside it. Quick: it reads no media. */
int nxc_recorder_has_room_to_recover(const char *path);
/* Non-zero when the file at path (UTF-8) ends as the stop of its recording leaves it, whole: a
 * fragmented MP4 or MOV closed by its index of random access points, a regular one, or a Matroska
 * or WebM segment of known size, each reaching the file's end exactly. 0 for a file cut short or
 * never closed, and for other containers, whose files do not tell. Call it before
 * nxc_recorder_recover_file, which rewrites the file. Quick: it reads the containers' headers. */
int nxc_recorder_file_ends_whole(const char *path);
int nxc_recorder_set_sound_file(nxc_recorder *recorder, const char *path);
/* Mixes the current sound file into the recording from the recorded time given. */
int nxc_recorder_insert_sound(nxc_recorder *recorder, int64_t time, int a, int b);

/* Counters of a recording, for benchmarks and tests. */
typedef struct nxc_recorder_stats {
    int64_t frames_pushed; /* pictures handed to push */
    int64_t frames_accepted; /* pictures taken into the pipeline */
    int64_t frames_dropped; /* pictures lost to a full queue */
    int64_t frames_encoded; /* video frames written, repeats included */
    int64_t frames_repeated; /* repeats that kept the frame rate constant */
    int64_t audio_frames_dropped; /* audio blocks lost to a full queue or a pause */
    int64_t max_push_microseconds; /* longest push_video_frame call */
    int64_t frames_waiting; /* pictures queued for the video thread, or being converted by it, now */
    int64_t audio_frames_waiting; /* audio blocks queued for the audio thread now */
    int64_t audio_jumps; /* sources moved to a stamp far from their samples (a gap, a new device) */
    int64_t audio_corrections; /* sources moved by a drift between stamps and sample count */
    int64_t audio_corrected_microseconds; /* the sizes of those moves added up */
    int64_t audio_late_microseconds; /* audio that came after the mix had passed its place */
    int64_t frames_reused; /* output frames that repeated the last picture for an unchanged screen */
    int64_t frames_copied; /* output frames written as a copy of the last one, without the encoder */
} nxc_recorder_stats;
int nxc_recorder_get_stats(const nxc_recorder *recorder, nxc_recorder_stats *stats);

/* ---- Events ---- */
int64_t nxc_event_get_time(const nxc_event *event);

/* ---- Frames: pictures and audio blocks; data is borrowed, never copied ---- */
nxc_frame *nxc_frame_create(void);
void nxc_frame_release(nxc_frame *frame);
int nxc_frame_set_pixel_format(nxc_frame *frame, int format);
int nxc_frame_set_video_size(nxc_frame *frame, int width, int height);
int nxc_frame_set_plane(nxc_frame *frame, int plane, const void *data, int stride);
/* Lends the planes to a recorder's push: release(user) is called once the engine no longer reads
 * them (on an engine thread, or during the push when it refuses the picture). The pixels may be
 * changed by the engine (an overlay is blended in place). */
int nxc_frame_set_owner(nxc_frame *frame, void (*release)(void *user), void *user);
int nxc_frame_set_time(nxc_frame *frame, int64_t time);
int nxc_frame_set_sample_format(nxc_frame *frame, int code);
int nxc_frame_set_sample_rate(nxc_frame *frame, int sample_rate);
int nxc_frame_set_channels(nxc_frame *frame, int channels);
int nxc_frame_set_channel_mask(nxc_frame *frame, uint64_t mask);
int nxc_frame_set_audio_data(nxc_frame *frame, const void *data, int sample_frames);
/* The frame's audio as 16-bit values (kind as in nxc_types.h), freed by nxc_frame_release_converted. */
nxc_wave_buffer *nxc_frame_convert_audio(nxc_frame *frame, int kind);
void nxc_frame_release_converted(nxc_frame *frame, nxc_wave_buffer *buffer);
int nxc_frame_get_width(const nxc_frame *frame);
int nxc_frame_get_height(const nxc_frame *frame);
int nxc_frame_get_plane_stride(const nxc_frame *frame, int plane);
const void *nxc_frame_get_plane_data(const nxc_frame *frame, int plane);
int64_t nxc_frame_get_time(const nxc_frame *frame); /* microseconds; 0 for a bad handle */

/* ---- Wave buffers: the 16-bit values start data_offset bytes after the buffer's address ---- */
uint32_t nxc_wave_get_data_offset(const nxc_wave_buffer *buffer);
uint32_t nxc_wave_get_sample_count(const nxc_wave_buffer *buffer); /* sample frames */
uint32_t nxc_wave_get_channels(const nxc_wave_buffer *buffer);

/* ---- Tracks: frames pushed from any thread to whatever reads the track ---- */
nxc_track *nxc_track_create(int media_type);
void nxc_track_release(nxc_track *track);
int nxc_track_set_format(nxc_track *track, uint32_t tag);
int nxc_track_set_sample_format(nxc_track *track, int code); /* sample code, or 30 for BGRA pictures */
int nxc_track_set_sample_rate(nxc_track *track, int sample_rate);
int nxc_track_set_channels(nxc_track *track, int channels);
int nxc_track_set_channel_layout(nxc_track *track, uint64_t mask);
int nxc_track_set_bits_per_sample(nxc_track *track, int bits);
int nxc_track_set_video_size(nxc_track *track, int width, int height);
int nxc_track_set_callback(nxc_track *track, nxc_track_callback callback, void *user);
int nxc_track_push_frame(nxc_track *track, const nxc_frame *frame);

/* ---- Blobs: bytes with their count (cover pictures) ---- */
nxc_blob *nxc_blob_create(const void *bytes, uint32_t size); /* bytes are copied */
void nxc_blob_release(nxc_blob *blob);
const void *nxc_blob_data(const nxc_blob *blob);
uint32_t nxc_blob_size(const nxc_blob *blob);
/* Byte count of a BMP file image in memory (the 32-bit value at offset 2). */
uint32_t nxc_image_size(const void *bmp);

#ifdef __cplusplus
}
#endif

#endif
