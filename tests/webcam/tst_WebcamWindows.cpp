// The webcam windows under the harness, fed by the file camera through the camera object: the
// floating view that waits for its first frame, is dragged and sized with the pointer and writes
// its placement; its mirror and rotate buttons and the picture that follows; the circular
// snapshot read back by ffmpeg; the main screen's preview panel and placement popup; the webcam-
// mode toolbar's meters and controls. The stretch and meter rules are table tests.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "record/webcam/WebcamTestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/QCameraFrameTransformThread.h"
#include "record/QRecordCameraObject.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/FileCamera.h"
#include "ui/controls/QNineGridsAlignmentWgt.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraAlignWgt.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QCameraViewWgt.h"
#include "webcam/QFloatingCameraBtnWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

#include <QLabel>

using namespace webcamtest;

namespace {

// The device and name are the file camera's own constants, so setCamera asks for the camera that
// the file backend plays from the clip.
const CameraInfo kFileCamera(CameraDescription { kFileCameraDevice, kFileCameraName });

// A live reference into the current project setting, which the windows write and the tests read
// back. It needs the project that initTestCase installs, and changes made through it last until
// init resets them.
CameraSetting &camera()
{
    return currentProjectSetting()->camera;
}

// The RGBA bytes of a picture file as ffmpeg decodes it.
QByteArray rawRgba(const QString &file)
{
    // Starts at a failing value, so the bytes pass only on exit code 0. Any other outcome returns
    // an empty array, which the caller's size comparison rejects.
    int code = -1;
    const QByteArray bytes = testsupport::runTool(
        QStringLiteral("ffmpeg"), { "-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgba", "-" }, &code);
    return code == 0 ? bytes : QByteArray();
}

// Pixels are four bytes each in row order without padding, alpha last: at width 640, the point
// (75, 240) reads byte (240 * 640 + 75) * 4 + 3 = 614703. The point must lie inside the picture,
// so check the array's size first.
int alphaAt(const QByteArray &rgba, int width, int x, int y)
{
    // A plain char may be signed, and an opaque 255 would then come back as -1; the cast keeps the
    // range 0 to 255.
    return quint8(rgba.at((y * width + x) * 4 + 3));
}

// Waits until the camera object has sent count more pictures.
bool morePictures(QRecordCameraObject *source, int count)
{
    // The spy starts empty on each call, so pictures sent earlier do not count. A true result
    // therefore means that count pictures arrived after the call, which the tests use as a clock.
    QSignalSpy pictures(source, &QRecordCameraObject::emitListenFrame);
    return QTest::qWaitFor([&] { return pictures.count() >= count; }, testsupport::kDesktopAnswerMs);
}

// "IsViewable", "IsUnMapped" or "IsUnviewable", as xwininfo reports the window.
QString mapState(QWidget *window)
{
    // winId() creates the native window if there is none yet, so a widget that was never shown can
    // be asked about too. Asking the X server checks the real window rather than Qt's own visible
    // flag.
    const QString info = QString::fromUtf8(
        testsupport::runTool(QStringLiteral("xwininfo"), { "-id", QString::number(window->winId()) }));
    const QRegularExpressionMatch state = QRegularExpression(QStringLiteral("Map State: (\\w+)")).match(info);
    return state.hasMatch() ? state.captured(1) : QString();
}

// Polls the real screen, because a new picture passes through delivery and painting before its
// colour appears. The colour is compared loosely, within 40.
bool screenShows(const QPoint &global, const QColor &colour)
{
    return QTest::qWaitFor(
        [&] { return near(desktop::screenPixel(global), colour, 40); }, testsupport::kDesktopAnswerMs);
}

} // namespace

// One camera runs for all the tests, while each test gets its own windows. The tests share the
// project setting and the running camera, so a test that changes other settings than those init
// resets leaves them to the tests after it.
class tst_WebcamWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test pairs each function ending in _data with the test of the same name and runs the test
    // once for each row.
    void stretchRules_data();
    void stretchRules();
    void placementNeedsSizes();
    void meterRules_data();
    void meterRules();

    void floatingViewShowsOnlyWithAPicture();
    void aPendingShowIsCancelled();
    void draggingSizesKeepingTheAspect();
    void movingStoresThePlacement();
    void mirrorAndRotateButtons();
    void circularSnapshotHasClearCorners();
    void snapshotIntoAnUnwritableFolderOnlyLogs();

    void previewPanelNoticeAndPicture();
    void previewPanelButtons();
    void alignmentPopupStoresAndHides();
    void toolbarMetersAndControls();
    void galleryWebcamWindows();

private:
    // Returns null when the window is not shown and painted in time. The window stays owned by
    // m_floating, so the pointer ends with the next init.
    QVideoModePreviewWgt *showFloatingView(const QRect &geometry);

    // The order of these members matters on destruction, which runs from the last to the first:
    // the window goes before the camera object that feeds it, the camera object before its
    // backend, and the folder with the clip last.
    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<FileCameraBackend> m_backend;
    std::unique_ptr<QRecordCameraObject> m_source;
    std::unique_ptr<QVideoModePreviewWgt> m_floating;
};

