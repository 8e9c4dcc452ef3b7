#include "library/QHistoryManager.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/QXMLElement.h"
#include "engine/KillPoint.h"
#include "library/HistoryFileFigures.h"
#include "library/HistoryFileLock.h"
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

QString keyOf(const QHistoryChunk *chunk)
{
    return normalizedPath(chunk->filePath());
}

// An entry whose stored length is no length takes its file's; false when the file gave none (it
// stays as it was, to be read again).
bool readUnreadableLength(QHistoryChunk &chunk)
{
    if (!chunk.lengthUnreadable())
        return false;
    chunk.takeFileFigures(
        HistoryFileFigures::of(chunk.filePath(), chunk.value(QStringLiteral("MediaType")).toString()));
    if (chunk.lengthUnreadable())
        return false;
    writeLog("[UI] The stored length of %s was no length; the library holds its file's now",
        chunk.filePath().toUtf8().constData());
    return true;
}

// Another writer's entry as the file holds it, but with its file's length where the stored one
// is none.
QXMLElement *fromDisk(const QXMLElement *item)
{
    const QString lengthKey = QStringLiteral("Duration");
    if (!item->findChild(lengthKey) || QHistoryChunk::isStoredLength(item->childValue(lengthKey)))
        return new QXMLElement(item);
    QHistoryChunk entry(item);
    return readUnreadableLength(entry) ? entry.toElement() : new QXMLElement(item);
}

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

// The library file's root, checked: null when it is missing, damaged (then set aside) or of a
// newer version (then kept, never written over).
QXMLElement *QHistoryManager::readFile(const QString &path, FileRead *read)
{
    ElementTree root(
        QXMLElement::loadFromFile(path, nullptr, m_fileSizeLimit > 0 ? m_fileSizeLimit : kMaxLibraryFileSize));
    if (!root || root->name() != QLatin1String(kRootName) || !root->findChild(QLatin1String(kVersionKey))) {
        *read = QFileInfo::exists(path) || QFileInfo(path).isSymLink() ? FileRead::SetAside : FileRead::Missing;
        setAsideDamagedFile(path);
        return nullptr;
    }
    const int version = root->childValue(QLatin1String(kVersionKey)).toInt();
    if (version != kFileVersion) {
        writeLog("[UI] History XML Version > %d", version);
        if (version > kFileVersion) {
            // A newer program wrote it: it stays for that program, and this one saves nothing there.
            m_protectedFile = path;
            writeLog("[UI] Library file %s is of a newer version; it is kept and not written over",
                path.toUtf8().constData());
            *read = FileRead::Kept;
        } else {
            setAsideDamagedFile(path);
            *read = FileRead::SetAside;
        }
        return nullptr;
    }
    *read = FileRead::Read;
    return root.release();
}

