// The delegates of tile lists and combo popups. A tile is a state-coloured background, an
// image fitted into it, an optional overlay picture, frame and gradient band, a centred
// caption, buttons at fixed offsets and a check image. The combo-popup delegate turns the
// tile into a 25-pixel row with a small icon and a mark for the combo's current row.
#pragma once

#include "ui/itemviews/CellButtons.h"
#include "ui/itemviews/QLVViewDrawDelegate.h"

#include <QStyledItemDelegate>

class CDelegateButtonGroup;
struct QBaseIconListDelegatePrivate;
struct QComboBoxItemDelegatePrivate;

// QStyledItemDelegate must stay the first base, because moc needs the QObject side of multiple
// inheritance to come first. The drawing steps are non-const virtuals while Qt's paint() is const,
// so reaching them from paint() takes a const_cast, as QLVBaseStyleDelegate::paint shows.
class QBaseIconListDelegate : public QStyledItemDelegate, public QLVViewDrawDelegate {
    Q_OBJECT
public:
    explicit QBaseIconListDelegate(QObject *parent = nullptr);
    // Must be defined where QBaseIconListDelegatePrivate is complete, since std::unique_ptr cannot
    // delete an incomplete type.
    ~QBaseIconListDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A view keeps the layout it built from these sizes, so a changed answer shows after a new
    // layout; sizeHintChanged is Qt's signal for asking for one.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Returning true tells the view that the event is used up, so it does not go on to open an
    // editor.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    void setSelectionColor(const QColor &color) override;
    void drawFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    // The mixin's background, then afterBackground.
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    bool isHoverIndex(const QModelIndex &index) const override;

    virtual void drawGradient(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawCheckImage(QPainter *painter, const QRect &rect, int state);
    virtual bool buttonEditorEvent(
        QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index);
    // The place for a subclass to paint over the background and under the later steps. Overriding
    // this instead of drawBackground keeps the mixin's background intact.
    virtual void afterBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawImage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    virtual void drawOverlay(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    void setTextAlignment(int alignment);
    int textAlignment() const;
    void setItemMargins(int left, int top, int right, int bottom);
    QMargins itemMargins() const;
    void setFont(const QFont &font);
    QFont font() const;
    // From here to setPressState, the accessors mirror the pointer-state ones of
    // QLVBaseStyleDelegate, so the same calls can feed a table delegate or a tile delegate.
    void setHoverRow(int row);
    int hoverRow() const;
    void setMousePos(int x, int y);
    QPoint mousePos() const;
    void setOverButton(bool over);
    bool isOverButton() const;
    void setButtonsHidden(bool hidden);
    bool buttonsHidden() const;
    void setPressState(int state);
    int pressState() const;
    // Takes an index in its four parts: row(), column(), internalPointer() and model(). As with
    // any non-persistent index, the parts describe the pressed tile only until the model's
    // structure changes.
    void setPressedIndex(int row, int column, void *internalPointer, const QAbstractItemModel *model);
    QModelIndex pressedIndex() const;
    using QLVViewDrawDelegate::selectedTextColor;
    using QLVViewDrawDelegate::selectionColor;
    using QLVViewDrawDelegate::setSelectedTextColor;
    bool addButtonGroup(CDelegateButtonGroup *group);
    int removeButtonGroup(int column);

    // Check-box and gradient set-up for owners.
    void setCheckImages(const QImage &unchecked, const QImage &partial, const QImage &checked);
    void setCheckImageSize(int width, int height);
    void setCheckClickMargins(int left, int top, int right, int bottom);
    void setCheckOffset(int x, int y);
    QRect checkImageRect(const QRect &tile) const;
    void setGradientRect(int x1, int y1, int x2, int y2);

signals:
    void emitPaintIndex(const QModelIndex &index);
    void clickWidgt(const QModelIndex &index);
    // The index and state pair fits QLVBaseSortModel::itemCheckStateChanged, which passes the
    // state to setData and then reports the new aggregate.
    void emitCheckStateChange(const QModelIndex &index, int state);

protected:
    // For subclasses that need another button form than the public constructor gives; the form
    // goes in at construction and has no setter here.
    QBaseIconListDelegate(CellButtons::Form form, QObject *parent);
    CellButtons &cellButtons();
    const CellButtons &cellButtons() const;
    // Unlike the table delegate's version, this one gets no event, model or option, so it cannot
    // forward a passed-on event to QStyledItemDelegate::editorEvent itself.
    bool applyButtonOutcome(const CellButtons::MouseOutcome &outcome, const QModelIndex &index);
    // The option copy every paint starts from.
    static QStyleOptionViewItem paintOption(const QStyleOptionViewItem &option);

private:
    // Receives both the prepared copy and the view's own option. paintOption is static and sees no
    // delegate members, so colours that depend on this object have to be applied outside it.
    void paintTile(QPainter *painter, const QStyleOptionViewItem &copy, const QStyleOptionViewItem &option,
        const QModelIndex &index);
    std::unique_ptr<QBaseIconListDelegatePrivate> d;
};

// Tiles whose buttons take hidden, enabled, hover-only and tool-tip states from each record.
class QLVListControlStyleDelegate : public QBaseIconListDelegate {
    Q_OBJECT
public:
    explicit QLVListControlStyleDelegate(QObject *parent = nullptr);

    void drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    // Goes together with drawButtons: painting and hit-testing must agree on which buttons a
    // record shows, so change both overrides or neither.
    bool buttonEditorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};

// Base state is private to QBaseIconListDelegate, so this class keeps its own in c and reaches the
// rest through inherited methods.
class QComboBoxItemDelegate : public QBaseIconListDelegate {
    Q_OBJECT
public:
    explicit QComboBoxItemDelegate(QObject *parent = nullptr);
    ~QComboBoxItemDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A mixin hook, as is contentRect. QLVBaseStyleDelegate::drawImage shows how the two combine:
    // a null image draws nothing, any other goes into the content rectangle.
    QImage imageForIndex(const QModelIndex &index) const override;
    // The icon rectangle of the row.
    QRect contentRect(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QColor modelBackgroundColor(const QModelIndex &index) const override;
    void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    void afterBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;

    void setItemBackgroundColor(const QColor &color);
    void setTextColor(const QColor &color) override;
    void setHoverColors(const QColor &background, const QColor &text);
    void setItemHeight(int height);
    int itemHeight() const;
    void setMarkCurrentRow(bool on);
    int currentRow() const;
    // Relative to the row's top-left; a top of -1 centres the icon vertically.
    void setIconRect(int left, int top, int right, int bottom);

public slots:
    // The int parameter fits QComboBox::currentIndexChanged(int), which sends -1 when the combo
    // has no current item.
    void changeIndex(int row);

private:
    std::unique_ptr<QComboBoxItemDelegatePrivate> c;
};
