/*
 * Gives the library table its tool-tips, cell positions and selection signals. The view shows
 * sorted rows while the entries live in the source model, so the tool-tip maps an index to the
 * source and the cell position maps one back. Both need the sort model to be set first. Mouse and
 * keyboard changes are announced separately, after the base class has handled them.
 */
#include "library/ui/QTableViewEx.h"

#include "library/HistoryTexts.h"
#include "library/ui/QHistoryModelEx.h"
#include "ui/itemviews/QLVBaseSortModel.h"

#include <QItemSelectionModel>

QTableViewEx::QTableViewEx(QWidget *parent)
    : QLVTableView(parent)
{
    setAttribute(Qt::WA_MouseTracking);
}

void QTableViewEx::setSortModel(QLVBaseSortModel *model)
{
    QLVTableView::setSortModel(model);
    m_sortModel = model;
}

QString QTableViewEx::entryToolTip(const QHistoryChunk *chunk)
{
    const auto text = [chunk](const char *key) { return chunk->value(QLatin1String(key)).toString(); };
    const QString mediaType = text("MediaType");
    QString tip = tr("Name: %1\n").arg(chunk->displayText(QStringLiteral("FilePath"), HistoryTextFileName));
    if (!text("Title").isEmpty())
        tip += tr("Title: %1\n").arg(text("Title"));
    if (!text("Artist").isEmpty())
        tip += tr("Artist: %1\n").arg(text("Artist"));
    if (!text("Album").isEmpty())
        tip += tr("Album: %1\n").arg(text("Album"));
    const quint64 size = chunk->value(QStringLiteral("FileSize")).toULongLong();
    // A size that is 0 or does not convert to a number gives no line.
    if (size != 0)
        tip += tr("File size: %1\n").arg(fileSizeText(size, HistoryTextSizeAuto));
    // A Video entry gets both this line and the duration, an Image only this one, an Audio only
    // the duration.
    if (mediaType == QLatin1String("Video") || mediaType == QLatin1String("Image"))
        tip += tr("Resolution: %1\n").arg(text("Resolution"));
    if (mediaType == QLatin1String("Video") || mediaType == QLatin1String("Audio"))
        tip += tr("Duration: %1\n")
                   .arg(durationText(
                       chunk->value(QStringLiteral("Duration")).toULongLong(), HistoryTextHoursMinutesSeconds));
    tip += tr("Create time: %1").arg(dateTimeText(chunk->value(QStringLiteral("CreateTime")).toULongLong()));
    return tip;
}

QString QTableViewEx::showToolTipText(const QModelIndex &index)
{
    if (!index.isValid())
        return QString();
    if (!m_sortModel)
        return QLVTableView::showToolTipText(index);
    switch (index.column()) {
    case 2:
        return tr("Edit Name");
    case 3:
        return tr("Open file location");
    case 4:
        return tr("Edit");
    case 5:
        return tr("Delete");
    default:
        break;
    }
    // Columns 0 and 1 go on to the entry's details; a column past 5 has no tip.
    if (index.column() > 1)
        return QString();
    const QHistoryChunk *chunk = QHistoryModelEx::chunkOf(m_sortModel->mapToSource(index));
    return chunk ? entryToolTip(chunk) : QString();
}

QPoint QTableViewEx::cellCenterGlobal(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || !m_sortModel)
        return QPoint(0, 0);
    // A cell at (100, 40) sized 80 x 30 gives (140, 55) before the mapping to the screen.
    const QRect cell = visualRect(m_sortModel->mapFromSource(sourceIndex));
    return mapToGlobal(cell.topLeft() + QPoint(cell.width() / 2, cell.height() / 2));
}

void QTableViewEx::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QLVTableView::selectionChanged(selected, deselected);
    // This holds only what the change added, so moving from one row to another stays silent.
    if (selected.isEmpty())
        emit sigClickInvalidRect();
}

void QTableViewEx::keyPressEvent(QKeyEvent *event)
{
    // Read before the base class moves the current index; with none it is -1, so reaching row 0
    // counts as a move.
    const int before = currentIndex().row();
    QLVTableView::keyPressEvent(event);
    const QModelIndex now = currentIndex();
    // Ctrl with an arrow moves only the current mark, not the selection: nothing to open then.
    if (now.isValid() && now.row() != before && selectionModel()->isRowSelected(now.row(), now.parent()))
        emit sigKeyMovedToRow(now);
}
