#include "engine/LengthInPlace.h"

#include "engine/Ebml.h"
#include "engine/Handles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/crc.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

namespace nxc {

namespace {

using ebml::Bytes;

// The movie header of a recording's MP4 and the information of its Matroska segment come first
// and take a few kilobytes; a header is not looked for further in.
constexpr size_t kHeadBytes = 1 << 20;

// A field of the header, changed: its bytes at their place in the file.
struct Change {
    size_t at = 0;
    Bytes bytes;
};

Bytes bigEndian(uint64_t value, size_t length)
{
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[length - 1 - i] = uint8_t(value >> (8 * i));
    return bytes;
}

// ---- MP4 and MOV: boxes, each a 32-bit size (1: a 64-bit one follows; 0: to the file's end) and
// a type.

struct Box {
    char type[5] = {};
    size_t start = 0;
    size_t dataStart = 0;
    size_t end = 0;
};

// The box at head[at], which must end within head.
bool readBox(const Bytes &head, size_t at, size_t limit, Box &box)
{
    if (limit - at < 8)
        return false;
    uint64_t size = AV_RB32(&head[at]);
    size_t header = 8;
    if (size == 1) {
        if (limit - at < 16)
            return false;
        size = AV_RB64(&head[at + 8]);
        header = 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < header || size > limit - at)
        return false;
    std::memcpy(box.type, &head[at + 4], 4);
    box.start = at;
    box.dataStart = at + header;
    box.end = at + size_t(size);
    return true;
}

// The boxes of the given type directly inside [from, to).
std::vector<Box> boxesIn(const Bytes &head, size_t from, size_t to, const char *type)
{
    std::vector<Box> found;
    Box box;
    for (size_t at = from; at < to && readBox(head, at, to, box); at = box.end)
        if (std::strcmp(box.type, type) == 0)
            found.push_back(box);
    return found;
}

// A full box's duration field (32 bits in version 0, 64 in version 1), after the fields of the
// given widths that come before it in each version; the timescale's place when wanted.
struct DurationField {
    size_t at = 0;
    size_t length = 0;
};

bool durationField(const Bytes &head, const Box &box, size_t before0, size_t before1, DurationField &field)
{
    if (box.end - box.dataStart < 4)
        return false;
    const uint8_t version = head[box.dataStart];
    field.length = version == 1 ? 8 : 4;
    field.at = box.dataStart + 4 + (version == 1 ? before1 : before0);
    return version <= 1 && field.at + field.length <= box.end;
}

bool fits(uint64_t value, const DurationField &field)
{
    return field.length == 8 || value <= UINT32_MAX;
}

// The movie header's length (in the movie's timescale) and each track header's (the track's
// length, in the movie's timescale), tracks in the order FFmpeg reads them.
bool mp4Changes(const Bytes &head, const PacketSpan &span, std::vector<Change> &changes)
{
    if (head.size() < 8 || std::memcmp(&head[4], "ftyp", 4) != 0)
        return false;
    const std::vector<Box> movies = boxesIn(head, 0, head.size(), "moov");
    if (movies.size() != 1)
        return false;
    const Box &movie = movies.front();
    // A regular file's header gives its index and its length already.
    if (boxesIn(head, movie.dataStart, movie.end, "mvex").empty())
        return false;
    const std::vector<Box> movieHeaders = boxesIn(head, movie.dataStart, movie.end, "mvhd");
    DurationField field;
    // mvhd: creation and modification times, then the timescale.
    if (movieHeaders.size() != 1 || !durationField(head, movieHeaders.front(), 12, 20, field))
        return false;
    const size_t scaleAt = field.at - 4;
    const int64_t movieScale = AV_RB32(&head[scaleAt]);
    if (movieScale <= 0)
        return false;
    const uint64_t movieLength = uint64_t(av_rescale(span.duration, movieScale, 1000000));
    if (!fits(movieLength, field))
        return false;
    changes.push_back(Change { field.at, bigEndian(movieLength, field.length) });
    size_t index = 0;
    for (const Box &track : boxesIn(head, movie.dataStart, movie.end, "trak")) {
        const std::vector<Box> trackHeaders = boxesIn(head, track.dataStart, track.end, "tkhd");
        const std::vector<Box> media = boxesIn(head, track.dataStart, track.end, "mdia");
        const std::vector<Box> mediaHeaders = media.size() == 1
            ? boxesIn(head, media.front().dataStart, media.front().end, "mdhd")
            : std::vector<Box>();
        DurationField mediaField;
        // tkhd: creation and modification times, the track's id and a reserved field.
        if (trackHeaders.size() != 1 || mediaHeaders.size() != 1
            || !durationField(head, trackHeaders.front(), 16, 24, field)
            || !durationField(head, mediaHeaders.front(), 12, 20, mediaField))
            return false;
        // The track's packets are read on the time base of its media header's timescale.
        const int64_t trackScale = AV_RB32(&head[mediaField.at - 4]);
        const int64_t streamLength = index < span.streamLengths.size() ? span.streamLengths[index] : 0;
        const uint64_t trackLength = trackScale > 0 && streamLength > 0
            ? uint64_t(av_rescale(streamLength, movieScale, trackScale))
            : movieLength;
        if (!fits(trackLength, field))
            return false;
        changes.push_back(Change { field.at, bigEndian(trackLength, field.length) });
        ++index;
    }
    return true;
}

// ---- Matroska and WebM: the segment's information holds its Duration, a float in units of its
// timestamp scale. Its muxer keeps a void element in the information where the Duration goes at
// the end; the information starts with a CRC-32 of the rest of it.

constexpr uint32_t kTimestampScaleId = 0x2AD7B1;
constexpr uint32_t kDurationId = 0x4489;
constexpr size_t kDurationElementBytes = 11; // two bytes of id, one of size, a 64-bit float
constexpr uint64_t kDefaultTimestampScale = 1000000; // nanoseconds: milliseconds

bool matroskaChanges(const Bytes &head, const PacketSpan &span, std::vector<Change> &changes)
{
    ebml::Element element;
    if (!ebml::readElement(head, 0, element) || element.id != ebml::kHeaderId || !ebml::endsWithin(element, head))
        return false;
    ebml::Element segment;
    if (!ebml::readElement(head, element.dataStart + element.size, segment) || segment.id != ebml::kSegmentId)
        return false;
    // The information, before the first cluster.
    ebml::Element info;
    bool found = false;
    for (size_t at = segment.dataStart; !found && at < head.size(); at = element.dataStart + element.size) {
        if (!ebml::readElement(head, at, element) || element.id == ebml::kClusterId || !ebml::endsWithin(element, head))
            return false;
        found = element.id == ebml::kInfoId;
        info = element;
    }
    if (!found)
        return false;
    const size_t infoEnd = info.dataStart + size_t(info.size);
    uint64_t scale = kDefaultTimestampScale;
    size_t crcData = 0; // where the checksum's 4 bytes are; 0 without one
    size_t durationAt = 0; // a Duration's 8 bytes
    size_t voidAt = 0;
    size_t voidBytes = 0;
    for (size_t at = info.dataStart; at < infoEnd; at = element.dataStart + size_t(element.size)) {
        if (!ebml::readElement(head, at, element) || element.sizeUnknown || element.size > infoEnd - element.dataStart)
            return false;
        if (element.id == ebml::kCrcId && element.size == 4 && at == info.dataStart)
            crcData = element.dataStart;
        if (element.id == kTimestampScaleId && element.size >= 1 && element.size <= 8) {
            scale = 0;
            for (size_t i = 0; i < element.size; ++i)
                scale = scale << 8 | head[element.dataStart + i];
        }
        const size_t total = element.dataStart + size_t(element.size) - at;
        // A Duration already there (of a stop that wrote it, or of an earlier call), or the room
        // kept for it: a void as long as a Duration, or long enough to leave a void after one.
        if (element.id == kDurationId && element.size == 8)
            durationAt = element.dataStart;
        else if (element.id == ebml::kVoidId
            && (total == kDurationElementBytes
                || (total >= kDurationElementBytes + 2 && total <= kDurationElementBytes + 128))) {
            voidAt = at;
            voidBytes = total;
        }
    }
    if ((!durationAt && !voidAt) || scale == 0)
        return false;
    Bytes infoBytes(head.begin() + long(info.dataStart), head.begin() + long(infoEnd));
    const double length = double(span.duration) * 1000.0 / double(scale);
    uint64_t bits = 0;
    std::memcpy(&bits, &length, sizeof bits);
    const Bytes duration = bigEndian(bits, 8);
    if (durationAt) {
        std::copy(duration.begin(), duration.end(), infoBytes.begin() + long(durationAt - info.dataStart));
    } else {
        const size_t place = voidAt - info.dataStart;
        infoBytes[place] = 0x44;
        infoBytes[place + 1] = 0x89;
        infoBytes[place + 2] = 0x88;
        std::copy(duration.begin(), duration.end(), infoBytes.begin() + long(place + 3));
        // What the Duration leaves of a longer void stays a void.
        if (voidBytes > kDurationElementBytes) {
            const size_t rest = voidBytes - kDurationElementBytes;
            infoBytes[place + kDurationElementBytes] = uint8_t(ebml::kVoidId);
            infoBytes[place + kDurationElementBytes + 1] = uint8_t(0x80 | (rest - 2));
            std::fill(infoBytes.begin() + long(place + kDurationElementBytes + 2),
                infoBytes.begin() + long(place + voidBytes), uint8_t(0));
        }
    }
    if (crcData) {
        const size_t after = crcData + 4 - info.dataStart;
        const uint32_t crc = av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), UINT32_MAX, infoBytes.data() + after,
                                 infoBytes.size() - after)
            ^ UINT32_MAX;
        AV_WL32(infoBytes.data() + (crcData - info.dataStart), crc);
    }
    changes.push_back(Change { info.dataStart, infoBytes });
    return true;
}

