#include "engine/LengthInPlace.h"

#include "engine/Ebml.h"
#include "engine/Handles.h"
#include "engine/HeaderAlone.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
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

// The last fragment of a fragmented MP4 that a kill cut inside its media: its run of samples
// (trun) in each track counts only the samples whose bytes the file holds whole, so that no reader
// takes the cut one for a sample, nor looks past the file's end for the others. The counts lie in
// the fragment's header, which stays as it was but for them.
void mp4WholeSamplesOnly(int fd, int64_t fileSize, std::vector<Change> &changes)
{
    int64_t fragmentAt = -1;
    uint64_t fragmentSize = 0;
    for (int64_t at = 0; at < fileSize;) {
        uint8_t header[16] = {};
        if (fileSize - at < 8 || ::pread(fd, header, 8, off_t(at)) != 8)
            return;
        uint64_t size = AV_RB32(header);
        if (size == 1 && (fileSize - at < 16 || ::pread(fd, header + 8, 8, off_t(at) + 8) != 8))
            return;
        size = size == 1 ? AV_RB64(header + 8) : size == 0 ? uint64_t(fileSize - at) : size;
        if (size < 8)
            return;
        if (size <= uint64_t(fileSize - at) && std::memcmp(header + 4, "moof", 4) == 0) {
            fragmentAt = at;
            fragmentSize = size;
        }
        if (size > uint64_t(fileSize - at))
            break;
        at += int64_t(size);
    }
    if (fragmentAt < 0 || fragmentSize > kHeadBytes)
        return;
    Bytes fragment(size_t(fragmentSize), 0);
    if (::pread(fd, fragment.data(), fragment.size(), off_t(fragmentAt)) != ssize_t(fragment.size()))
        return;
    // tfhd: the flags say which of its fields follow the track's id; trun: which of each sample's.
    constexpr uint32_t kBaseOffsetGiven = 0x1, kSampleDescriptionGiven = 0x2, kDurationGiven = 0x8,
                       kDefaultSizeGiven = 0x10;
    constexpr uint32_t kDataOffsetGiven = 0x1, kFirstFlagsGiven = 0x4, kSampleDurationGiven = 0x100,
                       kSampleSizeGiven = 0x200, kSampleFlagsGiven = 0x400, kCompositionGiven = 0x800;
    for (const Box &track : boxesIn(fragment, 8, fragment.size(), "traf")) {
        const std::vector<Box> headers = boxesIn(fragment, track.dataStart, track.end, "tfhd");
        if (headers.size() != 1 || headers.front().end - headers.front().dataStart < 8)
            return;
        const uint32_t trackFlags = AV_RB32(&fragment[headers.front().dataStart]) & 0xFFFFFF;
        size_t field = headers.front().dataStart + 8;
        int64_t base = fragmentAt;
        if (trackFlags & kBaseOffsetGiven) {
            if (field + 8 > headers.front().end)
                return;
            base = int64_t(AV_RB64(&fragment[field]));
            field += 8;
        }
        field += (trackFlags & kSampleDescriptionGiven ? 4 : 0) + (trackFlags & kDurationGiven ? 4 : 0);
        const uint32_t defaultSize
            = trackFlags & kDefaultSizeGiven && field + 4 <= headers.front().end ? AV_RB32(&fragment[field]) : 0;
        int64_t next = base;
        for (const Box &run : boxesIn(fragment, track.dataStart, track.end, "trun")) {
            if (run.end - run.dataStart < 8)
                return;
            const uint32_t flags = AV_RB32(&fragment[run.dataStart]) & 0xFFFFFF;
            const uint32_t count = AV_RB32(&fragment[run.dataStart + 4]);
            size_t entry = run.dataStart + 8;
            if (flags & kDataOffsetGiven) {
                if (entry + 4 > run.end)
                    return;
                next = base + int32_t(AV_RB32(&fragment[entry]));
                entry += 4;
            }
            entry += flags & kFirstFlagsGiven ? 4 : 0;
            const size_t entryBytes = 4
                * size_t(!!(flags & kSampleDurationGiven) + !!(flags & kSampleSizeGiven) + !!(flags & kSampleFlagsGiven)
                    + !!(flags & kCompositionGiven));
            uint32_t whole = 0;
            for (; whole < count; ++whole, entry += entryBytes) {
                if (entry + entryBytes > run.end)
                    return;
                const size_t sizeAt = entry + (flags & kSampleDurationGiven ? 4 : 0);
                const int64_t size = flags & kSampleSizeGiven ? AV_RB32(&fragment[sizeAt]) : defaultSize;
                if (next + size > fileSize)
                    break;
                next += size;
            }
            if (whole < count)
                changes.push_back(Change { size_t(fragmentAt) + run.dataStart + 4, bigEndian(whole, 4) });
        }
    }
}