bool QHistoryManager::load(const QString &path, bool rememberPath)
{
    clear();
    if (rememberPath)
        m_path = path;
    if (!m_protectedFile.isEmpty() && absolute(m_protectedFile) == absolute(path))
        m_protectedFile.clear();

    FileRead read = FileRead::Missing;
    const ElementTree root(readFile(path, &read));
    if (!root) {
        // Saved later, this library's entries go onto whatever the file holds then.
        rememberAsStored(path);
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
    rememberAsStored(path);
    settleInterruptedRename(path);
    rebuildCategories();
    emit emitCategoryChange(m_categories);
    emit emitHistoryChange();
    return true;
}

void QHistoryManager::rememberAsStored(const QString &path)
{
    m_storedPath = absolute(path);
    m_stored.clear();
    m_removedPlaces.clear();
    QHash<QString, int> seen;
    for (const QHistoryChunk *chunk : m_chunks) {
        const QString path = keyOf(chunk);
        m_stored.insert(chunk, StoredEntry { placeOf(path, seen[path]++), path, chunk->storedForm() });
    }
}

QString QHistoryManager::placeOf(const QString &path, int before)
{
    return path + QChar(0) + QString::number(before);
}

QHistoryManager::Changes QHistoryManager::changesSinceStored() const
{
    Changes changes;
    changes.removed = m_removedPlaces;
    QSet<const QHistoryChunk *> listed;
    for (QHistoryChunk *chunk : m_chunks) {
        listed.insert(chunk);
        const auto stored = m_stored.constFind(chunk);
        if (stored == m_stored.constEnd()) {
            changes.added << chunk;
        } else if (stored->form != chunk->storedForm()) {
            changes.edited << chunk;
            changes.editedByPlace.insert(stored->place, chunk);
            if (keyOf(chunk) != stored->path)
                changes.renamedTo.insert(keyOf(chunk), chunk);
        }
    }
    // Entries taken out of the list without removeChunk.
    for (auto stored = m_stored.constBegin(); stored != m_stored.constEnd(); ++stored)
        if (!listed.contains(stored.key()))
            changes.removed.insert(stored->place);
    return changes;
}

QHistoryManager::StoredEntries QHistoryManager::storedEntries(const QList<QHistoryChunk *> &chunks)
{
    StoredEntries entries;
    for (QHistoryChunk *chunk : chunks)
        if (QXMLElement *element = chunk->toElement())
            entries << QSharedPointer<QXMLElement>(element, &QXMLElement::release);
    return entries;
}

QList<QHistoryChunk *> QHistoryManager::adoptSavedEntries(const StoredEntries &entries)
{
    QHash<QString, QHistoryChunk *> listed;
    for (QHistoryChunk *chunk : m_chunks)
        listed.insert(keyOf(chunk), chunk);
    QList<QHistoryChunk *> added;
    for (const QSharedPointer<QXMLElement> &element : entries) {
        QHistoryChunk *chunk = m_chunkFactory ? m_chunkFactory(element.data()) : new QHistoryChunk(element.data());
        QHistoryChunk *same = listed.value(keyOf(chunk));
        if (same) {
            same->readElement(element.data());
            delete chunk;
            chunk = same;
        } else {
            m_chunks.push_back(chunk);
            listed.insert(keyOf(chunk), chunk);
            added << chunk;
        }
        // An entry not yet saved by this manager is new to the file as well: it stays so. Another
        // writer's entry stands after the file's others.
        if (!m_storedPath.isEmpty() && (!same || m_stored.contains(same))) {
            int before = 0;
            for (const StoredEntry &stored : qAsConst(m_stored))
                before += stored.path == keyOf(chunk) && chunk != same ? 1 : 0;
            m_stored.insert(chunk,
                StoredEntry { same ? m_stored.value(same).place : placeOf(keyOf(chunk), before), keyOf(chunk),
                    chunk->storedForm() });
        }
    }
    if (entries.isEmpty())
        return added;
    rebuildCategories();
    emit emitCategoryChange(m_categories);
    if (!added.isEmpty())
        emit emitHistoryInCrease();
    emit emitHistoryChange();
    return added;
}

// A rename that a kill cut short: the file has one of the two names, and the entry that names
// either takes the one on disk. The note goes once the library says so; when neither name is
// on disk (a disk not mounted now), it stays for a later load.
void QHistoryManager::settleInterruptedRename(const QString &path)
{
    const QString notePath = renameNotePath(path);
    if (!QFileInfo::exists(notePath))
        return;
    // A rename of another copy may be on its way: it ends before the note is read.
    const HistoryFileLock lock(path);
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
    // Note, rename and save are one step for the other writers of the library file, so that none
    // settles the note as left by a kill while the rename is on its way.
    std::unique_ptr<HistoryFileLock> lock;
    if (!m_path.isEmpty())
        lock = std::make_unique<HistoryFileLock>(m_path);
    if (!beginRename(oldPath, newPath))
        return false;
    errno = 0;
    const bool moved = QFile::rename(oldPath, newPath);
    if (!moved && error)
        *error = errno;
    endRename(oldPath, newPath, moved);
    return moved;
}

bool QHistoryManager::beginRename(const QString &oldPath, const QString &newPath)
{
    // The library file is rewritten whole after the rename, which takes long for a long library:
    // the note, small and written first, tells the next load both names whatever a kill leaves.
    const QString notePath = m_path.isEmpty() ? QString() : renameNotePath(m_path);
    if (!notePath.isEmpty()) {
        const HistoryFileLock lock(m_path);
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
    return true;
}

void QHistoryManager::endRename(const QString &oldPath, const QString &newPath, bool moved)
{
    const QString notePath = m_path.isEmpty() ? QString() : renameNotePath(m_path);
    std::unique_ptr<HistoryFileLock> lock;
    if (!m_path.isEmpty())
        lock = std::make_unique<HistoryFileLock>(m_path);
    if (!moved) {
        if (!notePath.isEmpty())
            QFile::remove(notePath);
        return;
    }
    nxc::holdForKillAt("library-rename-file-renamed");
    for (QHistoryChunk *chunk : m_chunks)
        if (normalizedPath(chunk->filePath()) == oldPath)
            chunk->setValue(QStringLiteral("FilePath"), QNodeValue(newPath));
    // A library that did not save keeps the note, so that the next load settles it.
    if (!saveNow() || notePath.isEmpty())
        return;
    nxc::holdForKillAt("library-rename-library-saved");
    QFile::remove(notePath);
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
    const HistoryFileLock lock(path);
    nxc::holdForKillAt("library-file-locked");
    const bool saved = absolute(path) == m_storedPath ? writeChanges(path) : writeWhole(path);
    if (saved)
        rememberAsStored(path);
    return saved;
}

bool QHistoryManager::writeWhole(const QString &path)
{
    const ElementTree root(mergedRoot(nullptr, Changes()));
    return root && root->saveToFile(path);
}

bool QHistoryManager::writeChanges(const QString &path)
{
    const Changes changes = changesSinceStored();
    if (changes.isEmpty() && QFileInfo::exists(path))
        return true;
    FileRead read = FileRead::Missing;
    const ElementTree onDisk(readFile(path, &read));
    if (read == FileRead::Kept
        || (read == FileRead::SetAside && !m_protectedFile.isEmpty() && absolute(m_protectedFile) == absolute(path))) {
        writeLog("[UI] Library not saved: %s is kept as it is", path.toUtf8().constData());
        return false;
    }
    // The file as it is now, or this manager's entries alone where there is none to read.
    const ElementTree root(mergedRoot(onDisk.get(), changes));
    return root && root->saveToFile(path);
}

// The library file's new root: the entries on disk, in their order, with this manager's changes
// made: an entry it edited (or whose file it renamed) in its place, one it removed left out, one
// it added after them, or in the place of an entry of the same file. An entry it edited that
// another writer removed meanwhile stays removed. Without a file on disk, this manager's entries.
QXMLElement *QHistoryManager::mergedRoot(const QXMLElement *onDisk, const Changes &changes)
{
    ElementTree root(QXMLElement::create(QLatin1String(kRootName)));
    if (!root)
        return nullptr;
    root->addChild(QLatin1String(kVersionKey), QNodeValue(kFileVersion));
    QSet<const QHistoryChunk *> written;
    const auto writeOwn = [&root, &written](QHistoryChunk *chunk) {
        if (written.contains(chunk))
            return;
        written.insert(chunk);
        readUnreadableLength(*chunk);
        root->appendChild(chunk->toElement());
    };
    if (!onDisk) {
        for (QHistoryChunk *chunk : m_chunks)
            writeOwn(chunk);
        return root.release();
    }
    const QString itemName = QLatin1String(kItemName);
    const QString pathKey = QStringLiteral("FilePath");
    QHash<QString, int> seen;
    for (int i = 0, children = onDisk->childCount(); i < children; ++i) {
        const QXMLElement *item = onDisk->childAt(i);
        if (item->name() != itemName) {
            if (item->name() != QLatin1String(kVersionKey))
                root->appendChild(new QXMLElement(item));
            continue;
        }
        const QString path = normalizedPath(item->childValue(pathKey).toString());
        const QString place = placeOf(path, seen[path]++);
        QHistoryChunk *renamed = changes.renamedTo.value(path);
        if (QHistoryChunk *own = changes.editedByPlace.value(place)) {
            writeOwn(own);
        } else if (changes.removed.contains(place)) {
            continue;
        } else if (renamed) {
            // Another writer settled this manager's rename already: the entry stands once.
            writeOwn(renamed);
        } else {
            root->appendChild(fromDisk(item));
        }
    }
    for (QHistoryChunk *chunk : changes.edited)
        if (!written.contains(chunk))
            writeLog("[UI] The library entry of %s was removed by another window meanwhile; the change to it is "
                     "dropped",
                chunk->filePath().toUtf8().constData());
    for (QHistoryChunk *chunk : changes.added)
        writeOwn(chunk);
    return root.release();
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
    const auto stored = m_stored.find(chunk);
    if (stored != m_stored.end()) {
        m_removedPlaces.insert(stored->place);
        m_stored.erase(stored);
    }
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
    for (const StoredEntry &stored : qAsConst(m_stored))
        m_removedPlaces.insert(stored.place);
    m_stored.clear();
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