// ---- RIFF files (WAV, AVI): chunks of a four-letter id, a 32-bit size and their data, padded to
// an even length; a list (RIFF, LIST) starts its data with a four-letter type and holds chunks.
// Their muxers write the sizes of the lists, and the lengths their headers give, at the end: until
// then the sizes hold 0xFFFFFFFF and the lengths 0.

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kListHeaderBytes = 12;

Bytes littleEndian32(uint32_t value)
{
    Bytes bytes(4);
    AV_WL32(bytes.data(), value);
    return bytes;
}

struct RiffChunk {
    char id[5] = {};
    char type[5] = {}; // of a list
    size_t at = 0;
    size_t dataStart = 0;
    uint32_t size = 0;
};

// The chunks of head[from, to), the last one cut off when the data goes further (a list whose size
// is not written yet, the media after the header).
std::vector<RiffChunk> riffChunks(const Bytes &head, size_t from, size_t to)
{
    std::vector<RiffChunk> found;
    for (size_t at = from; at + kChunkHeaderBytes <= to;) {
        RiffChunk chunk;
        std::memcpy(chunk.id, &head[at], 4);
        chunk.at = at;
        chunk.dataStart = at + kChunkHeaderBytes;
        chunk.size = AV_RL32(&head[at + 4]);
        if ((std::strcmp(chunk.id, "RIFF") == 0 || std::strcmp(chunk.id, "LIST") == 0) && at + kListHeaderBytes <= to)
            std::memcpy(chunk.type, &head[at + 8], 4);
        found.push_back(chunk);
        at = chunk.dataStart + size_t(chunk.size) + (chunk.size & 1);
    }
    return found;
}

