#include "library/ui/QHistoryListWgtEx.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/FolderLook.h"
#include "app/base/Log.h"
#include "edit/QVideoEditingSettings.h"
#include "library/EntryFileLook.h"
#include "library/HistoryFileFigures.h"
#include "library/HistoryFileLock.h"
#include "library/HistoryTexts.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryDelegateEx.h"
#include "library/ui/QTableViewEx.h"
#include "media/LVInfoManager.h"
#include "media/ui/QConvertProgressDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QCustomToolTip.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVMenu.h"
#include "ui/style/SkinFunctions.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QRegExp>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <unistd.h>

namespace {

const QString kFilePath = QStringLiteral("FilePath");
const QString kMediaType = QStringLiteral("MediaType");
const QString kIsNewFile = QStringLiteral("IsNewFile");
const QString kDuration = QStringLiteral("Duration");
// How long the tag button waits for the file's tags before it says its folder does not answer.
constexpr std::chrono::milliseconds kTagReadWait { 1500 };
// What a file name may not hold, as the rename refuses it (also "\").
const QRegExp kRefusedCharacters(QStringLiteral("[/:*\"<>|?]"), Qt::CaseSensitive);
// The fixed width of the "remove all" question.
constexpr int kRemoveAllWidth = 420;

bool isImage(const QHistoryChunk *chunk)
{
    return chunk->value(kMediaType).toString() == QLatin1String("Image");
}

QString productTitle()
{
    return CAppInfo::instance()->fullProductName();
}

// False when a file named name cannot be made in folder because the name, or the whole path, is
// longer than the folder's file system takes. The limits are in bytes of the file system's
// encoding, not in letters: 200 of "é" are 400 bytes.
bool nameFitsFolder(const QString &folder, const QString &name)
{
    const QByteArray encodedFolder = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    long nameMax = ::pathconf(encodedFolder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    long pathMax = ::pathconf(encodedFolder.constData(), _PC_PATH_MAX);
    if (pathMax <= 0)
        pathMax = PATH_MAX;
    const qsizetype nameBytes = QFile::encodeName(name).size();
    // The whole path with its separator and ending zero byte.
    const qsizetype separator = encodedFolder.endsWith('/') ? 0 : 1;
    const qsizetype pathBytes = encodedFolder.size() + separator + nameBytes + 1;
    return nameBytes <= nameMax && pathBytes <= pathMax;
}

} // namespace

QHistoryListWgtEx::QHistoryListWgtEx(QWidget *parent)
    : QLVWidget(parent)
    , m_model(nullptr)
{
    setObjectName(QStringLiteral("QHistoryListWgtEx"));
    resize(507, 340);
    m_labNothing = new QLabel(this);
    m_labNothing->setObjectName(QStringLiteral("m_labNothing"));
    m_labNothing->setGeometry(80, 300, 291, 31);
    m_labNothing->setAlignment(Qt::AlignCenter);
    m_historyView = new QTableViewEx(this);
    m_historyView->setObjectName(QStringLiteral("m_historyView"));
    m_historyView->setGeometry(40, 20, 421, 281);
    setWindowTitle(tr("Form"));

    setAttribute(Qt::WA_MouseTracking);
    styleDarkPanel(this);
    initEmptyLabel();
    createMenu();
    initView();
    connect(EntryFileLook::instance(), &EntryFileLook::folderAnswered, this, &QHistoryListWgtEx::lookAgain);
    loadLibrary();
}

QHistoryListWgtEx::~QHistoryListWgtEx()
{
    stopFileCheck();
    freeLegacyRecords();
    // The view and the sort model must not outlive the table model held by value.
    m_historyView->setModel(nullptr);
    delete m_convertDlg;
    delete m_sortModel;
    delete m_delegate;
    m_current = m_playing = nullptr;
    delete m_manager; // saves the library file
}

void QHistoryListWgtEx::initEmptyLabel()
{
    m_labNothing->setText(tr("Nothing here yet!"));
    setWidgetColor(m_labNothing, QPalette::WindowText, QColor(153, 153, 153));
    setWidgetFont(m_labNothing, 18);
}

void QHistoryListWgtEx::createMenu()
{
    m_menu = new QLVMenu(this);
    styleMenu(m_menu);
    m_actDelete = new QAction(tr("&Delete"), this);
    m_actDeleteAll = new QAction(tr("Delete All"), this);
    m_actPlay = new QAction(tr("Play"), this);
    m_actLocation = new QAction(tr("Open folder"), this);
    m_actRename = new QAction(tr("Rename"), this);
    m_actEdit = new QAction(tr("Edit"), this);
    m_menu->addAction(m_actLocation);
    m_menu->addAction(m_actRename);
    m_menu->addAction(m_actEdit);
    m_menu->addAction(m_actPlay);
    m_menu->addAction(m_actDelete);
    m_menu->addSeparator();
    m_menu->addAction(m_actDeleteAll);
    connect(m_actDelete, &QAction::triggered, this, &QHistoryListWgtEx::ActDeleteFile);
    connect(m_actDeleteAll, &QAction::triggered, this, &QHistoryListWgtEx::ActDeleteAll);
    connect(m_actPlay, &QAction::triggered, this, &QHistoryListWgtEx::ActPlayFile);
    connect(m_actLocation, &QAction::triggered, this, &QHistoryListWgtEx::OnActLocation);
    connect(m_actRename, &QAction::triggered, this, &QHistoryListWgtEx::OnActRename);
    connect(m_actEdit, &QAction::triggered, this, &QHistoryListWgtEx::OnActEdit);
}

void QHistoryListWgtEx::initView()
{
    m_manager = new QHistoryManager(this);
    m_manager->setAutoSave(true);
    // Entries read from the library file free their edit settings with them.
    m_manager->setChunkFactory([](const QXMLElement *element) { return new QHistoryChunkEx(element); });

    m_model.setHeaderLabels({ QString(), QString() });
    QFont font = m_model.font();
    font.setPixelSize(11);
    m_model.setFont(font);

    m_sortModel = new QHistorySortModelEx(m_historyView);
    m_sortModel->setSourceModel(&m_model);
    m_sortModel->setDynamicSortFilter(true);
    m_sortModel->setFilterKeyColumn(-1);
    m_sortModel->setRowBackgroundColors(kPaletteDark, kPaletteDark);
    m_sortModel->setHoverColors(QColor(40, 78, 76), QColor(33, 242, 215));
    m_sortModel->setRowTextColors(Qt::white, Qt::white);

    m_historyView->setModel(m_sortModel);
    m_historyView->setSortModel(m_sortModel);
    m_model.setChunks(&m_manager->chunks());

    connect(&m_model, &QHistoryModelEx::emitChangeName, this, &QHistoryListWgtEx::ItemNameChange);
    connect(this, &QHistoryListWgtEx::emitChangeNameFailureToolTip, this, &QHistoryListWgtEx::changeNameFailureToolTip,
        Qt::QueuedConnection);

    m_delegate = new QHistoryDelegateEx(m_historyView);
    m_delegate->setPlaceholderImage(resourcePath() + QStringLiteral("/image/history_dlg/item_icon.png"));
    m_delegate->setNewMarkImage(resourcePath() + QStringLiteral("/image/history_dlg/new_add.png"));
    m_delegate->setErrorImage(resourcePath() + QStringLiteral("/image/history_dlg/icon_error.png"));
    m_historyView->setItemDelegate(m_delegate);
    m_historyView->setStyleDelegate(m_delegate);
    m_delegate->setGridLineColor(QColor(68, 68, 68));
    m_delegate->setGridLineVisible(true);
    m_delegate->setSelectionColor(QColor(40, 78, 76));
    m_delegate->setSelectedTextColor(QColor(33, 242, 215));

    m_historyView->setToolTipEnabled(true);
    m_historyView->verticalHeader()->hide();
    m_historyView->horizontalHeader()->hide();
    // No frame on the panel's colour, as the style sheet "QTableView{border:none;background:...}"
    // would give, through the palette: a style sheet puts every cell of a long list through the
    // style-sheet style's rule look-ups when it paints.
    m_historyView->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_historyView->palette();
    palette.setColor(QPalette::Base, kPaletteDark);
    palette.setColor(QPalette::Window, kPaletteDark);
    m_historyView->setPalette(palette);
    m_historyView->setShowGrid(false);
    m_historyView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_historyView->setIconSize(QSize(QHistoryDelegateEx::kPictureWidth, QHistoryDelegateEx::kPictureHeight));
    m_historyView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_historyView->setColumnWidth(0, 80);
    m_historyView->setColumnWidth(1, 220);
    // The header already shows column 0 descending, so setting the indicator alone sorts nothing.
    m_historyView->sortByColumn(0, Qt::DescendingOrder);
    m_historyView->horizontalHeader()->setStretchLastSection(true);
    m_historyView->horizontalHeader()->setMinimumSectionSize(80);
    m_historyView->verticalHeader()->setDefaultSectionSize(66);

    auto *vertical = new QLVScrollBar(Qt::Vertical, m_historyView);
    styleScrollBar(vertical);
    vertical->setMinimumWidth(11);
    vertical->setMaximumWidth(11);
    m_historyView->setVerticalScrollBar(vertical);
    m_historyView->setHorizontalScrollBar(new QLVScrollBar(Qt::Horizontal, m_historyView));
    // The list never scrolls sideways: once the vertical bar takes its 11 pixels the two columns
    // are a pixel wider than the view, and a click on a row would bring its cell into view by
    // scrolling, cutting off the pictures and their marks. No bar, and no range to scroll in.
    m_historyView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *sideways = m_historyView->horizontalScrollBar();
    connect(sideways, &QAbstractSlider::rangeChanged, sideways, [sideways](int, int maximum) {
        if (maximum != 0)
            sideways->setRange(0, 0);
    });

    connect(m_historyView, &QAbstractItemView::entered, this, &QHistoryListWgtEx::showToolTip);
    connect(m_historyView, &QAbstractItemView::clicked, this, &QHistoryListWgtEx::ClickItemView);
    connect(m_historyView, &QAbstractItemView::doubleClicked, this, &QHistoryListWgtEx::doubleClickItemView);
    connect(m_historyView, &QWidget::customContextMenuRequested, this, &QHistoryListWgtEx::showTableMenu);
    connect(m_historyView, &QLVTableView::emitCurrentChanged, this, &QHistoryListWgtEx::OnCurrentIndexChanged);
    connect(m_historyView, &QTableViewEx::sigClickInvalidRect, this, &QHistoryListWgtEx::sigClickInvalidRect);
    // The keyboard acts as the mouse does: the row an arrow highlights opens in the player as a
    // click would open it, and Enter plays it as a double click does.
    connect(m_historyView, &QTableViewEx::sigKeyMovedToRow, this, &QHistoryListWgtEx::ClickItemView);
    connect(m_historyView, &QLVTableView::emitEnterSelect, this, &QHistoryListWgtEx::OnEnterSelect);
}

void QHistoryListWgtEx::relayout()
{
    m_historyView->setGeometry(0, 0, width(), height());
}

void QHistoryListWgtEx::paintEvent(QPaintEvent *)
{
    paintBackground();
    m_labNothing->move((width() - m_labNothing->width()) / 2, (height() - m_labNothing->height()) / 2);
}

QHistoryChunk *QHistoryListWgtEx::entryOfRow(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != m_sortModel)
        return nullptr;
    return QHistoryModelEx::chunkOf(m_sortModel->mapToSource(proxyIndex));
}