// ---- Matroska and WebM: a segment, whose size its muxer writes at the end (until then all its
// bits are set: unknown), of level-1 elements: the seek index, the information, the tracks and the
// tags before the clusters, the index of cues after them. The information holds the Duration, a
// float in units of its timestamp scale; its muxer keeps a void element there where the Duration
// goes at the end, and another at the segment's start for the seek index. Each level-1 element
// starts with a CRC-32 of the rest of it, when its muxer writes them.

constexpr uint32_t kSeekHeadId = 0x114D9B74;
constexpr uint32_t kSeekId = 0x4DBB;
constexpr uint32_t kSeekIdId = 0x53AB;
constexpr uint32_t kSeekPositionId = 0x53AC;
constexpr uint32_t kTimestampScaleId = 0x2AD7B1;
constexpr uint32_t kDurationId = 0x4489;
constexpr size_t kDurationElementBytes = 11; // two bytes of id, one of size, a 64-bit float
constexpr uint64_t kDefaultTimestampScale = 1000000; // nanoseconds: milliseconds
constexpr size_t kCrcElementBytes = 6;
constexpr size_t kLongestSizeBytes = 8;
// The largest size a single byte gives: all seven bits set would mean an unknown size.
constexpr uint64_t kLargestShortSize = 126;

// An EBML size of the given length: a mark bit where the length ends, then the value.
Bytes ebmlSize(uint64_t value, size_t length)
{
    Bytes bytes = bigEndian(value, length);
    bytes[0] |= uint8_t(0x80 >> (length - 1));
    return bytes;
}

// An element: its id (which carries its own length), its size and its data.
Bytes ebmlElement(uint32_t id, const Bytes &data, size_t sizeBytes = 0)
{
    Bytes element;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (id >> shift || !element.empty() || shift == 0)
            element.push_back(uint8_t(id >> shift));
    if (!sizeBytes)
        sizeBytes = data.size() <= kLargestShortSize ? 1 : kLongestSizeBytes;
    const Bytes size = ebmlSize(data.size(), sizeBytes);
    element.insert(element.end(), size.begin(), size.end());
    element.insert(element.end(), data.begin(), data.end());
    return element;
}

// A void element of exactly length bytes (at least 2): its id, its size and zeros.
Bytes ebmlVoid(size_t length)
{
    const size_t sizeBytes = length - 2 <= kLargestShortSize ? 1 : kLongestSizeBytes;
    return ebmlElement(ebml::kVoidId, Bytes(length - 1 - sizeBytes, 0), sizeBytes);
}

// Sets the CRC-32 element at the start of a level-1 element's data to that of the rest of it.
void setEbmlCrc(Bytes &data)
{
    const uint32_t crc = av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), UINT32_MAX, data.data() + kCrcElementBytes,
                             data.size() - kCrcElementBytes)
        ^ UINT32_MAX;
    AV_WL32(data.data() + 2, crc);
}

// An unsigned integer element's value.
uint64_t unsignedValue(const Bytes &head, const ebml::Element &element)
{
    uint64_t value = 0;
    for (size_t i = 0; i < element.size && i < 8; ++i)
        value = value << 8 | head[element.dataStart + i];
    return value;
}

// The segment and what it holds before its first cluster, as read from the file's head.
struct Segment {
    size_t at = 0;
    ebml::Element element;
    std::vector<std::pair<uint32_t, size_t>> levelOne; // id and place, in the file's order
    ebml::Element info;
    bool hasInfo = false;
    bool hasSeekHead = false;
};

