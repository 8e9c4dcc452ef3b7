// The delegates of table lists: Qt's cell painting for text plus the program's check box
// column, a grid line under every row, an image column, buttons in cells and rounded row ends.
// Check-box and button clicks go to the owner by signals; the record is never changed here.
#pragma once

#include "ui/itemviews/CellButtons.h"
#include "ui/itemviews/QLVViewDrawDelegate.h"

#include <QStyledItemDelegate>

class CDelegateButtonGroup;
struct QLVBaseStyleDelegatePrivate;

class QLVBaseStyleDelegate : public QStyledItemDelegate, public QLVViewDrawDelegate {
    Q_OBJECT
public:
    explicit QLVBaseStyleDelegate(QObject *parent = nullptr);
    ~QLVBaseStyleDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    void setSelectionColor(const QColor &color) override;
    QColor selectionColor() const override;
    void setSelectedTextColor(const QColor &color) override;
    QColor selectedTextColor() const override;
    // Rounded ends of the row only: the outer corners of the first and the last column.
    void drawCorners(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    void drawFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;

    virtual void setImageColumn(int column);
    virtual int imageColumn() const;
    virtual bool buttonEditorEvent(
        QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawGridLine(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawImage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    void setGridLineColor(const QColor &color);
    void setGridLineVisible(bool visible);
    // -1 (the mouse left the view) also restores the application's override cursor.
    void setHoverRow(int row);
    int hoverRow() const;
    void setMousePos(int x, int y);
    QPoint mousePos() const;
    void setOverButton(bool over);
    bool isOverButton() const;
    void setPressState(int state);
    int pressState() const;
    bool addButtonGroup(CDelegateButtonGroup *group);
    int removeButtonGroup(int column);

    // Check-box set-up for owners.
    void setCheckColumn(int column);
    int checkColumn() const;
    void setCheckImages(const QImage &unchecked, const QImage &partial, const QImage &checked);
    void setCheckImageSize(int width, int height);
    void setCheckClickMargins(int left, int top, int right, int bottom);
    void setCheckOffset(int x, int y);
    // Where drawCheckBox puts the check image in a cell.
    QRect checkImageRect(const QRect &cell) const;

signals:
    void clickWidgt(const QModelIndex &index);
    void emitCheckStateChange(const QModelIndex &index, int state);

protected:
    QLVBaseStyleDelegate(CellButtons::Form form, QObject *parent);
    CellButtons &cellButtons();
    const CellButtons &cellButtons() const;
    // Emits what the buttons asked for; answers the event.
    bool applyButtonOutcome(const CellButtons::MouseOutcome &outcome, QEvent *event, QAbstractItemModel *model,
        const QStyleOptionViewItem &option, const QModelIndex &index);

private:
    void drawSteps(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    std::unique_ptr<QLVBaseStyleDelegatePrivate> d;
};

// The table delegate whose buttons and progress bars take hidden, enabled, hover-only, value
// and tool-tip states from each record.
class QLVControlStyleDelegate : public QLVBaseStyleDelegate {
    Q_OBJECT
public:
    explicit QLVControlStyleDelegate(QObject *parent = nullptr);

    bool buttonEditorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    void drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};
