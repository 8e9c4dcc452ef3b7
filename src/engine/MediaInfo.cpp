// Media-information handles: a demuxer opened on a file, asked about its streams and duration.
#include "engine/MediaInfo.h"

#include "engine/MediaDecoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

// Opening is meant for lists and dialogs: probe a little of the file, not the default 5 MB / 5 s.
constexpr const char *kProbeSize = "1048576";
constexpr const char *kAnalyzeMicroseconds = "1000000";

int64_t longestStreamDuration(const AVFormatContext *context)
{
    int64_t longest = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, av_rescale_q(stream->duration, stream->time_base, AVRational { 1, 1000000 }));
    }
    return longest;
}

// The mode of a handle that only reads tags (the library's tag reader).
constexpr int kTagReadingMode = 2;

int openFile(nxc_info *info, const char *path)
{
    if (!nxc::isValid(info) || !path)
        return 0;
    nxc_info_close(info);
    nxc::routeFfmpegLog();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "probesize", kProbeSize, 0);
    av_dict_set(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    AVFormatContext *context = nullptr;
    int result = avformat_open_input(&context, path, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        nxc::engineLog("info: cannot open \"%s\": %s", path, nxc::errorText(result).c_str());
        return 0;
    }
    // Tags, cover and container names are all in the header: a tag reader's handle decodes
    // nothing, which keeps reading the tags of a long library cheap.
    result = info->mode == kTagReadingMode ? 0 : avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        nxc::engineLog("info: no stream information in \"%s\": %s", path, nxc::errorText(result).c_str());
        avformat_close_input(&context);
        return 0;
    }
    if (info->mode != kTagReadingMode)
        nxc::measureRawSound(context);
    info->context = context;
    info->path = path;
    info->video = nxc::mainVideoStream(context);
    return 1;
}

} // namespace

namespace nxc {

const AVStream *mainVideoStream(const AVFormatContext *context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

} // namespace nxc

nxc_info *nxc_info_create(int mode)
{
    auto *info = new nxc_info;
    info->mode = mode;
    return info;
}

int nxc_info_open(nxc_info *info, const char *path)
{
    return openFile(info, path);
}

int nxc_info_open_alt(nxc_info *info, const char *path)
{
    return openFile(info, path);
}

void nxc_info_close(nxc_info *info)
{
    if (!nxc::isValid(info))
        return;
    info->video = nullptr;
    info->texts.clear();
    nxc_blob_release(info->cover);
    info->cover = nullptr;
    avformat_close_input(&info->context);
}

void nxc_info_release(nxc_info *info)
{
    if (!nxc::isValid(info))
        return;
    nxc_info_close(info);
    info->retire();
    delete info;
}

int64_t nxc_info_get_duration(const nxc_info *info)
{
    if (!nxc::isValid(info) || !info->context)
        return 0;
    const int64_t duration = info->context->duration; // AV_TIME_BASE is one microsecond
    if (duration != AV_NOPTS_VALUE && duration > 0)
        return duration;
    return longestStreamDuration(info->context);
}

int nxc_info_has_video(const nxc_info *info)
{
    return nxc::isValid(info) && info->video ? 1 : 0;
}

int nxc_info_op_672(const nxc_info *info)
{
    return nxc::isValid(info) && info->video ? info->video->codecpar->width : 0;
}

int nxc_info_op_1109(const nxc_info *info)
{
    return nxc::isValid(info) && info->video ? info->video->codecpar->height : 0;
}