bool readSegment(const Bytes &head, Segment &segment)
{
    ebml::Element element;
    if (!ebml::readElement(head, 0, element) || element.id != ebml::kHeaderId || !ebml::endsWithin(element, head))
        return false;
    segment.at = element.dataStart + element.size;
    if (!ebml::readElement(head, segment.at, segment.element) || segment.element.id != ebml::kSegmentId)
        return false;
    for (size_t at = segment.element.dataStart; at < head.size(); at = element.dataStart + element.size) {
        if (!ebml::readElement(head, at, element) || element.id == ebml::kClusterId)
            break;
        if (!ebml::endsWithin(element, head))
            return segment.hasInfo;
        segment.levelOne.emplace_back(uint32_t(element.id), at);
        segment.hasSeekHead = segment.hasSeekHead || element.id == kSeekHeadId;
        if (element.id == ebml::kInfoId && !segment.hasInfo) {
            segment.info = element;
            segment.hasInfo = true;
        }
    }
    return segment.hasInfo;
}

// The Duration, over the void kept for it or over one already there (of a stop that wrote it, or
// of an earlier call). scale is set to the segment's timestamp scale.
bool matroskaDuration(
    const Bytes &head, const ebml::Element &info, const PacketSpan &span, uint64_t &scale, std::vector<Change> &changes)
{
    const size_t infoEnd = info.dataStart + size_t(info.size);
    scale = kDefaultTimestampScale;
    bool crc = false;
    size_t durationAt = 0; // a Duration's 8 bytes
    size_t voidAt = 0;
    size_t voidBytes = 0;
    ebml::Element element;
    for (size_t at = info.dataStart; at < infoEnd; at = element.dataStart + size_t(element.size)) {
        if (!ebml::readElement(head, at, element) || element.sizeUnknown || element.size > infoEnd - element.dataStart)
            return false;
        if (element.id == ebml::kCrcId && element.size == 4 && at == info.dataStart)
            crc = true;
        if (element.id == kTimestampScaleId && element.size >= 1 && element.size <= 8)
            scale = unsignedValue(head, element);
        const size_t total = element.dataStart + size_t(element.size) - at;
        // The room kept for it: a void as long as a Duration, or long enough to leave a void after one.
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
    const Bytes value = bigEndian(bits, 8);
    const Bytes duration = durationAt ? value : ebmlElement(kDurationId, value);
    const size_t place = (durationAt ? durationAt : voidAt) - info.dataStart;
    std::copy(duration.begin(), duration.end(), infoBytes.begin() + long(place));
    // What the Duration leaves of a longer void stays a void.
    if (!durationAt && voidBytes > kDurationElementBytes) {
        const Bytes rest = ebmlVoid(voidBytes - kDurationElementBytes);
        std::copy(rest.begin(), rest.end(), infoBytes.begin() + long(place + kDurationElementBytes));
    }
    if (crc)
        setEbmlCrc(infoBytes);
    changes.push_back(Change { info.dataStart, infoBytes });
    return true;
}

// The elements directly inside parent, which lies in head, each with its place; none when one of
// them does not end within it.
std::vector<std::pair<ebml::Element, size_t>> children(const Bytes &head, const ebml::Element &parent)
{
    std::vector<std::pair<ebml::Element, size_t>> found;
    const size_t end = parent.dataStart + size_t(parent.size);
    ebml::Element element;
    for (size_t at = parent.dataStart; at < end; at = element.dataStart + size_t(element.size)) {
        if (!ebml::readElement(head, at, element) || element.sizeUnknown || element.size > end - element.dataStart)
            return {};
        found.emplace_back(element, at);
    }
    return found;
}

// Each track's length, as a tag of that track named DURATION, in the void its muxer kept for it
// in the track's tag: hours, minutes and seconds to the nanosecond, as the muxer writes it at a
// stop. The lengths are on the time line of the timestamp scale, as FFmpeg reads the packets.
void matroskaTrackLengths(
    const Bytes &head, const Segment &segment, const PacketSpan &span, uint64_t scale, std::vector<Change> &changes)
{
    constexpr uint32_t kTracksId = 0x1654AE6B;
    constexpr uint32_t kTrackEntryId = 0xAE;
    constexpr uint32_t kTrackUidId = 0x73C5;
    constexpr uint32_t kTagsId = 0x1254C367;
    constexpr uint32_t kTagId = 0x7373;
    constexpr uint32_t kTargetsId = 0x63C0;
    constexpr uint32_t kTagTrackUidId = 0x63C5;
    constexpr uint32_t kSimpleTagId = 0x67C8;
    constexpr uint32_t kTagNameId = 0x45A3;
    constexpr uint32_t kTagStringId = 0x4487;
    static const char kName[] = "DURATION";
    constexpr size_t kLengthText = 18; // "00:00:00.000000000"
    // The tag's id and one byte of size, its name's element, its text's id and one byte of size.
    constexpr size_t kAroundText = 3 + 3 + (sizeof kName - 1) + 3;
    ebml::Element tracks;
    ebml::Element tags;
    bool found = false;
    for (const auto &element : segment.levelOne) {
        if (element.first == kTracksId)
            found = ebml::readElement(head, element.second, tracks);
        else if (element.first == kTagsId && found && ebml::readElement(head, element.second, tags))
            break;
    }
    if (!found || tags.id != kTagsId || !ebml::endsWithin(tags, head))
        return;
    // The tracks' ids, in the order of the streams.
    std::vector<uint64_t> trackIds;
    for (const auto &entry : children(head, tracks)) {
        if (entry.first.id != kTrackEntryId)
            continue;
        for (const auto &field : children(head, entry.first))
            if (field.first.id == kTrackUidId)
                trackIds.push_back(unsignedValue(head, field.first));
    }
    Bytes tagsBytes(head.begin() + long(tags.dataStart), head.begin() + long(tags.dataStart + tags.size));
    bool changed = false;
    for (const auto &tag : children(head, tags)) {
        if (tag.first.id != kTagId)
            continue;
        uint64_t trackId = 0;
        size_t voidAt = 0;
        size_t voidBytes = 0;
        for (const auto &inTag : children(head, tag.first)) {
            if (inTag.first.id == kTargetsId)
                for (const auto &target : children(head, inTag.first))
                    if (target.first.id == kTagTrackUidId)
                        trackId = unsignedValue(head, target.first);
            if (inTag.first.id == ebml::kVoidId) {
                voidAt = inTag.second;
                voidBytes = inTag.first.dataStart + size_t(inTag.first.size) - inTag.second;
            }
            // A length already there stays.
            if (inTag.first.id == kSimpleTagId)
                for (const auto &field : children(head, inTag.first))
                    if (field.first.id == kTagNameId && field.first.size == sizeof kName - 1
                        && std::memcmp(&head[field.first.dataStart], kName, sizeof kName - 1) == 0)
                        trackId = 0;
        }
        const auto track = std::find(trackIds.begin(), trackIds.end(), trackId);
        const size_t stream = size_t(track - trackIds.begin());
        if (!trackId || track == trackIds.end() || stream >= span.streamLengths.size() || !voidAt
            || voidBytes < kAroundText + kLengthText || voidBytes - kAroundText > kLargestShortSize)
            continue;
        const int64_t nanoseconds = int64_t(double(span.streamLengths[stream]) * double(scale));
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%09d", int(nanoseconds / 3600000000000),
            int(nanoseconds / 60000000000 % 60), int(nanoseconds / 1000000000 % 60), int(nanoseconds % 1000000000));
        // The text is padded with zeros to fill the void, as the muxer pads it.
        Bytes value(voidBytes - kAroundText, 0);
        std::memcpy(value.data(), text, std::min(value.size(), std::strlen(text)));
        Bytes simpleTag = ebmlElement(kTagNameId, Bytes(kName, kName + sizeof kName - 1));
        const Bytes string = ebmlElement(kTagStringId, value);
        simpleTag.insert(simpleTag.end(), string.begin(), string.end());
        simpleTag = ebmlElement(kSimpleTagId, simpleTag);
        if (simpleTag.size() != voidBytes)
            continue;
        std::copy(simpleTag.begin(), simpleTag.end(), tagsBytes.begin() + long(voidAt - tags.dataStart));
        changed = true;
    }
    ebml::Element first;
    if (changed && ebml::readElement(head, tags.dataStart, first) && first.id == ebml::kCrcId)
        setEbmlCrc(tagsBytes);
    if (changed)
        changes.push_back(Change { tags.dataStart, tagsBytes });
}

