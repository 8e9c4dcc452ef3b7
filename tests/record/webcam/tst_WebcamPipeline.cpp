// The camera object and the webcam pipeline over the file camera: commands and their signals,
// both frame layouts of the file camera, snapshots. No display.
#include "WebcamTestSupport.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/QCameraObject.h"
#include "record/QRecordCameraObject.h"
#include "record/base/FileCamera.h"
#include "record/base/QLVCamera.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace webcamtest;

namespace {

const CameraInfo kFileCamera(CameraDescription { kFileCameraDevice, kFileCameraName });

// Every signal of the camera object, in the order emitted.
class SignalLog : public QObject {
public:
    explicit SignalLog(QCameraObject *camera)
    {
        connect(
            camera, &QCameraObject::emitCameraStartResult, this,
            [this](bool ok) { add(ok ? "start ok" : "start failed"); }, Qt::DirectConnection);
        connect(
            camera, &QCameraObject::emitCameraSettingsChangedResult, this,
            [this](bool ok) { add(ok ? "format ok" : "format failed"); }, Qt::DirectConnection);
        connect(
            camera, &QCameraObject::sigThreadStart, this, [this] { add("thread start"); }, Qt::DirectConnection);
        connect(
            camera, &QCameraObject::sigThreadStop, this, [this] { add("thread stop"); }, Qt::DirectConnection);
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }

private:
    void add(const QString &entry)
    {
        QMutexLocker lock(&m_mutex);
        m_entries << entry;
    }
    mutable QMutex m_mutex;
    QStringList m_entries;
};

bool waitForPicture(QSignalSpy &spy, int count = 1)
{
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 10000);
}

} // namespace