// The end of a list's chunks that lie in head, its data's end when it ends there.
size_t listEnd(const Bytes &head, const RiffChunk &list)
{
    return size_t(std::min<uint64_t>(head.size(), uint64_t(list.dataStart) + list.size));
}

const RiffChunk *findChunk(const std::vector<RiffChunk> &chunks, const char *id, const char *type = "")
{
    for (const RiffChunk &chunk : chunks)
        if (std::strcmp(chunk.id, id) == 0 && std::strcmp(chunk.type, type) == 0)
            return &chunk;
    return nullptr;
}

// A file of one RIFF list of the given type whose sizes its muxer has not written: its size is
// 0xFFFFFFFF, or more than the file holds. A file whose sizes are written stays as it is, and so
// does a recording past 1 GiB, which goes on in further lists whose sizes its muxer writes as it
// starts each.
bool riffSizesUnwritten(const Bytes &head, int64_t fileSize, const char *type)
{
    if (head.size() < kListHeaderBytes || std::memcmp(&head[0], "RIFF", 4) != 0 || std::memcmp(&head[8], type, 4) != 0)
        return false;
    const uint32_t size = AV_RL32(&head[4]);
    return size == UINT32_MAX || int64_t(size) + int64_t(kChunkHeaderBytes) > fileSize;
}

