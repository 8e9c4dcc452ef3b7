// The screenshot tools' rules, without a display: where the tool box goes beside a selection,
// how the selection border moves, resizes and hit-tests, the tool row's choose-again-to-put-away,
// the tool box's style panel and undo records, the crop rectangle's zoom-independent size, the
// toast's eliding and click, and the history button's dot.
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "screenshot/QLVGraphicsClipRectItem.h"
#include "screenshot/QLVGraphicsPictureItem.h"
#include "screenshot/QLVGraphicsPointItem.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "screenshot/ui/QDrawBorderDlg.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QLVSelectShapeWgt.h"
#include "screenshot/ui/QSCStylePickers.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QButtonGroup>
#include <QShortcut>
#include <QUndoStack>
#include <QtTest>

namespace {
// VIDORRA_STAGE_DIR must be defined by the build as a plain string literal, since QStringLiteral
// works on a literal and not on a run-time value.
const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);
using D = QDrawBorderDlg;
} // namespace

// QtTest finds the tests through the private slots and runs them in declaration order. A slot
// whose name ends in _data is not a test itself: it fills the table for the slot of the same name,
// which then runs once per row. A new test therefore has to be declared here as well as defined
// below.
class tst_ScreenshotTools : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, so the resource folder is set before a widget
    // is built.
    void initTestCase() { setResourceFolder(kStage); }
    void toolBoxPlacement_data();
    void toolBoxPlacement();
    void borderResize_data();
    void borderResize();
    void borderMoveStopsAtTheEdge_data();
    void borderMoveStopsAtTheEdge();
    void borderHitTest_data();
    void borderHitTest();
    void pressingTheChosenToolAgainPutsItAway();
    void cutSwitchesCropModeAndDrawingApart();
    void toolBoxShowsTheControlsOfTheTool();
    void styleChangeRecordsUndoOnlyForASelectedItem();
    void cropRectangleKeepsItsScreenSize_data();
    void cropRectangleKeepsItsScreenSize();
    void pictureReportsChangesOnlyOutsideCropMode();
    void cropHandlesRingTheirFillAroundTheBorderColour();
    void toastElidesALongPathAndEmitsItOnClick();
    void countButtonShowsItsDotForAnyNonZeroCount_data();
    void countButtonShowsItsDotForAnyNonZeroCount();
};

void tst_ScreenshotTools::toolBoxPlacement_data()
{
    // The column names and types must match the QFETCH lines of the test itself, because they are
    // looked up by name at run time.
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QPoint>("expected");
    const QSize box(580, 80);
    Q_UNUSED(box)
    // a = 80 / 2 + 9 = 49; the box's right edge stands 3 pixels left of the selection's.
    // Below: x = right - 579 - 3, y = bottom + 9.
    QTest::newRow("room below") << QRect(600, 100, 600, 400) << QPoint(1199 - 582, 499 + 9);
    // 1079 - 1030 = 49 is not more than a: above, y = top - 49 + 9.
    QTest::newRow("49 below, room above") << QRect(600, 631, 600, 400) << QPoint(1199 - 582, 631 - 40);
    // The bottom is 630 + 400 - 1 = 1029, which leaves 1079 - 1029 = 50, one more than a. Together
    // with the row above, this pins the comparison as strictly greater.
    QTest::newRow("50 below") << QRect(600, 630, 600, 400) << QPoint(1199 - 582, 1029 + 9);
    // Neither: the top of the screen at its right edge.
    QTest::newRow("no room") << QRect(0, 40, 1920, 1000) << QPoint(1919 - 582, 0);
    // Narrower than the box near the left edge: 400 - 582 would start off the screen, so the box
    // starts at its left edge, below or above the selection as before.
    QTest::newRow("narrow at the left") << QRect(100, 100, 301, 201) << QPoint(0, 300 + 9);
    // The right edge is 219, and 219 - 582 is negative, so x becomes 0. The bottom is 1059 and
    // leaves 20 pixels, so the box goes above. The two corrections work independently of each
    // other.
    QTest::newRow("narrow at the left, room above") << QRect(20, 700, 200, 360) << QPoint(0, 700 - 40);
}

