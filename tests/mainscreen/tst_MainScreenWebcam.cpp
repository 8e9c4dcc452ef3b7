// The main screen's webcam in the program's main window under the harness, with generated frames
// as the machine's camera (the file camera, a fake camera with several formats, or a file camera
// whose file is missing, which never starts): the probe at start, switching the camera on, the
// failure message, the area preview's place over the capture area, the large view of webcam mode,
// webcam snapshots entering the library, a format chosen on the Webcam page, a webcam recording
// started from the main window, a webcam task's own camera, the task list over the preview, and
// the mode list answering clicks where the area preview lies over the main window.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "record/webcam/WebcamTestSupport.h"

#include "QuietRecording.h"
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QCameraOpeningDlg.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "preferences/QSettingsDlg.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/base/FileCamera.h"
#include "record/base/QWndInfo.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/ui/QRecordTaskListDlg.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraAlignWgt.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraSettingWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QCameraViewWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"
// Last: the kernel's video header it brings defines names the program's headers use too.
#include "webcam/settings/FakeCameraBackend.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace webcamtest;

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

void chooseMode(QMainWgt *screen, int mode)
{
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(mode));
}

// Where the widget paints opaque pixels inside the area (its texts), the screen shows them: nothing
// lies over it there.
bool showsItsOpaquePixels(QWidget *widget, const QRect &area)
{
    return desktop::showsOpaquePixels(widget->grab(area).toImage(), desktop::onScreen(widget, area.topLeft()));
}

QLVBaseButton *buttonOf(QWidget *owner, const char *name)
{
    return owner->findChild<QLVBaseButton *>(QLatin1String(name));
}

// Answers every message box the program shows with its first button, keeping their texts.
class BoxCounter : public QObject {
public:
    BoxCounter()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_answered)
                return;
            m_answered = box;
            texts.append(box->text());
            box->done(0);
        });
        m_poll.start(30);
    }
    QStringList texts;

private:
    QTimer m_poll;
    QPointer<QLVMessageBox> m_answered;
};

// Everything the camera's thread was asked before this has reported back: each command waits for
// the one before it, so once a second release is under way the first has posted its report, and
// so has every command before it.
void settleCamera(QMainWgt *screen)
{
    QRecordCameraObject *camera = screen->recordObject()->getCameraObject();
    camera->releaseCamera();
    camera->releaseCamera();
    QCoreApplication::sendPostedEvents();
}

// The webcam settings the tests start from (the settings file of a first start has its own).
void resetCameraSettings()
{
    QProjectSetting *s = settings();
    if (!s)
        return;
    CameraSetting &camera = s->camera;
    camera.bShowPreview = true;
    camera.bFlipH = false;
    camera.bFlipV = false;
    camera.nAngle = 0;
    camera.eShape = 0;
    camera.nAlignment = 8;
    camera.dOverlayScaleW = 0.25;
    camera.dOverlayScaleH = 0.25;
    s->general.bHideWebcam = false;
}

} // namespace

class tst_MainScreenWebcam : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewPlacesByAlignment_data();
    void previewPlacesByAlignment();
    void largeViewFitsThePicture();
    void largeViewStaysOnItsScreen();
    void webcamModeShowsThePictureInThePreviewPanel();
    void probeAtStartReleasesTheCamera();
    void switchingOnTwiceStartsOnce();
    void failingSourceShowsTheMessageOnce();
    void previewFollowsTheCaptureArea();
    void lostGameGivesThePreviewItsButtonsBack();
    void largeViewOpensAndReturns();
    void formatChosenOnTheWebcamPageReopensTheCamera();
    void countdownShowsAboveTheLargeView();
    void webcamRecordingKeepsTheStripAndTheViewTogether();
    void webcamTaskRecordsItsOwnCamera();
    void taskListGivesThePreviewBack();
    void modeListAnswersClicksInWebcamMode();

private:
    std::unique_ptr<MainWindow> openMainWindow();
    // Switches the camera on with the panel's own button (screen-area and game mode).
    bool switchCameraOn(QMainWgt *screen);

    QTemporaryDir m_dir;
    QString m_clip;
};

