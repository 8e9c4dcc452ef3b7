/*
 * With a frame image set, the combo shows its entries in a list widget whose rows are widgets of
 * their own, and draws its closed state from images; without one, adding plain items and painting
 * fall back to QComboBox. Style settings are kept in the combo, passed to the rows that exist and
 * applied to later rows on insertion, so they may come before or after the items. The frame image
 * has to come before the items, because creating the list swaps the combo's model. Style sheet
 * rules gather in one string that is set again as a whole on changes.
 */
#include "ui/controls/QLVComboBox.h"

#include "ui/style/QLVBaseButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QWheelEvent>

QLVComboBoxItem::QLVComboBoxItem(QWidget *parent, QListWidgetItem *item)
    : QWidget(parent)
    , QLVBaseRectImageDraw(this)
    , m_item(item)
{
    setContentMargins(5, 0, 0, 0);
    setFrameStates(true);
}

void QLVComboBoxItem::setItemStyle(const ComboItemStyle &style)
{
    m_style = style;
    update();
}

// Only stores the values; showEvent() does the placing, so a change to a visible row appears the
// next time it is shown. A negative value selects the default for that axis.
void QLVComboBoxItem::setCheckPosition(int x, int y)
{
    m_style.checkX = x;
    m_style.checkY = y;
}

void QLVComboBoxItem::setCheckBox(QWidget *box)
{
    m_checkBox = box;
}

// Null when no box is set, and also when the widget set is not a button.
QAbstractButton *QLVComboBoxItem::checkBox() const
{
    return qobject_cast<QAbstractButton *>(m_checkBox);
}

// A text 60 wide with margins of 5 and 0 needs 66, the last pixel being spare.
int QLVComboBoxItem::requiredWidth(const QFont &font, const QString &text) const
{
    const QMargins m = contentMargins();
    return QFontMetrics(font).horizontalAdvance(text) + m.left() + m.right() + 1;
}

// Gives -1 while the item belongs to no list, as happens briefly during insertion.
int QLVComboBoxItem::row() const
{
    return m_item && m_item->listWidget() ? m_item->listWidget()->row(m_item) : -1;
}

void QLVComboBoxItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_hovered ? m_style.selected : m_style.background);
    if (!m_item)
        return;
    // The text is fetched from the list item at each paint, so changing the item's text is enough
    // to update the row.
    setText(m_item->text());
    drawIcon(&painter);
    if (textAlignment() != m_style.alignment)
        setTextAlignment(m_style.alignment);
    drawText(&painter);
}

void QLVComboBoxItem::mousePressEvent(QMouseEvent *event)
{
    handleMousePress(event);
    // The QWidget handler ignores the press, which passes it on to the list behind the row;
    // without that the list would not learn of the click.
    QWidget::mousePressEvent(event);
}

void QLVComboBoxItem::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouseRelease(event);
    QWidget::mouseReleaseEvent(event);
}

void QLVComboBoxItem::enterEvent(QEvent *event)
{
    handleEnter(event);
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void QLVComboBoxItem::leaveEvent(QEvent *event)
{
    handleLeave(event);
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void QLVComboBoxItem::changeEvent(QEvent *event)
{
    handleChange(event);
    QWidget::changeEvent(event);
}

void QLVComboBoxItem::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_checkBox)
        return;
    // Defaults are 2 from the left and centred vertically: a box 16 high in a row of 30 lands at y
    // = 7.
    const int x = m_style.checkX < 0 ? 2 : m_style.checkX;
    const int y = m_style.checkY < 0 ? (height() - m_checkBox->height()) / 2 : m_style.checkY;
    m_checkBox->move(x, y);
    // The text starts after the box, whatever margins the combo gave its rows.
    QMargins margins = contentMargins();
    const int textLeft = x + m_checkBox->width() + 4;
    // The margin only grows. A box 16 wide at x = 2 needs 22, so a margin of 5 becomes 22 while
    // one of 30 stays.
    if (margins.left() < textLeft) {
        margins.setLeft(textLeft);
        setContentMargins(margins);
    }
}

