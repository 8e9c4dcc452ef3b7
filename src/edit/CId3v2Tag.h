// The ID3v2 block at the start of MPEG-style files: read in versions 2.2, 2.3 and 2.4, written
// as version 2.3 with UTF-16 text.
#pragma once

#include "edit/CTagHandler.h"

class CId3v2Tag : public CTagHandler {
public:
    explicit CId3v2Tag(CTagStream *stream);

    int reload() override;
    int save() override;

    // Bytes from the start of the stream to the end of the tag; 0 without a tag.
    int64_t tagLength() const { return m_tagLength; }

private:
    std::vector<uint8_t> buildTag() const;

    int64_t m_tagLength = 0;
};

// The length of the ID3v2 block at the start of the stream, footer included, with the stream
// placed behind it; -1 when the stream does not start with one. The other families' parsers
// start behind it.
int64_t skipId3v2Block(CTagStream *stream);
