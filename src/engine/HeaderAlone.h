// Telling a file that holds its container's header and nothing after it: what a recording killed
// before its first cluster, page or frame of media leaves in Matroska (MKV, WebM), Ogg and MP3,
// containers whose header FFmpeg does not open on its own.
#pragma once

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

} // namespace nxc
