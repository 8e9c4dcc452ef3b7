// The main screen's webcam windows in the program's main window under the harness, with the file
// camera as the machine's camera: webcam mode shows the camera object's pictures in the preview
// panel where the area panel stands in the other modes, and the buttons whose actions are not
// wired yet (snapshot, large view) stay disabled.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "record/webcam/WebcamTestSupport.h"

#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/base/FileCamera.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"
#include "webcam/QVideoModePreviewWgt.h"

using namespace webcamtest;

class tst_MainScreenWebcam : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void webcamModeShowsThePictureInThePreviewPanel();

private:
    QTemporaryDir m_dir;
};

void tst_MainScreenWebcam::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool and ffmpeg");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
    const QString clip = makeQuarterClip(m_dir.path(), 640, 480, 30);
    QVERIFY(!clip.isEmpty());
    qputenv(kFileCameraVariable, clip.toUtf8());
}

void tst_MainScreenWebcam::webcamModeShowsThePictureInThePreviewPanel()
{
    MainWindow window;
    window.move(300, 300);
    window.show();
    QVERIFY(desktop::waitForShown(&window));
    QMainWgt *screen = window.mainScreen();
    QVERIFY(screen->cameraPreview() && screen->videoModePreview() && screen->floatingCameraView()
        && screen->cameraToolbar());
    QVERIFY(screen->cameraPanel()->hasCameras()); // the file camera is listed
    QVERIFY(!screen->cameraPreview()->isVisible()); // screen-area mode
    QVERIFY(!screen->videoModePreview()->isVisible() && !screen->floatingCameraView()->isVisible());
    CameraSetting &camera = currentProjectSetting()->camera;
    camera.bFlipH = false;
    camera.bFlipV = false;
    camera.nAngle = 0;

    QLVComboBox *modes = screen->modeCombo();
    modes->setCurrentIndex(modes->findData(int(RecordModeWebcam)));
    QCameraPreviewWgt *panel = screen->cameraPreview();
    QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    QVERIFY(!screen->areaPanel()->isVisible());
    QCOMPARE(panel->geometry(), QRect(15, 55, 160, 132));
    auto button = [&](const char *name) { return panel->findChild<QLVBaseButton *>(QLatin1String(name)); };
    QVERIFY(button("m_btnRotate")->isEnabled());
    QVERIFY(!button("m_btnSnapshot")->isEnabled()); // no snapshot action yet
    QVERIFY(!button("m_btnCameraDlg")->isEnabled()); // no large view yet
    QVERIFY(!screen->cameraToolbar()->findChild<QWidget *>("m_btnSnapshot")->isEnabled());

    QRecordCameraObject *source = screen->recordObject()->getCameraObject();
    QSignalSpy started(source, &QRecordCameraObject::emitCameraStartResult);
    source->setCamera(CameraInfo(CameraDescription { kFileCameraDevice, kFileCameraName }), true);
    QVERIFY(QTest::qWaitFor([&] { return started.count() >= 1; }, 20000));
    QVERIFY(started.last().at(0).toBool());
    QVERIFY(QTest::qWaitFor([&] { return panel->hasFrame(); }, 10000));
    // 4:3 fitted into the 160 x 98 picture area: 130 x 98 from x 15; quarters as in the clip.
    const QPoint topLeft = desktop::onScreen(panel, QPoint(15 + 20, 20));
    const QPoint bottomRight = desktop::onScreen(panel, QPoint(15 + 110, 80));
    QVERIFY(QTest::qWaitFor([&] { return near(desktop::screenPixel(topLeft), kTopLeft, 40); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return near(desktop::screenPixel(bottomRight), kBottomRight, 40); }, 5000));
    QVERIFY(desktop::saveScreenshot(
        desktop::xGeometry(&window), desktop::artifactFolder("mainscreen") + "/webcam-mode.png"));

    // Back in screen-area mode the panel makes way for the area panel.
    modes->setCurrentIndex(modes->findData(int(RecordModeScreen)));
    QVERIFY(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    QVERIFY(screen->areaPanel()->isVisible());
    source->releaseCamera();
}

QTEST_MAIN(tst_MainScreenWebcam)
#include "tst_MainScreenWebcam.moc"
