// The length of a recording that a full disk cut short, written into the header its file already
// has. Such a file waits for room to be rewritten whole; meanwhile its header says nothing of its
// length (a fragmented MP4's movie header gives 0, and GStreamer reads its first fragment only; a
// Matroska segment holds no Duration and its size is unknown, so that readers take the file for
// cut short; the sizes of a WAV or AVI file stay 0xFFFFFFFF; the counts of FLAC, ASF and an MP3's
// Xing tag, an FLV's duration stay 0; no Ogg page marks a stream's end) and readers guess. The
// length takes no byte more: it goes where the muxer left a place for it.
#pragma once

#include "engine/Finalise.h"

#include <string>

namespace nxc {

// Writes the length of the media in the file at path (span, read from the file as it is now) into
// its header, in place, the file's size unchanged: a fragmented MP4 or MOV gets it in its movie
// and track headers, a Matroska or WebM file in its segment's Duration, in the room its muxer kept
// for it (the information's checksum made anew), with the segment's size when the file ends at a
// whole cluster and then a seek index of what precedes the clusters in the room kept for one (the
// index of cues, which goes after the clusters, is left out), a WAV file in its RIFF and data
// sizes (the bytes after its header, in whole sample frames), an AVI file in its frame count,
// stream lengths and list sizes (counted from its chunks), a FLAC file in its STREAMINFO's sample
// count, a WMV or WMA file in its file properties and data object (sizes, packet counts,
// durations), an MP3 in its Xing tag's frame and byte counts (and its LAME tag's checksum), an FLV
// file in its metadata's duration and file size, an Ogg file by the end-of-stream mark on the last
// whole page of each stream. What a stop writes there needs no new room. False, with nothing
// written, for any other file (one written past 4 GiB, in further RIFF lists), for a header
// without that place, for one its stop finished, and when the write fails.
bool writeLengthInPlace(const std::string &path, const PacketSpan &span);
// The same, the file read first.
bool writeLengthInPlace(const std::string &path);
// Whether the file at path ends as the stop of its recording leaves it: a fragmented MP4 or MOV
// closed by its index of random access points, a regular one, or a Matroska or WebM segment of
// known size, each reaching the file's end exactly. False for a file cut short, one its stop never
// closed, and any other container (nothing in it tells).
bool endsAsItsStopLeftIt(const std::string &path);

} // namespace nxc
