/* The media-information side of the media engine: what a media file holds, read without decoding
 * it. Conventions are in nxc_types.h. */
#ifndef NXC_INFO_H
#define NXC_INFO_H

#include "engine/nxc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The mode is kept; -1 is the usual value. Mode 2 reads tags only: the file's header is read and
 * nothing is decoded, so durations and stream details may be rougher. */
nxc_info *nxc_info_create(int mode);
/* Opens a file (UTF-8 path) for reading its description; non-zero when it opened. Opening again
 * closes the file opened before, also when the new one fails. */
int nxc_info_open(nxc_info *info, const char *path);
int nxc_info_open_alt(nxc_info *info, const char *path); /* same as nxc_info_open */
void nxc_info_close(nxc_info *info);
void nxc_info_release(nxc_info *info); /* closes first */

/* Microseconds: the container's duration, else its longest stream's; 0 when unknown or not open. */
int64_t nxc_info_get_duration(const nxc_info *info);
/* Non-zero when the file has a video stream that is not just an attached picture (a cover). */
int nxc_info_has_video(const nxc_info *info);
int nxc_info_op_672(const nxc_info *info); /* width of that video stream, 0 without one */
int nxc_info_op_1109(const nxc_info *info); /* its height, 0 without one */

/* A tag of the file (container tags, else those of its first audio stream), UTF-8, valid until
 * the file is closed; null when absent. Besides the tag names: "ffmpeg_format" (the demuxer's
 * names) and "major_brand"; "cover_image" gives an nxc_blob of the attached picture instead of
 * text (read with nxc_blob_data and nxc_blob_size). */
const void *nxc_info_get_metadata(nxc_info *info, const char *key);
/* The video's first picture as a 32-bit BMP file image at its own size; the arguments are kept for
 * callers that pass them and change nothing. Null without a picture. */
void *nxc_info_get_thumbnail(nxc_info *info, int a, int b, int c, int d, int e, int f);
int nxc_info_release_image(nxc_info *info, void *image);

/* Streams of a kind, counted from 0 among that kind; -1 asks for any. */
int nxc_info_has_audio_stream(const nxc_info *info, int index);
int nxc_info_has_subtitle_stream(const nxc_info *info, int index);
int nxc_info_sound_query(const nxc_info *info); /* non-zero when there is an audio stream */
/* Non-zero when the file has that stream (counted among all streams, covers left out) and this
 * engine can decode it. */
int nxc_info_op_466(const nxc_info *info, int index);
/* Non-zero when the file has at least that many subtitle streams that can be decoded. */
int nxc_info_op_1144(const nxc_info *info, int count);
/* The demuxer's short name ("mov,mp4,m4a,3gp,3g2,mj2" gives "mov"); null when not open. */
const char *nxc_info_get_format_tag(const nxc_info *info);

int nxc_info_get_chapter_count(const nxc_info *info);
int64_t nxc_info_get_chapter_start(const nxc_info *info, int index); /* microseconds from the start */
int64_t nxc_info_get_chapter_duration(const nxc_info *info, int index);
const char *nxc_info_get_chapter_title(const nxc_info *info, int index); /* null without one */

#ifdef __cplusplus
}
#endif

#endif
