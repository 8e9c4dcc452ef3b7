// The skinned popup menu: frameless, translucent, without the system drop shadow, its frame
// and items painted in flat colours by its own proxy style.
#pragma once

#include <QColor>
#include <QMenu>
#include <QProxyStyle>

class QLVMenuStyle : public QProxyStyle {
public:
    // Read afresh at each paint or size request, so the style needs no notice of a change.
    struct Colors {
        int panelWidth = 3;
        QColor frame { 225, 225, 225 };
        QColor emptyArea { 225, 225, 225 };
        QColor itemBackground { 225, 225, 225 };
        QColor text { 0, 0, 0 };
        // Also mixed half and half with itemBackground behind the icon of a checked, selected
        // item.
        QColor selectedBackground { 144, 200, 246 };
        QColor selectedText { 255, 255, 255 };
        QColor disabledBackground { 225, 225, 225 };
        QColor disabledText { 109, 109, 109 };
        QColor separator { 0, 223, 223 };
        // Used both as the PM_SmallIconSize answer and as the size asked of each icon, so layout
        // and drawing agree.
        int smallIconSize = 15;
        // Zero or less means not fixed, for the width and the height alike.
        int fixedItemWidth = -1;
        int fixedItemHeight = -1;
    };

    QLVMenuStyle();
    // Hands out the live table, not a copy; QLVMenu's setters write through it.
    Colors &colors() { return m_colors; }
    const Colors &colors() const { return m_colors; }

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
        const QWidget *widget = nullptr) const override;

private:
    void drawMenuItem(const QStyleOptionMenuItem *item, QPainter *painter, const QWidget *widget) const;
    // Called only while a fixed width or height is set.
    QSize menuItemSize(const QStyleOptionMenuItem *item, const QSize &contentsSize) const;

    Colors m_colors;
};

// Each menu creates its own style object, so colours set on one menu leave the others as they
// were.
class QLVMenu : public QMenu {
    Q_OBJECT
public:
    explicit QLVMenu(QWidget *parent = nullptr);
    ~QLVMenu() override;

    void setPanelWidth(int width);
    void setFrameColor(const QColor &color);
    void setEmptyAreaColor(const QColor &color);
    void setItemBackgroundColor(const QColor &color);
    void setTextColor(const QColor &color);
    void setSelectedBackgroundColor(const QColor &color);
    void setDisabledBackgroundColor(const QColor &color);
    void setDisabledTextColor(const QColor &color);
    void setSeparatorColor(const QColor &color);
    void setItemHeight(int height);

private:
    // Owned by the menu: QWidget::setStyle does not take ownership, so the destructor has to
    // delete it.
    QLVMenuStyle *m_style;
};