void tst_MainScreenWebcam::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return; // the table tests need no display
    for (const char *tool : { "xdotool", "ffmpeg", "xmllint", "xwininfo" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffmpeg, xmllint and xwininfo");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    m_clip = makeQuarterClip(m_dir.path(), 640, 480, 30);
    QVERIFY(!m_clip.isEmpty());
    qputenv(kFileCameraVariable, m_clip.toUtf8());
}

void tst_MainScreenWebcam::init()
{
    const char *function = QTest::currentTestFunction();
    if (qstrcmp(function, "previewPlacesByAlignment") != 0 && qstrcmp(function, "largeViewFitsThePicture") != 0)
        SKIP_WITHOUT_DISPLAY();
    if (QProjectSetting *s = settings()) {
        s->camera.bCameraOn = false;
        s->camera.strInitDeviceID.clear();
    }
}

void tst_MainScreenWebcam::cleanup()
{
    setCameraBackend(nullptr);
}

void tst_MainScreenWebcam::previewPlacesByAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPointF>("ratiosBefore");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPointF>("ratiosAfter");
    // A 100 x 60 preview in the area (100, 50) 400 x 300: the free room is 300 x 240.
    const QRect area(100, 50, 400, 300);
    const QPointF stale(0.9, 0.9); // overwritten by every cell
    QTest::newRow("0 top left") << 0 << area << stale << QPoint(100, 50) << QPointF(0, 0);
    QTest::newRow("1 top centre") << 1 << area << stale << QPoint(250, 50) << QPointF(0.375, 0);
    QTest::newRow("2 top right") << 2 << area << stale << QPoint(400, 50) << QPointF(0.75, 0);
    QTest::newRow("3 middle left") << 3 << area << stale << QPoint(100, 170) << QPointF(0, 0.4);
    QTest::newRow("4 centre") << 4 << area << stale << QPoint(250, 170) << QPointF(0.375, 0.4);
    QTest::newRow("5 middle right") << 5 << area << stale << QPoint(400, 170) << QPointF(0.75, 0.4);
    QTest::newRow("6 bottom left") << 6 << area << stale << QPoint(100, 290) << QPointF(0, 0.8);
    QTest::newRow("7 bottom centre") << 7 << area << stale << QPoint(250, 290) << QPointF(0.375, 0.8);
    QTest::newRow("8 bottom right") << 8 << area << stale << QPoint(400, 290) << QPointF(0.75, 0.8);
    // Halves round toward zero: 301 / 2 = 150, 241 / 2 = 120; the ratios keep the half.
    QTest::newRow("4 odd room") << 4 << QRect(0, 0, 401, 301) << stale << QPoint(150, 120)
                                << QPointF(150.5 / 401, 120.5 / 301);
    // Free positions: the ratios of the area's size, truncated, and kept as they are.
    QTest::newRow("free -1") << -1 << area << QPointF(0.1, 0.25) << QPoint(140, 125) << QPointF(0.1, 0.25);
    QTest::newRow("free 255") << 255 << area << QPointF(0.333, 0.5) << QPoint(233, 200) << QPointF(0.333, 0.5);
    QTest::newRow("free negative") << 9 << area << QPointF(-0.0025, 0) << QPoint(99, 50) << QPointF(-0.0025, 0);
}

void tst_MainScreenWebcam::previewPlacesByAlignment()
{
    QFETCH(int, alignment);
    QFETCH(QRect, area);
    QFETCH(QPointF, ratiosBefore);
    QFETCH(QPoint, place);
    QFETCH(QPointF, ratiosAfter);
    double x = ratiosBefore.x();
    double y = ratiosBefore.y();
    QCOMPARE(QMainWgt::videoPreviewPlace(alignment, area, QSize(100, 60), &x, &y), place);
    QVERIFY2(qAbs(x - ratiosAfter.x()) < 1e-9 && qAbs(y - ratiosAfter.y()) < 1e-9,
        qPrintable(QStringLiteral("ratios %1, %2").arg(x).arg(y)));
}

void tst_MainScreenWebcam::largeViewFitsThePicture()
{
    const struct {
        QSize frame;
        QSize view;
    } cases[] = {
        { { 640, 480 }, { 453, 340 } }, // 340 high; 453.33 wide
        { { 1280, 720 }, { 600, 338 } }, // 600 wide; 337.5 rounds up
        { { 1920, 1080 }, { 600, 338 } }, { { 320, 240 }, { 453, 340 } }, // small pictures grow
        { { 480, 640 }, { 255, 340 } }, // upright: 255
        { { 600, 340 }, { 600, 340 } }, { { 0, 0 }, { 600, 340 } }, // no picture size yet: the whole box
    };
    for (const auto &c : cases)
        QCOMPARE(QMainWgt::largeViewSize(c.frame), c.view);
}

// The large view stays whole on its screen (1920 x 1080 here, its top 0): above its toolbar when
// there is room, below it when not, pulled inside when there is room on neither side.
void tst_MainScreenWebcam::largeViewStaysOnItsScreen()
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize view(600, 338);
    const struct {
        const char *name;
        QRect bar;
        QRect place;
    } cases[] = {
        // The main window (900 x 284) at y = 500: the toolbar at 620, the view above it.
        { "room above", { 510, 620, 600, 44 }, { 510, 279, 600, 338 } },
        // At y = 192 the view stood at y = -29: now below the toolbar, 3 pixels apart.
        { "no room above", { 510, 312, 600, 44 }, { 510, 359, 600, 338 } },
        { "just room above", { 510, 341, 600, 44 }, { 510, 0, 600, 338 } },
        { "off the right edge", { 1500, 620, 600, 44 }, { 1320, 279, 600, 338 } },
        { "off the left edge", { -200, 620, 600, 44 }, { 0, 279, 600, 338 } },
    };
    for (const auto &c : cases)
        QVERIFY2(QMainWgt::largeViewPlace(c.bar, view, screen) == c.place, c.name);
    // A screen 500 high: no room above or below; the view's bottom on the screen's bottom.
    QCOMPARE(
        QMainWgt::largeViewPlace(QRect(510, 200, 600, 44), view, QRect(0, 0, 1920, 500)), QRect(510, 162, 600, 338));
}

std::unique_ptr<MainWindow> tst_MainScreenWebcam::openMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(300, 300);
    window->show();
    if (!desktop::waitForShown(window.get()))
        return nullptr;
    resetCameraSettings();
    return window;
}

bool tst_MainScreenWebcam::switchCameraOn(QMainWgt *screen)
{
    QCameraDeviceWgt *panel = screen->cameraPanel();
    if (panel->isCameraOn())
        return true;
    // The "opening" notice stays up until the camera's answer arrives; a popup opened while it is
    // up closes when the window manager activates the notice.
    return desktop::click(desktop::centreOnScreen(panel->cameraButton()))
        && QTest::qWaitFor([&] { return panel->isCameraOn(); }, testsupport::kDesktopAnswerMs)
        && QTest::qWaitFor(
            [&] { return !screen->cameraOpeningIndicator()->isVisible(); }, testsupport::kDesktopAnswerMs);
}

