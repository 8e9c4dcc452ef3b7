// Draws every image the program ships from a table of (path, kind, size, options):
// four-state button strips, nine-patch frames, icons with vector glyphs, in one dark palette.
// Usage: imagegen <table> <output folder>
// Kinds: frame (nine-patch source), strip4 (four states), box (check/radio), icon, solid, checker,
// halo and click (effects drawn around the cursor).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QtMath>
#include <cstdio>

namespace {

// The palette. Rows can replace some of these through colorOption, but several glyphs and styles
// use them directly, so changing a value here also changes images whose row names no colour.
// kWindow and kOnAccent hold the same grey yet serve apart: the second is the ink laid on accent
// fills.
const QColor kWindow(24, 24, 24);
const QColor kPanel(49, 49, 49);
const QColor kBorder(72, 72, 72);
const QColor kText(235, 235, 235);
const QColor kMuted(102, 102, 102);
const QColor kAccent(33, 242, 215);
const QColor kRecord(226, 59, 64);
const QColor kCaption(32, 32, 32);
const QColor kField(36, 36, 36);
const QColor kDanger(210, 56, 60);
const QColor kOnAccent(24, 24, 24);
const QColor kWarning(242, 178, 51);
const QColor kSuccess(46, 196, 110);

using Options = QMap<QString, QString>;

// Turns one option into a colour. The fallback answers for a missing or empty value; other text is
// tried as a palette word first and then handed to QColor, which reads forms such as #rrggbb and
// the standard colour names.
QColor colorOption(const Options &o, const QString &key, const QColor &fallback)
{
    const QString v = o.value(key);
    if (v.isEmpty())
        return fallback;
    // QColor does not know these four palette words as colour names, so they have to be matched
    // before the string reaches its constructor.
    if (v == QLatin1String("accent"))
        return kAccent;
    if (v == QLatin1String("record"))
        return kRecord;
    if (v == QLatin1String("text"))
        return kText;
    if (v == QLatin1String("muted"))
        return kMuted;
    return QColor(v);
}

// The first glyph name the table asks for that has no drawing: the image is refused, as an unknown
// kind is, since a stand-in would ship a picture that means nothing.
QString g_unknownGlyph;

// A glyph drawn into a square box with a pen of the given colour.
void drawGlyph(QPainter &p, const QString &glyph, const QRectF &box, const QColor &color)
{
    // The glyph lives in the largest square centred in the box, and the fractions below are parts
    // of its side. A box 40 wide and 20 high gives s = 20, with r starting 10 pixels in from the
    // left.
    const qreal s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // Strokes are a tenth of the side but at least 1.5 pixels, so small glyphs stay visible: s =
    // 12 would give 1.2 and gets 1.5, s = 30 gets 3.
    const qreal w = qMax<qreal>(1.5, s / 10);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The middle half of the square, from 0.25 to 0.75 of the side, which many glyphs use as their
    // drawing area.
    const QRectF in = r.adjusted(s * 0.25, s * 0.25, -s * 0.25, -s * 0.25);
    // Points are fractions of the square, measured from its top-left corner. A filled shape is
    // closed by drawPolygon, while drawPolyline leaves the outline open, so closed outlines below
    // repeat their first point at the end. The brush is cleared after a fill so that later shapes
    // in the same glyph stay hollow.
    auto poly = [&](std::initializer_list<QPointF> pts, bool fill) {
        QPolygonF polygon;
        for (const QPointF &pt : pts)
            polygon << QPointF(r.left() + pt.x() * s, r.top() + pt.y() * s);
        if (fill) {
            p.setBrush(color);
            p.drawPolygon(polygon);
            p.setBrush(Qt::NoBrush);
        } else {
            p.drawPolyline(polygon);
        }
    };
    // One branch per glyph name, starting from the pen and empty brush set above. Branches may
    // change both freely, because the next call sets them again. Some glyphs (pointer, record,
    // logo and the notice badges) use fixed colours and ignore the colour passed in.
    if (glyph == QLatin1String("close")) {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.topRight(), in.bottomLeft());
    } else if (glyph == QLatin1String("min")) {
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
    } else if (glyph == QLatin1String("max")) {
        p.drawRect(in);
    } else if (glyph == QLatin1String("restore")) {
        // The front window is shifted down and left by d, and the back one is drawn as an open
        // line that starts on the front's top edge and ends on its right edge. No stroke of the
        // back window therefore crosses the front one.
        const qreal d = s * 0.1;
        p.drawRect(in.adjusted(0, d, -d, 0));
        p.drawPolyline(QPolygonF() << QPointF(in.left() + d, in.top() + d) << QPointF(in.left() + d, in.top())
                                   << QPointF(in.right(), in.top()) << QPointF(in.right(), in.bottom() - d)
                                   << QPointF(in.right() - d, in.bottom() - d));
    } else if (glyph == QLatin1String("menu")) {
        // The bars sit at 0.15, 0.5 and 0.85 of the inner height, evenly spaced about the centre.
        for (int i = 0; i < 3; ++i) {
            const qreal y = in.top() + in.height() * (0.15 + 0.35 * i);
            p.drawLine(QPointF(in.left(), y), QPointF(in.right(), y));
        }
    } else if (glyph == QLatin1String("plus") || glyph == QLatin1String("minus")) {
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        if (glyph == QLatin1String("plus"))
            p.drawLine(QPointF(in.center().x(), in.top()), QPointF(in.center().x(), in.bottom()));
    } else if (glyph == QLatin1String("check")) {
        poly({ { 0.27, 0.52 }, { 0.43, 0.68 }, { 0.74, 0.34 } }, false);
    } else if (glyph == QLatin1String("down")) {
        poly({ { 0.3, 0.4 }, { 0.7, 0.4 }, { 0.5, 0.64 } }, true);
    } else if (glyph == QLatin1String("up")) {
        poly({ { 0.3, 0.6 }, { 0.7, 0.6 }, { 0.5, 0.36 } }, true);
    } else if (glyph == QLatin1String("left")) {
        poly({ { 0.6, 0.3 }, { 0.6, 0.7 }, { 0.36, 0.5 } }, true);
    } else if (glyph == QLatin1String("pointer")) {
        // The arrow cursor: white with a black edge, its tip (the hot spot) at pixel (1, 1).
        QPolygonF arrow;
        // Scaling by s - 3 and shifting by 1.5 keeps room for the black edge inside the square.
        // The first point lands on (1.5, 1.5), the centre of pixel (1, 1), so changing the offset
        // would move the tip away from the hot spot.
        for (const QPointF &pt : { QPointF(0, 0), QPointF(0, 0.72), QPointF(0.17, 0.56), QPointF(0.3, 0.84),
                 QPointF(0.4, 0.79), QPointF(0.27, 0.52), QPointF(0.5, 0.52) })
            arrow << QPointF(r.left() + 1.5 + pt.x() * (s - 3), r.top() + 1.5 + pt.y() * (s - 3));
        // The mitre join keeps the tip sharp; a round join would blunt the point that marks the
        // position.
        p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        p.setBrush(Qt::white);
        p.drawPolygon(arrow);
        p.setBrush(Qt::NoBrush);
    } else if (glyph == QLatin1String("right") || glyph == QLatin1String("play")) {
        poly({ { 0.38, 0.28 }, { 0.38, 0.72 }, { 0.72, 0.5 } }, true);
    } else if (glyph == QLatin1String("record")) {
        p.setBrush(kRecord);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.center(), s * 0.28, s * 0.28);
    } else if (glyph == QLatin1String("stop")) {
        p.setBrush(color);
        // The pen still strokes this square and adds half its width on each side, so the square is
        // drawn a little smaller. Once the stroke is a tenth of the side, 0.44 of the side plus
        // 0.1 of stroke comes to 0.54.
        p.drawRect(in.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.03));
    } else if (glyph == QLatin1String("pause")) {
        // Two solid bars on whole pixels, each and the gap between them at least two pixels wide:
        // on the toolbar's small buttons, two pen strokes a fraction of a pixel apart blurred into
        // one bar, which no user reads as Pause.
        const int bar = qMax(2, qRound(s * 0.22));
        // With s = 16 the bars are 4 wide (3.52 rounded), the gap 3 (2.88 rounded) and the height
        // 10, 11 pixels across in total. With s = 10 bars and gap are both at their minimum of 2.
        const int gap = qMax(2, qRound(s * 0.18));
        const int height = qMax(4, qRound(s * 0.62));
        // Only the left edge is rounded, and the second bar is placed from it by whole numbers, so
        // both bars stay on the pixel grid and the gap keeps its exact width. Dividing by 2.0
        // keeps the half pixel of an odd total until the rounding.
        const int left = qRound(r.center().x() - (2 * bar + gap) / 2.0);
        const int top = qRound(r.center().y() - height / 2.0);
        // A pen stroke would spill half its width over the whole-pixel edges and narrow the gap
        // again.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(QRect(left, top, bar, height));
        p.drawRect(QRect(left + bar + gap, top, bar, height));
        p.setBrush(Qt::NoBrush);
    } else if (glyph == QLatin1String("camera")) {
        p.drawRoundedRect(QRectF(r.left() + s * 0.18, r.top() + s * 0.32, s * 0.46, s * 0.36), s * 0.06, s * 0.06);
        // The lens is left open on its left side, at 0.64, because the right edge of the body
        // already runs there.
        poly({ { 0.64, 0.44 }, { 0.82, 0.34 }, { 0.82, 0.66 }, { 0.64, 0.56 } }, false);
    } else if (glyph == QLatin1String("mic")) {
        p.drawRoundedRect(QRectF(r.left() + s * 0.4, r.top() + s * 0.2, s * 0.2, s * 0.36), s * 0.1, s * 0.1);
        // drawArc counts in sixteenths of a degree, from three o'clock and anticlockwise. Starting
        // at 180 and turning 180 more draws the lower half, a cup whose lowest point is at 0.3 +
        // 0.36 = 0.66, where the stem below begins.
        p.drawArc(QRectF(r.left() + s * 0.3, r.top() + s * 0.3, s * 0.4, s * 0.36), 180 * 16, 180 * 16);
        p.drawLine(QPointF(r.center().x(), r.top() + s * 0.66), QPointF(r.center().x(), r.top() + s * 0.8));
    } else if (glyph == QLatin1String("speaker")) {
        poly({ { 0.2, 0.4 }, { 0.34, 0.4 }, { 0.5, 0.26 }, { 0.5, 0.74 }, { 0.34, 0.6 }, { 0.2, 0.6 }, { 0.2, 0.4 } },
            false);
        // From -60 to +60 degrees: the right-hand side of the ellipse, a single sound wave in
        // front of the cone.
        p.drawArc(QRectF(r.left() + s * 0.4, r.top() + s * 0.34, s * 0.28, s * 0.32), -60 * 16, 120 * 16);
    } else if (glyph == QLatin1String("gear")) {
        p.drawEllipse(r.center(), s * 0.12, s * 0.12);
        p.drawEllipse(r.center(), s * 0.26, s * 0.26);
    } else if (glyph == QLatin1String("folder")) {
        poly({ { 0.18, 0.3 }, { 0.4, 0.3 }, { 0.46, 0.36 }, { 0.82, 0.36 }, { 0.82, 0.72 }, { 0.18, 0.72 },
                 { 0.18, 0.3 } },
            false);
    } else if (glyph == QLatin1String("screen")) {
        p.drawRect(QRectF(r.left() + s * 0.18, r.top() + s * 0.24, s * 0.64, s * 0.42));
        p.drawLine(QPointF(r.left() + s * 0.36, r.top() + s * 0.78), QPointF(r.left() + s * 0.64, r.top() + s * 0.78));
    } else if (glyph == QLatin1String("search")) {
        p.drawEllipse(QPointF(r.left() + s * 0.44, r.top() + s * 0.44), s * 0.24, s * 0.24);
        // On the diagonal the ring's edge lies at 0.44 + 0.24 * 0.707, about 0.61, so a handle
        // starting at 0.62 touches the ring without entering the lens.
        p.drawLine(QPointF(r.left() + s * 0.62, r.top() + s * 0.62), QPointF(r.left() + s * 0.84, r.top() + s * 0.84));
    } else if (glyph == QLatin1String("chevron-down")) {
        poly({ { 0.12, 0.3 }, { 0.5, 0.7 }, { 0.88, 0.3 } }, false);
    } else if (glyph == QLatin1String("chevron-up")) {
        poly({ { 0.12, 0.7 }, { 0.5, 0.3 }, { 0.88, 0.7 } }, false);
    } else if (glyph == QLatin1String("reset")) {
        // The arc runs anticlockwise from 60 to 340 degrees and leaves an 80 degree gap on the
        // right. The arrow head below is placed by hand at the 60 degree end, so a new start angle
        // needs new head points.
        p.drawArc(in, 60 * 16, 280 * 16);
        poly({ { 0.62, 0.2 }, { 0.7, 0.3 }, { 0.58, 0.36 } }, false);
    } else if (glyph == QLatin1String("timer")) {
        // A stopwatch: a dial with its crown on top and a hand, not the square of Stop.
        const QPointF centre(r.center().x(), r.top() + s * 0.56);
        // The dial's centre is below the middle to make room for the crown: its top is at 0.56 -
        // 0.3 = 0.26, just under the stem that ends at 0.24.
        p.drawEllipse(centre, s * 0.3, s * 0.3);
        p.drawLine(QPointF(centre.x(), r.top() + s * 0.12), QPointF(centre.x(), r.top() + s * 0.24));
        p.drawLine(
            QPointF(centre.x() - s * 0.08, r.top() + s * 0.12), QPointF(centre.x() + s * 0.08, r.top() + s * 0.12));
        p.drawLine(centre, QPointF(centre.x(), centre.y() - s * 0.18));
        p.drawLine(centre, QPointF(centre.x() + s * 0.13, centre.y()));
    } else if (glyph == QLatin1String("ring")) {
        p.drawEllipse(r.center(), s * 0.35, s * 0.35);
    } else if (glyph == QLatin1String("move")) {
        // A cross with an arrow head at each end: the sign for "drag to move".
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        p.drawLine(QPointF(in.center().x(), in.top()), QPointF(in.center().x(), in.bottom()));
        // The heads begin at 0.22 and reach 0.1 from the edge, outside the inner square where the
        // cross ends at 0.25. The thickness of the strokes covers the small step between them.
        poly({ { 0.5, 0.1 }, { 0.4, 0.22 }, { 0.6, 0.22 } }, true);
        poly({ { 0.5, 0.9 }, { 0.4, 0.78 }, { 0.6, 0.78 } }, true);
        poly({ { 0.1, 0.5 }, { 0.22, 0.4 }, { 0.22, 0.6 } }, true);
        poly({ { 0.9, 0.5 }, { 0.78, 0.4 }, { 0.78, 0.6 } }, true);
    } else if (glyph == QLatin1String("rotate")) {
        // A circular arrow, three quarters round, ringed in black so that it reads as a cursor
        // over light and dark pictures alike.
        const QRectF arc = r.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2);
        const QPolygonF head = QPolygonF()
            << QPointF(r.left() + s * 0.62, r.top() + s * 0.1) << QPointF(r.left() + s * 0.86, r.top() + s * 0.22)
            << QPointF(r.left() + s * 0.64, r.top() + s * 0.4);
        // Two passes, black first with a pen 2 pixels wider, then the real colour on top, which
        // leaves a 1 pixel black rim on both sides of the stroke. The order matters, since the
        // second pass has to cover the middle of the first. If the colour is itself black, both
        // passes are the same.
        for (const QColor &ink : { QColor(Qt::black), color }) {
            const bool outline = ink != color;
            p.setPen(QPen(ink, outline ? w + 2 : w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawArc(arc, 60 * 16, 270 * 16);
            p.setBrush(ink);
            p.drawPolygon(head);
        }
        p.setBrush(Qt::NoBrush);
    } else if (glyph == QLatin1String("pencil")) {
        // A pencil lying from the lower left to the upper right, its point at the lower left.
        poly({ { 0.3, 0.82 }, { 0.18, 0.82 }, { 0.18, 0.7 }, { 0.7, 0.18 }, { 0.82, 0.3 }, { 0.3, 0.82 } }, false);
        p.drawLine(QPointF(r.left() + s * 0.6, r.top() + s * 0.28), QPointF(r.left() + s * 0.72, r.top() + s * 0.4));
    } else if (glyph == QLatin1String("scissors")) {
        // Open scissors, their rings at the bottom and the blades crossing towards the top.
        p.drawEllipse(QPointF(r.left() + s * 0.3, r.top() + s * 0.72), s * 0.11, s * 0.11);
        p.drawEllipse(QPointF(r.left() + s * 0.7, r.top() + s * 0.72), s * 0.11, s * 0.11);
        p.drawLine(QPointF(r.left() + s * 0.37, r.top() + s * 0.63), QPointF(r.left() + s * 0.72, r.top() + s * 0.16));
        p.drawLine(QPointF(r.left() + s * 0.63, r.top() + s * 0.63), QPointF(r.left() + s * 0.28, r.top() + s * 0.16));
    } else if (glyph == QLatin1String("label")) {
        // A price tag hanging from its hole, pointed end up left.
        poly({ { 0.16, 0.16 }, { 0.5, 0.16 }, { 0.84, 0.5 }, { 0.5, 0.84 }, { 0.16, 0.5 }, { 0.16, 0.16 } }, false);
        p.drawEllipse(QPointF(r.left() + s * 0.33, r.top() + s * 0.33), s * 0.06, s * 0.06);
    } else if (glyph == QLatin1String("target")) {
        // Cross hairs: a ring with a tick out from it on each side, for picking a place.
        const QPointF c = r.center();
        // The ticks run from 0.08 to 0.38 of the side, so they cross the ring at 0.26 and stop
        // 0.12 short of the centre. The middle stays open and the spot being picked can be seen.
        p.drawEllipse(c, s * 0.24, s * 0.24);
        p.drawLine(QPointF(c.x(), r.top() + s * 0.08), QPointF(c.x(), c.y() - s * 0.12));
        p.drawLine(QPointF(c.x(), c.y() + s * 0.12), QPointF(c.x(), r.bottom() - s * 0.08));
        p.drawLine(QPointF(r.left() + s * 0.08, c.y()), QPointF(c.x() - s * 0.12, c.y()));
        p.drawLine(QPointF(c.x() + s * 0.12, c.y()), QPointF(r.right() - s * 0.08, c.y()));
    } else if (glyph == QLatin1String("lock") || glyph == QLatin1String("unlock")) {
        // A padlock, its shackle closed or lifted open on one side.
        p.setBrush(color);
        p.drawRoundedRect(QRectF(r.left() + s * 0.26, r.top() + s * 0.46, s * 0.48, s * 0.36), s * 0.05, s * 0.05);
        p.setBrush(Qt::NoBrush);
        const bool open = glyph == QLatin1String("unlock");
        // Opening raises the whole shackle by 0.12 of the side, which moves the ends of its arch
        // from 0.32 up to 0.2.
        const qreal lift = open ? s * 0.12 : 0;
        const QRectF shackle(r.left() + s * 0.34, r.top() + s * 0.14 - lift, s * 0.32, s * 0.36);
        p.drawArc(shackle, 0, 180 * 16);
        const qreal mid = shackle.center().y();
        // Open, the left leg stops short of the body.
        p.drawLine(QPointF(shackle.left(), mid), QPointF(shackle.left(), open ? mid + s * 0.04 : r.top() + s * 0.46));
        // The right leg reaches the body at 0.46 in both forms. When open, the left one ends at
        // 0.24, leaving a gap of 0.22 of the side that shows the lock is open.
        p.drawLine(QPointF(shackle.right(), mid), QPointF(shackle.right(), r.top() + s * 0.46));
    } else if (glyph == QLatin1String("shape-rect")) {
        p.drawRect(in);
    } else if (glyph == QLatin1String("shape-ellipse")) {
        p.drawEllipse(in);
    } else if (glyph == QLatin1String("shape-line")) {
        p.drawLine(in.bottomLeft(), in.topRight());
    } else if (glyph == QLatin1String("shape-arrow")) {
        p.drawLine(in.bottomLeft(), in.topRight());
        // The corner of the head, (0.75, 0.25), is the top-right of the inner square, where the
        // shaft ends.
        poly({ { 0.45, 0.25 }, { 0.75, 0.25 }, { 0.75, 0.55 } }, false);
    } else if (glyph == QLatin1String("shape-text")) {
        poly({ { 0.25, 0.3 }, { 0.25, 0.22 }, { 0.75, 0.22 }, { 0.75, 0.3 } }, false);
        p.drawLine(QPointF(r.center().x(), r.top() + s * 0.22), QPointF(r.center().x(), r.top() + s * 0.8));
    } else if (glyph == QLatin1String("shape-tag")) {
        p.drawEllipse(in.adjusted(-s * 0.05, -s * 0.05, s * 0.05, s * 0.05));
        p.drawLine(QPointF(r.center().x(), in.top() + s * 0.05), QPointF(r.center().x(), in.bottom() - s * 0.05));
    } else if (glyph == QLatin1String("shape-eraser")) {
        poly({ { 0.2, 0.6 }, { 0.5, 0.3 }, { 0.8, 0.6 }, { 0.6, 0.8 }, { 0.4, 0.8 }, { 0.2, 0.6 } }, false);
    } else if (glyph == QLatin1String("shape-marker")) {
        // A broad pen with flat caps makes the line a square-ended band exactly as long as the
        // inner square; round caps would add a tenth of the side at both ends.
        p.setPen(QPen(color, s * 0.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(in.left(), r.center().y()), QPointF(in.right(), r.center().y()));
    } else if (glyph == QLatin1String("crop")) {
        // Two L shapes that cross, enclosing the square from 0.3 to 0.7, with their arms running
        // past its corners.
        poly({ { 0.3, 0.15 }, { 0.3, 0.7 }, { 0.85, 0.7 } }, false);
        poly({ { 0.15, 0.3 }, { 0.7, 0.3 }, { 0.7, 0.85 } }, false);
    } else if (glyph == QLatin1String("undo")) {
        // Turning back, anticlockwise, its head at the upper left (the other way round reads as redo).
        p.drawArc(in, 150 * 16, -240 * 16);
        // The arc above starts at 150 degrees, and its negative span takes it clockwise over the
        // top and round to the lowest point. This head sits at the starting end and so points
        // against that sweep, which is what makes the arrow read as anticlockwise.
        poly({ { 0.38, 0.2 }, { 0.28, 0.33 }, { 0.44, 0.38 } }, false);
    } else if (glyph == QLatin1String("copy")) {
        p.drawRect(in.adjusted(s * 0.1, s * 0.1, 0, 0));
        // Only the part of the rear sheet that shows, its left and top edges; the front sheet
        // hides the rest.
        poly({ { 0.25, 0.6 }, { 0.25, 0.25 }, { 0.6, 0.25 } }, false);
    } else if (glyph == QLatin1String("save")) {
        p.drawRect(in);
        p.drawRect(QRectF(in.left() + s * 0.1, in.top(), s * 0.3, s * 0.15));
    } else if (glyph == QLatin1String("dot")) {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.center(), s * 0.35, s * 0.35);
    } else if (glyph == QLatin1String("logo")) {
        // Three layers painted from the largest to the smallest, each covering the middle of the
        // one before: the plate, a dark disc and a red one. Their order cannot be changed.
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(r.adjusted(s * 0.06, s * 0.06, -s * 0.06, -s * 0.06), s * 0.22, s * 0.22);
        p.setBrush(kWindow);
        p.drawEllipse(r.center(), s * 0.26, s * 0.26);
        p.setBrush(kRecord);
        p.drawEllipse(r.center(), s * 0.14, s * 0.14);
    } else if (glyph == QLatin1String("warning")) {
        // Notice icons: a filled badge with a dark mark inside.
        QPainterPath triangle;
        triangle.moveTo(r.left() + s * 0.5, r.top() + s * 0.08);
        triangle.lineTo(r.left() + s * 0.95, r.top() + s * 0.88);
        triangle.lineTo(r.left() + s * 0.05, r.top() + s * 0.88);
        triangle.closeSubpath();
        // Stroking in the fill's own colour with round joins softens the corners of the triangle.
        // The stroke adds 0.03 of the side all round, so the lower corners at 0.05 and 0.95 still
        // stay inside the square.
        p.setPen(QPen(kWarning, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kWarning);
        p.drawPath(triangle);
        p.setPen(QPen(kWindow, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + s * 0.5, r.top() + s * 0.36), QPointF(r.left() + s * 0.5, r.top() + s * 0.6));
        // With a round cap a point is drawn as a dot as wide as the pen, which makes the dot of
        // the exclamation mark the same thickness as its bar.
        p.drawPoint(QPointF(r.left() + s * 0.5, r.top() + s * 0.74));
    } else if (glyph == QLatin1String("success") || glyph == QLatin1String("error") || glyph == QLatin1String("help")) {
        const QColor badge = glyph == QLatin1String("success") ? kSuccess
            : glyph == QLatin1String("error")                  ? kDanger
                                                               : kAccent;
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        // A radius of 0.46 leaves a margin of 0.04 of the side, so the smooth edge of the disc is
        // not cut off by the image.
        p.drawEllipse(r.center(), s * 0.46, s * 0.46);
        p.setPen(QPen(kWindow, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (glyph == QLatin1String("success")) {
            poly({ { 0.28, 0.52 }, { 0.44, 0.67 }, { 0.72, 0.36 } }, false);
        } else if (glyph == QLatin1String("error")) {
            p.drawLine(
                QPointF(r.left() + s * 0.34, r.top() + s * 0.34), QPointF(r.left() + s * 0.66, r.top() + s * 0.66));
            p.drawLine(
                QPointF(r.left() + s * 0.66, r.top() + s * 0.34), QPointF(r.left() + s * 0.34, r.top() + s * 0.66));
        } else {
            QPainterPath hook;
            // The question mark's curve: the first piece arches from the left over the top to the
            // right side, and the second bends back to the middle at 0.6. The dot follows at 0.75.
            hook.moveTo(r.left() + s * 0.36, r.top() + s * 0.38);
            hook.cubicTo(r.left() + s * 0.36, r.top() + s * 0.2, r.left() + s * 0.66, r.top() + s * 0.2,
                r.left() + s * 0.64, r.top() + s * 0.38);
            hook.cubicTo(r.left() + s * 0.62, r.top() + s * 0.5, r.left() + s * 0.5, r.top() + s * 0.48,
                r.left() + s * 0.5, r.top() + s * 0.6);
            p.drawPath(hook);
            p.drawPoint(QPointF(r.left() + s * 0.5, r.top() + s * 0.75));
        }
    } else if (glyph == QLatin1String("bold") || glyph == QLatin1String("italic") || glyph == QLatin1String("underline")
        || glyph == QLatin1String("strikeout")) {
        // The text style buttons: a letter, ruled under or through for the two line styles.
        QFont f;
        // Set in pixels rather than points, so the letter follows the size of the image and not
        // the resolution of a screen. The typeface is the application's default font, which makes
        // these four glyphs depend on the fonts of the machine that runs the tool.
        f.setPixelSize(int(s * 0.56));
        f.setBold(glyph == QLatin1String("bold"));
        f.setItalic(glyph == QLatin1String("italic"));
        p.setFont(f);
        const QString letter = glyph == QLatin1String("bold") ? QStringLiteral("B")
            : glyph == QLatin1String("italic")                ? QStringLiteral("I")
            : glyph == QLatin1String("underline")             ? QStringLiteral("U")
                                                              : QStringLiteral("S");
        // The letter is centred in a square raised by 0.06 of the side, which leaves space for the
        // underline below it. It takes its colour from the pen set at the start.
        p.drawText(r.adjusted(0, -s * 0.06, 0, -s * 0.06), Qt::AlignCenter, letter);
        if (glyph == QLatin1String("underline"))
            p.drawLine(QPointF(in.left(), in.bottom() + s * 0.06), QPointF(in.right(), in.bottom() + s * 0.06));
        else if (glyph == QLatin1String("strikeout"))
            p.drawLine(QPointF(in.left(), r.center().y() - s * 0.04), QPointF(in.right(), r.center().y() - s * 0.04));
    } else if (glyph == QLatin1String("vertical")) {
        // Letters stacked in a column beside a downward arrow.
        p.drawLine(QPointF(r.left() + s * 0.34, in.top()), QPointF(r.left() + s * 0.34, in.bottom()));
        for (int i = 0; i < 3; ++i) {
            const qreal y = in.top() + in.height() * (0.1 + 0.4 * i);
            p.drawLine(QPointF(r.left() + s * 0.52, y), QPointF(r.left() + s * 0.74, y));
        }
        poly({ { 0.26, 0.66 }, { 0.34, 0.76 }, { 0.42, 0.66 } }, false);
    } else if (glyph == QLatin1String("trash")) {
        p.drawLine(QPointF(in.left() - s * 0.04, in.top()), QPointF(in.right() + s * 0.04, in.top()));
        p.drawLine(
            QPointF(r.left() + s * 0.42, in.top() - s * 0.06), QPointF(r.left() + s * 0.58, in.top() - s * 0.06));
        poly({ { 0.3, 0.3 }, { 0.34, 0.76 }, { 0.66, 0.76 }, { 0.7, 0.3 } }, false);
    } else if (glyph == QLatin1String("mirror-h")) {
        p.drawLine(QPointF(r.center().x(), in.top() - s * 0.05), QPointF(r.center().x(), in.bottom() + s * 0.05));
        // A hollow triangle and its solid reflection about the axis: each x on the right is 1
        // minus its partner on the left, as 0.42 and 0.58 or 0.16 and 0.84. The hollow one has to
        // repeat its first point, the filled one does not.
        poly({ { 0.42, 0.3 }, { 0.42, 0.7 }, { 0.16, 0.7 }, { 0.42, 0.3 } }, false);
        poly({ { 0.58, 0.3 }, { 0.58, 0.7 }, { 0.84, 0.7 } }, true);
    } else if (glyph == QLatin1String("mirror-v")) {
        p.drawLine(QPointF(in.left() - s * 0.05, r.center().y()), QPointF(in.right() + s * 0.05, r.center().y()));
        poly({ { 0.3, 0.42 }, { 0.7, 0.42 }, { 0.7, 0.16 }, { 0.3, 0.42 } }, false);
        poly({ { 0.3, 0.58 }, { 0.7, 0.58 }, { 0.7, 0.84 } }, true);
    } else if (glyph == QLatin1String("flip")) {
        // Two arrows pointing away from a dashed axis: the picture turned over left to right.
        p.drawLine(QPointF(r.center().x(), in.top()), QPointF(r.center().x(), in.bottom()));
        poly({ { 0.4, 0.5 }, { 0.12, 0.5 } }, false);
        poly({ { 0.12, 0.5 }, { 0.24, 0.38 }, { 0.24, 0.62 } }, true);
        poly({ { 0.6, 0.5 }, { 0.88, 0.5 } }, false);
        poly({ { 0.88, 0.5 }, { 0.76, 0.38 }, { 0.76, 0.62 } }, true);
    } else if (glyph == QLatin1String("hide")) {
        // An eye struck through.
        QPainterPath eye;
        eye.moveTo(r.left() + s * 0.12, r.center().y());
        // A quadratic curve rises only half way to its control point, so with the control at 0.12
        // the upper lid peaks at about 0.31 of the side. The lower lid mirrors it.
        eye.quadTo(r.center().x(), r.top() + s * 0.12, r.right() - s * 0.12, r.center().y());
        eye.quadTo(r.center().x(), r.bottom() - s * 0.12, r.left() + s * 0.12, r.center().y());
        p.drawPath(eye);
        p.drawEllipse(r.center(), s * 0.1, s * 0.1);
        p.drawLine(QPointF(r.left() + s * 0.2, r.bottom() - s * 0.2), QPointF(r.right() - s * 0.2, r.top() + s * 0.2));
    } else if (glyph == QLatin1String("back")) {
        // A hooked arrow turning back to the left: return to the main window.
        QPainterPath hook;
        hook.moveTo(r.left() + s * 0.3, r.top() + s * 0.38);
        hook.lineTo(r.left() + s * 0.62, r.top() + s * 0.38);
        // The arc's box has its top centre at (0.62, 0.38), exactly where the line before it ends,
        // and the sweep of -180 goes clockwise down the right side to (0.62, 0.72). If the box
        // were moved alone, arcTo would add a straight piece to join them.
        hook.arcTo(QRectF(r.left() + s * 0.45, r.top() + s * 0.38, s * 0.34, s * 0.34), 90, -180);
        hook.lineTo(r.left() + s * 0.4, r.top() + s * 0.72);
        p.drawPath(hook);
        poly({ { 0.16, 0.38 }, { 0.32, 0.24 }, { 0.32, 0.52 } }, true);
    } else if (glyph == QLatin1String("fullscreen")) {
        // Four corner brackets.
        const qreal k = s * 0.14;
        p.drawPolyline(
            QPolygonF() << QPointF(in.left(), in.top() + k) << in.topLeft() << QPointF(in.left() + k, in.top()));
        p.drawPolyline(
            QPolygonF() << QPointF(in.right() - k, in.top()) << in.topRight() << QPointF(in.right(), in.top() + k));
        p.drawPolyline(QPolygonF() << QPointF(in.left(), in.bottom() - k) << in.bottomLeft()
                                   << QPointF(in.left() + k, in.bottom()));
        p.drawPolyline(QPolygonF() << QPointF(in.right() - k, in.bottom()) << in.bottomRight()
                                   << QPointF(in.right(), in.bottom() - k));
    } else if (!glyph.isEmpty() && g_unknownGlyph.isEmpty()) {
        // Reached by a name that matched no branch above. An empty name is allowed and draws
        // nothing. The name is kept here instead of returned, and main tests it after each image;
        // the first one found is not overwritten.
        g_unknownGlyph = glyph;
    }
}

// Frame with rounded corners, a 1 px border and a soft shadow margin (nine-patch source).
QImage drawFrame(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is blended onto it;
    // what stays unpainted is then fully transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int shadow = o.value(QStringLiteral("shadow"), QStringLiteral("0")).toInt();
    const qreal radius = o.value(QStringLiteral("radius"), QStringLiteral("6")).toDouble();
    // Translucent layers stacked from the outermost inwards, so the shadow darkens towards the
    // body. With shadow = 4 their alphas are 10, 13, 20 and 40, and inner pixels receive several
    // of them. Adding i to the radius keeps the corners concentric with the body's.
    for (int i = shadow; i > 0; --i) {
        QColor c(0, 0, 0, 40 / i);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(
            QRectF(shadow - i, shadow - i, w - 2 * (shadow - i), h - 2 * (shadow - i)), radius + i, radius + i);
    }
    // The half-pixel offset centres the 1 pixel pen on a pixel, giving a crisp border. With w = 40
    // and shadow = 4 the box runs from 4.5 to 35.5, so the border fills columns 4 and 35 and
    // leaves 4 columns of shadow on both sides.
    const QRectF body(shadow + 0.5, shadow + 0.5, w - 2 * shadow - 1, h - 2 * shadow - 1);
    const QColor border = colorOption(o, QStringLiteral("border"), kBorder);
    p.setPen(QPen(border, 1));
    p.setBrush(colorOption(o, QStringLiteral("fill"), kWindow));
    p.drawRoundedRect(body, radius, radius);
    // An optional caption band of the given height (from the top of the image), a shade
    // lighter than the body, with a hairline under it.
    const int title = o.value(QStringLiteral("title"), QStringLiteral("0")).toInt();
    // The title height is measured from the top of the image and includes the shadow: title = 30
    // with shadow = 4 leaves a band of 26 pixels. A value no greater than the shadow would fall
    // outside the body, so no band is drawn.
    if (title > shadow) {
        QPainterPath band;
        band.addRoundedRect(body, radius, radius);
        QPainterPath top;
        top.addRect(QRectF(0, 0, w, title));
        p.setPen(Qt::NoPen);
        p.setBrush(colorOption(o, QStringLiteral("titlefill"), kCaption));
        // Cutting the body's own outline with a plain rectangle gives a band with the body's
        // rounded corners at the top and a straight lower edge.
        p.drawPath(band.intersected(top));
        p.setPen(QPen(border, 1));
        // At title - 0.5 the line fills exactly the last pixel row of the band, and its ends stop
        // inside the side borders.
        p.drawLine(QPointF(shadow + 1, title - 0.5), QPointF(w - shadow - 1, title - 0.5));
        // The band reaches to the middle of the border's stroke and has painted over its inner
        // half, so the outline is drawn again without a fill.
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body, radius, radius);
    }
    return img;
}

// The look of one state of a strip: background, border and glyph ink.
struct StateLook {
    QColor fill;
    // Full transparency means no outline: drawStrip then uses no pen.
    QColor border;
    QColor ink;
};

// Strip styles, each giving the four states (normal, hover, pressed, disabled) from the row's
// options. "plain" is the grey push button, "accent" the coloured one, "flat" a title-bar
// glyph button, "outline" a bordered button without fill, "field" an input frame, "bare" a glyph
// alone, "knob" a round slider handle, "tab" a choice whose pressed and disabled frames both
// read as selected (a checked tab shows its pressed frame, a chosen grid cell is disabled).
StateLook stateLook(const QString &style, int state, const Options &o, const QString &glyph)
{
    const QColor none(0, 0, 0, 0);
    // Ink for the glyph. The accent style replaces it with its own dark ink. Most of the others
    // turn it muted when disabled, but tab and knob keep it in all four states.
    const QColor ink = colorOption(o, QStringLiteral("color"), kText);
    if (style == QLatin1String("accent")) {
        const QColor base = colorOption(o, QStringLiteral("base"), kAccent);
        // The factors are percentages: darker(110) divides the brightness by 1.1 and lighter(115)
        // multiplies it by 1.15. Normal is slightly dimmed so that hover has room to stand out.
        // The array is indexed by state, so its order must stay normal, hover, pressed, disabled.
        const QColor fills[4] = { base.darker(110), base.lighter(115), base.darker(135), kPanel };
        // Border and fill are the same colour, so the button shows no separate edge.
        return { fills[state], fills[state], state == 3 ? kMuted : kOnAccent };
    }
    if (style == QLatin1String("flat")) {
        // The glyph's name affects the background here: a close button turns red on hover and
        // press, while others get a faint white veil. With alphas of 30 and 16 out of 255, that
        // veil lets the title bar show through.
        const bool danger = glyph == QLatin1String("close");
        const QColor fills[4] = { none, danger ? kDanger : QColor(255, 255, 255, 30),
            danger ? kDanger.darker(125) : QColor(255, 255, 255, 16), none };
        return { fills[state], none, state == 3 ? kMuted : ink };
    }
    if (style == QLatin1String("outline")) {
        const QColor borders[4] = { kMuted, kAccent, kAccent.darker(130), kBorder };
        const QColor fills[4] = { none, QColor(255, 255, 255, 14), QColor(0, 0, 0, 40), none };
        return { fills[state], borders[state], state == 3 ? kMuted : ink };
    }
    if (style == QLatin1String("field")) {
        const QColor base = colorOption(o, QStringLiteral("fill"), kField);
        const QColor borders[4] = { kBorder, kMuted, kAccent, kBorder.darker(130) };
        // A disabled field darkens both its fill and its border, and a pressed one is marked by
        // the accent border alone. This style and tab read the background from the fill option,
        // whereas accent reads it from base.
        return { state == 3 ? base.darker(125) : base, borders[state], state == 3 ? kMuted : ink };
    }
    if (style == QLatin1String("bare")) {
        // Nothing but the ink changes between states, since there is neither background nor border
        // to carry them.
        const QColor inks[4] = { ink, kAccent, kAccent.darker(130), kBorder };
        return { none, none, inks[state] };
    }
    if (style == QLatin1String("tab")) {
        const QColor base = colorOption(o, QStringLiteral("fill"), kPanel);
        const QColor fills[4] = { base, base.lighter(125), kAccent.darker(140), kAccent.darker(140) };
        const QColor borders[4] = { none, kMuted, kAccent, kAccent };
        // The ink is not muted for the disabled state, because that frame has to look chosen
        // rather than unavailable.
        return { fills[state], borders[state], ink };
    }
    if (style == QLatin1String("knob")) {
        const QColor fills[4] = { kText, Qt::white, kAccent, kMuted };
        const QColor borders[4] = { kWindow, kAccent, kAccent.darker(130), kWindow };
        return { fills[state], borders[state], ink };
    }
    // The plain look, also used for a style name that matched none of the above.
    const QColor fills[4] = { kPanel, kPanel.lighter(125), kWindow, kPanel.darker(130) };
    const QColor borders[4] = { kBorder, kAccent, kAccent.darker(130), kBorder.darker(120) };
    return { fills[state], borders[state], state == 3 ? kMuted : ink };
}

// A box rounded on its left or its right side only: the outer ends of a row of tab buttons.
QPainterPath oneSideRounded(const QRectF &box, qreal radius, bool left)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    QPainterPath square;
    // Covers the half opposite the rounded side, so the union fills in that half's corners. For a
    // box 40 wide with left set, the square part runs from 20 to 40 and only the left corners stay
    // round.
    square.addRect(left ? box.adjusted(box.width() / 2, 0, 0, 0) : box.adjusted(0, 0, -box.width() / 2, 0));
    // Merging into a single outline matters because the caller strokes this path: two overlapping
    // shapes would show a border line down the middle.
    return path.united(square).simplified();
}

// Four states side by side: normal, hover, pressed, disabled.
QImage drawStrip(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Whole-number division, so the width should be a multiple of four. A width of 130 gives cells
    // of 32 and leaves the last 2 columns transparent.
    const int cell = w / 4;
    const QString style = o.value(QStringLiteral("style"), QStringLiteral("plain"));
    const QString glyph = o.value(QStringLiteral("glyph"));
    const qreal radius = o.value(QStringLiteral("radius"), QStringLiteral("4")).toDouble();
    // Margin around the glyph as a fraction, applied separately to the width and the height.
    const qreal inset = o.value(QStringLiteral("inset"), QStringLiteral("0.15")).toDouble();
    const QString round = o.value(QStringLiteral("round"));
    for (int state = 0; state < 4; ++state) {
        const StateLook look = stateLook(style, state, o, glyph);
        // The half-pixel inset keeps the border inside its own cell. With cells of 32, the hover
        // box runs from 32.5 to 63.5 and its border fills columns 32 and 63, so no state bleeds
        // into the next frame when the strip is cut up.
        const QRectF box(state * cell + 0.5, 0.5, cell - 1, h - 1);
        p.setPen(look.border.alpha() ? QPen(look.border, 1) : Qt::NoPen);
        p.setBrush(look.fill);
        if (style == QLatin1String("knob"))
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
        else if (!round.isEmpty())
            p.drawPath(oneSideRounded(box, radius, round == QLatin1String("left")));
        else
            p.drawRoundedRect(box, radius, radius);
        if (glyph.isEmpty())
            continue;
        // glyphleft=N: the glyph in a square of the strip's height N pixels from the cell's left
        // edge, leaving the rest of the cell to the button's text.
        const QString left = o.value(QStringLiteral("glyphleft"));
        const QRectF glyphBox = left.isEmpty() ? box : QRectF(box.left() + left.toDouble(), box.top(), h - 1, h - 1);
        // The horizontal margin follows the cell's width for a centred glyph, and the height for
        // one in its square at the left, so that square shrinks evenly. A centred glyph in a 40 by
        // 20 cell with inset 0.15 loses 6 pixels at each side and 3 above and below, leaving 27 by
        // 13; drawGlyph then uses a square of 13.
        const qreal across = left.isEmpty() ? cell : h;
        drawGlyph(p, glyph, glyphBox.adjusted(across * inset, h * inset, -across * inset, -h * inset), look.ink);
    }
    return img;
}

// A check box or radio indicator; with halves=1 the enabled look on the left half and the
// disabled look on the right half. Options: shape=check|radio, on=1|0.
QImage drawBox(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool halves = o.value(QStringLiteral("halves")) == QLatin1String("1");
    const bool on = o.value(QStringLiteral("on")) == QLatin1String("1");
    const bool radio = o.value(QStringLiteral("shape")) == QLatin1String("radio");
    const int looks = halves ? 2 : 1;
    const int cell = w / looks;
    for (int look = 0; look < looks; ++look) {
        // A second cell exists only with halves=1, so a single indicator gets the enabled look.
        const bool disabled = look == 1;
        // The largest square that fits, less one pixel for the edge, centred in its cell. A cell
        // 20 wide and 16 high gives a side of 15, placed 2.5 from the left and 0.5 from the top.
        const qreal side = qMin(cell, h) - 1.0;
        const QRectF box(look * cell + (cell - side) / 2, (h - side) / 2, side, side);
        const QColor accent = disabled ? kBorder : kAccent;
        p.setPen(QPen(on ? accent : (disabled ? kBorder : kMuted), 1));
        // A ticked check box is filled with the accent, but a radio button keeps the field colour
        // and shows its state by the inner dot.
        p.setBrush(on && !radio ? accent : kField);
        if (radio) {
            p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            if (on) {
                p.setPen(Qt::NoPen);
                p.setBrush(accent);
                p.drawEllipse(box.center(), side * 0.24, side * 0.24);
            }
        } else {
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), side * 0.18, side * 0.18);
            // The tick's box is enlarged by a tenth on every side because the check glyph keeps
            // wide margins of its own. Its points span 0.47 of the box, which becomes about 0.56
            // of the indicator.
            if (on)
                drawGlyph(p, QStringLiteral("check"), box.adjusted(-side * 0.1, -side * 0.1, side * 0.1, side * 0.1),
                    disabled ? kMuted : kOnAccent);
        }
    }
    return img;
}