// The segment's size, from its data's start to the file's end, over the unknown size of eight
// bytes its muxer wrote: a reader then knows the file ends where the segment does, not cut short.
// Only for a file that ends where its last cluster does: the clusters after the head are walked
// through, header by header.
bool matroskaSegmentSize(int fd, const Segment &segment, int64_t fileSize, std::vector<Change> &changes)
{
    const size_t sizeAt = segment.at + 4;
    if (!segment.element.sizeUnknown || segment.element.dataStart - sizeAt != kLongestSizeBytes
        || segment.levelOne.empty())
        return false;
    ebml::Element element;
    const auto &last = segment.levelOne.back();
    int64_t at = int64_t(last.second);
    Bytes header(4 + kLongestSizeBytes);
    while (at < fileSize) {
        const ssize_t read = ::pread(fd, header.data(), header.size(), off_t(at));
        Bytes got(header.begin(), header.begin() + std::max<ssize_t>(read, 0));
        if (!ebml::readElement(got, 0, element) || element.sizeUnknown)
            return false;
        at += int64_t(element.dataStart + element.size);
    }
    if (at != fileSize)
        return false;
    changes.push_back(Change { sizeAt, ebmlSize(uint64_t(fileSize) - segment.element.dataStart, kLongestSizeBytes) });
    return true;
}

