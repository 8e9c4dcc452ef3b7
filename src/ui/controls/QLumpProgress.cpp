/*
 * Draws a vertical meter as a stack of segments, first all of them unlit, then the lit ones over
 * them from the bottom up. Segment length comes from the pictures once both are loaded, and the
 * static helpers turn height, length, spacing and value into counts. Nothing is drawn until the
 * orientation is set to vertical, as it starts out horizontal.
 */
#include "ui/controls/QLumpProgress.h"

#include "ui/frame/ToolkitUtilities.h"

#include <QPainter>

QLumpProgress::QLumpProgress(QWidget *parent)
    : QWidget(parent)
{
}

int QLumpProgress::percentValue() const
{
    // Adding 0.5 before the cut rounds to the nearest percent: 0.456 gives 46.
    return int(m_value * 100 + 0.5);
}

// A meter is fed many times a second, mostly the value it shows already: only a new value is
// painted, and values that come together are painted once.
void QLumpProgress::setValue(double vaule)
{
    if (vaule == m_value)
        return;
    m_value = vaule;
    update();
}

void QLumpProgress::setValue(int vaule)
{
    // Dividing by 100.0 keeps the fraction and selects the double overload; an integer argument
    // would call this one again.
    setValue(vaule / 100.0);
}

void QLumpProgress::setSpacing(int spacing)
{
    m_spacing = spacing;
    repaint();
}

void QLumpProgress::setOrientation(int orientation)
{
    m_orientation = orientation;
    updateSegmentSize();
    repaint();
}

void QLumpProgress::setBottomImage(const QString &path)
{
    m_unlitImage = QImage(path);
    if (!m_unlitImage.isNull())
        m_unlitImage.setDevicePixelRatio(1);
    updateSegmentSize();
    repaint();
}

void QLumpProgress::setTopImage(const QString &path)
{
    m_litImage = QImage(path);
    if (!m_litImage.isNull())
        m_litImage.setDevicePixelRatio(1);
    updateSegmentSize();
    repaint();
}

int QLumpProgress::segmentCount(int height, int segmentLength, int spacing)
{
    const int step = segmentLength + spacing;
    // Every segment needs room for its spacing too: height 100 with 5 + 2 gives 14 segments,
    // height 5 gives none.
    return step > 0 && height > 0 ? height / step : 0;
}

int QLumpProgress::litSegments(int height, int segmentLength, int spacing, double value)
{
    const int step = segmentLength + spacing;
    if (step <= 0)
        return 0;
    // Rounding can exceed the whole segments, so the result is clamped: height 104, step 7 and
    // value 1.0 round to 15, but only 14 exist.
    const int lit = int(height * value / step + 0.5);
    return qBound(0, lit, segmentCount(height, segmentLength, spacing));
}

void QLumpProgress::updateSegmentSize()
{
    // Called by both picture setters and setOrientation, so they may come in any order; until all
    // three are in place the previous length stays.
    if (m_unlitImage.isNull() || m_litImage.isNull() || m_orientation != Qt::Vertical)
        return;
    m_segmentLength = qMax(m_unlitImage.height(), m_litImage.height());
    setFixedWidth(qMax(m_unlitImage.width(), m_litImage.width()));
}

QRect QLumpProgress::segmentRect(int index) const
{
    // Index 0 sits on the bottom edge: at height 100 with 5 + 2 the tops run 95, 88, 81.
    const int top = height() - m_segmentLength - index * (m_segmentLength + m_spacing);
    return QRect(0, top, width(), m_segmentLength);
}

void QLumpProgress::paintEvent(QPaintEvent *)
{
    // Only the vertical meter is drawn: no part of the program shows a horizontal one.
    if (m_orientation != Qt::Vertical)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One picture alone is not enough: both states then fall back to plain colours.
    const bool pictures = !m_unlitImage.isNull() && !m_litImage.isNull();
    auto drawSegment = [&](int index, bool lit) {
        const QRect target = segmentRect(index);
        const QImage &picture = lit ? m_litImage : m_unlitImage;
        if (pictures)
            drawImageSmooth(&painter, target, picture.rect(), picture);
        else
            painter.fillRect(target, lit ? m_litColor : m_unlitColor);
    };
    const int count = segmentCount(height(), m_segmentLength, m_spacing);
    for (int k = 0; k < count; ++k)
        drawSegment(k, false);
    const int lit = litSegments(height(), m_segmentLength, m_spacing, m_value);
    for (int k = 0; k < lit; ++k)
        drawSegment(k, true);
}

void QLumpProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    repaint();
}
