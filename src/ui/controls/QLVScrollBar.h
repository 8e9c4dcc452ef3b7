// The application's scroll bar: a flat track, a rounded handle in state colours and arrow
// buttons that appear on hover, all painted by its own proxy style from one record of colours
// and sizes.
#pragma once

#include <QColor>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>

struct ScrollBarStyleInfo {
    QColor trackColor { 240, 240, 240 };
    QColor trackHoverColor { 149, 149, 153 };
    // Optional strip of four arrow frames for the decrement arrow, turned for the increment one.
    QImage arrowImage;
    int extent = 11;
    bool alwaysShowArrows = false;
    QColor arrowAreaColor { 240, 240, 240 };
    QColor arrowColor { 111, 115, 123 };
    QColor arrowHoverColor { 89, 90, 93 };
    QColor arrowPressedColor { 124, 125, 128 };
    QColor arrowDisabledColor { 240, 240, 240 };
    bool arrowFrame = true;
    QColor handleColor { 96, 96, 96 };
    QColor handlePressedColor { 96, 96, 96 };
    QColor handleHoverColor { 96, 96, 96 };
    int handleInset = 0;
    // -1: half the bar's thickness.
    int handleRadius = -1;
};

class QLVScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit QLVScrollBarStyle(QStyle *base = nullptr);

    ScrollBarStyleInfo &info() { return m_info; }
    const ScrollBarStyleInfo &info() const { return m_info; }

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;

    enum ArrowDirection { ArrowLeft, ArrowRight, ArrowUp, ArrowDown };
    static QImage arrowPicture(int width, int height, int direction, const QColor &color, bool frame);

private:
    void drawArrow(const QStyleOptionSlider *option, QPainter *painter, const QWidget *widget, SubControl arrow,
        bool enabled) const;

    ScrollBarStyleInfo m_info;
};

class QLVScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit QLVScrollBar(QWidget *parent = nullptr);
    // Fixed at 10 pixels across the bar.
    QLVScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~QLVScrollBar() override;

    // Copies the record; the bar repaints at its next paint.
    void setStyleInfo(const ScrollBarStyleInfo &info);
    QLVScrollBarStyle *barStyle() const { return m_style; }

private:
    void setUp();
    QLVScrollBarStyle *m_style = nullptr;
};
