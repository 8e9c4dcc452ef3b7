// APEv2 tags at the end of a file, in front of an ID3v1 block when there is one.
#pragma once

#include "edit/CTagHandler.h"

class CApeTag : public CTagHandler {
public:
    explicit CApeTag(CTagStream *stream);

    int reload() override;
    int save() override;

    int64_t tagOffset() const { return m_tagOffset; }
    int64_t tagLength() const { return m_tagLength; }

private:
    void parseItems(const std::vector<uint8_t> &items, uint32_t count, uint32_t version);
    std::vector<uint8_t> buildTag() const;
    // Where the tag ends: the end of the stream, or the start of its ID3v1 block; -1 on error.
    int64_t tagEnd();

    int64_t m_tagOffset = 0; // where the tag, header included, begins
    int64_t m_tagLength = 0; // header, items and footer; 0 without a tag
};
