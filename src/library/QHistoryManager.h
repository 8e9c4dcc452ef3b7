// The library in memory: an ordered list of entries read from and written to the library file
// "RecordHistory.xml", with the set of their categories.
//
// Several writers share the file: the copies of the program that run for one user (one per
// display), and in each the library writer's thread beside the library window. A save therefore
// writes this manager's own changes since it loaded or last saved (entries added, removed, edited,
// an entry's file renamed; entries known by their file's path) onto the file as it stands then,
// one writer at a time (HistoryFileLock): what another writer saved meanwhile stays in the file.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <functional>
#include <vector>

class QHistoryChunk;
class QXMLElement;

class QHistoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kFileVersion = 1;
    // Entries as the library file stores them, handed from the thread that saved them to a list on
    // another thread.
    using StoredEntries = QList<QSharedPointer<QXMLElement>>;
    static StoredEntries storedEntries(const QList<QHistoryChunk *> &chunks);

    explicit QHistoryManager(QObject *parent = nullptr);
    ~QHistoryManager() override;

    void setAutoSave(bool on);
    // The largest file load reads; a larger one is taken as damaged. The library's own limit until
    // set: a smaller file of the same form sets its own.
    void setFileSizeLimit(qint64 bytes) { m_fileSizeLimit = bytes; }
    // Makes the entries that load reads (a list that attaches objects to its entries gives a
    // class that frees them); plain QHistoryChunk without one.
    using ChunkFactory = std::function<QHistoryChunk *(const QXMLElement *)>;
    void setChunkFactory(ChunkFactory factory) { m_chunkFactory = std::move(factory); }
    // Writes the remembered file now (as every change does while auto-save is on).
    bool saveNow() { return save(m_path); }
    // Lists entries that another writer of this program saved in the file meanwhile, as saved
    // ones (not as changes of this manager); an entry of a file already listed takes the stored
    // values. The entries listed anew.
    QList<QHistoryChunk *> adoptSavedEntries(const StoredEntries &entries);
    std::vector<QHistoryChunk *> &chunks() { return m_chunks; }
    int count() const { return int(m_chunks.size()); }

    // Replaces the list with the file's entries. A file that does not load leaves an empty
    // library and is never lost: a damaged one is moved aside as ".bad", and one of a newer
    // version stays in place and is not written over by this manager.
    bool load(const QString &path, bool rememberPath);
    // Onto the file that load read (or this manager saved last) its changes since then, as the
    // class says; nothing is written when there are none. Any other file is written whole with
    // this manager's entries. An entry whose stored length is no length, this manager's or one in
    // the file, takes its file's length on the way (see QHistoryChunk::takeFileFigures).
    bool save(const QString &path);
    bool addChunk(QHistoryChunk *chunk, bool copy);
    // Renames an entry's file and the entry with it, so that a kill at any moment leaves the
    // entry naming the file as it is on disk: the rename is first noted beside the library file,
    // and a note left by a kill is settled by the next load. False, with the file and the entry
    // as they were, when the file could not be renamed; error then receives the system's errno.
    bool renameEntryFile(QHistoryChunk *chunk, const QString &newPath, int *error = nullptr);
    // The steps of renameEntryFile around a move of the file made elsewhere (within its folder's
    // bounded look, which may end after the window went on): the rename noted (false: it cannot be,
    // and the file is not to be moved), then what came of the move: a moved file's entries follow
    // it, the library is saved and the note goes.
    bool beginRename(const QString &oldPath, const QString &newPath);
    void endRename(const QString &oldPath, const QString &newPath, bool moved);
    // The library file this manager loaded or saved last; empty when none.
    const QString &libraryPath() const { return m_path; }
    // Settles, before anything else reads the library at path, a rename that a kill cut short:
    // the library file then names the file as it is on disk and the note is gone. Without a
    // note nothing is read.
    static void settleRenameAtStart(const QString &path);
    bool removeChunk(QHistoryChunk *chunk, bool deleteIt);
    void clear();

signals:
    void emitHistoryInCrease();
    void emitCategoryChange(const QSet<QString> &category);
    void emitHistoryChange();

private:
    // What this manager changed since the file was read or written. Entries of the file are known
    // by their place: their file's path and how many entries of that file come before them (one
    // file may stand in the library more than once).
    struct Changes {
        QHash<QString, QHistoryChunk *> editedByPlace;
        QHash<QString, QHistoryChunk *> renamedTo; // by their file's new path
        QList<QHistoryChunk *> edited;
        QList<QHistoryChunk *> added; // written after the file's entries, as every new entry is
        QSet<QString> removed; // places
        bool isEmpty() const { return edited.isEmpty() && added.isEmpty() && removed.isEmpty(); }
    };
    // An entry as the file holds it since it was read or written.
    struct StoredEntry {
        QString place;
        QString path;
        QString form;
    };
    static QString placeOf(const QString &path, int before);
    enum class FileRead { Read, Missing, SetAside, Kept };
    QXMLElement *readFile(const QString &path, FileRead *read);
    void rememberAsStored(const QString &path);
    Changes changesSinceStored() const;
    bool writeWhole(const QString &path);
    bool writeChanges(const QString &path);
    QXMLElement *mergedRoot(const QXMLElement *onDisk, const Changes &changes);
    void autoSave();
    void rebuildCategories();
    void setAsideDamagedFile(const QString &path);
    void settleInterruptedRename(const QString &path);

    QString m_path;
    bool m_autoSave = true;
    qint64 m_fileSizeLimit = 0; // 0: the library's own
    std::vector<QHistoryChunk *> m_chunks;
    QSet<QString> m_categories;
    ChunkFactory m_chunkFactory;
    // A library file that failed to load and stays where it is (a newer version, or a damaged
    // file that could not be moved aside): this manager never writes over it.
    QString m_protectedFile;
    // The file whose entries as stored are known (absolute path; empty: none), and those entries
    // by the entry that holds them; the places of the entries removed since.
    QString m_storedPath;
    QHash<const QHistoryChunk *, StoredEntry> m_stored;
    QSet<QString> m_removedPlaces;
};
