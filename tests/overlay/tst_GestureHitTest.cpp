// Overlay items: which handle lies under the pointer under any rotation, the cursor each handle
// shows, the geometry helpers with their cut-short pi, and the records handed to and from the
// data source.
#include "app/base/AppPaths.h"
#include "overlay/GestureHitTest.h"
#include "overlay/QLVGOGestureSetting.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// An item from its unrounded pixel rectangle on the 1000 x 500 surface the tables use.
constexpr int kW = 1000;
constexpr int kH = 500;

GestureData pixelItem(double left, double top, double w, double h, int rotation = 0)
{
    GestureData item;
    item.x = left / kW;
    item.y = top / kH;
    item.width = w / kW;
    item.height = h / kH;
    item.rotation = rotation;
    return item;
}

} // namespace

// Lets addColumn and QFETCH keep a GestureData in a table cell. The macro specialises a Qt
// template, so it must stay at global scope, outside the unnamed namespace, and ahead of the first
// table that uses the type.
Q_DECLARE_METATYPE(GestureData)

class tst_GestureHitTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row, so both names must change together.
    void shouldFindTheHandleUnderThePointer_data();
    void shouldFindTheHandleUnderThePointer();
    void shouldHitEqualRotationsAlike();
    void shouldCountSquareEdgesLikeTheCrossingTest_data();
    void shouldCountSquareEdgesLikeTheCrossingTest();
    void shouldMeasureAQuarterTurnAsJustOverNinety();
    void shouldChooseTheResizeCursorByRotationSector_data();
    void shouldChooseTheResizeCursorByRotationSector();
    void shouldShowTheRotatePictureCentredOrTheArrow();
    void shouldLockNearlyEmptyTextItemsOnTheWayIn_data();
    void shouldLockNearlyEmptyTextItemsOnTheWayIn();
    void shouldNormaliseRotationOnTheWayOut_data();
    void shouldNormaliseRotationOnTheWayOut();
    void shouldCarryEveryFieldThroughARoundTrip();
    void shouldKeepTheHandleSizeAndRotatePlaceOfWorkingCopies();
};

