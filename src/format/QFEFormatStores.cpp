/*
 * Reads the user's format stores from XML, binds the name triples found there to nodes of the live
 * trees, and writes them back. A load parses the file, turns its items into records and matches
 * them by name; a save walks the trees and lists again. The custom store has to be loaded before
 * the recent store, because a recent entry may name an encoder in the custom tree. Custom entries
 * that match nothing are kept for the next save, while recent ones are dropped.
 */
#include "format/QFEFormatStores.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"
#include "format/FormatXml.h"
#include "format/QReadFormatConfigFile.h"

#include <QFileInfo>

namespace MEDIA_FORMAT {

namespace {

const QString kItem = QStringLiteral("item");

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// The new element becomes part of the parent's tree, so callers release the root alone.
QXMLElement *addElement(QXMLElement *parent, const QString &name)
{
    QXMLElement *element = QXMLElement::create(name);
    parent->appendChild(element);
    return element;
}

// Both load methods read these three keys back, so a key changed here has to change there too.
void addNames(QXMLElement *item, const QString &categorie, const QString &mediaType, const QString &encoder)
{
    item->addChild(QStringLiteral("categorie"), QNodeValue(categorie));
    item->addChild(QStringLiteral("mediaType"), QNodeValue(mediaType));
    item->addChild(QStringLiteral("encoder"), QNodeValue(encoder));
}

// The name is the user's own title, while "encoder" is the name of the base preset: a format
// called "My clip" may carry "Same as source" there.
void writeCustomEncoder(QXMLElement *custom, const QFECostomEncoder *encoder)
{
    QXMLElement *item = addElement(custom, kItem);
    item->addChild(QStringLiteral("name"), QNodeValue(encoder->name()));
    addNames(item, encoder->categorie, encoder->mediaType, encoder->encoder);
    QReadFormatConfigFile::writeDefInfo(item, encoder->parameters);
}

// The three-argument arg() fills all markers in one pass, so a name that itself contains "%2" is
// not expanded.
QString triple(const QString &categorie, const QString &mediaType, const QString &encoder)
{
    return QStringLiteral("%1/%2/%3").arg(categorie, mediaType, encoder);
}

} // namespace

// The caller owns the returned tree and gives it back through QXMLElement::release.
QXMLElement *loadFormatStoreFile(const QString &path)
{
    bool damaged = false;
    QXMLElement *root = QXMLElement::loadFromFile(path, &damaged);
    if (root)
        return root;
    // A file that is missing or empty gives null without the flag; there is nothing to keep aside,
    // so it passes without a log line.
    if (damaged) {
        writeLog("[UI] Format store %s does not parse; it starts empty", utf8(path).constData());
        keepDamagedFile(path);
    }
    return nullptr;
}

bool saveFormatStoreFile(const QXMLElement *root, const QString &path)
{
    if (root->saveToFile(path))
        return true;
    writeLog("[UI] Format store %s could not be written", utf8(path).constData());
    return false;
}

// Walks category, media type and encoder by name, and writes to the chunk only after all three
// have matched. That order is what leaves it unchanged on failure.
bool resolveFormatChunk(QFEFormatChunk *chunk, QFEBaseChunk *catalogueRoot, QFEBaseChunk *customRoot)
{
    if (!chunk || !catalogueRoot || !customRoot)
        return false;
    if (chunk->categorie.isEmpty() || chunk->mediaType.isEmpty() || chunk->encoder.isEmpty())
        return false;
    // The custom root itself stands at category level: "Custom/MP4/My clip" goes from the root to
    // its MP4 copy and on to the encoder. A catalogue category with the same name as the root
    // would be hidden by it.
    const QFEBaseChunk *category
        = chunk->categorie == customRoot->name() ? customRoot : catalogueRoot->childByName(chunk->categorie);
    if (!category)
        return false;
    const QFEBaseChunk *mediaType = category->childByName(chunk->mediaType);
    if (!mediaType)
        return false;
    QFEBaseChunk *encoder = mediaType->childByName(chunk->encoder);
    if (!encoder)
        return false;
    // Borrowed from the catalogue or custom tree, so it holds only as long as that tree keeps its
    // nodes.
    chunk->encoderNode = encoder;
    if (const auto *type = dynamic_cast<const QMediaTypeChunk *>(mediaType))
        chunk->setIcon(type->subIcon());
    chunk->setName(encoder->name());
    return true;
}

// ---- custom store ----

QFECustomFormatStore::QFECustomFormatStore(QFEBaseChunk *catalogueRoot)
    : m_customRoot(new QFEBaseChunk)
    , m_catalogueRoot(catalogueRoot)
{
    m_customRoot->setName(QStringLiteral("Custom"));
}

QFECustomFormatStore::~QFECustomFormatStore()
{
    // Without a path there is no file to write. The save walks the tree, the unresolved encoders
    // and the records, so it has to run before they are freed.
    if (!m_path.isEmpty())
        save(m_path);
    delete m_customRoot;
    qDeleteAll(m_defInfos);
    clearUnresolved();
}

void QFECustomFormatStore::clearUnresolved()
{
    qDeleteAll(m_unresolved);
    // qDeleteAll leaves the freed pointers in the list, so it must be emptied before the list is
    // used again.
    m_unresolved.clear();
}

MediaEncoderChunk *QFECustomFormatStore::findEncoder(const QString &name, const QFEBaseChunk *mediaType)
{
    if (name.isEmpty() || !mediaType)
        return nullptr;
    for (QFEBaseChunk *child : mediaType->children()) {
        // The search ends at the first supported child of this name, even if it is not a preset
        // and the cast gives null.
        if (child->isPlatformSupported() && child->name() == name)
            return dynamic_cast<MediaEncoderChunk *>(child);
    }
    return nullptr;
}

// The tree is rebuilt without a file as well, so that the custom root still offers a copy of the
// catalogue's media types.
bool QFECustomFormatStore::load(const QString &path)
{
    m_path = path;
    QXMLElement *tree = loadFormatStoreFile(path);
    QList<QFECostomEncoder *> encoders;
    if (tree) {
        if (const QXMLElement *custom = childElement(tree, "Custom")) {
            readCustomDefInfos(childElement(custom, "CustomDefInfos"));
            attachCustomDefInfos();
            encoders = readCustomEncoders(custom);
        }
        QXMLElement::release(tree);
    }
    // The encoders just read are not in the tree yet, so this frees only those of an earlier load.
    m_customRoot->clearChildren(true);
    clearUnresolved();
    buildCustomTree(encoders);
    // Only the pointer is compared here; the tree itself has been released above.
    return tree != nullptr;
}

// Each record goes into m_defInfos, which owns it, whether or not a preset is found for it later.
void QFECustomFormatStore::readCustomDefInfos(const QXMLElement *element)
{
    forEachChildElement(element, kItem, [this](const QXMLElement *item) {
        auto *record = new CustomDefInfo;
        record->categorie = attribute(item, "categorie").toString();
        record->mediaType = attribute(item, "mediaType").toString();
        record->encoder = attribute(item, "encoder").toString();
        QReadFormatConfigFile::readDefInfo(childElement(item, "Default"), *record);
        m_defInfos.append(record);
    });
}

void QFECustomFormatStore::attachCustomDefInfos()
{
    if (!m_catalogueRoot)
        return;
    // Matched records leave this copy, so they are not tried again, while m_defInfos goes on
    // owning them.
    QList<CustomDefInfo *> pending = m_defInfos;
    for (const QFEBaseChunk *category : m_catalogueRoot->children()) {
        for (const QFEBaseChunk *type : category->children()) {
            // The index moves on only when a record stays. With A, B, C pending and A matching at
            // 0, removal shifts B to 0, and the next round tests B there.
            for (int i = 0; i < pending.size();) {
                CustomDefInfo *record = pending.at(i);
                MediaEncoderChunk *preset = record->categorie == category->name() && record->mediaType == type->name()
                    ? findEncoder(record->encoder, type)
                    : nullptr;
                if (!preset) {
                    ++i;
                    continue;
                }
                // The preset borrows the record. If two records name the same preset, the later
                // one in the file takes effect, and both are still saved.
                preset->customDefInfo = record;
                pending.removeAt(i);
            }
            if (pending.isEmpty())
                return;
        }
    }
    // Records of presets the catalogue no longer has stay in the list and in the file.
}

// The returned encoders have no owner yet; buildCustomTree takes each of them, either into the
// tree or into m_unresolved.
QList<QFECostomEncoder *> QFECustomFormatStore::readCustomEncoders(const QXMLElement *custom)
{
    QList<QFECostomEncoder *> encoders;
    forEachChildElement(custom, kItem, [&encoders](const QXMLElement *item) {
        auto *encoder = new QFECostomEncoder;
        encoder->categorie = attribute(item, "categorie").toString();
        encoder->mediaType = attribute(item, "mediaType").toString();
        encoder->encoder = attribute(item, "encoder").toString();
        encoder->setName(attribute(item, "name").toString());
        QReadFormatConfigFile::readDefInfo(childElement(item, "Default"), encoder->parameters);
        encoders.append(encoder);
    });
    return encoders;
}

// Flattens the catalogue by one level: Video/MP4 becomes Custom/MP4, and the copy remembers
// "Video" in its categorie. Each encoder moves under the copy of the type it was based on. The
// list is passed by value because matched entries are removed from it, which leaves the unmatched
// ones at the end.
void QFECustomFormatStore::buildCustomTree(QList<QFECostomEncoder *> encoders)
{
    const QList<QFEBaseChunk *> categories = m_catalogueRoot ? m_catalogueRoot->children() : QList<QFEBaseChunk *>();
    for (const QFEBaseChunk *category : categories) {
        for (const QFEBaseChunk *child : category->children()) {
            const auto *type = dynamic_cast<const QMediaTypeChunk *>(child);
            if (!type)
                continue;
            auto *copy = new QFECustomMediaTypeChunk;
            copy->assignBase(*type);
            // Children taken over from the catalogue type would still belong to the catalogue, so
            // they are let go without being deleted.
            copy->clearChildren(false);
            copy->setSourceFile(type->sourceFile());
            copy->setSuffix(type->suffix());
            copy->setFormat(type->format());
            copy->setSubIcon(type->subIcon());
            copy->categorie = category->name();
            m_customRoot->addChild(copy, true);
            for (int i = 0; i < encoders.size();) {
                QFECostomEncoder *encoder = encoders.at(i);
                MediaEncoderChunk *base = encoder->isPlatformSupported() && encoder->categorie == category->name()
                        && encoder->mediaType == type->name()
                    ? findEncoder(encoder->encoder, type)
                    : nullptr;
                if (!base) {
                    ++i;
                    continue;
                }
                // The file holds neither platform nor edit model, so both come from the base
                // preset here. The user's own name is not touched.
                encoder->fillFromEncoder(base, true);
                encoders.removeAt(i);
                copy->addChild(encoder, true);
            }
        }
    }
    // A custom encoder without its base preset cannot be used, but it is the user's work: it
    // stays out of the tree and is written back unchanged.
    for (QFECostomEncoder *encoder : qAsConst(encoders)) {
        writeLog("[UI] Custom format \"%s\" is based on %s, which the catalogue does not have; it is kept unused",
            utf8(encoder->name()).constData(),
            utf8(triple(encoder->categorie, encoder->mediaType, encoder->encoder)).constData());
        m_unresolved.append(encoder);
    }
}

// Encoders are written in tree order, grouped by media type, and the unresolved ones follow. Their
// order in the file can therefore differ from the order read.
bool QFECustomFormatStore::save(const QString &path)
{
    QXMLElement *root = QXMLElement::create(QStringLiteral("root"));
    QXMLElement *custom = addElement(root, QStringLiteral("Custom"));
    for (const QFEBaseChunk *type : m_customRoot->children()) {
        for (const QFEBaseChunk *child : type->children()) {
            if (const auto *encoder = dynamic_cast<const QFECostomEncoder *>(child))
                writeCustomEncoder(custom, encoder);
        }
    }
    for (const QFECostomEncoder *encoder : qAsConst(m_unresolved))
        writeCustomEncoder(custom, encoder);
    // This list sits beside the encoder items inside "Custom". Its different element name keeps
    // readCustomEncoders from taking it for an encoder.
    QXMLElement *defInfos = addElement(custom, QStringLiteral("CustomDefInfos"));
    for (const CustomDefInfo *record : qAsConst(m_defInfos)) {
        QXMLElement *item = addElement(defInfos, kItem);
        addNames(item, record->categorie, record->mediaType, record->encoder);
        QReadFormatConfigFile::writeDefInfo(item, *record);
    }
    // Remembered before the write, so after a failure the destructor tries the same path again.
    m_path = path;
    const bool written = saveFormatStoreFile(root, path);
    QXMLElement::release(root);
    return written;
}

// The destructor deletes each entry in the list, so the same record must not be handed over twice.
void QFECustomFormatStore::appendCustomDefInfo(CustomDefInfo *record)
{
    if (record)
        m_defInfos.append(record);
}

// ---- recent store ----

QFERecentFormatStore::QFERecentFormatStore(QFEBaseChunk *catalogueRoot, QFEBaseChunk *customRoot)
    : m_recentRoot(new QFEBaseChunk)
    , m_catalogueRoot(catalogueRoot)
    , m_customRoot(customRoot)
{
    m_recentRoot->setName(QStringLiteral("Recent"));
}

QFERecentFormatStore::~QFERecentFormatStore()
{
    if (!m_path.isEmpty())
        save(m_path);
    delete m_recentRoot;
}

bool QFERecentFormatStore::load(const QString &path)
{
    m_path = path;
    QXMLElement *tree = loadFormatStoreFile(path);
    if (!tree)
        return false;
    forEachChildElement(childElement(tree, "recent"), kItem, [this, &path](const QXMLElement *item) {
        auto *chunk = new QFEFormatChunk;
        chunk->categorie = attribute(item, "categorie").toString();
        chunk->mediaType = attribute(item, "mediaType").toString();
        chunk->encoder = attribute(item, "encoder").toString();
        chunk->setSortId(attribute(item, "srotId").toInt());
        // Entries that no longer resolve never enter the tree, so the next save leaves them out of
        // the file.
        if (resolveFormatChunk(chunk, m_catalogueRoot, m_customRoot)) {
            m_recentRoot->addChild(chunk, false);
            return;
        }
        writeLog("[UI] Recent format %s of %s is no longer offered; it is dropped",
            utf8(triple(chunk->categorie, chunk->mediaType, chunk->encoder)).constData(), utf8(path).constData());
        delete chunk;
    });
    QXMLElement::release(tree);
    return true;
}

bool QFERecentFormatStore::save(const QString &path)
{
    QXMLElement *root = QXMLElement::create(QStringLiteral("root"));
    QXMLElement *recent = addElement(root, QStringLiteral("recent"));
    for (const QFEBaseChunk *child : m_recentRoot->children()) {
        const auto *chunk = dynamic_cast<const QFEFormatChunk *>(child);
        if (!chunk)
            continue;
        QXMLElement *item = addElement(recent, kItem);
        // Spelled exactly as load reads it; changing one side alone would lose the stored sort
        // ids.
        item->addChild(QStringLiteral("srotId"), QNodeValue(QString::number(chunk->sortId())));
        addNames(item, chunk->categorie, chunk->mediaType, chunk->encoder);
    }
    m_path = path;
    const bool written = saveFormatStoreFile(root, path);
    QXMLElement::release(root);
    return written;
}

} // namespace MEDIA_FORMAT
