// The toolkit's drop-down list: a combo box drawn through the frame mixin, with an optional
// arrow button over its right end. Once it has a frame image its popup is a list whose rows
// are item widgets (QLVComboBoxItem) that paint themselves: background, icon, text and an
// optional check box. The popup's colours and sizes live in one accumulated style sheet.
#pragma once

#include "ui/controls/ComboBoxFrame.h"
#include "ui/controls/QLVBaseRectImageDraw.h"

#include <QComboBox>
#include <QVariant>

class QAbstractButton;
class QListWidget;
class QListWidgetItem;
class QLVBaseButton;

// The look of the popup rows; the combo keeps one and every item widget a copy.
struct ComboItemStyle {
    QColor background { 255, 255, 255 };
    QColor selected { 205, 232, 255 };
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // -1: x 2, y centred in the row.
    int checkX = -1;
    int checkY = -1;
    QColor bottomLine { 0, 0, 0 };
};

class QLVComboBoxItem : public QWidget, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QWidget::hasFocus;

    QLVComboBoxItem(QWidget *parent, QListWidgetItem *item);

    void setItemStyle(const ComboItemStyle &style);
    void setCheckPosition(int x, int y);
    void setCheckBox(QWidget *box);
    QAbstractButton *checkBox() const;
    int requiredWidth(const QFont &font, const QString &text) const;
    int row() const;
    QListWidgetItem *listItem() const { return m_item; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QListWidgetItem *m_item;
    ComboItemStyle m_style;
    bool m_hovered = false;
    QWidget *m_checkBox = nullptr;
};

class QLVComboBox : public QComboBox, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QWidget::hasFocus;

    explicit QLVComboBox(QWidget *parent = nullptr);
    ~QLVComboBox() override;

    virtual void itemAdded(QLVComboBoxItem *item, int index);
    virtual void itemRemoved(QLVComboBoxItem *item);
    // Shows a text in the closed combo (also as its tool tip).
    virtual void showText(const QString &text);

    bool setFrameImage(const QString &path);
    void setArrowButtonImage(const QString &path, bool keepSize);
    void setArrowButtonRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    QLVBaseButton *arrowButton() const { return m_arrow.button; }
    void setStateTextColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled);
    void setItemTextColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled);
    void setItemTextColor(const QColor &color);
    void setFont(const QFont &font);
    void setItemFont(const QFont &font);
    void setPopupItemMargins(qint16 left, qint16 top, qint16 right, qint16 bottom);
    void setItemIconRect(int left, int top, int right, int bottom);
    void setItemHeight(int height);
    int popupItemWidth() const { return m_itemWidth; }
    // The popup keeps at least this width; it no longer follows the items.
    void setPopupMinWidth(int width);
    void setItemBackgroundColor(const QColor &color);
    void setItemSelectedColor(const QColor &color);
    void setPopupBorder(int width, const QColor &color);
    void setItemBottomLineColor(const QColor &color);
    void setItemCheckPosition(int x, int y);
    QAbstractButton *itemCheckBox(int index) const;
    void addImageItem(QImage *image, const QString &text, const QVariant &data = QVariant());
    void insertImageItem(int index, QImage *image, const QString &text, const QVariant &data = QVariant());
    void addItem(const QString &text, const QVariant &data = QVariant());
    void addItems(const QStringList &texts);
    void setItemText(int index, const QString &text);
    QListWidget *popupList() const { return m_list; }
    QString accumulatedStyleSheet() const { return m_styleSheet; }
    QLVComboBoxItem *itemWidget(int row) const;

signals:
    void emitShowPopup();
    void emitClicked();

public slots:
    void showPopup() override;
    void hidePopup() override;
    void drawTextChange(const QString &text);
    void currentIndexChangeSlot(int index);
    void changeEditColor(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void createPopupList();
    void replaceRule(const QString &start, const QString &end, const QString &rule);
    void copyStyleToItems();
    int popupWidth() const;
    QString editStyleSheet() const;
    template <class F> void forEachItem(F f) const;

    ComboArrowButton m_arrow;
    QString m_styleSheet;
    int m_itemHeight = 19;
    int m_itemWidth = 0;
    int m_borderWidth = 0;
    ComboItemStyle m_itemStyle;
    QListWidget *m_list = nullptr;
    int m_itemIcon[4] = { 0, 0, -1, -1 };
    bool m_widthFollowsItems = true;
    QMargins m_itemMargins { 1, 1, 1, 1 };
    bool m_itemFontSet = false;
    QFont m_itemFont;
    bool m_itemColorsSet = false;
    QColor m_itemColors[4] = { Qt::black, Qt::black, Qt::black, Qt::black };
};

// The click-sound choice of the mouse settings: the mouse wheel never changes its entry (nor
// reaches its "Add Sound..." entry).
class QSoundComboBox : public QLVComboBox {
    Q_OBJECT
public:
    using QLVComboBox::QLVComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override;
};