// One glyph centred on a transparent canvas, sized by the shorter dimension. Without a glyph
// option the image stays empty and is still written.
QImage drawIcon(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawGlyph(p, o.value(QStringLiteral("glyph")), QRectF(0, 0, w, h), colorOption(o, QStringLiteral("color"), kText));
    return img;
}

// A checkerboard of square cells (cell=) in two colours (color=, color2=), the light one at the
// top-left corner: the look of "transparent" behind a preview.
QImage drawChecker(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // The minimum of 1 is needed: a zero or unreadable cell size would otherwise stop the loops
    // below from advancing, and division by it would fail.
    const int cell = qMax(1, o.value(QStringLiteral("cell"), QStringLiteral("8")).toInt());
    const QColor light = colorOption(o, QStringLiteral("color"), Qt::white);
    const QColor dark = colorOption(o, QStringLiteral("color2"), QColor(204, 204, 204));
    QPainter p(&img);
    // The parity of column plus row picks the colour, so (0, 0) is light and its neighbours are
    // dark. Tiles that run past the right or lower edge are clipped, so the size need not be a
    // multiple of the cell.
    for (int y = 0; y < h; y += cell)
        for (int x = 0; x < w; x += cell)
            p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? dark : light);
    return img;
}

QImage drawSolid(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // fill stores the colour as it is, alpha included, instead of blending it, so a translucent
    // colour gives a translucent image.
    img.fill(colorOption(o, QStringLiteral("color"), kWindow));
    return img;
}

