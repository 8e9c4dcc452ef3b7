/*
 * Implements the nodes of a format tree, where an encoder's parent is a media type and that one's
 * parent a category, plus a format chunk filled from an encoder. An encoder answers from its own
 * values first and falls back on its media type for the container and suffix. Its settings come
 * from the custom record once ensureCustomDefInfo has made one, and from defInfo until then.
 */
#include "format/FormatChunks.h"

namespace MEDIA_FORMAT {

namespace {

// The comparison is case-sensitive, so "Default" counts as a real value.
bool isDefaultText(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("default");
}

} // namespace

// Cuts at the first bracket and trims: "MP4 (H264)" gives "MP4", while a text without a bracket is
// only trimmed.
QString containerOfFormat(const QString &format)
{
    const int open = format.indexOf(QLatin1Char('('));
    return (open < 0 ? format : format.left(open)).trimmed();
}

QCategorieChunk::QCategorieChunk()
    : QFEBaseChunk(false)
{
}

QMediaTypeChunk::QMediaTypeChunk()
    : QFEBaseChunk(false)
{
}

MediaEncoderChunk::MediaEncoderChunk()
    : QFEBaseChunk(false)
{
}

// Copying is left to operator=, so a new member has to be added there to be copied at all.
MediaEncoderChunk::MediaEncoderChunk(const MediaEncoderChunk &other)
    : QFEBaseChunk(false)
{
    *this = other;
}

MediaEncoderChunk &MediaEncoderChunk::operator=(const MediaEncoderChunk &other)
{
    if (&other == this)
        return *this;
    assignBase(other);
    audioCodecs = other.audioCodecs;
    videoCodecs = other.videoCodecs;
    editModel = other.editModel;
    defInfo = other.defInfo;
    isFinish = other.isFinish;
    format = other.format;
    suffix = other.suffix;
    formatAuto = other.formatAuto;
    lossless = other.lossless;
    sourceFile = other.sourceFile;
    customDefInfo = other.customDefInfo;
    return *this;
}

MediaDefInfo MediaEncoderChunk::effectiveDefInfo() const
{
    // Returned by value, so changing the result alters neither record.
    return customDefInfo ? *customDefInfo : defInfo;
}

QString MediaEncoderChunk::containerName() const
{
    if (!isDefaultText(format))
        return containerOfFormat(format);
    // The cast gives null for a missing parent or one of another kind, and the result is then an
    // empty string.
    const auto *type = dynamic_cast<const QMediaTypeChunk *>(parentChunk());
    return type ? containerOfFormat(type->format()) : QString();
}

QString MediaEncoderChunk::fileSuffix() const
{
    if (!isDefaultText(suffix))
        return suffix;
    const auto *type = dynamic_cast<const QMediaTypeChunk *>(parentChunk());
    return type ? type->suffix() : QString();
}

CustomDefInfo *MediaEncoderChunk::ensureCustomDefInfo()
{
    // An existing record is returned untouched, which keeps earlier edits.
    if (customDefInfo)
        return customDefInfo;
    auto *record = new CustomDefInfo;
    // Assigns just the MediaDefInfo part; the names that place the record in the tree are filled
    // in below.
    static_cast<MediaDefInfo &>(*record) = defInfo;
    record->encoder = name();
    if (const QFEBaseChunk *type = parentChunk()) {
        record->mediaType = type->name();
        if (const QFEBaseChunk *category = type->parentChunk())
            record->categorie = category->name();
    }
    customDefInfo = record;
    return record;
}

QFEFormatChunk::QFEFormatChunk()
    : QFEBaseChunk(false)
{
}

QFEFormatChunk::QFEFormatChunk(const QFEFormatChunk &other)
    : QFEBaseChunk(false)
{
    *this = other;
}

QFEFormatChunk &QFEFormatChunk::operator=(const QFEFormatChunk &other)
{
    if (&other == this)
        return *this;
    assignBase(other);
    categorie = other.categorie;
    mediaType = other.mediaType;
    encoder = other.encoder;
    encoderNode = other.encoderNode;
    return *this;
}

void QFEFormatChunk::setFromEncoder(MediaEncoderChunk *encoder)
{
    if (!encoder)
        return;
    assignBase(*encoder);
    // Has to follow assignBase, so that no parent link taken from the encoder remains.
    clearParent();
    encoderNode = encoder;
    this->encoder = encoder->name();
    if (const QFEBaseChunk *type = encoder->parentChunk()) {
        mediaType = type->name();
        if (const QFEBaseChunk *category = type->parentChunk())
            categorie = category->name();
    }
}

} // namespace MEDIA_FORMAT
