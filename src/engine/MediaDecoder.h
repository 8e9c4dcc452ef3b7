// One stream of a media file, demuxed and decoded on its own: the player's video and sound threads
// each own one, so neither waits for the other's packets and each seeks alone.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace nxc {

class MediaDecoder {
public:
    MediaDecoder() = default;
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder &) = delete;
    MediaDecoder &operator=(const MediaDecoder &) = delete;

    // Opens the file's main stream of that type (covers left out for video), or, with an index of
    // 0 and up, that stream of the type. False, with a log line, when there is none or it does not
    // decode.
    bool open(const std::string &path, AVMediaType type, int index = -1);
    void close();
    bool isOpen() const { return m_codec != nullptr; }

    const AVStream *stream() const { return m_stream; }
    const AVCodecContext *codec() const { return m_codec; }
    // The file's length in microseconds (container, else this stream), 0 when unknown.
    int64_t length() const;
    // A picture's duration in microseconds from the stream's frame rate (40 ms when unknown).
    int64_t frameDuration() const;

    // The next decoded frame. 0, AVERROR_EOF at the end, another negative code on a damaged file.
    int next(AVFrame *frame);
    // The frame's time in microseconds from the start of the file.
    int64_t frameTime(const AVFrame *frame) const;
    // Goes to the key frame at or before the time; the next frames follow from there.
    bool seek(int64_t microseconds);
    // Pictures no other picture refers to are not decoded (until turned off): an exact seek does
    // not need those far before its time.
    void setSkipUnreferenced(bool skip);
    // The time of the key frame a seek to that time starts from, from the file's index; -1 when
    // the file has no index.
    int64_t keyFrameBefore(int64_t microseconds) const;

private:
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    const AVStream *m_stream = nullptr;
    AVPacket *m_packet = nullptr;
    int64_t m_start = 0; // the container's start time, which is time 0 for the player
    bool m_drained = false; // end of file sent to the decoder
};

// The true length of a raw sound file (ADTS AAC) whose length FFmpeg only estimated from its bit
// rate, set as the context's duration; other files are left as they are.
void measureRawSound(AVFormatContext *context);

} // namespace nxc
