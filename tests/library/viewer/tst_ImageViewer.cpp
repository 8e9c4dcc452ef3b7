// The library's screenshot viewer and its zoom bar on the test desktop, held by a frame window
// that lays them out as the library dialog does (the bar 60 px high, 110 px while editing): the
// fit, the zoom steps of the bar, the slider's snap, the wheel, editing, Cancel and Export.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "library/ui/QImageControlWgt.h"
#include "library/ui/QImageShowWgt.h"
#include "screenshot/QLVGraphicsPaintObject.h"
#include "screenshot/QLVGraphicsPictureItem.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QLVScreenDrawView.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVSelectShapeWgt.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QLVFrameWindows.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

namespace {

// The canvas of the viewer is 809 x 401 in viewing mode: the viewer is inset by 8 on each side.
constexpr int kMargin = 8;
// Comes to 825 (and the height below to 417), so the canvas inside the margins is exactly 809 x
// 401. The expected scales and the canvas centre in the tests are worked out from that size.
constexpr int kViewerWidth = 809 + 2 * kMargin;
constexpr int kViewerHeight = 401 + 2 * kMargin;

// Lays out a viewer and its bar the way the library dialog does: the bar takes the bottom 60 px,
// or 110 px in editing mode; counts its relayouts.
class FrameHost : public QLVDialog {
public:
    // Borrowed pointers, set by init() only after both widgets have their colours and margins.
    QImageShowWgt *viewer = nullptr;
    QImageControlWgt *bar = nullptr;
    // Counts only passes that really placed the pair, so a test can compare the value before and
    // after an action.
    int relayouts = 0;

    void relayout() override
    {
        // Until init() has handed over both widgets there is nothing to place, and such a call is
        // not counted.
        if (!viewer || !bar)
            return;
        ++relayouts;
        // In a window 477 high the viewer gets 417 and the bar 60; in editing mode the same window
        // splits into 367 and 110. The window itself keeps its size, so the picture has to give up
        // the 50 px.
        const int barHeight = bar->isEditMode() ? QImageControlWgt::kEditHeight : QImageControlWgt::kViewHeight;
        viewer->setGeometry(0, 0, width(), height() - barHeight);
        bar->setGeometry(0, height() - barHeight, width(), barHeight);
    }
};

// Every pixel its own colour, and no pure red anywhere (blue is 200), so drawn pixels stand out.
QImage makePicture(int width, int height)
{
    // RGB32 keeps the picture opaque. The Cancel test converts it to ARGB32 before comparing it
    // with what the scene renders.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Red and green wrap at 256: pixel (300, 180) becomes (44, 180, 200).
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 200));
    }
    return image;
}

// The limits leave some room for blended edges, while the fixed blue of 200 in makePicture() keeps
// a bare picture pixel from passing.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 230 && qGreen(pixel) < 30 && qBlue(pixel) < 30;
}

// A red pixel within one pixel of the point (the pointer lands on whole screen pixels).
bool redNear(const QImage &image, const QPoint &at)
{
    // Looks at a 3 x 3 block, so the point must lie at least one pixel inside the image; beyond
    // the edge QImage::pixel() has no valid answer.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (isRed(image.pixel(at + QPoint(dx, dy))))
                return true;
        }
    }
    return false;
}

// Answers the next export question as a user does: optionally ticks "Delete the original file",
// then clicks the button with the text.
class BoxAnswerer : public QObject {
public:
    QString buttonText;
    bool tick = false;
    // Turns true only when the click on the wanted button succeeded. The export test waits for it,
    // so a box closed by reject() shows up there as a failure.
    bool answered = false;
    // Call it before the click that opens the question. The polling runs on timers, which keep
    // firing inside the event loop of a modal box, where the test's own code may be held up.
    void arm(const QString &text, bool tickBox)
    {
        buttonText = text;
        tick = tickBox;
        answered = false;
        QTimer::singleShot(0, this, [this] { poll(); });
    }

private:
    // Tries again every 20 ms until the question is the active modal widget and is shown. It has
    // no limit of its own: the test's wait on answered bounds it, and the timers end with this
    // object, which is their context.
    void poll()
    {
        auto *box = qobject_cast<QAskTipDlg *>(QApplication::activeModalWidget());
        if (!box || !desktop::waitForShown(box, 100)) {
            QTimer::singleShot(20, this, [this] { poll(); });
            return;
        }
        // The box must be ticked before the button is pressed, since the button closes the
        // question. If the tick fails, the question is rejected so that no modal window stays open
        // and blocks the test.
        if (tick && !desktop::click(desktop::centreOnScreen(box->checkBox()))) {
            box->reject();
            return;
        }
        for (QLVBaseButton *button : box->findChildren<QLVBaseButton *>()) {
            // The caption must match exactly, and a hidden button with the same text is passed
            // over because the pointer could not hit it.
            if (button->text() == buttonText && button->isVisible()) {
                answered = desktop::click(desktop::centreOnScreen(button));
                return;
            }
        }
        // No visible button has the text: the question is closed and answered stays false.
        box->reject();
    }
};

} // namespace

