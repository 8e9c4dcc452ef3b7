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

// ---- WAV: a RIFF file whose size and whose data chunk's size its muxer writes at the end. Until
// then both hold 0xFFFFFFFF, and a reader that believes them finds hours of sound in a few
// seconds. The data chunk comes last; it holds the file's bytes after its header, in whole sample
// frames.

constexpr size_t kRiffHeaderBytes = 12; // "RIFF", the size of what follows, "WAVE"
constexpr size_t kChunkHeaderBytes = 8; // a chunk's id and the size of its data

Bytes littleEndian32(uint32_t value)
{
    Bytes bytes(4);
    AV_WL32(bytes.data(), value);
    return bytes;
}

bool wavChanges(const Bytes &head, int64_t fileSize, std::vector<Change> &changes)
{
    if (head.size() < kRiffHeaderBytes || std::memcmp(&head[0], "RIFF", 4) != 0
        || std::memcmp(&head[8], "WAVE", 4) != 0)
        return false;
    uint32_t blockAlign = 0;
    for (size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= head.size();) {
        const size_t dataStart = at + kChunkHeaderBytes;
        const uint32_t size = AV_RL32(&head[at + 4]);
        // The format's nBlockAlign: the bytes of one sample of every channel.
        if (std::memcmp(&head[at], "fmt ", 4) == 0 && size >= 14 && dataStart + 14 <= head.size())
            blockAlign = AV_RL16(&head[dataStart + 12]);
        if (std::memcmp(&head[at], "data", 4) == 0) {
            int64_t dataBytes = fileSize - int64_t(dataStart);
            if (blockAlign > 0)
                dataBytes -= dataBytes % blockAlign;
            const int64_t riffBytes = int64_t(dataStart) + dataBytes + (dataBytes & 1) - 8;
            // Past 4 GiB the sizes do not fit: the muxer leaves them as they are too.
            if (dataBytes <= 0 || riffBytes > int64_t(UINT32_MAX))
                return false;
            changes.push_back(Change { 4, littleEndian32(uint32_t(riffBytes)) });
            changes.push_back(Change { at + 4, littleEndian32(uint32_t(dataBytes)) });
            return true;
        }
        // Chunks are padded to an even length.
        at = dataStart + size_t(size) + (size & 1);
    }
    return false;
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
            || wavChanges(head, int64_t(file.st_size), changes));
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
