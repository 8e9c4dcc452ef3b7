// The converter's C face: every call checks its handle and answers a stale one with the failure
// value.
#include "engine/Converter.h"
#include "engine/nxc_converter.h"

#include <new>

using nxc::isValid;

nxc_converter *nxc_converter_create(int mode)
{
    // The nothrow form turns a failed allocation of the object into a null return, so no
    // std::bad_alloc crosses the C boundary.
    nxc_converter *converter = new (std::nothrow) nxc_converter;
    if (converter)
        converter->mode = mode;
    return converter;
}

int nxc_converter_open(
    nxc_converter *converter, const char *input, const char *output, const char *format, const nxc_params *params)
{
    if (!isValid(converter) || !input || !output || !format)
        return 0;
    // Params that fail isValid do not fail the call: the job then opens with these
    // default-constructed ones.
    static const nxc_params kDefaults;
    return converter->job.open(input, output, format, isValid(params) ? *params : kDefaults) ? 1 : 0;
}

int nxc_converter_add_input(nxc_converter *converter, int64_t start, int64_t length)
{
    if (!isValid(converter))
        return 0;
    // Both times are in microseconds: a length of 2500000 is 2.5 s, or 120000 samples at 48000 Hz.
    // They are passed on unchecked, so the 1 returned says only that the handle was valid.
    converter->job.setRun(start, length);
    return 1;
}

int nxc_converter_start(nxc_converter *converter)
{
    return isValid(converter) && converter->job.start() ? 1 : 0;
}

int nxc_converter_is_finished(const nxc_converter *converter)
{
    return isValid(converter) && converter->job.finished() ? 1 : 0;
}

int nxc_converter_is_aborted(const nxc_converter *converter)
{
    return isValid(converter) && converter->job.aborted() ? 1 : 0;
}

int nxc_converter_get_write_error(const nxc_converter *converter)
{
    // A stale handle also gives 0, so 0 alone does not show that the writing went well.
    return isValid(converter) ? converter->job.writeError() : 0;
}

uint64_t nxc_converter_get_total_time(const nxc_converter *converter)
{
    return isValid(converter) ? converter->job.totalTime() : 0;
}

uint64_t nxc_converter_get_time(const nxc_converter *converter)
{
    return isValid(converter) ? converter->job.doneTime() : 0;
}

int nxc_converter_abort(nxc_converter *converter)
{
    return isValid(converter) && converter->job.abort() ? 1 : 0;
}

void nxc_converter_stop(nxc_converter *converter)
{
    if (isValid(converter))
        converter->job.join();
}

void nxc_converter_release(nxc_converter *converter)
{
    if (!isValid(converter))
        return;
    // Retiring comes first, so the handle is already stale while delete waits in ~Converter for a
    // running job to abort.
    converter->retire();
    delete converter;
}