// Qt Test runs init() and cleanup() around each data row, so a test gets a fresh window, viewer
// and bar and no zoom or drawing carries over. Most tests then call loadPicture(), go into editing
// if they need it, act through the real pointer or a direct call, and compare the bar's text, the
// viewer's scale and the view's transform, which must agree.
class tst_ImageViewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shouldFitPictureIntoCanvas_data();
    void shouldFitPictureIntoCanvas();
    void shouldShowLoadedPictureAtItsFit();
    void shouldSnapSliderNearHundredPercent_data();
    void shouldSnapSliderNearHundredPercent();
    void shouldStepZoomByTwentyPointsWithinLimits_data();
    void shouldStepZoomByTwentyPointsWithinLimits();
    void shouldZoomByWheelAndPassItOnAtTheLimits_data();
    void shouldZoomByWheelAndPassItOnAtTheLimits();
    void shouldZoomWhenWheelTurnsOverThePicture();
    void shouldShowWholePercentAfterWheelSteps();
    void shouldEnterEditingModeWithEdit();
    void shouldDropDrawingsAndLeaveEditingOnCancel();
    void shouldExportDrawnPictureWithTheAnswer_data();
    void shouldExportDrawnPictureWithTheAnswer();
    void shouldAskForFullScreen();
    void galleryImageViewer();

private:
    void loadPicture(const QImage &picture);
    QPoint globalOfPicture(const QPoint &picturePoint) const;
    void enterEditing();
    void drawRectangle(const QPoint &from, const QPoint &to);

    // Holds the saved pictures for the whole run and is removed together with the test object.
    QTemporaryDir m_dir;
    // Owns the window; the two widget pointers below are valid only while it exists.
    std::unique_ptr<FrameHost> m_host;
    QImageShowWgt *m_viewer = nullptr;
    QImageControlWgt *m_bar = nullptr;
    QString m_path;
    // The picture as it was before saving, against which screen pixels, the cancelled scene and
    // the exported image are compared.
    QImage m_picture;
};

void tst_ImageViewer::initTestCase()
{
    // Done once, before init() makes the first widget.
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
}

// The dialog's set-up of the pair: frame colours, margins 8, the bar attached.
void tst_ImageViewer::init()
{
    // The fit test calls only a static function, so it needs no window and can run where the
    // display check below would skip it.
    if (QByteArray(QTest::currentTestFunction()) == "shouldFitPictureIntoCanvas")
        return;
    SKIP_WITHOUT_DISPLAY();
    m_host = std::make_unique<FrameHost>();
    m_viewer = new QImageShowWgt(m_host.get());
    m_bar = new QImageControlWgt(m_host.get());
    m_viewer->setBackgroundColor(QColor(24, 24, 24));
    m_viewer->setMargins(kMargin, kMargin, kMargin, kMargin);
    m_viewer->attachControlBar(m_bar);
    m_bar->setBackgroundColor(QColor(34, 34, 34));
    // Handed over last, so that the first counted relayout finds both widgets fully set up.
    m_host->viewer = m_viewer;
    m_host->bar = m_bar;
    // 825 x 477: the viewer's 417 plus the bar's 60.
    m_host->resize(kViewerWidth, kViewerHeight + QImageControlWgt::kViewHeight);
    m_host->show();
    QVERIFY(desktop::waitForShown(m_host.get()));
    // Guards the starting size; with any other size the expected scales further down would not
    // hold.
    QCOMPARE(m_viewer->size(), QSize(kViewerWidth, kViewerHeight));
}

