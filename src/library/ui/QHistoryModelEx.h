// The library list's models: the entries of the library manager as rows (QHistoryModelEx), their
// filter by media type and search text and their order by date, name or size
// (QHistorySortModelEx), and the entry that owns its attached edit settings (QHistoryChunkEx).
#pragma once

#include "library/QHistoryChunk.h"
#include "library/ui/QHistoryViewBases.h"

#include <QHash>
#include <vector>

class QVideoEditingSettings;

// A library entry that frees the edit settings attached to it.
class QHistoryChunkEx : public QHistoryChunk {
public:
    QHistoryChunkEx() = default;
    // The stored fields of other, without its attached object.
    explicit QHistoryChunkEx(const QHistoryChunk *other);
    // An entry of the library file; the manager's load makes these through its factory.
    explicit QHistoryChunkEx(const QXMLElement *element);
    ~QHistoryChunkEx() override;

    // The edit settings attached to an entry; null when it has none.
    static QVideoEditingSettings *editSettingsOf(const QHistoryChunk *chunk);
};

// The media type of an entry by its "MediaType" text.
enum class HistoryFileType : int { Unknown = 0, Video = 1, Audio = 2, Image = 3, All = 0xffff };
int mediaFileTypeFromText(const QString &mediaType);

class QHistoryModelEx : public QHistoryModel {
    Q_OBJECT
public:
    using Chunks = std::vector<QHistoryChunk *>;

    explicit QHistoryModelEx(QObject *parent = nullptr);

    // The rows are this vector as it is at each look (the manager's own list, not a copy).
    void setChunks(Chunks *chunks);
    Chunks *chunks() const { return m_chunks; }
    // The entry behind an index of this model; null when there is none.
    static QHistoryChunk *chunkOf(const QModelIndex &index);
    // The entry's file name as the rows show it (base name up to the first dot, the suffix),
    // kept per entry until its path changes.
    QString fileNameOf(const QHistoryChunk *chunk) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The user typed a new name into column 1; the entry itself is not changed here.
    void emitChangeName(const QModelIndex &index, const QString &text);

private:
    struct NameCache {
        QString path;
        QString name;
    };
    Chunks *m_chunks = nullptr;
    mutable QHash<const QHistoryChunk *, NameCache> m_names;
};

class QHistorySortModelEx : public QHistorySortModel {
    Q_OBJECT
public:
    using FileType = HistoryFileType;
    enum SortKey { ByCreateTime = 0, ByFileName = 1, ByFileSize = 2 };

    explicit QHistorySortModelEx(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    // Resets the rows (so the filter runs again) only when the type changes.
    void setFileType(int type);
    int fileType() const { return m_fileType; }
    // Stored for the next sort; nothing is resorted here.
    void setSortKey(int key);
    int sortKey() const { return m_sortKey; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The value an entry is ordered by under the current key, read once per sort.
    struct OrderKey {
        quint64 number = 0;
        QString text;
    };
    OrderKey orderKeyOf(const QHistoryChunk *chunk) const;
    void forgetOrderKeys() { m_orderKeys.clear(); }

    int m_fileType = int(FileType::All);
    int m_sortKey = ByCreateTime;
    mutable QHash<const QHistoryChunk *, OrderKey> m_orderKeys;
};
