/*
 * Answers a view's questions about a table of recording tasks, turning the numbers a task stores
 * into text at each request, so no text is cached here. data() goes from the index to its row
 * record and from there to the attached task, and leaves the answer to QBaseDetailsModel when
 * either is absent or the role is not one it handles. The static text helpers hold the wording
 * rules and need no model instance.
 */
#include "schedule/ui/QRecordTaskModel.h"

#include "app/base/GlobalHelpers.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/ui/QMultiSelectComboBox.h"
#include "ui/itemdata/IBaseChunk.h"

#include <QBrush>
#include <QDateTime>
#include <QFont>

QRecordTaskModel::QRecordTaskModel(QObject *parent)
    : QBaseDetailsModel(parent)
{
    // The labels stand in the order of the Column enum, so a column added there needs its label at
    // the same position here.
    setHeaderLabels({ QString(), tr("Name"), tr("Start time"), tr("Duration"), tr("Repeat"), tr("Status"), QString() });
}

QString QRecordTaskModel::repeatText(int mask)
{
    return QMultiSelectComboBox::summaryText(mask);
}

QString QRecordTaskModel::startText(const QRecordTaskInfo &task)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(task.startTime);
    return start.toString(task.repeatMask == 0 ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("hh:mm:ss"));
}

QString QRecordTaskModel::durationText(const QRecordTaskInfo &task)
{
    switch (task.stopType) {
    case QRecordTaskInfo::StopByHand:
        return tr("Stop manually");
    case QRecordTaskInfo::StopAfterDuration:
        return msecsToClockText(task.duration);
    default:
        // Stop-at-time tasks and unknown stop types both come here; a start at 10:00:00 and a stop
        // at 10:30:00 give 1,800,000 ms.
        return msecsToClockText(task.stopTime - task.startTime);
    }
}

QRecordTaskInfo *QRecordTaskModel::taskOfIndex(const QModelIndex &index)
{
    IBaseChunk *record = recordOfIndex(index);
    // The cast is unchecked: whatever is attached to a row of this table must be a QRecordTaskInfo
    // or null.
    return record ? static_cast<QRecordTaskInfo *>(record->attachedObject()) : nullptr;
}

QVariant QRecordTaskModel::data(const QModelIndex &index, int role) const
{
    // The record straight from the index: asking the index for it would come back here.
    const auto *record = index.isValid() ? static_cast<IBaseChunk *>(index.internalPointer()) : nullptr;
    const auto *task = record ? static_cast<const QRecordTaskInfo *>(record->attachedObject()) : nullptr;
    if (!task)
        return QBaseDetailsModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return task->title;
        case StartColumn:
            return startText(*task);
        case DurationColumn:
            return durationText(*task);
        case RepeatColumn:
            return repeatText(task->repeatMask);
        case EndColumn:
            // Beside the status: a task that came due and made no recording says so.
            return task->state == TaskStateNotRun ? tr("Did not run") : QString();
        // The status and spacer columns get empty text.
        default:
            return QString();
        }
    case Qt::CheckStateRole:
        // An invalid value tells the view that the cell has no check box.
        return QVariant();
    case Qt::FontRole: {
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        return font;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(Qt::white);
    default:
        return QBaseDetailsModel::data(index, role);
    }
}
