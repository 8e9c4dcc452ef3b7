/*
 * Picks a row's background and text colour from stored settings. The owner sets the hover row
 * first and then asks for colours by row; nothing here announces a change, so repainting is up to
 * the caller.
 */
#include "ui/itemviews/QLVViewModelDrawAttribute.h"

QLVViewModelDrawAttribute::QLVViewModelDrawAttribute()
{
    m_font.setFamily(QStringLiteral("Tahoma"));
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
}

void QLVViewModelDrawAttribute::setHoverColors(const QColor &background, const QColor &text)
{
    m_hoverBackground = background;
    m_hoverText = text;
}

void QLVViewModelDrawAttribute::setRowBackgroundColors(const QColor &first, const QColor &second)
{
    m_rowBackground1 = first;
    m_rowBackground2 = second;
}

void QLVViewModelDrawAttribute::setRowTextColors(const QColor &first, const QColor &second)
{
    m_rowText1 = first;
    m_rowText2 = second;
}

void QLVViewModelDrawAttribute::setItemSize(int width, int height)
{
    m_itemWidth = width;
    m_itemHeight = height;
}

// Hover replaces the alternation, and the default hover row of -1 matches no real row.
QColor QLVViewModelDrawAttribute::backgroundForRow(int row) const
{
    if (row == m_hoverRow)
        return m_hoverBackground;
    return row % 2 == 0 ? m_rowBackground1 : m_rowBackground2;
}

// A highlighted record keeps its colour even while hovered, so this test must stay first.
QColor QLVViewModelDrawAttribute::textForRow(int row, bool highlighted) const
{
    if (highlighted)
        return m_highlightText;
    if (row == m_hoverRow)
        return m_hoverText;
    return row % 2 == 0 ? m_rowText2 : m_rowText1;
}
