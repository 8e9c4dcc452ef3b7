// The selection drawing: which handles and frame segments an item gets, where they land under
// rotation, and the pixels painted into a transparent surface as the controller's state moves
// from press to drag.
#include "overlay/GestureOutline.h"
#include "overlay/QLVGOGestureManager.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

const QSize kSurface(1000, 500);
const int kId = 1;

// An item from its pixel rectangle at (100, 100) on the 1000 x 500 surface, rotate handle above.
GestureData pixelItem(double w, double h, bool edges, bool rotatable)
{
    GestureData item;
    item.x = 100.0 / kSurface.width();
    item.y = 100.0 / kSurface.height();
    item.width = w / kSurface.width();
    item.height = h / kSurface.height();
    item.noEdgeHandles = !edges;
    item.rotatable = rotatable;
    item.rotateHandlePosition = RotateAbove;
    item.itemId = &kId;
    return item;
}

QList<int> handleCodes(const GestureOutline &outline)
{
    QList<int> codes;
    for (const HandleMark &mark : outline.handleMarks)
        codes.append(mark.handle);
    return codes;
}

// Horizontal segments on the item's top (y 100) and bottom (y 200) line.
int horizontalSegmentsAt(const GestureOutline &outline, double y)
{
    int count = 0;
    for (const QVector<QPointF> &segment : outline.frameSegments)
        count += qFuzzyCompare(segment.at(0).y(), y) && qFuzzyCompare(segment.at(1).y(), y);
    return count;
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6;
}

// Opaque and within a few steps of the colour (antialiasing leaves a little slack).
bool isColour(const QImage &image, int x, int y, const QColor &want)
{
    const QColor got = image.pixelColor(x, y);
    return got.alpha() >= 245 && qAbs(got.red() - want.red()) <= 10 && qAbs(got.green() - want.green()) <= 10
        && qAbs(got.blue() - want.blue()) <= 10;
}

bool isClear(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 0;
}

QImage paintedSelection(QLVGOGestureManager &manager)
{
    QImage image(kSurface, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    manager.GesturePaintEvent(&painter, image.size());
    return image;
}

} // namespace

class tst_GestureOutline : public QObject {
    Q_OBJECT

private slots:
    void shouldOutlineHandlesAndSegmentsByKind_data();
    void shouldOutlineHandlesAndSegmentsByKind();
    void shouldJoinTheTopEdgeMidpointToTheRotateHandle();
    void shouldTurnMarksAndSegmentsWithTheItem();
    void shouldMarkOnlyTheActiveHandleAndCutTheBottomRightToWholePixels();
    void shouldPaintRingsThenTheDiscOfThePressedHandleThenAllDiscs();
    void shouldPaintNothingWithoutASelection();
};

void tst_GestureOutline::shouldOutlineHandlesAndSegmentsByKind_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("edges");
    QTest::addColumn<bool>("rotatable");
    QTest::addColumn<QList<int>>("handles");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("topAndBottom");

    const QList<int> corners { 1, 4, 5, 2, 9, 10 };
    const QList<int> all { 1, 7, 4, 6, 5, 8, 2, 3, 9, 10 };
    // A watermark item: four corners, the centre and the rotate handle; four sides and the
    // connector.
    QTest::newRow("watermark item, 200 wide") << 200.0 << false << true << corners << 5 << 2;
    // Pulled back by 5 at both ends, the top and bottom of a 10-pixel item meet and vanish.
    QTest::newRow("no edge handles, 10 wide") << 10.0 << false << true << corners << 3 << 0;
    QTest::newRow("no edge handles, 11 wide") << 11.0 << false << true << corners << 5 << 2;
    // With edge handles each half of the top is pulled back: it vanishes at 20 pixels.
    QTest::newRow("edge handles, 20 wide") << 20.0 << true << true << all << 5 << 0;
    QTest::newRow("edge handles, 21 wide") << 21.0 << true << true << all << 9 << 4;
    QTest::newRow("fixed watermark item: centre, no rotate handle, no connector")
        << 200.0 << false << false << QList<int> { 1, 4, 5, 2, 9 } << 4 << 2;
}