// The last cluster, when the file's end cuts it inside a block (a kill while its disk took that
// block): the cluster's size is made to end where the file does, and the cut block's bytes become
// a void element, which readers pass over; the whole blocks before it stay as they are.
void matroskaWholeBlocksOnly(int fd, const Segment &segment, int64_t fileSize, std::vector<Change> &changes)
{
    if (segment.levelOne.empty())
        return;
    constexpr uint64_t kLargestCutCluster = 64 << 20;
    ebml::Element element;
    int64_t at = int64_t(segment.levelOne.back().second);
    Bytes header(4 + kLongestSizeBytes);
    while (at < fileSize) {
        const ssize_t read = ::pread(fd, header.data(), header.size(), off_t(at));
        Bytes got(header.begin(), header.begin() + std::max<ssize_t>(read, 0));
        if (!ebml::readElement(got, 0, element) || element.sizeUnknown)
            return;
        if (at + int64_t(element.dataStart + element.size) > fileSize)
            break;
        at += int64_t(element.dataStart + element.size);
    }
    const int64_t dataAt = at + int64_t(element.dataStart);
    if (at >= fileSize || element.id != ebml::kClusterId || dataAt >= fileSize
        || uint64_t(fileSize - dataAt) > kLargestCutCluster)
        return;
    Bytes data(size_t(fileSize - dataAt));
    if (::pread(fd, data.data(), data.size(), off_t(dataAt)) != ssize_t(data.size()))
        return;
    size_t whole = 0;
    ebml::Element block;
    while (whole < data.size() && ebml::readElement(data, whole, block) && ebml::endsWithin(block, data))
        whole = block.dataStart + block.size;
    const size_t cut = data.size() - whole;
    if (cut == 1)
        return;
    changes.push_back(Change { size_t(at) + 4, ebmlSize(data.size(), element.dataStart - 4) });
    if (cut > 0) {
        const Bytes filler = ebmlVoid(cut);
        const size_t fillerHeader = cut - 2 <= kLargestShortSize ? 2 : 1 + kLongestSizeBytes;
        changes.push_back(Change { size_t(dataAt) + whole, Bytes(filler.begin(), filler.begin() + fillerHeader) });
    }
}

