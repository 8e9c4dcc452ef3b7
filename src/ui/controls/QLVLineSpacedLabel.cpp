#include "ui/controls/QLVLineSpacedLabel.h"

#include <QPainter>
#include <QStyle>

QLVLineSpacedLabel::QLVLineSpacedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QLVLineSpacedLabel::LineBox QLVLineSpacedLabel::lineBox(const QFontMetrics &metrics, const QStringList &lines)
{
    LineBox box;
    box.above = metrics.ascent();
    box.below = metrics.descent();
    // The ink's own extent: a tight rectangle's top is above the baseline (negative), its bottom
    // the last row of ink below it.
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QRect ink = metrics.tightBoundingRect(line);
        box.above = qMax(box.above, -ink.top());
        box.below = qMax(box.below, ink.bottom() + 1);
    }
    box.distance = qMax(qMax(metrics.lineSpacing(), metrics.height()), box.above + box.below + kClearRows);
    return box;
}

QStringList QLVLineSpacedLabel::lines() const
{
    return text().split(QLatin1Char('\n'));
}

QSize QLVLineSpacedLabel::textSize() const
{
    const QFontMetrics metrics = fontMetrics();
    const QStringList all = lines();
    const LineBox box = lineBox(metrics, all);
    int width = 0;
    for (const QString &line : all)
        width = qMax(width, metrics.horizontalAdvance(line));
    const int height = (all.size() - 1) * box.distance + box.above + box.below;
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
    const LineBox box = lineBox(metrics, all);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int block = (all.size() - 1) * box.distance + box.above + box.below;
    int top = area.top();
    if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - block;
    else if (alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - block) / 2;
    // Each line is drawn in a row of the font's own height whose baseline is the line box's; the
    // ink that reaches past the font's ascent or descent is drawn, not clipped to the row.
    const int across = int((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop) | Qt::TextDontClip;
    for (const QString &line : all) {
        const QRect row(area.left(), top + box.above - metrics.ascent(), area.width(), metrics.height());
        style()->drawItemText(&painter, row, across, palette(), isEnabled(), line, foregroundRole());
        top += box.distance;
    }
}
