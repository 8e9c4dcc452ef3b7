// The length of a recording that a full disk cut short, written into the header its file already
// has. Such a file waits for room to be rewritten whole; meanwhile its header says nothing of its
// length (a fragmented MP4's movie header gives 0, and GStreamer reads its first fragment only; a
// Matroska segment holds no Duration; a WAV file's sizes stay 0xFFFFFFFF) and readers guess. The
// length takes no byte more: it goes where the muxer left a place for it.
#pragma once

#include "engine/Finalise.h"

#include <string>

namespace nxc {

// Writes the length of the media in the file at path (span, read from the file as it is now) into
// its header, in place, the file's size unchanged: a fragmented MP4 or MOV gets it in its movie
// and track headers, a Matroska or WebM file in its segment's Duration, in the room its muxer kept
// for it (the information's checksum made anew), a WAV file in its RIFF and data sizes (the bytes
// after its header, in whole sample frames). False, with nothing written, for any other file,
// for a header without that place, and when the write fails.
bool writeLengthInPlace(const std::string &path, const PacketSpan &span);
// The same, the file read first.
bool writeLengthInPlace(const std::string &path);

} // namespace nxc
