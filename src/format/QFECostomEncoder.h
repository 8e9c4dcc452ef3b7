// An output format the user derived from a catalogue preset and saved under a name of its own;
// it hangs in the "Custom" tree of the custom format store.
#pragma once

#include "format/FormatChunks.h"

namespace MEDIA_FORMAT {

class QFECostomEncoder : public QFEBaseChunk {
public:
    QFECostomEncoder();

    // Binds the record to its base preset; with names, also takes the preset's three names,
    // platform and edit model. The names are emptied in any case.
    void fillFromEncoder(MediaEncoderChunk *encoder, bool withNames);

    MediaDefInfo parameters;
    // Where the base preset stands in the catalogue.
    QString categorie;
    QString mediaType;
    QString encoder;
    int editModel = MediaEncoderChunk::EditVideo;
    MediaEncoderChunk *baseEncoder = nullptr; // not owned
};

} // namespace MEDIA_FORMAT
