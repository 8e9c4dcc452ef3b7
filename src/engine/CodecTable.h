// The one translation between the codec ids and container names of the format catalogue and the
// encoders and muxers of FFmpeg. Ids are looked up, never cast: the catalogue's numbers are not
// FFmpeg's enum values.
#pragma once

#include <cstdint>

namespace nxc {

enum class CodecKind { Video, Audio };

struct CodecChoice {
    uint32_t id;
    CodecKind kind;
    const char *name; // what the id stands for, for log lines
    const char *encoders[3]; // FFmpeg encoders to try, in order; null ends the list
    const char *codecTag; // four-character tag to write instead of the encoder's, or null
    const char *profile; // encoder profile option, or null
};

struct ContainerChoice {
    const char *formatName; // as the catalogue writes it ("mkv")
    const char *muxerName; // as the engine is asked for it ("matroska")
    const char *ffmpegMuxer;
    bool video;
    bool audio;
    bool fragmentedMp4; // written as fragments while recording, made a regular file on close
    bool singlePicture; // one picture file, rewritten with each frame
};

// The row of a codec id, null when the id is unknown.
const CodecChoice *findCodec(uint32_t id);
// The row of a container, by the catalogue's format name or the engine's muxer name (exact, lower
// case); null when unknown.
const ContainerChoice *findContainer(const char *name);

// Every row, for tests and for the output-format code that lists what the engine can write.
const CodecChoice *codecTable(int *count);
const ContainerChoice *containerTable(int *count);

} // namespace nxc
