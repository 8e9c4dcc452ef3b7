// Reads the format catalogue ("/config/FormatConfig.xml") into the category tree, keeping only
// the presets the load mode asks for, and reads and writes the "Default" parameter block.
#pragma once

#include "format/FormatChunks.h"

class QXMLElement;

namespace MEDIA_FORMAT {

class FormatValueLists;

class QReadFormatConfigFile {
public:
    // Load modes: 2 loads everything; otherwise the bits drop presets by editModel and prune.
    enum LoadMode {
        LoadAll = 2,
        DropVideoPresets = 0x4, // editModel 0
        DropAudioPresets = 0x8, // editModel 1
        DropOtherPresets = 0x10, // editModel 2
        OnlySourceFileTypes = 0x20,
        VideoManagerMode = 0x18,
        AudioManagerMode = 0x14,
    };

    // Codec entries are resolved against (and added to) lists; they are skipped without lists.
    explicit QReadFormatConfigFile(FormatValueLists *lists);

    // Reads the category tree under catalogueRoot; false (nothing done) for a null xmlRoot or
    // catalogueRoot. The "Encoder" elements it places are taken out of xmlRoot.
    bool read(QXMLElement *xmlRoot, QFEBaseChunk *catalogueRoot, int mode);
    int mode() const { return m_mode; }

    // Fills defInfo from a "Default" element; an absent child element leaves its fields as
    // they are. Nothing for a null element.
    static void readDefInfo(const QXMLElement *element, MediaDefInfo &defInfo);
    // Appends a "Default" element holding every field of defInfo to parent.
    static void writeDefInfo(QXMLElement *parent, const MediaDefInfo &defInfo);

private:
    bool filters() const;
    void readCategory(QCategorieChunk *category, QXMLElement *xmlRoot);
    void readMediaTypes(QCategorieChunk *category, QXMLElement *xmlRoot);
    void readEncoders(QCategorieChunk *category, QMediaTypeChunk *type, QXMLElement *xmlRoot);
    bool dropsEditModel(int editModel) const;
    void readVideoCodecs(const QXMLElement *block, std::vector<VideoCodecInfo> &target);
    void readAudioCodecs(const QXMLElement *block, std::vector<AudioCodecInfo> &target, CodecParam *videoCodec);
    CodecParam *codecEntry(const QString &tag, const QString &title, bool video);

    FormatValueLists *m_lists;
    int m_mode = LoadAll;
};

} // namespace MEDIA_FORMAT