void tst_ScreenshotTools::toolBoxPlacement()
{
    QFETCH(QRect, selection);
    QFETCH(QPoint, expected);
    // The placement is a static function of three values, so no dialog is created. The screen's
    // last pixel is (1919, 1079), because QRect counts right and bottom inclusively.
    QCOMPARE(QLVScreenShotDlg::toolBoxPlace(selection, QRect(0, 0, 1920, 1080), QSize(580, 80)), expected);
}

void tst_ScreenshotTools::borderResize_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("state");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("keep");
    QTest::addColumn<QRect>("expected");
    const QRect region(100, 100, 200, 100); // right 299, bottom 199
    const QRect none; // (0, 0) to (-1, -1): width and height 0
    // The right edge would land at 299 - 400 = -101. It is held at 100 + 40 = 140, and with both
    // ends counted that is a width of 41.
    QTest::newRow("right handle past the left edge stops at 41")
        << region << int(D::RightEdge) << QPoint(-400, 0) << none << QRect(100, 100, 41, 100);
    QTest::newRow("bottom-right handle up and left stops at 41 x 41")
        << region << int(D::BottomRight) << QPoint(-500, -500) << none << QRect(100, 100, 41, 41);
    // The left edge would land at 400, past the right one. It is held at 299 - 40 = 259, and the
    // right edge stays at 299, so the region never turns inside out.
    QTest::newRow("left handle to the right stops 40 short of the right edge")
        << region << int(D::LeftEdge) << QPoint(300, 0) << none << QRect(259, 100, 41, 100);
    // The opposite corner stays at (299, 199) while the dragged one is held at (0, 0), so the size
    // grows to 300 x 200 and not by the full drag.
    QTest::newRow("top-left handle out of the widget stops at its edge")
        << region << int(D::TopLeft) << QPoint(-300, -300) << none << QRect(0, 0, 300, 200);
    // 199 + 900 is cut to 599, the last row of a widget 600 high, which gives a height of 599 -
    // 100 + 1 = 500.
    QTest::newRow("bottom handle out of the widget stops at its edge")
        << region << int(D::BottomEdge) << QPoint(0, 900) << none << QRect(100, 100, 200, 500);
    // The drag asks for 180, but the annotations begin at x = 150, so the edge stops there and the
    // width is 299 - 150 + 1 = 150.
    QTest::newRow("left handle stops at the annotations")
        << region << int(D::LeftEdge) << QPoint(80, 0) << QRect(150, 120, 50, 40) << QRect(150, 100, 150, 100);
    QTest::newRow("top handle stops at the annotations")
        << region << int(D::TopEdge) << QPoint(0, 60) << QRect(150, 120, 50, 40) << QRect(100, 120, 200, 80);
    // Two limits apply here: the minimum size would allow a right edge of 140, the annotations end
    // at 199. The stricter one wins, which leaves a width of 100.
    QTest::newRow("right handle stops at the annotations")
        << region << int(D::RightEdge) << QPoint(-200, 0) << QRect(150, 120, 50, 40) << QRect(100, 100, 100, 100);
    // The same drag as in the annotation row above now reaches 180, since the rectangle is empty
    // although its height is 40.
    QTest::newRow("a keep-inside rectangle of width 0 binds nothing")
        << region << int(D::LeftEdge) << QPoint(80, 0) << QRect(150, 120, 0, 40) << QRect(180, 100, 120, 100);
    QTest::newRow("the inside moves no edge") << region << int(D::Inside) << QPoint(50, 50) << none << region;
}

void tst_ScreenshotTools::borderResize()
{
    QFETCH(QRect, region);
    QFETCH(int, state);
    QFETCH(QPoint, drag);
    QFETCH(QRect, keep);
    QFETCH(QRect, expected);
    // The drag is passed as an offset from the region as it was given, not as a mouse position.
    // The 640 x 600 rectangle is the limit for the border.
    QCOMPARE(D::resizedRect(region, state, drag.x(), drag.y(), QRect(0, 0, 640, 600), keep), expected);
}

