// Tags of Windows Media audio files: the Content Description, Extended Content Description and
// Metadata Library objects of the ASF header. Saving rebuilds the header with fresh metadata
// objects and keeps every other header object as it was. A value too long for the 16-bit length
// of the first two objects goes whole into the Metadata Library.
#pragma once

#include "edit/CTagHandler.h"

#include <string>

class CAsfTag : public CTagHandler {
public:
    explicit CAsfTag(CTagStream *stream);

    int reload() override;
    int save() override;

    int64_t headerSize() const { return m_headerSize; }

private:
    // The kinds it held, as a mask.
    uint32_t parseContentDescription(const uint8_t *body, size_t length);
    void parseExtendedContent(CTagStream *reader, const uint8_t *body, size_t length, int64_t fileOffset);
    void parseHeaderExtension(CTagStream *reader, const uint8_t *body, size_t length, int64_t fileOffset);
    void parseMetadataLibrary(CTagStream *reader, const uint8_t *body, size_t length, int64_t fileOffset);
    void readAttribute(CTagStream *reader, const std::u16string &name, uint32_t type, const uint8_t *value,
        size_t length, int64_t fileOffset);
    // The new header from the old one; false when the old one cannot be walked to its end.
    bool buildHeader(
        const std::vector<uint8_t> &old, std::vector<uint8_t> &out, uint32_t &count, int64_t &metadataSize) const;

    int64_t m_headerSize = 0;
    uint32_t m_objectCount = 0;
    int64_t m_metadataSize = 0; // the metadata objects found or written
    CTagItemList m_described; // while parsing: Content Description fields met in the extended objects
};
