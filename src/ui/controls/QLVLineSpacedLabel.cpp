#include "ui/controls/QLVLineSpacedLabel.h"

#include <QPainter>
#include <QStyle>

QLVLineSpacedLabel::QLVLineSpacedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

int QLVLineSpacedLabel::lineDistance(const QFontMetrics &metrics)
{
    return qMax(metrics.lineSpacing(), metrics.height());
}

QStringList QLVLineSpacedLabel::lines() const
{
    return text().split(QLatin1Char('\n'));
}

QSize QLVLineSpacedLabel::textSize() const
{
    const QFontMetrics metrics = fontMetrics();
    const QStringList all = lines();
    int width = 0;
    for (const QString &line : all)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int height = (all.size() - 1) * lineDistance(metrics) + metrics.height();
    const int margins = 2 * margin();
    const QMargins contents = contentsMargins();
    return QSize(
        width + margins + contents.left() + contents.right(), height + margins + contents.top() + contents.bottom());
}

QSize QLVLineSpacedLabel::sizeHint() const
{
    return textSize();
}

QSize QLVLineSpacedLabel::minimumSizeHint() const
{
    return textSize();
}

void QLVLineSpacedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QFontMetrics metrics = fontMetrics();
    const QStringList all = lines();
    const int distance = lineDistance(metrics);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int block = (all.size() - 1) * distance + metrics.height();
    int top = area.top();
    if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - block;
    else if (alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - block) / 2;
    const Qt::Alignment across = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    for (const QString &line : all) {
        const QRect row(area.left(), top, area.width(), metrics.height());
        style()->drawItemText(&painter, row, int(across), palette(), isEnabled(), line, foregroundRole());
        top += distance;
    }
}