int QHistoryListWgtEx::rowOfEntry(const QHistoryChunk *chunk) const
{
    const auto &chunks = m_manager->chunks();
    const auto at = std::find(chunks.begin(), chunks.end(), chunk);
    return at == chunks.end() ? -1 : int(at - chunks.begin());
}

QModelIndex QHistoryListWgtEx::rowAtMenuPosition() const
{
    return m_historyView->indexAt(m_menuPos);
}

void QHistoryListWgtEx::updateEmptyState()
{
    m_historyView->setVisible(m_sortModel->rowCount() > 0);
}

bool QHistoryListWgtEx::isListEmpty() const
{
    return m_sortModel->rowCount() == 0;
}

bool QHistoryListWgtEx::hasEntries() const
{
    return m_manager->count() > 0;
}

QVideoEditingSettings *QHistoryListWgtEx::currentEditSettings() const
{
    return QHistoryChunkEx::editSettingsOf(entryOfRow(m_historyView->currentIndex()));
}

void QHistoryListWgtEx::currentFileInfo(QString &path, int &type, bool &supportsTags) const
{
    path.clear();
    type = 0;
    supportsTags = false;
    if (const QHistoryChunk *chunk = entryOfRow(m_historyView->currentIndex())) {
        path = chunk->filePath();
        type = mediaFileTypeFromText(chunk->value(kMediaType).toString());
    }
}

