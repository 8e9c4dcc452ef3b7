/*
 * Plain arithmetic that turns an alignment or a tiling step into centre points in frame pixels and
 * keeps nothing between calls. One function places a single box, the other lists the centres of a
 * staggered grid, row by row.
 */
#include "overlay/WatermarkLayout.h"

#include <algorithm>

QPointF watermarkCentre(int align, const QSize &frame, double hw, double hh, double posX, double posY)
{
    const int w = frame.width();
    const int h = frame.height();
    if (align < 0)
        return QPointF(w * posX + hw, h * posY + hh);
    if (align > AlignBottomRight)
        align = AlignTopLeft;
    const int column = align % 3;
    const int row = align / 3;
    // The middle column halves in integers: a width of 1921 gives 960.0, not 960.5.
    const double x = column == 0 ? hw : column == 1 ? double(w / 2) : w - hw;
    const double y = row == 0 ? hh : row == 1 ? double(h / 2) : h - hh;
    return QPointF(x, y);
}

std::vector<QPoint> watermarkTileCentres(const QSize &frame, int stepX, int stepY, int staggered)
{
    // A step of 0 (no gap and a box too small to measure) would divide by zero below.
    stepX = std::max(stepX, 1);
    stepY = std::max(stepY, 1);
    const int columns = (frame.width() + stepX - 1) / stepX;
    const int rows = (frame.height() + stepY - 1) / stepY;
    const int stagger = stepX * staggered / 20;
    std::vector<QPoint> centres;
    if (columns <= 0 || rows <= 0)
        return centres;
    centres.reserve(size_t(rows) * size_t(columns + 1));
    int centreY = int(stepY * 0.5 + 0.5);
    for (int row = 0; row < rows; ++row, centreY += stepY) {
        const bool odd = row % 2 == 1;
        // With stepX 300 and staggered 10, stagger is 150 and offset -150, so an odd row's centres
        // start at 0 instead of 150.
        const int offset = odd ? stagger - stepX : 0;
        const int count = columns + (odd ? 1 : 0);
        int centreX = int(offset + stepX * 0.5 + 0.5);
        for (int i = 0; i < count; ++i, centreX += stepX)
            centres.emplace_back(centreX, centreY);
    }
    return centres;
}