// The item of most rows: 200 x 100 pixels from (100, 100), centre (200, 150).
void tst_GestureHitTest::shouldFindTheHandleUnderThePointer_data()
{
    QTest::addColumn<GestureData>("item");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("centreOnly");
    // Handles travel as int, hence the casts in the rows: a cell is fetched by its exact type, and
    // a failed comparison of ints prints both numbers.
    QTest::addColumn<int>("handle");

    // The variants below each change one property of a copy. Rows hold copies too, so "rotate
    // handle above" passes only while copying carries rotateHandlePosition. A handleSize set here
    // would not reach hitTest, since copies go back to 10.
    const GestureData plain = pixelItem(100, 100, 200, 100);
    GestureData bare = plain;
    bare.noEdgeHandles = true;
    GestureData fixed = plain;
    fixed.rotatable = false;
    GestureData above = plain;
    above.rotateHandlePosition = RotateAbove;
    GestureData aboveFixed = above;
    aboveFixed.rotatable = false;
    GestureData empty = pixelItem(500, 250, 0, 0);
    GestureData emptyBare = empty;
    emptyBare.noEdgeHandles = true;

    QTest::newRow("top-left corner") << plain << QPoint(100, 100) << false << int(HandleTopLeft);
    // The corner is at (300, 200) and a handle square reaches 5 pixels to each side, so a pointer
    // 4 pixels beyond it on both axes still hits, although it lies outside the item.
    QTest::newRow("bottom-right corner") << plain << QPoint(304, 204) << false << int(HandleBottomRight);
    QTest::newRow("top edge midpoint") << plain << QPoint(200, 100) << false << int(HandleTop);
    QTest::newRow("left edge midpoint") << plain << QPoint(100, 150) << false << int(HandleLeft);
    QTest::newRow("left edge midpoint, no edge handles: body") << bare << QPoint(100, 150) << false << int(HandleBody);
    QTest::newRow("inside, away from handles") << plain << QPoint(120, 120) << false << int(HandleBody);
    QTest::newRow("outside") << plain << QPoint(90, 150) << false << int(HandleNone);
    // The rotate handle's default place is 15 pixels right of the centre, inside the item.
    QTest::newRow("rotate handle inside") << plain << QPoint(215, 150) << false << int(HandleRotate);
    // Without a rotate handle the point falls through to whatever lies beneath: the body here, but
    // nothing at (200, 85), which is 15 pixels above the top edge at 100.
    QTest::newRow("rotate handle of a fixed item: body") << fixed << QPoint(215, 150) << false << int(HandleBody);
    QTest::newRow("rotate handle above") << above << QPoint(200, 85) << false << int(HandleRotate);
    QTest::newRow("above a fixed item: nothing") << aboveFixed << QPoint(200, 85) << false << int(HandleNone);
    QTest::newRow("centreOnly: inside but off centre") << plain << QPoint(120, 120) << true << int(HandleNone);
    // Here the body answers only near the centre (200, 150). The pointer is 4 pixels off on both
    // axes, and still clear of the rotate handle's square, which starts at x 210.
    QTest::newRow("centreOnly: centre square") << plain << QPoint(204, 154) << true << int(HandleBody);
    QTest::newRow("centreOnly: a corner still hits") << plain << QPoint(100, 100) << true << int(HandleTopLeft);
    // An empty item has no body, but its handle squares, all on one point, still catch.
    QTest::newRow("empty item: top edge wins") << empty << QPoint(500, 250) << false << int(HandleTop);
    // With every handle on one point, the answer shows which is preferred: top when there are edge
    // handles, otherwise bottom-left ahead of the other corners. Reordering the checks in hitTest
    // would change these rows.
    QTest::newRow("empty item without edges: bottom-left wins")
        << emptyBare << QPoint(500, 250) << false << int(HandleBottomLeft);
    QTest::newRow("empty item: bottom of the square included") << empty << QPoint(500, 255) << false << int(HandleTop);
    QTest::newRow("empty item: right of the square excluded") << empty << QPoint(505, 250) << false << int(HandleNone);
    // The pointer is 10 pixels above the point, outside the squares that end at 245, so only a
    // body could answer.
    QTest::newRow("empty item: body never hit") << emptyBare << QPoint(500, 240) << false << int(HandleNone);
    // Turned 90 degrees, the point right of the centre at half the item's height lies above the
    // centre in the item's own frame: on the top edge handle.
    QTest::newRow("90 degrees: right of centre is the top edge")
        << pixelItem(100, 100, 200, 100, 90) << QPoint(250, 150) << false << int(HandleTop);
    // In the row before, the offset (50, 0) from the centre is turned back to (0, -50), which is
    // (200, 100), the middle of the top edge. Unrotated, the offset stays as it is and lands
    // inside the item.
    QTest::newRow("0 degrees: the same point is the body") << plain << QPoint(250, 150) << false << int(HandleBody);
    // Half a turn puts the top-right corner where the bottom-left one was.
    QTest::newRow("180 degrees: top-right on screen bottom-left")
        << pixelItem(100, 100, 200, 100, 180) << QPoint(100, 200) << false << int(HandleTopRight);
    // From the centre this point is at (-100, 50). Half a turn makes that (100, -50), which is the
    // top-right corner (300, 100) of the row above; without the turn it is simply bottom-left.
    QTest::newRow("0 degrees: bottom-left") << plain << QPoint(100, 200) << false << int(HandleBottomLeft);
    // Pixel edges round half up: a left edge at 100.6 sits on pixel 101, so its handle square
    // runs from 96 to 105 (cut down it would run from 95 to 104).
    QTest::newRow("rounded left edge: 95 misses")
        << pixelItem(100.6, 100, 200, 100) << QPoint(95, 150) << false << int(HandleNone);
    QTest::newRow("rounded left edge: 105 hits")
        << pixelItem(100.6, 100, 200, 100) << QPoint(105, 150) << false << int(HandleLeft);
}

void tst_GestureHitTest::shouldFindTheHandleUnderThePointer()
{
    QFETCH(GestureData, item);
    QFETCH(QPoint, pointer);
    QFETCH(bool, centreOnly);
    QFETCH(int, handle);
    QCOMPARE(int(hitTest(item, pointer.x(), pointer.y(), kW, kH, centreOnly)), handle);
}

