#include "engine/HeaderAlone.h"

#include "engine/Ebml.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
}

namespace nxc {

namespace {

using ebml::Bytes;

bool readSmallFile(const std::string &path, Bytes &bytes)
{
    struct stat file = {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size <= 0
        || file.st_size > kLargestHeaderBytes)
        return false;
    FILE *input = std::fopen(path.c_str(), "rb");
    if (!input)
        return false;
    bytes.resize(size_t(file.st_size));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), input) == bytes.size() && std::fgetc(input) == EOF;
    std::fclose(input);
    return read;
}

// What a Matroska segment holds before its first cluster: the seek index, the segment's
// information, the tracks (with the codecs' set-up), tags and chapters, space kept free (void) and
// checksums.
bool isHeaderElement(uint64_t id)
{
    switch (id) {
    case 0x114D9B74: // seek head
    case ebml::kInfoId:
    case 0x1654AE6B: // tracks
    case 0x1254C367: // tags
    case 0x1043A770: // chapters
    case ebml::kVoidId:
    case ebml::kCrcId:
        return true;
    default:
        return false;
    }
}

bool isMatroskaHeaderAlone(const Bytes &bytes)
{
    ebml::Element element;
    if (!ebml::readElement(bytes, 0, element) || element.id != ebml::kHeaderId || !ebml::endsWithin(element, bytes))
        return false;
    if (!ebml::readElement(bytes, element.dataStart + element.size, element) || element.id != ebml::kSegmentId)
        return false;
    // A segment of known size that ends before the file does is followed by something else.
    if (!element.sizeUnknown && element.size < bytes.size() - element.dataStart)
        return false;
    size_t at = element.dataStart;
    while (at < bytes.size()) {
        if (!ebml::readElement(bytes, at, element) || !isHeaderElement(element.id) || !ebml::endsWithin(element, bytes))
            return false;
        at = element.dataStart + element.size;
    }
    return true;
}

// Ogg: each stream starts with its codec's header packets; the packets after them hold the media.
// Enough of a stream's first packet to tell its codec and its number of header packets.
constexpr size_t kCodecMarkBytes = 16;

// How many header packets a stream starts with, told by its first packet; 0 for a codec not known
// here, whose file then counts as one that may hold media.
int oggHeaderPackets(const Bytes &first)
{
    const auto startsWith = [&first](const char *mark, size_t length) {
        return first.size() >= length && std::memcmp(first.data(), mark, length) == 0;
    };
    if (startsWith("\x01vorbis", 7) || startsWith("\x80theora", 7))
        return 3;
    if (startsWith("OpusHead", 8))
        return 2;
    // FLAC's first packet names how many header packets follow it (0: not told).
    if (startsWith("\x7F"
                   "FLAC",
            5)
        && first.size() >= 9) {
        const int following = first[7] << 8 | first[8];
        return following > 0 ? 1 + following : 0;
    }
    return 0;
}

struct OggStream {
    int headers = 0; // known once the first packet is whole
    int packets = 0; // begun so far, the last perhaps not whole
    bool inPacket = false;
    Bytes first;
};

bool oggPageChecksumHolds(const Bytes &bytes, size_t at, size_t length)
{
    return ogg::pageChecksum(&bytes[at], length) == AV_RB32(&bytes[at + ogg::kCrcAt]);
}

// Takes in one page's packets; false when the page is not one a header is made of.
bool takeOggPage(const Bytes &bytes, size_t at, std::map<uint32_t, OggStream> &streams)
{
    const uint8_t flags = bytes[at + ogg::kFlagsAt];
    const uint32_t serial = AV_RL32(&bytes[at + ogg::kSerialAt]);
    const size_t segments = bytes[at + ogg::kSegmentsAt];
    const bool known = streams.count(serial) != 0;
    if (bool(flags & ogg::kFirstPage) == known)
        return false;
    OggStream &stream = streams[serial];
    if (bool(flags & ogg::kContinued) != stream.inPacket)
        return false;
    size_t data = at + ogg::kPageHeaderBytes + segments;
    for (size_t i = 0; i < segments; ++i) {
        const size_t length = bytes[at + ogg::kPageHeaderBytes + i];
        if (!stream.inPacket) {
            stream.inPacket = true;
            ++stream.packets;
        }
        if (stream.packets == 1) {
            const size_t taken = std::min(length, kCodecMarkBytes - std::min(kCodecMarkBytes, stream.first.size()));
            stream.first.insert(stream.first.end(), bytes.begin() + long(data), bytes.begin() + long(data + taken));
        }
        data += length;
        if (length < 255) {
            stream.inPacket = false;
            if (stream.packets == 1 && (stream.headers = oggHeaderPackets(stream.first)) == 0)
                return false;
        }
        if (stream.headers > 0 && stream.packets > stream.headers)
            return false;
    }
    return true;
}

