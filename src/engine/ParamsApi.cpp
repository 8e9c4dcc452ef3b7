// The C face of parameter sets: what a recording or a conversion is asked to make.
#include "engine/Handles.h"
#include "engine/nxc_record.h"

#include <cstring>

using nxc::isValid;

// The caller owns the returned set until nxc_params_release. The setters below return 1 once the
// value is stored and 0 when they refuse it; they check before they assign, so a refused call
// leaves the set as it was.
nxc_params *nxc_params_create(void)
{
    return new nxc_params;
}

void nxc_params_release(nxc_params *params)
{
    if (!isValid(params))
        return;
    // Retiring is a call on the object, so it has to come before the delete. Afterwards the
    // pointer must not be passed to any function here.
    params->retire();
    delete params;
}

int nxc_params_set_video_codec(nxc_params *params, int32_t codecId)
{
    if (!isValid(params))
        return 0;
    // The id is not looked up here, so a result of 1 says only that it was stored.
    params->videoCodec = codecId;
    return 1;
}

int nxc_params_set_audio_codec(nxc_params *params, int32_t codecId)
{
    if (!isValid(params))
        return 0;
    params->audioCodec = codecId;
    return 1;
}

int nxc_params_set_video_profile(nxc_params *params, int profile)
{
    if (!isValid(params))
        return 0;
    params->videoProfile = profile;
    return 1;
}

int nxc_params_set_video_size(nxc_params *params, int width, int height)
{
    // Zero is accepted for either side and 16384 is the largest. Both sides are tested before
    // either is stored: 1920 by 20000 is refused and changes neither.
    if (!isValid(params) || width < 0 || height < 0 || width > 16384 || height > 16384)
        return 0;
    params->width = width;
    params->height = height;
    return 1;
}

int nxc_params_set_frame_rate(nxc_params *params, int numerator, int denominator)
{
    // Both parts must be positive, so the stored fraction is never zero and never divides by zero.
    // It is kept unreduced: 30000 over 1001 stays those two numbers.
    if (!isValid(params) || numerator <= 0 || denominator <= 0)
        return 0;
    params->frameRateNum = numerator;
    params->frameRateDen = denominator;
    return 1;
}

int nxc_params_set_video_quality(nxc_params *params, int quality)
{
    if (!isValid(params))
        return 0;
    params->videoQuality = quality;
    return 1;
}

int nxc_params_set_video_bit_rate(nxc_params *params, int bitRate)
{
    if (!isValid(params) || bitRate < 0)
        return 0;
    params->videoBitRate = bitRate;
    return 1;
}

int nxc_params_set_audio_channels(nxc_params *params, int channels)
{
    if (!isValid(params) || channels <= 0 || channels > 8)
        return 0;
    params->audioChannels = channels;
    return 1;
}

int nxc_params_set_audio_sample_rate(nxc_params *params, int sampleRate)
{
    // The rate is in hertz and both bounds are included: 44100 passes, while 44, meant as
    // kilohertz, is refused.
    if (!isValid(params) || sampleRate < 1000 || sampleRate > 384000)
        return 0;
    params->audioSampleRate = sampleRate;
    return 1;
}

int nxc_params_set_audio_bit_rate(nxc_params *params, int bitRate)
{
    if (!isValid(params) || bitRate < 0)
        return 0;
    params->audioBitRate = bitRate;
    return 1;
}

int nxc_params_set_output_size(nxc_params *params, int width, int height)
{
    if (!isValid(params) || width < 0 || height < 0 || width > 16384 || height > 16384)
        return 0;
    params->outputWidth = width;
    params->outputHeight = height;
    return 1;
}

int nxc_params_select_overlay(nxc_params *params, int layer)
{
    if (!isValid(params))
        return 0;
    params->overlayLayer = layer;
    return 1;
}