// -30 and 330 are one rotation: every pixel around the item answers alike, and the top-right
// corner of the 330-degree item is found where it was turned to.
void tst_GestureHitTest::shouldHitEqualRotationsAlike()
{
    GestureData minus = pixelItem(100, 100, 200, 100, -30);
    minus.rotateHandlePosition = RotateAbove;
    GestureData plus = minus;
    plus.rotation = 330;
    // The corner's offset (100, -50) turned by -30 degrees is about (61.6, -93.3), which puts it
    // near (261.6, 56.7) on screen.
    QCOMPARE(int(hitTest(plus, 262, 57, kW, kH)), int(HandleTopRight));
    int hits = 0;
    // The grid reaches past the turned item, which spans roughly 88 to 312 across and 57 to 243
    // down, so misses are compared as well as hits.
    for (int y = 20; y < 280; y += 3) {
        for (int x = 40; x < 360; x += 3) {
            const GestureHandle a = hitTest(minus, x, y, kW, kH);
            QCOMPARE(int(a), int(hitTest(plus, x, y, kW, kH)));
            hits += a != HandleNone;
        }
    }
    // Guards against a hollow pass in which both items answer HandleNone everywhere. The body
    // alone covers 20000 square pixels, about 2200 points of a grid with a step of 3.
    QVERIFY(hits > 1000);
}

void tst_GestureHitTest::shouldCountSquareEdgesLikeTheCrossingTest_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    // Left, top and bottom edges count as inside and the right edge does not. The handle squares
    // above follow the same rule: around (500, 250), y 255 hits and x 505 misses.
    QTest::newRow("top-left corner") << QPointF(10, 20) << true;
    QTest::newRow("left edge") << QPointF(10, 25) << true;
    QTest::newRow("right edge") << QPointF(20, 25) << false;
    QTest::newRow("just inside right") << QPointF(19.999, 25) << true;
    QTest::newRow("top edge") << QPointF(15, 20) << true;
    QTest::newRow("bottom edge") << QPointF(15, 30) << true;
    QTest::newRow("below") << QPointF(15, 30.001) << false;
    QTest::newRow("left of it") << QPointF(9.999, 25) << false;
}

void tst_GestureHitTest::shouldCountSquareEdgesLikeTheCrossingTest()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    // Corners run clockwise on screen from the top left, with y growing downwards.
    const QPointF square[4] = { { 10, 20 }, { 20, 20 }, { 20, 30 }, { 10, 30 } };
    QCOMPARE(pointInQuad(point.x(), point.y(), square), inside);
}

// The cut-short pi makes every angle a hair larger: a quarter turn truncates to 90, not 89.
void tst_GestureHitTest::shouldMeasureAQuarterTurnAsJustOverNinety()
{
    // The last two arguments are the centre. The first point lies straight above it and the second
    // to its right, so a clockwise turn on screen is positive.
    const double quarter = signedAngleDegrees(0.5, 0.3, 0.7, 0.5, 0.5, 0.5);
    QVERIFY(quarter > 90.0);
    QCOMPARE(int(quarter), 90);
    QCOMPARE(int(signedAngleDegrees(0.7, 0.5, 0.5, 0.3, 0.5, 0.5)), -90);
    // Across the half turn the angle wraps into -180..180.
    QVERIFY(qAbs(signedAngleDegrees(0.6, 0.4, 0.4, 0.4, 0.5, 0.5) + 90.0) < 1e-6);
    // Same direction as above: with y downwards, (1, 0) turns clockwise to (0, 1). A pi short by d
    // would leave x near d / 2, so the bound of 1e-9 tolerates a shortfall of only about 2e-9.
    const QPointF turned = rotatePointDegrees(1, 0, 0, 0, 90);
    QVERIFY(qAbs(turned.x()) < 1e-9 && qAbs(turned.y() - 1) < 1e-9);
    QCOMPARE(pointDistance(QPointF(0, 0), QPointF(3, 4)), 5.0);
}