// Highlights drawn around the cursor: a soft translucent disc (style=disc), a halo brightest near
// its edge (ring), a faint disc with a firm rim (rim), or a light core fading into a second
// colour (dual). Options: color, color2 (dual only).
QImage drawHalo(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(w / 2.0, h / 2.0);
    // Two pixels of margin on the shorter dimension: a 64 by 64 image gives a radius of 30.
    const qreal r = qMin(w, h) / 2.0 - 2;
    const QColor base = colorOption(o, QStringLiteral("color"), kAccent);
    // Replaces the alpha of the base colour, so an opacity given in the color option has no
    // effect; the profiles below decide it.
    auto shade = [&](int alpha) {
        QColor color = base;
        color.setAlpha(alpha);
        return color;
    };
    const QString style = o.value(QStringLiteral("style"), QStringLiteral("disc"));
    // The gradient has the same centre and radius as the ellipse filled at the end. Each profile
    // ends with alpha 0 at stop 1, so the halo fades out exactly at the ellipse's edge and leaves
    // no hard line.
    QRadialGradient g(c, r);
    if (style == QLatin1String("ring")) {
        g.setColorAt(0, shade(30));
        g.setColorAt(0.55, shade(60));
        g.setColorAt(0.8, shade(170));
        g.setColorAt(1, shade(0));
    } else if (style == QLatin1String("rim")) {
        // The narrow peak between 0.78 and 0.9 makes the firm rim. With a radius of 30 it rises
        // and falls within 1.8 pixels on either side.
        g.setColorAt(0, shade(70));
        g.setColorAt(0.78, shade(80));
        g.setColorAt(0.84, shade(210));
        g.setColorAt(0.9, shade(90));
        g.setColorAt(1, shade(0));
    } else if (style == QLatin1String("dual")) {
        // The base colour holds the core up to 0.3 and blends into the second colour by 0.55. The
        // last stop repeats that second colour at alpha 0, so the edge fades without changing hue.
        QColor outer = colorOption(o, QStringLiteral("color2"), kAccent);
        g.setColorAt(0, shade(190));
        g.setColorAt(0.3, shade(120));
        outer.setAlpha(110);
        g.setColorAt(0.55, outer);
        outer.setAlpha(0);
        g.setColorAt(1, outer);
    } else {
        // The soft disc, also used for a style name not matched above.
        g.setColorAt(0, shade(170));
        g.setColorAt(0.6, shade(110));
        g.setColorAt(1, shade(0));
    }
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    return img;
}

