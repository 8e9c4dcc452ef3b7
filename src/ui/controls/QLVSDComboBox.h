// The drop-down list whose popup is the combo box's own list view: its rows are drawn by the
// combo-popup delegate and its frame by a flat proxy style of one colour and width. The
// closed face, arrow button and events are those of QLVComboBox (ComboBoxFrame).
#pragma once

#include "ui/controls/ComboBoxFrame.h"
#include "ui/controls/QLVBaseRectImageDraw.h"

#include <QComboBox>
#include <QProxyStyle>

class QComboBoxItemDelegate;
class QLVBaseButton;

class QLVComboboxStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A null base is the application style.
    explicit QLVComboboxStyle(QStyle *base = nullptr);

    void setPopupFrame(int width, const QColor &color);
    int frameWidth() const { return m_frameWidth; }
    QColor frameColor() const { return m_frameColor; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    int pixelMetric(
        PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
        QStyleHintReturn *returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
        const QWidget *widget) const override;

private:
    int m_minPopupWidth = 0;
    QColor m_frameColor { 130, 135, 144 };
    int m_frameWidth = 1;
};

class QLVSDComboBox : public QComboBox, public QLVBaseRectImageDraw {
    Q_OBJECT
public:
    // The Qt widget's names win over the skin's same-named ones.
    using QWidget::hasFocus;

    explicit QLVSDComboBox(QWidget *parent = nullptr);
    ~QLVSDComboBox() override;

    // Shows a text in the closed combo (also as its tool tip).
    virtual void showText(const QString &text);

    bool setFrameImage(const QString &path);
    void setArrowButtonImage(const QString &path, bool keepSize);
    void setArrowButtonRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    QLVBaseButton *arrowButton() const { return m_arrow.button; }
    // The width at which the closed list shows the text whole: the text between the content
    // margins, clear of the arrow button.
    int widthShowingWhole(const QString &text) const;
    // Resizes the list with its arrow button kept at its right end (a plain resize leaves the
    // arrow where its first layout put it).
    void resizeKeepingArrowAtEnd(const QSize &size);
    void setStateTextColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled);
    void setPopupTextColors(const QColor &normal, const QColor &selected);
    void setPopupItemMargins(qint16 left, qint16 top, qint16 right, qint16 bottom);
    void setPopupItemBackground(const QColor &color);
    void setPopupSelectionColor(const QColor &color);
    // A negative height is ignored.
    void setPopupItemHeight(int height);
    void setPopupFont(const QFont &font);
    void setPopupBorder(int width, const QColor &color);
    QComboBoxItemDelegate *itemDelegate() const { return m_delegate; }
    QLVComboboxStyle *popupStyle() const { return m_style; }

signals:
    void emitShowPopup();
    void emitClicked();

public slots:
    void showPopup() override;
    void drawTextChange(const QString &text);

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
    QString m_styleSheet;
    ComboArrowButton m_arrow;
    QColor m_normalText { Qt::black };
    QColor m_disabledText { Qt::black };
    QComboBoxItemDelegate *m_delegate = nullptr;
    QLVComboboxStyle *m_style = nullptr;
};
