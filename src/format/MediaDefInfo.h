// One complete set of encoder parameters: a preset's defaults ("Default" block) or a user's own.
#pragma once

#include "format/FormatParams.h"

namespace MEDIA_FORMAT {

// The parameters a preset may leave on "automatic" (taken from the source or the defaults).
enum FormatAutoFlag : quint32 {
    AutoVideoCodec = 0x1,
    AutoResolution = 0x2,
    AutoFrameRate = 0x4,
    AutoVideoBitRate = 0x8,
    AutoAudioCodec = 0x10,
    AutoChannels = 0x20,
    AutoSampleRate = 0x40,
    AutoAudioBitRate = 0x80,
    AutoBitDepth = 0x100,
};

} // namespace MEDIA_FORMAT

// The quality preset chosen in the encoder settings.
enum FormatSetModel : qint32 {
    FormatSetHighQuality = 0,
    FormatSetCustom = 1,
    FormatSetSmallSize = 2,
};

struct MediaDefInfo {
    MediaDefInfo() = default;
    // Copies take the two codecs' name and title (not their value lists) and every number.
    MediaDefInfo(const MediaDefInfo &other);
    MediaDefInfo &operator=(const MediaDefInfo &other);

    MEDIA_FORMAT::CodecParam videoCodec; // name = tag, title = display title
    int width = 0;
    int height = 0;
    float frameRate = 0;
    int fps = 0;
    int scale = 0;
    int videoBitRate = 0; // kbit/s
    int quality = 0;
    int compression = 0;
    MEDIA_FORMAT::CodecParam audioCodec;
    int channels = 0;
    int audioBitRate = 0; // kbit/s
    int bitDepth = 0;
    int sampleRate = 0; // Hz
    FormatSetModel setModel = FormatSetCustom;
    quint32 useAutoFlags = 0;
};

// The user's saved parameters of one catalogue preset, named by the preset's three names. The
// custom format store owns these; a preset only points at its own.
struct CustomDefInfo : MediaDefInfo {
    QString categorie;
    QString mediaType;
    QString encoder;
};
