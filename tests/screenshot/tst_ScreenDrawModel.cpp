// Annotation scene rules that need no window: ids and age, tool-box styles, tag numbering,
// the press tolerance around the picture and clearing with undo.
#include "FakeScreenDrawCanvas.h"
#include "screenshot/AnnotationItemFactory.h"
#include "screenshot/QLVGraphicsRectItem.h"
#include "screenshot/QLVGraphicsSortTagItem.h"
#include "screenshot/QLVGraphicsTextItem.h"
#include "screenshot/QLVSCUndoCommands.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/QScreenToolBoxCtr.h"

#include <QGraphicsSceneMouseEvent>
#include <QUndoStack>
#include <QtTest>
#include <memory>

namespace {
// A hover over the scene, as its view would send it.
void moveTo(QGraphicsScene &scene, const QPointF &at)
{
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setScenePos(at);
    // sendEvent runs the scene's handler before it returns, so a caller can check cursors on the
    // next line, and the event may live on the stack. Its buttons keep their default of none,
    // which makes the move a hover and not a drag.
    QApplication::sendEvent(&scene, &move);
}
} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name, which then runs once per row. Every test builds its own
// scene or controller, so none depends on what an earlier one left behind.
class tst_ScreenDrawModel : public QObject {
    Q_OBJECT

private slots:
    void shouldGiveStrictlyIncreasingIdsWithinOneMillisecond();
    void shouldStyleNewItemsFromToolBoxRecord_data();
    void shouldStyleNewItemsFromToolBoxRecord();
    void shouldKeepWidthLevelAcrossTools();
    void shouldPickReadableTagNumberColour_data();
    void shouldPickReadableTagNumberColour();
    void shouldNotRefreshWhenSameToolChosenAgain();
    void shouldNumberTagsWithLowestFreeNumber();
    void shouldNotBringBackEmptyTextAfterClear();
    void shouldRestoreClearedItemsInAgeOrder();
    void shouldBuildEveryKindFreshAndFromItsSavedState_data();
    void shouldBuildEveryKindFreshAndFromItsSavedState();
    void shouldBuildNoItemForOtherTypes();
    void shouldShowCanvasCursorForWhereThePointerIs();
    void shouldSetItemCursorOnHover();
};

// Makes 1000 short-lived items, odd turns a rectangle and even turns a text, and keeps only their
// ids. The loop can run faster than the clock ticks, so a plain millisecond stamp would repeat;
// the strict comparison catches that, and also catches a separate counter for each kind.
void tst_ScreenDrawModel::shouldGiveStrictlyIncreasingIdsWithinOneMillisecond()
{
    QList<qint64> ids;
    for (int i = 0; i < 1000; ++i)
        ids.append(i % 2 ? QLVGraphicsRectItem().itemId() : QLVGraphicsTextItem().itemId());
    for (int i = 1; i < ids.size(); ++i)
        QVERIFY2(ids[i] > ids[i - 1], qPrintable(QString::number(i)));
    // Ids must also stay close to the wall clock: the first may lie at most one minute behind the
    // present time.
    QVERIFY(ids.first() >= QDateTime::currentMSecsSinceEpoch() - 60000);
}

void tst_ScreenDrawModel::shouldStyleNewItemsFromToolBoxRecord_data()
{
    // QtTest checks the type of each value against its column, hence the int casts on the item
    // types.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("line") << int(ScreenDrawItemType::Line) << 4;
    QTest::newRow("rectangle") << int(ScreenDrawItemType::Rect) << 4;
    QTest::newRow("pen") << int(ScreenDrawItemType::Path) << 4;
    QTest::newRow("ellipse") << int(ScreenDrawItemType::Ellipse) << 4;
    QTest::newRow("text") << int(ScreenDrawItemType::Text) << 4;
    QTest::newRow("arrow") << int(ScreenDrawItemType::Arrow) << 16;
    QTest::newRow("tag") << int(ScreenDrawItemType::SortTag) << 16;
    QTest::newRow("eraser") << int(ScreenDrawItemType::Eraser) << 18;
    QTest::newRow("highlighter") << int(ScreenDrawItemType::Marker) << 14;
}

void tst_ScreenDrawModel::shouldStyleNewItemsFromToolBoxRecord()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QScreenToolBoxCtr ctrl;
    QLVScreenShotStyleInfo style;
    // The controller is untouched, so this reads its defaults. Only the size differs from row to
    // row; both colours and the font size are the same for every tool.
    ctrl.styleForType(style, type);
    QCOMPARE(style.size, size);
    QCOMPARE(style.color, QColor(255, 0, 0));
    QCOMPARE(style.frameColor, QColor(33, 242, 215));
    QCOMPARE(style.fontSize, 13);
}