void tst_GestureHitTest::shouldChooseTheResizeCursorByRotationSector_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("shape");

    // Handle codes are written as plain numbers, so renumbering the handles makes these rows fail.
    // Opposite handles share a cursor, and rotations half a turn apart give the same one.
    QTest::newRow("top-left at 0") << 1 << 0 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right at 180 like 0") << 5 << 180 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-left at 45") << 1 << 45 << int(Qt::SizeVerCursor);
    // -30 folds to 150, which is in the sector from 113 to 157, three steps of 45 degrees on. From
    // the falling diagonal the steps go vertical, rising diagonal, horizontal.
    QTest::newRow("top-left at -30: 150") << 1 << -30 << int(Qt::SizeHorCursor);
    QTest::newRow("top-left at 330: 150") << 1 << 330 << int(Qt::SizeHorCursor);
    QTest::newRow("top-right at 0") << 4 << 0 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left at 90") << 2 << 90 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right at 360") << 4 << 360 << int(Qt::SizeBDiagCursor);
    QTest::newRow("left at 135") << 3 << 135 << int(Qt::SizeBDiagCursor);
    QTest::newRow("right at -90: 90") << 6 << -90 << int(Qt::SizeVerCursor);
    // The rows from here to 158 sit on both sides of each sector border: the shape changes between
    // 22 and 23, 67 and 68, 112 and 113, and 157 and 158.
    QTest::newRow("top at 22") << 7 << 22 << int(Qt::SizeVerCursor);
    QTest::newRow("top at 23") << 7 << 23 << int(Qt::SizeBDiagCursor);
    QTest::newRow("top at 67") << 7 << 67 << int(Qt::SizeBDiagCursor);
    QTest::newRow("top at 68") << 7 << 68 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom at 112") << 8 << 112 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom at 113") << 8 << 113 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom at 157") << 8 << 157 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom at 158") << 8 << 158 << int(Qt::SizeVerCursor);
    QTest::newRow("top at 200: 20") << 7 << 200 << int(Qt::SizeVerCursor);
    QTest::newRow("body") << 9 << 77 << int(Qt::SizeAllCursor);
    QTest::newRow("none") << 0 << 45 << int(Qt::ArrowCursor);
    QTest::newRow("unknown code") << 11 << 0 << int(Qt::ArrowCursor);
}

void tst_GestureHitTest::shouldChooseTheResizeCursorByRotationSector()
{
    QFETCH(int, handle);
    QFETCH(int, rotation);
    QFETCH(int, shape);
    QCOMPARE(int(cursorForHandle(handle, rotation).shape()), shape);
}

void tst_GestureHitTest::shouldShowTheRotatePictureCentredOrTheArrow()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    // The picture is checked by itself first, so a missing or wrong file fails here and is not
    // mistaken for a fault in cursorForHandle.
    const QPixmap picture(rotateCursorPath());
    QCOMPARE(picture.size(), QSize(32, 32));
    QVERIFY(picture.hasAlphaChannel());
    QCOMPARE(picture.toImage().pixelColor(0, 0).alpha(), 0);
    const QCursor cursor = cursorForHandle(HandleRotate, 45);
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(16, 16));
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));

    // An empty folder has no picture to load, so the arrow must appear. This also shows that the
    // bitmap cursor made above is not simply reused.
    QTemporaryDir elsewhere;
    setResourceFolder(elsewhere.path());
    QCOMPARE(cursorForHandle(HandleRotate, 45).shape(), Qt::ArrowCursor);
    // The resource folder is shared state that outlives this test, so it is put back. The check
    // after it shows that the failed load is not remembered.
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QCOMPARE(cursorForHandle(HandleRotate, 45).shape(), Qt::BitmapCursor);
}

void tst_GestureHitTest::shouldLockNearlyEmptyTextItemsOnTheWayIn_data()
{
    QTest::addColumn<bool>("textItem");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("locked");
    // Each row makes one side tiny and leaves the other ordinary, so one side is enough to lock a
    // text item. The limit itself, 0.00001, does not lock.
    QTest::newRow("text, width 0.000001") << true << 0.000001 << 0.2 << true;
    QTest::newRow("picture, width 0.000001") << false << 0.000001 << 0.2 << false;
    QTest::newRow("text, negative tiny height") << true << 0.2 << -0.000009 << true;
    QTest::newRow("text, width exactly at the limit") << true << 0.00001 << 0.2 << false;
    QTest::newRow("text, ordinary") << true << 0.2 << 0.1 << false;
}

void tst_GestureHitTest::shouldLockNearlyEmptyTextItemsOnTheWayIn()
{
    QFETCH(bool, textItem);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, locked);
    GestureItem item;
    item.textItem = textItem;
    item.width = width;
    item.height = height;
    QCOMPARE(gestureSettingFromItem(item).locked, locked);
}

void tst_GestureHitTest::shouldNormaliseRotationOnTheWayOut_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("normalised");
    // 360 is added once to a negative value and the remainder by 360 follows: -400 becomes -40 and
    // stays there. The result is therefore within 0 to 359 only for inputs from -360 upwards.
    QTest::newRow("-400 gains 360 once") << -400 << -40;
    QTest::newRow("725") << 725 << 5;
    QTest::newRow("390") << 390 << 30;
    QTest::newRow("360") << 360 << 0;
    QTest::newRow("-1") << -1 << 359;
    QTest::newRow("-360") << -360 << 0;
    QTest::newRow("359") << 359 << 359;
}

