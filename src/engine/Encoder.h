// One encoder opened from a row of the codec table with the engine's settings for it, and its
// stream in a muxer: frames go in, and what comes out is written to the muxer. A failure is
// reported through the muxer, which then writes nothing more.
#pragma once

#include "engine/H264Repeats.h"
#include "engine/Muxer.h"

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

namespace nxc {

struct VideoEncoderSettings {
    uint32_t codecId = 0;
    int width = 0; // wanted size: a few encoders take only some sizes, 4:2:0 only even ones
    int height = 0;
    AVRational frameRate { 30, 1 }; // wanted rate: a few encoders take only some rates
    int profile = 0; // see setVideoOptions
    int quality = 0; // 1..100, 0 when unset
    int bitRate = 0; // bits per second, 0 when unset
    // The pictures' own format, taken when the encoder takes it so that they need no conversion;
    // AV_PIX_FMT_NONE (-1) for the engine's usual choice.
    int sourcePixelFormat = -1;
    // The encoder's own threads run below the program's others (see lowerEncodingPriority).
    bool lowerPriority = false;
};

struct AudioEncoderSettings {
    uint32_t codecId = 0;
    int sampleRate = 44100;
    int channels = 2;
    int bitRate = 0; // bits per second, 0 for the encoder's default
};

class Encoder {
public:
    explicit Encoder(Muxer &muxer);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // Open the encoder and add its stream to the muxer (before the muxer starts). False with a log
    // line when the codec is unknown, has no encoder here or refuses the settings.
    bool openVideo(const VideoEncoderSettings &settings);
    bool openAudio(const AudioEncoderSettings &settings);
    // Whether an open with the settings would find its encoder, without opening it: false with the
    // open's log line when the codec is unknown, has no encoder here or no picture size is given.
    // A video encoder's frame rate (the one it would run at) goes into rate.
    bool canOpenVideo(const VideoEncoderSettings &settings, AVRational *rate) const;
    bool canOpenAudio(const AudioEncoderSettings &settings) const;
    void close();
    bool isOpen() const { return m_context != nullptr; }

    // What the encoder was opened with: size, pixel or sample format, layout, rates.
    const AVCodecContext *context() const { return m_context; }
    AVRational frameRate() const { return m_frameRate; }
    // Audio samples per frame, and whether every frame but the last must have that many.
    int frameSize() const { return m_frameSize; }
    bool fixedFrameSize() const { return m_fixedFrameSize; }
    // Whether a short last frame is padded with silence to frameSize. Encoders that take a short
    // one (FLAC, ALAC, AAC, MP3, Vorbis, Opus) end the stream where its sound ends, or mark the
    // padding they add, so the file lasts as long as what was recorded.
    bool padsLastFrame() const { return m_padsLastFrame; }
    // Samples of silence to encode after the sound so that its end comes out whole: an encoder that
    // works ahead but cannot be drained (WMA, AC-3, MP2) holds back the last samples it was given
    // until more come (those encoders take whole frames only, so more can always follow).
    int closingSamples() const { return m_closingSamples; }
    // Samples of silence to encode before the sound: FFmpeg's WMA decoder drops what the first
    // frame after the priming holds, which would be the recording's first moment.
    int openingSamples() const { return m_openingSamples; }
    // What the container lets the stream mark of its priming and padding (see markPadding).
    Muxer::AudioPadding padding() const { return m_padding; }

    // Encodes a frame in the encoder's format, its pts in the encoder's time base. True when the
    // encoder took it; a failure to write what came out is the muxer's to report.
    bool encode(const AVFrame *frame);
    // Encodes interleaved float samples in the encoder's layout and rate, starting at sample pts;
    // a short block is padded with silence up to frameLength samples.
    bool encodeSamples(const float *samples, int sampleFrames, int64_t pts, int frameLength);
    // Sends the end of the stream and writes the delayed packets.
    bool finish();

    // A stream that can show its last picture again without encoding it (H.264 from x264 with no
    // delay and no B-frames; see H264Repeats) leaves key frames to the caller, so that copies never
    // stretch the distance between them: keyFrameDue says when one is due (never in other streams).
    bool keyFrameDue(int64_t pts) const;
    // Writes a frame at pts that shows the last picture again, without the encoder. False when the
    // stream cannot have one: encode the picture then.
    bool copyLast(int64_t pts);

private:
    // The encoder of a codec-table row of the kind, and the row; null with a log line if none.
    const AVCodec *findEncoder(uint32_t codecId, CodecKind kind, const CodecChoice **row) const;
    // findEncoder for a video encoder that is given a picture size.
    const AVCodec *findVideoEncoder(const VideoEncoderSettings &settings, const CodecChoice **row) const;
    bool tryOpenVideo(const VideoEncoderSettings &settings);
    bool closeUnless(bool opened);
    bool tryOpenAudio(const AudioEncoderSettings &settings);
    bool drain();
    // Marks on an audio packet what of its decoded samples is no sound, as the container can (see
    // Muxer::AudioPadding); false for a packet of priming the container cannot have.
    bool markPadding(AVPacket *packet) const;

    Muxer &m_muxer;
    AVCodecContext *m_context = nullptr;
    AVStream *m_stream = nullptr;
    AVPacket *m_packet = nullptr;
    AVRational m_frameRate { 0, 1 };
    int m_frameSize = 0;
    bool m_fixedFrameSize = false;
    bool m_padsLastFrame = false;
    int m_closingSamples = 0;
    int m_openingSamples = 0;
    Muxer::AudioPadding m_padding = Muxer::AudioPadding::Kept;
    SwrContext *m_sampleConverter = nullptr; // interleaved float to the encoder's sample format
    H264Repeats m_copies;
    int64_t m_lastKeyPts = 0; // of the last key frame written
    // Frames sent and packets come out: a copy goes only where the two are even, so it can never
    // land before a frame the encoder still holds.
    int64_t m_framesIn = 0;
    int64_t m_packetsOut = 0;
};

} // namespace nxc