// The seek index of the level-1 elements before the first cluster, in the void its muxer kept at
// the segment's start; the index of cues it would name too comes after the clusters, at a stop,
// and is left out. Without that void, or when the index does not fit in it, there is none.
bool matroskaSeekHead(const Bytes &head, const Segment &segment, bool crc, std::vector<Change> &changes)
{
    if (segment.hasSeekHead || segment.levelOne.empty() || segment.levelOne.front().first != ebml::kVoidId)
        return false;
    const size_t roomAt = segment.levelOne.front().second;
    ebml::Element kept;
    ebml::readElement(head, roomAt, kept);
    const size_t room = kept.dataStart + size_t(kept.size) - roomAt;
    Bytes seeks = crc ? ebmlElement(ebml::kCrcId, Bytes(4, 0)) : Bytes();
    for (const auto &element : segment.levelOne) {
        if (element.first == ebml::kVoidId || element.first == ebml::kCrcId)
            continue;
        Bytes position = bigEndian(element.second - segment.element.dataStart, 8);
        position.erase(
            position.begin(), std::find_if(position.begin(), position.end() - 1, [](uint8_t b) { return b; }));
        Bytes seek = ebmlElement(kSeekIdId, bigEndian(element.first, 4));
        const Bytes at = ebmlElement(kSeekPositionId, position);
        seek.insert(seek.end(), at.begin(), at.end());
        seek = ebmlElement(kSeekId, seek);
        seeks.insert(seeks.end(), seek.begin(), seek.end());
    }
    if (crc)
        setEbmlCrc(seeks);
    Bytes seekHead = ebmlElement(kSeekHeadId, seeks);
    // A void takes at least two bytes: one left over goes into a longer size.
    if (seekHead.size() + 1 == room)
        seekHead = ebmlElement(kSeekHeadId, seeks, 2);
    if (seekHead.size() > room)
        return false;
    if (seekHead.size() < room) {
        const Bytes rest = ebmlVoid(room - seekHead.size());
        seekHead.insert(seekHead.end(), rest.begin(), rest.end());
    }
    changes.push_back(Change { roomAt, seekHead });
    return true;
}