void tst_ScreenDrawModel::shouldKeepWidthLevelAcrossTools()
{
    QScreenToolBoxCtr ctrl;
    // What survives a change of tool is the level, not the pixel width: level 3 means 22 for the
    // highlighter and 12 for the rectangle.
    ctrl.setWidthLevel(3);
    ctrl.OnSelectShapeChanged(ScreenDrawItemType::Marker);
    QCOMPARE(ctrl.drawPro().penWidth, 22);
    ctrl.OnSelectShapeChanged(ScreenDrawItemType::Rect);
    QCOMPARE(ctrl.drawPro().penWidth, 12);
    // The way back from a width to a level also depends on the tool. A width of 5 gives level 0
    // for the rectangle, even though its default width of 4 is close by.
    QCOMPARE(QScreenToolBoxCtr::levelForWidth(20, ScreenDrawItemType::Eraser), 2);
    QCOMPARE(QScreenToolBoxCtr::levelForWidth(5, ScreenDrawItemType::Rect), 0);
}

void tst_ScreenDrawModel::shouldPickReadableTagNumberColour_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("number");
    QTest::newRow("yellow") << QColor(254, 254, 4) << QColor(0, 0, 0);
    QTest::newRow("green") << QColor(0, 254, 0) << QColor(0, 0, 0);
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("red") << QColor(255, 0, 0) << QColor(255, 255, 255);
    // Pure yellow expects a white number while the nearly equal yellow of the first row expects a
    // black one. White is brighter than both and also expects black, so a simple brightness
    // threshold would not pass this table.
    QTest::newRow("pure yellow") << QColor(255, 255, 0) << QColor(255, 255, 255);
}

void tst_ScreenDrawModel::shouldPickReadableTagNumberColour()
{
    QFETCH(QColor, color);
    QFETCH(QColor, number);
    QScreenToolBoxCtr ctrl;
    // The colour has to be set before styleForType, which fills in the number's colour to go with
    // it.
    ctrl.setColor(color);
    QLVScreenShotStyleInfo style;
    ctrl.styleForType(style, ScreenDrawItemType::SortTag);
    QCOMPARE(style.textColor, number);
}

void tst_ScreenDrawModel::shouldNotRefreshWhenSameToolChosenAgain()
{
    QScreenToolBoxCtr ctrl;
    // The spy must be connected before the first choice. One signal after two calls then shows
    // that the first choice refreshed and the repeat stayed silent.
    QSignalSpy refreshed(&ctrl, &QScreenToolBoxCtr::emitRefreshProUI);
    ctrl.OnSelectShapeChanged(ScreenDrawItemType::Text);
    ctrl.OnSelectShapeChanged(ScreenDrawItemType::Text);
    QCOMPARE(refreshed.count(), 1);
    const ScreenDrawPro pro = refreshed.first().first().value<ScreenDrawPro>();
    QVERIFY(!pro.showWidth);
    QVERIFY(pro.showFontSize);
}

void tst_ScreenDrawModel::shouldNumberTagsWithLowestFreeNumber()
{
    QLVScreenDrawScene scene;
    for (int number : { 1, 3, 4, 7 })
        scene.addItem(new QLVGraphicsSortTagItem(number));
    // With 1, 3, 4 and 7 taken the gap at 2 wins. Once 2 is filled, 1 to 4 are all in use and the
    // answer is 5, not 8, one past the highest.
    QCOMPARE(scene.nextFreeNumber(ScreenDrawItemType::SortTag), 2);
    scene.addItem(new QLVGraphicsSortTagItem(2));
    QCOMPARE(scene.nextFreeNumber(ScreenDrawItemType::SortTag), 5);
}

