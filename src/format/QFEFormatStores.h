// The user's two small format stores beside the current format: the custom store (own presets
// and changed preset defaults) and the recent store (formats used before), and the binding of a
// stored (category, media type, encoder) triple to its node.
#pragma once

#include "format/QFECostomEncoder.h"

#include <QList>

class QXMLElement;

namespace MEDIA_FORMAT {

// Parses a store file; null when it is missing or does not parse. A damaged file is logged and
// kept aside as a ".bad" file, so the next save cannot overwrite what the user had.
QXMLElement *loadFormatStoreFile(const QString &path);
// Writes a store's tree; a failure is logged and returned.
bool saveFormatStoreFile(const QXMLElement *root, const QString &path);

// Binds the chunk to the encoder its names designate: a catalogue preset, or under the "Custom"
// root a custom encoder. False (chunk unchanged) when any name is empty or does not match.
bool resolveFormatChunk(QFEFormatChunk *chunk, QFEBaseChunk *catalogueRoot, QFEBaseChunk *customRoot);

// A media type of the "Custom" tree: a copy of a catalogue media type, holding custom encoders.
class QFECustomMediaTypeChunk : public QMediaTypeChunk {
public:
    QString categorie; // the catalogue category the media type belongs to
};

class QFECustomFormatStore {
public:
    explicit QFECustomFormatStore(QFEBaseChunk *catalogueRoot);
    // Saves to the path last loaded or saved, then deletes the trees and every CustomDefInfo.
    ~QFECustomFormatStore();
    QFECustomFormatStore(const QFECustomFormatStore &) = delete;
    QFECustomFormatStore &operator=(const QFECustomFormatStore &) = delete;

    // True when the file was read; the "Custom" tree is rebuilt from the catalogue either way.
    bool load(const QString &path);
    // Writes the store and remembers the path; false when the file could not be written.
    bool save(const QString &path);

    // Takes ownership of a record made by a preset's ensureCustomDefInfo; null is ignored.
    void appendCustomDefInfo(CustomDefInfo *record);
    const QList<CustomDefInfo *> &customDefInfos() const { return m_defInfos; }
    QFEBaseChunk *customRoot() const { return m_customRoot; }
    // Custom encoders whose base preset the catalogue no longer has: kept for the file only.
    const QList<QFECostomEncoder *> &unresolvedEncoders() const { return m_unresolved; }
    QString path() const { return m_path; }

    // The first supported child of the media type with exactly this name.
    static MediaEncoderChunk *findEncoder(const QString &name, const QFEBaseChunk *mediaType);

private:
    void readCustomDefInfos(const QXMLElement *element);
    void attachCustomDefInfos();
    static QList<QFECostomEncoder *> readCustomEncoders(const QXMLElement *custom);
    void buildCustomTree(QList<QFECostomEncoder *> encoders);
    void clearUnresolved();

    QString m_path;
    QFEBaseChunk *m_customRoot;
    QFEBaseChunk *m_catalogueRoot; // not owned
    QList<CustomDefInfo *> m_defInfos;
    QList<QFECostomEncoder *> m_unresolved;
};

class QFERecentFormatStore {
public:
    QFERecentFormatStore(QFEBaseChunk *catalogueRoot, QFEBaseChunk *customRoot);
    // Saves to the remembered path, then deletes the "Recent" tree.
    ~QFERecentFormatStore();
    QFERecentFormatStore(const QFERecentFormatStore &) = delete;
    QFERecentFormatStore &operator=(const QFERecentFormatStore &) = delete;

    bool load(const QString &path);
    bool save(const QString &path);

    QFEBaseChunk *recentRoot() const { return m_recentRoot; }
    QString path() const { return m_path; }

private:
    QFEBaseChunk *m_recentRoot;
    QString m_path;
    QFEBaseChunk *m_catalogueRoot; // not owned
    QFEBaseChunk *m_customRoot; // not owned
};

} // namespace MEDIA_FORMAT
