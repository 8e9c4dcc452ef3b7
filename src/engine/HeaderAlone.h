// Telling a file that holds its container's header and nothing after it: what a recording killed
// before its first cluster, page or frame of media leaves in Matroska (MKV, WebM), Ogg and MP3,
// containers whose header FFmpeg does not open on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nxc {

// The codec set-up, track list and tags a recording's file starts with take a few kilobytes: a
// file far larger holds more than a header.
constexpr long long kLargestHeaderBytes = 1 << 20;

// True when the file at path is a header of the muxer's container (an FFmpeg muxer name: Matroska
// or WebM, Ogg, MP3), whole, and nothing else: every element, page or frame in it is one a header
// is made of (set-up, track list, codec headers, tags, the frame that keeps room for an MP3's
// length), and it ends where the last of them ends. False for any other container, file, for one
// whose header is cut off, and for one that holds a single byte more, whatever it is: such a file
// may hold media.
bool holdsHeaderAlone(const std::string &path, const char *muxer);

// Ogg: pages, each a 27-byte header, a table of segment lengths and the segments; a packet is
// the segments up to one shorter than 255 bytes, and may go on on the stream's next page. The
// header: the mark "OggS", a version, the header type's flags, the granule position, the stream's
// serial number, the page's sequence number, its checksum and the number of its segments.
namespace ogg {

constexpr size_t kPageHeaderBytes = 27;
constexpr size_t kFlagsAt = 5;
constexpr size_t kSerialAt = 14;
constexpr size_t kCrcAt = 22;
constexpr size_t kSegmentsAt = 26;
constexpr uint8_t kContinued = 0x01; // the page goes on with its stream's last packet
constexpr uint8_t kFirstPage = 0x02; // of its stream
constexpr uint8_t kLastPage = 0x04; // of its stream: the end-of-stream mark

// The checksum of the page of length bytes at page, as its header holds it (big-endian, at
// kCrcAt): computed over the whole page with those four bytes taken as zeros.
uint32_t pageChecksum(const uint8_t *page, size_t length);

} // namespace ogg

} // namespace nxc