void tst_ImageViewer::cleanup()
{
    // After the fit test there is no window and this does nothing. Otherwise the window goes
    // first, and the pointers are cleared so that they do not dangle into the next test.
    m_host.reset();
    m_viewer = nullptr;
    m_bar = nullptr;
}

void tst_ImageViewer::loadPicture(const QImage &picture)
{
    m_picture = picture;
    // Only the width is in the name, so a second picture of the same width replaces the first
    // file. PNG is lossless, which lets the tests compare exact pixels after loading.
    m_path = m_dir.filePath(QStringLiteral("ScreenCapture_%1.png").arg(picture.width()));
    QVERIFY(picture.save(m_path));
    m_viewer->loadImage(m_path);
    // The item must be there as soon as loadImage() returns, because globalOfPicture() uses it
    // without a check.
    QVERIFY(m_viewer->canvas()->scene()->pictureItem());
}

QPoint tst_ImageViewer::globalOfPicture(const QPoint &picturePoint) const
{
    // Goes from picture to scene to viewport to screen, so the result follows the current zoom and
    // position. Take the point again after a zoom or a change of mode; an earlier one would miss.
    QLVScreenDrawView *view = m_viewer->canvas()->view();
    const QPointF scenePoint = m_viewer->canvas()->scene()->pictureItem()->mapToScene(QPointF(picturePoint));
    return desktop::onScreen(view->viewport(), view->mapFromScene(scenePoint));
}

void tst_ImageViewer::enterEditing()
{
    QVERIFY(desktop::click(desktop::centreOnScreen(m_bar->editButton())));
    QVERIFY(m_bar->isEditMode());
}

// Picks the rectangle tool in the bar's tool box and drags it over the picture with the pointer.
void tst_ImageViewer::drawRectangle(const QPoint &from, const QPoint &to)
{
    // Needs editing mode, as the tool box is hidden while viewing; call enterEditing() first.
    QLVBaseButton *rectTool = m_bar->toolBox()->shapeSelector()->toolButton(ScreenDrawItemType::Rect);
    QVERIFY(rectTool && rectTool->isVisible());
    QVERIFY(desktop::click(desktop::centreOnScreen(rectTool)));
    // Picking the tool is what switches drawing on. Without it the drag would leave no rectangle.
    QVERIFY(m_viewer->canvas()->scene()->drawEnabled());
    QVERIFY(desktop::drag(globalOfPicture(from), globalOfPicture(to)));
    // Export opens up once something is drawn, which also proves that the drag reached the scene.
    QVERIFY(m_bar->toolBox()->exportButton()->isEnabled());
}

// ---- Fitting ----

void tst_ImageViewer::shouldFitPictureIntoCanvas_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("scale");
    // The fit is taken inside 808 x 400 (the canvas less its last row and column).
    QTest::newRow("small picture enlarged at most 4x (fit 8.0)") << QSize(809, 401) << QSize(100, 50) << 4.0;
    QTest::newRow("wide, width-bound: 808 / 1616") << QSize(809, 401) << QSize(1616, 400) << 0.5;
    // The width alone would allow 808 / 1600 = 0.505, but the height allows 400 / 800 = 0.5, and
    // the smaller one counts.
    QTest::newRow("height-bound: 800 / 1600") << QSize(809, 401) << QSize(1600, 800) << 0.5;
    // The height decides: 400 / 1000 = 0.4, against 8.08 for the width.
    QTest::newRow("tall: 40 / 100") << QSize(809, 401) << QSize(100, 1000) << 0.4;
    // 808 / 100000 is about 0.008 and is raised to 0.01.
    QTest::newRow("a sliver is shown at 1 %, not less") << QSize(809, 401) << QSize(100000, 10) << 0.01;
    // An empty size has nothing to divide by, so the answer is a plain 1.0.
    QTest::newRow("no picture keeps 100 %") << QSize(809, 401) << QSize(0, 0) << 1.0;
}

