/*
 * Shows a decoded picture on top of a button's normal look. setImageData decodes the bytes and
 * keeps the pixmap with its target area; paintEvent fits it into that area on each repaint.
 * Without a picture the base button's painting stays visible.
 */
#include "edit/ui/QLVButtonExtend.h"

#include "app/base/AppPaths.h"

#include <QImage>
#include <QPainter>

QLVButtonExtend::QLVButtonExtend(QWidget *parent)
    : QLVBaseButton(parent)
{
}

QLVButtonExtend::~QLVButtonExtend() = default;

void QLVButtonExtend::setBackgroundColor(const QColor &color)
{
    m_background = color;
}

bool QLVButtonExtend::setImageData(QLVButtonImageData image)
{
    QImage decoded;
    const bool loaded = !image.data.empty()
        && decoded.loadFromData(reinterpret_cast<const uchar *>(image.data.data()), int(image.data.size()));
    // A failed decode leaves the old pixmap in place, but this flag keeps paintEvent from drawing
    // it.
    m_hasImage = loaded && !decoded.isNull();
    if (m_hasImage) {
        m_left = image.left;
        m_top = image.top;
        m_right = image.right;
        m_bottom = image.bottom;
        m_picture = std::make_unique<QPixmap>(QPixmap::fromImage(decoded));
    }
    update();
    return m_hasImage;
}

// Corners are inclusive. A 200 x 100 picture in 0 to 124 gets height 100 * 125 / 200 = 62 and top
// (124 - 62 + 1) / 2 = 31, so bottom is 92.
QRect QLVButtonExtend::fittedRect(const QSize &picture, int left, int top, int right, int bottom)
{
    const int pw = picture.width();
    const int ph = picture.height();
    if (pw > ph) {
        const int height = ph * (right - left + 1) / pw;
        top += (bottom - top - height + 1) / 2;
        bottom = top + height - 1;
    } else if (ph > pw) {
        const int width = pw * (bottom - top + 1) / ph;
        left += (right - left - width + 1) / 2;
        right = left + width - 1;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void QLVButtonExtend::paintEvent(QPaintEvent *event)
{
    QLVBaseButton::paintEvent(event);
    if (!m_hasImage || !m_picture)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(fittedRect(m_picture->size(), m_left, m_top, m_right, m_bottom), *m_picture);
}

QString videoEditImagePath()
{
    return resourcePath() + QStringLiteral("/VEditSource");
}
