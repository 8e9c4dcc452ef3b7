// Tags of MP4 audio files: the iTunes-style item list moov/udta/meta/ilst. Saving rebuilds only
// the "meta" box (with its "hdlr" and "ilst") and keeps every other child of "udta", such as
// chapters; the chunk offsets of every track follow the change of size.
#pragma once

#include "edit/CTagHandler.h"

class CMp4Tag : public CTagHandler {
public:
    explicit CMp4Tag(CTagStream *stream);

    int reload() override;
    int save() override;

    int64_t moovSize() const { return m_moovSize; }

private:
    bool findMoov(CTagStream *reader);
    bool findUdta(CTagStream *reader);
    void parseUdta(const std::vector<uint8_t> &udta);
    void readDataValue(const uint8_t *type, const uint8_t *value, size_t length);
    std::vector<uint8_t> buildMeta() const;
    // The new "udta" box: the old one's children, its tags replaced by the items; empty when
    // nothing would be left in it.
    std::vector<uint8_t> buildUdta(const uint8_t *old, size_t oldSize) const;

    int64_t m_moovOffset = 0;
    int64_t m_moovSize = 0;
    int64_t m_moovHeaderExtra = 0; // 8 when "moov" has a 64-bit size field
    int64_t m_udtaOffset = 0;
    int64_t m_udtaSize = 0; // 0 when "moov" has no "udta"
};