bool matroskaChanges(int fd, const Bytes &head, const PacketSpan &span, int64_t fileSize, std::vector<Change> &changes)
{
    // A segment of known size was finished by its stop (or by an earlier call).
    Segment segment;
    uint64_t scale = 0;
    if (!readSegment(head, segment) || !segment.element.sizeUnknown
        || !matroskaDuration(head, segment.info, span, scale, changes))
        return false;
    matroskaTrackLengths(head, segment, span, scale, changes);
    ebml::Element first;
    const bool crc = ebml::readElement(head, segment.info.dataStart, first) && first.id == ebml::kCrcId;
    if (matroskaSegmentSize(fd, segment, fileSize, changes))
        matroskaSeekHead(head, segment, crc, changes);
    else
        matroskaWholeBlocksOnly(fd, segment, fileSize, changes);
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

// ---- FLV: a header, then tags, each followed by its size; the first, a script tag, holds
// onMetaData: an AMF0 name, then an array of named values. Its muxer writes the duration (seconds)
// and the file's size (bytes) there at a stop, over the 0 it wrote at the start; with 0 ffprobe
// guesses the length from the last packet and a player shows none.

constexpr size_t kFlvTagHeaderBytes = 11; // its type, the data's 24-bit size, time stamp and stream id
constexpr uint8_t kFlvScriptTag = 0x12;
// AMF0 types of values.
constexpr uint8_t kAmfNumber = 0x00; // a 64-bit float
constexpr uint8_t kAmfBoolean = 0x01;
constexpr uint8_t kAmfString = 0x02; // a 16-bit length, then the text
constexpr uint8_t kAmfObject = 0x03; // named values up to an empty name
constexpr uint8_t kAmfEcmaArray = 0x08; // a 32-bit count, then as an object

Bytes amfNumber(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bigEndian(bits, 8);
}

bool flvChanges(const Bytes &head, const PacketSpan &span, int64_t fileSize, std::vector<Change> &changes)
{
    constexpr size_t kHeaderBytes = 9;
    if (head.size() < kHeaderBytes || std::memcmp(&head[0], "FLV", 3) != 0)
        return false;
    // After the header, the size of the tag before the first, 0.
    const size_t tag = size_t(AV_RB32(&head[5])) + 4;
    if (tag + kFlvTagHeaderBytes > head.size() || head[tag] != kFlvScriptTag)
        return false;
    const size_t end = std::min(head.size(), tag + kFlvTagHeaderBytes + AV_RB24(&head[tag + 1]));
    static const char kName[] = "onMetaData";
    const size_t nameLength = sizeof kName - 1;
    size_t at = tag + kFlvTagHeaderBytes;
    if (at + 3 + nameLength + 1 > end || head[at] != kAmfString || AV_RB16(&head[at + 1]) != nameLength
        || std::memcmp(&head[at + 3], kName, nameLength) != 0)
        return false;
    at += 3 + nameLength;
    at += head[at] == kAmfEcmaArray ? 5 : head[at] == kAmfObject ? 1 : end;
    size_t durationAt = 0;
    size_t fileSizeAt = 0;
    // The values, up to the end mark (an empty name) or one of a type not read here.
    while (at + 3 <= end) {
        const size_t length = AV_RB16(&head[at]);
        if (length == 0 || at + 3 + length > end)
            break;
        const std::string name(reinterpret_cast<const char *>(&head[at + 2]), length);
        const uint8_t type = head[at + 2 + length];
        at += 3 + length;
        if (type == kAmfNumber && at + 8 <= end) {
            if (name == "duration")
                durationAt = at;
            else if (name == "filesize")
                fileSizeAt = at;
            at += 8;
        } else if (type == kAmfBoolean) {
            at += 1;
        } else if (type == kAmfString && at + 2 <= end) {
            at += 2 + AV_RB16(&head[at]);
        } else {
            break;
        }
    }
    // A duration already there was written by a stop (or an earlier call).
    if (!durationAt || AV_RB64(&head[durationAt]) != 0)
        return false;
    changes.push_back(Change { durationAt, amfNumber(double(span.duration) / 1e6) });
    if (fileSizeAt && AV_RB64(&head[fileSizeAt]) == 0)
        changes.push_back(Change { fileSizeAt, amfNumber(double(fileSize)) });
    return true;
}

// ---- Ogg: pages of one stream or another (see HeaderAlone.h). Its muxer marks the last page of
// each stream as its end when it writes that page at a stop; a file without the mark is one a
// reader takes for cut short. The mark goes on the last whole page of each stream, its checksum
// made anew.

struct OggPage {
    int64_t at = 0;
    size_t length = 0;
    uint8_t flags = 0;
};

bool oggChanges(int fd, const Bytes &head, int64_t fileSize, std::vector<Change> &changes)
{
    if (head.size() < ogg::kPageHeaderBytes || std::memcmp(&head[0], "OggS", 4) != 0)
        return false;
    // The pages, header by header, up to the last one the file holds whole.
    std::map<uint32_t, OggPage> lastPages;
    uint8_t header[ogg::kPageHeaderBytes + 255];
    for (int64_t at = 0; at + int64_t(ogg::kPageHeaderBytes) <= fileSize;) {
        if (::pread(fd, header, ogg::kPageHeaderBytes, off_t(at)) != ssize_t(ogg::kPageHeaderBytes)
            || std::memcmp(header, "OggS", 4) != 0 || header[4] != 0)
            break;
        const size_t segments = header[ogg::kSegmentsAt];
        if (::pread(fd, header + ogg::kPageHeaderBytes, segments, off_t(at) + off_t(ogg::kPageHeaderBytes))
            != ssize_t(segments))
            break;
        OggPage page { at, ogg::kPageHeaderBytes + segments, header[ogg::kFlagsAt] };
        for (size_t i = 0; i < segments; ++i)
            page.length += header[ogg::kPageHeaderBytes + i];
        if (at + int64_t(page.length) > fileSize)
            break;
        lastPages[AV_RL32(header + ogg::kSerialAt)] = page;
        at += int64_t(page.length);
    }
    for (const auto &stream : lastPages) {
        const OggPage &last = stream.second;
        if (last.flags & ogg::kLastPage)
            continue;
        Bytes page(last.length);
        if (::pread(fd, page.data(), page.size(), off_t(last.at)) != ssize_t(page.size()))
            return false;
        page[ogg::kFlagsAt] |= ogg::kLastPage;
        Bytes checksum(4);
        AV_WB32(checksum.data(), ogg::pageChecksum(page.data(), page.size()));
        changes.push_back(Change { size_t(last.at) + ogg::kFlagsAt, Bytes { page[ogg::kFlagsAt] } });
        changes.push_back(Change { size_t(last.at) + ogg::kCrcAt, checksum });
    }
    return !changes.empty();
}

// The head of the open file, where its container's header lies; none for what is no regular file.
Bytes headOf(int fd, struct stat &file)
{
    Bytes head;
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
        head.resize(std::min<size_t>(size_t(file.st_size), kHeadBytes));
        const ssize_t read = ::pread(fd, head.data(), head.size(), 0);
        head.resize(read > 0 ? size_t(read) : 0);
    }
    return head;
}