bool isOggHeaderAlone(const Bytes &bytes)
{
    std::map<uint32_t, OggStream> streams;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < ogg::kPageHeaderBytes || std::memcmp(&bytes[at], "OggS", 4) != 0 || bytes[at + 4] != 0)
            return false;
        const size_t segments = bytes[at + ogg::kSegmentsAt];
        if (bytes.size() - at < ogg::kPageHeaderBytes + segments)
            return false;
        size_t length = ogg::kPageHeaderBytes + segments;
        for (size_t i = 0; i < segments; ++i)
            length += bytes[at + ogg::kPageHeaderBytes + i];
        if (bytes.size() - at < length || !oggPageChecksumHolds(bytes, at, length) || !takeOggPage(bytes, at, streams))
            return false;
        at += length;
    }
    // Every stream's first packet is whole, so that its codec is known.
    for (const auto &stream : streams)
        if (stream.second.headers == 0)
            return false;
    return !streams.empty();
}

// MP3: an ID3v2 tag, then frames of sound. The first frame a muxer writes holds no sound but the
// stream's length and seek table ("Xing", or "Info" at a constant bit rate), filled in at the end.
constexpr size_t kId3HeaderBytes = 10;
constexpr uint8_t kId3HasFooter = 0x10;
constexpr size_t kMpegHeaderBytes = 4;

// The bytes of an ID3v2 tag at the file's start: 0 without one, and none when it is cut off.
bool id3TagBytes(const Bytes &bytes, size_t &length)
{
    length = 0;
    if (bytes.size() < kId3HeaderBytes || std::memcmp(bytes.data(), "ID3", 3) != 0)
        return true;
    // Its size is four bytes of seven bits each.
    size_t size = 0;
    for (size_t i = 6; i < kId3HeaderBytes; ++i) {
        if (bytes[i] & 0x80)
            return false;
        size = size << 7 | bytes[i];
    }
    length = kId3HeaderBytes + size + (bytes[5] & kId3HasFooter ? kId3HeaderBytes : 0);
    return length <= bytes.size();
}

// The length of the MPEG-1, 2 or 2.5 layer III frame whose header is at bytes[at], and where the
// side information ends in it (where a Xing header begins); 0 when there is no such header there.
size_t layer3FrameBytes(const Bytes &bytes, size_t at, size_t &sideInfoEnd)
{
    static const int kBitRatesMpeg1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static const int kBitRatesMpeg2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static const int kSampleRatesMpeg1[] = { 44100, 48000, 32000 };
    if (bytes.size() - at < kMpegHeaderBytes || bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0)
        return 0;
    const int version = (bytes[at + 1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (bytes[at + 1] >> 1) & 3; // 1: layer III
    const int bitRateIndex = bytes[at + 2] >> 4;
    const int sampleRateIndex = (bytes[at + 2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const bool mono = (bytes[at + 3] >> 6) == 3;
    const int sampleRate = kSampleRatesMpeg1[sampleRateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kilobits = (mpeg1 ? kBitRatesMpeg1 : kBitRatesMpeg2)[bitRateIndex];
    const int padding = (bytes[at + 2] >> 1) & 1;
    sideInfoEnd = kMpegHeaderBytes + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    return size_t((mpeg1 ? 144000 : 72000) * kilobits / sampleRate + padding);
}

bool isMp3HeaderAlone(const Bytes &bytes)
{
    size_t at = 0;
    if (!id3TagBytes(bytes, at) || at >= bytes.size())
        return false;
    size_t sideInfoEnd = 0;
    const size_t frame = layer3FrameBytes(bytes, at, sideInfoEnd);
    if (frame == 0 || frame != bytes.size() - at || sideInfoEnd + 4 > frame)
        return false;
    const uint8_t *mark = &bytes[at + sideInfoEnd];
    return std::memcmp(mark, "Xing", 4) == 0 || std::memcmp(mark, "Info", 4) == 0;
}

} // namespace

uint32_t ogg::pageChecksum(const uint8_t *page, size_t length)
{
    const AVCRC *table = av_crc_get_table(AV_CRC_32_IEEE);
    const uint8_t zeros[4] = {};
    uint32_t crc = av_crc(table, 0, page, kCrcAt);
    crc = av_crc(table, crc, zeros, sizeof zeros);
    return av_crc(table, crc, page + kCrcAt + sizeof zeros, length - kCrcAt - sizeof zeros);
}

bool holdsHeaderAlone(const std::string &path, const char *muxer)
{
    const std::string container = muxer ? muxer : "";
    bool (*const isHeaderAlone)(const Bytes &) = container == "matroska" || container == "webm" ? isMatroskaHeaderAlone
        : container == "ogg"                                                                    ? isOggHeaderAlone
        : container == "mp3"                                                                    ? isMp3HeaderAlone
                                                                                                : nullptr;
    Bytes bytes;
    return isHeaderAlone && readSmallFile(path, bytes) && isHeaderAlone(bytes);
}

} // namespace nxc