class tst_WebcamPipeline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = makeQuarterClip(m_dir.path(), 320, 240, 25);
        QVERIFY(!m_clip.isEmpty());
        // The variable picks the file camera when nothing else was set.
        qputenv(kFileCameraVariable, m_clip.toUtf8());
        const QList<CameraDescription> listed = cameraBackend()->availableCameras();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).deviceName, QString(kFileCameraDevice));
        QCOMPARE(static_cast<FileCameraBackend *>(cameraBackend())->path(), m_clip);
        m_backend = std::make_unique<FileCameraBackend>(m_clip);
        setCameraBackend(m_backend.get());
        auto *project = new QProjectSetting;
        project->setDefaults();
        CSettingHolder::instance()->setProjectSetting(project);
    }

    void cleanupTestCase()
    {
        setCameraBackend(nullptr);
        CSettingHolder::release();
    }

    void init()
    {
        CameraSetting &camera = CSettingHolder::instance()->projectSetting()->camera;
        camera.nAngle = 0;
        camera.bFlipH = false;
        camera.bFlipV = false;
        camera.eShape = 0;
        camera.curFormat.setResolution(320, 240);
        CSettingHolder::instance()->projectSetting()->general.strSnapshotFormat = "PNG";
    }

    void fileCameraOpensWithTheFilesSizeAndRate()
    {
        QCameraObject camera;
        QSignalSpy supported(&camera, &QCameraObject::emitSupportedSettings);
        QSignalSpy current(&camera, &QCameraObject::emitCurrentSettings);
        QSignalSpy started(&camera, &QCameraObject::emitCameraStartResult);
        QSignalSpy frames(&camera, &QCameraObject::emitFrame);
        camera.setCamera(kFileCamera, true);
        QCOMPARE(supported.count(), 1);
        const auto formats = supported.at(0).at(0).value<QList<CameraSettings>>();
        QCOMPARE(formats.size(), 2);
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toBool(), true);
        QCOMPARE(current.count(), 1);
        const auto settings = current.at(0).at(0).value<CameraSettings>();
        QCOMPARE(settings.resolution, QSize(320, 240));
        QCOMPARE(settings.frameRate, 25);
        QVERIFY(camera.isCameraStarted());
        // The clip is 2 s long: frames keep coming after its end.
        QVERIFY(QTest::qWaitFor([&] { return frames.count() >= 70; }, 10000));
        // Opening again reports success at once with the same format.
        camera.openCamera();
        QTRY_COMPARE(started.count(), 2);
        QCOMPARE(started.at(1).at(0).toBool(), true);
        QCOMPARE(current.count(), 2);
    }

    void missingFileGivesACameraThatFailsToStart()
    {
        FileCameraBackend missing(m_dir.filePath("no-such-clip.mp4"));
        setCameraBackend(&missing);
        QCameraObject camera;
        QSignalSpy started(&camera, &QCameraObject::emitCameraStartResult);
        camera.setCamera(kFileCamera, true);
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toBool(), false);
        QVERIFY(!camera.isCameraStarted());
        setCameraBackend(m_backend.get());
    }

    void formatChangesRunInOrderAndStopsArePaired()
    {
        QCameraObject camera;
        camera.setCamera(kFileCamera, true);
        camera.wait();
        SignalLog log(&camera);
        CameraSettings yuv { QSize(320, 240), 25, int(QVideoFrame::Format_YUV420P) };
        CameraSettings rgb { QSize(320, 240), 25, int(QVideoFrame::Format_RGB32) };
        CameraSettings unknown { QSize(999, 99), 25, int(QVideoFrame::Format_RGB32) };
        camera.OnSetSettings(yuv);
        camera.OnSetSettings(unknown);
        camera.OnSetSettings(rgb);
        camera.closeCamera();
        // The stop's start signal leaves at once on this thread, possibly before the last format
        // change has answered; the commands themselves run in the order asked.
        QTRY_COMPARE(log.entries().size(), 5);
        const QStringList entries = log.entries();
        QCOMPARE(entries.filter("format"), QStringList({ "format ok", "format failed", "format ok" }));
        QCOMPARE(entries.last(), QString("thread stop"));
        QVERIFY(entries.indexOf("thread start") >= 2);
        QVERIFY(!camera.isCameraStarted());
    }

    void stopWithoutADeviceStillReportsBoth()
    {
        QCameraObject camera;
        SignalLog log(&camera);
        camera.runCommand(QCameraObject::StopCommand);
        camera.wait();
        QCOMPARE(log.entries(), QStringList({ "start failed", "thread stop" }));
        QCOMPARE(camera.getCurrentSettings(), CameraSettings());
        camera.closeCamera(); // no device: nothing at all
        camera.wait();
        QCOMPARE(log.entries().size(), 2);
    }

    void bothFrameLayoutsGiveTheSamePicture_data()
    {
        QTest::addColumn<int>("pixelFormat");
        QTest::newRow("RGB32") << int(QVideoFrame::Format_RGB32);
        QTest::newRow("YUV 4:2:0") << int(QVideoFrame::Format_YUV420P);
    }

    void bothFrameLayoutsGiveTheSamePicture()
    {
        QFETCH(int, pixelFormat);
        QRecordCameraObject pipeline;
        QSignalSpy listened(&pipeline, &QRecordCameraObject::emitListenFrame);
        pipeline.setCamera(kFileCamera, false);
        pipeline.OnSetSettings(CameraSettings { QSize(320, 240), 25, pixelFormat });
        QSignalSpy changed(&pipeline, &QRecordCameraObject::emitCameraSettingsChangedResult);
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(changed.at(0).at(0).toBool());
        pipeline.startCamera();
        QVERIFY(waitForPicture(listened, 3));
        const QImage image = listened.last().at(0).value<QImage>();
        QCOMPARE(image.size(), QSize(320, 240));
        QVERIFY2(near(image.pixelColor(40, 30), kTopLeft), qPrintable(image.pixelColor(40, 30).name()));
        QVERIFY(near(image.pixelColor(280, 30), kTopRight));
        QVERIFY(near(image.pixelColor(40, 210), kBottomLeft));
        QVERIFY(near(image.pixelColor(280, 210), kBottomRight));
        QVERIFY(pipeline.isCameraStarted());
        QCOMPARE(pipeline.lastImage().size(), QSize(320, 240));
        QSignalSpy stopped(&pipeline, &QRecordCameraObject::sigThreadStop);
        pipeline.releaseCamera();
        QTRY_COMPARE(stopped.count(), 1);
        QVERIFY(!pipeline.isCameraStarted());
    }

    void snapshotsTurnAndRound_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QSize>("size");
        QTest::newRow("as is") << 0 << 0 << QSize(320, 240);
        QTest::newRow("turned 90 swaps the sides") << 90 << 0 << QSize(240, 320);
        QTest::newRow("round") << 0 << 1 << QSize(320, 240);
    }

    void snapshotsTurnAndRound()
    {
        QFETCH(int, angle);
        QFETCH(int, shape);
        QFETCH(QSize, size);
        CameraSetting &camera = CSettingHolder::instance()->projectSetting()->camera;
        camera.nAngle = angle;
        camera.eShape = shape;
        QRecordCameraObject pipeline;
        QSignalSpy snapshots(&pipeline, &QRecordCameraObject::emitCameraSnapshot);
        const QString path = m_dir.filePath(QStringLiteral("snapshot-%1-%2.png").arg(angle).arg(shape));
        pipeline.requestSnapshot(path);
        pipeline.setCamera(kFileCamera, true);
        QVERIFY(QTest::qWaitFor([&] { return snapshots.count() == 1; }, 10000));
        QCOMPARE(snapshots.at(0).at(0).toString(), path);
        const QImage saved(path);
        QCOMPARE(saved.size(), size);
        if (shape == 1) {
            QVERIFY(saved.hasAlphaChannel());
            QCOMPARE(qAlpha(saved.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(saved.pixel(30, 120)), 0); // left of the 240-wide disc at x 40
            QCOMPARE(qAlpha(saved.pixel(160, 120)), 255);
        } else {
            QCOMPARE(qAlpha(saved.pixel(5, 5)), 255);
        }
        // A folder under a regular file cannot hold a snapshot: no signal.
        QFile blocker(m_dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy listened(&pipeline, &QRecordCameraObject::emitListenFrame);
        pipeline.requestSnapshot(m_dir.filePath("blocker/snapshot.png"));
        QVERIFY(waitForPicture(listened, 2));
        QCOMPARE(snapshots.count(), 1);
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<FileCameraBackend> m_backend;
};

QTEST_MAIN(tst_WebcamPipeline)
#include "tst_WebcamPipeline.moc"