QLVComboBox::QLVComboBox(QWidget *parent)
    : QComboBox(parent)
    , QLVBaseRectImageDraw(this)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    const QColor text = QApplication::palette().color(QPalette::Text);
    // The qualified call goes past this class's own version, which would also copy the colours to
    // the item colours.
    QLVBaseRectImageDraw::setStateTextColors(text, text, text, text);
    m_itemFont = font();
    m_styleSheet = styleSheet();
    connect(this, &QComboBox::currentTextChanged, this, &QLVComboBox::drawTextChange);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QLVComboBox::currentIndexChangeSlot);
    // Emitting the signal therefore opens the popup, which mouseReleaseEvent() relies on.
    connect(this, &QLVComboBox::emitShowPopup, this, &QLVComboBox::showPopup);
}

QLVComboBox::~QLVComboBox() = default;

void QLVComboBox::itemAdded(QLVComboBoxItem *, int) { }

void QLVComboBox::itemRemoved(QLVComboBoxItem *) { }

void QLVComboBox::showText(const QString &text)
{
    setToolTip(text);
    setText(text);
}

// Does nothing before the list exists and skips rows that carry another kind of widget. Setters
// can thus be called at any time, as insertImageItem() applies the stored values later.
template <class F> void QLVComboBox::forEachItem(F f) const
{
    if (!m_list)
        return;
    for (int row = 0; row < m_list->count(); ++row)
        if (auto *item = qobject_cast<QLVComboBoxItem *>(m_list->itemWidget(m_list->item(row))))
            f(item);
}

QLVComboBoxItem *QLVComboBox::itemWidget(int row) const
{
    if (!m_list || row < 0 || row >= m_list->count())
        return nullptr;
    return qobject_cast<QLVComboBoxItem *>(m_list->itemWidget(m_list->item(row)));
}

void QLVComboBox::createPopupList()
{
    // Created once only, since a new list would bring a new empty model and lose the rows.
    if (m_list)
        return;
    m_list = new QListWidget;
    // The model must be set before the view: a QListWidget accepts no model but its own, and
    // setView() would otherwise hand it the combo's.
    setModel(m_list->model());
    setView(m_list);
}

bool QLVComboBox::setFrameImage(const QString &path)
{
    // If the image is refused, neither the style sheet nor the model is touched.
    if (!QLVBaseRectImageDraw::setFrameImage(path))
        return false;
    m_styleSheet += QStringLiteral("QComboBox {background-color:transparent;border:none}");
    m_styleSheet += QStringLiteral("QComboBox QAbstractItemView{background-color:transparent;}");
    setStyleSheet(m_styleSheet);
    createPopupList();
    return true;
}

void QLVComboBox::setArrowButtonImage(const QString &path, bool keepSize)
{
    if (m_arrow.create(this, path, keepSize))
        connect(m_arrow.button, &QLVBaseButton::clicked, this, &QLVComboBox::emitClicked);
}

void QLVComboBox::setArrowButtonRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin)
{
    m_arrow.setRect(x, y, rightMargin, bottomMargin);
    update();
    updateGeometry();
}

QString QLVComboBox::editStyleSheet() const
{
    return QStringLiteral("QLineEdit {background-color:transparent;border:none;color:%1}").arg(m_itemColors[0].name());
}

void QLVComboBox::setStateTextColors(
    const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled)
{
    QLVBaseRectImageDraw::setStateTextColors(normal, hover, pressed, disabled);
    // Rows follow the combo's colours until setItemTextColors() is called once; from then on the
    // two are separate.
    if (!m_itemColorsSet) {
        const QColor colors[4] = { normal, hover, pressed, disabled };
        std::copy(colors, colors + 4, m_itemColors);
        forEachItem([&](QLVComboBoxItem *item) { item->setStateTextColors(normal, hover, pressed, disabled); });
    }
    // The edit field exists only in an editable combo. It takes the normal item colour, not the
    // combo's own.
    if (lineEdit())
        lineEdit()->setStyleSheet(editStyleSheet());
}

