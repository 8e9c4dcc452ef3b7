// The layout, painting and mouse rules of the buttons (and progress bars) that delegates
// draw in cells. Table and icon-list delegates both keep one CellButtons; the form says which
// rules apply: tables centre or align a group in the cell, icon lists put each button at its
// offset, and the per-row forms take hidden, enabled and hover-only states from the record.
#pragma once

#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

class CDelegateButtonGroup;
class IBaseChunk;
class QEvent;
class QLVStyleButton;
class QPainter;
class QStyleOptionViewItem;
class QWidget;
struct CellControlState;

// The text of an in-cell progress bar: its value as a percentage of its range.
QString cellProgressText(int minimum, int maximum, int value);

class CellButtons {
public:
    enum Form { TableBase, TablePerRow, IconBase, IconPerRow };

    struct Placed {
        QWidget *control = nullptr;
        // Null for a progress bar.
        QLVStyleButton *button = nullptr;
        CellControlState *entry = nullptr;
        QRect rect;
    };

    // What a mouse event over a cell asks of the delegate.
    struct MouseOutcome {
        // No group or no buttons here: the delegate's own handling goes on.
        bool passOn = false;
        bool answer = false;
        // Emit this button's emitClickIndex.
        QLVStyleButton *clicked = nullptr;
        // Emit the delegate's clickWidgt.
        bool clickWidget = false;
    };

    explicit CellButtons(Form form);

    Form form() const { return m_form; }
    bool addButtonGroup(CDelegateButtonGroup *group);
    int removeButtonGroup(int column);
    CDelegateButtonGroup *group(int column) const { return m_groups.value(column, nullptr); }

    // Controls of the group that take part in this cell, with their rectangles.
    QVector<Placed> layout(const CDelegateButtonGroup &group, const QRect &cell, IBaseChunk *record, int row) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    MouseOutcome mouseEvent(QEvent *event, const QStyleOptionViewItem &option, const QModelIndex &index);

    int hoverRow = -1;
    QPoint mousePos;
    bool overButton = false;
    int pressState = 0;
    bool buttonsHidden = false;
    QPersistentModelIndex pressedIndex;

private:
    bool perRow() const { return m_form == TablePerRow || m_form == IconPerRow; }
    bool iconList() const { return m_form == IconBase || m_form == IconPerRow; }
    QVector<Placed> tableBaseLayout(const CDelegateButtonGroup &group, const QRect &cell) const;
    QVector<Placed> tablePerRowLayout(
        const CDelegateButtonGroup &group, const QRect &cell, IBaseChunk *record, int row) const;
    QVector<Placed> iconLayout(const CDelegateButtonGroup &group, const QRect &cell, IBaseChunk *record, int row) const;
    void paintButton(QPainter *painter, const Placed &placed, const QStyleOptionViewItem &option,
        const QModelIndex &index, bool enabled) const;
    void paintProgress(QPainter *painter, const Placed &placed, const QStyleOptionViewItem &option) const;

    Form m_form;
    QMap<int, CDelegateButtonGroup *> m_groups;
};
