/*
 * Lays out, paints and hit-tests the controls that delegates draw into cells: one widget per
 * control serves every row of its column and is dressed up anew for each cell. paint and
 * mouseEvent both look up the group by column and call layout with the cell's rectangle, so the
 * hit areas are the painted ones. mouseEvent records the pointer and the press states that the
 * next paint turns into a hover or sunken look, and it reports clicks in a MouseOutcome instead of
 * emitting them. hoverRow and buttonsHidden are only read here; the owner has to set them.
 */
#include "ui/itemviews/CellButtons.h"

#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QLVStyleButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionButton>
#include <QStyleOptionProgressBar>
#include <QStyleOptionViewItem>
#include <QToolTip>

// The value is clamped to the range first: 10 to 30 with 15 gives 5 * 100 / 20, so 25%, and 40
// gives 100%. An empty or reversed range gives 0%.
QString cellProgressText(int minimum, int maximum, int value)
{
    // Widened before subtracting, as the span between two ints can exceed an int. The clamp below
    // runs only for a positive range, so qBound never gets reversed bounds.
    const qint64 range = qint64(maximum) - minimum;
    const qint64 percent = range > 0 ? (qint64(qBound(minimum, value, maximum)) - minimum) * 100 / range : 0;
    return QStringLiteral("%1%").arg(percent);
}

namespace {
// Centring takes either centre bit, as the group's default alignment carries both.
int groupStart(Qt::Alignment alignment, int cellWidth, int groupWidth)
{
    // A centre bit wins over AlignRight. A group 40 wide in a cell 100 wide starts at 30 when
    // centred and at 60 when right-aligned; a centred group wider than the cell gets a negative
    // start and sticks out on both sides.
    if (alignment & (Qt::AlignHCenter | Qt::AlignVCenter))
        return (cellWidth - groupWidth) / 2;
    if (alignment & Qt::AlignRight)
        return cellWidth - groupWidth;
    return 0;
}

QRect placeInCell(const QRect &cell, int x, const QWidget *control)
{
    const int y = (cell.height() - control->height()) / 2;
    return QRect(cell.left() + x, cell.top() + y, control->width(), control->height());
}
} // namespace

CellButtons::CellButtons(Form form)
    : m_form(form)
{
}

// A second group for the same column replaces the first in the map. Only the pointer is kept and
// nothing here deletes it, so the group has to outlive its entry.
bool CellButtons::addButtonGroup(CDelegateButtonGroup *group)
{
    if (!group)
        return false;
    m_groups.insert(group->column(), group);
    return true;
}

int CellButtons::removeButtonGroup(int column)
{
    return m_groups.remove(column);
}

QVector<CellButtons::Placed> CellButtons::layout(
    const CDelegateButtonGroup &group, const QRect &cell, IBaseChunk *record, int row) const
{
    switch (m_form) {
    case TableBase:
        return tableBaseLayout(group, cell);
    case TablePerRow:
        return tablePerRowLayout(group, cell, record, row);
    default:
        return iconLayout(group, cell, record, row);
    }
}

QVector<CellButtons::Placed> CellButtons::tableBaseLayout(const CDelegateButtonGroup &group, const QRect &cell) const
{
    QVector<Placed> placed;
    const int n = group.count();
    const int s = group.spacing();
    // Three controls 20 wide with spacing 4 and a totalWidth of 60 take 68; centred in a cell 200
    // wide they start at 66, 90 and 114.
    const int start = groupStart(group.alignment(), cell.width(), (n - 1) * s + group.totalWidth());
    int before = 0;
    for (int i = 0; i < n; ++i) {
        QWidget *control = group.control(i);
        Placed p { control, group.button(i), nullptr, placeInCell(cell, start + i * s + before, control) };
        if (p.button && p.button->useOffset())
            p.rect.translate(p.button->offset());
        before += control->width();
        placed.append(p);
    }
    return placed;
}