void QLVComboBox::setItemTextColors(
    const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled)
{
    m_itemColorsSet = true;
    const QColor colors[4] = { normal, hover, pressed, disabled };
    std::copy(colors, colors + 4, m_itemColors);
    forEachItem([&](QLVComboBoxItem *item) { item->setStateTextColors(normal, hover, pressed, disabled); });
}

void QLVComboBox::setItemTextColor(const QColor &color)
{
    setItemTextColors(color, color, color, color);
}

// Rows share the combo's font until setItemFont() gives them their own. QWidget's setFont() is not
// virtual, so this must be called through this class for the rows to follow.
void QLVComboBox::setFont(const QFont &font)
{
    QComboBox::setFont(font);
    if (!m_itemFontSet) {
        m_itemFont = font;
        forEachItem([&](QLVComboBoxItem *item) { item->setFont(font); });
    }
}

void QLVComboBox::setItemFont(const QFont &font)
{
    m_itemFontSet = true;
    m_itemFont = font;
    forEachItem([&](QLVComboBoxItem *item) { item->setFont(font); });
}

void QLVComboBox::setPopupItemMargins(qint16 left, qint16 top, qint16 right, qint16 bottom)
{
    m_itemMargins = QMargins(left, top, right, bottom);
    forEachItem([&](QLVComboBoxItem *item) { item->setContentMargins(m_itemMargins); });
}

void QLVComboBox::setItemIconRect(int left, int top, int right, int bottom)
{
    const int rect[4] = { left, top, right, bottom };
    std::copy(rect, rect + 4, m_itemIcon);
    forEachItem([&](QLVComboBoxItem *item) { item->setIconRect(left, top, right, bottom); });
}

void QLVComboBox::copyStyleToItems()
{
    forEachItem([&](QLVComboBoxItem *item) { item->setItemStyle(m_itemStyle); });
}

// The height reaches the rows as a size hint, on insertion and again at each showPopup().
void QLVComboBox::setItemHeight(int height)
{
    m_itemHeight = height;
    copyStyleToItems();
}

// Finds an earlier rule by its fixed opening text, cuts it through the end mark and appends the
// new one. A minimum width of 80 followed by 120 thus leaves only the 120 rule. The opening text
// must match the rule exactly as the caller writes it, or old rules pile up. Being last, the new
// rule wins over equally specific ones.
void QLVComboBox::replaceRule(const QString &start, const QString &end, const QString &rule)
{
    const int from = m_styleSheet.indexOf(start);
    if (from >= 0) {
        const int to = m_styleSheet.indexOf(end, from + start.size());
        const int length = to >= 0 ? to + end.size() - from : start.size();
        m_styleSheet.remove(from, length);
    }
    m_styleSheet += rule;
    setStyleSheet(m_styleSheet);
}

void QLVComboBox::setPopupMinWidth(int width)
{
    replaceRule(QStringLiteral("QComboBox QAbstractItemView { min-height: 10px; min-width: "), QStringLiteral("px}"),
        QStringLiteral("QComboBox QAbstractItemView { min-height: 10px; min-width: %1px}").arg(width));
    // A width set from outside ends the automatic sizing; showPopup() uses this method too and
    // turns it back on.
    m_widthFollowsItems = false;
    m_itemWidth = width;
    if (m_list && hasFrameImage())
        m_list->setMouseTracking(false);
}

void QLVComboBox::setItemBackgroundColor(const QColor &color)
{
    replaceRule(QStringLiteral("QListView::item {background: "), QStringLiteral(";}"),
        QStringLiteral("QListView::item {background: %1;}").arg(color.name()));
    if (color != m_itemStyle.background) {
        m_itemStyle.background = color;
        copyStyleToItems();
    }
}

void QLVComboBox::setItemSelectedColor(const QColor &color)
{
    replaceRule(QStringLiteral("QListView::item:selected{background-color: "), QStringLiteral(";}"),
        QStringLiteral("QListView::item:selected{background-color: %1;}").arg(color.name()));
    if (color != m_itemStyle.selected) {
        m_itemStyle.selected = color;
        copyStyleToItems();
    }
}

