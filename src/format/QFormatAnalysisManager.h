// Names of the format catalogue (codec tags, container names) turned into what the media engine
// is asked for: codec ids and muxer names. The engine maps those on to FFmpeg (engine/CodecTable).
#pragma once

#include <QString>
#include <QtGlobal>

struct FormatCodecRow {
    const char *title;
    const char *tag; // four characters, trailing blanks included
    quint32 id;
};

struct FormatContainerRow {
    const char *format; // as the catalogue writes it
    const char *muxer; // as the engine is asked for it
};

class QFormatAnalysisManager {
public:
    virtual ~QFormatAnalysisManager() = default;

    // The built-in video (true) or audio (false) codec table and its row count.
    virtual const FormatCodecRow *codecTable(bool video, int *count) const;
    // The engine id of a tag (exact, blanks significant): video rows, then audio rows, then the
    // codecs our catalogue adds beyond the built-in tables; 0 for an unknown tag.
    virtual quint32 codecIdFromTag(const QString &tag) const;
    // The muxer of a catalogue container name (exact); an unknown name comes back unchanged.
    virtual QString muxerNameFromFormat(const QString &name) const;

    // Codecs the shipped catalogue offers that the built-in tables lack (Opus). They are not
    // part of the value lists' initial codec entries; the catalogue registers them itself.
    static const FormatCodecRow *addedCodecTable(int *count);
    static const FormatContainerRow *containerTable(int *count);
};