int QHistoryListWgtEx::currentFileType() const
{
    const QHistoryChunk *chunk = entryOfRow(m_historyView->currentIndex());
    return chunk ? mediaFileTypeFromText(chunk->value(kMediaType).toString()) : 0;
}

bool QHistoryListWgtEx::selectFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (int row = 0, rows = m_sortModel->rowCount(); row < rows; ++row) {
        const QModelIndex index = m_sortModel->index(row, 0);
        const QHistoryChunk *chunk = entryOfRow(index);
        // File names are case-sensitive here: only the same path is the same file.
        if (chunk && chunk->filePath() == path) {
            const QScopedValueRollback<bool> byProgram(m_selectingByProgram, true);
            m_historyView->setCurrentIndex(index);
            ClickItemView(index);
            m_historyView->scrollTo(index, QAbstractItemView::EnsureVisible);
            return true;
        }
    }
    return false;
}

void QHistoryListWgtEx::selectRow(int row)
{
    if (m_sortModel->rowCount() == 0)
        return;
    const QModelIndex index = m_sortModel->index(row, 0);
    const QScopedValueRollback<bool> byProgram(m_selectingByProgram, true);
    m_historyView->setCurrentIndex(index);
    ClickItemView(index);
    m_historyView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void QHistoryListWgtEx::sortBy(int key, bool ascending)
{
    const QHistoryChunk *current = entryOfRow(m_historyView->currentIndex());
    const QString path = current ? current->filePath() : QString();
    m_sortModel->setSortKey(key);
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_historyView->horizontalHeader()->setSortIndicator(1, order);
    m_sortModel->sort(1, order);
    m_model.refreshAll();
    selectFile(path);
}

void QHistoryListWgtEx::OnSearchString(const QString &text)
{
    m_sortModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The new filter runs over the rows by itself; a reset of the table model on top would sort
    // every row again and lose the selection at each keystroke.
    m_sortModel->setCustomFilterFixedString(text);
    updateEmptyState();
    reselectPlayingRow();
}

void QHistoryListWgtEx::reselectPlayingRow()
{
    if (!m_playing || m_historyView->selectionModel()->hasSelection())
        return;
    for (int row = 0, rows = m_sortModel->rowCount(); row < rows; ++row) {
        const QModelIndex index = m_sortModel->index(row, 0);
        if (entryOfRow(index) != m_playing)
            continue;
        const QScopedValueRollback<bool> byProgram(m_selectingByProgram, true);
        m_historyView->setCurrentIndex(index);
        m_current = m_playing;
        const bool single = m_historyView->selectionModel()->selectedRows(1).size() == 1;
        emit emitCurrentItemChanged(single, mediaFileTypeFromText(m_playing->value(kMediaType).toString()), false);
        return;
    }
}

bool QHistoryListWgtEx::showFileType(int type)
{
    m_sortModel->setFileType(type);
    updateEmptyState();
    if (m_current) {
        for (int row = 0, rows = m_sortModel->rowCount(); row < rows; ++row) {
            const QModelIndex index = m_sortModel->index(row, 0);
            if (entryOfRow(index) == m_current) {
                // The filter took the row away for a moment: finding it again opens nothing.
                const QScopedValueRollback<bool> byProgram(m_selectingByProgram, true);
                m_historyView->setCurrentIndex(index);
                m_historyView->scrollTo(index, QAbstractItemView::EnsureVisible);
                break;
            }
        }
    }
    return m_historyView->currentIndex().isValid();
}

void QHistoryListWgtEx::makePlaying(QHistoryChunk *chunk)
{
    if (m_playing)
        m_playing->setPlaying(false);
    chunk->setPlaying(true);
    m_playing = chunk;
    m_current = chunk;
}

void QHistoryListWgtEx::ClickItemView(const QModelIndex &index)
{
    QHistoryChunk *chunk = entryOfRow(index);
    if (!chunk)
        return;
    QHistoryChunk *previous = m_playing;
    makePlaying(chunk);
    const bool single = m_historyView->selectionModel()->selectedRows(1).size() == 1;
    emit emitCurrentItemChanged(single, mediaFileTypeFromText(chunk->value(kMediaType).toString()), false);
    if (chunk == previous)
        return;
    // A folder that does not answer leaves the row as the library file holds it.
    const std::optional<HistoryFileStamp> looked = EntryFileLook::instance()->stampWithin(chunk->filePath());
    const bool exists = !looked || looked->exists;
    if (looked)
        chunk->setHighlighted(!exists);
    emit emitPlayFile(chunk->filePath(), isImage(chunk), false, 0);
    emit emitEditSettings(QHistoryChunkEx::editSettingsOf(chunk));
    // Only a row the user picked is asked about. A row the program opens (the first row when the
    // window opens, the row of a file named to it) is chosen before the window shows: a question
    // then would stand alone on the screen and hold the window back until answered.
    if (exists || m_selectingByProgram || !askRemoveMissing())
        return;
    forgetEntry(chunk);
    m_manager->removeChunk(chunk, true);
    m_model.refreshAll();
    updateEmptyState();
}

void QHistoryListWgtEx::lookAgain(const QString &folder)
{
    if (!m_unlookedFiles.isEmpty()) {
        const QVector<ChangedFile> changed = checkEntryFiles(folder);
        m_model.refreshAll();
        if (!changed.isEmpty())
            readChangedFiles(changed);
        // The row shown is shown again from its file, as it is now.
        if (m_playing && EntryFileLook::answers(m_playing->filePath())
            && QFileInfo(m_playing->filePath()).absolutePath() == folder)
            emit emitPlayFile(m_playing->filePath(), isImage(m_playing), false, 0);
    }
    readTagsOfAnsweringFolders();
}

bool QHistoryListWgtEx::askRemoveMissing()
{
    QLVMessageBox box(parentWidget() ? parentWidget() : this);
    box.setTitle(productTitle());
    box.setText(tr("This file might have been renamed, moved, or deleted.Do you\nwant to remove it?"));
    box.addButton(tr("Remove"), 1, false);
    box.setIconType(QLVMessageBox::WarningIcon);
    return box.exec() == 1;
}

void QHistoryListWgtEx::forgetEntry(QHistoryChunk *chunk)
{
    if (m_playing == chunk) {
        chunk->setPlaying(false);
        m_playing = nullptr;
        // The edit settings the player's bar works on go with the entry.
        emit emitEditSettings(nullptr);
    }
    if (m_current == chunk) {
        m_current = nullptr;
        emit emitClosePlayFile(false);
        emit emitCancelSelect();
    }
}

void QHistoryListWgtEx::doubleClickItemView(const QModelIndex &index)
{
    QHistoryChunk *chunk = entryOfRow(index);
    if (!chunk)
        return;
    makePlaying(chunk);
    if (chunk->isNewFile())
        chunk->setValue(kIsNewFile, QNodeValue(false));
    emit emitPlayFile(chunk->filePath(), isImage(chunk), true, 0);
    emit emitEditSettings(QHistoryChunkEx::editSettingsOf(chunk));
}

void QHistoryListWgtEx::OnCurrentIndexChanged(const QModelIndex &index)
{
    QHistoryChunk *chunk = entryOfRow(index);
    if (!chunk) {
        emit emitCancelSelect();
        return;
    }
    // The newest file, often a screenshot just saved, is the row the window opens on: it keeps
    // its mark until the user picks it.
    if (chunk->isNewFile() && !m_selectingByProgram)
        chunk->setValue(kIsNewFile, QNodeValue(false));
}

void QHistoryListWgtEx::OnEnterSelect()
{
    doubleClickItemView(m_historyView->currentIndex());
}

void QHistoryListWgtEx::showTableMenu(const QPoint &pos)
{
    m_menuPos = pos;
    const bool single = m_historyView->selectionModel()->selectedRows(1).size() == 1;
    m_actDelete->setEnabled(m_historyView->indexAt(pos).isValid());
    for (QAction *action : { m_actPlay, m_actLocation, m_actRename, m_actEdit })
        action->setEnabled(single);
    // A file that is gone has nothing to trim or draw on.
    const QHistoryChunk *chunk = entryOfRow(m_historyView->indexAt(pos));
    if (chunk) {
        const std::optional<HistoryFileStamp> looked = EntryFileLook::instance()->stampWithin(chunk->filePath());
        if (!looked || !looked->exists)
            m_actEdit->setEnabled(false);
    }
    m_actDeleteAll->setEnabled(true);
    m_menu->popup(m_historyView->viewport()->mapToGlobal(pos));
}

void QHistoryListWgtEx::showToolTip(const QModelIndex &) { }

void QHistoryListWgtEx::ActPlayFile()
{
    doubleClickItemView(rowAtMenuPosition());
}

void QHistoryListWgtEx::OnActRename()
{
    OnChangeName(rowAtMenuPosition());
}

void QHistoryListWgtEx::OnActLocation()
{
    sraechItem(rowAtMenuPosition());
}

void QHistoryListWgtEx::OnActEdit()
{
    const QModelIndex index = rowAtMenuPosition();
    QHistoryChunk *chunk = entryOfRow(index);
    if (!chunk)
        return;
    if (chunk != m_current) {
        qDebug() << "OnActEdit()    ClickItemView";
        ClickItemView(index);
    }
    if (isImage(chunk))
        emit emitEditImage();
    else
        emit emitEdit();
}

void QHistoryListWgtEx::OnChangeName(const QModelIndex &index)
{
    if (index.isValid())
        m_historyView->edit(index.sibling(index.row(), 1));
}

void QHistoryListWgtEx::sraechItem(const QModelIndex &index)
{
    if (!index.isValid()) {
        writeLog("[UI] SortIndex is invalid.");
        return;
    }
    const QModelIndex source = m_sortModel->mapToSource(index);
    if (!source.isValid()) {
        writeLog("[UI] SourceIndex is invalid.");
        return;
    }
    const QHistoryChunk *chunk = QHistoryModelEx::chunkOf(source);
    if (!chunk) {
        writeLog("[UI] SourceIndex chunk is null.");
        return;
    }
    showFileInExplorer(chunk->filePath().toUtf8());
}

void QHistoryListWgtEx::OnLocateCurrentItem()
{
    const QModelIndexList rows = m_historyView->selectionModel()->selectedRows(1);
    if (rows.isEmpty()) {
        writeLog("[UI] no selected item.");
        return;
    }
    sraechItem(rows.first());
}

int QHistoryListWgtEx::askRemove(const QString &text, bool *deleteFiles, int width, int height)
{
    QAskTipDlg box(parentWidget() ? parentWidget() : this);
    box.setTitle(productTitle());
    box.setText(text);
    box.setIconType(QLVMessageBox::HelpIcon);
    box.addButton(tr("OK"), 1, true);
    box.addButton(tr("Cancel"), 0, false);
    box.setCheckBoxText(tr("Delete local file(s) as well"));
    box.setDontAskResult(deleteFiles);
    if (width > 0)
        box.setFixedWidth(width);
    if (height > 0)
        box.setFixedHeight(height);
    return box.exec();
}

void QHistoryListWgtEx::ActDeleteFile()
{
    const QModelIndexList rows = m_historyView->selectionModel()->selectedRows(1);
    if (rows.isEmpty())
        return;
    bool deleteFiles = false;
    if (askRemove(tr("Are you sure to remove the selected file(s) from the list?"), &deleteFiles, 0, 0) != 1)
        return;
    removeRows(rows, deleteFiles);
}

void QHistoryListWgtEx::ActDeleteAll()
{
    const int rowCount = m_sortModel->rowCount();
    if (rowCount == 0)
        return;
    bool deleteFiles = false;
    if (askRemove(tr("Are you sure to remove all files from the list?"), &deleteFiles, kRemoveAllWidth, 0) != 1)
        return;
    QModelIndexList rows;
    for (int row = 0; row < rowCount; ++row)
        rows.append(m_sortModel->index(row, 1));
    removeRows(rows, deleteFiles);
}

void QHistoryListWgtEx::removeRows(const QModelIndexList &rows, bool deleteFiles)
{
    QList<QHistoryChunk *> chunks;
    for (const QModelIndex &row : rows)
        if (QHistoryChunk *chunk = entryOfRow(row))
            chunks.append(chunk);
    // Files first: an entry whose file stays (its folder silent, a refusal) stays listed.
    if (deleteFiles) {
        QStringList paths;
        for (const QHistoryChunk *chunk : chunks)
            paths.append(chunk->filePath());
        const QStringList kept = deleteFilesWithin(paths);
        chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                         [&kept](const QHistoryChunk *chunk) { return kept.contains(chunk->filePath()); }),
            chunks.end());
    }
    for (QHistoryChunk *chunk : chunks)
        forgetEntry(chunk);
    // One save for the whole removal rather than one per entry.
    m_manager->setAutoSave(false);
    for (QHistoryChunk *chunk : chunks)
        m_manager->removeChunk(chunk, true);
    m_manager->setAutoSave(true);
    m_manager->saveNow();
    m_model.refreshAll();
    updateEmptyState();
}