// MP4 and MOV: the boxes from the file type on reach the file's end exactly, and the movie is
// indexed as its stop leaves it: a regular movie header (no fragments), or fragments closed by the
// index of random access points its muxer writes last.
bool mp4EndsWhole(int fd, int64_t fileSize)
{
    bool regular = false;
    bool fragmented = false;
    char last[5] = {};
    for (int64_t at = 0; at < fileSize;) {
        uint8_t header[16] = {};
        if (fileSize - at < 8 || ::pread(fd, header, 8, off_t(at)) != 8)
            return false;
        uint64_t size = AV_RB32(header);
        int64_t headerBytes = 8;
        if (size == 1) {
            if (fileSize - at < 16 || ::pread(fd, header + 8, 8, off_t(at) + 8) != 8)
                return false;
            size = AV_RB64(header + 8);
            headerBytes = 16;
        } else if (size == 0) {
            size = uint64_t(fileSize - at);
        }
        if (size < uint64_t(headerBytes) || size > uint64_t(fileSize - at)
            || (at == 0 && std::memcmp(header + 4, "ftyp", 4) != 0))
            return false;
        std::memcpy(last, header + 4, 4);
        if (std::strcmp(last, "moov") == 0) {
            if (size > kHeadBytes)
                return false;
            Bytes movie(size_t(size), 0);
            if (::pread(fd, movie.data(), movie.size(), off_t(at)) != ssize_t(movie.size()))
                return false;
            fragmented = !boxesIn(movie, size_t(headerBytes), movie.size(), "mvex").empty();
            regular = !fragmented;
        }
        at += int64_t(size);
    }
    return regular || (fragmented && std::strcmp(last, "mfra") == 0);
}

// Matroska and WebM: the segment's size is written, and the segment ends where the file does.
bool matroskaEndsWhole(const Bytes &head, int64_t fileSize)
{
    Segment segment;
    return readSegment(head, segment) && !segment.element.sizeUnknown
        && int64_t(segment.element.dataStart + segment.element.size) == fileSize;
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
    const Bytes head = headOf(fd, file);
    std::vector<Change> changes;
    // A fragmented MP4 cut inside its media counts its whole samples only, besides its length.
    const bool fragmented = !head.empty() && mp4Changes(head, span, changes);
    if (fragmented)
        mp4WholeSamplesOnly(fd, int64_t(file.st_size), changes);
    const bool known = fragmented
        || (!head.empty()
            && (matroskaChanges(fd, head, span, int64_t(file.st_size), changes)
                || wavChanges(head, int64_t(file.st_size), changes)
                || aviChanges(fd, head, int64_t(file.st_size), changes) || flacChanges(head, span, changes)
                || asfChanges(head, span, int64_t(file.st_size), changes)
                || mp3Changes(head, span, int64_t(file.st_size), changes)
                || flvChanges(head, span, int64_t(file.st_size), changes)
                || oggChanges(fd, head, int64_t(file.st_size), changes)));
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

bool endsAsItsStopLeftIt(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat file = {};
    const Bytes head = headOf(fd, file);
    const bool whole = head.size() >= 8
        && (mp4EndsWhole(fd, int64_t(file.st_size)) || matroskaEndsWhole(head, int64_t(file.st_size)));
    ::close(fd);
    return whole;
}

} // namespace nxc
