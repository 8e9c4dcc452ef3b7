// Geometry of overlay items on the surface: turning points, which handle lies under the pointer
// and the cursor that handle shows. Pixel values are item fractions times the surface size.
#pragma once

#include "overlay/QLVGOGestureSetting.h"

#include <QCursor>
#include <QPointF>
#include <QString>

// The overlay's pi and two pi, cut short on purpose: hit tests, turns and drags that land on a
// handle's edge come out as they always have only with these exact values.
constexpr double kGesturePi = 3.1415926535;
constexpr double kGestureTwoPi = 6.283185307;

// (px, py) turned about (cx, cy) by the angle, clockwise on a screen whose y axis points down.
QPointF rotatePoint(double px, double py, double cx, double cy, double radians);
QPointF rotatePointDegrees(double px, double py, double cx, double cy, double degrees);
// The angle in degrees that carries B to A seen from C, in -180..180.
double signedAngleDegrees(double ax, double ay, double bx, double by, double cx, double cy);
double pointDistance(const QPointF &p, const QPointF &q);
// Even-odd crossing test: for an axis-aligned square from (x0, y0) with side s this is
// x0 <= px < x0 + s and y0 <= py <= y0 + s.
bool pointInQuad(double px, double py, const QPointF quad[4]);

// The rotate handle's point for an item whose unrotated pixel rectangle is (left, top, w, h).
QPointF rotateHandlePoint(int position, double left, double top, double w, double h, int handleSize);

// The handle of the item under the pixel point of a surface of the given size; with centreOnly
// the body answers only within the handle square around the centre.
GestureHandle hitTest(
    const GestureData &item, int px, int py, int surfaceWidth, int surfaceHeight, bool centreOnly = false);

// Resize arrows follow the item's rotation in four sectors of the half turn; the body moves,
// the rotate handle shows the rotate picture, everything else the arrow.
QCursor cursorForHandle(int handle, int rotation);
// Where the rotate picture is read from: "/image/library/rotate.png" beside the program.
QString rotateCursorPath();
