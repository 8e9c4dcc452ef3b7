// Where a watermark goes in a frame: the nine grid positions, the free position and the grid of
// tiles. Every conversion to an integer truncates toward zero; adding 0.5 first rounds.
#pragma once

#include <QPointF>
#include <QSize>

#include <vector>

// Positions 0 to 8 row by row from the top left; a negative value is the free position.
enum NineGridsAlignment {
    AlignTopLeft = 0,
    AlignTopCentre,
    AlignTopRight,
    AlignMiddleLeft,
    AlignCentre,
    AlignMiddleRight,
    AlignBottomLeft,
    AlignBottomCentre,
    AlignBottomRight,
};

// Centre of a watermark box of half size (hw, hh) in a frame of the given size. At the grid
// positions the unrotated box touches the frame edges; a value above 8 counts as the top left.
// The free position puts the box's top-left at (posX x width, posY x height), unrounded.
QPointF watermarkCentre(int align, const QSize &frame, double hw, double hh, double posX, double posY);

// Centres of the tiles that cover a frame with cells of stepX x stepY: rows from the top, each
// odd row shifted by staggered twentieths of a step (less one step) and one tile longer, so the
// shifted row still reaches both edges. Steps below 1 count as 1.
std::vector<QPoint> watermarkTileCentres(const QSize &frame, int stepX, int stepY, int staggered);