void tst_MainScreenWebcam::webcamModeShowsThePictureInThePreviewPanel()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(screen->cameraPreview());
    QVERIFY(screen->videoModePreview());
    QVERIFY(screen->floatingCameraView());
    QVERIFY(screen->cameraToolbar());
    QVERIFY(screen->cameraPanel()->hasCameras()); // the file camera is listed
    QVERIFY(!screen->cameraPreview()->isVisible()); // screen-area mode
    QVERIFY(!screen->videoModePreview()->isVisible() && !screen->floatingCameraView()->isVisible());

    chooseMode(screen, RecordModeWebcam);
    QCameraPreviewWgt *panel = screen->cameraPreview();
    QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(!screen->areaPanel()->isVisible());
    QCOMPARE(panel->geometry(), QRect(15, 55, 160, 132));
    // Webcam mode switches the camera on; every button of the picture and the toolbar works.
    QVERIFY(QTest::qWaitFor([&] { return panel->hasFrame(); }, testsupport::kDesktopAnswerMs));
    for (const char *name : { "m_btnRotate", "m_btnSnapshot", "m_btnCameraDlg" })
        QVERIFY2(buttonOf(panel, name)->isEnabled(), name);
    QVERIFY(buttonOf(screen->cameraToolbar(), "m_btnSnapshot")->isEnabled());
    QVERIFY(screen->recordButton()->isEnabled());
    // 4:3 fitted into the 160 x 98 picture area: 130 x 98 from x 15; quarters as in the clip.
    const QPoint topLeft = desktop::onScreen(panel, QPoint(15 + 20, 20));
    const QPoint bottomRight = desktop::onScreen(panel, QPoint(15 + 110, 80));
    QVERIFY(QTest::qWaitFor(
        [&] { return near(desktop::screenPixel(topLeft), kTopLeft, 40); }, testsupport::kDesktopAnswerMs));
    QVERIFY(QTest::qWaitFor(
        [&] { return near(desktop::screenPixel(bottomRight), kBottomRight, 40); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::saveScreenshot(
        desktop::xGeometry(window.get()), desktop::artifactFolder("mainscreen") + "/webcam-mode.png"));

    // Back in screen-area mode the panel makes way for the area panel and the camera closes.
    QRecordCameraObject *camera = screen->recordObject()->getCameraObject();
    chooseMode(screen, RecordModeScreen);
    QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(screen->areaPanel()->isVisible());
    settleCamera(screen);
    QVERIFY(!camera->isCameraStarted());
}

void tst_MainScreenWebcam::probeAtStartReleasesTheCamera()
{
    BoxCounter boxes;
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordCameraObject *camera = screen->recordObject()->getCameraObject();
    // The camera was opened (only an opened camera reports its format) ...
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);
    QVERIFY(!camera->isCameraStarted()); // ... and released again
    QVERIFY(!screen->videoModePreview()->isVisible());
    QVERIFY(boxes.texts.isEmpty());
    // The panel learnt the camera's format from it.
    QCOMPARE(screen->cameraPanel()->currentCameraSettings().resolution, QSize(640, 480));
    QCOMPARE(settings()->camera.curFormat.resolution, QSize(640, 480));
}

void tst_MainScreenWebcam::switchingOnTwiceStartsOnce()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordCameraObject *camera = screen->recordObject()->getCameraObject();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);

    QSignalSpy started(camera, &QRecordCameraObject::emitCameraStartResult);
    screen->OnVideoCameraOn(true);
    QVERIFY(screen->cameraOpeningIndicator()->isVisible()); // until the camera reports
    screen->OnVideoCameraOn(true);
    QVERIFY(QTest::qWaitFor([&] { return started.count() >= 1; }, testsupport::kDesktopAnswerMs));
    // A format command queues behind any second start: once its result is in, so would be that.
    QSignalSpy formatted(camera, &QRecordCameraObject::emitCameraSettingsChangedResult);
    screen->OnCameraSettingsChanged(camera->getCurrentSettings());
    QVERIFY(QTest::qWaitFor([&] { return formatted.count() == 1; }, testsupport::kDesktopAnswerMs));
    QCOMPARE(started.count(), 1);
    QVERIFY(started.first().at(0).toBool());
    QVERIFY(camera->isCameraStarted()); // not the first start: it stays open
    QVERIFY(!screen->cameraOpeningIndicator()->isVisible());

    // Off twice releases once (a release announces itself at once); on again starts again.
    QSignalSpy released(camera, &QRecordCameraObject::sigThreadStart);
    screen->OnVideoCameraOn(false);
    screen->OnVideoCameraOn(false);
    QCOMPARE(released.count(), 1);
    settleCamera(screen);
    QVERIFY(!camera->isCameraStarted());
    screen->OnVideoCameraOn(true);
    QVERIFY(QTest::qWaitFor([&] { return started.count() == 2; }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);
}

