#include "engine/Finalise.h"

#include "engine/Handles.h"

#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

namespace nxc {

bool makeRegularMp4(const std::string &path, const char *muxer)
{
    const std::string temporary = path + ".regular";
    AVFormatContext *input = nullptr;
    AVFormatContext *output = nullptr;
    AVPacket *packet = av_packet_alloc();
    bool ok = packet && avformat_open_input(&input, path.c_str(), nullptr, nullptr) == 0
        && avformat_find_stream_info(input, nullptr) >= 0
        && avformat_alloc_output_context2(&output, nullptr, muxer, temporary.c_str()) >= 0;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (ok) {
            stream->codecpar->codec_tag = 0;
            stream->time_base = input->streams[i]->time_base;
            stream->avg_frame_rate = input->streams[i]->avg_frame_rate;
        }
    }
    if (ok) {
        av_dict_copy(&output->metadata, input->metadata, 0);
        ok = avio_open(&output->pb, temporary.c_str(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(output, nullptr) >= 0;
    }
    while (ok && av_read_frame(input, packet) >= 0) {
        AVStream *in = input->streams[packet->stream_index];
        AVStream *out = output->streams[packet->stream_index];
        av_packet_rescale_ts(packet, in->time_base, out->time_base);
        packet->pos = -1;
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    if (ok)
        ok = av_write_trailer(output) >= 0;
    if (output && output->pb)
        ok = avio_closep(&output->pb) >= 0 && ok;
    avformat_free_context(output);
    avformat_close_input(&input);
    av_packet_free(&packet);
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    engineLog("recorder: \"%s\" stays a fragmented MP4 (it plays, but some players seek slowly)", path.c_str());
    return false;
}

} // namespace nxc