// WAV: the data chunk comes last and holds the file's bytes after the header, in whole sample
// frames; a reader that believes 0xFFFFFFFF finds hours of sound in a few seconds.
bool wavChanges(const Bytes &head, int64_t fileSize, std::vector<Change> &changes)
{
    if (!riffSizesUnwritten(head, fileSize, "WAVE"))
        return false;
    const std::vector<RiffChunk> chunks = riffChunks(head, kListHeaderBytes, head.size());
    const RiffChunk *format = findChunk(chunks, "fmt ");
    const RiffChunk *data = findChunk(chunks, "data");
    // The format's nBlockAlign: the bytes of one sample of every channel.
    constexpr size_t kBlockAlignAt = 12;
    if (!format || !data || format->size < kBlockAlignAt + 2 || format->dataStart + kBlockAlignAt + 2 > head.size())
        return false;
    const uint32_t blockAlign = AV_RL16(&head[format->dataStart + kBlockAlignAt]);
    int64_t dataBytes = fileSize - int64_t(data->dataStart);
    if (blockAlign > 0)
        dataBytes -= dataBytes % blockAlign;
    const int64_t riffBytes = int64_t(data->dataStart) + dataBytes + (dataBytes & 1) - int64_t(kChunkHeaderBytes);
    // Past 4 GiB the sizes do not fit: the muxer leaves them as they are too.
    if (dataBytes <= 0 || riffBytes > int64_t(UINT32_MAX))
        return false;
    changes.push_back(Change { 4, littleEndian32(uint32_t(riffBytes)) });
    changes.push_back(Change { data->at + 4, littleEndian32(uint32_t(dataBytes)) });
    return true;
}

// AVI: the main header's frame count, each stream header's length and the sizes of the RIFF and
// movi lists; without them ffprobe and MediaInfo give no length. They are counted from the movi
// list's chunks, read one by one, as the muxer counts them: a stream's length in its chunks, or,
// for sound of a fixed sample size, in its bytes over that size.
struct AviStream {
    size_t lengthAt = 0;
    uint32_t sampleSize = 0;
    bool video = false;
    uint64_t chunks = 0;
    uint64_t bytes = 0;
};

// The stream headers of the header list, in the order of the streams.
bool aviStreams(const Bytes &head, const RiffChunk &headerList, size_t &totalFramesAt, std::vector<AviStream> &streams)
{
    // avih: the time a frame takes, the rate, the padding and the flags, then the frame count;
    // strh: the stream's type, handler, flags, priority and language, initial frames, scale, rate
    // and start, then the length; buffer size and quality, then the sample size.
    constexpr size_t kTotalFramesAt = 16;
    constexpr size_t kLengthAt = 32;
    constexpr size_t kSampleSizeAt = 44;
    const std::vector<RiffChunk> chunks = riffChunks(head, headerList.dataStart + 4, listEnd(head, headerList));
    const RiffChunk *main = findChunk(chunks, "avih");
    if (!main || main->size < kTotalFramesAt + 4 || main->dataStart + kTotalFramesAt + 4 > head.size())
        return false;
    totalFramesAt = main->dataStart + kTotalFramesAt;
    for (const RiffChunk &list : chunks) {
        if (std::strcmp(list.type, "strl") != 0)
            continue;
        // Kept while header points into it.
        const std::vector<RiffChunk> inList = riffChunks(head, list.dataStart + 4, listEnd(head, list));
        const RiffChunk *header = findChunk(inList, "strh");
        if (!header || header->size < kSampleSizeAt + 4 || header->dataStart + kSampleSizeAt + 4 > head.size())
            return false;
        AviStream stream;
        stream.lengthAt = header->dataStart + kLengthAt;
        stream.sampleSize = AV_RL32(&head[header->dataStart + kSampleSizeAt]);
        stream.video = std::memcmp(&head[header->dataStart], "vids", 4) == 0;
        streams.push_back(stream);
    }
    return !streams.empty();
}

