// The overlay's editing controller driven along pointer paths: which item a press takes, how a
// drag moves, resizes (anchor kept, through the anchor), collapses and turns it, always from
// the item as it was at the press, locked items, nudges, hover cursors and the signal order.
#include "GestureTestRig.h"
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "overlay/GestureHitTest.h"
#include "overlay/QLVGOGestureManager.h"

#include <QtTest>

namespace {

const int kTextId = 1;
const int kImageId = 2;

// An item from its pixel rectangle on a surface of the given size, its id the text's.
QLVGOGestureSetting pixelItem(
    const QSize &surface, double left, double top, double w, double h, int rotation = 0, const void *id = &kTextId)
{
    QLVGOGestureSetting item;
    item.x = left / surface.width();
    item.y = top / surface.height();
    item.width = w / surface.width();
    item.height = h / surface.height();
    item.rotation = rotation;
    item.itemId = id;
    return item;
}

QString idName(const void *id)
{
    return id == &kTextId ? QStringLiteral("text") : id == &kImageId ? QStringLiteral("image") : QStringLiteral("none");
}

// Press at the first point, move through the others, release at the last.
void drivePath(QLVGOGestureManager &manager, const QVector<QPoint> &path, const QSize &surface)
{
    manager.GestureMousePressPoint(path.first(), surface);
    for (int i = 1; i < path.size(); ++i) {
        QMouseEvent move(QEvent::MouseMove, path.at(i), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        manager.GestureMouseMovePoint(&move, surface);
    }
    manager.GestureMouseRelease(surface);
}

// Every signal of the controller by name, with the item id for the value-carrying ones.
QStringList *recordSignals(QLVGOGestureManager &manager)
{
    auto *log = new QStringList;
    QObject::connect(&manager, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&manager, &QLVGOGestureManager::emitUpdatePaint, [log] { log->append("paint"); });
    QObject::connect(&manager, &QLVGOGestureManager::emitMousePressGetGestureDatas, [log] { log->append("fetch"); });
    QObject::connect(&manager, &QLVGOGestureManager::emitCurrentGestureDataChange,
        [log](const QLVGOGestureSetting &v) { log->append("current:" + idName(v.itemId)); });
    QObject::connect(&manager, &QLVGOGestureManager::emitUpdateGestureData,
        [log](const QLVGOGestureSetting &v) { log->append("update:" + idName(v.itemId)); });
    QObject::connect(&manager, &QLVGOGestureManager::emitGestureOperateStart, [log] { log->append("start"); });
    QObject::connect(&manager, &QLVGOGestureManager::emitGestureOperateEnd, [log] { log->append("end"); });
    return log;
}

// The candidates are handed over only when the press asks for them, as the edit window does.
void answerPressesWith(QLVGOGestureManager &manager, const QList<QLVGOGestureSetting> &candidates)
{
    QObject::connect(&manager, &QLVGOGestureManager::emitMousePressGetGestureDatas, &manager,
        [&manager, candidates] { manager.setCandidateItems(candidates); });
}

bool near(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

} // namespace

class tst_GestureManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shouldResizeMoveAndTurnFromTheItemAtThePress_data();
    void shouldResizeMoveAndTurnFromTheItemAtThePress();
    void shouldChooseThePressedItem_data();
    void shouldChooseThePressedItem();
    void shouldEmitInThePartsOrder_data();
    void shouldEmitInThePartsOrder();
    void shouldReportAndNudgeButNotDragALockedItem();
    void shouldSetTheHandleCursorAndActiveHandleOnTheSurface();
    void shouldPassTheNewRotationOnUnwrappedAndNormaliseItOnTheWayOut();
};

void tst_GestureManager::initTestCase()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
}