void tst_ScreenshotTools::borderMoveStopsAtTheEdge_data()
{
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside") << QPoint(10, 20) << QRect(110, 120, 200, 100);
    // The centre of an even width lies left of the middle ((100 + 299) / 2 = 199), so a region
    // kept inside by its centre stops one pixel short of the left edge.
    QTest::newRow("far left stops at the edge") << QPoint(-500, 0) << QRect(1, 100, 200, 100);
    // The region keeps its size: its right edge ends at 440 + 199 = 639 and its bottom at 500 + 99
    // = 599, the last column and row. Unlike on the left, no pixel is left free.
    QTest::newRow("far right and down stop at the edges") << QPoint(900, 900) << QRect(440, 500, 200, 100);
}

void tst_ScreenshotTools::borderMoveStopsAtTheEdge()
{
    QFETCH(QPoint, drag);
    QFETCH(QRect, expected);
    // Each expected rectangle is 200 x 100 as well, so a move that shrank the region at an edge
    // would fail here.
    QCOMPARE(D::movedRect(QRect(100, 100, 200, 100), drag.x(), drag.y(), QRect(0, 0, 640, 600)), expected);
}

void tst_ScreenshotTools::borderHitTest_data()
{
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<int>("state");
    const QRect region(100, 100, 200, 100);
    // The point is 9 pixels left of the edge at x = 100 and misses the handle, while the next
    // row's point, 4 pixels left, hits it.
    QTest::newRow("8 outside") << region << QPoint(91, 150) << true << int(D::Outside);
    QTest::newRow("left handle") << region << QPoint(96, 149) << true << int(D::LeftEdge);
    // The corner is at (299, 199), so a point 6 pixels beyond it both ways still counts as a grip
    // on the handle.
    QTest::newRow("bottom-right corner") << region << QPoint(305, 205) << true << int(D::BottomRight);
    QTest::newRow("inside moves") << region << QPoint(200, 130) << true << int(D::Inside);
    // The same point as in the row before gives Outside once the border may not move, so a caller
    // can't start a drag from the inside.
    QTest::newRow("inside of a fixed border") << region << QPoint(200, 130) << false << int(D::Outside);
    // A small region: the top-left square overlaps the top middle one; corners are tried first.
    QTest::newRow("corner wins over edge") << QRect(100, 100, 20, 20) << QPoint(104, 98) << true << int(D::TopLeft);
}

void tst_ScreenshotTools::borderHitTest()
{
    QFETCH(QRect, region);
    QFETCH(QPoint, point);
    QFETCH(bool, movable);
    QFETCH(int, state);
    QCOMPARE(D::hitTest(region, point, movable), state);
}

void tst_ScreenshotTools::pressingTheChosenToolAgainPutsItAway()
{
    QScreenToolBox box(QScreenToolBox::ScreenshotMode);
    box.resize(580, 80);
    box.show();
    QLVSelectShapeWgt *row = box.shapeSelector();
    // The spies are connected before the first click, because they record just what is emitted
    // after they are made.
    QSignalSpy drawing(row, &QLVSelectShapeWgt::emitCreateItemEnable);
    QSignalSpy chosen(row, &QLVSelectShapeWgt::emitSelectShapeChange);
    QLVBaseButton *rect = row->toolButton(ScreenDrawItemType::Rect);
    QTest::mouseClick(rect, Qt::LeftButton);
    QVERIFY(rect->isChecked());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(drawing.last().at(0).toBool(), true);
    QVERIFY(box.isStylePanelShown());
    QTest::mouseClick(rect, Qt::LeftButton);
    QVERIFY(!rect->isChecked());
    QCOMPARE(drawing.last().at(0).toBool(), false);
    // Putting the tool away does not count as a new choice: drawing is switched off, but the
    // selection signal stays at its one emission.
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!box.isStylePanelShown());
    // A third click must choose the tool again, which shows that putting it away left no stale
    // state behind in the row.
    QTest::mouseClick(rect, Qt::LeftButton);
    QVERIFY(rect->isChecked());
    QCOMPARE(drawing.last().at(0).toBool(), true);
    // The screenshot row has neither Cut nor Eraser: 8 tools, (304 - 144 - 20) / 7 apart.
    QCOMPARE(row->group()->buttons().size(), 8);
    // Eight tools have seven gaps between them, and 304 - 144 - 20 = 140 shared by 7 is exactly
    // 20. Adding or removing a tool changes this number.
    QCOMPARE(row->buttonSpacing(), 20);
}

