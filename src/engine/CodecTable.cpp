/*
 * Holds two constant tables and the lookups over them: one turns a numeric codec id into FFmpeg
 * encoder names, the other turns a container name into a muxer and the kinds of stream it carries.
 * A lookup walks its table from the top and hands out a pointer to the first matching row, or
 * null. The tables are never written after initialisation, so callers on several threads can read
 * them without a lock, and the pointers stay good for the life of the program. Converter::open
 * copies the container row it finds before changing a flag in the copy.
 */
#include "engine/CodecTable.h"

#include <cstring>
#include <iterator>

namespace nxc {

namespace {

// Each row has to state its kind, because the size of an id does not tell it: 0x10005 is sound,
// yet the much larger 0x48323635 is video.
constexpr CodecKind V = CodecKind::Video;
constexpr CodecKind A = CodecKind::Audio;

// Where the catalogue gives several tags one id, the row makes the fixed choice: MJPG and JPEG are
// Motion JPEG; the four ProRes tags are ProRes 422; NTSC and PAL DV are PAL DV; PL16 and APE are
// 16-bit PCM. WMV3 and VC-1 have no encoder in FFmpeg and are written as WMV2, WMA9 as WMA2.
const CodecChoice kCodecs[] = {
    { 0x11, V, "MPEG-4 (MP43)", { "msmpeg4" }, nullptr, nullptr },
    { 0x16, V, "Sorenson H263", { "flv" }, nullptr, nullptr },
    { 0x8D, V, "VP8", { "libvpx" }, nullptr, nullptr },
    { 0xA9, V, "VP9", { "libvpx-vp9" }, nullptr, nullptr },
    { 0x8, V, "Motion JPEG", { "mjpeg" }, nullptr, nullptr },
    { 0xD, V, "MPEG-4", { "mpeg4" }, nullptr, nullptr },
    { 0x12, V, "WMV1", { "wmv1" }, nullptr, nullptr },
    { 0x13, V, "WMV2", { "wmv2" }, nullptr, nullptr },
    { 0x48, V, "WMV3", { "wmv2" }, nullptr, nullptr },
    { 0x1F, V, "Theora", { "libtheora" }, nullptr, nullptr },
    { 0x1, V, "MPEG-1", { "mpeg1video" }, nullptr, nullptr },
    { 0x2, V, "MPEG-2", { "mpeg2video" }, nullptr, nullptr },
    { 0x5, V, "H263", { "h263" }, nullptr, nullptr },
    { 0x1C, V, "H264", { "libx264" }, nullptr, nullptr },
    { 0x48323635, V, "HEVC", { "libx265" }, nullptr, nullptr },
    { 0x44495658, V, "Xvid", { "libxvid", "mpeg4" }, "XVID", nullptr },
    { 0x30355844, V, "Divx", { "mpeg4" }, "DX50", nullptr },
    { 0x19, V, "PAL DV", { "dvvideo" }, nullptr, nullptr },
    { 0x47, V, "VC-1", { "wmv2" }, nullptr, nullptr },
    { 0x95, V, "Apple ProRes 422", { "prores_ks" }, nullptr, "standard" },
    { 0x41504E47, V, "APNG", { "apng" }, nullptr, nullptr },
    { 0x62, V, "GIF", { "gif" }, nullptr, nullptr },
    { 0x57454250, V, "WEBP", { "libwebp_anim", "libwebp" }, nullptr, nullptr },
    { 0x4F, V, "BMP", { "bmp" }, nullptr, nullptr },
    { 0x3E, V, "PNG", { "png" }, nullptr, nullptr },
    { 0x61, V, "TIFF", { "tiff" }, nullptr, nullptr },

    { 0x10005, A, "PCM 8-bit", { "pcm_u8" }, nullptr, nullptr },
    { 0x10000, A, "PCM 16-bit", { "pcm_s16le" }, nullptr, nullptr },
    { 0x1000C, A, "PCM 24-bit", { "pcm_s24le" }, nullptr, nullptr },
    { 0x10008, A, "PCM 32-bit", { "pcm_s32le" }, nullptr, nullptr },
    { 0x10001, A, "PCM 16-bit big-endian", { "pcm_s16be" }, nullptr, nullptr },
    { 0x1000D, A, "PCM 24-bit big-endian", { "pcm_s24be" }, nullptr, nullptr },
    { 0x10015, A, "PCM float", { "pcm_f32le" }, nullptr, nullptr },
    { 0x15003, A, "AC-3", { "ac3" }, nullptr, nullptr },
    { 0x15029, A, "EAC-3", { "eac3" }, nullptr, nullptr },
    { 0x15026, A, "WMA9", { "wmav2" }, nullptr, nullptr },
    { 0x15008, A, "WMA8", { "wmav2" }, nullptr, nullptr },
    { 0x15007, A, "WMA7", { "wmav1" }, nullptr, nullptr },
    { 0x15001, A, "MP3", { "libmp3lame" }, nullptr, nullptr },
    { 0x15002, A, "AAC", { "aac" }, nullptr, nullptr },
    { 0x15005, A, "Vorbis", { "libvorbis", "vorbis" }, nullptr, nullptr },
    { 0x15000, A, "MPEG-2 Audio", { "mp2" }, nullptr, nullptr },
    { 0x11000, A, "IMA 4:1", { "adpcm_ima_qt" }, nullptr, nullptr },
    { 0x1500C, A, "FLAC", { "flac" }, nullptr, nullptr },
    { 0x12000, A, "AMR_NB", { "libopencore_amrnb" }, nullptr, nullptr },
    { 0x1100D, A, "ADPCM", { "adpcm_swf" }, nullptr, nullptr },
    { 0x15004, A, "DTS", { "dca" }, nullptr, nullptr },
    { 0x12001, A, "AMR_WB", { "libvo_amrwbenc" }, nullptr, nullptr },
    { 0x15010, A, "ALAC", { "alac" }, nullptr, nullptr },
    // Opus is not in the catalogue's table; WebM presets use it.
    { 0x1503C, A, "Opus", { "libopus", "opus" }, nullptr, nullptr },
};

// The four flags are, in order, video, audio, fragmentedMp4 and singlePicture; they are
// positional, so two swapped values still compile. The converter drops streams whose flag is
// false: "mka" and "mkv" both use the matroska muxer, but "mka" keeps only the sound. The four
// image2 rows set singlePicture, which rules out stream copy in the converter.
const ContainerChoice kContainers[] = {
    { "ipod", "ipod", "ipod", true, true, true, false },
    { "mp4", "mp4", "mp4", true, true, true, false },
    { "mov", "mov", "mov", true, true, true, false },
    { "3gp", "3gp", "3gp", true, true, true, false },
    { "avi", "avi", "avi", true, true, false, false },
    { "asf", "asf", "asf", true, true, false, false },
    { "flv", "flv", "flv", true, true, false, false },
    { "mkv", "matroska", "matroska", true, true, false, false },
    { "webm", "webm", "webm", true, true, false, false },
    { "mpeg1", "mpeg", "mpeg", true, true, false, false },
    { "mpeg2", "vob", "vob", true, true, false, false },
    { "vcd", "vcd", "vcd", true, true, false, false },
    { "dvd", "dvd", "dvd", true, true, false, false },
    { "ts", "mpegts", "mpegts", true, true, false, false },
    { "ogg", "ogg", "ogg", true, true, false, false },
    { "wav", "wav", "wav", false, true, false, false },
    { "mp3", "mp3", "mp3", false, true, false, false },
    { "aac", "adts", "adts", false, true, false, false },
    { "flac", "flac", "flac", false, true, false, false },
    { "dv", "dv", "dv", true, true, false, false },
    { "swf", "swf", "swf", true, true, false, false },
    { "ac3", "ac3", "ac3", false, true, false, false },
    { "aiff", "aiff", "aiff", false, true, false, false },
    { "au", "au", "au", false, true, false, false },
    { "amr", "amr", "amr", false, true, false, false },
    { "3g2", "3g2", "3g2", true, true, true, false },
    { "f4v", "f4v", "f4v", true, true, false, false },
    { "mp2", "mp2", "mp2", false, true, false, false },
    { "gif", "gif", "gif", true, false, false, false },
    { "webp", "webp", "webp", true, false, false, false },
    { "apng", "apng", "apng", true, false, false, false },
    { "bmp", "bmp", "image2", true, false, false, true },
    { "png", "png", "image2", true, false, false, true },
    { "tiff", "tiff", "image2", true, false, false, true },
    { "jpg", "jpeg", "image2", true, false, false, true },
    // Names of audio-only presets that the catalogue writes by their own extension.
    { "m4a", "m4a", "ipod", false, true, true, false },
    { "wma", "wma", "asf", false, true, false, false },
    { "mka", "mka", "matroska", false, true, false, false },
};

} // namespace

// The kind is not checked here, so a caller that needs video must look at the row's kind itself.
// For example, 0x48 gives the WMV3 row, whose encoder is wmv2.
const CodecChoice *findCodec(uint32_t id)
{
    // Bound by reference so that the returned address points into the table; a copy would leave
    // the caller a dangling pointer.
    for (const CodecChoice &row : kCodecs) {
        // Ids are unique in the table today; a second row with the same id would never be reached.
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Both "mkv" and "matroska" lead to the same row.
const ContainerChoice *findContainer(const char *name)
{
    // strcmp must not be given null. Converter::open passes its format on unchecked and counts on
    // null coming back.
    if (!name)
        return nullptr;
    for (const ContainerChoice &row : kContainers) {
        // The third name, ffmpegMuxer, is left out of the comparison because rows share it:
        // "image2" would fit bmp, png, tiff and jpg alike, so it finds nothing.
        if (std::strcmp(row.formatName, name) == 0 || std::strcmp(row.muxerName, name) == 0)
            return &row;
    }
    return nullptr;
}

// The caller may pass null for the count, and must not free the rows.
const CodecChoice *codecTable(int *count)
{
    // Taken from the array itself, so an added row is counted without a change here.
    if (count)
        *count = int(std::size(kCodecs));
    return kCodecs;
}

const ContainerChoice *containerTable(int *count)
{
    if (count)
        *count = int(std::size(kContainers));
    return kContainers;
}

} // namespace nxc