// Click marks, spun while the button is held, so none of them is round all over: a dashed ring
// (shape=dashes), three arcs (arcs), alternating rays (rays), a ring with cross ticks (target), an
// eight-pointed star (star), two tapering comet tails (comet), dots growing round a circle (dots).
// Each is drawn over a dark outline so it shows on light and dark screens. Option: color.
void drawClickShape(QPainter &p, const QString &shape, const QPointF &c, qreal r, const QColor &color, qreal width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Bounding square for the arcs, a circle of radius 0.75 r.
    const QRectF ring(c.x() - r * 0.75, c.y() - r * 0.75, r * 1.5, r * 1.5);
    // Turns an angle and a distance from the centre into a point. The sine is subtracted because y
    // grows downwards in an image, so angles run anticlockwise from three o'clock as they do in
    // drawArc.
    auto at = [&](qreal degrees, qreal radius) {
        const qreal a = qDegreesToRadians(degrees);
        return QPointF(c.x() + radius * qCos(a), c.y() - radius * qSin(a));
    };
    if (shape == QLatin1String("dashes")) {
        // Eight dashes of 28 degrees at steps of 45 leave gaps of 17, which the round caps shorten
        // a little.
        for (int i = 0; i < 8; ++i)
            p.drawArc(ring, (i * 45 + 8) * 16, 28 * 16);
    } else if (shape == QLatin1String("arcs")) {
        for (int i = 0; i < 3; ++i)
            p.drawArc(ring, i * 120 * 16, 80 * 16);
        p.drawEllipse(c, r * 0.3, r * 0.3);
    } else if (shape == QLatin1String("rays")) {
        // Rays stand 30 degrees apart, the even ones reaching 0.9 r and the odd ones 0.68 r. The
        // difference in length lets the eye follow the turning.
        for (int i = 0; i < 12; ++i)
            p.drawLine(at(i * 30, r * 0.42), at(i * 30, r * (i % 2 ? 0.68 : 0.9)));
    } else if (shape == QLatin1String("target")) {
        p.drawEllipse(c, r * 0.62, r * 0.62);
        // The ticks are tilted by 20 degrees and cross the ring at 0.62 r, running from 0.4 to
        // 0.88.
        for (int i = 0; i < 4; ++i)
            p.drawLine(at(i * 90 + 20, r * 0.4), at(i * 90 + 20, r * 0.88));
        p.drawEllipse(c, r * 0.14, r * 0.14);
    } else if (shape == QLatin1String("star")) {
        QPolygonF star;
        // Sixteen corners 22.5 degrees apart, starting at the top, alternate between 0.9 r and 0.5
        // r and so form eight points.
        for (int i = 0; i < 16; ++i)
            star << at(90 + i * 22.5, i % 2 ? r * 0.5 : r * 0.9);
        p.drawPolygon(star);
    } else if (shape == QLatin1String("comet")) {
        // Each tail is a run of dots shrinking away from its head.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The second tail starts half a turn from the first. Each has 24 dots at steps of 6
        // degrees, covering 138 degrees, so 42 degrees stay free before the other head. From head
        // to tip the dots shrink to 7/30 of their first radius, while their distance from the
        // centre falls from 0.78 r to about 0.6 r.
        for (int tail = 0; tail < 2; ++tail) {
            for (int i = 0; i < 24; ++i) {
                const qreal dot = (width / 2) * (1.0 - i / 30.0);
                p.drawEllipse(at(tail * 180 - i * 6, r * (0.78 - i * 0.008)), dot, dot);
            }
        }
    } else if (shape == QLatin1String("dots")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = 0; i < 10; ++i) {
            // The dots' radii grow from 0.25 to 0.79 of the stroke width over ten steps of 36
            // degrees, so the largest ends up beside the smallest.
            const qreal dot = width * (0.25 + i * 0.06);
            p.drawEllipse(at(i * 36, r * 0.72), dot, dot);
        }
    }
}

