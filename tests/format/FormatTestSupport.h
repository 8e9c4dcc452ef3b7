// Loading a catalogue file the way the format manager does, and describing the tree read.
#pragma once

#include "config/QXMLElement.h"
#include "format/FormatValueLists.h"
#include "format/QReadFormatConfigFile.h"

#include <QStringList>
#include <memory>

namespace formattest {

// The codec entries in the tree point into the lists, so both are kept together. Members are
// destroyed in reverse order: root goes before the lists it points into, so keep lists declared
// first.
struct Catalogue {
    std::unique_ptr<MEDIA_FORMAT::FormatValueLists> lists = std::make_unique<MEDIA_FORMAT::FormatValueLists>();
    std::unique_ptr<QFEBaseChunk> root = std::make_unique<QFEBaseChunk>();
    bool loaded = false;
};

// The result is never null: a file that can't be parsed gives an empty tree and loaded false. The
// lists are filled first because the reader looks up names in them. The XML is released before
// returning, so a test that needs it must load the file itself.
inline std::unique_ptr<Catalogue> loadCatalogue(const QString &path, int mode)
{
    auto catalogue = std::make_unique<Catalogue>();
    QXMLElement *xml = QXMLElement::loadFromFile(path);
    if (!xml)
        return catalogue;
    catalogue->lists->load(xml);
    catalogue->loaded
        = MEDIA_FORMAT::QReadFormatConfigFile(catalogue->lists.get()).read(xml, catalogue->root.get(), mode);
    QXMLElement::release(xml);
    return catalogue;
}

inline QString shippedCatalogue()
{
    return QStringLiteral(VIDORRA_STAGE_DIR "/config/FormatConfig.xml");
}

// "Category/MediaType/Preset" for every preset, in tree order.
inline QStringList presetPaths(const QFEBaseChunk *root)
{
    QStringList paths;
    for (const QFEBaseChunk *category : root->children())
        for (const QFEBaseChunk *type : category->children())
            for (const QFEBaseChunk *preset : type->children())
                paths << category->name() + '/' + type->name() + '/' + preset->name();
    return paths;
}

// The cast is unchecked: it relies on nodes at the third level being presets, as the reader builds
// them.
inline QList<const MEDIA_FORMAT::MediaEncoderChunk *> presets(const QFEBaseChunk *root)
{
    QList<const MEDIA_FORMAT::MediaEncoderChunk *> found;
    for (const QFEBaseChunk *category : root->children())
        for (const QFEBaseChunk *type : category->children())
            for (const QFEBaseChunk *preset : type->children())
                found << static_cast<const MEDIA_FORMAT::MediaEncoderChunk *>(preset);
    return found;
}

} // namespace formattest
