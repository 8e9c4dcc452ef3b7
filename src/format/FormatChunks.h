// The nodes of the format catalogue: category > media type (container) > encoder preset, and the
// small record naming the format chosen for recordings.
#pragma once

#include "format/FormatCodecInfo.h"
#include "format/MediaDefInfo.h"

#include <vector>

namespace MEDIA_FORMAT {

class QCategorieChunk : public QFEBaseChunk {
public:
    QCategorieChunk();
};

class QMediaTypeChunk : public QFEBaseChunk {
public:
    QMediaTypeChunk();

    bool sourceFile() const { return m_sourceFile; }
    void setSourceFile(bool on) { m_sourceFile = on; }
    QString suffix() const { return m_suffix; }
    void setSuffix(const QString &suffix) { m_suffix = suffix; }
    // Container name, possibly followed by a parenthesised description.
    QString format() const { return m_format; }
    void setFormat(const QString &format) { m_format = format; }
    QString subIcon() const { return m_subIcon; }
    void setSubIcon(const QString &icon) { m_subIcon = icon; }

private:
    bool m_sourceFile = false;
    QString m_suffix;
    QString m_format;
    QString m_subIcon;
};

class MediaEncoderChunk : public QFEBaseChunk {
public:
    // Which recording manager loads a preset.
    enum EditModel { EditVideo = 0, EditAudio = 1, EditNeither = 2 };

    MediaEncoderChunk();
    MediaEncoderChunk(const MediaEncoderChunk &other);
    MediaEncoderChunk &operator=(const MediaEncoderChunk &other);

    // The user's saved parameters when there are any, else the preset's own.
    MediaDefInfo effectiveDefInfo() const;
    // The container name without its description, and the file suffix; "default" or empty
    // means the parent media type's.
    QString containerName() const;
    QString fileSuffix() const;

    std::vector<AudioCodecInfo> audioCodecs;
    std::vector<VideoCodecInfo> videoCodecs;
    MediaDefInfo defInfo;
    int editModel = EditVideo;
    QString format;
    QString suffix;
    quint32 formatAuto = 0;
    bool lossless = false;
    bool sourceFile = false;
    bool isFinish = true;
    CustomDefInfo *customDefInfo = nullptr; // not owned

    // The preset's customDefInfo, made from a copy of defInfo and the preset's names when there
    // is none yet. The caller hands a new record to the custom format store, which owns it.
    CustomDefInfo *ensureCustomDefInfo();
};

// The format chosen for recordings (or a remembered one), by its three names.
class QFEFormatChunk : public QFEBaseChunk {
public:
    QFEFormatChunk();
    QFEFormatChunk(const QFEFormatChunk &other);
    QFEFormatChunk &operator=(const QFEFormatChunk &other);

    QString categorie;
    QString mediaType;
    QString encoder;
    // The resolved preset: a catalogue MediaEncoderChunk, or the user's own preset when
    // categorie is "Custom". Not owned.
    QFEBaseChunk *encoderNode = nullptr;

    // Becomes the format of a catalogue preset: its node fields, names and node; the parent is
    // cleared. A null encoder changes nothing.
    void setFromEncoder(MediaEncoderChunk *encoder);
};

// The container name of a format text: what stands before its first "(" (trimmed).
QString containerOfFormat(const QString &format);

} // namespace MEDIA_FORMAT
