// The library in memory: an ordered list of entries read from and written to the library file
// "RecordHistory.xml", with the set of their categories.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class QHistoryChunk;
class QXMLElement;

class QHistoryManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kFileVersion = 1;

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
    std::vector<QHistoryChunk *> &chunks() { return m_chunks; }
    int count() const { return int(m_chunks.size()); }

    // Replaces the list with the file's entries. A file that does not load leaves an empty
    // library and is never lost: a damaged one is moved aside as ".bad", and one of a newer
    // version stays in place and is not written over by this manager.
    bool load(const QString &path, bool rememberPath);
    bool save(const QString &path);
    bool addChunk(QHistoryChunk *chunk, bool copy);
    // Renames an entry's file and the entry with it, so that a kill at any moment leaves the
    // entry naming the file as it is on disk: the rename is first noted beside the library file,
    // and a note left by a kill is settled by the next load. False, with the file and the entry
    // as they were, when the file could not be renamed; error then receives the system's errno.
    bool renameEntryFile(QHistoryChunk *chunk, const QString &newPath, int *error = nullptr);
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
};
