#include "library/QHistoryManager.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"
#include "engine/KillPoint.h"
#include "library/QHistoryChunk.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

const char kRootName[] = "ROOTITEM";
const char kVersionKey[] = "VERSION";
const char kItemName[] = "HISTORY_ITEM";
const char kRenameName[] = "RENAME";
const char kRenameFrom[] = "From";
const char kRenameTo[] = "To";

// A rename on its way, noted beside the library file "<library>.rename" until the library names
// the new file.
QString renameNotePath(const QString &libraryPath)
{
    return libraryPath + QStringLiteral(".rename");
}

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
    settleInterruptedRename(path);
    rebuildCategories();
    emit emitCategoryChange(m_categories);
    emit emitHistoryChange();
    return true;
}

// A rename that a kill cut short: the file has one of the two names, and the entry that names
// either takes the one on disk. The note goes once the library says so; when neither name is
// on disk (a disk not mounted now), it stays for a later load.
void QHistoryManager::settleInterruptedRename(const QString &path)
{
    const QString notePath = renameNotePath(path);
    if (!QFileInfo::exists(notePath))
        return;
    const ElementTree note(QXMLElement::loadFromFile(notePath));
    const QString from = note ? note->childValue(QLatin1String(kRenameFrom)).toString() : QString();
    const QString to = note ? note->childValue(QLatin1String(kRenameTo)).toString() : QString();
    QString onDisk;
    if (!from.isEmpty() && !to.isEmpty()) {
        const bool fromThere = QFileInfo::exists(from);
        const bool toThere = QFileInfo::exists(to);
        if (!fromThere && !toThere)
            return;
        if (fromThere != toThere)
            onDisk = toThere ? to : from;
    }
    bool changed = false;
    for (QHistoryChunk *chunk : m_chunks) {
        const QString named = normalizedPath(chunk->filePath());
        if (!onDisk.isEmpty() && named != onDisk && (named == from || named == to)) {
            chunk->setValue(QStringLiteral("FilePath"), QNodeValue(onDisk));
            changed = true;
        }
    }
    if (changed) {
        writeLog("[UI] A rename was cut short; the library names %s again", onDisk.toUtf8().constData());
        if (!save(path))
            return;
    }
    QFile::remove(notePath);
}

void QHistoryManager::settleRenameAtStart(const QString &path)
{
    const QString notePath = renameNotePath(path);
    if (!QFileInfo::exists(notePath))
        return;
    // Without a library no entry names either file: the note tells nothing more.
    if (!QFileInfo::exists(path)) {
        QFile::remove(notePath);
        return;
    }
    QHistoryManager library;
    library.setAutoSave(false);
    library.load(path, false);
}

bool QHistoryManager::renameEntryFile(QHistoryChunk *chunk, const QString &newPath, int *error)
{
    if (!chunk)
        return false;
    const QString oldPath = normalizedPath(chunk->filePath());
    // The library file is rewritten whole after the rename, which takes long for a long library:
    // the note, small and written first, tells the next load both names whatever a kill leaves.
    const QString notePath = m_path.isEmpty() ? QString() : renameNotePath(m_path);
    if (!notePath.isEmpty()) {
        const ElementTree note(QXMLElement::create(QLatin1String(kRenameName)));
        if (note) {
            note->addChild(QLatin1String(kRenameFrom), QNodeValue(oldPath));
            note->addChild(QLatin1String(kRenameTo), QNodeValue(newPath));
        }
        if (!note || !note->saveToFile(notePath)) {
            writeLog("[UI] Could not note the rename of %s in %s", oldPath.toUtf8().constData(),
                notePath.toUtf8().constData());
            return false;
        }
    }
    nxc::holdForKillAt("library-rename-noted");
    errno = 0;
    if (!QFile::rename(oldPath, newPath)) {
        if (error)
            *error = errno;
        if (!notePath.isEmpty())
            QFile::remove(notePath);
        return false;
    }
    nxc::holdForKillAt("library-rename-file-renamed");
    chunk->setValue(QStringLiteral("FilePath"), QNodeValue(newPath));
    // A library that did not save keeps the note, so that the next load settles it.
    if (!saveNow() || notePath.isEmpty())
        return true;
    nxc::holdForKillAt("library-rename-library-saved");
    QFile::remove(notePath);
    return true;
}

void QHistoryManager::setAsideDamagedFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing file holds nothing to keep; a folder in its place is moved aside. The library is
    // always written whole, so an empty file lost its entries and is damaged too.
    if (!info.exists())
        return;
    writeLog("[UI] Library file %s does not load; an empty library starts", path.toUtf8().constData());
    // When it cannot be moved aside it must not be written over either.
    if (keepDamagedFile(path, EmptyFile::IsDamaged).isEmpty())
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