void tst_GestureHitTest::shouldNormaliseRotationOnTheWayOut()
{
    QFETCH(int, rotation);
    QFETCH(int, normalised);
    QLVGOGestureSetting setting;
    setting.rotation = rotation;
    QCOMPARE(gestureItemFromSetting(setting).rotation, normalised);
}

void tst_GestureHitTest::shouldCarryEveryFieldThroughARoundTrip()
{
    // Only the address matters: it serves as a non-null id that can be recognised on the way back.
    static const int owner = 0;
    GestureItem item;
    // Neighbouring numbers all differ, so two swapped fields would show. Rotation 45 is already in
    // range and the text item is far from tiny, so neither normalising nor locking interferes. A
    // field added to GestureItem needs a line in both halves of this test.
    item.x = 0.1;
    item.y = 0.2;
    item.width = 0.3;
    item.height = 0.4;
    item.scaleX = 150;
    item.scaleY = 75;
    item.itemId = &owner;
    item.rotation = 45;
    item.mirrored = true;
    item.textItem = true;
    item.halfTurned = true;
    item.rotatable = false;
    item.noEdgeHandles = true;
    item.carriedFlag = true;
    item.carriedValue1 = 7;
    item.carriedValue2 = 8;
    item.carriedValue3 = 9;
    item.highlighted = true;
    const GestureItem back = gestureItemFromSetting(gestureSettingFromItem(item));
    QCOMPARE(back.x, item.x);
    QCOMPARE(back.y, item.y);
    QCOMPARE(back.width, item.width);
    QCOMPARE(back.height, item.height);
    QCOMPARE(back.scaleX, item.scaleX);
    QCOMPARE(back.scaleY, item.scaleY);
    QCOMPARE(back.itemId, item.itemId);
    QCOMPARE(back.rotation, item.rotation);
    QCOMPARE(back.mirrored, item.mirrored);
    QCOMPARE(back.textItem, item.textItem);
    QCOMPARE(back.halfTurned, item.halfTurned);
    QCOMPARE(back.rotatable, item.rotatable);
    QCOMPARE(back.noEdgeHandles, item.noEdgeHandles);
    QCOMPARE(back.carriedFlag, item.carriedFlag);
    QCOMPARE(back.carriedValue1, item.carriedValue1);
    QCOMPARE(back.carriedValue2, item.carriedValue2);
    QCOMPARE(back.carriedValue3, item.carriedValue3);
    QCOMPARE(back.highlighted, item.highlighted);
}

void tst_GestureHitTest::shouldKeepTheHandleSizeAndRotatePlaceOfWorkingCopies()
{
    GestureData data;
    // 40 is a value the copies must not take over: copying and assigning both give 10, while
    // activeHandle and the geometry come across.
    data.handleSize = 40;
    data.activeHandle = HandleTop;
    data.rotateHandlePosition = RotateAbove;
    data.x = 0.5;
    const GestureData copy = data;
    QCOMPARE(copy.handleSize, 10);
    QCOMPARE(copy.activeHandle, int(HandleTop));
    QCOMPARE(copy.x, 0.5);
    GestureData assigned;
    assigned = data;
    QCOMPARE(assigned.handleSize, 10);

    // reset clears the geometry and the active handle and returns the handle size to 10, but
    // leaves the rotate handle's place as it was set.
    data.reset();
    QCOMPARE(data.rotateHandlePosition, int(RotateAbove));
    QCOMPARE(data.activeHandle, int(HandleNone));
    QCOMPARE(data.x, 0.0);
    QCOMPARE(data.handleSize, 10);

    QLVGOGestureSetting value;
    value.y = 0.25;
    // Only the setting's values are replaced. The active handle, which came with the assignment
    // above, survives, so new geometry does not end a drag's choice of handle.
    assigned.setSetting(value);
    QCOMPARE(assigned.y, 0.25);
    QCOMPARE(assigned.activeHandle, int(HandleTop));
}

// Creates the application object before the tests run; QPixmap and QCursor need one.
QTEST_MAIN(tst_GestureHitTest)
#include "tst_GestureHitTest.moc"