void tst_ScreenDrawModel::shouldNotBringBackEmptyTextAfterClear()
{
    QLVScreenDrawScene scene;
    // Declared after the scene, so the stack and its commands are destroyed first, while the scene
    // still exists.
    QUndoStack undo;
    scene.setUndoStack(&undo);
    QSignalSpy counts(&scene, &QLVScreenDrawScene::emitItemCountChange);
    scene.addItem(new QLVGraphicsRectItem(QRectF(10, 10, 40, 20)));
    scene.addItem(new QLVGraphicsSortTagItem(1));
    auto *typed = new QLVGraphicsTextItem;
    typed->setPlainText(QStringLiteral("kept"));
    scene.addItem(typed);
    // This fourth item has no text. Clearing takes the count to 0, and the undo brings back three:
    // the rectangle, the tag and the typed text.
    scene.addItem(new QLVGraphicsTextItem);
    scene.clearDrawItem();
    QCOMPARE(counts.last().first().toInt(), 0);
    // Index 0 is the oldest command, so the clear is the first thing recorded; adding items
    // straight to the scene leaves no undo step.
    QCOMPARE(undo.text(0), QStringLiteral("Remove All"));
    undo.undo();
    QCOMPARE(counts.last().first().toInt(), 3);
    bool foundKept = false;
    for (QGraphicsItem *item : scene.items()) {
        if (item->type() == ScreenDrawItemType::Text)
            foundKept = static_cast<QLVGraphicsTextItem *>(item)->toPlainText() == QLatin1String("kept");
    }
    QVERIFY(foundKept);
}

void tst_ScreenDrawModel::shouldRestoreClearedItemsInAgeOrder()
{
    QLVScreenDrawScene scene;
    QUndoStack undo;
    scene.setUndoStack(&undo);
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i) {
        // Each rectangle is shifted by only 5 and overlaps the others, so their stacking order
        // would show on screen.
        auto *rect = new QLVGraphicsRectItem(QRectF(i * 5, i * 5, 40, 40));
        ids.append(rect->itemId());
        scene.addItem(rect);
    }
    scene.clearDrawItem();
    undo.undo();
    QList<qint64> stacked;
    // Ascending order lists the bottom item first, which for correctly restored items is the order
    // of creation. Anything in the scene that is not an annotation is skipped, as it has no place
    // in the id list.
    for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        if (ScreenDrawItemType::isAnnotation(item->type()))
            stacked.append(annotationItemId(item));
    }
    QCOMPARE(stacked, ids);
}

void tst_ScreenDrawModel::shouldBuildEveryKindFreshAndFromItsSavedState_data()
{
    // Which part of the saved state carries the kind's geometry.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("geometry");
    QTest::newRow("line") << int(ScreenDrawItemType::Line) << "line";
    QTest::newRow("arrow") << int(ScreenDrawItemType::Arrow) << "line";
    QTest::newRow("rectangle") << int(ScreenDrawItemType::Rect) << "rect";
    QTest::newRow("ellipse") << int(ScreenDrawItemType::Ellipse) << "rect";
    QTest::newRow("pen") << int(ScreenDrawItemType::Path) << "path";
    QTest::newRow("eraser") << int(ScreenDrawItemType::Eraser) << "path";
    QTest::newRow("highlighter") << int(ScreenDrawItemType::Marker) << "path";
    QTest::newRow("tag") << int(ScreenDrawItemType::SortTag) << "tag";
    QTest::newRow("text") << int(ScreenDrawItemType::Text) << "text";
}

// An undo brings an item back from its saved state: the same kind, id and geometry.
void tst_ScreenDrawModel::shouldBuildEveryKindFreshAndFromItsSavedState()
{
    QFETCH(int, type);
    QFETCH(QString, geometry);
    // The item never joins a scene, so the pointer has to own it. The number 5 is checked only for
    // a tag.
    std::unique_ptr<QGraphicsItem> fresh(newAnnotationItem(type, 5));
    QVERIFY(fresh);
    QCOMPARE(fresh->type(), type);
    if (type == ScreenDrawItemType::SortTag)
        QCOMPARE(static_cast<QLVGraphicsSortTagItem *>(fresh.get())->number(), 5);

    // Line, rectangle and path are filled in for every kind, with different coordinates, so the
    // restore has to choose the part that belongs to its type. Only the value varies: a string for
    // text, the number 7 otherwise.
    GraphicsItemState saved;
    saved.type = type;
    saved.id = 1234;
    saved.line = QLineF(10, 20, 90, 60);
    saved.shapeRect = QRectF(15, 25, 50, 30);
    saved.path.moveTo(5, 5);
    saved.path.lineTo(40, 12);
    saved.path.lineTo(70, 50);
    saved.value = geometry == QLatin1String("text") ? QVariant(QStringLiteral("note")) : QVariant(7);
    QLVScreenDrawScene scene;
    // The restored item belongs to the scene, which deletes it; holding it in a smart pointer here
    // would free it twice.
    QGraphicsItem *rebuilt = scene.restoreItem(saved, true);
    QVERIFY(rebuilt);
    QCOMPARE(rebuilt->scene(), &scene);
    GraphicsItemState state;
    // Reading the state back from the rebuilt item closes the round trip, so saving and restoring
    // are tested together.
    saveAnnotationState(rebuilt, state);
    QCOMPARE(state.type, type);
    QCOMPARE(state.id, saved.id);
    if (geometry == QLatin1String("line"))
        QCOMPARE(state.line, saved.line);
    if (geometry == QLatin1String("rect"))
        QCOMPARE(state.shapeRect, saved.shapeRect);
    if (geometry == QLatin1String("path"))
        QCOMPARE(state.path, saved.path);
    if (geometry == QLatin1String("tag")) {
        // A tag sizes its disc to the number around the saved centre.
        QCOMPARE(state.shapeRect.center(), saved.shapeRect.center());
        QCOMPARE(state.value.toInt(), 7);
    }
    if (geometry == QLatin1String("text"))
        QCOMPARE(state.value.toString(), QStringLiteral("note"));
}

