/*
 * Ties a user's saved format to the catalogue preset it derives from, by pointer and, on request,
 * by the names that find that preset again after a reload.
 */
#include "format/QFECostomEncoder.h"

namespace MEDIA_FORMAT {

QFECostomEncoder::QFECostomEncoder()
    : QFEBaseChunk(false)
{
}

void QFECostomEncoder::fillFromEncoder(MediaEncoderChunk *base, bool withNames)
{
    baseEncoder = base;
    categorie.clear();
    mediaType.clear();
    encoder.clear();
    // The pointer is already replaced at this point, so a null base unbinds the record.
    if (!withNames || !base)
        return;
    encoder = base->name();
    setPlatform(base->platform(), false);
    editModel = base->editModel;
    if (const QFEBaseChunk *type = base->parentChunk()) {
        mediaType = type->name();
        if (const QFEBaseChunk *category = type->parentChunk())
            categorie = category->name();
    }
}

} // namespace MEDIA_FORMAT
