// The colours and font a list model or sort proxy paints its rows with: alternating row
// backgrounds and texts, the hovered row and highlighted records. Models and proxies carry
// one each, so a view can be coloured by either.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

class QLVViewModelDrawAttribute {
public:
    QLVViewModelDrawAttribute();

    void setHoverRow(int row) { m_hoverRow = row; }
    int hoverRow() const { return m_hoverRow; }
    void setFont(const QFont &font) { m_font = font; }
    QFont font() const { return m_font; }
    void setHoverColors(const QColor &background, const QColor &text);
    void setRowBackgroundColors(const QColor &first, const QColor &second);
    void setRowTextColors(const QColor &first, const QColor &second);
    void setItemSize(int width, int height);
    QSize itemSize() const { return QSize(m_itemWidth, m_itemHeight); }

protected:
    // Row backgrounds alternate from the first for even rows; texts from the second for even rows.
    QColor backgroundForRow(int row) const;
    QColor textForRow(int row, bool highlighted) const;

private:
    int m_hoverRow = -1;
    QColor m_hoverBackground { 51, 51, 51 };
    QColor m_hoverText { 255, 255, 255 };
    QColor m_rowBackground1 { 35, 35, 35 };
    QColor m_rowBackground2 { 35, 35, 35 };
    QColor m_rowText1 { 205, 196, 180 };
    QColor m_rowText2 { 205, 196, 180 };
    QColor m_highlightText { 255, 140, 71 };
    QFont m_font;
    int m_itemWidth = 50;
    int m_itemHeight = 50;
};