void tst_MainScreenWebcam::failingSourceShowsTheMessageOnce()
{
    FileCameraBackend missing(m_dir.filePath(QStringLiteral("no-such-clip.mp4")));
    setCameraBackend(&missing);
    BoxCounter boxes;
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(screen->cameraPanel()->hasCameras()); // listed, but it never starts
    // The probe at start fails: one message.
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("Camera failed to start.") });

    // Switching the camera on: one more, and the preview never shows without a picture.
    QVERIFY(switchCameraOn(screen));
    QVERIFY(QTest::qWaitFor([&] { return boxes.texts.size() >= 2; }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);
    QCOMPARE(boxes.texts,
        (QStringList { QStringLiteral("Camera failed to start."), QStringLiteral("Camera failed to start.") }));
    QVERIFY(!screen->recordObject()->getCameraObject()->isCameraStarted());
    QVERIFY(!screen->videoModePreview()->isVisible());
    QVERIFY(!screen->cameraOpeningIndicator()->isVisible());
    // In webcam mode the picture says so, the record button keeps its state.
    chooseMode(screen, RecordModeWebcam);
    QVERIFY(QTest::qWaitFor([&] { return boxes.texts.size() >= 3; }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);
    QCOMPARE(boxes.texts.size(), 3);
    QVERIFY(!screen->cameraPreview()->hasFrame());
    QVERIFY(screen->recordButton()->isEnabled());
    chooseMode(screen, RecordModeScreen);
    window.reset();
    setCameraBackend(nullptr);
}

void tst_MainScreenWebcam::previewFollowsTheCaptureArea()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    const QPoint origin = screen->recordScreen().topLeft();
    screen->recordDlgToArea(QRect(100, 100, 480, 300));
    QVERIFY(switchCameraOn(screen));
    QVideoModePreviewWgt *preview = screen->videoModePreview();
    QVERIFY(QTest::qWaitFor([&] { return preview->isVisible(); }, testsupport::kDesktopAnswerMs));
    // The camera's 640 x 480 at the stored scale of a quarter.
    QCOMPARE(preview->size(), QSize(160, 120));

    struct Step {
        const char *name;
        int alignment; // -2: keep the current one
        QRect area;
        QPoint place; // relative to the recorded screen
        QPointF ratios;
    };
    const Step steps[] = {
        { "8 at the area's bottom right", 8, QRect(100, 100, 480, 300), QPoint(420, 280),
            { 320.0 / 480, 180.0 / 300 } },
        { "4 centred", 4, QRect(100, 100, 480, 300), QPoint(260, 190), { 160.0 / 480, 90.0 / 300 } },
        { "4 stays centred when the area moves", -2, QRect(400, 250, 640, 480), QPoint(640, 430), { 0.375, 0.375 } },
        // A free position starts from the ratios the centred place wrote back.
        { "free keeps the centred ratios", -1, QRect(0, 0, 320, 200), QPoint(120, 75), { 0.375, 0.375 } },
    };
    for (const Step &step : steps) {
        if (step.alignment == -1)
            s->camera.nAlignment = -1;
        else if (step.alignment >= 0)
            screen->cameraPanel()->alignPopup()->OnAlignment(NineGridsAlignment(step.alignment));
        screen->recordDlgToArea(step.area);
        const QPoint expected = origin + step.place;
        QVERIFY2(QTest::qWaitFor(
                     [&] { return desktop::xGeometry(preview).topLeft() == expected; }, testsupport::kDesktopAnswerMs),
            qPrintable(QStringLiteral("%1: xwininfo %2,%3")
                           .arg(QLatin1String(step.name))
                           .arg(desktop::xGeometry(preview).x())
                           .arg(desktop::xGeometry(preview).y())));
        QVERIFY2(qAbs(s->camera.dOverlayLeft - step.ratios.x()) < 1e-9
                && qAbs(s->camera.dOverlayTop - step.ratios.y()) < 1e-9,
            step.name);
    }
    QVERIFY(
        desktop::saveScreenshot(screen->recordScreen(), desktop::artifactFolder("mainscreen") + "/webcam-area.png"));

    // Game mode follows the chosen game's window; once it is closed, the stored area.
    screen->cameraPanel()->alignPopup()->OnAlignment(NineGridsAlignment(8));
    screen->recordDlgToArea(QRect(100, 100, 480, 300));
    auto game = std::make_unique<QWidget>();
    game->setWindowTitle(QStringLiteral("webcam-target"));
    game->setGeometry(700, 150, 400, 300);
    game->show();
    QVERIFY(desktop::waitForShown(game.get()));
    const QRect gameRect = getWindowCaptureRect(game->winId());
    QVERIFY(gameRect.isValid());
    s->record.gameWindowInfo.setWindow(game->winId());
    s->general.bWarningGameRecording = false;
    chooseMode(screen, RecordModeGame);
    QVERIFY(QTest::qWaitFor([&] { return preview->isVisible(); }, testsupport::kDesktopAnswerMs));
    const QPoint inGame = gameRect.bottomRight() + QPoint(1, 1) - QPoint(160, 120);
    QVERIFY(QTest::qWaitFor(
        [&] { return desktop::xGeometry(preview).topLeft() == inGame; }, testsupport::kDesktopAnswerMs));
    game.reset();
    QVERIFY(QTest::qWaitFor([&] { return getWindowCaptureRect(s->record.gameWindowInfo.window()).isNull(); },
        testsupport::kDesktopAnswerMs));
    screen->cameraPanel()->alignPopup()->OnAlignment(NineGridsAlignment(8));
    const QPoint inArea = origin + QPoint(100 + 480 - 160, 100 + 300 - 120);
    QVERIFY(QTest::qWaitFor(
        [&] { return desktop::xGeometry(preview).topLeft() == inArea; }, testsupport::kDesktopAnswerMs));
    s->record.gameWindowInfo.setWindow(0);
    chooseMode(screen, RecordModeScreen);
    s->camera.bCameraOn = false;
    settleCamera(screen);
}