void tst_ImageViewer::shouldFitPictureIntoCanvas()
{
    QFETCH(QSize, canvas);
    QFETCH(QSize, picture);
    QFETCH(double, scale);
    QCOMPARE(QImageShowWgt::fitScale(canvas, picture), scale);
}

void tst_ImageViewer::shouldShowLoadedPictureAtItsFit()
{
    loadPicture(makePicture(100, 50));
    QCOMPARE(m_viewer->canvas()->geometry(), QRect(kMargin, kMargin, 809, 401));
    // The fit would be 400 / 50 = 8, held at the limit of 4.
    QCOMPARE(m_viewer->scale(), 4.0);
    QCOMPARE(m_viewer->canvas()->view()->transform().m11(), 4.0);
    QCOMPARE(m_bar->scaleText(), QStringLiteral("400%"));
    // The picture sits in the middle of the canvas (within a picture pixel: its place is rounded).
    const QPoint centre = globalOfPicture(QPoint(50, 25));
    // The middle of 809 x 401, counted from 0.
    const QPoint canvasCentre = desktop::onScreen(m_viewer->canvas(), QPoint(404, 200));
    const QPoint off = centre - canvasCentre;
    // One and a half picture pixels, which is 6 screen pixels at 400 %.
    const int slack = int(1.5 * m_viewer->scale());
    QVERIFY2(qAbs(off.x()) <= slack && qAbs(off.y()) <= slack,
        qPrintable(QStringLiteral("picture off the centre by %1,%2").arg(off.x()).arg(off.y())));
    // On the screen: the picture at four times its size on the viewer's grey.
    QVERIFY(desktop::waitForPainted(m_host.get()));
    // At this zoom a picture pixel covers a 4 x 4 block, so the offset of 2 aims inside the block
    // and not at its edge. The retry gives the desktop time to show the painting.
    QTRY_COMPARE(desktop::screenPixel(globalOfPicture(QPoint(10, 10)) + QPoint(2, 2)), QColor(m_picture.pixel(10, 10)));
    QCOMPARE(desktop::screenPixel(globalOfPicture(QPoint(90, 40))), QColor(m_picture.pixel(90, 40)));
    // One point in the margin and two on the canvas beside the picture, which covers only about
    // 400 x 200 in its middle.
    for (const QPoint &grey : { QPoint(3, 3), QPoint(kMargin + 20, kMargin + 20), QPoint(kViewerWidth - 12, 200) })
        QCOMPARE(desktop::screenPixel(desktop::onScreen(m_viewer, grey)), QColor(40, 40, 40));
}

// ---- The zoom bar ----

void tst_ImageViewer::shouldSnapSliderNearHundredPercent_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("95 % stays") << 95.0 / 400 << 0.95 << "95%";
    // The slider's whole length stands for 400 %, so 96 / 400 = 0.24 means 96 %. Together the rows
    // fix the snapping range: 96 is inside it, 95 and 105 are outside.
    QTest::newRow("96 % snaps") << 96.0 / 400 << 1.0 << "100%";
    QTest::newRow("104.9 % snaps") << 104.9 / 400 << 1.0 << "100%";
    QTest::newRow("105 % stays") << 105.0 / 400 << 1.05 << "105%";
    // The bar announces the bare 0; the text and the viewer each raise it to 1 %.
    QTest::newRow("start of the slider: 0 % shown as 1 %") << 0.0 << 0.0 << "1%";
    QTest::newRow("end of the slider") << 1.0 << 4.0 << "400%";
}

void tst_ImageViewer::shouldSnapSliderNearHundredPercent()
{
    QFETCH(double, fraction);
    QFETCH(double, scale);
    QFETCH(QString, shown);
    // This size fits at 200 %, a value no row expects, so a viewer that ignored the slider would
    // fail.
    loadPicture(makePicture(400, 200));
    QSignalSpy announced(m_bar, &QImageControlWgt::emitScale);
    // Called directly because a dragged slider could only stop on whole pixels, too coarse for
    // 104.9 %.
    m_bar->OnSliderValChanged(fraction);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toDouble(), scale);
    QCOMPARE(m_bar->scaleText(), shown);
    // The viewer never goes below 1 %.
    QCOMPARE(m_viewer->scale(), std::max(scale, 0.01));
    QCOMPARE(m_viewer->canvas()->view()->transform().m11(), std::max(scale, 0.01));
}

