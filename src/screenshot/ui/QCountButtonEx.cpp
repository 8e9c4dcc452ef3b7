/*
 * Paints the base button first and then a red dot over it whenever the count is not zero.
 */
#include "screenshot/ui/QCountButtonEx.h"

#include <QPainter>

QCountButtonEx::QCountButtonEx(QWidget *parent)
    : QLVBaseButton(parent)
{
}

void QCountButtonEx::setCount(int count)
{
    m_count = count;
    update();
}

void QCountButtonEx::paintEvent(QPaintEvent *event)
{
    QLVBaseButton::paintEvent(event);
    if (m_count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 52, 45, 255));
    // On a 40-pixel-wide button the dot covers x 31 to 38.
    painter.drawEllipse(QRect(width() - 9, 1, 8, 8));
}
