/*
 * Paints the chosen picture, scaled and centred, over the left part of the combo box.
 */
#include "preferences/QCursorImageBox.h"

#include <QPainter>

void QCursorImageBox::setPicture(const QImage &image)
{
    m_picture = image;
    update();
}

void QCursorImageBox::paintEvent(QPaintEvent *event)
{
    QLVComboBox::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 50 by 50 picture shrinks to 18 by 18 and starts at x = 9, since (25 - 18) / 2 gives 3.
    const QRect area(6, (height() - 18) / 2, 25, 18);
    const QImage scaled = m_picture.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(
        area.x() + (area.width() - scaled.width()) / 2, area.y() + (area.height() - scaled.height()) / 2, scaled);
}