void tst_GestureOutline::shouldOutlineHandlesAndSegmentsByKind()
{
    QFETCH(double, width);
    QFETCH(bool, edges);
    QFETCH(bool, rotatable);
    QFETCH(QList<int>, handles);
    QFETCH(int, segments);
    QFETCH(int, topAndBottom);

    const GestureOutline outline = buildOutline(pixelItem(width, 100, edges, rotatable), 1000, 500);
    QCOMPARE(handleCodes(outline), handles);
    QCOMPARE(outline.frameSegments.size(), segments);
    QCOMPARE(horizontalSegmentsAt(outline, 100) + horizontalSegmentsAt(outline, 200), topAndBottom);
    for (const QVector<QPointF> &segment : outline.frameSegments)
        QCOMPARE(segment.size(), 2);
}

void tst_GestureOutline::shouldJoinTheTopEdgeMidpointToTheRotateHandle()
{
    const GestureOutline bare = buildOutline(pixelItem(200, 100, false, true), 1000, 500);
    const QVector<QPointF> connector = bare.frameSegments.last();
    QVERIFY(samePoint(connector.at(0), QPointF(200, 100)));
    QVERIFY(samePoint(connector.at(1), QPointF(200, 90))); // the handle at 85, pulled back by 5
    QVERIFY(samePoint(bare.handleMarks.last().point, QPointF(200, 85)));

    // With edge handles the connector leaves from above the top handle.
    const GestureOutline edged = buildOutline(pixelItem(200, 100, true, true), 1000, 500);
    QVERIFY(samePoint(edged.frameSegments.last().at(0), QPointF(200, 95)));
}

void tst_GestureOutline::shouldTurnMarksAndSegmentsWithTheItem()
{
    GestureData item = pixelItem(200, 100, false, true);
    item.rotation = 90;
    const GestureOutline outline = buildOutline(item, 1000, 500);
    // About the centre (200, 150): the top-left corner goes to (250, 50), the rotate handle to
    // the right of the item, the connector with it.
    QVERIFY(samePoint(outline.handleMarks.at(0).point, QPointF(250, 50)));
    QVERIFY(samePoint(outline.handleMarks.last().point, QPointF(265, 150)));
    QVERIFY(samePoint(outline.frameSegments.last().at(0), QPointF(250, 150)));
    // The top side runs downwards on the screen.
    const QVector<QPointF> top = outline.frameSegments.first();
    QVERIFY(samePoint(top.at(0), QPointF(250, 55)));
    QVERIFY(samePoint(top.at(1), QPointF(250, 245)));
}

void tst_GestureOutline::shouldMarkOnlyTheActiveHandleAndCutTheBottomRightToWholePixels()
{
    GestureData item = pixelItem(200.6, 100.7, false, true);
    item.activeHandle = HandleBottomRight;
    const GestureOutline outline = buildOutline(item, 1000, 500);
    for (const HandleMark &mark : outline.handleMarks)
        QCOMPARE(mark.active, mark.handle == HandleBottomRight);
    QVERIFY(samePoint(outline.handleMarks.at(1).point, QPointF(300.6, 100))); // top-right: unrounded
    QVERIFY(samePoint(outline.handleMarks.at(2).point, QPointF(300, 200))); // bottom-right: whole pixels

    item.activeHandle = HandleNone;
    for (const HandleMark &mark : buildOutline(item, 1000, 500).handleMarks)
        QVERIFY(!mark.active);
}