void tst_ScreenshotTools::cutSwitchesCropModeAndDrawingApart()
{
    QScreenToolBox box(QScreenToolBox::ImageEditMode);
    box.resize(700, 80);
    box.show();
    QLVSelectShapeWgt *row = box.shapeSelector();
    // isVisible() is true just when the parents are shown too, so the box has to be shown before
    // this check.
    QVERIFY(row->toolButton(ScreenDrawItemType::ClipRect)->isVisible());
    QVERIFY(!row->toolButton(ScreenDrawItemType::Eraser)->isVisible());
    QSignalSpy cut(&box, &QScreenToolBox::emitOnBtnChilkedCut);
    QSignalSpy drawing(row, &QLVSelectShapeWgt::emitCreateItemEnable);
    QTest::mouseClick(row->toolButton(ScreenDrawItemType::ClipRect), Qt::LeftButton);
    // Choosing Cut has to send both signals: crop mode on and drawing off. Calling last() needs at
    // least one recorded emission, so a missing signal breaks the test here too.
    QCOMPARE(cut.last().at(0).toBool(), true);
    QCOMPARE(drawing.last().at(0).toBool(), false);
    QTest::mouseClick(row->toolButton(ScreenDrawItemType::Line), Qt::LeftButton);
    // Changing straight from Cut to a drawing tool must also end crop mode, without a second press
    // on Cut.
    QCOMPARE(cut.last().at(0).toBool(), false);
    QCOMPARE(drawing.last().at(0).toBool(), true);
}

void tst_ScreenshotTools::toolBoxShowsTheControlsOfTheTool()
{
    QScreenToolBox box(QScreenToolBox::RecordingMode);
    QScreenToolBoxCtr controller;
    box.setController(&controller);
    box.resize(462, 80);
    box.show();
    QLVSelectShapeWgt *row = box.shapeSelector();
    // Recording mode: Eraser, no Cut, no Delete; Ctrl+Z stays off.
    QVERIFY(!row->toolButton(ScreenDrawItemType::ClipRect)->isVisible());
    // isHidden() asks whether the button itself was hidden, whatever the state of its parents,
    // unlike isVisible().
    QVERIFY(box.deleteButton()->isHidden());
    box.canUndo(true);
    QVERIFY(box.undoButton()->isEnabled());
    // The undo state reaches the button but not the shortcut: in this mode the key stays off even
    // when there is something to undo.
    QVERIFY(!box.undoShortcut()->isEnabled());

    QTest::mouseClick(row->toolButton(ScreenDrawItemType::Text), Qt::LeftButton);
    QVERIFY(!box.fontSizeList()->isHidden());
    QVERIFY(!box.colorPicker()->isHidden());
    QVERIFY(box.widthPicker()->isHidden());
    // The default font size 13 is not in the list: the list keeps its entry.
    QCOMPARE(box.fontSizeList()->currentText(), QStringLiteral("14"));
    QTest::mouseClick(row->toolButton(ScreenDrawItemType::Eraser), Qt::LeftButton);
    QVERIFY(box.fontSizeList()->isHidden());
    QVERIFY(box.colorPicker()->isHidden());
    QVERIFY(!box.widthPicker()->isHidden());
    // Width level 3 for the eraser is 24 pixels; the marker at level 3 gets 22.
    QTest::mouseClick(box.widthPicker()->levelButton(3), Qt::LeftButton);
    // The click travels from the picker through the box to the controller, whose drawPro() holds
    // the style for the next items.
    QCOMPARE(controller.drawPro().penWidth, 24);
    QTest::mouseClick(row->toolButton(ScreenDrawItemType::Marker), Qt::LeftButton);
    // No level is clicked again: choosing the tool alone turns the kept level 3 into that tool's
    // own width, from 24 to 22.
    QCOMPARE(controller.drawPro().penWidth, 22);
}

