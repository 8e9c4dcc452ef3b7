// Tags of Ogg Vorbis and Ogg Opus files: the comment header, the second packet of the Vorbis or
// Opus logical stream. Saving rebuilds the pages that carried it; when the stream gains or loses
// pages, every later page of the stream is renumbered.
#pragma once

#include "edit/CTagHandler.h"

#include <cstddef>
#include <string>

class COggVorbisTag : public CTagHandler {
public:
    explicit COggVorbisTag(CTagStream *stream);

    int reload() override;
    int save() override;

    uint32_t serial() const { return m_serial; }
    int64_t commentStart() const { return m_commentStart; }
    int64_t commentEnd() const { return m_commentEnd; }
    int64_t commentLength() const { return m_commentLength; }
    bool isOpus() const { return m_codec == &kOpus; }

private:
    // The headers by which a codec's stream and its comment packet are known.
    struct Codec {
        const char *identification; // the first packet's magic
        const char *comment; // the comment packet's magic, in front of the comment body
        size_t magicLength;
        bool framingBit; // a byte 1 closes the comment packet
    };
    static const Codec kVorbis;
    static const Codec kOpus;
    static const Codec *codecOfHeader(const uint8_t *bytes, long length);

    bool isCommentPacket(const uint8_t *bytes, long length) const;
    std::vector<uint8_t> buildCommentPacket() const;

    const Codec *m_codec = &kVorbis;

    uint32_t m_serial = 0;
    uint32_t m_idSequence = 0; // page sequence number of the identification header
    // The page on which the comment packet begins; before one is found, the offset behind the
    // identification page, where a new one is inserted.
    int64_t m_commentStart = 0;
    int64_t m_commentEnd = 0; // the page on which the comment packet ends
    int m_packetIndex = 0; // packets that end on the comment's first page before it
    int64_t m_commentLength = 0; // 0 when the stream has no comment packet
    std::string m_vendor;
};