// The controller's own path: a press on the bottom-right corner of a watermark item leaves
// rings on every handle and a disc on the pressed one; the first drag step fills them all.
void tst_GestureOutline::shouldPaintRingsThenTheDiscOfThePressedHandleThenAllDiscs()
{
    const QColor handle(255, 70, 112);
    QLVGOGestureManager manager;
    manager.setColors(handle, Qt::black);
    manager.setRotateHandlePosition(RotateAbove);
    const GestureData item = pixelItem(200, 100, false, true);
    manager.setSelectedItems({ item.setting() });
    manager.setCandidateItems({ item.setting() });

    manager.GestureMousePressPoint(QPoint(300, 200), kSurface);
    QImage pressed = paintedSelection(manager);
    // Rings: the handle colour on the ring, clear inside it.
    const QList<QPoint> rings { { 100, 100 }, { 300, 100 }, { 100, 200 }, { 200, 150 }, { 200, 85 } };
    for (const QPoint &p : rings) {
        QVERIFY2(isColour(pressed, p.x() + 3, p.y() - 1, handle),
            qPrintable(QString("ring at %1,%2").arg(p.x()).arg(p.y())));
        QVERIFY2(isClear(pressed, p.x() - 1, p.y() - 1), qPrintable(QString("hole at %1,%2").arg(p.x()).arg(p.y())));
    }
    QVERIFY(isColour(pressed, 299, 199, handle)); // the pressed corner: a disc
    // Four sides dashed black and white, and the connector above the top's midpoint.
    int bright = 0;
    int dark = 0;
    for (int x = 110; x < 290; ++x) {
        const QColor c = pressed.pixelColor(x, 100).alpha() ? pressed.pixelColor(x, 100) : pressed.pixelColor(x, 99);
        QVERIFY2(c.alpha() > 0, qPrintable(QString("top side at %1").arg(x)));
        bright += c.red() > 150;
        dark += c.red() < 80;
    }
    QVERIFY2(bright > 30 && dark > 20, qPrintable(QString("%1 bright, %2 dark").arg(bright).arg(dark)));
    for (const QPoint &p : QList<QPoint> { { 200, 200 }, { 100, 150 }, { 300, 150 }, { 200, 95 } })
        QVERIFY2(pressed.pixelColor(p).alpha() > 0 || pressed.pixelColor(p - QPoint(1, 1)).alpha() > 0,
            qPrintable(QString("frame at %1,%2").arg(p.x()).arg(p.y())));
    // No edge handles: nothing but the side's line at the left edge's midpoint.
    QVERIFY(isClear(pressed, 103, 149));
    QVERIFY(isClear(pressed, 150, 150));

    QMouseEvent step(QEvent::MouseMove, QPoint(302, 201), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    manager.GestureMouseMovePoint(&step, kSurface);
    const QImage dragged = paintedSelection(manager);
    // 202 x 101 from the kept top-left: every handle a disc now.
    for (const QPoint &p : QList<QPoint> { { 100, 100 }, { 302, 100 }, { 100, 201 }, { 201, 150 }, { 201, 85 } })
        QVERIFY2(isColour(dragged, p.x() - 1, p.y() - 1, handle),
            qPrintable(QString("disc at %1,%2").arg(p.x()).arg(p.y())));

    manager.GestureMouseRelease(kSurface);
    const QImage released = paintedSelection(manager);
    QVERIFY(isColour(released, 99, 99, handle)); // still highlighted after the release
}

void tst_GestureOutline::shouldPaintNothingWithoutASelection()
{
    QLVGOGestureManager manager;
    const GestureData item = pixelItem(200, 100, false, true);
    manager.setCandidateItems({ item.setting() });
    QImage image = paintedSelection(manager);
    QImage clear(kSurface, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    QCOMPARE(image, clear);

    // A press on empty canvas after a selection clears it again.
    manager.setSelectedItems({ item.setting() });
    QVERIFY(paintedSelection(manager) != clear);
    manager.GestureMousePressPoint(QPoint(900, 400), kSurface);
    QCOMPARE(paintedSelection(manager), clear);
}

QTEST_MAIN(tst_GestureOutline)
#include "tst_GestureOutline.moc"
