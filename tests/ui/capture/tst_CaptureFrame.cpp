// The capture frame, the dimming layer and the area overlay drawn offscreen on a 1920 x 1080
// recording screen: rectangles clamped, hover regions, edge drags that stop at the minimum and
// follow again from the grab point, the ratio lock, the rendered band and handles, the dash
// phase and the snapshot flicker, and the selector's drag, right press and Escape.
#include "common/TestSupport.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/capture/CWindowFinder.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/capture/QVariableSizeWgt.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// QRect counts its right and bottom inclusively: right() is 1919 and bottom() 1079, the values
// initTestCase() passes on as the recording screen.
const QRect kScreen(0, 0, 1920, 1080);
const QColor kBlue(0, 0, 255);

// Draws the widget into an image of its own size, shown or not. A pixel the widget leaves alone
// keeps alpha 0, which is how the tests tell clear areas from drawn ones.
QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without the fill the alpha 0 checks would mean
    // nothing.
    image.fill(Qt::transparent);
    // The empty flags replace the default ones, which would also draw the window background and
    // the child widgets; only the widget's own painting is wanted.
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Sends one mouse event at a global position. sendEvent() returns after the handler has run, so a
// test can check the result on its next line without an event loop.
void mouse(QWidget *widget, QEvent::Type type, const QPoint &global, Qt::MouseButton button = Qt::LeftButton)
{
    // The buttons held after the event: none after a release, none for a hover (a move given
    // Qt::NoButton), else the button. A move with the default argument is therefore a drag with
    // the left button down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
        : type == QEvent::MouseMove && button == Qt::NoButton        ? Qt::NoButton
                                                                     : Qt::MouseButtons(button);
    // Qt reports no causing button for a move; the button of a drag is found only in the held
    // ones.
    QMouseEvent event(type, widget->mapFromGlobal(global), global, type == QEvent::MouseMove ? Qt::NoButton : button,
        held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Hover (which picks the region), press, the moves, release: a user's drag.
void drag(QWidget *widget, const QPoint &from, const QVector<QPoint> &steps)
{
    mouse(widget, QEvent::MouseMove, from, Qt::NoButton);
    mouse(widget, QEvent::MouseButtonPress, from);
    for (const QPoint &p : steps)
        mouse(widget, QEvent::MouseMove, p);
    // Without steps the release falls on the press point, which makes a plain click.
    mouse(widget, QEvent::MouseButtonRelease, steps.isEmpty() ? from : steps.last());
}

// The frame colour's columns along one row of a rendered outline, as a string of '#' and '.'.
QString rowPattern(const QImage &image, int y, int from, int to)
{
    // Both ends are included: 400 to 601 gives 202 characters. Only exact blue counts as '#', so a
    // blended pixel reads as '.'.
    QString s;
    for (int x = from; x <= to; ++x)
        s += image.pixelColor(x, y) == kBlue ? '#' : '.';
    return s;
}

// The same down one column, a character per row from top to bottom, so a side's pattern can be
// compared before and after a step.
QString columnPattern(const QImage &image, int x, int from, int to)
{
    QString s;
    for (int y = from; y <= to; ++y)
        s += image.pixelColor(x, y) == kBlue ? '#' : '.';
    return s;
}

} // namespace

// Qt Test runs a slot once for each row of the slot named like it with _data. The tests build
// their own widgets, so only the recording screen's rectangle set in initTestCase() is shared
// between them.
class TestCaptureFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The window finder stays off any X display: hovering finds nothing here.
        qunsetenv("DISPLAY");
        // Left, top, right and bottom, the last two inclusive: the same area as kScreen.
        setCurrentRecordScreenRect(0, 0, 1919, 1079);
    }

    // Sizes are held between 60 and the screen's size. A position outside 0 to 1920 (0 to 1080 for
    // the top) falls back to 0, not to the nearest edge: 1921 gives 0, while 1920 is still taken.
    void shouldClampTheFrameRect_data()
    {
        QTest::addColumn<QRect>("given");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("left of the screen, too narrow, too high") << QRect(-5, 10, 20, 5000) << QRect(0, 10, 60, 1080);
        QTest::newRow("inside") << QRect(100, 200, 300, 400) << QRect(100, 200, 300, 400);
        QTest::newRow("beyond right and bottom") << QRect(1921, 1081, 10, 59) << QRect(0, 0, 60, 60);
        QTest::newRow("at the far edge") << QRect(1920, 1080, 2000, 60) << QRect(1920, 1080, 1920, 60);
    }

    void shouldClampTheFrameRect()
    {
        QFETCH(QRect, given);
        QFETCH(QRect, expected);
        QVariableSizeWgt frame;
        frame.setFrameRect(given.x(), given.y(), given.width(), given.height());
        QCOMPARE(frame.frameRect(), expected);
        // The widget covers the whole screen whatever the frame's rectangle, so positions in the
        // rendered images equal global ones.
        QCOMPARE(frame.geometry(), kScreen);
    }

    // The bands reach a few pixels to both sides of an edge. At the left, 96 and 104 hit and 95
    // does not; at the right (column 299), 295 and 303 hit and 304 does not. The bottom band lies
    // one pixel lower against its edge: with the last row at 199 it runs from 196 to 204.
    void shouldPickTheHoverRegion_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("region");
        // Frame from (100, 100) to (299, 199).
        using V = QVariableSizeWgt;
        QTest::newRow("top-left corner") << QPoint(96, 104) << false << int(V::HitTopLeft);
        QTest::newRow("left edge") << QPoint(104, 150) << false << int(V::HitLeft);
        QTest::newRow("bottom-left, 3 inside") << QPoint(100, 196) << false << int(V::HitBottomLeft);
        QTest::newRow("bottom-left, 5 outside") << QPoint(100, 204) << false << int(V::HitBottomLeft);
        QTest::newRow("below the left band") << QPoint(100, 205) << false << int(V::HitNone);
        QTest::newRow("top edge") << QPoint(200, 96) << false << int(V::HitTop);
        QTest::newRow("inside") << QPoint(200, 150) << false << int(V::HitInside);
        QTest::newRow("just above the bottom band") << QPoint(200, 195) << false << int(V::HitInside);
        QTest::newRow("bottom edge") << QPoint(200, 204) << false << int(V::HitBottom);
        QTest::newRow("top-right") << QPoint(303, 100) << false << int(V::HitTopRight);
        QTest::newRow("right") << QPoint(295, 150) << false << int(V::HitRight);
        QTest::newRow("bottom-right") << QPoint(299, 199) << false << int(V::HitBottomRight);
        QTest::newRow("left of the frame") << QPoint(95, 150) << false << int(V::HitNone);
        QTest::newRow("right of the frame") << QPoint(304, 150) << false << int(V::HitNone);
        // With the ratio locked a corner yields its left or right side, since one dimension then
        // follows from the other.
        QTest::newRow("locked: top-left gives left") << QPoint(100, 100) << true << int(V::HitLeft);
        QTest::newRow("locked: bottom-right gives right") << QPoint(299, 199) << true << int(V::HitRight);
        QTest::newRow("locked: top edge stays") << QPoint(200, 100) << true << int(V::HitTop);
    }

    void shouldPickTheHoverRegion()
    {
        QFETCH(QPoint, cursor);
        QFETCH(bool, locked);
        QFETCH(int, region);
        // The static function is checked first, so a failure here lies in the geometry and one
        // below in the mouse handling.
        QCOMPARE(QVariableSizeWgt::hitRegionAt(QRect(100, 100, 200, 100), cursor, locked), region);
        // The same through a mouse move, with the cursor shape of that region.
        QVariableSizeWgt frame;
        frame.setFrameRect(100, 100, 200, 100);
        frame.setKeepRatio(locked);
        mouse(&frame, QEvent::MouseMove, cursor, Qt::NoButton);
        QCOMPARE(frame.hitRegion(), region);
        QCOMPARE(frame.cursor().shape(), QVariableSizeWgt::cursorForRegion(region));
    }

    void shouldStopAnEdgeAtTheMinimumUntilTheCursorComesBack()
    {
        QVariableSizeWgt frame;
        // The right column is 500 + 200 - 1 = 699, and a frame of 60 columns ending there begins
        // at 640.
        frame.setFrameRect(500, 300, 200, 200); // columns 500 to 699
        QSignalSpy pressMove(&frame, &QVariableSizeWgt::emitPressMove);
        const QPoint grab(502, 400); // 2 px right of the left edge
        // The hover has to come before the press: it picks the edge that the drag then moves.
        mouse(&frame, QEvent::MouseMove, grab, Qt::NoButton);
        QCOMPARE(frame.hitRegion(), int(QVariableSizeWgt::HitLeft));
        mouse(&frame, QEvent::MouseButtonPress, grab);
        struct Step {
            int x;
            int left;
        };
        // The edge stops 59 px left of the right edge; it follows again only once the cursor is
        // back left of where it holds the edge (left + 2).
        const Step steps[]
            = { { 600, 598 }, { 700, 640 }, { 800, 640 }, { 660, 640 }, { 643, 640 }, { 641, 639 }, { 620, 618 } };
        // The left edge is the cursor less the 2 px of the grab: 600 gives 598. 700 would give
        // 698, so the edge stops at 640. 643 would give 641, still too narrow, and 641 is the
        // first to move it again, to 639.
        for (const Step &step : steps) {
            mouse(&frame, QEvent::MouseMove, QPoint(step.x, 400));
            QCOMPARE(frame.frameRect().left(), step.left);
            // The opposite edge must not be pushed along while the dragged one is held at the
            // minimum.
            QCOMPARE(frame.frameRect().right(), 699);
        }
        mouse(&frame, QEvent::MouseButtonRelease, QPoint(620, 400));
        // One signal for the whole drag, although seven moves were sent.
        QCOMPARE(pressMove.count(), 1);
    }

    void shouldMoveAndResizeWithinTheScreen_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QRect>("expected");
        // Frame (400, 300) 200 x 100.
        QTest::newRow("move") << QPoint(500, 350) << QPoint(550, 330) << false << QRect(450, 280, 200, 100);
        // The size is kept and the position held: left stops at 0, top at 1080 - 100 = 980.
        QTest::newRow("move held inside the screen")
            << QPoint(500, 350) << QPoint(-500, 5000) << false << QRect(0, 980, 200, 100);
        QTest::newRow("bottom-right corner")
            << QPoint(599, 399) << QPoint(649, 449) << false << QRect(400, 300, 250, 150);
        // 90 px down would leave 10 rows. The bottom row 399 stays, so the top stops at 399 - 60 +
        // 1 = 340.
        QTest::newRow("top edge up to the minimum")
            << QPoint(500, 300) << QPoint(500, 390) << false << QRect(400, 340, 200, 60);
        // The cursor counts as 1919 at most, so the width grows by 1919 - 599 = 1320, from 200 to
        // 1520.
        QTest::newRow("cursor held inside the screen")
            << QPoint(599, 350) << QPoint(2500, 350) << false << QRect(400, 300, 1520, 100);
        // The width grows by 100 to 300, and the ratio 2:1 of the 200 x 100 frame gives the height
        // 150.
        QTest::newRow("locked: right edge keeps the ratio")
            << QPoint(599, 350) << QPoint(699, 350) << true << QRect(400, 300, 300, 150);
        // Here the height leads: 100 + 100 = 200, and the width follows as 400.
        QTest::newRow("locked: bottom edge keeps the ratio")
            << QPoint(500, 399) << QPoint(500, 499) << true << QRect(400, 300, 400, 200);
    }

    void shouldMoveAndResizeWithinTheScreen()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, locked);
        QFETCH(QRect, expected);
        QVariableSizeWgt frame;
        frame.setFrameRect(400, 300, 200, 100);
        // The lock comes after the rectangle because the ratio is taken from the frame as it is
        // when the lock is set.
        frame.setKeepRatio(locked);
        drag(&frame, from, { to });
        QCOMPARE(frame.frameRect(), expected);
    }

    void shouldKeepRatioOneForAFrameWithoutWidth()
    {
        QVariableSizeWgt frame; // no rectangle yet: width 0
        // Locking now finds no usable ratio and settles on 1. The rectangle set afterwards does
        // not change that.
        frame.setKeepRatio(true);
        frame.setFrameRect(400, 300, 200, 100);
        // 50 px to the right make the width 250, and ratio 1 turns the height from 100 into 250.
        drag(&frame, QPoint(599, 350), { QPoint(649, 350) });
        QCOMPARE(frame.frameRect(), QRect(400, 300, 250, 250));
    }

    void shouldDrawBandHandlesAndCentreMark()
    {
        QVariableSizeWgt frame;
        // Against the screen's left side the band would lie outside the picture; drawing from x =
        // 1 leaves it column 0.
        frame.setFrameRect(0, 300, 200, 100); // left 0 is drawn from x = 1
        QImage image = render(&frame);
        QCOMPARE(image.pixelColor(0, 320), kBlue); // band, held on screen
        QCOMPARE(image.pixelColor(1, 320).alpha(), 0); // the frame itself stays clear
        // x = 120 lies beside the handle in the middle of the top edge, so these two probes see
        // the band alone.
        QCOMPARE(image.pixelColor(120, 296).alpha(), 0); // the band is 3 px wide: 297 to 299
        QCOMPARE(image.pixelColor(120, 297), kBlue);
        QCOMPARE(image.pixelColor(100, 350), QColor(0, 0, 0, 100)); // centre mark without an image
        QCOMPARE(image.pixelColor(2, 302), kBlue); // corner handle inside the corner
        frame.setKeepRatio(true);
        // The lock changes what is drawn, so the picture has to be taken again.
        image = render(&frame);
        QCOMPARE(image.pixelColor(2, 302).alpha(), 0); // no corner handles with the lock
        QCOMPARE(image.pixelColor(101, 302), kBlue); // the edge handles stay
    }

    void shouldKeepTheCentreImageWhenTheNewOneIsMissing()
    {
        QVariableSizeWgt frame;
        frame.setFrameRect(400, 300, 200, 100);
        const QString arrow = QStringLiteral(VIDORRA_STAGE_DIR "/image/bg_arrow.png");
        // Without the file both pictures would show the mark drawn without an image, and their
        // comparison would prove nothing.
        QVERIFY(QFile::exists(arrow));
        frame.setCenterImage(arrow);
        // The frame's centre is (500, 350); a 40 x 40 image around it begins at (480, 330), the
        // pixel probed at the end.
        const QImage withImage = render(&frame);
        frame.setCenterImage(QStringLiteral("/nonexistent/none.png"));
        QCOMPARE(render(&frame), withImage);
        // A transparent corner of the 40 x 40 image keeps the barely visible fill.
        QCOMPARE(withImage.pixelColor(480, 330).alpha(), 1);
    }

    void shouldRepaintTheDimmingLayerOnlyForANewRect()
    {
        QTransparentWidget layer;
        QCOMPARE(layer.objectName(), QStringLiteral("QTransparentWidget"));
        // The layer covers the desktop, so mouse input has to pass through it to the windows
        // below.
        QVERIFY(layer.windowFlags() & Qt::WindowTransparentForInput);
        layer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layer, testsupport::kDesktopAnswerMs));
        // Handles the paints that showing the window caused, so that the count starts from a
        // settled layer.
        QCoreApplication::processEvents();
        int paints = 0;
        struct Counter : QObject {
            int *count;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                // False lets the event go on to the layer, which still has to paint.
                return false;
            }
        } counter;
        // The pointer has no initial value, so it must be set before the filter can see a paint.
        counter.count = &paints;
        layer.installEventFilter(&counter);
        layer.setClearRect(100, 100, 299, 199);
        layer.setClearRect(100, 100, 299, 199);
        // No events are handled between the calls and this check, so the first call painted at
        // once and the second, with the same edges, did not paint.
        QCOMPARE(paints, 1);
        layer.clearRectChange(QRect(100, 100, 200, 100));
        QCOMPARE(paints, 2);
        // Rendering sends the layer a paint event too, so it comes only after the last look at the
        // count.
        const QImage image = render(&layer);
        // Black at alpha 51 is a fifth: white 255 below it would show as 204.
        QCOMPARE(image.pixelColor(50, 50), QColor(0, 0, 0, 51));
        QCOMPARE(image.pixelColor(150, 150).alpha(), 0);
    }

    void shouldOfferOnlyWindowsLargeEnoughOnScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("offered");
        QTest::newRow("50 x 50") << QRect(100, 100, 50, 50) << true;
        QTest::newRow("49 high") << QRect(100, 100, 300, 49) << false;
        QTest::newRow("49 wide") << QRect(100, 100, 49, 300) << false;
        // The screen's right and bottom are taken one pixel inside (1918 and 1078).
        QTest::newRow("50 visible at the right") << QRect(1869, 100, 400, 300) << true;
        // Columns 1870 to 1918 are 49, one too few; a window from 1869 on shows 50.
        QTest::newRow("49 visible at the right") << QRect(1870, 100, 400, 300) << false;
        // Rows 1030 to 1078 are 49.
        QTest::newRow("49 visible at the bottom") << QRect(100, 1030, 400, 300) << false;
        // The window ends at row -250 + 300 - 1 = 49, so rows 0 to 49 are visible.
        QTest::newRow("50 visible at the top") << QRect(100, -250, 400, 300) << true;
        QTest::newRow("off the screen") << QRect(2000, 100, 400, 300) << false;
    }

    void shouldOfferOnlyWindowsLargeEnoughOnScreen()
    {
        QFETCH(QRect, window);
        QFETCH(bool, offered);
        QCOMPARE(CWindowFinder::isLargeEnough(window, kScreen), offered);
    }

    void shouldCarryTheDashPhaseAcrossCorners_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<QVector<int>>("lengths");
        QTest::addColumn<QVector<int>>("phases");
        // A dash and its gap take 20 px, and each side starts where the one before left off: 20
        // gives 0, (0 + 202) mod 20 = 2, (2 + 102) mod 20 = 4, (4 + 202) mod 20 = 6.
        QTest::newRow("fresh offset 20") << 20 << QVector<int> { 202, 102, 202, 102 } << QVector<int> { 0, 2, 4, 6 };
        // 7 stays, (7 + 15) mod 20 = 2, a side of 40 is two whole periods and leaves 2, then 2 + 3
        // = 5. The last length leads to no further phase.
        QTest::newRow("offset 7") << 7 << QVector<int> { 15, 40, 3, 5 } << QVector<int> { 7, 2, 2, 5 };
    }

    void shouldCarryTheDashPhaseAcrossCorners()
    {
        QFETCH(int, top);
        QFETCH(QVector<int>, lengths);
        QFETCH(QVector<int>, phases);
        QCOMPARE(QRecordCropDlg::sidePhases(top, lengths), phases);
    }

    void shouldMarchTheDashesOnePixelPerStep()
    {
        QRecordCropDlg overlay;
        overlay.setFrameRect(400, 300, 200, 100); // outline from (398, 298) to (601, 401)
        overlay.setRecording(true);
        QImage before = render(&overlay);
        const QString top = rowPattern(before, 298, 400, 601);
        const QString right = columnPattern(before, 601, 300, 399);
        // A dash of 15 px and a gap of 5, beginning at x = 400 with the fresh offset.
        QCOMPARE(top.left(20), QStringLiteral("###############....."));
        // Called directly for exactly one step. The timer is already running, but it cannot add
        // steps while no events are handled.
        overlay.recordTimer();
        QImage after = render(&overlay);
        // Clockwise: along the top to the right, down the right side.
        QCOMPARE(rowPattern(after, 298, 401, 601), top.left(top.size() - 1));
        // Rows 301 to 400 now show what rows 300 to 399 showed before the step.
        QCOMPARE(columnPattern(after, 601, 301, 400), right);
        QCOMPARE(rowPattern(after, 299, 401, 601), top.left(top.size() - 1)); // 2 px thick

        // Paused: the timer stands; unpaused it runs again.
        auto *march = overlay.findChildren<QTimer *>().value(0);
        // The overlay's first QTimer child drives the dashes and its second the flicker, so this
        // index depends on the order in which they are created. value() gives null when there is
        // none.
        QVERIFY(march && march->isActive());
        QCOMPARE(march->interval(), 50);
        overlay.setPaused(true);
        QVERIFY(!march->isActive());
        const int offset = overlay.dashOffset();
        QCOMPARE(render(&overlay), after); // drawn, standing still
        overlay.setPaused(false);
        // The wait runs the event loop, so here it is the timer itself that moves the offset.
        QTRY_VERIFY_WITH_TIMEOUT(overlay.dashOffset() != offset, testsupport::kDesktopAnswerMs);
        overlay.setRecording(false);
        QVERIFY(!march->isActive());
        // A stop resumes too: the dashes stay still once the recording is over.
        overlay.setPaused(false);
        QVERIFY(!march->isActive());
    }

    void shouldCountTheOffsetDownAndWrap()
    {
        QRecordCropDlg overlay;
        QCOMPARE(overlay.dashOffset(), 20);
        // Each call takes one off: 20 calls lead from 20 to 0, and the next one starts again at
        // 20.
        for (int i = 0; i < 20; ++i)
            overlay.recordTimer();
        QCOMPARE(overlay.dashOffset(), 0);
        overlay.recordTimer();
        QCOMPARE(overlay.dashOffset(), 20);
    }

    void shouldHideTheOutlineAtTheFirstAndThirdFlickStep()
    {
        QRecordCropDlg overlay;
        overlay.setFrameRect(400, 300, 200, 100);
        overlay.setRecording(true);
        overlay.setPaused(true); // hold the dashes still
        // Renders anew at each call and looks at the top side. A gap is only 5 px wide, so a drawn
        // side shows some blue at whatever phase.
        auto outlineShown = [&] { return rowPattern(render(&overlay), 298, 400, 601).contains('#'); };
        // Starting the flicker hides nothing yet; the outline goes with the first change.
        overlay.OnFlick();
        QVERIFY(outlineShown());
        const bool expected[] = { false, true, false, true }; // 100, 200, 300, 400 ms
        for (bool shown : expected) {
            // The steps are made by hand. The timer started by OnFlick() cannot fire in between,
            // and the fourth step stops it.
            overlay.OnFlickChange();
            QCOMPARE(outlineShown(), shown);
        }
        QTimer *flick = overlay.findChildren<QTimer *>().value(1);
        QVERIFY(flick && !flick->isActive());
        // In real time the four steps end with the outline shown and the timer stopped.
        overlay.OnFlick();
        QVERIFY(flick->isActive());
        QCOMPARE(flick->interval(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(!flick->isActive(), testsupport::kDesktopAnswerMs);
        QVERIFY(overlay.flickVisible());
        QVERIFY(outlineShown());
    }

    void shouldReportADraggedRectangle_data()
    {
        QTest::addColumn<bool>("dispatched");
        QTest::newRow("the overlay's own events") << false;
        // Events a window floating over the overlay (a magnifier) received and handed on.
        QTest::newRow("handed on by dispatchMouseEvent") << true;
    }

    void shouldReportADraggedRectangle()
    {
        QFETCH(bool, dispatched);
        QRecordCropDlg overlay;
        // With the overlay at the screen's origin its local positions equal the global ones.
        overlay.setGeometry(kScreen);
        overlay.setSelecting(true);
        QSignalSpy chosen(&overlay, &QRecordCropDlg::emitSelectAreaRect);
        QSignalSpy candidates(&overlay, &QRecordCropDlg::emitSelectingAreaRect);
        auto send = [&](QEvent::Type type, const QPoint &global) {
            if (!dispatched) {
                mouse(&overlay, type, global);
                return;
            }
            // Built like the events mouse() sends, but handed to dispatchMouseEvent() instead of
            // going through Qt's delivery.
            const bool release = type == QEvent::MouseButtonRelease;
            QMouseEvent event(type, overlay.mapFromGlobal(global), global,
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, release ? Qt::NoButton : Qt::LeftButton,
                Qt::NoModifier);
            overlay.dispatchMouseEvent(&event);
        };
        send(QEvent::MouseButtonPress, QPoint(300, 200));
        send(QEvent::MouseMove, QPoint(200, 120));
        send(QEvent::MouseMove, QPoint(100, 50));
        send(QEvent::MouseButtonRelease, QPoint(100, 50));
        QCOMPARE(chosen.count(), 1);
        // The drag runs up and to the left, so the press point becomes the right and bottom bound:
        // 300 - 100 = 200 wide and 200 - 50 = 150 high, ending at column 299 and row 199.
        QCOMPARE(chosen.at(0).at(0).toRect(), QRect(100, 50, 200, 150));
        // One candidate for each of the two moves; the press and the release add none.
        QCOMPARE(candidates.count(), 2);
        QVERIFY(!overlay.isSelecting());
        // Other event types are ignored.
        QEvent other(QEvent::Enter);
        // The function accepts a plain QEvent, so it has to look at the type before treating it as
        // a mouse event.
        overlay.dispatchMouseEvent(&other);
    }

    void shouldReportTheSelectionOnARightPress()
    {
        QRecordCropDlg overlay;
        overlay.setGeometry(kScreen);
        overlay.setSelecting(true);
        QSignalSpy chosen(&overlay, &QRecordCropDlg::emitSelectAreaRect);
        drag(&overlay, QPoint(10, 20), { QPoint(110, 220) });
        // Selecting again must forget the rectangle of the first drag, or the right press would
        // report it once more.
        overlay.setSelecting(true);
        QCOMPARE(overlay.selection(), QRect(QPoint(0, 0), QPoint(-1, -1)));
        mouse(&overlay, QEvent::MouseButtonPress, QPoint(500, 500), Qt::RightButton);
        // The drag reported first; the right press reports at once, without a release. Its
        // rectangle is empty, so a receiver has to expect one.
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(1).at(0).toRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
        QVERIFY(!overlay.isSelecting());
    }

    void shouldSwallowEscape()
    {
        QRecordCropDlg overlay;
        overlay.setGeometry(kScreen);
        overlay.setSelecting(true);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay, testsupport::kDesktopAnswerMs));
        // The key is handled before this returns, so a closed overlay or an ended selection would
        // show in the checks below.
        QTest::keyClick(&overlay, Qt::Key_Escape);
        QVERIFY(overlay.isVisible());
        QVERIFY(overlay.isSelecting());
    }

    void shouldKeepTheFrameStillWhileRecording()
    {
        QRecordCropDlg overlay;
        overlay.setFrameRect(400, 300, 200, 100);
        overlay.setRecording(true);
        // The press falls inside the frame, where the same drag would move it if nothing were
        // being recorded.
        drag(&overlay, QPoint(500, 350), { QPoint(700, 500) });
        QCOMPARE(overlay.frameRect(), QRect(400, 300, 200, 100));
        QCOMPARE(overlay.cursor().shape(), Qt::ArrowCursor);
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included below
// it.
QTEST_MAIN(TestCaptureFrame)
#include "tst_CaptureFrame.moc"
