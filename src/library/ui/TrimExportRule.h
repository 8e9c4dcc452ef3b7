// What part of a file a trim export may make, and whether a finished export holds it. The control
// bar enables its Export button by it, the library list refuses a range by it before converting
// and checks the new file by it afterwards. Times are microseconds.
#pragma once

#include <QtGlobal>

namespace trimexport {

// Shorter than this a range holds a picture or two at most: no file worth making, and a length
// read back from the new file could not tell it from an empty one.
constexpr qint64 kShortestRange = 100000;

// A stream copy ends at the packet that reaches the range's end; a packet of sound or a picture
// may be missing there (a few tens of milliseconds), never more than this.
constexpr qint64 kEndTolerance = 250000;

// The length of the range from start to end in a file of mediaLength; an end of 0 means the end of
// the file. 0 for an empty or reversed range.
inline qint64 rangeLength(quint64 start, quint64 end, qint64 mediaLength)
{
    const qint64 last = end == 0 ? mediaLength : qint64(end);
    return qMax<qint64>(0, last - qint64(start));
}

inline bool isExportable(qint64 length)
{
    return length >= kShortestRange;
}

// Whether a new file of resultLength holds a range of rangeLength. A cut by stream copy starts at
// the key picture before the range, so the file may be longer than the range; it is never shorter
// by more than a packet at the end. A file the engine cannot read has length 0 and holds nothing.
inline bool holdsRange(qint64 resultLength, qint64 rangeLength)
{
    return resultLength > 0 && resultLength >= rangeLength - kEndTolerance;
}

} // namespace trimexport
