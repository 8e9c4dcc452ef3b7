/*
 * Turns a parsed catalogue tree into a tree of categories, media types and encoder presets, and
 * converts the Default parameter block in both directions. A read works downwards: media types are
 * matched to a category by its name, Encoder elements to both names, and matched Encoder elements
 * leave the XML tree as they are handled. Pruning works upwards, so a type left without presets is
 * removed first, then a category left without types. The mode stored at the start of a read steers
 * the filters below it. Codecs are shared through the value lists, which gain an entry when a
 * preset names a codec they lack.
 */
#include "format/QReadFormatConfigFile.h"

#include "config/QXMLElement.h"
#include "format/FormatValueLists.h"
#include "format/FormatXml.h"

#include <algorithm>

namespace MEDIA_FORMAT {

namespace {

// Entries of the Categories, MediaTypes, codec, Resolution, Channels and BitDepth blocks share
// this element name; presets use "Encoder" instead.
const QString kItem = QStringLiteral("item");

// The cast is unchecked, so Chunk must be the type really stored at that level: QMediaTypeChunk
// under a category, MediaEncoderChunk under a media type. A node without children passes any test,
// which does no harm here because the callers react by clearing the children.
template <typename Chunk, typename Test> bool allChildren(const QFEBaseChunk *node, Test test)
{
    const QList<QFEBaseChunk *> &children = node->children();
    return std::all_of(children.cbegin(), children.cend(),
        [&test](const QFEBaseChunk *child) { return test(static_cast<const Chunk *>(child)); });
}

// Runs after the child's own children have been read and pruned, so emptiness travels upwards: a
// type that lost its presets goes first, and a category whose last type went follows it. This
// applies in LoadAll mode too.
void removeIfEmpty(QFEBaseChunk *parent, QFEBaseChunk *child)
{
    if (child->childCount() == 0)
        parent->removeChild(child, true);
}

QNodeValue childAttribute(const QXMLElement *element, const char *child, const char *name)
{
    return attribute(childElement(element, child), name);
}

// The element joins its parent before it is filled; callers add their values through the returned
// pointer.
QXMLElement *addElement(QXMLElement *parent, const QString &name)
{
    QXMLElement *element = QXMLElement::create(name);
    parent->appendChild(element);
    return element;
}

// Writes the one-value shape that the table in readDefInfo reads back.
void addValueElement(QXMLElement *parent, const char *name, int value)
{
    addElement(parent, QLatin1String(name))->addChild(QStringLiteral("value"), QNodeValue(QString::number(value)));
}

} // namespace

// The lists are only referenced. Presets built by a read point to codec entries held in them, so
// the lists must outlive both the reader and the tree it fills.
QReadFormatConfigFile::QReadFormatConfigFile(FormatValueLists *lists)
    : m_lists(lists)
{
}

// LoadAll is compared as a whole value, not tested as a bit. A mode holding only
// OnlySourceFileTypes does not count as filtering, so the pruning of lossless and source-file
// content stays off for it.
bool QReadFormatConfigFile::filters() const
{
    return m_mode != LoadAll && (m_mode & (DropVideoPresets | DropAudioPresets | DropOtherPresets));
}

// Each bit removes one editModel. VideoManagerMode, 0x18, is 0x8 plus 0x10, so it drops models 1
// and 2 and keeps 0. A model outside these three is kept in every mode.
bool QReadFormatConfigFile::dropsEditModel(int editModel) const
{
    if (m_mode == LoadAll)
        return false;
    return ((m_mode & DropVideoPresets) && editModel == MediaEncoderChunk::EditVideo)
        || ((m_mode & DropAudioPresets) && editModel == MediaEncoderChunk::EditAudio)
        || ((m_mode & DropOtherPresets) && editModel == MediaEncoderChunk::EditNeither);
}

// Reading uses up the Encoder elements, so a second read of the same XML tree finds only the
// presets the first did not match. True means the arguments were usable, not that any category was
// found.
bool QReadFormatConfigFile::read(QXMLElement *xmlRoot, QFEBaseChunk *catalogueRoot, int mode)
{
    if (!xmlRoot || !catalogueRoot)
        return false;
    // Stored before any child is read, because the filters further down consult the member instead
    // of taking a parameter. A rejected call leaves the previous mode in place.
    m_mode = mode;
    forEachChildElement(childElement(xmlRoot, "Categories"), kItem, [&](const QXMLElement *item) {
        auto *category = new QCategorieChunk;
        category->setName(attribute(item, "name").toString());
        // The sort key is looked up under the spelling "srotId" at every level, so the catalogue
        // has to use that spelling.
        category->setSortId(attribute(item, "srotId").toInt());
        category->setPlatform(attribute(item, "platform").toString(), false);
        readCategory(category, xmlRoot);
        catalogueRoot->addChild(category, false);
        removeIfEmpty(catalogueRoot, category);
    });
    return true;
}

void QReadFormatConfigFile::readCategory(QCategorieChunk *category, QXMLElement *xmlRoot)
{
    // An empty name would match every media type whose categorie is empty, so an unnamed category
    // gets no types and is removed by the caller.
    if (!category->name().isEmpty())
        readMediaTypes(category, xmlRoot);
    // A category that only keeps source-file types offers nothing to a recording manager.
    if (filters() && !(m_mode & OnlySourceFileTypes)
        && allChildren<QMediaTypeChunk>(category, [](const QMediaTypeChunk *type) { return type->sourceFile(); }))
        category->clearChildren(true);
}

void QReadFormatConfigFile::readMediaTypes(QCategorieChunk *category, QXMLElement *xmlRoot)
{
    forEachChildElement(childElement(xmlRoot, "MediaTypes"), kItem, [&](const QXMLElement *item) {
        // Returning from the lambda skips just this item; the walk goes on with the next one.
        if (attribute(item, "categorie").toString() != category->name())
            return;
        const bool sourceFile = attribute(item, "sourceFile").toBool();
        // Types skipped here never reach readEncoders, so their Encoder elements remain in the XML
        // tree.
        if (!sourceFile && (m_mode != LoadAll && (m_mode & OnlySourceFileTypes)))
            return;
        auto *type = new QMediaTypeChunk;
        type->setName(attribute(item, "name").toString());
        type->setIcon(attribute(item, "icon").toString());
        type->setSubIcon(attribute(item, "subIcon").toString());
        type->setSortId(attribute(item, "srotId").toInt());
        type->setFormat(attribute(item, "format").toString());
        type->setSuffix(attribute(item, "suffix").toString());
        type->setPlatform(attribute(item, "platform").toString(), false);
        type->setSourceFile(sourceFile);
        // The type joins the category before its presets are known, and is taken out again below
        // if none remain.
        category->addChild(type, false);
        readEncoders(category, type, xmlRoot);
        // Lossless and source-file presets need a source file, which a recording has not.
        if (!sourceFile && filters() && allChildren<MediaEncoderChunk>(type, [](const MediaEncoderChunk *preset) {
                return preset->lossless || preset->sourceFile;
            }))
            type->clearChildren(true);
        // Has to follow the clearing above, which may just have emptied the type.
        removeIfEmpty(category, type);
    });
}

// Moves the presets that name both this category and this media type from the XML tree into type.
// Without both names nothing is matched, since empty names would pair with elements that lack the
// attributes.
void QReadFormatConfigFile::readEncoders(QCategorieChunk *category, QMediaTypeChunk *type, QXMLElement *xmlRoot)
{
    QXMLElement *encoders = childElement(xmlRoot, "Encoders");
    if (!encoders || category->name().isEmpty() || type->name().isEmpty())
        return;
    // The index advances only past elements that stay. Removing the element at 3 brings the former
    // 4 into slot 3, so stepping on after a removal would skip a preset.
    for (int index = 0; index < encoders->childCount();) {
        QXMLElement *element = encoders->childAt(index);
        if (element->isValueLeaf() || element->name() != QLatin1String("Encoder")
            || attribute(element, "categorie").toString() != category->name()
            || attribute(element, "mediaType").toString() != type->name()) {
            ++index;
            continue;
        }
        auto *preset = new MediaEncoderChunk;
        preset->isFinish = attribute(element, "isFinish").toBool();
        preset->format = attribute(element, "format").toString();
        preset->suffix = attribute(element, "suffix").toString();
        preset->lossless = attribute(element, "lossless").toBool();
        preset->sourceFile = attribute(element, "sourceFile").toBool();
        preset->formatAuto = attribute(element, "formatAuto").toUInt();
        preset->editModel = attribute(element, "editModel").toInt();
        // Decided before the preset joins the type, so a dropped one can be deleted without
        // touching the tree, and its codecs are never added to the value lists.
        if (dropsEditModel(preset->editModel)) {
            delete preset;
        } else {
            readDefInfo(childElement(element, "Default"), preset->defInfo);
            preset->setName(attribute(element, "name").toString());
            preset->setSortId(attribute(element, "srotId").toInt());
            preset->setPlatform(attribute(element, "platform").toString(), false);
            type->addChild(preset, false);
            readVideoCodecs(childElement(element, "VCode"), preset->videoCodecs);
            // These audio codecs belong to the preset itself, not to one of its video codecs,
            // hence the null video codec.
            readAudioCodecs(childElement(element, "ACode"), preset->audioCodecs, nullptr);
        }
        // Placed or dropped, no later media type needs to see this preset again.
        encoders->removeChildAt(index);
    }
}

// Finds the shared entry for a tag or adds one to the video or audio list. The first title seen
// for a tag stays: a later item with the same tag and another title gets the existing entry
// unchanged. Callers must have checked m_lists for null.
CodecParam *QReadFormatConfigFile::codecEntry(const QString &tag, const QString &title, bool video)
{
    if (CodecParam *known = m_lists->findCodec(tag, video))
        return known;
    auto *codec = new CodecParam;
    codec->setName(tag);
    codec->setTitle(title);
    m_lists->list(video ? FormatValueLists::VideoCodecs : FormatValueLists::AudioCodecs)->append(codec);
    return codec;
}

void QReadFormatConfigFile::readVideoCodecs(const QXMLElement *block, std::vector<VideoCodecInfo> &target)
{
    if (!block || !m_lists)
        return;
    forEachChildElement(block, kItem, [&](const QXMLElement *item) {
        const QString tag = attribute(item, "codecName").toString();
        if (tag.isEmpty())
            return;
        VideoCodecInfo info;
        info.setSortId(attribute(item, "srotId").toInt());
        info.codec = codecEntry(tag, attribute(item, "codecTitle").toString(), true);
        // The item holds only the name of a frame rate list, so that list must already be in
        // m_lists when the read starts.
        info.frameRates = m_lists->findFrameRates(childAttribute(item, "FrameRate", "name").toString());
        forEachChildElement(childElement(item, "Resolution"), kItem, [&](const QXMLElement *size) {
            // Sizes the value lists do not know are left out of the preset.
            if (QResolutionsParam *resolution = m_lists->findResolution(attribute(size, "value").toString()))
                info.resolutions.append(resolution);
        });
        // Only an attribute that is present overrides the default of VideoCodecInfo; a missing one
        // must not turn into false.
        if (hasAttribute(item, "useQuality"))
            info.useQuality = attribute(item, "useQuality").toBool();
        if (hasAttribute(item, "useBitRate"))
            info.useBitRate = attribute(item, "useBitRate").toBool();
        // Must come before the push_back, which copies info; audio codecs read afterwards would
        // not reach the preset.
        readAudioCodecs(childElement(item, "ACode"), info.audioCodecs, info.codec);
        target.push_back(info);
    });
}

// Serves two levels: the codecs of a preset, with a null videoCodec, and those nested in a video
// codec item, which remember the codec they go with.
void QReadFormatConfigFile::readAudioCodecs(
    const QXMLElement *block, std::vector<AudioCodecInfo> &target, CodecParam *videoCodec)
{
    if (!block || !m_lists)
        return;
    forEachChildElement(block, kItem, [&](const QXMLElement *item) {
        const QString tag = attribute(item, "codecName").toString();
        if (tag.isEmpty())
            return;
        AudioCodecInfo info;
        info.codec = codecEntry(tag, attribute(item, "codecTitle").toString(), false);
        info.setSortId(attribute(item, "srotId").toInt());
        const QXMLElement *channels = childElement(item, "Channels");
        // An item without a Channels block gives no entry. One whose block holds only unknown
        // layouts still gives an entry, with an empty channel list.
        if (!channels)
            return;
        forEachChildElement(channels, kItem, [&](const QXMLElement *layout) {
            if (ChannelsParam *entry = m_lists->findChannels(attribute(layout, "value").toString()))
                info.channels.append(entry);
        });
        // Bit depths are taken as plain numbers, without the lookup that channels and sample rates
        // go through.
        forEachChildElement(childElement(item, "BitDepth"), kItem,
            [&](const QXMLElement *depth) { info.bitDepths.append(attribute(depth, "value").toInt()); });
        info.sampleRates
            = m_lists->find(childAttribute(item, "SampleRate", "name").toString(), FormatValueLists::SampleRates);
        if (hasAttribute(item, "useBitDepth"))
            info.useBitDepth = attribute(item, "useBitDepth").toBool();
        if (hasAttribute(item, "useBitRate"))
            info.useBitRate = attribute(item, "useBitRate").toBool();
        info.videoCodec = videoCodec;
        target.push_back(info);
    });
}

// Overlays the element on whatever defInfo already holds, so a caller can preset defaults and let
// a partial block change some of them.
void QReadFormatConfigFile::readDefInfo(const QXMLElement *element, MediaDefInfo &defInfo)
{
    if (!element)
        return;
    if (const QXMLElement *codec = childElement(element, "VCode")) {
        defInfo.videoCodec.setTitle(attribute(codec, "title").toString());
        defInfo.videoCodec.setName(attribute(codec, "name").toString());
    }
    if (const QXMLElement *size = childElement(element, "Resolution")) {
        defInfo.width = attribute(size, "width").toInt();
        defInfo.height = attribute(size, "height").toInt();
    }
    // The rate is stored as fps, scale and a decimal value; each is read as it stands and none is
    // worked out from the others.
    if (const QXMLElement *rate = childElement(element, "FrameRate")) {
        defInfo.fps = attribute(rate, "fps").toInt();
        defInfo.scale = attribute(rate, "scale").toInt();
        defInfo.frameRate = attribute(rate, "value").toFloat();
    }
    if (const QXMLElement *codec = childElement(element, "ACode")) {
        defInfo.audioCodec.setTitle(attribute(codec, "title").toString());
        defInfo.audioCodec.setName(attribute(codec, "name").toString());
    }
    // Pairs each single-value element with its int field. A new parameter of this kind needs a row
    // here and a matching addValueElement call in writeDefInfo.
    const struct {
        const char *name;
        int *field;
    } values[] = {
        { "VBitRate", &defInfo.videoBitRate },
        { "ABitRate", &defInfo.audioBitRate },
        { "BitDepth", &defInfo.bitDepth },
        { "Channels", &defInfo.channels },
        { "SampleRate", &defInfo.sampleRate },
        { "Quality", &defInfo.quality },
        { "Compression", &defInfo.compression },
    };
    for (const auto &value : values) {
        if (const QXMLElement *child = childElement(element, value.name))
            *value.field = attribute(child, "value").toInt();
    }
    if (const QXMLElement *model = childElement(element, "SetModel"))
        defInfo.setModel = FormatSetModel(attribute(model, "value").toInt());
    if (const QXMLElement *flags = childElement(element, "UseAutoFlags"))
        defInfo.useAutoFlags = attribute(flags, "value").toUInt();
}

// Writes zero and empty fields as well, so reading the block back replaces every field instead of
// leaving old values. An existing Default element is not looked for: a second call on the same
// parent appends a second block.
void QReadFormatConfigFile::writeDefInfo(QXMLElement *parent, const MediaDefInfo &defInfo)
{
    if (!parent)
        return;
    QXMLElement *block = addElement(parent, QStringLiteral("Default"));
    QXMLElement *video = addElement(block, QStringLiteral("VCode"));
    video->addChild(QStringLiteral("title"), QNodeValue(defInfo.videoCodec.title()));
    video->addChild(QStringLiteral("name"), QNodeValue(defInfo.videoCodec.name()));
    QXMLElement *size = addElement(block, QStringLiteral("Resolution"));
    size->addChild(QStringLiteral("width"), QNodeValue(QString::number(defInfo.width)));
    size->addChild(QStringLiteral("height"), QNodeValue(QString::number(defInfo.height)));
    QXMLElement *rate = addElement(block, QStringLiteral("FrameRate"));
    // Six significant digits hide the float rounding: 29.97 held as a float is about 29.9699993
    // and is written as 29.97.
    rate->addChild(QStringLiteral("value"), QNodeValue(QString::number(double(defInfo.frameRate), 'g', 6)));
    rate->addChild(QStringLiteral("fps"), QNodeValue(QString::number(defInfo.fps)));
    rate->addChild(QStringLiteral("scale"), QNodeValue(QString::number(defInfo.scale)));
    addValueElement(block, "VBitRate", defInfo.videoBitRate);
    QXMLElement *audio = addElement(block, QStringLiteral("ACode"));
    audio->addChild(QStringLiteral("name"), QNodeValue(defInfo.audioCodec.name()));
    audio->addChild(QStringLiteral("title"), QNodeValue(defInfo.audioCodec.title()));
    addValueElement(block, "Channels", defInfo.channels);
    addValueElement(block, "SampleRate", defInfo.sampleRate);
    addValueElement(block, "ABitRate", defInfo.audioBitRate);
    addValueElement(block, "BitDepth", defInfo.bitDepth);
    addValueElement(block, "Quality", defInfo.quality);
    addValueElement(block, "Compression", defInfo.compression);
    addValueElement(block, "SetModel", defInfo.setModel);
    addValueElement(block, "UseAutoFlags", int(defInfo.useAutoFlags));
}

} // namespace MEDIA_FORMAT
