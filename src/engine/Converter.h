// One conversion job of the engine: the run of an input file between two times, written into a new
// file of another container by stream copy when every stream fits it, the sound is unchanged and
// the container can start a copy at the run's start (see copyCutsExactly), else decoded and encoded
// again, with the source's codecs where the container takes them. The output is written under a
// temporary name beside the final one and renamed only when it is complete.
#pragma once

#include "engine/CodecTable.h"
#include "engine/Encoder.h"
#include "engine/Handles.h"
#include "engine/MediaDecoder.h"
#include "engine/Muxer.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace nxc {

class Converter {
public:
    Converter();
    ~Converter(); // aborts and waits for a running job
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool open(const std::string &input, const std::string &output, const char *format, const nxc_params &params);
    void setRun(int64_t start, int64_t length);
    bool start();
    bool abort();
    void join();

    bool finished() const { return m_finished; }
    bool aborted() const { return m_aborted; }
    uint64_t totalTime() const { return m_total; }
    uint64_t doneTime() const { return m_done; }
    bool copying() const { return m_copy; }
    // The system's error number of the write that failed (ENOSPC for a full disk); 0 when no write
    // failed.
    int writeError() const { return m_writeError; }

    // Whether a muxer takes an attached picture (a cover) as a stream of its own.
    static bool takesAttachedPicture(const char *ffmpegMuxer);
    // Whether a muxer takes packets of the codec as they are.
    static bool takesCodec(const char *ffmpegMuxer, AVCodecID id);

private:
    struct CopiedStream {
        int input = -1;
        AVStream *output = nullptr;
        bool video = false;
        bool keySeen = false;
        bool ended = false;
    };

    bool openInput(const std::string &input);
    bool everyStreamFits() const;
    bool copyCutsExactly() const;
    // Whether the container hides what comes before the start of each stream (an edit list).
    bool hidesLeadIn() const;
    bool wantsStream(const AVStream *stream) const;
    bool addCopiedStreams();
    bool openEncoders();
    bool addCover(const std::vector<uint8_t> &picture);
    void setTags(const nxc_params &params);
    void takeLevels(const nxc_params &params);
    void closeAll();

    void run();
    bool writeCover();
    int64_t pictureShownAt(int64_t time, AVPacket *packet);
    bool runCopy();
    bool copyPacket(AVPacket *packet);
    // Re-encoding, one frame of the stream that is behind at a time.
    bool runEncode();
    int decodeFrom(MediaDecoder &decoder, int64_t time, AVFrame *frame);
    bool findCut(AVFrame *decoded);
    int encodeNextPicture(AVFrame *decoded); // 1 a frame went on, 0 the stream ended, -1 failure
    int encodeNextSound(AVFrame *decoded);
    bool encodePicture(AVFrame *decoded, int64_t pts);
    bool flushSound(bool last);
    void noteDone(int64_t microseconds);
    int64_t inputStart() const;

    std::string m_inputPath;
    std::string m_outputPath;
    std::string m_temporaryPath;
    ContainerChoice m_container {}; // the table's row, written as one plain file
    Muxer m_muxer;
    AVFormatContext *m_input = nullptr;
    bool m_copy = false;
    std::vector<CopiedStream> m_copied;
    int64_t m_copyOrigin = 0; // the input's time that becomes 0, microseconds
    AVStream *m_coverStream = nullptr;
    std::vector<uint8_t> m_cover;

    MediaDecoder m_videoDecoder;
    MediaDecoder m_audioDecoder;
    Encoder m_videoEncoder;
    Encoder m_audioEncoder;
    SwsContext *m_scaler = nullptr;
    SwrContext *m_resampler = nullptr;
    std::vector<float> m_sound; // resampled samples waiting for a whole encoder frame
    int64_t m_soundWritten = 0; // samples handed to the encoder
    int64_t m_soundSkip = 0; // samples still to drop before the run's start
    int64_t m_lastPicturePts = -1;
    // The re-encoded run starts at the picture shown at the start, so that pictures keep their
    // places against the sound; the picture decoded after it waits here.
    int64_t m_cut = 0;
    AVFrame *m_nextPicture = nullptr;
    AVFrame *m_nextSound = nullptr; // the first sound decoded, before the start
    int64_t m_soundPtsOffset = 0; // added to the stamps of the sound encoded
    bool m_videoEnded = true;
    bool m_audioEnded = true;
    double m_gain = 1.0;

    int64_t m_start = 0;
    int64_t m_length = 0;
    std::atomic<bool> m_failed { false };
    std::atomic<bool> m_abortRequested { false };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_aborted { false };
    std::atomic<uint64_t> m_total { 0 };
    std::atomic<uint64_t> m_done { 0 };
    std::atomic<int> m_writeError { 0 };
    std::thread m_thread;
};

} // namespace nxc

struct nxc_converter : nxc::LiveHandle<nxc_converter> {
    int mode = -1;
    nxc::Converter job;
};