// Canvas of the controller: its default 800 x 600, so one canvas pixel is 1/800 by 1/600.
void tst_GestureManager::shouldResizeMoveAndTurnFromTheItemAtThePress_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<QLVGOGestureSetting>("item");
    QTest::addColumn<QVector<QPoint>>("path");
    QTest::addColumn<QLVGOGestureSetting>("expected");

    const QSize wide(1000, 500);
    const QSize square(500, 500);
    const QLVGOGestureSetting plain = pixelItem(wide, 100, 100, 200, 100);
    auto flipped = [](QLVGOGestureSetting v, bool mirrored, bool halfTurned) {
        v.mirrored = mirrored;
        v.halfTurned = halfTurned;
        return v;
    };

    // sx = 1.1, sy = 1.05: the larger factor wins, the bottom-right corner stays at (300, 200).
    QTest::newRow("top-left 20 left, 5 up: 220 x 110")
        << wide << plain << QVector<QPoint> { { 100, 100 }, { 90, 97 }, { 80, 95 } }
        << pixelItem(wide, 80, 90, 220, 110);
    // The pointer's step is turned back into the item's frame; the bottom-right corner stays at
    // (150, 250) on the screen.
    QTest::newRow("same drag at 90 degrees: anchor kept on screen")
        << wide << pixelItem(wide, 100, 100, 200, 100, 90) << QVector<QPoint> { { 250, 50 }, { 255, 30 } }
        << pixelItem(wide, 95, 85, 220, 110, 90);
    QTest::newRow("right edge 30 past the left edge: mirrored")
        << wide << plain << QVector<QPoint> { { 300, 150 }, { 200, 150 }, { 70, 150 } }
        << flipped(pixelItem(wide, 70, 100, 30, 100), true, false);
    QTest::newRow("bottom edge past the top: mirrored and half turned")
        << wide << plain << QVector<QPoint> { { 200, 200 }, { 200, 80 } }
        << flipped(pixelItem(wide, 100, 80, 200, 20), true, true);
    // sx = -0.25, sy = -0.5: the factor is -0.25, a 50 x 25 item beyond the old top-left.
    QTest::newRow("bottom-right through the top-left: half turned only")
        << wide << plain << QVector<QPoint> { { 300, 200 }, { 50, 50 } }
        << flipped(pixelItem(wide, 50, 75, 50, 25), false, true);
    QLVGOGestureSetting collapsed = plain;
    collapsed.width = 1.0 / 800;
    collapsed.height = 1.0 / 600;
    QTest::newRow("corner onto its anchor: one canvas pixel")
        << wide << plain << QVector<QPoint> { { 300, 200 }, { 100, 100 } } << collapsed;
    QLVGOGestureSetting thin = plain;
    thin.width = 1.0 / 800;
    QTest::newRow("edge onto the opposite edge: one canvas pixel wide")
        << wide << plain << QVector<QPoint> { { 300, 150 }, { 100, 150 } } << thin;
    QTest::newRow("body moved off the canvas, no clamp")
        << wide << plain << QVector<QPoint> { { 200, 150 }, { -300, 160 } } << pixelItem(wide, -400, 110, 200, 100);
    // From above the centre to its right: a quarter turn, added to the rotation at the press.
    QTest::newRow("quarter turn from 0") << square << pixelItem(square, 200, 200, 100, 100)
                                         << QVector<QPoint> { { 250, 185 }, { 300, 230 }, { 315, 250 } }
                                         << pixelItem(square, 200, 200, 100, 100, 90);
    // The rotate handle of a 300-degree item sits at (194, 218), up and left of the centre; the
    // pointer goes 90.8 degrees round to (283, 194). The sum is not wrapped.
    QTest::newRow("turn from 300 past 360: 390")
        << square << pixelItem(square, 200, 200, 100, 100, 300) << QVector<QPoint> { { 194, 218 }, { 283, 194 } }
        << pixelItem(square, 200, 200, 100, 100, 390);
    // Turning through straight up wraps the angle with the cut-short two pi, a hair less than
    // two pi: an exact quarter turn comes out at 89.99999998 and is cut to 89.
    QTest::newRow("exact quarter through straight up: 389")
        << square << pixelItem(square, 200, 200, 100, 100, 300) << QVector<QPoint> { { 194, 218 }, { 282, 194 } }
        << pixelItem(square, 200, 200, 100, 100, 389);
    QLVGOGestureSetting text = plain;
    text.textItem = true;
    text.noEdgeHandles = true;
    QLVGOGestureSetting doubled = pixelItem(wide, 100, 100, 400, 200);
    doubled.textItem = true;
    doubled.noEdgeHandles = true;
    doubled.scaleX = 200;
    doubled.scaleY = 200;
    QTest::newRow("text item doubled: scales follow")
        << wide << text << QVector<QPoint> { { 300, 200 }, { 500, 300 } } << doubled;
    QLVGOGestureSetting empty = pixelItem(wide, 100, 100, 0, 100);
    empty.noEdgeHandles = true;
    QTest::newRow("corner of an empty item: left as it was")
        << wide << empty << QVector<QPoint> { { 100, 200 }, { 150, 250 } } << empty;
}

