/*
 * Presents a vector of library entries as table rows, then filters and sorts them through a proxy.
 * Each index carries its entry's pointer, so the proxy's filter and comparison reach the entry
 * without going through data(). Two caches keyed by entry address save repeated work: file names
 * in the source model, order values in the proxy. A reset clears both, and the proxy also drops
 * its values on inserts, removals, data changes and each sort. A new sort key takes effect only
 * when sort() runs afterwards.
 */
#include "library/ui/QHistoryModelEx.h"

#include "edit/QVideoEditingSettings.h"
#include "library/HistoryTexts.h"

namespace {
// Selectable, editable and enabled: the name cell is renamed in place.
constexpr Qt::ItemFlags kNameCellFlags = Qt::ItemFlags(35);
const QString kMediaType = QStringLiteral("MediaType");
const QString kFilePath = QStringLiteral("FilePath");

// The entry of an index of the library's table model, read straight from the index: the sort and
// the filter ask for it many times per row.
const QHistoryChunk *sourceChunk(const QModelIndex &index)
{
    // The internal pointer is an entry only in indexes made by QHistoryModelEx itself; an index of
    // another model, such as a proxy, must go through chunkOf.
    if (!index.isValid() || !qobject_cast<const QHistoryModelEx *>(index.model()))
        return QHistoryModelEx::chunkOf(index);
    // index() stored the pointer as IBaseChunk, so the void pointer has to return to that type
    // first; casting it straight to QHistoryChunk could give a wrong address.
    return static_cast<const QHistoryChunk *>(static_cast<IBaseChunk *>(index.internalPointer()));
}
} // namespace

QHistoryChunkEx::QHistoryChunkEx(const QHistoryChunk *other)
    : QHistoryChunk(other)
{
}

QHistoryChunkEx::QHistoryChunkEx(const QXMLElement *element)
    : QHistoryChunk(element)
{
}

QHistoryChunkEx::~QHistoryChunkEx()
{
    // The cast is unchecked, so whatever is attached to such an entry must be a
    // QVideoEditingSettings. It is detached before the delete, so the base destructor, which runs
    // later, finds no dangling pointer.
    auto *settings = static_cast<QVideoEditingSettings *>(attachedObject());
    setAttachedObject(nullptr);
    delete settings;
}

QVideoEditingSettings *QHistoryChunkEx::editSettingsOf(const QHistoryChunk *chunk)
{
    return chunk ? static_cast<QVideoEditingSettings *>(chunk->attachedObject()) : nullptr;
}

int mediaFileTypeFromText(const QString &mediaType)
{
    // The match is exact and case-sensitive: "Video" gives 1, while "video" or an empty text gives
    // Unknown, 0.
    if (mediaType == QLatin1String("Image"))
        return int(HistoryFileType::Image);
    if (mediaType == QLatin1String("Video"))
        return int(HistoryFileType::Video);
    if (mediaType == QLatin1String("Audio"))
        return int(HistoryFileType::Audio);
    return int(HistoryFileType::Unknown);
}

QHistoryModelEx::QHistoryModelEx(QObject *parent)
    : QHistoryModel(parent)
{
    // The names are keyed by address, and after a reset an address may belong to another entry.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_names.clear(); });
}

void QHistoryModelEx::setChunks(Chunks *chunks)
{
    // beginResetModel emits the signal that empties the name cache, while the old vector is still
    // in place. The vector is not owned here and must outlive its use by the model.
    beginResetModel();
    m_chunks = chunks;
    endResetModel();
}

QHistoryChunk *QHistoryModelEx::chunkOf(const QModelIndex &index)
{
    // Every index of this model carries its entry; proxies hand it on under the record role.
    return static_cast<QHistoryChunk *>(recordOfIndex(index));
}

QString QHistoryModelEx::fileNameOf(const QHistoryChunk *chunk) const
{
    // The lookup inserts a blank record for a new entry, which the test below then fills. An empty
    // name counts as not cached and is worked out again each time. The entry must not be null.
    NameCache &cached = m_names[chunk];
    const QString path = chunk->filePath();
    if (cached.path != path || cached.name.isEmpty()) {
        cached.path = path;
        cached.name = chunk->displayText(kFilePath, HistoryTextFileName);
    }
    return cached.name;
}

QModelIndex QHistoryModelEx::index(int row, int column, const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no rows. With three entries, rows 0 to 2 are
    // accepted and row 3 gives an invalid index.
    if (parent.isValid() || !m_chunks || row < 0 || row >= int(m_chunks->size()) || column < 0
        || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column, static_cast<IBaseChunk *>((*m_chunks)[size_t(row)]));
}

int QHistoryModelEx::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_chunks ? 0 : int(m_chunks->size());
}

QVariant QHistoryModelEx::data(const QModelIndex &index, int role) const
{
    const auto *chunk = index.isValid()
        ? static_cast<const QHistoryChunk *>(static_cast<IBaseChunk *>(index.internalPointer()))
        : nullptr;
    if (!chunk)
        return QHistoryModel::data(index, role);
    if (role == Qt::DisplayRole && index.column() == 1)
        return fileNameOf(chunk);
    if (role == Qt::UserRole && index.column() == 0)
        return chunk->isNewFile();
    // An empty value here keeps the base model's icon in column 0, and its check state in any
    // column, from being shown.
    if ((role == Qt::DecorationRole && index.column() == 0) || role == Qt::CheckStateRole)
        return QVariant();
    return QHistoryModel::data(index, role);
}