void QLVComboBox::setPopupBorder(int width, const QColor &color)
{
    replaceRule(QStringLiteral("QComboBox QAbstractItemView{background-color:gray; border: "), QStringLiteral("}"),
        QStringLiteral("QComboBox QAbstractItemView{background-color:gray; border: %1px solid %2}")
            .arg(width)
            .arg(color.name()));
    // Remembered because popupWidth() takes the border off both sides.
    m_borderWidth = width;
    if (m_list && hasFrameImage())
        m_list->setMouseTracking(false);
}

void QLVComboBox::setItemBottomLineColor(const QColor &color)
{
    if (color == m_itemStyle.bottomLine)
        return;
    m_itemStyle.bottomLine = color;
    copyStyleToItems();
}

void QLVComboBox::setItemCheckPosition(int x, int y)
{
    if (x == m_itemStyle.checkX && y == m_itemStyle.checkY)
        return;
    m_itemStyle.checkX = x;
    m_itemStyle.checkY = y;
    forEachItem([&](QLVComboBoxItem *item) { item->setCheckPosition(x, y); });
}

QAbstractButton *QLVComboBox::itemCheckBox(int index) const
{
    QLVComboBoxItem *item = itemWidget(index);
    return item ? item->checkBox() : nullptr;
}

void QLVComboBox::addImageItem(QImage *image, const QString &text, const QVariant &data)
{
    // The count below needs the list, which may not exist yet.
    createPopupList();
    insertImageItem(m_list->count(), image, text, data);
}

void QLVComboBox::insertImageItem(int index, QImage *image, const QString &text, const QVariant &data)
{
    createPopupList();
    // Giving the list as parent appends the item at the end; it is moved to its row further down.
    auto *listItem = new QListWidgetItem(m_list);
    // Starts without a parent; setItemWidget() hands it to the list.
    auto *item = new QLVComboBoxItem(nullptr, listItem);
    item->setItemStyle(m_itemStyle);
    item->setContentMargins(m_itemMargins);
    item->setFont(m_itemFont);
    item->setStateTextColors(m_itemColors[0], m_itemColors[1], m_itemColors[2], m_itemColors[3]);
    // 0 means no width chosen yet, and the combo's present width is then kept for later rows as
    // well.
    if (m_itemWidth == 0)
        m_itemWidth = width();
    listItem->setSizeHint(QSize(m_itemWidth, m_itemHeight));
    if (image)
        item->setIconImage(*image);
    item->setIconRect(m_itemIcon[0], m_itemIcon[1], m_itemIcon[2], m_itemIcon[3]);
    // Filling the row before it moves into place keeps the combo's current text right.
    listItem->setText(text);
    // The role that currentData() and itemData() read by default.
    listItem->setData(Qt::UserRole, data);
    // The count already includes the new item. With three older rows, index 1 stays 1, 10 becomes
    // 3 and -1 becomes 0, each valid once the item is taken out.
    const int row = qBound(0, index, m_list->count() - 1);
    m_list->takeItem(m_list->count() - 1);
    m_list->insertItem(row, listItem);
    // Attached after the move, since taking an item out of the list drops the widget attached to
    // it.
    m_list->setItemWidget(listItem, item);
    itemAdded(item, row);
    if (m_list->count() == 1)
        showText(text);
}

// The QComboBox version is not virtual, so calls must go through this class to get a row widget.
void QLVComboBox::addItem(const QString &text, const QVariant &data)
{
    if (hasFrameImage())
        addImageItem(nullptr, text, data);
    else
        QComboBox::addItem(QIcon(), text, data);
}

void QLVComboBox::addItems(const QStringList &texts)
{
    if (!hasFrameImage()) {
        QComboBox::addItems(texts);
        return;
    }
    for (const QString &text : texts)
        addItem(text, QVariant());
}

void QLVComboBox::setItemText(int index, const QString &text)
{
    QComboBox::setItemText(index, text);
    if (hasFrameImage() && m_list && index >= 0 && index < m_list->count())
        m_list->item(index)->setText(text);
    // The combo draws a stored copy of the text, which has to be renewed when the current entry
    // changes.
    if (index == currentIndex())
        showText(text);
}

