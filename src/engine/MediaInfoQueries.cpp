// What a media-information handle tells beyond duration and picture size: tags, cover, first
// picture, streams and chapters.
#include "engine/FrameScaler.h"
#include "engine/MediaDecoder.h"
#include "engine/MediaInfo.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/dict.h>
}

using nxc::isValid;

namespace {

constexpr AVRational kMicroseconds { 1, 1000000 };

bool isOpen(const nxc_info *info)
{
    return isValid(info) && info->context;
}

// The text belongs to the context's dictionary and goes with it, so a caller that hands it out
// copies it. Keys match whole, in either case.
const char *tagText(const AVFormatContext *context, const char *key)
{
    if (const AVDictionaryEntry *entry = av_dict_get(context->metadata, key, nullptr, 0))
        return entry->value;
    // Ogg and some others keep the tags on the audio stream.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (const AVDictionaryEntry *entry = av_dict_get(stream->metadata, key, nullptr, 0))
            return entry->value;
        // Only the first sound stream is asked, even when it lacks the tag and a later one has it.
        break;
    }
    return nullptr;
}

nxc_blob *coverOf(const AVFormatContext *context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->attached_pic.size > 0)
            return nxc_blob_create(stream->attached_pic.data, uint32_t(stream->attached_pic.size));
    }
    return nullptr;
}

bool isCover(const AVStream *stream)
{
    return stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
}

// The index-th stream of the type (any of it for -1), or null.
const AVStream *streamOfType(const nxc_info *info, AVMediaType type, int index)
{
    if (!isOpen(info))
        return nullptr;
    int seen = 0;
    for (unsigned i = 0; i < info->context->nb_streams; ++i) {
        const AVStream *stream = info->context->streams[i];
        if (stream->codecpar->codec_type != type || isCover(stream))
            continue;
        // Covers and other types are passed over before the count, so index 1 of video is the
        // second real picture stream, wherever a cover stands.
        if (index < 0 || seen == index)
            return stream;
        ++seen;
    }
    return nullptr;
}

bool decodable(const AVStream *stream)
{
    return stream && avcodec_find_decoder(stream->codecpar->codec_id);
}

const AVChapter *chapter(const nxc_info *info, int index)
{
    // The negative index is ruled out first, since the cast would make it a huge number.
    if (!isOpen(info) || index < 0 || unsigned(index) >= info->context->nb_chapters)
        return nullptr;
    return info->context->chapters[index];
}

} // namespace

// The key decides what the pointer is: an nxc_blob for "cover_image", a C string for the others.
// The handle keeps both, so the caller frees neither.
const void *nxc_info_get_metadata(nxc_info *info, const char *key)
{
    if (!isOpen(info) || !key)
        return nullptr;
    if (std::strcmp(key, "cover_image") == 0) {
        if (!info->cover)
            info->cover = coverOf(info->context);
        return info->cover;
    }
    const char *text = nullptr;
    if (std::strcmp(key, "ffmpeg_format") == 0)
        text = info->context->iformat->name;
    else
        text = tagText(info->context, key);
    if (!text)
        return nullptr;
    // A map's entries do not move when others are added, so a text handed out for one key outlives
    // questions about other keys, until the file is closed.
    std::string &kept = info->texts[key];
    kept = text;
    return kept.c_str();
}

void *nxc_info_get_thumbnail(nxc_info *info, int, int, int, int, int, int)
{
    if (!isOpen(info) || !info->video)
        return nullptr;
    // A decoder of its own reads the file from its path, so the handle's demuxer keeps its
    // position. The six numbers are ignored: the first picture comes in its own size.
    nxc::MediaDecoder decoder;
    if (!decoder.open(info->path, AVMEDIA_TYPE_VIDEO))
        return nullptr;
    AVFrame *frame = av_frame_alloc();
    void *image = nullptr;
    if (frame && decoder.next(frame) == 0) {
        std::vector<uint8_t> pixels;
        nxc::FrameScaler scaler;
        // The scaled picture has four bytes a pixel and no padding, hence rows of width * 4.
        if (scaler.scale(frame, frame->width, frame->height, &pixels))
            image = nxc::bmpFileImage(pixels.data(), frame->width, frame->height, frame->width * 4);
    }
    av_frame_free(&frame);
    return image;
}

int nxc_info_release_image(nxc_info *info, void *image)
{
    if (!isValid(info) || !image)
        return 0;
    // Only memory from malloc's family may come here, and each image once. The handle has to be
    // live, but its file may be closed already.
    std::free(image);
    return 1;
}

int nxc_info_has_audio_stream(const nxc_info *info, int index)
{
    return streamOfType(info, AVMEDIA_TYPE_AUDIO, index) ? 1 : 0;
}

int nxc_info_has_subtitle_stream(const nxc_info *info, int index)
{
    return streamOfType(info, AVMEDIA_TYPE_SUBTITLE, index) ? 1 : 0;
}

int nxc_info_sound_query(const nxc_info *info)
{
    return nxc_info_has_audio_stream(info, -1);
}

// The index counts streams of all types together, covers left out: with a cover, a video and a
// sound stream, index 1 is the sound.
int nxc_info_op_466(const nxc_info *info, int index)
{
    if (!isOpen(info) || index < 0)
        return 0;
    int seen = 0;
    for (unsigned i = 0; i < info->context->nb_streams; ++i) {
        const AVStream *stream = info->context->streams[i];
        if (isCover(stream))
            continue;
        if (seen++ == index)
            return decodable(stream) ? 1 : 0;
    }
    return 0;
}

int nxc_info_op_1144(const nxc_info *info, int count)
{
    int usable = 0;
    // Each round asks for the next subtitle stream, and null after the last ends the loop.
    for (int i = 0; const AVStream *stream = streamOfType(info, AVMEDIA_TYPE_SUBTITLE, i); ++i)
        usable += decodable(stream) ? 1 : 0;
    // At least one is needed even for a count of 0. With three subtitle streams of which two
    // decode, a count of 2 gives 1 and a count of 3 gives 0.
    return usable > 0 && usable >= count ? 1 : 0;
}

// The demuxer's name, which can be a list that several formats share, such as
// "mov,mp4,m4a,3gp,3g2,mj2".
const char *nxc_info_get_format_tag(const nxc_info *info)
{
    return isOpen(info) ? info->context->iformat->name : nullptr;
}

int nxc_info_get_chapter_count(const nxc_info *info)
{
    return isOpen(info) ? int(info->context->nb_chapters) : 0;
}

// A chapter that does not exist and one that starts the file both give 0; the chapter count tells
// them apart.
int64_t nxc_info_get_chapter_start(const nxc_info *info, int index)
{
    const AVChapter *found = chapter(info, index);
    return found ? av_rescale_q(found->start, found->time_base, kMicroseconds) : 0;
}

int64_t nxc_info_get_chapter_duration(const nxc_info *info, int index)
{
    const AVChapter *found = chapter(info, index);
    // Subtracted in the chapter's own time base, so that only one rounding occurs: 1500 to 4000 at
    // 1/1000 gives 2500000.
    return found ? av_rescale_q(found->end - found->start, found->time_base, kMicroseconds) : 0;
}

// The title is not copied into the handle's texts: it points into the chapter's metadata and ends
// when the file is closed. Null when the chapter or its title is missing.
const char *nxc_info_get_chapter_title(const nxc_info *info, int index)
{
    const AVChapter *found = chapter(info, index);
    const AVDictionaryEntry *title = found ? av_dict_get(found->metadata, "title", nullptr, 0) : nullptr;
    return title ? title->value : nullptr;
}
