/* The converter side of the media engine: one job that trims a media file and writes it into
 * another container, by stream copy where every stream fits and the container can start the copy
 * at the run's start, else by re-encoding. The job runs on an engine thread of its own; the caller
 * polls it. Conventions are in nxc_types.h. */
#ifndef NXC_CONVERTER_H
#define NXC_CONVERTER_H

#include "engine/nxc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nxc_converter nxc_converter;

nxc_converter *nxc_converter_create(int mode); /* the mode is kept; -1 is the usual value */
/* Opens the input (UTF-8 path), chooses copy or re-encode for the container named by format (the
 * catalogue's names, "mkv" is matroska) and creates the output beside its final path under a
 * temporary name, header written. The parameter set gives the tags ("cover_image" as an attached
 * picture where the container takes one), the volume, speed, rate and bands; it is read here and
 * may be released afterwards. 1 when the output is ready, 0 with a log line otherwise. */
int nxc_converter_open(
    nxc_converter *converter, const char *input, const char *output, const char *format, const nxc_params *params);
/* The run of the input to write, microseconds; a length of 0 runs to the end. Before start. */
int nxc_converter_add_input(nxc_converter *converter, int64_t start, int64_t length);
/* Starts the job thread; 1 when it runs. */
int nxc_converter_start(nxc_converter *converter);
/* 1 once the output is complete under its final name. */
int nxc_converter_is_finished(const nxc_converter *converter);
/* 1 once the job has ended without an output: aborted, or failed (unreadable input, full disk). */
int nxc_converter_is_aborted(const nxc_converter *converter);
/* The system's error number of the write that made the job fail (ENOSPC for a full disk); 0 when
 * no write failed. */
int nxc_converter_get_write_error(const nxc_converter *converter);
/* Microseconds of the run to write and of the run written so far. */
uint64_t nxc_converter_get_total_time(const nxc_converter *converter);
uint64_t nxc_converter_get_time(const nxc_converter *converter);
/* Asks the job to stop; it removes what it wrote. 0 when there is no job to stop. */
int nxc_converter_abort(nxc_converter *converter);
/* Waits for the job thread to end. */
void nxc_converter_stop(nxc_converter *converter);
void nxc_converter_release(nxc_converter *converter); /* aborts and waits for a running job first */

#ifdef __cplusplus
}
#endif

#endif
