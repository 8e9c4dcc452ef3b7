/*
 * Stores images under growing numbers and hands out each number as hexadecimal text, which find()
 * and remove() parse back. The one table is shared by the program through instance().
 */
#include "ui/itemdata/ChunkImageRegistry.h"

namespace {
bool parseId(const QString &reference, quint64 *id)
{
    if (!ChunkImageRegistry::isReference(reference))
        return false;
    bool ok = false;
    *id = reference.mid(2).toULongLong(&ok, 16);
    return ok;
}
} // namespace

ChunkImageRegistry *ChunkImageRegistry::instance()
{
    static ChunkImageRegistry registry;
    return &registry;
}

QString ChunkImageRegistry::add(const QImage &image)
{
    // Numbers are not reused after remove(), so an old reference finds an empty image rather than
    // a newer one. Id 26 becomes "0x1a".
    const quint64 id = m_nextId++;
    m_images.insert(id, image);
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

void ChunkImageRegistry::remove(const QString &reference)
{
    quint64 id = 0;
    if (parseId(reference, &id))
        m_images.remove(id);
}

QImage ChunkImageRegistry::find(const QString &reference) const
{
    quint64 id = 0;
    if (!parseId(reference, &id))
        return QImage();
    return m_images.value(id);
}

bool ChunkImageRegistry::isReference(const QString &text)
{
    // Tests the prefix only: "0xzz" passes here, yet parseId() rejects it.
    return text.startsWith(QLatin1String("0x"));
}
