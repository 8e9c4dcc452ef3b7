// The annotation canvas on a real window: every tool draws through mouse events on the view,
// and the rendered picture carries exactly the expected pixels; every undo restores the image.
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "screenshot/QLVGraphicsClipRectItem.h"
#include "screenshot/QLVGraphicsPictureItem.h"
#include "screenshot/QLVGraphicsSortTagItem.h"
#include "screenshot/QLVGraphicsTextItem.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/QScreenToolBoxCtr.h"
#include "screenshot/ui/QLVScreenDrawView.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVSelectShapeWgt.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QUndoStack>
#include <QtTest>
#include <memory>

namespace {
// A picture whose top half is white (for blends) and whose bottom half has a distinct colour
// at every pixel (so erased pixels can be compared with the picture itself).
QImage makePicture()
{
    QImage image(240, 160, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, y < 80 ? qRgb(255, 255, 255) : qRgb(x, y, 200));
    }
    return image;
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

bool near(QRgb pixel, QRgb expected, int tolerance)
{
    return qAbs(qRed(pixel) - qRed(expected)) <= tolerance && qAbs(qGreen(pixel) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(pixel) - qBlue(expected)) <= tolerance && qAbs(qAlpha(pixel) - qAlpha(expected)) <= tolerance;
}
} // namespace

class tst_ScreenDrawCanvas : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shouldDrawRectangleOutlineAndLeaveInteriorUntouched();
    void shouldBlendHighlighterAtAlpha120OverWhite();
    void shouldShowPictureWhereEraserCutsOlderStroke();
    void shouldGiveNewTagLowestFreeNumber();
    void shouldRestoreExactImageOnEveryUndo();
    void shouldRenderTextTypedOnKeyboard();
    void shouldShowForbiddenCursorOutsidePicture();
    void shouldExportOnlyTheCropWithItsAnnotations();

private:
    QPoint viewPoint(int x, int y) const;
    void press(int x, int y);
    void moveHeld(int x, int y);
    void hover(int x, int y);
    void release(int x, int y);
    void drag(QPoint from, QPoint to, int steps = 8);
    void click(int x, int y);
    void clickEmptySpot();
    QImage drawWith(int tool, QPoint from, QPoint to);

    std::unique_ptr<QLVScreenDrawWidget> m_canvas;
    std::unique_ptr<QScreenToolBoxCtr> m_ctrl;
    std::unique_ptr<QUndoStack> m_undo;
    QLVScreenDrawScene *m_scene = nullptr;
    QImage m_picture;
};

// The owner's set-up of a canvas, as the image viewer does it.
void tst_ScreenDrawCanvas::init()
{
    SKIP_WITHOUT_DISPLAY();
    m_canvas = std::make_unique<QLVScreenDrawWidget>();
    m_canvas->resize(400, 300);
    m_ctrl = std::make_unique<QScreenToolBoxCtr>();
    m_canvas->setEditorCtrl(m_ctrl.get());
    m_ctrl->setDrawWidget(m_canvas.get());
    m_canvas->drawSetting()->cursorMap()->setCursor(QLVScreenDrawCursors::Draw, Qt::ArrowCursor);
    m_undo = std::make_unique<QUndoStack>();
    m_scene = m_canvas->scene();
    m_scene->setUndoStack(m_undo.get());
    m_canvas->show();
    m_canvas->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_canvas.get(), testsupport::kDesktopAnswerMs));
    m_picture = makePicture();
    m_scene->setPicture(m_picture);
    m_scene->setDrawEnable(true);
    QCOMPARE(m_scene->renderImage(), m_picture.convertToFormat(QImage::Format_ARGB32));
}

void tst_ScreenDrawCanvas::cleanup()
{
    m_undo.reset();
    m_canvas.reset();
    m_ctrl.reset();
}

// Picture coordinates to the view's viewport.
QPoint tst_ScreenDrawCanvas::viewPoint(int x, int y) const
{
    const QPointF scenePoint = m_scene->pictureItem()->mapToScene(QPointF(x, y));
    return m_canvas->view()->mapFromScene(scenePoint);
}

void tst_ScreenDrawCanvas::press(int x, int y)
{
    QTest::mousePress(m_canvas->view()->viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(x, y));
}