void QLVComboBox::drawTextChange(const QString &text)
{
    showText(text);
}

void QLVComboBox::currentIndexChangeSlot(int) { }

void QLVComboBox::changeEditColor(const QString &)
{
    // Works only as a slot: called directly there is no sender, and nothing happens.
    if (auto *edit = qobject_cast<QWidget *>(sender()))
        edit->setStyleSheet(editStyleSheet());
}

// The widest row counts, but at least the combo's width inside the border: a combo of 200 with a
// border of 1 gives 198, and a row needing 230 raises that to 230.
int QLVComboBox::popupWidth() const
{
    int w = width() - 2 * m_borderWidth;
    if (!m_list)
        return w;
    for (int row = 0; row < m_list->count(); ++row)
        if (QLVComboBoxItem *item = itemWidget(row))
            w = qMax(w, item->requiredWidth(m_itemFont, m_list->item(row)->text()));
    return w;
}

void QLVComboBox::showPopup()
{
    resetState();
    if (m_list) {
        if (m_itemWidth == 0)
            m_itemWidth = width();
        if (m_widthFollowsItems) {
            // This call also stores the item width and clears the automatic mode, so the flag is
            // set again for the next opening to measure afresh.
            setPopupMinWidth(popupWidth());
            m_widthFollowsItems = true;
        }
        // Width and height may have changed since the rows were inserted.
        for (int row = 0; row < m_list->count(); ++row)
            m_list->item(row)->setSizeHint(QSize(m_itemWidth, m_itemHeight));
    }
    QComboBox::showPopup();
    if (lineEdit())
        lineEdit()->setStyleSheet(editStyleSheet());
    // Has to follow the base call, which scrolls to the current entry.
    if (m_list)
        m_list->scrollToTop();
}

void QLVComboBox::hidePopup()
{
    if (m_list)
        m_list->scrollToTop();
    QComboBox::hidePopup();
}

void QLVComboBox::mousePressEvent(QMouseEvent *event)
{
    // An editable combo with an arrow button leaves opening the list to others and only reports
    // the click; in the other cases QComboBox handles the press first.
    if (!m_arrow.button || !isEditable()) {
        handleMousePress(event);
        QComboBox::mousePressEvent(event);
    }
    emit emitClicked();
}

void QLVComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouseRelease(event);
    QComboBox::mouseReleaseEvent(event);
    // A combo whose edit field is hidden opens its popup on release, by way of the signal.
    if (lineEdit() && lineEdit()->isHidden())
        emit emitShowPopup();
}

void QLVComboBox::enterEvent(QEvent *event)
{
    handleEnter(event);
    QWidget::enterEvent(event);
}

void QLVComboBox::leaveEvent(QEvent *event)
{
    handleLeave(event);
    QWidget::leaveEvent(event);
}

void QLVComboBox::changeEvent(QEvent *event)
{
    handleChange(event);
    QComboBox::changeEvent(event);
}

void QLVComboBox::wheelEvent(QWheelEvent *event)
{
    // Returning before the base call keeps the selection as it is.
    if (wheelBlocked(event))
        return;
    QComboBox::wheelEvent(event);
}

void QLVComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    m_arrow.layout(this);
}

void QLVComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    m_arrow.layout(this);
}

void QLVComboBox::paintEvent(QPaintEvent *event)
{
    if (!hasFrameImage()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The callback places the edit field in the rectangle it is given and renews its colour, so a
    // changed item colour reaches the field at the next paint.
    paintComboFrame(this, this, m_arrow, [this](QLineEdit *edit, const QRect &rect) {
        edit->setGeometry(rect);
        edit->setStyleSheet(editStyleSheet());
    });
}

void QSoundComboBox::wheelEvent(QWheelEvent *event)
{
    // Ignoring the event keeps the selection and passes the wheel to the parent, so a page around
    // the combo can scroll.
    event->ignore();
}