void tst_ScreenshotTools::styleChangeRecordsUndoOnlyForASelectedItem()
{
    QLVScreenDrawWidget canvas;
    canvas.resize(400, 300);
    QScreenToolBox box(QScreenToolBox::ScreenshotMode);
    QScreenToolBoxCtr controller;
    QUndoStack stack;
    // The canvas and the controller have to know each other, and the box and the scene must share
    // one stack. With separate stacks, the counts below would not describe what the box records.
    canvas.setEditorCtrl(&controller);
    controller.setDrawWidget(&canvas);
    box.setController(&controller);
    box.setUndoStack(&stack);
    canvas.scene()->setUndoStack(&stack);
    box.resize(580, 80);
    box.show();

    // No item: the colour of the next items changes, no record.
    box.OnLineColorChanged(QColor(0, 254, 0));
    QCOMPARE(stack.count(), 0);
    QCOMPARE(controller.drawPro().color, QColor(0, 254, 0));

    GraphicsItemState state;
    state.type = ScreenDrawItemType::Rect;
    state.id = 42;
    state.shapeRect = QRectF(10, 10, 100, 50);
    state.style.color = QColor(0, 254, 0);
    // Restoring the item records nothing: the count is still 1 after the first style change below.
    QGraphicsItem *item = canvas.scene()->restoreItem(state, true);
    controller.setCurSelectItme(item);
    box.OnLineColorChanged(QColor(42, 88, 255));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.text(0), QStringLiteral("Style-ColorChange"));
    QCOMPARE(paintObjectOf(item)->styleInfo().color, QColor(42, 88, 255));
    box.OnLineWidthChanged(3);
    QCOMPARE(stack.text(1), QStringLiteral("Style-PenWidthChange"));
    // The argument is a level, not a width: level 3 is 12 pixels for a rectangle, against 24 for
    // the eraser and 22 for the marker.
    QCOMPARE(paintObjectOf(item)->styleInfo().size, 12);

    // Undo goes back step by step, also the tool box's controls; there is no redo: a new change
    // after an undo discards the undone record.
    stack.undo();
    // 4 is the width the item had before the change, which the picker shows as level 1.
    QCOMPARE(paintObjectOf(item)->styleInfo().size, 4);
    QCOMPARE(box.widthPicker()->currentLevel(), 1);
    stack.undo();
    QCOMPARE(paintObjectOf(item)->styleInfo().color, QColor(0, 254, 0));
    QCOMPARE(box.colorPicker()->currentColor(), QColor(0, 254, 0));
    box.OnLineColorChanged(QColor(255, 0, 255));
    // Both records were undone, so the index stood at 0. QUndoStack deletes what lies above the
    // index when a new record is pushed, so one record remains and not three.
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.index(), 1);
}

void tst_ScreenshotTools::cropRectangleKeepsItsScreenSize_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("pen");
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("reach");
    QTest::newRow("zoom 1") << 1.0 << 4 << 10 << 10;
    // 4 / 0.5 = 8 and 10 / 0.5 = 20: they look 4 and 10 pixels wide.
    QTest::newRow("zoom 0.5") << 0.5 << 8 << 20 << 20;
    // 4 / 3 = 1.33 -> 1, 10 / 3 = 3.33 -> 3 (plus 0.5, truncated).
    QTest::newRow("zoom 3") << 3.0 << 1 << 3 << 3;
}