void tst_ScreenDrawModel::shouldBuildNoItemForOtherTypes()
{
    QLVScreenDrawScene scene;
    for (int type : { int(ScreenDrawItemType::None), int(ScreenDrawItemType::AnnotationEnd),
             int(ScreenDrawItemType::Picture), int(ScreenDrawItemType::ClipRect), 0x10008 }) {
        QVERIFY2(!newAnnotationItem(type, 1), qPrintable(QString::number(type, 16)));
        GraphicsItemState state;
        state.type = type;
        QVERIFY2(!scene.restoreItem(state, true), qPrintable(QString::number(type, 16)));
    }
    // A refused state must not leave a half-built item in the scene either.
    QVERIFY(scene.items().isEmpty());
}

// Inside the drawing area a chosen tool draws, outside it is refused; the canvas hears only of
// changes. With drawing off over a picture the pointer is the plain arrow.
void tst_ScreenDrawModel::shouldShowCanvasCursorForWhereThePointerIs()
{
    QLVScreenDrawScene scene;
    FakeScreenDrawCanvas canvas;
    scene.setCanvas(&canvas);
    scene.setSceneRect(0, 0, 200, 100);
    scene.setDrawArea(QRectF(0, 0, 100, 80));
    scene.setCurrentTool(ScreenDrawItemType::Rect);
    scene.setDrawEnable(true);
    // The first two points are inside the 100 by 80 drawing area, the third is too far right, the
    // fourth too low, and the last is inside again. Five hovers therefore give three cursors:
    // cross, forbidden, cross.
    for (const QPointF &at : { QPointF(50, 40), QPointF(60, 40), QPointF(150, 40), QPointF(50, 90), QPointF(10, 10) })
        moveTo(scene, at);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(canvas.shapes, (QList<Qt::CursorShape> { Qt::CrossCursor, Qt::ForbiddenCursor, Qt::CrossCursor }));

    scene.setDrawEnable(false);
    scene.setPicture(QImage(40, 30, QImage::Format_ARGB32));
    moveTo(scene, QPointF(100, 50));
    QCOMPARE(canvas.shapes.last(), Qt::ArrowCursor);
    // Turning drawing off, setting the picture and hovering add one cursor between them, the
    // arrow.
    QCOMPARE(canvas.shapes.size(), 4);
}

// A shape offers to be moved, a text being edited offers to be typed in.
void tst_ScreenDrawModel::shouldSetItemCursorOnHover()
{
    QLVScreenDrawScene scene;
    auto *rect = new QLVGraphicsRectItem(QRectF(10, 10, 60, 40));
    auto *text = new QLVGraphicsTextItem;
    text->setPlainText(QStringLiteral("note"));
    // The rectangle ends at x = 70, so a text at 120 cannot overlap it and each hover meets one
    // item.
    text->setPos(120, 10);
    scene.addItem(rect);
    scene.addItem(text);
    // Both items start from a known arrow, so the shapes checked below can only come from the
    // hovers.
    rect->setCursor(Qt::ArrowCursor);
    text->setCursor(Qt::ArrowCursor);
    moveTo(scene, QPointF(10, 30)); // on the rectangle's left edge
    QCOMPARE(rect->cursor().shape(), Qt::SizeAllCursor);
    // The text's size depends on the font, so its centre is computed and mapped to the scene
    // instead of being written as a fixed point.
    moveTo(scene, text->mapToScene(text->boundingRect().center()));
    QCOMPARE(text->cursor().shape(), Qt::CrossCursor);
}

// Supplies main with the application object that cursors and text items need. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_ScreenDrawModel)
#include "tst_ScreenDrawModel.moc"