// Counts the chunks of the movi list that starts at moviAt, up to the last one the file holds
// whole; where that one ends.
int64_t countAviChunks(int fd, int64_t moviAt, int64_t fileSize, std::vector<AviStream> &streams)
{
    int64_t end = moviAt + int64_t(kListHeaderBytes);
    uint8_t header[kChunkHeaderBytes];
    for (int64_t at = end; at + int64_t(kChunkHeaderBytes) <= fileSize;) {
        if (::pread(fd, header, sizeof header, off_t(at)) != ssize_t(sizeof header))
            break;
        const uint32_t size = AV_RL32(header + 4);
        // The index after the list, written at a stop.
        if (std::memcmp(header, "idx1", 4) == 0)
            break;
        // A list of chunks (rec) is gone into; its own size is left to the muxer's.
        if (std::memcmp(header, "LIST", 4) == 0) {
            at += int64_t(kListHeaderBytes);
            continue;
        }
        const int64_t next = at + int64_t(kChunkHeaderBytes) + size + (size & 1);
        if (next > fileSize + (size & 1))
            break;
        // A stream's chunk is named after its number, in two digits.
        const unsigned index = unsigned(header[0] - '0') * 10 + unsigned(header[1] - '0');
        if (header[0] >= '0' && header[0] <= '9' && header[1] >= '0' && header[1] <= '9' && index < streams.size()) {
            ++streams[index].chunks;
            streams[index].bytes += size;
        }
        end = std::min(next, fileSize);
        at = next;
    }
    return end;
}

bool aviChanges(int fd, const Bytes &head, int64_t fileSize, std::vector<Change> &changes)
{
    if (!riffSizesUnwritten(head, fileSize, "AVI "))
        return false;
    const std::vector<RiffChunk> chunks = riffChunks(head, kListHeaderBytes, head.size());
    const RiffChunk *headerList = findChunk(chunks, "LIST", "hdrl");
    const RiffChunk *movi = findChunk(chunks, "LIST", "movi");
    size_t totalFramesAt = 0;
    std::vector<AviStream> streams;
    if (!headerList || !movi || !aviStreams(head, *headerList, totalFramesAt, streams))
        return false;
    const int64_t end = countAviChunks(fd, int64_t(movi->at), fileSize, streams);
    if (end - int64_t(kChunkHeaderBytes) > int64_t(UINT32_MAX))
        return false;
    uint64_t frames = 0;
    for (const AviStream &stream : streams) {
        const uint64_t length = stream.sampleSize ? stream.bytes / stream.sampleSize : stream.chunks;
        changes.push_back(Change { stream.lengthAt, littleEndian32(uint32_t(std::min<uint64_t>(length, UINT32_MAX))) });
        if (stream.video)
            frames = std::max(frames, stream.chunks);
    }
    changes.push_back(Change { totalFramesAt, littleEndian32(uint32_t(std::min<uint64_t>(frames, UINT32_MAX))) });
    changes.push_back(Change { 4, littleEndian32(uint32_t(end - int64_t(kChunkHeaderBytes))) });
    changes.push_back(Change { movi->at + 4, littleEndian32(uint32_t(end - int64_t(movi->dataStart))) });
    return true;
}

// ---- FLAC: its STREAMINFO block, the first after the "fLaC" mark, gives the stream's sample
// count, which its muxer writes at a stop; 0 until then, and ffprobe and MediaInfo give no length.

bool flacChanges(const Bytes &head, const PacketSpan &span, std::vector<Change> &changes)
{
    constexpr size_t kStreamInfoAt = 8; // the mark, then the block's type and 24-bit length
    constexpr size_t kSampleRateAt = kStreamInfoAt + 10; // 20 bits
    if (head.size() < kStreamInfoAt + kFlacStreamInfoBytes || std::memcmp(&head[0], "fLaC", 4) != 0
        || (head[4] & 0x7F) != 0 || AV_RB24(&head[5]) != uint32_t(kFlacStreamInfoBytes))
        return false;
    // A count already there was written by a stop (or an earlier call).
    constexpr size_t kCountAt = kStreamInfoAt + 13;
    if ((head[kCountAt] & 0x0F) != 0 || AV_RB32(&head[kCountAt + 1]) != 0)
        return false;
    const int64_t sampleRate = int64_t(AV_RB24(&head[kSampleRateAt]) >> 4);
    Bytes streamInfo(head.begin() + long(kStreamInfoAt), head.begin() + long(kStreamInfoAt + kFlacStreamInfoBytes));
    if (sampleRate <= 0 || !writeFlacSampleCount(streamInfo.data(), av_rescale(span.duration, sampleRate, 1000000)))
        return false;
    changes.push_back(Change { kStreamInfoAt, streamInfo });
    return true;
}

// ---- ASF (WMV, WMA): a header object, then the data object, packets of one size. Its muxer
// writes at a stop the file's size, packet count and lengths in the file properties, and the data
// object's size and packet count; until then they hold 0, and no reader gives a length.