// The game closes in the middle of its recording: the recording stops with the warning, and the
// area preview, which kept its buttons hidden while recording, answers the pointer again.
void tst_MainScreenWebcam::lostGameGivesThePreviewItsButtonsBack()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    const QString folder = m_dir.filePath(QStringLiteral("lost-game"));
    s->outputPath.strVideoOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    QVERIFY(switchCameraOn(screen));
    auto game = std::make_unique<QWidget>();
    game->setWindowTitle(QStringLiteral("lost-game"));
    game->setGeometry(700, 150, 400, 300);
    game->show();
    QVERIFY(desktop::waitForShown(game.get()));
    s->record.gameWindowInfo.setWindow(game->winId());
    s->general.bWarningGameRecording = false;
    chooseMode(screen, RecordModeGame);
    QVideoModePreviewWgt *preview = screen->videoModePreview();
    QVERIFY(QTest::qWaitFor([&] { return preview->isVisible(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(!preview->buttonsHidden());

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QVERIFY(QTest::qWaitFor([&] { return screen->isRecording(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(preview->buttonsHidden());
    QVERIFY(QTest::qWaitFor([&] { return screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"); },
        testsupport::kDesktopAnswerMs));
    BoxCounter boxes;
    game.reset();
    QVERIFY(QTest::qWaitFor(
        [&] { return !screen->isRecording() && !boxes.texts.isEmpty(); }, testsupport::kDesktopAnswerMs));
    QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("Recording has automatically stopped")),
        qPrintable(boxes.texts.first()));
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(!preview->buttonsHidden());
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);

    s->record.gameWindowInfo.setWindow(0);
    chooseMode(screen, RecordModeScreen);
    s->camera.bCameraOn = false;
    settleCamera(screen);
}

void tst_MainScreenWebcam::largeViewOpensAndReturns()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    const QString shots = m_dir.filePath(QStringLiteral("shots"));
    s->outputPath.strSnapshotOPath = shots;
    s->outputPath.strVideoOPath = m_dir.filePath(QStringLiteral("videos"));
    s->general.strSnapshotFormat = QStringLiteral("PNG");
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    QFile::remove(QMainWgt::historyFilePath());
    chooseMode(screen, RecordModeWebcam);
    QCameraPreviewWgt *picture = screen->cameraPreview();
    QVERIFY(
        QTest::qWaitFor([&] { return picture->isVisible() && picture->hasFrame(); }, testsupport::kDesktopAnswerMs));

    // The picture's snapshot: a file in the snapshot folder and an "Image" entry in the library.
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(picture, "m_btnSnapshot"))));
    QVERIFY(QTest::qWaitFor(
        [&] { return QDir(shots).entryList({ "ScreenCapture_*.png" }).size() == 1; }, testsupport::kDesktopAnswerMs));
    const QString shot = shots + QLatin1Char('/') + QDir(shots).entryList({ "ScreenCapture_*.png" }).first();
    QCOMPARE(QImage(shot).size(), QSize(640, 480));
    const QString history = QMainWgt::historyFilePath();
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(history); }, testsupport::kDesktopAnswerMs));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return testsupport::xpath(
                       history, QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@MediaType)").arg(shot))
                == QLatin1String("Image");
        },
        testsupport::kDesktopAnswerMs));

    // The large view: the toolbar 600 x 44 centred on the main window, the view of the picture
    // fitted into 600 x 340 above its right end, 3 pixels apart; the main window steps aside.
    // Where the X server has the window: Qt's record of its place can trail the window manager.
    const QRect main = desktop::xGeometry(window.get());
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(picture, "m_btnCameraDlg"))));
    QCameraToolbarWgt *toolbar = screen->cameraToolbar();
    QFloatingCameraViewWgt *view = screen->floatingCameraView();
    QVERIFY(QTest::qWaitFor([&] { return screen->isCameraLargeView(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::waitForShown(toolbar));
    QVERIFY(
        QTest::qWaitFor([&] { return view->isVisible() && view->view()->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(screen->isCameraLargeView());
    QVERIFY(QTest::qWaitFor([&] { return !window->isVisible(); }, testsupport::kDesktopAnswerMs));
    const QRect bar = desktop::xGeometry(toolbar);
    QCOMPARE(bar.size(), QSize(600, 44));
    QCOMPARE(bar.topLeft(), main.topLeft() + QPoint((main.width() - 600) / 2, (main.height() - 44) / 2));
    const QRect large = view->frameGeometry(); // it bypasses the window manager
    QCOMPARE(large.size(), QSize(453, 340));
    QCOMPARE(large.right(), bar.right());
    QCOMPARE(large.bottom(), bar.top() - 3 - 1);
    // The picture the view paints (other tests' windows may cover it on the shared screen).
    const QPoint redQuarter(large.width() / 4, large.height() / 4);
    const QPoint whiteQuarter(large.width() * 3 / 4, large.height() * 3 / 4);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QImage painted = view->grab().toImage();
            return near(painted.pixelColor(redQuarter), kTopLeft, 40)
                && near(painted.pixelColor(whiteQuarter), kBottomRight, 40);
        },
        testsupport::kDesktopAnswerMs));
    QVERIFY(
        desktop::saveScreenshot(large.united(bar), desktop::artifactFolder("mainscreen") + "/webcam-large-view.png"));

    // Its REC records the webcam; the stop comes back to the large view.
    QSignalSpy recorded(screen->recordObject()->getCameraObject(), &QRecordCameraObject::emitCaptureFrame);
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(toolbar, "m_btnRec"))));
    QVERIFY(QTest::qWaitFor([&] { return screen->isRecording(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(QTest::qWaitFor([&] { return window->isVisible() && view->isVisible() && !toolbar->isVisible(); },
        testsupport::kDesktopAnswerMs));
    QVERIFY(
        QTest::qWaitFor([&] { return recorded.count() >= 30; }, testsupport::kDesktopAnswerMs)); // a second of pictures
    screen->StopRecord(true);
    QVERIFY(!screen->isRecording());
    QVERIFY(QTest::qWaitFor([&] { return toolbar->isVisible() && view->isVisible() && !window->isVisible(); },
        testsupport::kDesktopAnswerMs));
    const QString recording = screen->lastRecordFile();
    QVERIFY(QFile::exists(recording));
    const QStringList stream = QString::fromUtf8(testsupport::runTool(QStringLiteral("ffprobe"),
                                                     { "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                         "stream=width,height", "-of", "csv=p=0", recording }))
                                   .trimmed()
                                   .split(QLatin1Char(','));
    QCOMPARE(stream, (QStringList { "640", "480" }));

    // The toolbar's return brings the main window back where it stood.
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(toolbar, "m_btnReturn"))));
    QVERIFY(QTest::qWaitFor([&] { return window->isVisible() && !view->isVisible() && !toolbar->isVisible(); },
        testsupport::kDesktopAnswerMs));
    QTRY_COMPARE_WITH_TIMEOUT(
        desktop::xGeometry(window.get()).topLeft(), main.topLeft(), testsupport::kDesktopAnswerMs);
    QVERIFY(!screen->isCameraLargeView());
    chooseMode(screen, RecordModeScreen);
    settleCamera(screen);
}

void tst_MainScreenWebcam::formatChosenOnTheWebcamPageReopensTheCamera()
{
    fakecamera::Backend fake;
    fake.devices = { fakecamera::typicalWebcam() };
    setCameraBackend(&fake);
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordCameraObject *camera = screen->recordObject()->getCameraObject();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(switchCameraOn(screen));
    QVERIFY(QTest::qWaitFor([&] { return camera->isCameraStarted(); }, testsupport::kDesktopAnswerMs));
    QCOMPARE(camera->getCurrentSettings().resolution, QSize(640, 480));

    // "Webcam" in the panel's placement popup opens the preferences on that page.
    bool ran = false;
    QSignalSpy formatted(camera, &QRecordCameraObject::emitCameraSettingsChangedResult);
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QSettingsDlg *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        ran = true;
        QBaseSettingWgt *page = dialog->pages().value(dialog->currentIndex());
        QVERIFY(page);
        QCOMPARE(page->pageTitle(), QStringLiteral("Webcam"));
        auto *webcam = qobject_cast<QCameraSettingWgt *>(page);
        QVERIFY(webcam);
        const int index = webcam->m_cmbResolution->findData(QSize(320, 240));
        QVERIFY(index >= 0);
        webcam->m_cmbResolution->setCurrentIndex(index);
        emit webcam->m_cmbResolution->activated(index);
        QVERIFY(QTest::qWaitFor([&] { return formatted.count() == 1; }, testsupport::kDesktopAnswerMs));
        QVERIFY(formatted.first().at(0).toBool());
        QCOMPARE(camera->getCurrentSettings().resolution, QSize(320, 240));
        QVERIFY(camera->isCameraStarted());
        dialog->okButton()->click();
    });
    poll.start(50);
    QCameraAlignWgt *popup = screen->cameraPanel()->alignPopup();
    popup->show();
    QVERIFY(desktop::waitForShown(popup));
    // The popup takes input once the pointer over its button reaches the button: on a busy
    // machine a click right after the popup was mapped went past it, and no dialog came.
    QLVBaseButton *settingsButton = popup->settingsButton();
    QVERIFY2(desktop::hover(desktop::centreOnScreen(settingsButton), [&] { return settingsButton->underMouse(); }),
        "the placement popup's settings button never had the pointer");
    QVERIFY(desktop::clickButton());
    QVERIFY2(QTest::qWaitFor([&] { return ran; }, 30000), "the preferences did not open on the Webcam page");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 60000));
    if (QTest::currentTestFailed())
        return;
    // The panel, the stored format and the area preview's size follow the new format.
    QCOMPARE(screen->cameraPanel()->currentCameraSettings().resolution, QSize(320, 240));
    QCOMPARE(settings()->camera.curFormat.resolution, QSize(320, 240));
    QCOMPARE(screen->videoModePreview()->size(), QSize(80, 60));
    QVERIFY(camera->isCameraStarted());

    // A format the camera cannot take: the message, and the stored format is the camera's own.
    BoxCounter boxes;
    CameraSettings impossible = camera->getCurrentSettings();
    impossible.resolution = QSize(999, 777);
    settings()->camera.curFormat = impossible;
    screen->OnCameraSettingsChanged(impossible);
    QVERIFY(QTest::qWaitFor([&] { return formatted.count() == 2; }, testsupport::kDesktopAnswerMs));
    QVERIFY(!formatted.last().at(0).toBool());
    QCOMPARE(boxes.texts, QStringList { QStringLiteral("Camera setting error!") });
    QCOMPARE(settings()->camera.curFormat.resolution, QSize(320, 240));
    QVERIFY(!screen->cameraOpeningIndicator()->isVisible());
    settleCamera(screen);
    window.reset();
    setCameraBackend(nullptr);
}