void QHistoryListWgtEx::disposeFile(const QStringList &pathList, int type)
{
    if (type == 2)
        deleteFilesWithin(pathList);
}

QStringList QHistoryListWgtEx::deleteFilesWithin(const QStringList &paths)
{
    QStringList kept;
    QStringList late;
    for (const QString &path : paths) {
        // Looked at and deleted on the folder's look; a file already gone is what was asked.
        const auto deleted = std::make_shared<bool>(false);
        const auto why = std::make_shared<QString>();
        const EntryFileLook::Act act = EntryFileLook::instance()->actWithin(
            path,
            [path, deleted, why] {
                QFile file(path);
                *deleted = !file.exists() || file.remove();
                if (!*deleted)
                    *why = file.errorString();
            },
            this, [this, path, deleted, why] { showLateDelete(path, *deleted, *why); });
        if (act == EntryFileLook::Act::Late) {
            late.append(QDir::toNativeSeparators(path));
        } else if (act == EntryFileLook::Act::NotRun || !*deleted) {
            writeLog("[UI] Could not delete %s: %s", path.toUtf8().constData(),
                act == EntryFileLook::Act::NotRun ? "its folder does not answer" : why->toUtf8().constData());
            kept.append(path);
        }
    }
    QString text;
    if (!kept.isEmpty()) {
        QStringList shown;
        for (const QString &path : kept)
            shown.append(QDir::toNativeSeparators(path));
        text = tr("These files were not deleted, as their folder does not answer or refused; they stay as they "
                  "were:\n%1")
                   .arg(shown.join(QLatin1Char('\n')));
    }
    if (!late.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n"))
            + tr("The folder of these files does not answer; they are deleted once it answers:\n%1")
                  .arg(late.join(QLatin1Char('\n')));
    if (!text.isEmpty())
        QLVMessageBox::exec(parentWidget() ? parentWidget() : this, text, productTitle(), QLVMessageBox::WarningIcon,
            QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
    return kept;
}

void QHistoryListWgtEx::showLateDelete(const QString &path, bool deleted, const QString &why)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (deleted) {
        writeLog("[UI] Deleted %s once its folder answered", path.toUtf8().constData());
        QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
            tr("The folder answers again: %1 is deleted.").arg(shown), productTitle(), QLVMessageBox::SuccessIcon,
            QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        return;
    }
    writeLog(
        "[UI] Could not delete %s once its folder answered: %s", path.toUtf8().constData(), why.toUtf8().constData());
    QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
        tr("The folder answers again, but %1 could not be deleted: %2").arg(shown, why), productTitle(),
        QLVMessageBox::ErrorIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

void QHistoryListWgtEx::ItemNameChange(const QModelIndex &index, const QString &newName)
{
    if (newName.contains(kRefusedCharacters) || newName.contains(QLatin1Char('\\'))) {
        emit emitChangeNameFailureToolTip(m_historyView->cellCenterGlobal(index), NameHasSpecialCharacters);
        return;
    }
    // "." or ".." before the extension would give a hidden file whose shown name is only its
    // extension.
    if (!newName.isEmpty() && newName.count(QLatin1Char('.')) == newName.size()) {
        writeLog("[UI] Rename to \"%s\" refused: a name of only dots", newName.toUtf8().constData());
        emit emitChangeNameFailureToolTip(m_historyView->cellCenterGlobal(index), NameIsOnlyDots);
        return;
    }
    QHistoryChunk *chunk = QHistoryModelEx::chunkOf(index);
    if (!chunk)
        return;
    if (chunk == m_current) {
        emit emitClosePlayFile(true);
        const QString path = renameEntryFile(index, newName);
        emit emitPlayFile(path, isImage(chunk), false, m_playTime);
        return;
    }
    renameEntryFile(index, newName);
}

QString QHistoryListWgtEx::renameEntryFile(const QModelIndex &index, const QString &newName)
{
    QHistoryChunk *chunk = QHistoryModelEx::chunkOf(index);
    if (!chunk)
        return QString();
    const QString listedPath = chunk->filePath();
    const QString oldPath = normalizedPath(listedPath);
    const int slash = oldPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = oldPath.left(slash + 1);
    const QString oldName = oldPath.mid(slash + 1);
    // The real suffix goes back on (none for a name without a dot); an empty name changes nothing.
    const int dot = oldName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : oldName.mid(dot);
    if (newName.trimmed().isEmpty())
        return oldPath;
    const QString newPath = folder + newName + suffix;
    if (newPath == oldPath)
        return oldPath;
    if (!m_manager->beginRename(oldPath, newPath)) {
        emit emitChangeNameFailureToolTip(m_historyView->cellCenterGlobal(index), RenameFailed);
        return oldPath;
    }
    // Note, rename and save are one step for the other writers of the library file while the
    // folder answers; a rename that ends late takes the lock again for its save.
    std::optional<HistoryFileLock> lock;
    if (!m_manager->libraryPath().isEmpty())
        lock.emplace(m_manager->libraryPath());
    // Looked at and moved on the folder's look, whole: the file has either name, never neither.
    const auto moved = std::make_shared<int>(RenameFailed);
    const EntryFileLook::Act act = EntryFileLook::instance()->actWithin(
        oldPath,
        [oldPath, newPath, folder, name = newName + suffix, moved] {
            *moved = movedFile(oldPath, newPath, folder, name);
        },
        this,
        [this, oldPath, newPath, listedPath, moved] { endEntryRename(oldPath, newPath, listedPath, *moved, true); });
    switch (act) {
    case EntryFileLook::Act::Done:
        return endEntryRename(oldPath, newPath, listedPath, *moved, false);
    case EntryFileLook::Act::Late:
        emit emitChangeNameFailureToolTip(m_historyView->cellCenterGlobal(index), RenamedOnceFolderAnswers);
        return oldPath;
    case EntryFileLook::Act::NotRun:
        m_manager->endRename(oldPath, newPath, false);
        emit emitChangeNameFailureToolTip(m_historyView->cellCenterGlobal(index), FolderDoesNotAnswer);
        return oldPath;
    }
    return oldPath;
}

int QHistoryListWgtEx::movedFile(
    const QString &oldPath, const QString &newPath, const QString &folder, const QString &name)
{
    // A file that is gone cannot take a new name; the user is told so, not that it is in use.
    if (!QFileInfo::exists(oldPath)) {
        writeLog("[UI] Could not rename %s: the file is gone", oldPath.toUtf8().constData());
        return FileIsMissing;
    }
    if (!nameFitsFolder(folder, name)) {
        writeLog("[UI] Could not rename %s to %s: %s", oldPath.toUtf8().constData(), newPath.toUtf8().constData(),
            qt_error_string(ENAMETOOLONG).toUtf8().constData());
        return NameIsTooLong;
    }
    if (QFile::exists(newPath))
        return NameIsDuplicated;
    errno = 0;
    if (QFile::rename(oldPath, newPath))
        return Renamed;
    const int error = errno;
    writeLog("[UI] Could not rename %s to %s: %s", oldPath.toUtf8().constData(), newPath.toUtf8().constData(),
        error ? qt_error_string(error).toUtf8().constData() : "unknown error");
    // A file system whose limit the folder does not tell refuses the name only here.
    return error == ENAMETOOLONG ? NameIsTooLong : RenameFailed;
}

QString QHistoryListWgtEx::endEntryRename(
    const QString &oldPath, const QString &newPath, const QString &listedPath, int moved, bool late)
{
    // The library follows the file at once; a kill on the way is settled at the next start.
    m_manager->endRename(oldPath, newPath, moved == Renamed);
    const auto &chunks = m_manager->chunks();
    const auto entry = std::find_if(chunks.begin(), chunks.end(), [&](const QHistoryChunk *chunk) {
        return normalizedPath(chunk->filePath()) == (moved == Renamed ? newPath : oldPath);
    });
    const int row = entry == chunks.end() ? -1 : rowOfEntry(*entry);
    if (moved != Renamed || late) {
        const QPoint place
            = row < 0 ? mapToGlobal(rect().center()) : m_historyView->cellCenterGlobal(m_model.index(row, 1));
        emit emitChangeNameFailureToolTip(place, moved);
    }
    if (moved != Renamed)
        return oldPath;
    // Tags still to be read are read under the new name.
    if (m_unreadTags.remove(listedPath)) {
        m_unreadTags.insert(newPath);
        readTagsOfAnsweringFolders();
    }
    if (row >= 0)
        m_model.updateRow(row);
    return newPath;
}

bool QHistoryListWgtEx::takeFileFigures(QHistoryChunk *chunk, const HistoryFileFigures &figures)
{
    if (!chunk->takeFileFigures(figures))
        return false;
    const int row = rowOfEntry(chunk);
    if (row >= 0)
        m_model.updateRow(row);
    return true;
}

// The player has read the length of the playing entry's file. A file changed since the list
// opened (or an entry that holds another length, such as the time a recording counted) is read
// again at once, by the same rule as every other entry, so that the row shows what the player
// shows; a file that is not the one listed gets its new thumbnail from the reading thread.
void QHistoryListWgtEx::OnMediaDuration(qint64 duration)
{
    if (!m_playing || duration <= 0)
        return;
    // A folder silent since the player opened the file leaves the row as it is until it answers.
    const std::optional<HistoryFileStamp> stamp = EntryFileLook::instance()->stampWithin(m_playing->filePath());
    if (!stamp)
        return;
    const QHistoryChunk::FileCheck check = m_playing->checkFile(*stamp);
    const bool fileChanged = check == QHistoryChunk::FileCheck::Changed;
    if (!fileChanged && check != QHistoryChunk::FileCheck::LengthUnreadable
        && m_playing->value(kDuration).toULongLong() == quint64(duration))
        return;
    // The figures are taken here; a file with a picture only has its thumbnail made, at once, not
    // after the files of the opening check.
    ChangedFile file = changedFileOf(m_playing, true);
    file.figuresTaken = fileChanged && file.getsThumbnail();
    const std::optional<HistoryFileFigures> read = folderlook::within<HistoryFileFigures>(
        folderlook::folderOf(file.path), [file] { return HistoryFileFigures::of(file.path, file.mediaType); },
        EntryFileLook::kWait);
    if (!read)
        return;
    const HistoryFileFigures &figures = *read;
    if (file.figuresTaken) {
        m_thumbnailsDue.insert(file.path, figures.stamp);
        noteThumbnailsDue();
    }
    if (takeFileFigures(m_playing, figures))
        m_manager->saveNow();
    if (file.figuresTaken)
        remakePlayedThumbnail(file);
    else if (fileChanged)
        readChangedFiles({ file });
}

void QHistoryListWgtEx::changeNameFailureToolTip(const QPoint &point, int reason)
{
    QString text;
    switch (reason) {
    case NameHasSpecialCharacters:
        text = tr("Edit failed. The file name contains special characters.");
        break;
    case NameIsDuplicated:
        text = tr("Edit failed. The file name is duplicated.");
        break;
    case RenameFailed:
        text = tr("Edit failed. The file may be opened in other application.");
        break;
    case FileIsMissing:
        text = tr("Edit failed. The file has been moved or deleted.");
        break;
    case NameIsOnlyDots:
        text = tr("Edit failed. The file name cannot be only dots.");
        break;
    case NameIsTooLong:
        text = tr("Edit failed. The file name is too long.");
        break;
    case FolderDoesNotAnswer:
        text = tr("Edit failed. The file's folder does not answer.");
        break;
    case RenamedOnceFolderAnswers:
        text = tr("The file's folder does not answer: it takes the new name once it answers.");
        break;
    case Renamed:
        text = tr("The file's folder answers again: the file has its new name.");
        break;
    default:
        return;
    }
    QCustomToolTip::showTip(parentWidget() ? parentWidget() : this, point, text,
        resourcePath() + QStringLiteral("/image/common/rect.png"), 280, 30);
}

void QHistoryListWgtEx::OnSetCurrentPlayTime(qint64 nPlayTime)
{
    m_playTime = nPlayTime;
}

void QHistoryListWgtEx::OnShowCurrentItemID3Tag() { }

bool QHistoryListWgtEx::tagsCanBeEdited(const QHistoryChunk *chunk)
{
    if (!chunk)
        return true;
    // The tags are read again as the file holds them now: another program may have changed them
    // since the library read them, and the save writes back every kind the form shows.
    const QString path = chunk->filePath();
    std::optional<VEAudioTagInfo> tags;
    if (!m_unreadTags.contains(path) && EntryFileLook::answers(path))
        tags = folderlook::within<VEAudioTagInfo>(
            folderlook::folderOf(path), [path] { return readAudioTags(path); }, kTagReadWait);
    if (!tags) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        writeLog("[UI] The tags of %s are not offered: they are not read, its folder did not answer",
            path.toUtf8().constData());
        QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
            tr("The tags of this file cannot be edited yet: its folder %1 does not answer. They can be once it "
               "answers and they have been read.")
                .arg(folder),
            productTitle(), QLVMessageBox::WarningIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        return false;
    }
    // A file that could not be read (gone, damaged) keeps what was read before: its save fails, or
    // writes only the kinds read then.
    if (tags->known)
        if (QVideoEditingSettings *settings = QHistoryChunkEx::editSettingsOf(chunk))
            settings->setAudioTagInfo(*tags);
    return true;
}

void QHistoryListWgtEx::saveAudioTags()
{
    if (m_playing)
        writeEntryAudioTags(m_playing);
}

void QHistoryListWgtEx::writeEntryAudioTags(QHistoryChunk *chunk)
{
    const QVideoEditingSettings *settings = QHistoryChunkEx::editSettingsOf(chunk);
    if (!settings)
        return;
    VEAudioTagInfo tags;
    settings->getAudioTagInfo(tags);
    const QString path = chunk->filePath();
    const QString mediaType = chunk->value(kMediaType).toString();
    // The tag writer replaces the file in one rename once every tag is written: a save whose folder
    // falls silent on the way is whole once it answers, or not made at all.
    const auto written = std::make_shared<WrittenTags>();
    const EntryFileLook::Act act = EntryFileLook::instance()->actWithin(
        path,
        [path, mediaType, tags, written] {
            LVInfoManager writer;
            written->saved = writer.writeAudioTags(path, tags);
            if (written->saved)
                written->figures = HistoryFileFigures::of(path, mediaType);
        },
        this, [this, path, written] { takeWrittenTags(path, *written, true); });
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    switch (act) {
    case EntryFileLook::Act::Done:
        takeWrittenTags(path, *written, false);
        return;
    case EntryFileLook::Act::Late:
        writeLog("[UI] The tags of %s are written once its folder answers", path.toUtf8().constData());
        QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
            tr("The folder %1 does not answer. The new tags are written into the file once it answers, or not at "
               "all; you will be told which.")
                .arg(folder),
            productTitle(), QLVMessageBox::WarningIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        return;
    case EntryFileLook::Act::NotRun:
        writeLog("[UI] The tags of %s were not written: its folder does not answer", path.toUtf8().constData());
        QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
            tr("The tags were not saved: the folder %1 does not answer. The file is as it was; save them again once "
               "the folder answers.")
                .arg(folder),
            productTitle(), QLVMessageBox::WarningIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        return;
    }
}

void QHistoryListWgtEx::takeWrittenTags(const QString &path, const WrittenTags &written, bool late)
{
    if (written.saved) {
        // The tags change the file's size: the row and the library file show the new one.
        const auto &chunks = m_manager->chunks();
        const auto chunk = std::find_if(
            chunks.begin(), chunks.end(), [&path](const QHistoryChunk *entry) { return entry->filePath() == path; });
        if (chunk != chunks.end() && takeFileFigures(*chunk, written.figures))
            m_manager->saveNow();
        if (late)
            QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
                tr("The folder %1 answers again: the new tags are saved in the file.")
                    .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                productTitle(), QLVMessageBox::SuccessIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        return;
    }
    writeLog("[UI] Could not write the tags of %s", path.toUtf8().constData());
    QLVMessageBox::exec(parentWidget() ? parentWidget() : this, tr("Failed to set audio tag into the file!"),
        productTitle(), QLVMessageBox::ErrorIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}