QVector<CellButtons::Placed> CellButtons::tablePerRowLayout(
    const CDelegateButtonGroup &group, const QRect &cell, IBaseChunk *record, int row) const
{
    QVector<Placed> present;
    if (!record)
        return present;
    int widths = 0;
    for (int i = 0; i < group.count(); ++i) {
        QWidget *control = group.control(i);
        CellControlState *entry = record->controlStates()->cellControlState(control);
        if (!entry || entry->hidden)
            continue;
        widths += control->width();
        present.append(Placed { control, group.button(i), entry, QRect() });
    }
    QVector<Placed> placed;
    const int s = group.spacing();
    // Hover-only controls count in the width even when the row is not hovered, so the start stays
    // the same. With two controls 40 wide, spacing 10 and the first hover-only, a centred group in
    // a cell 200 wide starts at 55: the second control is at 105 in the hover row and at 55
    // elsewhere.
    const int start = groupStart(group.alignment(), cell.width(), (present.size() - 1) * s + widths);
    int x = start;
    for (Placed p : present) {
        // A hover-only control outside the hover row leaves its place to the next one.
        if (p.entry->hoverOnly && row != hoverRow)
            continue;
        p.rect = placeInCell(cell, x, p.control);
        if (p.button && p.button->useOffset())
            p.rect.translate(p.button->offset());
        x += p.control->width() + s;
        placed.append(p);
    }
    return placed;
}

// Alignment, spacing and useOffset play no part here: each button sits at its offset from the
// cell's top left, and controls that are not buttons are skipped.
QVector<CellButtons::Placed> CellButtons::iconLayout(
    const CDelegateButtonGroup &group, const QRect &cell, IBaseChunk *record, int row) const
{
    QVector<Placed> placed;
    for (int i = 0; i < group.count(); ++i) {
        QLVStyleButton *button = group.button(i);
        if (!button)
            continue;
        CellControlState *entry = nullptr;
        if (m_form == IconPerRow) {
            entry = record ? record->controlStates()->cellControlState(button) : nullptr;
            if (!entry || entry->hidden || entry->kind != CellControlState::PushButton)
                continue;
            if (entry->hoverOnly && row != hoverRow)
                continue;
        }
        placed.append(Placed { button, button, entry, QRect(cell.topLeft() + button->offset(), button->size()) });
    }
    return placed;
}

void CellButtons::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CDelegateButtonGroup *group = this->group(index.column());
    if (!group || group->isHidden() || !index.isValid())
        return;
    if (group->showOnHoverOnly() && index.row() != hoverRow)
        return;
    IBaseChunk *record = recordOfIndex(index);
    // Icon lists show buttons only on records whose userFlag is set; mouseEvent applies the same
    // condition, and the two must stay in step.
    if (iconList() && (buttonsHidden || !record || !record->userFlag()))
        return;
    // For QBaseDetailsModel the edit role tells whether the record's column is enabled; a model
    // that returns nothing for it gets all its buttons drawn disabled.
    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    for (const Placed &p : layout(*group, option.rect, record, index.row())) {
        if (!p.button) {
            if (m_form == TablePerRow)
                paintProgress(painter, p, option);
            continue;
        }
        if (!perRow() && !p.button->isVisibleInCells())
            continue;
        paintButton(painter, p, option, index, cellEnabled && (!p.entry || p.entry->enabled));
    }
}

void CellButtons::paintButton(QPainter *painter, const Placed &placed, const QStyleOptionViewItem &option,
    const QModelIndex &index, bool enabled) const
{
    QLVStyleButton *button = placed.button;
    QStyleOptionButton buttonOption;
    buttonOption.rect = placed.rect;
    buttonOption.state = QStyle::State_None;
    if (enabled) {
        buttonOption.state |= QStyle::State_Enabled;
        // The button widget is shared by all rows, so its press state alone would light it up in
        // every one; the pointer test limits the look to the cell under the mouse.
        if (placed.rect.contains(mousePos)) {
            if (button->pressState() == 1)
                buttonOption.state |= QStyle::State_MouseOver;
            else if (button->pressState() == 2)
                buttonOption.state |= QStyle::State_Sunken;
        }
    }
    const bool selected = option.state & QStyle::State_Selected;
    button->setSelectedLook(selected || (button->followsHover() && index.row() == hoverRow));
    button->style()->drawControl(QStyle::CE_PushButton, &buttonOption, painter, button);
}