int nxc_params_set_overlay_image(nxc_params *params, const nxc_source *picture)
{
    if (!isValid(params))
        return 0;
    // Null is a request to remove the overlay, not a bad handle, so it is handled before the
    // handle check and succeeds.
    if (!picture) {
        params->overlayImage.clear();
        return 1;
    }
    // A picture without bytes is refused and the earlier overlay stays; only null removes it.
    if (!isValid(picture) || picture->bytes.empty())
        return 0;
    params->overlayImage = picture->bytes;
    return 1;
}

int nxc_params_set_overlay_scale(nxc_params *params, double x, double y)
{
    // Written as a negated comparison so that NaN, for which every ordering comparison is false,
    // is refused along with zero and negatives.
    if (!isValid(params) || !(x > 0) || !(y > 0))
        return 0;
    params->overlayScaleX = x;
    params->overlayScaleY = y;
    return 1;
}

int nxc_params_op_1025(nxc_params *params, nxc_track *track)
{
    if (!isValid(params))
        return 0;
    if (!track) {
        params->extraTrack.reset();
        return 1;
    }
    if (!isValid(track))
        return 0;
    // Only the track's core is kept, not the handle the caller passed.
    params->extraTrack = track->core;
    return 1;
}

int nxc_params_set_metadata(nxc_params *params, const char *key, const void *value)
{
    if (!isValid(params) || !key || !*key)
        return 0;
    // The key decides what value points to: an nxc_blob for exactly this key, a null-terminated
    // string for all others. The comparison is case-sensitive, so "Cover_Image" would be read as
    // text.
    if (std::strcmp(key, "cover_image") == 0) {
        const auto *blob = static_cast<const nxc_blob *>(value);
        if (!blob) {
            params->coverImage.clear();
            return 1;
        }
        if (!isValid(blob))
            return 0;
        params->coverImage = blob->bytes;
        return 1;
    }
    // Null removes the entry, and removing a key that was not set still returns 1.
    if (!value)
        params->metadata.erase(key);
    else
        params->metadata[key] = static_cast<const char *>(value);
    return 1;
}

int nxc_params_set_volume(nxc_params *params, int percent)
{
    if (!isValid(params))
        return 0;
    params->volume = percent;
    return 1;
}

int nxc_params_set_audio_speed(nxc_params *params, int percent)
{
    if (!isValid(params))
        return 0;
    params->audioSpeed = percent;
    return 1;
}

int nxc_params_set_audio_rate(nxc_params *params, int percent)
{
    if (!isValid(params))
        return 0;
    params->audioRate = percent;
    return 1;
}

int nxc_params_set_audio_bands(nxc_params *params, const double *first, const double *second, int count)
{
    // With a count of 0 both arrays may be null, and the call empties both lists.
    if (!isValid(params) || count < 0 || (count > 0 && (!first || !second)))
        return 0;
    // Each call replaces the earlier bands, and the shared count keeps both lists the same length.
    params->bandsFirst.assign(first, first + count);
    params->bandsSecond.assign(second, second + count);
    return 1;
}

// Stores the value under its operation number without a range check; a second call with the same
// number replaces the first value.
static int storeParamsOp(nxc_params *params, int op, int value)
{
    if (!isValid(params))
        return 0;
    params->numbered[op] = value;
    return 1;
}

// Here and in the wrappers below, the number passed on repeats the one in the name by hand. A
// mismatch would still compile and file the value under another operation.
int nxc_params_op_955(nxc_params *params, int value)
{
    return storeParamsOp(params, 955, value);
}

int nxc_params_op_221(nxc_params *params, int value)
{
    return storeParamsOp(params, 221, value);
}

int nxc_params_op_377(nxc_params *params, int value)
{
    return storeParamsOp(params, 377, value);
}

int nxc_params_op_619(nxc_params *params, int value)
{
    return storeParamsOp(params, 619, value);
}

int nxc_params_op_931(nxc_params *params, int value)
{
    return storeParamsOp(params, 931, value);
}

int nxc_params_op_63(nxc_params *params, int value)
{
    return storeParamsOp(params, 63, value);
}