// The 3-2-1 countdown is centred on the large view: it must show above the picture, not under it.
void tst_MainScreenWebcam::countdownShowsAboveTheLargeView()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = m_dir.filePath(QStringLiteral("countdown"));
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    s->general.bShowCount = true;
    chooseMode(screen, RecordModeWebcam);
    QCameraPreviewWgt *picture = screen->cameraPreview();
    QVERIFY(
        QTest::qWaitFor([&] { return picture->isVisible() && picture->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(picture, "m_btnCameraDlg"))));
    QCameraToolbarWgt *toolbar = screen->cameraToolbar();
    QFloatingCameraViewWgt *view = screen->floatingCameraView();
    QVERIFY(desktop::waitForShown(toolbar));
    QVERIFY(
        QTest::qWaitFor([&] { return view->isVisible() && view->view()->hasFrame(); }, testsupport::kDesktopAnswerMs));

    // Watched from inside the countdown's own modal run: once the screen shows its hotkey band
    // (whose texts stay while the digit above them counts down), it shows it at every later look.
    int looks = 0;
    int seen = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QReciprocalDlg *countdown = screen->countdownDialog();
        if (!countdown || !countdown->isVisible() || looks >= 6)
            return;
        const bool shown
            = showsItsOpaquePixels(countdown, QRect(0, 241, countdown->width(), countdown->height() - 241));
        if (seen == 0 && !shown)
            return; // not on the screen yet
        ++looks;
        seen += shown;
    });
    watch.start(250);
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(toolbar, "m_btnRec"))));
    QVERIFY(QTest::qWaitFor(
        [&] { return screen->isRecording() && !screen->countdownDialog(); }, testsupport::kDesktopAnswerMs));
    watch.stop();
    QVERIFY2(looks >= 2 && seen == looks, qPrintable(QStringLiteral("%1 of %2").arg(seen).arg(looks)));
    screen->StopRecord(true);
    QVERIFY(QTest::qWaitFor([&] { return toolbar->isVisible() && view->isVisible(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::click(desktop::centreOnScreen(buttonOf(toolbar, "m_btnReturn"))));
    QVERIFY(QTest::qWaitFor([&] { return window->isVisible() && !view->isVisible(); }, testsupport::kDesktopAnswerMs));
    chooseMode(screen, RecordModeScreen);
    settleCamera(screen);
}

// A webcam recording from the main window: the window becomes the recording strip where the
// large view's toolbar would stand (centred on where the window was), the floating view above
// it; minimised with the strip's button the view goes too, and both come back when the window
// manager restores the window.
void tst_MainScreenWebcam::webcamRecordingKeepsTheStripAndTheViewTogether()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = m_dir.filePath(QStringLiteral("strip"));
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    s->general.bHideToolBar = false;
    chooseMode(screen, RecordModeWebcam);
    QCameraPreviewWgt *picture = screen->cameraPreview();
    QVERIFY(
        QTest::qWaitFor([&] { return picture->isVisible() && picture->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(!screen->isCameraLargeView());

    // Where the X server has the window: Qt's record of its place can trail the window manager.
    const QRect main = desktop::xGeometry(window.get());
    const QPoint strip = main.topLeft() + QPoint((main.width() - 600) / 2, (main.height() - 44) / 2);
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QVERIFY(QTest::qWaitFor([&] { return screen->isRecording(); }, testsupport::kDesktopAnswerMs));
    QFloatingCameraViewWgt *view = screen->floatingCameraView();
    QVERIFY(QTest::qWaitFor([&] { return view->isVisible(); }, testsupport::kDesktopAnswerMs));
    QCOMPARE(screen->getCameraToolbarPos(), strip);
    QVERIFY2(QTest::qWaitFor([&] { return window->isVisible() && desktop::xGeometry(window.get()).topLeft() == strip; },
                 testsupport::kDesktopAnswerMs),
        qPrintable(QStringLiteral("%1,%2")
                       .arg(desktop::xGeometry(window.get()).x())
                       .arg(desktop::xGeometry(window.get()).y())));
    const QRect large = view->frameGeometry(); // it bypasses the window manager
    QCOMPARE(large.right(), strip.x() + 600 - 1);
    QCOMPARE(large.bottom(), strip.y() - 3 - 1);

    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnMin));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnMin)));
    QVERIFY(
        QTest::qWaitFor([&] { return window->isMinimized() && !view->isVisible(); }, testsupport::kDesktopAnswerMs));
    // Qt calls the window minimised as it asks the window manager to iconify it: an activation
    // that reaches the window manager before that request is undone by it, so it is asked again
    // until the window is back.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (window->isMinimized())
                testsupport::runTool(QStringLiteral("xdotool"), { "windowactivate", QString::number(window->winId()) });
            return !window->isMinimized() || QTest::qWaitFor([&] { return !window->isMinimized(); }, 500);
        },
        30000));
    QVERIFY(QTest::qWaitFor([&] { return view->isVisible(); }, testsupport::kDesktopAnswerMs));

    screen->StopRecord(true);
    QVERIFY(!screen->isRecording());
    chooseMode(screen, RecordModeScreen);
    settleCamera(screen);
}