void tst_ScreenDrawCanvas::moveHeld(int x, int y)
{
    QWidget *viewport = m_canvas->view()->viewport();
    const QPoint at = viewPoint(x, y);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

void tst_ScreenDrawCanvas::hover(int x, int y)
{
    QWidget *viewport = m_canvas->view()->viewport();
    const QPoint at = viewPoint(x, y);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

void tst_ScreenDrawCanvas::release(int x, int y)
{
    QTest::mouseRelease(m_canvas->view()->viewport(), Qt::LeftButton, Qt::NoModifier, viewPoint(x, y));
}

void tst_ScreenDrawCanvas::drag(QPoint from, QPoint to, int steps)
{
    press(from.x(), from.y());
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        moveHeld(at.x(), at.y());
    }
    release(to.x(), to.y());
}

void tst_ScreenDrawCanvas::click(int x, int y)
{
    press(x, y);
    release(x, y);
}

// A spot no test draws on: a click there ends an edit or clears the selection.
void tst_ScreenDrawCanvas::clickEmptySpot()
{
    QVERIFY(m_scene->focusItem() || !m_scene->selectedItems().isEmpty());
    click(238, 78);
    QVERIFY(m_scene->selectedItems().isEmpty());
}

// Draws one item with the tool, leaves it unselected and returns the rendered picture.
QImage tst_ScreenDrawCanvas::drawWith(int tool, QPoint from, QPoint to)
{
    m_ctrl->OnSelectShapeChanged(tool);
    drag(from, to);
    clickEmptySpot();
    return m_scene->renderImage();
}

void tst_ScreenDrawCanvas::shouldDrawRectangleOutlineAndLeaveInteriorUntouched()
{
    const QImage image = drawWith(ScreenDrawItemType::Rect, { 20, 20 }, { 100, 60 });
    QCOMPARE(m_undo->count(), 1);
    // Default width level 1: a 4-pixel red outline centred on the dragged edges.
    for (const QPoint &edge : { QPoint(20, 40), QPoint(100, 40), QPoint(60, 20), QPoint(60, 60), QPoint(19, 40) })
        QCOMPARE(image.pixel(edge), qRgba(255, 0, 0, 255));
    for (const QPoint &inside : { QPoint(60, 40), QPoint(25, 25), QPoint(95, 55) })
        QCOMPARE(image.pixel(inside), m_picture.pixel(inside));
    QCOMPARE(image.pixel(10, 10), m_picture.pixel(10, 10));
}

void tst_ScreenDrawCanvas::shouldBlendHighlighterAtAlpha120OverWhite()
{
    const QImage image = drawWith(ScreenDrawItemType::Marker, { 20, 30 }, { 200, 30 });
    // Red at alpha 120 over white: 255, 255 * 135 / 255, 255 * 135 / 255.
    for (const QPoint &on : { QPoint(60, 30), QPoint(100, 28), QPoint(150, 33) })
        QVERIFY2(near(image.pixel(on), qRgba(255, 135, 135, 255), 1), qPrintable(QColor(image.pixel(on)).name()));
    QCOMPARE(image.pixel(100, 50), qRgba(255, 255, 255, 255));
}

void tst_ScreenDrawCanvas::shouldShowPictureWhereEraserCutsOlderStroke()
{
    m_ctrl->setWidthLevel(3);
    drawWith(ScreenDrawItemType::Path, { 20, 120 }, { 220, 120 });
    const QImage stroked = m_scene->renderImage();
    QCOMPARE(stroked.pixel(120, 120), qRgba(255, 0, 0, 255));
    // The eraser takes points 2 * 24 + 8 pixels apart: one long move down across the stroke.
    const QImage erased = drawWith(ScreenDrawItemType::Eraser, { 120, 88 }, { 120, 150 });
    for (const QPoint &cut : { QPoint(120, 120), QPoint(112, 118), QPoint(128, 122) })
        QCOMPARE(erased.pixel(cut), m_picture.pixel(cut));
    QCOMPARE(erased.pixel(60, 120), qRgba(255, 0, 0, 255));
    QCOMPARE(erased.pixel(180, 120), qRgba(255, 0, 0, 255));

    // A stroke drawn after the eraser is not cut by it.
    m_ctrl->setWidthLevel(3);
    const QImage later = drawWith(ScreenDrawItemType::Path, { 100, 130 }, { 140, 130 });
    QCOMPARE(later.pixel(120, 130), qRgba(255, 0, 0, 255));
}

void tst_ScreenDrawCanvas::shouldGiveNewTagLowestFreeNumber()
{
    m_ctrl->OnSelectShapeChanged(ScreenDrawItemType::SortTag);
    const QList<QPoint> places = { { 30, 30 }, { 80, 30 }, { 130, 30 }, { 180, 30 }, { 30, 120 } };
    const auto tagAt = [this](const QPoint &place) -> QLVGraphicsSortTagItem * {
        for (QGraphicsItem *item : m_scene->items(m_scene->pictureItem()->mapToScene(place))) {
            if (item->type() == ScreenDrawItemType::SortTag)
                return static_cast<QLVGraphicsSortTagItem *>(item);
        }
        return nullptr;
    };
    // A new tag is selected; a click on empty space only clears that before the next tag.
    for (int i = 0; i < 3; ++i) {
        click(places[i].x(), places[i].y());
        clickEmptySpot();
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY(tagAt(places[i]));
        QCOMPARE(tagAt(places[i])->number(), i + 1);
    }
    QCOMPARE(m_undo->count(), 3);
    click(places[1].x(), places[1].y()); // selects tag 2; a click without movement records nothing
    QCOMPARE(m_undo->count(), 3);
    QCOMPARE(m_ctrl->currentItem(), static_cast<QGraphicsItem *>(tagAt(places[1])));
    emit m_ctrl->emitOnBtnDelete();
    QTRY_VERIFY(!tagAt(places[1]));

    click(places[3].x(), places[3].y());
    QVERIFY(tagAt(places[3]));
    QCOMPARE(tagAt(places[3])->number(), 2);
    clickEmptySpot();
    click(places[4].x(), places[4].y());
    QVERIFY(tagAt(places[4]));
    QCOMPARE(tagAt(places[4])->number(), 4);
}

void tst_ScreenDrawCanvas::shouldRestoreExactImageOnEveryUndo()
{
    QList<QImage> images = { m_scene->renderImage() };
    const auto record = [&](const char *edit) {
        images.append(m_scene->renderImage());
        QVERIFY2(differingPixels(images.last(), images[images.size() - 2]) != 0, edit);
        QCOMPARE(m_undo->count(), images.size() - 1);
    };
    drawWith(ScreenDrawItemType::Rect, { 20, 20 }, { 100, 60 });
    record("rectangle");
    // Move the rectangle by its left edge, then widen it by its bottom-right handle.
    drag({ 20, 40 }, { 35, 50 });
    clickEmptySpot();
    record("move");
    click(35, 50);
    drag({ 115, 70 }, { 130, 75 });
    clickEmptySpot();
    record("resize");
    drawWith(ScreenDrawItemType::Ellipse, { 140, 20 }, { 200, 70 });
    record("ellipse");
    drawWith(ScreenDrawItemType::Line, { 10, 70 }, { 230, 10 });
    record("line");
    drawWith(ScreenDrawItemType::Arrow, { 225, 60 }, { 175, 30 });
    record("arrow");
    drawWith(ScreenDrawItemType::Path, { 20, 100 }, { 220, 140 });
    record("pen");
    drawWith(ScreenDrawItemType::Marker, { 20, 140 }, { 220, 100 });
    record("highlighter");
    drawWith(ScreenDrawItemType::Eraser, { 120, 85 }, { 120, 155 });
    record("eraser");
    m_ctrl->OnSelectShapeChanged(ScreenDrawItemType::SortTag);
    click(60, 45);
    clickEmptySpot();
    record("tag");
    click(40, 104); // selects the pen stroke
    QVERIFY(m_ctrl->currentItem());
    emit m_ctrl->emitOnBtnDelete();
    record("delete");
    emit m_ctrl->emitOnBtnClearAll();
    record("clear");
    QCOMPARE(images.last(), images.first());

    while (m_undo->index() > 0) {
        m_undo->undo();
        QApplication::processEvents();
        const QImage restored = m_scene->renderImage();
        QVERIFY2(differingPixels(restored, images[m_undo->index()]) == 0,
            qPrintable(QStringLiteral("undo %3 of %1: %2 pixels differ")
                           .arg(m_undo->text(m_undo->index()))
                           .arg(differingPixels(restored, images[m_undo->index()]))
                           .arg(m_undo->index())));
    }
}

void tst_ScreenDrawCanvas::shouldRenderTextTypedOnKeyboard()
{
    if (!testsupport::toolExists("xdotool"))
        QSKIP("needs xdotool");
    const QImage before = m_scene->renderImage();
    m_ctrl->OnSelectShapeChanged(ScreenDrawItemType::Text);
    m_ctrl->setFontSize(32);
    click(30, 20);
    QPointer<QLVGraphicsTextItem> text = dynamic_cast<QLVGraphicsTextItem *>(m_scene->focusItem());
    QVERIFY(text);
    QCOMPARE(text->type(), int(ScreenDrawItemType::Text));
    // Other test programs share the display and may take the keyboard: the window is activated
    // by the same xdotool call that types, and the typing is tried again if the keys went astray.
    const QString typed = QStringLiteral("HiX");
    const QString window = QString::number(m_canvas->winId());
    for (int attempt = 0; attempt < 3 && text && text->toPlainText() != typed; ++attempt) {
        text->setPlainText(QString());
        int exitCode = -1;
        testsupport::runTool(
            "xdotool", { "windowactivate", "--sync", window, "type", "--delay", "20", typed }, &exitCode);
        QCOMPARE(exitCode, 0);
        if (QTest::qWaitFor([&] { return !text || text->toPlainText() == typed; }, testsupport::kDesktopAnswerMs))
            break;
    }
    QVERIFY(text);
    QCOMPARE(text->toPlainText(), typed);
    clickEmptySpot(); // ends the typing; the text is recorded
    QCOMPARE(m_undo->count(), 1);
    QCOMPARE(m_undo->text(0), QStringLiteral("Create Item"));

    const QImage rendered = m_scene->renderImage();
    const QRect textArea = text->mapRectToParent(text->boundingRect()).toRect();
    int redPixels = 0;
    for (int y = textArea.top(); y <= textArea.bottom(); ++y) {
        for (int x = textArea.left(); x <= textArea.right(); ++x) {
            const QRgb pixel = rendered.pixel(x, y);
            redPixels += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
        }
    }
    QVERIFY2(redPixels > 20, qPrintable(QString::number(redPixels)));
    QCOMPARE(differingPixels(rendered.copy(0, 80, 240, 80), before.copy(0, 80, 240, 80)), 0);

    m_undo->undo();
    QApplication::processEvents();
    QCOMPARE(differingPixels(m_scene->renderImage(), before), 0);
}

// The scene tells the canvas which pointer to show; the canvas puts it on its view. The view
// passes plain hovers on once an item takes them, so a rectangle is drawn first.
void tst_ScreenDrawCanvas::shouldShowForbiddenCursorOutsidePicture()
{
    QWidget *viewport = m_canvas->view()->viewport();
    drawWith(ScreenDrawItemType::Rect, { 120, 100 }, { 200, 140 });
    m_canvas->OnDrawTypeChange(ScreenDrawItemType::Rect);
    hover(-20, 40);
    QCOMPARE(viewport->cursor().shape(), Qt::ForbiddenCursor);
    hover(60, 40);
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    hover(60, 170);
    QCOMPARE(viewport->cursor().shape(), Qt::ForbiddenCursor);
}

// The image editor's crop: Cut, a drag of the crop's top-left handle, Cut again; the export is
// exactly that part of the annotated picture, and the crop stays for the next export.
void tst_ScreenDrawCanvas::shouldExportOnlyTheCropWithItsAnnotations()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QScreenToolBox box(QScreenToolBox::ImageEditMode);
    box.setController(m_ctrl.get());
    box.setUndoStack(m_undo.get());
    connect(&box, &QScreenToolBox::emitOnBtnChilkedCut, m_scene, &QLVScreenDrawScene::onClipPicture);
    box.resize(700, 80);
    box.show();
    const QImage whole = drawWith(ScreenDrawItemType::Rect, { 20, 100 }, { 120, 140 });
    QLVBaseButton *cut = box.shapeSelector()->toolButton(ScreenDrawItemType::ClipRect);

    QTest::mouseClick(cut, Qt::LeftButton);
    QVERIFY(m_scene->pictureItem()->isClipMode());
    QVERIFY(!m_scene->drawEnabled());
    QLVGraphicsClipRectItem *crop = m_scene->pictureItem()->clipRectItem();
    QVERIFY(crop && crop->isVisible());
    QCOMPARE(m_scene->renderImage(), whole);
    drag({ 0, 0 }, { 10, 90 });
    QCOMPARE(crop->rect(), QRectF(10, 90, 230, 70));
    // An export in crop mode already gives the crop and leaves the mode on.
    QCOMPARE(m_scene->renderImage(), whole.copy(10, 90, 230, 70));
    QVERIFY(m_scene->pictureItem()->isClipMode());

    QTest::mouseClick(cut, Qt::LeftButton);
    QVERIFY(!m_scene->pictureItem()->isClipMode());
    QVERIFY(m_scene->drawEnabled());
    QVERIFY(!crop->isVisible());
    QCOMPARE(m_scene->renderImage(), whole.copy(10, 90, 230, 70));
    // The crop made no undo record.
    QCOMPARE(m_undo->count(), 1);
}

QTEST_MAIN(tst_ScreenDrawCanvas)
#include "tst_ScreenDrawCanvas.moc"