void tst_GestureManager::shouldResizeMoveAndTurnFromTheItemAtThePress()
{
    QFETCH(QSize, surface);
    QFETCH(QLVGOGestureSetting, item);
    QFETCH(QVector<QPoint>, path);
    QFETCH(QLVGOGestureSetting, expected);

    QLVGOGestureManager manager;
    manager.setRotateHandlePosition(RotateAbove);
    answerPressesWith(manager, { item });
    QList<QLVGOGestureSetting> updates;
    connect(&manager, &QLVGOGestureManager::emitUpdateGestureData,
        [&](const QLVGOGestureSetting &v) { updates.append(v); });
    drivePath(manager, path, surface);

    QCOMPARE(updates.size(), path.size() - 1);
    const QLVGOGestureSetting got = updates.last();
    const QString values = QString("got %1 %2 %3 %4 rot %5 scale %6 %7")
                               .arg(got.x * surface.width())
                               .arg(got.y * surface.height())
                               .arg(got.width * surface.width())
                               .arg(got.height * surface.height())
                               .arg(got.rotation)
                               .arg(got.scaleX)
                               .arg(got.scaleY);
    QVERIFY2(near(got.x, expected.x) && near(got.y, expected.y), qPrintable(values));
    QVERIFY2(near(got.width, expected.width) && near(got.height, expected.height), qPrintable(values));
    QVERIFY2(
        qAbs(got.scaleX - expected.scaleX) < 1e-6 && qAbs(got.scaleY - expected.scaleY) < 1e-6, qPrintable(values));
    QCOMPARE(got.rotation, expected.rotation);
    QCOMPARE(got.mirrored, expected.mirrored);
    QCOMPARE(got.halfTurned, expected.halfTurned);
    for (double v : { got.x, got.y, got.width, got.height, got.scaleX, got.scaleY })
        QVERIFY(std::isfinite(v));
    QCOMPARE(got.itemId, item.itemId);
    // The selected copy and the current item follow the last step.
    QCOMPARE(manager.selectedItems().size(), 1);
    QCOMPARE(manager.selectedItems().first().x, got.x);
    QCOMPARE(manager.currentItem().width, got.width);
}

// Text first, picture second, overlapping: text (100, 100) 200 x 100, picture (150, 120) 200 x 100.
void tst_GestureManager::shouldChooseThePressedItem_data()
{
    QTest::addColumn<bool>("imageSelected");
    QTest::addColumn<bool>("imageIsCandidate");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("handle");

    QTest::newRow("nothing selected: the first candidate wins the overlap")
        << false << true << QPoint(250, 150) << "text" << int(HandleBody);
    QTest::newRow("the selected picture keeps a press on its centre")
        << true << true << QPoint(250, 170) << "image" << int(HandleBody);
    QTest::newRow("the selected picture keeps a press on its corner")
        << true << true << QPoint(150, 120) << "image" << int(HandleTopLeft);
    QTest::newRow("off its centre, the text on top takes the press")
        << true << true << QPoint(200, 140) << "text" << int(HandleBody);
    QTest::newRow("a selected picture no longer offered keeps it")
        << true << false << QPoint(200, 140) << "image" << int(HandleBody);
    QTest::newRow("only the picture there") << false << true << QPoint(330, 210) << "image" << int(HandleBody);
    QTest::newRow("empty canvas") << true << true << QPoint(900, 400) << "none" << int(HandleNone);
}