void tst_WebcamWindows::initTestCase()
{
    // A skip in initTestCase skips the whole class, so the table tests do not run without a
    // display either.
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg", "xwininfo" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffmpeg and xwininfo");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
    // The clip's 640 x 360 is the base of the scales checked later: a window 480 wide gives 480 /
    // 640 = 0.75. At 30 pictures a second, waiting for ten takes about a third of a second.
    m_clip = makeQuarterClip(m_dir.path(), 640, 360, 30);
    QVERIFY(!m_clip.isEmpty());
    m_backend = std::make_unique<FileCameraBackend>(m_clip);
    // The backend is handed over as a raw pointer and remains owned by this class. It has to be
    // installed before setCamera, which starts the camera.
    setCameraBackend(m_backend.get());
    // The holder keeps this setting for the rest of the run; nothing in this class deletes it. It
    // must be in place before the first init, which writes through camera().
    auto *project = new QProjectSetting;
    project->setDefaults();
    CSettingHolder::instance()->setProjectSetting(project);
    m_source = std::make_unique<QRecordCameraObject>();
    // The spy is made before setCamera, so a start result sent during that call is counted as
    // well.
    QSignalSpy started(m_source.get(), &QRecordCameraObject::emitCameraStartResult);
    m_source->setCamera(kFileCamera, true);
    QVERIFY(QTest::qWaitFor([&] { return started.count() >= 1; }, testsupport::kDesktopAnswerMs));
    QVERIFY(started.last().at(0).toBool());
    // Pictures must really flow before the first test; otherwise a broken source would show up
    // later as window timeouts.
    QVERIFY(morePictures(m_source.get(), 3));
}

// Runs after a skip too, when the pointers may still be null, which reset() accepts. The window
// and the camera object go first, and the backend is unregistered before its owner destroys it.
void tst_WebcamWindows::cleanupTestCase()
{
    m_floating.reset();
    m_source.reset();
    setCameraBackend(nullptr);
}

// Undoes what the previous test left behind. The old window is dropped first, so it cannot react
// to or rewrite the settings while they are being reset.
void tst_WebcamWindows::init()
{
    m_floating.reset();
    CameraSetting &c = camera();
    c.bFlipH = false;
    c.bFlipV = false;
    c.nAngle = 0;
    c.eShape = 0;
    // A starting value other than -1, so the drag tests can see that sizing or moving by hand
    // changes the stored alignment to -1.
    c.nAlignment = 8;
    c.curFormat.setResolution(640, 360);
    // The recorded region is the divisor of the stored position: a left offset of 260 in a region
    // 1280 wide is stored as 260 / 1280.
    currentProjectSetting()->record.posRec = QPoint(0, 0);
    currentProjectSetting()->record.szRec = QSize(1280, 720);
}

