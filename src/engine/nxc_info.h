/* The media-information side of the media engine: what a media file holds, read without decoding
 * it. Conventions are in nxc_types.h. */
#ifndef NXC_INFO_H
#define NXC_INFO_H

#include "engine/nxc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

nxc_info *nxc_info_create(int mode); /* the mode is kept; -1 is the usual value */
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

#ifdef __cplusplus
}
#endif

#endif
