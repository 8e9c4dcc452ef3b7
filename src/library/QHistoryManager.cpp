#include "library/QHistoryManager.h"

#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"
#include "library/QHistoryChunk.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

const char kRootName[] = "ROOTITEM";
const char kVersionKey[] = "VERSION";
const char kItemName[] = "HISTORY_ITEM";

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// An element tree released whichever way the function that holds it returns.
struct ReleaseElement {
    void operator()(QXMLElement *element) const { QXMLElement::release(element); }
};
using ElementTree = std::unique_ptr<QXMLElement, ReleaseElement>;

} // namespace

QHistoryManager::QHistoryManager(QObject *parent)
    : QObject(parent)
{
}

QHistoryManager::~QHistoryManager()
{
    autoSave();
    qDeleteAll(m_chunks);
}

void QHistoryManager::setAutoSave(bool on)
{
    m_autoSave = on;
}

bool QHistoryManager::load(const QString &path, bool rememberPath)
{
    clear();
    if (rememberPath)
        m_path = path;
    if (!m_protectedFile.isEmpty() && absolute(m_protectedFile) == absolute(path))
        m_protectedFile.clear();

    const ElementTree root(
        QXMLElement::loadFromFile(path, nullptr, m_fileSizeLimit > 0 ? m_fileSizeLimit : kMaxLibraryFileSize));
    if (!root || root->name() != QLatin1String(kRootName) || !root->findChild(QLatin1String(kVersionKey))) {
        setAsideDamagedFile(path);
        return false;
    }
    const int version = root->childValue(QLatin1String(kVersionKey)).toInt();
    if (version != kFileVersion) {
        writeLog("[UI] History XML Version > %d", version);
        if (version > kFileVersion) {
            // A newer program wrote it: it stays for that program, and this one saves nothing there.
            m_protectedFile = path;
            writeLog("[UI] Library file %s is of a newer version; it is kept and not written over",
                path.toUtf8().constData());
        } else {
            setAsideDamagedFile(path);
        }
        return false;
    }

    // One walk over the children: a long library would take quadratic time by nth-child look-ups.
    const QString itemName = QLatin1String(kItemName);
    m_chunks.reserve(size_t(root->countChildren(itemName)));
    for (int i = 0, children = root->childCount(); i < children; ++i) {
        const QXMLElement *item = root->childAt(i);
        if (item->name() == itemName)
            m_chunks.push_back(m_chunkFactory ? m_chunkFactory(item) : new QHistoryChunk(item));
    }
    rebuildCategories();
    emit emitCategoryChange(m_categories);
    emit emitHistoryChange();
    return true;
}

void QHistoryManager::setAsideDamagedFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing or empty file holds nothing to keep; a folder in its place is moved aside.
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return;
    writeLog("[UI] Library file %s does not load; an empty library starts", path.toUtf8().constData());
    // When it cannot be moved aside it must not be written over either.
    if (keepDamagedFile(path).isEmpty())
        m_protectedFile = path;
}

bool QHistoryManager::save(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!m_protectedFile.isEmpty() && absolute(m_protectedFile) == absolute(path)) {
        writeLog("[UI] Library not saved: %s is kept as it is", path.toUtf8().constData());
        return false;
    }
    const ElementTree root(QXMLElement::create(QLatin1String(kRootName)));
    if (!root)
        return false;
    root->addChild(QLatin1String(kVersionKey), QNodeValue(kFileVersion));
    for (QHistoryChunk *chunk : m_chunks)
        root->appendChild(chunk->toElement());
    return root->saveToFile(path);
}

void QHistoryManager::autoSave()
{
    if (m_autoSave)
        save(m_path);
}

bool QHistoryManager::addChunk(QHistoryChunk *chunk, bool copy)
{
    if (!chunk)
        return false;
    m_chunks.push_back(copy ? new QHistoryChunk(chunk) : chunk);
    autoSave();
    rebuildCategories();
    emit emitCategoryChange(m_categories);
    emit emitHistoryInCrease();
    emit emitHistoryChange();
    return true;
}

bool QHistoryManager::removeChunk(QHistoryChunk *chunk, bool deleteIt)
{
    const auto found = std::find(m_chunks.begin(), m_chunks.end(), chunk);
    if (found == m_chunks.end())
        return false;
    m_chunks.erase(found);
    if (deleteIt)
        delete chunk;
    const int before = m_categories.size();
    rebuildCategories();
    if (m_categories.size() != before)
        emit emitCategoryChange(m_categories);
    autoSave();
    emit emitHistoryChange();
    return true;
}

void QHistoryManager::clear()
{
    qDeleteAll(m_chunks);
    m_chunks.clear();
    m_categories.clear();
    emit emitHistoryChange();
    emit emitCategoryChange(m_categories);
}

void QHistoryManager::rebuildCategories()
{
    m_categories.clear();
    for (const QHistoryChunk *chunk : m_chunks)
        m_categories.insert(chunk->category());
}