void tst_GestureManager::shouldChooseThePressedItem()
{
    QFETCH(bool, imageSelected);
    QFETCH(bool, imageIsCandidate);
    QFETCH(QPoint, press);
    QFETCH(QString, chosen);
    QFETCH(int, handle);

    const QSize wide(1000, 500);
    QLVGOGestureSetting text = pixelItem(wide, 100, 100, 200, 100, 0, &kTextId);
    QLVGOGestureSetting image = pixelItem(wide, 150, 120, 200, 100, 0, &kImageId);
    text.noEdgeHandles = image.noEdgeHandles = true;

    QLVGOGestureManager manager;
    manager.setRotateHandlePosition(RotateAbove);
    if (imageSelected)
        manager.setSelectedItems({ image });
    answerPressesWith(
        manager, imageIsCandidate ? QList<QLVGOGestureSetting> { text, image } : QList<QLVGOGestureSetting> { text });
    QList<QLVGOGestureSetting> reported;
    connect(&manager, &QLVGOGestureManager::emitCurrentGestureDataChange,
        [&](const QLVGOGestureSetting &v) { reported.append(v); });
    manager.GestureMousePressPoint(press, wide);

    QCOMPARE(reported.size(), 1);
    QCOMPARE(idName(reported.first().itemId), chosen);
    if (chosen == "none") {
        QVERIFY(manager.selectedItems().isEmpty());
        QVERIFY(!manager.currentItem().itemId);
        return;
    }
    // The report and the current item are highlighted; the selected copy is not until it moves.
    QVERIFY(reported.first().highlighted);
    QVERIFY(manager.currentItem().highlighted);
    QCOMPARE(manager.selectedItems().size(), 1);
    QCOMPARE(idName(manager.selectedItems().first().itemId), chosen);
    QCOMPARE(manager.selectedItems().first().activeHandle, handle);
    QCOMPARE(manager.selectedItems().first().rotateHandlePosition, int(RotateAbove));
    QVERIFY(!manager.selectedItems().first().highlighted);
}

void tst_GestureManager::shouldEmitInThePartsOrder_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QVector<QPoint>>("path");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("drag of an item") << false << QVector<QPoint> { { 200, 150 }, { 210, 150 }, { 220, 160 } }
                                     << QStringList { "start", "fetch", "current:text", "paint", "update:text", "paint",
                                            "update:text", "end" };
    QTest::newRow("press and release without a move")
        << false << QVector<QPoint> { { 200, 150 } } << QStringList { "start", "fetch", "current:text" };
    QTest::newRow("empty canvas, then a drag: nothing changes, the end is still reported")
        << false << QVector<QPoint> { { 900, 400 }, { 910, 410 } }
        << QStringList { "start", "fetch", "current:none", "paint", "update:none", "end" };
    QTest::newRow("locked item: reported, not dragged, no end")
        << true << QVector<QPoint> { { 200, 150 }, { 220, 160 } } << QStringList { "start", "fetch", "current:text" };
}

void tst_GestureManager::shouldEmitInThePartsOrder()
{
    QFETCH(bool, locked);
    QFETCH(QVector<QPoint>, path);
    QFETCH(QStringList, expected);

    const QSize wide(1000, 500);
    QLVGOGestureSetting item = pixelItem(wide, 100, 100, 200, 100);
    item.locked = locked;
    QLVGOGestureManager manager;
    answerPressesWith(manager, { item });
    QStringList *log = recordSignals(manager);
    drivePath(manager, path, wide);
    QCOMPARE(*log, expected);

    // A second press while one is in progress is ignored.
    log->clear();
    manager.GestureMousePressPoint(QPoint(200, 150), wide);
    manager.GestureMousePressPoint(QPoint(200, 150), wide);
    QCOMPARE(log->count("start"), 1);
}

