// In-memory images that list records refer to by text. A record's image text "0x<id>" names an
// entry of this table by number; it is never read as a memory address, so a crafted file can
// only name an image that is not there (and gets an empty one).
#pragma once

#include <QHash>
#include <QImage>
#include <QString>

class ChunkImageRegistry {
public:
    static ChunkImageRegistry *instance();

    // Keeps the image and returns its reference text.
    QString add(const QImage &image);
    void remove(const QString &reference);
    // The image a reference names; an empty image for an unknown or malformed reference.
    QImage find(const QString &reference) const;
    static bool isReference(const QString &text);

private:
    QHash<quint64, QImage> m_images;
    quint64 m_nextId = 1;
};