bool QHistoryModelEx::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only a write under Qt::DisplayRole is a rename request; others, the default Qt::EditRole
    // included, go to the base. True means the request was passed on: the row shows the old name
    // until the entry's path changes.
    if (index.isValid() && role == Qt::DisplayRole && index.column() == 1 && m_chunks) {
        emit emitChangeName(index, value.toString());
        return true;
    }
    return QHistoryModel::setData(index, value, role);
}

Qt::ItemFlags QHistoryModelEx::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return kNameCellFlags;
    return QHistoryModel::flags(index);
}

QHistorySortModelEx::QHistorySortModelEx(QObject *parent)
    : QHistorySortModel(parent)
{
}

void QHistorySortModelEx::setSourceModel(QAbstractItemModel *model)
{
    // This also removes the lambdas below, which have this object as their context; otherwise a
    // replaced model would go on clearing the keys.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    forgetOrderKeys();
    // The keys are read once per sort; any change of the rows makes them stale. The "about to"
    // signals come before the proxy re-sorts for the change.
    if (model) {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { forgetOrderKeys(); });
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { forgetOrderKeys(); });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { forgetOrderKeys(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { forgetOrderKeys(); });
    }
    // This stays last: slots run in the order they were connected, so on dataChanged, which has no
    // "about to" form, the keys are cleared before the proxy's own handler compares rows.
    QHistorySortModel::setSourceModel(model);
}

void QHistorySortModelEx::setFileType(int type)
{
    if (type == m_fileType)
        return;
    // The order keys can stay, since they depend on the entry and the sort key, not on the type
    // filter.
    beginResetModel();
    m_fileType = type;
    endResetModel();
}

void QHistorySortModelEx::setSortKey(int key)
{
    m_sortKey = key;
    // Kept keys would hold values of the previous kind, such as dates compared as sizes.
    forgetOrderKeys();
}

void QHistorySortModelEx::sort(int column, Qt::SortOrder order)
{
    forgetOrderKeys();
    QHistorySortModel::sort(column, order);
}

Qt::ItemFlags QHistorySortModelEx::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 1)
        return kNameCellFlags;
    return QSortFilterProxyModel::flags(index);
}

bool QHistorySortModelEx::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Any other type, All and Unknown included, skips the media test and leaves the decision to
    // the base filter. With Audio chosen, a "Video" entry is rejected at once, and an "Audio" one
    // must still pass the base filter.
    const bool byType = m_fileType == int(FileType::Video) || m_fileType == int(FileType::Audio)
        || m_fileType == int(FileType::Image);
    const QHistoryChunk *chunk = byType ? sourceChunk(sourceModel()->index(sourceRow, 0, sourceParent)) : nullptr;
    if (chunk) {
        const QString type = chunk->value(kMediaType).toString();
        if ((m_fileType == int(FileType::Video) && type != QLatin1String("Video"))
            || (m_fileType == int(FileType::Audio) && type != QLatin1String("Audio"))
            || (m_fileType == int(FileType::Image) && type != QLatin1String("Image")))
            return false;
    }
    return QHistorySortModel::filterAcceptsRow(sourceRow, sourceParent);
}

QHistorySortModelEx::OrderKey QHistorySortModelEx::orderKeyOf(const QHistoryChunk *chunk) const
{
    // The key is returned by value because a later insert may rehash the table, and lessThan holds
    // two keys at once.
    auto found = m_orderKeys.find(chunk);
    if (found != m_orderKeys.end())
        return *found;
    OrderKey key;
    switch (m_sortKey) {
    case ByCreateTime:
        // Seconds as an unsigned 32-bit time, as the dates are shown.
        key.number = quint32(chunk->value(QStringLiteral("CreateTime")).toULongLong());
        break;
    case ByFileName: {
        // Taking the name from the source model shares its cache and orders rows by the text they
        // show.
        const auto *model = qobject_cast<const QHistoryModelEx *>(sourceModel());
        key.text = model ? model->fileNameOf(chunk) : chunk->displayText(kFilePath, HistoryTextFileName);
        break;
    }
    default:
        key.number = chunk->value(QStringLiteral("FileSize")).toULongLong();
        break;
    }
    m_orderKeys.insert(chunk, key);
    return key;
}

bool QHistorySortModelEx::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QHistoryChunk *a = sourceChunk(left);
    const QHistoryChunk *b = sourceChunk(right);
    // Without both entries or a known sort key, the base comparison decides, so the default branch
    // of orderKeyOf is reached only for ByFileSize.
    if (!a || !b || m_sortKey < ByCreateTime || m_sortKey > ByFileSize)
        return QHistorySortModel::lessThan(left, right);
    // Names compare by character code, so "B" comes before "a".
    const OrderKey ka = orderKeyOf(a);
    const OrderKey kb = orderKeyOf(b);
    // Equal values are ordered by the entries' places in the library, the later entry as the
    // larger: the parts of a recording cut within one second (dated to the second) are entered in
    // the order they were recorded, and so are listed in it, whichever way the list runs.
    if (m_sortKey == ByFileName)
        return ka.text < kb.text || (ka.text == kb.text && left.row() < right.row());
    // For equal numbers in source rows 4 and 5, row 4 is less and row 5 is not; a row is never
    // less than itself, as sorting requires.
    return ka.number < kb.number || (ka.number == kb.number && left.row() < right.row());
}