// A webcam task names its camera: the panel selects it and the recording is that camera's
// (here the second camera, the only one with 320 x 240), not the one the user had chosen.
void tst_MainScreenWebcam::webcamTaskRecordsItsOwnCamera()
{
    fakecamera::Backend fake;
    fakecamera::Device second
        = fakecamera::typicalWebcam(QStringLiteral("/dev/fake1"), QStringLiteral("Second Webcam"));
    second.formats = { fakecamera::format(320, 240, 30) };
    fake.devices = { fakecamera::typicalWebcam(), second };
    setCameraBackend(&fake);
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    settleCamera(screen);
    QCOMPARE(screen->cameraPanel()->currentCamera().deviceName(), QStringLiteral("/dev/fake0"));
    QProjectSetting *s = settings();
    const QString folder = m_dir.filePath(QStringLiteral("task-camera"));
    s->outputPath.strVideoOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);

    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000061}");
    task.recordType = QRecordTaskInfo::RecordWebcam;
    task.webcamId = QStringLiteral("/dev/fake1");
    task.webcamName = QStringLiteral("Second Webcam");
    task.stopType = QRecordTaskInfo::StopByHand;
    screen->StartRecordTask(&task);
    QVERIFY(QTest::qWaitFor([&] { return screen->isRecording(); }, testsupport::kDesktopAnswerMs));
    QCOMPARE(screen->cameraPanel()->currentCamera().deviceName(), QStringLiteral("/dev/fake1"));
    QRecordCameraObject *camera = screen->recordObject()->getCameraObject();
    QSignalSpy recorded(camera, &QRecordCameraObject::emitCaptureFrame);
    QVERIFY(QTest::qWaitFor([&] { return recorded.count() >= 15; }, testsupport::kDesktopAnswerMs));
    screen->StopRecord(true);
    const QString file = screen->lastRecordFile();
    QVERIFY(QFile::exists(file));
    const QStringList stream = QString::fromUtf8(testsupport::runTool(QStringLiteral("ffprobe"),
                                                     { "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                         "stream=width,height", "-of", "csv=p=0", file }))
                                   .trimmed()
                                   .split(QLatin1Char(','));
    QCOMPARE(stream, (QStringList { "320", "240" }));
    chooseMode(screen, RecordModeScreen);
    settleCamera(screen);
    window.reset();
    setCameraBackend(nullptr);
}

// The area preview steps aside while the task list is open; the list's "finished" brings it back.
void tst_MainScreenWebcam::taskListGivesThePreviewBack()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(switchCameraOn(screen));
    QVideoModePreviewWgt *preview = screen->videoModePreview();
    QVERIFY(QTest::qWaitFor([&] { return preview->isVisible(); }, testsupport::kDesktopAnswerMs));

    bool ran = false;
    bool hiddenWhileOpen = false;
    bool backAfterFinish = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QRecordTaskListDlg *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        ran = true;
        hiddenWhileOpen = !preview->isVisible();
        emit dialog->emitFinish();
        backAfterFinish = QTest::qWaitFor([&] { return preview->isVisible(); }, testsupport::kDesktopAnswerMs);
        dialog->reject();
    });
    poll.start(50);
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->taskButton())));
    QVERIFY(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(hiddenWhileOpen);
    QVERIFY(backAfterFinish);
    QVERIFY(QTest::qWaitFor([&] { return preview->isVisible(); }, testsupport::kDesktopAnswerMs));
    settings()->camera.bCameraOn = false;
    chooseMode(screen, RecordModeScreen);
    settleCamera(screen);
}