QVideoModePreviewWgt *tst_WebcamWindows::showFloatingView(const QRect &geometry)
{
    m_floating = std::make_unique<QVideoModePreviewWgt>();
    m_floating->setBackgroundColor(QColor(0, 0, 0, 1));
    m_floating->setGeometry(geometry);
    // The slot is overloaded, so the version taking a QImage must be named. Without this
    // connection the window would get no frame and the show requested next would wait until the
    // timeout.
    connect(m_source.get(), &QRecordCameraObject::emitListenFrame, m_floating.get(),
        QOverload<const QImage &>::of(&QFloatingCameraViewWgt::OnUpdateFrame));
    m_floating->SetHiddenWaitImage(false);
    // QVERIFY returns without a value and cannot be used in a function that returns a pointer, so
    // failure is reported as null and each caller verifies the result.
    if (!desktop::waitForShown(m_floating.get(), testsupport::kDesktopAnswerMs)
        || !desktop::waitForPainted(m_floating.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    return m_floating.get();
}

// The region numbers are 0 for the top-left and 3 for the bottom-right corner, then 4 left, 5 top,
// 6 right and 7 bottom edge. Since right() is left + width - 1, a kept right edge of 419 with
// width 480 gives left 419 - 480 + 1 = -60, and a kept bottom of 279 with height 270 gives top 10.
// Sizes drop the fraction: 180 * 4 / 320 = 2.25 becomes 2.
void tst_WebcamWindows::stretchRules_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("expected");
    // The window is 320 x 180 at (100, 100): right 419, bottom 279.
    // Bottom-right, 160 right and 10 down: width-driven 480 x 270 beats height-driven 337 x 190.
    QTest::newRow("bottom-right corner") << 3 << QPoint(417, 277) << QPoint(577, 287) << QRect(100, 100, 480, 270);
    // Top-left, 10 left and 90 up: height-driven 480 x 270 beats 330 x 185; the bottom-right stays.
    QTest::newRow("top-left corner") << 0 << QPoint(101, 101) << QPoint(91, 11) << QRect(-60, 10, 480, 270);
    // A tie of areas goes to the height-driven pair: 32 right and 18 down give 352 x 198 both ways.
    QTest::newRow("corner tie") << 3 << QPoint(417, 277) << QPoint(449, 295) << QRect(100, 100, 352, 198);
    // The left edge dragged far right stops 3 pixels before the right edge: 4 wide, 180 x 4 / 320 high.
    QTest::newRow("left edge too far") << 4 << QPoint(100, 190) << QPoint(900, 190) << QRect(416, 278, 4, 2);
    // The right edge 32 to the left: 288 x 162, the top-left corner kept.
    QTest::newRow("right edge") << 6 << QPoint(419, 190) << QPoint(387, 190) << QRect(100, 100, 288, 162);
    // The top edge 18 down: 162 high, 288 wide, the bottom-right corner kept.
    QTest::newRow("top edge") << 5 << QPoint(250, 100) << QPoint(250, 118) << QRect(132, 118, 288, 162);
    // The bottom edge cannot pass three pixels below the top: 4 high, 7 wide.
    QTest::newRow("bottom edge too far") << 7 << QPoint(250, 279) << QPoint(250, 0) << QRect(100, 100, 7, 4);
}

void tst_WebcamWindows::stretchRules()
{
    QFETCH(int, region);
    QFETCH(QPoint, press);
    QFETCH(QPoint, cursor);
    QFETCH(QRect, expected);
    const QRect atPress(100, 100, 320, 180);
    // The press point must hit the region named in the row, which ties the hit test and the
    // stretching to the same numbers.
    QCOMPARE(stretchHitRegion(atPress, press, false), region);
    // The result depends on the geometry at the press and the two pointer positions, not on steps
    // in between, so one call stands for a whole drag.
    QCOMPARE(stretchGeometry(atPress, region, press, cursor), expected);
}

void tst_WebcamWindows::placementNeedsSizes()
{
    // Seven is none of the expected results, so a field that is not written shows up here, and one
    // that is written by a refused call shows up below.
    CameraOverlayPlacement placement { 7, 7, 7, 7 };
    QVERIFY(cameraOverlayPlacement(
        QRect(140, 90, 320, 180), QRect(100, 50, 800, 600), QPoint(0, 0), QSize(640, 360), &placement));
    // Position and scale have different bases: the offset 140 - 100 = 40 is divided by the
    // region's width of 800, but the scale is the window's 320 over the camera's 640.
    QCOMPARE(placement.left, 40.0 / 800);
    QCOMPARE(placement.top, 40.0 / 600);
    QCOMPARE(placement.scaleW, 0.5);
    QCOMPARE(placement.scaleH, 0.5);
    // No recorded region yet (the stored size is -1 x -1), or a camera without a size: unchanged.
    placement = { 7, 7, 7, 7 };
    QVERIFY(!cameraOverlayPlacement(QRect(0, 0, 320, 180), QRect(0, 0, -1, -1), QPoint(), QSize(640, 360), &placement));
    QVERIFY(!cameraOverlayPlacement(QRect(0, 0, 320, 180), QRect(0, 0, 800, 600), QPoint(), QSize(0, 0), &placement));
    QCOMPARE(placement.left, 7.0);
    QCOMPARE(placement.scaleW, 7.0);
}

// The levels fit (7 * previous + step) / 8 with the fraction dropped, where the step is the value
// over 32 for system sound or over 64 for the microphone, capped at 100. For 3200 the step is 100:
// 100 / 8 gives 12, (84 + 100) / 8 gives 23, (161 + 100) / 8 gives 32. A step below zero resets to
// 0, and a system step of 1 still shows 1 where the formula gives 0.
void tst_WebcamWindows::meterRules_data()
{
    QTest::addColumn<bool>("system");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<int>>("levels");
    QTest::newRow("loud system sound rises") << true << QList<int> { 3200, 3200, 3200 } << QList<int> { 12, 23, 32 };
    QTest::newRow("tiny system sound shows 1") << true << QList<int> { 32 } << QList<int> { 1 };
    QTest::newRow("tiny microphone shows 0") << false << QList<int> { 64 } << QList<int> { 0 };
    QTest::newRow("over 100 is capped") << true << QList<int> { 32000 } << QList<int> { 12 };
    QTest::newRow("negative resets") << true << QList<int> { 3200, 3200, -32 } << QList<int> { 12, 23, 0 };
    // Above -32 the step is still 0 (the division drops the remainder): smoothing, no reset.
    QTest::newRow("small negative smooths") << true << QList<int> { 3200, -5 } << QList<int> { 12, 10 };
    QTest::newRow("negative microphone resets") << false << QList<int> { 6400, -64 } << QList<int> { 12, 0 };
}

void tst_WebcamWindows::meterRules()
{
    QFETCH(bool, system);
    QFETCH(QList<int>, values);
    QFETCH(QList<int>, levels);
    int level = 0;
    for (int i = 0; i < values.size(); ++i) {
        // Each result is fed back as the previous level, so the order of the values in a row
        // matters, and both lists of a row must be equally long.
        level = system ? cameraToolbarSystemLevel(values[i], level) : cameraToolbarMicLevel(values[i], level);
        QCOMPARE(level, levels[i]);
    }
}

void tst_WebcamWindows::floatingViewShowsOnlyWithAPicture()
{
    // Built by hand rather than with showFloatingView, because the camera must stay unconnected
    // until the waiting state has been checked.
    m_floating = std::make_unique<QVideoModePreviewWgt>();
    m_floating->setGeometry(200, 150, 320, 180);
    m_floating->SetHiddenWaitImage(false);
    QVERIFY(m_floating->isWaitingForImage());
    QVERIFY(!m_floating->isVisible()); // no frame yet: the window waits
    QCOMPARE(mapState(m_floating.get()), QStringLiteral("IsUnMapped"));
    // From here frames arrive, and the first one ends the wait; the test makes no second show
    // request.
    connect(m_source.get(), &QRecordCameraObject::emitListenFrame, m_floating.get(),
        QOverload<const QImage &>::of(&QFloatingCameraViewWgt::OnUpdateFrame));
    QVERIFY(desktop::waitForShown(m_floating.get(), testsupport::kDesktopAnswerMs));
    QVERIFY(m_floating->view()->hasFrame());
    QCOMPARE(mapState(m_floating.get()), QStringLiteral("IsViewable"));
    QCOMPARE(desktop::xGeometry(m_floating.get()), QRect(200, 150, 320, 180));
    // The top-left quarter of the clip is red, the bottom-left green.
    QVERIFY(screenShows(QPoint(200 + 40, 150 + 45), kTopLeft));
    QVERIFY(screenShows(QPoint(200 + 40, 150 + 135), kBottomLeft));
}

void tst_WebcamWindows::aPendingShowIsCancelled()
{
    m_floating = std::make_unique<QVideoModePreviewWgt>();
    m_floating->setGeometry(200, 150, 320, 180);
    m_floating->SetHiddenWaitImage(false);
    // The hide comes before any frame, so it has to withdraw the waiting show as well as leave the
    // window hidden.
    m_floating->SetHiddenWaitImage(true);
    QVERIFY(!m_floating->isWaitingForImage());
    // Connected only after the cancel: now a frame does arrive, and a wait that was still running
    // would show the window.
    connect(m_source.get(), &QRecordCameraObject::emitListenFrame, m_floating.get(),
        QOverload<const QImage &>::of(&QFloatingCameraViewWgt::OnUpdateFrame));
    QVERIFY(QTest::qWaitFor([&] { return m_floating->view()->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(morePictures(m_source.get(), 10)); // a third of a second: three looks of the wait timer
    QVERIFY(!m_floating->isVisible());
    QCOMPARE(mapState(m_floating.get()), QStringLiteral("IsUnMapped"));
    // With a picture there, a show is at once.
    m_floating->SetHiddenWaitImage(false);
    // Checked without running the event loop in between, so the show has to happen inside the call
    // and not on a later look of the timer.
    QVERIFY(m_floating->isVisible());
    QVERIFY(desktop::waitForShown(m_floating.get()));
}

void tst_WebcamWindows::draggingSizesKeepingTheAspect()
{
    QVideoModePreviewWgt *view = showFloatingView(QRect(200, 150, 320, 180));
    QVERIFY(view);
    const QRect start = desktop::xGeometry(view);
    QCOMPARE(start, QRect(200, 150, 320, 180));
    QSignalSpy moved(view, &QVideoModePreviewWgt::emitMovePos);
    // Two pixels in from the corner is still the corner region. The drag repeats the first stretch
    // row on the real window: 160 right and 10 down turn 320 x 180 into 480 x 270.
    const QPoint corner(start.right() - 2, start.bottom() - 2);
    QVERIFY(desktop::drag(corner, corner + QPoint(160, 10)));
    QVERIFY(QTest::qWaitFor(
        [&] { return desktop::xGeometry(view).size() == QSize(480, 270); }, testsupport::kDesktopAnswerMs));
    QCOMPARE(desktop::xGeometry(view).topLeft(), start.topLeft());
    QCOMPARE(moved.count(), 0); // a resize is no move
    // Sizing by hand gives up the grid alignment: the 8 set by init becomes -1, and the stored
    // scales describe the window instead.
    QCOMPARE(camera().nAlignment, -1);
    QCOMPARE(camera().dOverlayScaleW, 480.0 / 640);
    QCOMPARE(camera().dOverlayScaleH, 270.0 / 360);

    // The left edge dragged far to the right stops three pixels before the right edge.
    const QRect big = desktop::xGeometry(view);
    const QPoint left(big.left(), big.top() + big.height() / 2);
    // The window now spans 200 to 679, and the pointer goes on to 829. The left edge stops at 676,
    // which leaves a width of 4 with the right edge still at 679.
    QVERIFY(desktop::drag(left, QPoint(big.right() + 150, left.y())));
    QVERIFY(QTest::qWaitFor(
        [&] { return desktop::xGeometry(view).left() == big.right() - 3; }, testsupport::kDesktopAnswerMs));
    QCOMPARE(desktop::xGeometry(view).right(), big.right());
    QCOMPARE(desktop::xGeometry(view).width(), 4);
}

void tst_WebcamWindows::movingStoresThePlacement()
{
    QVideoModePreviewWgt *view = showFloatingView(QRect(200, 150, 320, 180));
    QVERIFY(view);
    QSignalSpy moved(view, &QVideoModePreviewWgt::emitMovePos);
    // This point is far from the edges, where a press would size the window, and below the button
    // bar, which covers the top 45 pixels at the right.
    const QPoint inside(200 + 100, 150 + 120);
    QVERIFY(desktop::drag(inside, inside + QPoint(60, 40)));
    QVERIFY(QTest::qWaitFor(
        [&] { return desktop::xGeometry(view) == QRect(260, 190, 320, 180); }, testsupport::kDesktopAnswerMs));
    QVERIFY(QTest::qWaitFor([&] { return moved.count() == 1; }, testsupport::kDesktopAnswerMs));
    QCOMPARE(camera().nAlignment, -1);
    // The stored position is relative to the recorded screen, so the test subtracts that screen's
    // corner. With the corner at (0, 0) the window at (260, 190) gives 260 / 1280 and 190 / 720.
    const QPoint screen = getCurrentRecordScreenRect().topLeft();
    QCOMPARE(camera().dOverlayLeft, double(260 - screen.x()) / 1280);
    QCOMPARE(camera().dOverlayTop, double(190 - screen.y()) / 720);
    // A move keeps the size, but the scale is stored all the same: 320 / 640.
    QCOMPARE(camera().dOverlayScaleW, 0.5);
}

void tst_WebcamWindows::mirrorAndRotateButtons()
{
    QVideoModePreviewWgt *view = showFloatingView(QRect(200, 150, 320, 180));
    QVERIFY(view);
    QFloatingCameraBtnWgt *bar = view->buttonBar();
    // The bar sits flush with the top right corner, from x 185 to 319, so it covers part of the
    // picture and the probe has to stay clear of it.
    QCOMPARE(bar->geometry(), QRect(320 - 135, 0, 135, 45));
    // A probe near the bottom-left corner, away from the button bar.
    const QPoint probe(200 + 40, 150 + 157);
    // Checks the unchanged picture first, so the colours found later are known to come from the
    // clicks.
    QVERIFY(screenShows(probe, kBottomLeft));

    QVERIFY(desktop::click(desktop::centreOnScreen(bar->flipHButton())));
    QVERIFY(QTest::qWaitFor([&] { return camera().bFlipH; }, testsupport::kDesktopAnswerMs));
    QVERIFY(!camera().bFlipV);
    QVERIFY(screenShows(probe, kBottomRight)); // mirrored: the right half comes left

    // A second click takes the mirroring back, so the rotation below starts from a plain picture
    // and its expected colour has a single cause.
    QVERIFY(desktop::click(desktop::centreOnScreen(bar->flipHButton())));
    QVERIFY(QTest::qWaitFor([&] { return !camera().bFlipH; }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::click(desktop::centreOnScreen(bar->rotateButton())));
    QVERIFY(QTest::qWaitFor([&] { return camera().nAngle == 90; }, testsupport::kDesktopAnswerMs));
    // A quarter turn clockwise brings the bottom-right quarter to the bottom-left.
    QVERIFY(screenShows(probe, kBottomRight));
    // At 90 degrees the horizontal button flips the picture's vertical axis.
    QVERIFY(desktop::click(desktop::centreOnScreen(bar->flipHButton())));
    QVERIFY(QTest::qWaitFor([&] { return camera().bFlipV; }, testsupport::kDesktopAnswerMs));
    QVERIFY(!camera().bFlipH);
    // Three more turns lead from 90 through 180 and 270 back to 0. Each pass waits for the angle
    // to change before it clicks again, so the clicks are handled one at a time.
    for (int turn = 0; turn < 3; ++turn) {
        const int before = camera().nAngle;
        QVERIFY(desktop::click(desktop::centreOnScreen(bar->rotateButton())));
        QVERIFY(QTest::qWaitFor([&] { return camera().nAngle != before; }, testsupport::kDesktopAnswerMs));
    }
    QCOMPARE(camera().nAngle, 0);

    // The hide button hides the window and tells the webcam panel.
    QSignalSpy hidden(view, &QVideoModePreviewWgt::emitHideCameraPreview);
    QVERIFY(desktop::click(desktop::centreOnScreen(bar->hideButton())));
    QVERIFY(QTest::qWaitFor([&] { return hidden.count() == 1; }, testsupport::kDesktopAnswerMs));
    // Hiding leaves the window object alive in m_floating, so the pointer may still be used here.
    QVERIFY(!view->isVisible());
}

void tst_WebcamWindows::circularSnapshotHasClearCorners()
{
    camera().eShape = 1;
    currentProjectSetting()->general.strSnapshotFormat = QStringLiteral("PNG");
    // The test does not create this folder, so saving has to make it.
    currentProjectSetting()->outputPath.strSnapshotOPath = m_dir.filePath("snaps");
    QFloatingCameraViewWgt view;
    QSignalSpy saved(&view, &QFloatingCameraViewWgt::emitSnapshot);
    view.OnSnapshot();
    // The request only marks the view as pending. The picture is taken from the next frame, and
    // the view need not be shown for that.
    QVERIFY(view.isSnapshotPending());
    // This format carries no transparency, so the clear corners read back below must come from the
    // circular cut of the view.
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(200, 120, 40));
    view.OnUpdateFrame(frame);
    // No wait is needed: the snapshot is written and announced before OnUpdateFrame returns.
    QCOMPARE(saved.count(), 1);
    QVERIFY(!view.isSnapshotPending());
    const QString path = saved.at(0).at(0).toString();
    QVERIFY2(path.startsWith(m_dir.filePath("snaps/ScreenCapture_")) && path.endsWith(".png"), qPrintable(path));
    QVERIFY(!path.contains(QLatin1Char('\\')));
    const QByteArray rgba = rawRgba(path);
    // This also protects alphaAt, whose offsets would run past the end of an array that is empty
    // or too short.
    QCOMPARE(rgba.size(), 640 * 480 * 4);
    // Corners and a point just outside the centred circle of radius 240 are clear; inside opaque.
    for (const QPoint &p : { QPoint(0, 0), QPoint(639, 0), QPoint(0, 479), QPoint(639, 479), QPoint(75, 240) })
        QCOMPARE(alphaAt(rgba, 640, p.x(), p.y()), 0);
    // The circle's centre is (320, 240), so it spans x from 80 to 560. The point (85, 240) is 235
    // pixels from the centre and inside, while (75, 240) above is 245 away and outside.
    for (const QPoint &p : { QPoint(320, 240), QPoint(85, 240), QPoint(320, 5) })
        QCOMPARE(alphaAt(rgba, 640, p.x(), p.y()), 255);
    // The next frame takes no second snapshot.
    view.OnUpdateFrame(frame);
    QCOMPARE(saved.count(), 1);
}

void tst_WebcamWindows::snapshotIntoAnUnwritableFolderOnlyLogs()
{
    // A regular file stands where a folder is needed, so creating the folder below it fails for
    // every user; a folder without write permission would not stop root.
    const QString blocker = m_dir.filePath("blocker");
    QVERIFY(testsupport::writeFile(blocker, "a regular file"));
    currentProjectSetting()->general.strSnapshotFormat = QStringLiteral("PNG");
    currentProjectSetting()->outputPath.strSnapshotOPath = blocker + "/snaps";
    QFloatingCameraViewWgt view;
    QSignalSpy saved(&view, &QFloatingCameraViewWgt::emitSnapshot);
    // The three messages have to be announced before the frame arrives. Besides keeping them out
    // of the log, this requires them: the test fails if one is not printed.
    QTest::ignoreMessage(QtDebugMsg, "Error: CameraPreview snapshot save failed.");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^.*/blocker/snaps/ScreenCapture_\\d{17}\\.png$"));
    QTest::ignoreMessage(QtDebugMsg, "PNG");
    view.OnSnapshot();
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::red);
    view.OnUpdateFrame(frame);
    // A failed save sends no signal, so a receiver is not given the path of a file that does not
    // exist.
    QCOMPARE(saved.count(), 0);
    QVERIFY(QFileInfo(blocker).isFile());
}

void tst_WebcamWindows::previewPanelNoticeAndPicture()
{
    QCameraPreviewWgt panel;
    panel.setSettingsBackground(true);
    panel.move(100, 100);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    const QImage icon(resourcePath("/image/CameraPreviewWgt/icon_no_camera.png"));
    // The notice: the icon and the text in grey 102 on the black picture area, which no quarter
    // of the clip comes near.
    auto showsNotice = [&] {
        // grab() renders the panel itself, so other windows on the screen cannot disturb the
        // count.
        const QImage shot = panel.grab().toImage();
        int ink = 0;
        // Only the upper 98 rows are the picture area; the rest of the panel is left out so that
        // its own greys do not count as notice.
        for (int y = 0; y < 98; ++y)
            for (int x = 0; x < panel.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Counts pixels of middle brightness, 81 to 124 in red, whose channels differ by
                // less than 8. More than 30 of them mean the notice is there, so a few stray
                // pixels do not matter.
                ink += c.red() > 80 && c.red() < 125 && qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8;
            }
        return ink > 30;
    };
    // A missing icon file would otherwise go unnoticed, since the text alone might supply enough
    // grey.
    QVERIFY(!icon.isNull());
    QVERIFY(showsNotice());

    connect(m_source.get(), &QRecordCameraObject::emitListenFrame, &panel, &QCameraPreviewWgt::OnUpdateFrame);
    QVERIFY(QTest::qWaitFor([&] { return panel.hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(QTest::qWaitFor([&] { return !showsNotice(); }, testsupport::kDesktopAnswerMs));
    // The picture fits the 235 x 98 area: 174 x 98 centred, its top-left quarter red.
    const QPoint topLeft = desktop::onScreen(&panel, QPoint((235 - 174) / 2 + 20, 20));
    QVERIFY(screenShows(topLeft, kTopLeft));

    // The device is lost: back to the notice, the buttons disabled.
    panel.OnCameraDeviceChanged(false);
    // The camera is still connected and sending, but the event loop has not run since the call, so
    // the notice must return at once.
    QVERIFY(showsNotice());
    const auto buttons = panel.findChildren<QLVBaseButton *>();
    QCOMPARE(buttons.size(), 5);
    for (QLVBaseButton *button : buttons)
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));

    // A frame that arrives while the panel is hidden is not transformed.
    panel.hide();
    // A picture handed to the transform thread before the hide may still return later and would
    // set the frame again after it is dropped below.
    QVERIFY(morePictures(m_source.get(), 3)); // what was on its way has come back
    panel.OnCameraDeviceChanged(false); // drops the last picture
    // The device is present again, so the missing picture below is due to the hidden panel and not
    // to a lost camera.
    panel.OnCameraDeviceChanged(true);
    QVERIFY(!panel.hasFrame());
    QVERIFY(morePictures(m_source.get(), 10));
    QVERIFY(!panel.hasFrame());
    // The frames are dropped before they reach the thread's queue; they are not collected there
    // for the next show.
    QCOMPARE(panel.transformThread()->queuedCount(), 0);
}

void tst_WebcamWindows::previewPanelButtons()
{
    QCameraPreviewWgt panel;
    panel.move(100, 100);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    // Stands in for the camera, which this test does not connect: the buttons depend on the
    // reported device state and not on frames.
    panel.OnCameraDeviceChanged(true);
    // The buttons are found by object name. A renamed button gives a null pointer, which the calls
    // below would use unchecked.
    auto button = [&](const char *name) { return panel.findChild<QLVBaseButton *>(QLatin1String(name)); };
    QVERIFY(button("m_btnMirrorH")->isEnabled());
    // The panel offers one mirror button, and the current angle decides which axis it flips.
    // isHidden() checks the button's own state rather than that of its parents.
    QVERIFY(button("m_btnMirrorV")->isHidden());
    QSignalSpy snapshot(&panel, &QCameraPreviewWgt::emitSnapshot);
    QVERIFY(desktop::click(desktop::centreOnScreen(button("m_btnRotate"))));
    QVERIFY(QTest::qWaitFor([&] { return camera().nAngle == 90; }, testsupport::kDesktopAnswerMs));
    // A click has to reach two places: the project setting that the other windows read, and the
    // settings of this panel's own transform thread.
    QCOMPARE(panel.transformThread()->getTransformSettings().rotation, 90);
    QVERIFY(desktop::click(desktop::centreOnScreen(button("m_btnMirrorH"))));
    QVERIFY(QTest::qWaitFor(
        [&] { return camera().bFlipV; }, testsupport::kDesktopAnswerMs)); // the other axis at 90 degrees
    QVERIFY(!camera().bFlipH);
    QVERIFY(panel.transformThread()->getTransformSettings().flipV);
    QVERIFY(desktop::click(desktop::centreOnScreen(button("m_btnSnapshot"))));
    QVERIFY(QTest::qWaitFor([&] { return snapshot.count() == 1; }, testsupport::kDesktopAnswerMs));
    // An owner without a snapshot action keeps that button off, camera or not.
    panel.setSnapshotAvailable(false);
    // A successful start enables the buttons again, and this is where the snapshot button could
    // come back on by mistake; the rotate button shows that the enabling did run.
    panel.OnCameraStartResult(true);
    QVERIFY(!button("m_btnSnapshot")->isEnabled());
    QVERIFY(button("m_btnRotate")->isEnabled());
}

void tst_WebcamWindows::alignmentPopupStoresAndHides()
{
    // Set before the popup is built, because the grid takes its first selection from the setting
    // while it is constructed.
    camera().nAlignment = -1;
    QCameraAlignWgt popup;
    QCOMPARE(popup.alignmentGrid()->currentIndex(), -1); // "none" shows no cell
    QCOMPARE(popup.size(), QSize(120, 146));
    QSignalSpy changed(&popup, &QCameraAlignWgt::emitCameraPreviewAlignmentChanged);
    // A second window to click on, so that the popup loses the focus to something the test
    // controls.
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
    elsewhere.setGeometry(600, 400, 200, 120);
    elsewhere.show();
    QVERIFY(desktop::waitForShown(&elsewhere));
    popup.move(300, 300);
    popup.show();
    QVERIFY(desktop::waitForShown(&popup));
    // The popup has to be active first: a window that never had the focus cannot lose it, and the
    // later hide would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return popup.isActiveWindow(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::click(desktop::centreOnScreen(popup.alignmentGrid()->button(4))));
    QVERIFY(QTest::qWaitFor([&] { return changed.count() == 1; }, testsupport::kDesktopAnswerMs));
    QCOMPARE(camera().nAlignment, 4);
    // Choosing a cell stores the alignment but leaves the popup open, so the user can try several
    // places.
    QVERIFY(popup.isVisible());
    QVERIFY(desktop::click(desktop::centreOnScreen(&elsewhere)));
    QVERIFY(QTest::qWaitFor([&] { return !popup.isVisible(); }, testsupport::kDesktopAnswerMs));

    // Values outside the grid are stored as "none"; collapsed, only the settings button shows.
    popup.OnAlignment(NineGridsAlignment(12));
    QCOMPARE(camera().nAlignment, -1);
    popup.setCollapsed(true);
    QCOMPARE(popup.size(), QSize(popup.settingsButton()->width() + 3, 28));
    QVERIFY(popup.alignmentGrid()->isHidden());
    QCOMPARE(popup.settingsButton()->pos(), QPoint(1, 1));
}

void tst_WebcamWindows::toolbarMetersAndControls()
{
    QCameraToolbarWgt toolbar;
    QCOMPARE(toolbar.size(), QSize(662, 53));
    toolbar.move(100, 500);
    toolbar.OnSystemVolume(3200); // hidden: ignored
    QCOMPARE(toolbar.level(), 0);
    toolbar.show();
    QVERIFY(desktop::waitForShown(&toolbar));
    // The same three levels as in the first meter row, here carried by the toolbar's own stored
    // level from call to call.
    for (int expected : { 12, 23, 32 }) {
        toolbar.OnSystemVolume(3200);
        QCOMPARE(toolbar.level(), expected);
    }
    // Both meters share one level: a negative microphone value clears what the system sound built
    // up.
    toolbar.OnMicVolume(-640);
    QCOMPARE(toolbar.level(), 0);

    auto control = [&](const char *name) { return toolbar.findChild<QWidget *>(QLatin1String(name)); };
    toolbar.OnCameraDeviceChanged(false);
    for (const char *name : { "m_btnRec", "m_labRec", "m_btnFilpH", "m_btnRotate", "m_btnSnapshot" })
        QVERIFY2(!control(name)->isEnabled(), name);
    // Without a camera the way back must stay open, or the user would be stuck in this mode.
    QVERIFY(control("m_btnReturn")->isEnabled());
    QSignalSpy back(&toolbar, &QCameraToolbarWgt::emitExitCameraLargeView);
    QVERIFY(desktop::click(desktop::centreOnScreen(control("m_btnReturn"))));
    QVERIFY(QTest::qWaitFor([&] { return back.count() == 1; }, testsupport::kDesktopAnswerMs));

    toolbar.OnCameraDeviceChanged(true);
    QSignalSpy refresh(&toolbar, &QCameraToolbarWgt::emitRefreshCameraView);
    QSignalSpy record(&toolbar, &QCameraToolbarWgt::emitCameraStartRecord);
    QVERIFY(desktop::click(desktop::centreOnScreen(control("m_btnRotate"))));
    // The setting alone does not tell the view to redraw, so each rotate or mirror click also
    // sends a refresh; the count goes from 1 to 2 with the next click.
    QVERIFY(QTest::qWaitFor([&] { return refresh.count() == 1; }, testsupport::kDesktopAnswerMs));
    QCOMPARE(camera().nAngle, 90);
    QVERIFY(desktop::click(desktop::centreOnScreen(control("m_btnFilpH"))));
    QVERIFY(QTest::qWaitFor([&] { return refresh.count() == 2; }, testsupport::kDesktopAnswerMs));
    // The picture is at 90 degrees from the click before, so the horizontal button changes the
    // vertical flag here as well.
    QVERIFY(camera().bFlipV);
    QVERIFY(!camera().bFlipH);
    QVERIFY(desktop::click(desktop::centreOnScreen(control("m_btnRec"))));
    QVERIFY(QTest::qWaitFor([&] { return record.count() == 1; }, testsupport::kDesktopAnswerMs));

    // Dragging the toolbar by its empty band moves it with the pointer.
    const QRect before = desktop::xGeometry(&toolbar);
    const QPoint grip = desktop::onScreen(&toolbar, QPoint(400, 5));
    QVERIFY(desktop::drag(grip, grip + QPoint(30, 20)));
    QVERIFY(QTest::qWaitFor([&] { return desktop::xGeometry(&toolbar).topLeft() == before.topLeft() + QPoint(30, 20); },
        testsupport::kDesktopAnswerMs));
}

// Saves pictures for people to look at. It checks that the windows paint and the files are
// written, not what the pictures show.
void tst_WebcamWindows::galleryWebcamWindows()
{
    SKIP_UNLESS_NAMED();
    const QString folder = desktop::artifactFolder("webcam");
    QCameraPreviewWgt panel;
    panel.setSettingsBackground(true);
    panel.move(40, 40);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&panel), folder + "/preview-panel-notice.png"));
    connect(m_source.get(), &QRecordCameraObject::emitListenFrame, &panel, &QCameraPreviewWgt::OnUpdateFrame);
    QVERIFY(QTest::qWaitFor([&] { return panel.hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(morePictures(m_source.get(), 3));
    QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&panel), folder + "/preview-panel-picture.png"));

    QCameraAlignWgt popup;
    popup.move(320, 40);
    popup.show();
    QVERIFY(desktop::waitForPainted(&popup));
    QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&popup), folder + "/alignment-popup.png"));

    // The shape is set before the floating view is made, so the view is round from its first
    // picture.
    camera().eShape = 1;
    QVideoModePreviewWgt *view = showFloatingView(QRect(480, 40, 320, 180));
    QVERIFY(view);
    // Several more pictures give the screen time to show the finished view before it is saved.
    QVERIFY(morePictures(m_source.get(), 5));
    QVERIFY(
        desktop::saveScreenshot(desktop::xGeometry(view).adjusted(-10, -10, 10, 10), folder + "/floating-view.png"));

    QCameraToolbarWgt toolbar;
    toolbar.setBackgroundImage(resourcePath("/image/record_tool_dlg/backgroud_recording.png"), true);
    toolbar.setGeometry(40, 300, 662, 53);
    toolbar.show();
    QVERIFY(desktop::waitForPainted(&toolbar));
    // Repeated because the meter rises gradually: by the rule that fits the meter table, 2400 is a
    // step of 75, and eight calls lead from 9 over 17 and 24 to 47.
    for (int i = 0; i < 8; ++i)
        toolbar.OnSystemVolume(2400);
    QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&toolbar), folder + "/webcam-toolbar.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

// Creates the application object before the test object, which the widgets need. The moc include
// after it is required because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(tst_WebcamWindows)
#include "tst_WebcamWindows.moc"
