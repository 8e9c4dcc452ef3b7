// Reading Matroska's EBML elements from bytes in memory: each an id, a size and that many bytes.
// The file's header is the EBML header element, then the segment, whose first elements describe
// the recording; the media comes in clusters after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nxc {

namespace ebml {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHeaderId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
constexpr uint32_t kInfoId = 0x1549A966;
constexpr uint32_t kClusterId = 0x1F43B675;
constexpr uint32_t kVoidId = 0xEC;
constexpr uint32_t kCrcId = 0xBF;

struct Element {
    uint64_t id = 0;
    uint64_t size = 0;
    bool sizeUnknown = false; // written by a muxer that fills in the size at the end
    size_t dataStart = 0;
};

// An EBML number at bytes[at]: its length is one more than the leading zero bits of its first
// byte. An id keeps that length mark; a size drops it, and one whose bits are all set is unknown.
inline bool readNumber(const Bytes &bytes, size_t &at, bool isId, uint64_t &value, bool &allSet)
{
    if (at >= bytes.size() || bytes[at] == 0)
        return false;
    int length = 1;
    while (!(bytes[at] & (0x80 >> (length - 1))))
        ++length;
    if (bytes.size() - at < size_t(length))
        return false;
    const uint8_t valueBits = uint8_t(0xFF >> length);
    value = isId ? bytes[at] : bytes[at] & valueBits;
    allSet = (bytes[at] & valueBits) == valueBits;
    for (int i = 1; i < length; ++i) {
        value = value << 8 | bytes[at + size_t(i)];
        allSet = allSet && bytes[at + size_t(i)] == 0xFF;
    }
    at += size_t(length);
    return true;
}

inline bool readElement(const Bytes &bytes, size_t at, Element &element)
{
    bool unused = false;
    if (!readNumber(bytes, at, true, element.id, unused)
        || !readNumber(bytes, at, false, element.size, element.sizeUnknown))
        return false;
    element.dataStart = at;
    return true;
}

// Whether a known-size element ends within the bytes.
inline bool endsWithin(const Element &element, const Bytes &bytes)
{
    return !element.sizeUnknown && element.size <= bytes.size() - element.dataStart;
}

} // namespace ebml

} // namespace nxc