// The objects' GUIDs, as the file holds them.
constexpr uint8_t kAsfHeaderId[16]
    = { 0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr uint8_t kAsfFilePropertiesId[16]
    = { 0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65 };
constexpr uint8_t kAsfDataId[16]
    = { 0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C };
constexpr size_t kAsfObjectHeaderBytes = 24; // the GUID and a 64-bit size
constexpr size_t kAsfHeaderObjectBytes = 30; // with the number of objects and two reserved bytes
constexpr size_t kAsfDataObjectBytes = 50; // with the file's id, the packet count and two flags

Bytes littleEndian64(uint64_t value)
{
    Bytes bytes(8);
    AV_WL64(bytes.data(), value);
    return bytes;
}

bool asfChanges(const Bytes &head, const PacketSpan &span, int64_t fileSize, std::vector<Change> &changes)
{
    // File properties, after the file's id: its size, creation time, packet count, play and send
    // duration (100 ns), preroll (ms), flags, then the smallest and largest packet size.
    constexpr size_t kFileSizeAt = 16;
    constexpr size_t kPacketsAt = 32;
    constexpr size_t kPlayAt = 40;
    constexpr size_t kSendAt = 48;
    constexpr size_t kPrerollAt = 56;
    constexpr size_t kPacketSizeAt = 68;
    // The data object, after its GUID and size: the file's id, then its packet count.
    constexpr size_t kDataPacketsAt = 40;
    if (head.size() < kAsfHeaderObjectBytes || std::memcmp(&head[0], kAsfHeaderId, 16) != 0)
        return false;
    const uint64_t headerEnd = AV_RL64(&head[16]);
    if (headerEnd + kAsfDataObjectBytes > head.size() || std::memcmp(&head[headerEnd], kAsfDataId, 16) != 0)
        return false;
    size_t properties = 0;
    for (size_t at = kAsfHeaderObjectBytes; at + kAsfObjectHeaderBytes <= headerEnd;) {
        const uint64_t size = AV_RL64(&head[at + 16]);
        if (size < kAsfObjectHeaderBytes || size > headerEnd - at)
            return false;
        if (std::memcmp(&head[at], kAsfFilePropertiesId, 16) == 0 && size >= kAsfObjectHeaderBytes + kPacketSizeAt + 4)
            properties = at + kAsfObjectHeaderBytes;
        at += size_t(size);
    }
    if (!properties)
        return false;
    const uint32_t packetSize = AV_RL32(&head[properties + kPacketSizeAt]);
    const int64_t dataStart = int64_t(headerEnd + kAsfDataObjectBytes);
    // A packet count already there was written by a stop (or an earlier call).
    if (packetSize == 0 || fileSize <= dataStart || AV_RL64(&head[size_t(headerEnd) + kDataPacketsAt]) != 0)
        return false;
    const uint64_t packets = uint64_t(fileSize - dataStart) / packetSize;
    const uint64_t end = uint64_t(dataStart) + packets * packetSize;
    const uint64_t length = uint64_t(span.duration) * 10;
    const uint64_t preroll = AV_RL64(&head[properties + kPrerollAt]) * 10000;
    changes.push_back(Change { properties + kFileSizeAt, littleEndian64(end) });
    changes.push_back(Change { properties + kPacketsAt, littleEndian64(packets) });
    changes.push_back(Change { properties + kPlayAt, littleEndian64(length + preroll) });
    changes.push_back(Change { properties + kSendAt, littleEndian64(length) });
    changes.push_back(Change { size_t(headerEnd) + 16, littleEndian64(end - headerEnd) });
    changes.push_back(Change { size_t(headerEnd) + kDataPacketsAt, littleEndian64(packets) });
    return true;
}

// ---- MP3: its muxer starts the file (after an ID3v2 tag) with a frame that holds no sound but a
// Xing tag, whose frame and byte counts it writes at a stop, and a LAME tag whose checksum covers
// them; 0 until then, and GStreamer guesses the length from the first frame's rate, MediaInfo
// gives none.

bool mp3Changes(const Bytes &head, const PacketSpan &span, int64_t fileSize, std::vector<Change> &changes)
{
    constexpr size_t kId3HeaderBytes = 10;
    constexpr size_t kFrameHeaderBytes = 4;
    // After the tag's name and flags: the frame count, the byte count; the LAME tag further on,
    // with the length of the music and the checksum of the frame's first bytes at its end.
    constexpr size_t kFramesAt = 8;
    constexpr size_t kBytesAt = 12;
    constexpr size_t kLameAt = 120;
    constexpr size_t kMusicLengthAt = kLameAt + 28;
    constexpr size_t kTagCrcAt = kLameAt + 34;
    constexpr size_t kCheckedBytes = 190;
    size_t frame = 0;
    if (head.size() >= kId3HeaderBytes && std::memcmp(&head[0], "ID3", 3) == 0) {
        // A size of 7-bit bytes, and a footer as long as the header when its flag says so.
        const size_t size = size_t(head[6] & 0x7F) << 21 | size_t(head[7] & 0x7F) << 14 | size_t(head[8] & 0x7F) << 7
            | size_t(head[9] & 0x7F);
        frame = kId3HeaderBytes + size + ((head[5] & 0x10) ? kId3HeaderBytes : 0);
    }
    if (frame + kFrameHeaderBytes > head.size() || head[frame] != 0xFF || (head[frame + 1] & 0xE0) != 0xE0)
        return false;
    // The side information before the tag: MPEG-1's is longer, and a single channel's shorter.
    const bool mpeg1 = ((head[frame + 1] >> 3) & 3) == 3;
    const bool mono = (head[frame + 3] >> 6) == 3;
    const size_t tag = frame + kFrameHeaderBytes + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (tag + kBytesAt + 4 > head.size()
        || (std::memcmp(&head[tag], "Xing", 4) != 0 && std::memcmp(&head[tag], "Info", 4) != 0)
        || (AV_RB32(&head[tag + 4]) & 3) != 3 || AV_RB32(&head[tag + kFramesAt]) != 0 || span.packets <= 0
        || fileSize - int64_t(frame) > int64_t(UINT32_MAX))
        return false;
    // The frames the readers read are those after this one; the bytes count it too.
    const uint32_t bytes = uint32_t(fileSize - int64_t(frame));
    const bool lame = tag + kTagCrcAt + 2 <= head.size() && frame + kCheckedBytes <= tag + kTagCrcAt;
    Bytes changed(head.begin() + long(frame), head.begin() + long(lame ? tag + kTagCrcAt + 2 : tag + kBytesAt + 4));
    const size_t at = tag - frame;
    AV_WB32(&changed[at + kFramesAt], uint32_t(std::min<int64_t>(span.packets, UINT32_MAX)));
    AV_WB32(&changed[at + kBytesAt], bytes);
    if (lame) {
        AV_WB32(&changed[at + kMusicLengthAt], bytes);
        AV_WB16(
            &changed[at + kTagCrcAt], av_crc(av_crc_get_table(AV_CRC_16_ANSI_LE), 0, changed.data(), kCheckedBytes));
    }
    changes.push_back(Change { frame, changed });
    return true;
}

} // namespace