// A text item whose width is nearly nothing arrives locked: a press selects and reports it, a
// drag leaves it, the arrow keys still move it by one canvas pixel.
void tst_GestureManager::shouldReportAndNudgeButNotDragALockedItem()
{
    const QSize wide(1000, 500);
    GestureItem record;
    record.textItem = true;
    record.x = 0.1;
    record.y = 0.2;
    record.width = 0.000001;
    record.height = 0.2;
    record.itemId = &kTextId;
    const QLVGOGestureSetting item = gestureSettingFromItem(record);
    QVERIFY(item.locked);

    QLVGOGestureManager manager;
    manager.setCanvasSize(640, 360);
    answerPressesWith(manager, { item });
    QList<QLVGOGestureSetting> reported;
    QList<QLVGOGestureSetting> updates;
    connect(&manager, &QLVGOGestureManager::emitCurrentGestureDataChange,
        [&](const QLVGOGestureSetting &v) { reported.append(v); });
    connect(&manager, &QLVGOGestureManager::emitUpdateGestureData,
        [&](const QLVGOGestureSetting &v) { updates.append(v); });
    QSignalSpy ends(&manager, &QLVGOGestureManager::emitGestureOperateEnd);

    drivePath(manager, { { 100, 150 }, { 160, 190 } }, wide);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().itemId, static_cast<const void *>(&kTextId));
    QVERIFY(updates.isEmpty());
    QCOMPARE(ends.count(), 0);
    QCOMPARE(manager.selectedItems().first().x, 0.1);

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    manager.GestureKeyPressEvent(&right);
    manager.GestureKeyPressEvent(&down);
    manager.GestureKeyPressEvent(&letter);
    QCOMPARE(updates.size(), 2);
    QVERIFY(near(updates.last().x, 0.1 + 1.0 / 640));
    QVERIFY(near(updates.last().y, 0.2 + 1.0 / 360));
    QVERIFY(near(manager.selectedItems().first().x, 0.1 + 1.0 / 640));
    QVERIFY(near(manager.currentItem().y, 0.2 + 1.0 / 360));
}

// Through a surface's own events: hovering a corner of the selected item shows the diagonal
// arrow and marks the handle, a turned item turns the arrow, leaving clears the mark, and a
// press on the rotate handle shows the rotate picture.
void tst_GestureManager::shouldSetTheHandleCursorAndActiveHandleOnTheSurface()
{
    GestureTestSurface surface;
    surface.resize(1000, 500);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface, testsupport::kDesktopAnswerMs));
    QLVGOGestureManager manager;
    manager.setRotateHandlePosition(RotateAbove);
    connectSurface(&surface, &manager);
    const QLVGOGestureSetting item = pixelItem(surface.size(), 100, 100, 200, 100);
    manager.setSelectedItems({ item });
    answerPressesWith(manager, { item });

    movePointer(&surface, QPoint(100, 100), Qt::NoButton);
    QCOMPARE(surface.cursor().shape(), Qt::SizeFDiagCursor);
    QCOMPARE(manager.selectedItems().first().activeHandle, int(HandleTopLeft));
    movePointer(&surface, QPoint(600, 400), Qt::NoButton);
    QCOMPARE(surface.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(manager.selectedItems().first().activeHandle, int(HandleNone));

    QLVGOGestureSetting turned = item;
    turned.rotation = 90;
    manager.updateItem(turned);
    movePointer(&surface, QPoint(250, 150), Qt::NoButton); // the top edge, turned to the right
    QCOMPARE(manager.selectedItems().first().activeHandle, int(HandleTop));
    QCOMPARE(surface.cursor().shape(), Qt::SizeHorCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&surface, &leave);
    QCOMPARE(manager.selectedItems().first().activeHandle, int(HandleNone));

    manager.updateItem(item);
    QTest::mousePress(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(200, 85));
    QCOMPARE(surface.cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(manager.selectedItems().first().activeHandle, int(HandleRotate));
    QTest::mouseRelease(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(200, 85));
    QCOMPARE(manager.selectedItems().first().activeHandle, int(HandleNone));
}

void tst_GestureManager::shouldPassTheNewRotationOnUnwrappedAndNormaliseItOnTheWayOut()
{
    const QSize square(500, 500);
    QLVGOGestureManager manager;
    manager.setRotateHandlePosition(RotateAbove);
    answerPressesWith(manager, { pixelItem(square, 200, 200, 100, 100, 300) });
    QList<QLVGOGestureSetting> updates;
    connect(&manager, &QLVGOGestureManager::emitUpdateGestureData,
        [&](const QLVGOGestureSetting &v) { updates.append(v); });
    drivePath(manager, { { 194, 218 }, { 283, 194 } }, square);
    QCOMPARE(updates.last().rotation, 390);
    QCOMPARE(gestureItemFromSetting(updates.last()).rotation, 30);
}

QTEST_MAIN(tst_GestureManager)
#include "tst_GestureManager.moc"