QImage drawClick(int w, int h, const Options &o)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(w / 2.0, h / 2.0);
    // A margin of 4 pixels leaves room for the wider dark outline. A 64 by 64 image gives r = 28
    // and a stroke width of 4.
    const qreal r = qMin(w, h) / 2.0 - 4;
    const qreal width = qMax<qreal>(2, r / 7);
    const QString shape = o.value(QStringLiteral("shape"));
    // The same shape is drawn twice, and the dark one must come first. Its stroke is 3 pixels
    // wider, so stroked shapes show 1.5 pixels of it on each side of the coloured line; the dots
    // of comet and dots grow in proportion to their own size.
    drawClickShape(p, shape, c, r, QColor(0, 0, 0, 110), width + 3);
    drawClickShape(p, shape, c, r, colorOption(o, QStringLiteral("color"), kAccent), width);
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set first. The offscreen plugin lets the tool run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed although no window opens, because the letter glyphs draw text and fonts require an
    // application object. It also removes the arguments Qt itself recognises, so the count below
    // sees what remains.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: imagegen <table> <output folder>\n");
        return 2;
    }
    QFile table(QString::fromLocal8Bit(argv[1]));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fprintf(stderr, "imagegen: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QTextStream in(&table);
    int count = 0;
    int lineNumber = 0;
    // One image per row, in table order. The first bad row ends the run with status 1, and images
    // already written stay on disk.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank lines and comments are skipped, so the number in a message matches
        // the line in the table.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Fields are separated by runs of white space, so neither a path nor an option value can
        // contain a space. The trimming above prevents empty fields at either end.
        const QStringList fields = line.split(QRegExp(QStringLiteral("\\s+")));
        if (fields.size() < 4) {
            fprintf(stderr, "imagegen: line %d: expected path kind width height [key=value...]\n", lineNumber);
            return 1;
        }
        Options options;
        // Each remaining word is split at its first equals sign, and later ones stay in the value:
        // a=b=c stores b=c under a. A word without one is stored with an empty value, and a
        // repeated key keeps the last value given.
        for (int i = 4; i < fields.size(); ++i)
            options.insert(fields[i].section(QLatin1Char('='), 0, 0), fields[i].section(QLatin1Char('='), 1));
        const QString kind = fields[1];
        // Text that is not a number becomes 0. The image is then null, and the row fails when it
        // is saved.
        const int w = fields[2].toInt();
        const int h = fields[3].toInt();
        QImage image;
        if (kind == QLatin1String("frame"))
            image = drawFrame(w, h, options);
        else if (kind == QLatin1String("strip4"))
            image = drawStrip(w, h, options);
        else if (kind == QLatin1String("box"))
            image = drawBox(w, h, options);
        else if (kind == QLatin1String("icon"))
            image = drawIcon(w, h, options);
        else if (kind == QLatin1String("checker"))
            image = drawChecker(w, h, options);
        else if (kind == QLatin1String("solid"))
            image = drawSolid(w, h, options);
        else if (kind == QLatin1String("halo"))
            image = drawHalo(w, h, options);
        else if (kind == QLatin1String("click"))
            image = drawClick(w, h, options);
        else {
            fprintf(stderr, "imagegen: line %d: unknown kind %s\n", lineNumber, qPrintable(kind));
            return 1;
        }
        // Tested before saving, so an image with a missing drawing never reaches the output
        // folder.
        if (!g_unknownGlyph.isEmpty()) {
            fprintf(stderr, "imagegen: line %d: no drawing for glyph %s\n", lineNumber, qPrintable(g_unknownGlyph));
            return 1;
        }
        const QString path = out.filePath(fields[0]);
        // Rows may name subfolders, and this creates the whole chain if needed. Its result is not
        // tested here, because a missing folder makes the save below fail and be reported.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The file format follows from the suffix of the path in the table.
        if (!image.save(path)) {
            fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++count;
    }
    printf("imagegen: %d images\n", count);
    return 0;
}