void tst_ScreenshotTools::cropRectangleKeepsItsScreenSize()
{
    QFETCH(double, zoom);
    QFETCH(int, pen);
    QFETCH(int, handle);
    QFETCH(int, reach);
    QLVScreenDrawScene scene;
    scene.setSceneRect(0, 0, 400, 300);
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    scene.setPicture(picture);
    // The zoom is set before crop mode starts, so the crop rectangle has to pick up the scene's
    // current zoom as it appears, not wait for the next change.
    scene.onViewScaleChange(zoom);
    scene.onClipPicture(true);
    QLVGraphicsClipRectItem *crop = scene.pictureItem()->clipRectItem();
    // A failed QVERIFY returns from the test, which keeps the lines below from using a null
    // pointer.
    QVERIFY(crop);
    QCOMPARE(crop->scaledPenWidth(), pen);
    QCOMPARE(crop->scaledHandleSize(), handle);
    QCOMPARE(crop->handleReach(), reach);
    // A later zoom follows.
    scene.onViewScaleChange(1.0);
    // The same crop rectangle is asked again: its sizes are recomputed from the new zoom, so 4 / 1
    // gives 4 whatever the row's first zoom was.
    QCOMPARE(crop->scaledPenWidth(), 4);
}

void tst_ScreenshotTools::pictureReportsChangesOnlyOutsideCropMode()
{
    QLVScreenDrawScene scene;
    scene.setSceneRect(0, 0, 400, 300);
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    scene.setPicture(picture);
    QSignalSpy changed(&scene, &QLVScreenDrawScene::emitPictureHasChange);
    struct Step {
        const char *what;
        std::function<void()> act;
        int emissions;
    };
    // The order matters, because each step starts from the crop state the one before it left. The
    // last number is how many change signals that step alone may send.
    const Step steps[] = {
        { "a count change before any crop", [&] { scene.updateItemCount(); }, 1 },
        { "entering crop mode", [&] { scene.onClipPicture(true); }, 1 },
        { "a count change in crop mode", [&] { scene.updateItemCount(); }, 0 },
        { "leaving crop mode", [&] { scene.onClipPicture(false); }, 0 },
        { "a count change after the crop", [&] { scene.updateItemCount(); }, 1 },
        { "a render in crop mode",
            [&] {
                scene.onClipPicture(true);
                // Entering crop mode sends one signal of its own, as the second step shows. It is
                // dropped here so that the count covers the render alone.
                changed.clear();
                scene.renderImage();
            },
            0 },
    };
    for (const Step &step : steps) {
        changed.clear();
        step.act();
        // The step's text is the failure message, since a bare count would not tell which step
        // went wrong.
        QVERIFY2(changed.count() == step.emissions, step.what);
    }
    // The render left crop mode on and drawing off.
    QVERIFY(scene.pictureItem()->isClipMode());
    // Rendering may have to change the scene's state for a moment, so the mode is checked
    // afterwards and not just the signals.
    QVERIFY(!scene.drawEnabled());
}

void tst_ScreenshotTools::toastElidesALongPathAndEmitsItOnClick()
{
    QScreenShotHintDlg toast;
    QCOMPARE(toast.size(), QSize(400, 64));
    const QString path = QStringLiteral("/home/someone/Documents/Lumivane/Screenshots/a/very/long/folder/name/"
                                        "that/does/not/fit/ScreenCapture_20261214173000123.png");
    toast.setHintKind(QScreenShotHintDlg::SavedKind);
    toast.setSavedPath(path);
    toast.showHint();
    QVERIFY(toast.closeTimer()->isActive());
    QCOMPARE(toast.closeTimer()->interval(), 8000);
    // The tool tip is set while painting, when the path is measured against the line. Without this
    // grab, which paints at once, the next check could run before a paint.
    toast.grab(); // paints: the path is too long for the line
    QCOMPARE(toast.toolTip(), path);
    QSignalSpy open(&toast, &QScreenShotHintDlg::emitOpenLocalFile);
    QTest::mouseClick(&toast, Qt::LeftButton, Qt::NoModifier, QPoint(200, 32));
    QCOMPARE(open.count(), 1);
    // The signal carries the full path, not the shortened text that is drawn.
    QCOMPARE(open.at(0).at(0).toString(), path);
    QVERIFY(toast.isHidden());
    // The click also clears the path and the tool tip, so the next toast doesn't start with the
    // old file.
    QVERIFY(toast.toolTip().isEmpty());
    QVERIFY(toast.savedPath().isEmpty());

    // A short path keeps no tool tip; a copy's toast emits nothing when clicked.
    toast.setSavedPath(QStringLiteral("/tmp/a.png"));
    toast.showHint();
    toast.grab();
    QVERIFY(toast.toolTip().isEmpty());
    toast.setHintKind(QScreenShotHintDlg::CopiedKind);
    // value(1) gives an empty string when there is no second line, so a missing line fails the
    // comparison instead of reading out of range.
    QCOMPARE(toast.lines().value(1), QStringLiteral("The screenshot has been saved to the clipboard."));
    open.clear();
    QTest::mouseClick(&toast, Qt::LeftButton, Qt::NoModifier, QPoint(200, 32));
    // A saved path was set above, but the kind decides: a click on a copy's toast closes it and
    // opens no file.
    QCOMPARE(open.count(), 0);
    QVERIFY(toast.isHidden());
}