void tst_ImageViewer::shouldStepZoomByTwentyPointsWithinLimits_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("percent");
    QTest::newRow("out from 30") << 30 << "m_btnSub" << 10;
    // 20 - 20 = 0 is raised to 1, while the row with 22 shows that a result of 2 is left alone.
    QTest::newRow("out from 20 gives 1, not 0") << 20 << "m_btnSub" << 1;
    QTest::newRow("out from 21") << 21 << "m_btnSub" << 1;
    QTest::newRow("out from 22") << 22 << "m_btnSub" << 2;
    QTest::newRow("in from 100") << 100 << "m_btnAdd" << 120;
    // 390 + 20 = 410 is cut to 400.
    QTest::newRow("in from 390 stops at 400") << 390 << "m_btnAdd" << 400;
}

// The buttons are clicked with the pointer; the bar starts from the scale the viewer shows.
void tst_ImageViewer::shouldStepZoomByTwentyPointsWithinLimits()
{
    QFETCH(int, start);
    QFETCH(QString, button);
    QFETCH(int, percent);
    loadPicture(makePicture(400, 200));
    // The step counts from this value and not from the picture's fit of 200 %.
    m_bar->setScale(start / 100.0);
    QCOMPARE(m_bar->scaleText(), QString::number(start) + QLatin1Char('%'));
    auto *target = m_bar->findChild<QLVBaseButton *>(button);
    QVERIFY(target);
    QVERIFY(desktop::click(desktop::centreOnScreen(target)));
    QCOMPARE(m_bar->scaleText(), QString::number(percent) + QLatin1Char('%'));
    QCOMPARE(m_viewer->scale(), percent / 100.0);
    QCOMPARE(m_viewer->canvas()->view()->transform().m11(), percent / 100.0);
}

// ---- The wheel ----

void tst_ImageViewer::shouldZoomByWheelAndPassItOnAtTheLimits_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("taken");
    // One notch of the wheel (120) moves the scale by 0.06, not by a factor.
    QTest::newRow("in") << 1.0 << 120 << 1.06 << true;
    QTest::newRow("out") << 1.0 << -120 << 0.94 << true;
    // 3.98 + 0.06 = 4.04 is cut to 4.0. The scale still changed, so the turn counts as taken; only
    // a turn that can change nothing is passed on.
    QTest::newRow("in near the top stops at 400 %") << 3.98 << 120 << 4.0 << true;
    QTest::newRow("out near the bottom stops at 1 %") << 0.03 << -120 << 0.01 << true;
    QTest::newRow("in at 400 % is passed on") << 4.0 << 120 << 4.0 << false;
    QTest::newRow("out at 1 % is passed on") << 0.01 << -120 << 0.01 << false;
}

