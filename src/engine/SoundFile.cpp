/*
 * Decodes a whole audio file into one vector of interleaved floats in the caller's layout and
 * rate. Packets go through the decoder, and each decoded frame through the resampler, which
 * appends to the vector. At the end of the file the decoder is drained first, then the resampler.
 */
#include "engine/SoundFile.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace nxc {

std::shared_ptr<const std::vector<float>> decodeSoundFile(
    const std::string &path, const AVChannelLayout &layout, int sampleRate)
{
    auto samples = std::make_shared<std::vector<float>>();
    // These start null because the setup below can stop at any step, while the frees at the end
    // run regardless.
    AVFormatContext *input = nullptr;
    AVCodecContext *decoder = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    int stream = -1;
    const AVCodec *codec = nullptr;
    AVChannelLayout *outLayout = const_cast<AVChannelLayout *>(&layout); // FFmpeg 5.1 only reads it
    if (packet && frame && avformat_open_input(&input, path.c_str(), nullptr, nullptr) == 0
        && avformat_find_stream_info(input, nullptr) >= 0
        && (stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)) >= 0
        && (decoder = avcodec_alloc_context3(codec))
        && avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar) >= 0
        && avcodec_open2(decoder, codec, nullptr) == 0
        && swr_alloc_set_opts2(&swr, outLayout, AV_SAMPLE_FMT_FLT, sampleRate, &decoder->ch_layout, decoder->sample_fmt,
               decoder->sample_rate, 0, nullptr)
            == 0
        && swr_init(swr) == 0) {
        ok = true;
        const int channels = layout.nb_channels;
        // Converts a decoded frame, or with null what the converter still holds.
        auto take = [&](const AVFrame *decoded) {
            // An upper bound per channel, with what the converter still holds: 1024 samples going
            // from 44100 to 48000 Hz make about 1115 by themselves, so stereo needs room for 2230
            // floats.
            const int capacity = swr_get_out_samples(swr, decoded ? decoded->nb_samples : 0);
            if (capacity <= 0)
                return;
            const size_t old = samples->size();
            samples->resize(old + size_t(capacity) * channels);
            uint8_t *out = reinterpret_cast<uint8_t *>(samples->data() + old);
            const int count = swr_convert(swr, &out, capacity,
                decoded ? const_cast<const uint8_t **>(decoded->extended_data) : nullptr,
                decoded ? decoded->nb_samples : 0);
            // Cuts off the unused room; a failed conversion gives a negative count and adds
            // nothing.
            samples->resize(old + size_t(std::max(count, 0)) * channels);
        };
        while (av_read_frame(input, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) {
                while (avcodec_receive_frame(decoder, frame) == 0)
                    take(frame);
            }
            av_packet_unref(packet);
        }
        // A null packet makes the decoder give up the frames it held back, which must reach the
        // converter before its own flush.
        avcodec_send_packet(decoder, nullptr);
        while (avcodec_receive_frame(decoder, frame) == 0)
            take(frame);
        take(nullptr);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    // Tells only whether the setup succeeded: a later read or decode error still returns what was
    // gathered.
    if (!ok)
        return nullptr;
    return samples;
}

} // namespace nxc
