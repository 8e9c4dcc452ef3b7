// Tags of native FLAC files: the VORBIS_COMMENT block and PICTURE blocks of the metadata area.
#pragma once

#include "edit/CTagHandler.h"

class CFlacTag : public CTagHandler {
public:
    explicit CFlacTag(CTagStream *stream);

    int reload() override;
    int save() override;

    int64_t markerOffset() const { return m_markerOffset; }

private:
    int64_t findMarker(CTagStream *reader);
    // The whole metadata area rebuilt: other blocks as they were, then the comments and pictures.
    bool buildMetadata(const std::vector<uint8_t> &old, std::vector<uint8_t> &out) const;

    int64_t m_markerOffset = 0; // where "fLaC" lies
    int64_t m_commentSize = 0; // VORBIS_COMMENT and PICTURE blocks with their headers
    int64_t m_metadataLength = 0; // from the marker to the end of the last metadata block
};