bool writeLengthInPlace(const std::string &path, const PacketSpan &span)
{
    if (span.duration <= 0)
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat file = {};
    Bytes head;
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
        head.resize(std::min<size_t>(size_t(file.st_size), kHeadBytes));
        const ssize_t read = ::pread(fd, head.data(), head.size(), 0);
        head.resize(read > 0 ? size_t(read) : 0);
    }
    std::vector<Change> changes;
    const bool known = !head.empty()
        && (mp4Changes(head, span, changes) || matroskaChanges(head, span, changes)
            || wavChanges(head, int64_t(file.st_size), changes) || aviChanges(fd, head, int64_t(file.st_size), changes)
            || flacChanges(head, span, changes) || asfChanges(head, span, int64_t(file.st_size), changes)
            || mp3Changes(head, span, int64_t(file.st_size), changes));
    bool written = known;
    for (const Change &change : changes)
        written = written
            && ::pwrite(fd, change.bytes.data(), change.bytes.size(), off_t(change.at)) == ssize_t(change.bytes.size());
    const int error = written || !known ? 0 : errno;
    ::close(fd);
    if (written)
        engineLog("recorder: \"%s\" gives its length, %.3f s, in its header until it is rewritten whole", path.c_str(),
            double(span.duration) / 1e6);
    else if (known)
        engineLog("recorder: the length of \"%s\" could not be written into its header: %s", path.c_str(),
            std::strerror(error));
    return written;
}

bool writeLengthInPlace(const std::string &path)
{
    PacketSpan span;
    return readPacketSpan(path, span) && span.packets > 0 && writeLengthInPlace(path, span);
}

} // namespace nxc