void CellButtons::paintProgress(QPainter *painter, const Placed &placed, const QStyleOptionViewItem &option) const
{
    auto *bar = qobject_cast<QProgressBar *>(placed.control);
    if (!bar || !placed.entry)
        return;
    QStyleOptionProgressBar barOption;
    barOption.rect = QRect(placed.rect.topLeft(), bar->size());
    barOption.minimum = bar->minimum();
    barOption.maximum = bar->maximum();
    barOption.progress = int(placed.entry->value);
    barOption.text = cellProgressText(barOption.minimum, barOption.maximum, barOption.progress);
    barOption.textVisible = true;
    barOption.state = QStyle::State_Enabled | (option.state & QStyle::State_Selected);
    bar->style()->drawControl(QStyle::CE_ProgressBar, &barOption, painter, bar);
}

CellButtons::MouseOutcome CellButtons::mouseEvent(
    QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    MouseOutcome outcome;
    const CDelegateButtonGroup *group = this->group(index.column());
    IBaseChunk *record = recordOfIndex(index);
    const bool noButtons = iconList() && (!record || !record->userFlag() || buttonsHidden);
    if (!group || noButtons) {
        overButton = false;
        // Forgetting the pressed cell keeps a later release from completing a press that was made
        // before the buttons went away.
        if (iconList())
            pressedIndex = QPersistentModelIndex();
        outcome.passOn = true;
        return outcome;
    }
    const auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (mouse)
        mousePos = mouse->pos();
    const bool cellEnabled = index.data(Qt::EditRole).toBool();
    bool over = false;
    for (const Placed &p : layout(*group, option.rect, record, index.row())) {
        if (!p.button)
            continue;
        QLVStyleButton *button = p.button;
        if (!p.rect.contains(mousePos)) {
            button->setPressState(0);
            // Leaving a button after a hover or press is answered once; with the state cleared,
            // further misses do not set the answer again.
            if (pressState != 0) {
                pressState = 0;
                outcome.answer = true;
            }
            continue;
        }
        if (!button->isVisibleInCells())
            continue;
        over = true;
        outcome.answer = true;
        const bool enabled = cellEnabled && (!p.entry || p.entry->enabled);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            button->setPressState(2);
            pressState = 2;
            if (iconList())
                pressedIndex = index;
            break;
        case QEvent::MouseButtonRelease:
            button->setPressState(1);
            pressState = 1;
            // Tables report a release over a disabled button too, with clickWidget set and clicked
            // null. Icon lists need an enabled button and a press that was made on the same index.
            if (!iconList()) {
                outcome.clicked = enabled ? button : nullptr;
                outcome.clickWidget = true;
            } else if (enabled && pressedIndex == index) {
                outcome.clicked = button;
                outcome.clickWidget = true;
            }
            break;
        case QEvent::MouseMove:
            button->setPressState(1);
            pressState = 1;
            if (m_form != IconBase) {
                const QString tip = p.entry && !p.entry->toolTip.isEmpty() ? p.entry->toolTip : button->toolTip();
                if (!tip.isEmpty())
                    QToolTip::showText(QCursor::pos(), tip);
            }
            break;
        default:
            button->setPressState(0);
            pressState = 0;
            break;
        }
        // Outside TableBase the first button hit ends the walk, so of two overlapping buttons the
        // earlier one in the group gets the event.
        if (m_form != TableBase)
            break;
    }
    overButton = over;
    return outcome;
}