void tst_ScreenshotTools::countButtonShowsItsDotForAnyNonZeroCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("dot");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    // A negative count shows the dot too, so the rule is "not zero" and not "greater than zero".
    QTest::newRow("-1") << -1 << true;
}

void tst_ScreenshotTools::countButtonShowsItsDotForAnyNonZeroCount()
{
    QFETCH(int, count);
    QFETCH(bool, dot);
    QCountButtonEx button;
    // With a width of 40 the dot covers x 31 to 38 and y 1 to 8, so the pixel read below is (31 +
    // 4, 1 + 4) = (35, 5). Another size needs another pixel. The grabbed image counts device
    // pixels, so this holds at a scale factor of 1.
    button.resize(40, 40);
    button.setCount(count);
    // The dot is 8 x 8 at (width - 9, 1): its centre pixel.
    const QColor centre = button.grab().toImage().pixelColor(35, 5);
    // The comparison itself is compared with the expected flag, so the row without a dot accepts
    // any other colour there.
    QCOMPARE(centre == QColor(245, 52, 45), dot);
}

// Each handle of the crop rectangle is a ring of the style's handle fill colour around a dot of
// its handle border colour (white around red by default).
void tst_ScreenshotTools::cropHandlesRingTheirFillAroundTheBorderColour()
{
    QLVScreenDrawScene scene;
    scene.setSceneRect(0, 0, 400, 300);
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::gray);
    scene.setPicture(picture);
    scene.onClipPicture(true);
    QLVGraphicsClipRectItem *crop = scene.pictureItem()->clipRectItem();
    QVERIFY(crop);
    int painted = 0;
    for (QGraphicsItem *child : crop->childItems()) {
        auto *handle = dynamic_cast<QLVGraphicsPointItem *>(child);
        // Children of other types are skipped, so the crop rectangle may have more children than
        // its handles.
        if (!handle)
            continue;
        const QRectF bounds = handle->boundingRect();
        // No zoom was set, so the handle has the 10 pixels of the zoom 1 row above, and the image
        // below fits it exactly.
        QCOMPARE(bounds.size(), QSizeF(10, 10));
        QImage image(10, 10, QImage::Format_ARGB32);
        // Black is neither of the expected colours, so a pixel the handle leaves unpainted fails
        // the checks.
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the image is read. The shift puts the
            // handle's own top-left corner at (0, 0) of the image.
            QPainter painter(&image);
            painter.translate(-bounds.topLeft());
            // The handle is painted directly, with no style option and no widget, so its paint()
            // must not rely on either.
            handle->paint(&painter, nullptr, nullptr);
        }
        // The ring is 2 pixels wide: its middle on the left edge, then the centre.
        QCOMPARE(image.pixelColor(1, 5), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(5, 5), QColor(255, 0, 0));
        ++painted;
    }
    // Without this count the test would pass with no handle at all, since the loop would then
    // check nothing.
    QCOMPARE(painted, 8);
}

// This supplies main() with the application object that widgets need. The moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_ScreenshotTools)
#include "tst_ScreenshotTools.moc"