// The webcam switched on with the stored area of a first start (640 x 480 at the screen's top
// left): the area preview at its bottom right lies where the centred main window has its mode
// list. The list still opens with a click, and a click on a row changes the mode, to webcam mode
// and back.
void tst_MainScreenWebcam::modeListAnswersClicksInWebcamMode()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(desktop::waitForShown(window.get()));
    resetCameraSettings();
    QMainWgt *screen = window->mainScreen();
    QVERIFY(QTest::qWaitFor([&] { return !screen->isFirstCameraStartPending(); }, testsupport::kDesktopAnswerMs));
    screen->recordDlgToArea(QRect(0, 0, 640, 480));
    QLVComboBox *modes = screen->modeCombo();
    QVERIFY(switchCameraOn(screen));
    QVideoModePreviewWgt *preview = screen->videoModePreview();
    QVERIFY(QTest::qWaitFor(
        [&] { return preview->isVisible() && desktop::waitForShown(preview, 0); }, testsupport::kDesktopAnswerMs));
    const QRect list = desktop::xGeometry(modes);
    QVERIFY2(desktop::xGeometry(preview).intersects(list), "the preview is not where the mode list is");
    // The list shows its own face on the screen: the preview lies under the main window.
    const QPoint face = modes->mapFromGlobal(desktop::xGeometry(preview).intersected(list).center());
    const bool uncovered = QTest::qWaitFor(
        [&] {
            return near(desktop::screenPixel(modes->mapToGlobal(face)), modes->grab().toImage().pixelColor(face), 12);
        },
        testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::saveScreenshot(
        list.adjusted(-200, -200, 200, 200), desktop::artifactFolder("mainscreen") + "/webcam-mode-list.png"));
    QVERIFY2(uncovered, "the preview covers the mode list");
    // Opens the list with a click and clicks the row of the mode.
    auto clickMode = [&](int mode) -> QString {
        if (!desktop::click(desktop::centreOnScreen(modes)))
            return QStringLiteral("no click");
        QListWidget *rows = modes->popupList();
        if (!QTest::qWaitFor([&] { return rows && rows->isVisible() && desktop::waitForShown(rows, 0); },
                testsupport::kDesktopAnswerMs))
            return QStringLiteral("the list did not open");
        const int row = modes->findData(mode);
        const QRect item = rows->visualItemRect(rows->item(row));
        // A release within the double-click time of the opening click counts as that click's.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        if (!desktop::click(desktop::onScreen(rows->viewport(), item.center()))
            || !QTest::qWaitFor(
                [&] { return !rows->isVisible() && modes->currentIndex() == row; }, testsupport::kDesktopAnswerMs))
            return QStringLiteral("the row did not take the click (list shown %1, row %2)")
                .arg(rows->isVisible())
                .arg(modes->currentIndex());
        return QString();
    };
    QString missed = clickMode(RecordModeWebcam);
    QVERIFY2(missed.isEmpty(), qPrintable("over the webcam preview: " + missed));
    QCameraPreviewWgt *picture = screen->cameraPreview();
    QVERIFY(
        QTest::qWaitFor([&] { return picture->isVisible() && picture->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(
        QTest::qWaitFor([&] { return !screen->cameraOpeningIndicator()->isVisible(); }, testsupport::kDesktopAnswerMs));
    missed = clickMode(RecordModeScreen);
    QVERIFY2(missed.isEmpty(), qPrintable("in webcam mode: " + missed));
    QCOMPARE(settings()->eRecordMode, int(RecordModeScreen));
    settings()->camera.bCameraOn = false;
    settleCamera(screen);
}

QTEST_MAIN(tst_MainScreenWebcam)
#include "tst_MainScreenWebcam.moc"