void tst_ImageViewer::shouldZoomByWheelAndPassItOnAtTheLimits()
{
    QFETCH(double, start);
    QFETCH(int, delta);
    QFETCH(double, scale);
    QFETCH(bool, taken);
    loadPicture(makePicture(400, 200));
    // Bar and viewer are both set, so that they start from the same scale and the last check can
    // ask whether they stayed together.
    m_bar->setScale(start);
    m_viewer->OnSetScale(start);
    const QPoint at = m_viewer->rect().center();
    QWheelEvent wheel(QPointF(at), QPointF(m_viewer->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() returns after the event was handled, so its accepted flag can be read at once.
    QApplication::sendEvent(m_viewer, &wheel);
    QCOMPARE(wheel.isAccepted(), taken);
    // Sums of 0.06 are not exact in binary, hence the small tolerance.
    QVERIFY(qAbs(m_viewer->scale() - scale) < 1e-9);
    QVERIFY(qAbs(m_viewer->canvas()->view()->transform().m11() - scale) < 1e-9);
    QCOMPARE(m_bar->scale(), m_viewer->scale());
}

// The view takes every wheel turn for itself; over the picture it still zooms the viewer.
void tst_ImageViewer::shouldZoomWhenWheelTurnsOverThePicture()
{
    loadPicture(makePicture(400, 200));
    const double fitted = m_viewer->scale();
    QVERIFY(desktop::movePointer(globalOfPicture(QPoint(200, 100))));
    // X reports wheel turns as buttons: 5 is down, 4 is up. From the fit of 2.0 this gives 1.94,
    // and the two turns up below then give 2.06.
    QVERIFY(desktop::clickButton(5));
    QVERIFY(qAbs(m_viewer->scale() - (fitted - 0.06)) < 1e-9);
    QVERIFY(desktop::clickButton(4));
    QVERIFY(desktop::clickButton(4));
    QVERIFY(qAbs(m_viewer->scale() - (fitted + 0.06)) < 1e-9);
}

// 1.0 less two steps of 0.06 is 0.8799999999999999 in floating point: the bar still shows 88 %.
void tst_ImageViewer::shouldShowWholePercentAfterWheelSteps()
{
    loadPicture(makePicture(400, 200));
    m_viewer->OnSetScale(1.0);
    m_bar->setScale(1.0);
    for (int i = 0; i < 2; ++i) {
        const QPoint at = m_viewer->rect().center();
        QWheelEvent wheel(QPointF(at), QPointF(m_viewer->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_viewer, &wheel);
    }
    // Cutting off the fraction instead of rounding would show 87 %.
    QCOMPARE(m_bar->scaleText(), QStringLiteral("88%"));
    QVERIFY(desktop::click(desktop::centreOnScreen(m_bar->findChild<QLVBaseButton *>(QStringLiteral("m_btnSub")))));
    QCOMPARE(m_bar->scaleText(), QStringLiteral("68%"));
}

// ---- Editing ----

void tst_ImageViewer::shouldEnterEditingModeWithEdit()
{
    loadPicture(makePicture(400, 200));
    QSignalSpy refresh(m_bar, &QImageControlWgt::emitRefreshShowSize);
    // Taken after loading, so that only relayouts caused by the Edit button are counted.
    const int relayouts = m_host->relayouts;
    QVERIFY(m_bar->editButton()->isVisible());
    QVERIFY(!m_bar->toolBox()->isVisible());
    enterEditing();
    QCOMPARE(refresh.count(), 1);
    QVERIFY(m_bar->toolBox()->isVisible());
    QVERIFY(!m_bar->editButton()->isVisible());
    // The viewer asked its frame to lay out again: the bar is taller and the picture fits anew.
    QVERIFY(m_host->relayouts > relayouts);
    QCOMPARE(m_bar->height(), QImageControlWgt::kEditHeight);
    // 417 + 60 - 110 = 367: the bar's extra height comes out of the viewer.
    QCOMPARE(m_viewer->height(), kViewerHeight + QImageControlWgt::kViewHeight - QImageControlWgt::kEditHeight);
    // Worked out from the canvas as it is now, so a scale kept from viewing mode would fail.
    QCOMPARE(m_viewer->scale(), QImageShowWgt::fitScale(m_viewer->canvas()->size(), QSize(400, 200)));
    // The tool box is inset by 20 on the left and right and takes the bar's full height.
    QCOMPARE(m_bar->toolBox()->geometry(), QRect(20, 0, m_bar->width() - 40, QImageControlWgt::kEditHeight));
    // A second press changes nothing.
    m_bar->onClickBtnEidt();
    // Still one: a repeated signal would mean that editing had been entered a second time.
    QCOMPARE(refresh.count(), 1);
}

void tst_ImageViewer::shouldDropDrawingsAndLeaveEditingOnCancel()
{
    loadPicture(makePicture(400, 200));
    enterEditing();
    drawRectangle(QPoint(50, 50), QPoint(150, 120));
    QLVScreenDrawScene *scene = m_viewer->canvas()->scene();
    // Half-way down the left side of the rectangle, (50 + 120) / 2 = 85. This proves there is a
    // drawing to drop before Cancel is pressed.
    QVERIFY(redNear(scene->renderImage(), QPoint(50, 85)));

    QVERIFY(desktop::click(desktop::centreOnScreen(m_bar->toolBox()->cancelButton())));
    QVERIFY(!m_bar->isEditMode());
    QVERIFY(m_bar->editButton()->isVisible());
    QCOMPARE(m_bar->height(), QImageControlWgt::kViewHeight);
    QVERIFY(!scene->drawEnabled());
    // QImage compares the format too, so the original is converted first. Equality here means that
    // no trace of the rectangle is left.
    QCOMPARE(scene->renderImage(), m_picture.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(m_viewer->filePath(), m_path);
    QVERIFY(!m_bar->toolBox()->exportButton()->isEnabled());
}

void tst_ImageViewer::shouldExportDrawnPictureWithTheAnswer_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("OK, deleting the source") << true << "OK" << true;
    QTest::newRow("OK, keeping the source") << false << "OK" << true;
    // The box is ticked here as well, to show that the tick alone exports nothing.
    QTest::newRow("Cancel") << true << "Cancel" << false;
}

void tst_ImageViewer::shouldExportDrawnPictureWithTheAnswer()
{
    QFETCH(bool, tick);
    QFETCH(QString, answer);
    QFETCH(bool, emitted);
    loadPicture(makePicture(400, 200));
    enterEditing();
    drawRectangle(QPoint(50, 50), QPoint(150, 120));
    QSignalSpy exported(m_viewer, &QImageShowWgt::emitExport);
    BoxAnswerer answerer;
    // Armed before the click on Export, as the question may hold up the code after it.
    answerer.arm(answer, tick);
    QVERIFY(desktop::click(desktop::centreOnScreen(m_bar->toolBox()->exportButton())));
    QTRY_VERIFY(answerer.answered);
    QTRY_COMPARE(exported.count(), emitted ? 1 : 0);
    if (!emitted)
        return;
    // The signal carries the state of the tick first and the drawn picture second.
    QCOMPARE(exported.at(0).at(0).toBool(), tick);
    const QImage image = exported.at(0).at(1).value<QImage>();
    // The export has the picture's own size, not the size it had on the screen at its fit.
    QCOMPARE(image.size(), m_picture.size());
    // The rectangle's four sides are in the picture, its inside and the rest are the picture's.
    for (const QPoint &side : { QPoint(50, 85), QPoint(150, 85), QPoint(100, 50), QPoint(100, 120) })
        QVERIFY2(redNear(image, side), qPrintable(QStringLiteral("no red near %1,%2").arg(side.x()).arg(side.y())));
    // The centre, two points well outside, and (60, 60) just inside a corner, which would be red
    // if the rectangle were filled.
    for (const QPoint &unchanged : { QPoint(100, 85), QPoint(10, 10), QPoint(300, 180), QPoint(60, 60) })
        QCOMPARE(image.pixel(unchanged), m_picture.pixel(unchanged));
}

void tst_ImageViewer::shouldAskForFullScreen()
{
    loadPicture(makePicture(400, 200));
    QSignalSpy viewerAsks(m_viewer, &QImageShowWgt::emitFullScreen);
    QSignalSpy barAsks(m_bar, &QImageControlWgt::emitFullScreen);
    QVERIFY(desktop::movePointer(globalOfPicture(QPoint(200, 100))));
    // Two presses 50 ms apart make a double click, and the viewer must ask once for the pair.
    QVERIFY(desktop::xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
        QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("1") }));
    QTRY_COMPARE(viewerAsks.count(), 1);
    QVERIFY(
        desktop::click(desktop::centreOnScreen(m_bar->findChild<QLVBaseButton *>(QStringLiteral("m_btnFullScreen")))));
    QCOMPARE(barAsks.count(), 1);
}

// The viewer at its fit with the zoom bar, then in editing mode with a rectangle drawn.
void tst_ImageViewer::galleryImageViewer()
{
    // Runs only when asked for by name, since it saves pictures to look at and checks little.
    SKIP_UNLESS_NAMED();
    const QString folder = desktop::artifactFolder(QStringLiteral("library"));
    loadPicture(makePicture(400, 200));
    QVERIFY(desktop::waitForPainted(m_host.get()));
    QVERIFY(m_host->grab().save(folder + QStringLiteral("/image-viewer.png")));
    enterEditing();
    drawRectangle(QPoint(50, 50), QPoint(150, 120));
    QVERIFY(m_host->grab().save(folder + QStringLiteral("/image-viewer-editing.png")));
    qInfo("gallery saved in %s", qPrintable(folder));
}

// Makes main() with a QApplication. The moc file has to be included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(tst_ImageViewer)
#include "tst_ImageViewer.moc"
