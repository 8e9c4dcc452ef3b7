// The camera object and the webcam pipeline over the file camera: commands and their signals,
// both frame layouts of the file camera, snapshots. No display.
#include "WebcamTestSupport.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/WatermarkSetting.h"
#include "overlay/QWatermarkPainter.h"
#include "record/QCameraFrameTransformThread.h"
#include "record/QCameraObject.h"
#include "record/QRecordCameraObject.h"
#include "record/base/FileCamera.h"
#include "record/base/QLVCamera.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/resource.h>

using namespace webcamtest;
using testsupport::ReceivedSignals;

namespace {

const CameraInfo kFileCamera(CameraDescription { kFileCameraDevice, kFileCameraName });

// Every signal of the camera object, in the order emitted.
class SignalLog : public QObject {
public:
    explicit SignalLog(QCameraObject *camera)
        : m_camera(camera)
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
    // The camera's thread reports into the list: no report may land in it once it goes, and the
    // last one made is finished before it goes.
    ~SignalLog() override
    {
        disconnect(m_camera, nullptr, this, nullptr);
        const std::lock_guard<std::mutex> lock(m_mutex);
    }
    QStringList entries() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    void add(const QString &entry)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_entries << entry;
    }
    QCameraObject *m_camera;
    // A standard mutex, not a QMutex: the thread sanitizer sees its order.
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

// Passes every call on to the file camera and counts those made from the GUI thread while
// watched: the device belongs to the command thread.
class WatchedSession : public CameraSession {
public:
    WatchedSession(std::unique_ptr<CameraSession> inner, std::atomic<bool> *watching, std::atomic<int> *guiCalls)
        : m_inner(std::move(inner))
        , m_watching(watching)
        , m_guiCalls(guiCalls)
    {
    }
    QCamera::Status status() const override { return (note(), m_inner->status()); }
    void load() override { note(), m_inner->load(); }
    void start() override { note(), m_inner->start(); }
    void stop() override { note(), m_inner->stop(); }
    QList<QCameraViewfinderSettings> supportedViewfinderSettings() const override
    {
        return (note(), m_inner->supportedViewfinderSettings());
    }
    QList<QVideoFrame::PixelFormat> supportedPixelFormats() const override
    {
        return (note(), m_inner->supportedPixelFormats());
    }
    QList<QSize> supportedResolutions() const override { return (note(), m_inner->supportedResolutions()); }
    QList<QCamera::FrameRateRange> supportedFrameRateRanges() const override
    {
        return (note(), m_inner->supportedFrameRateRanges());
    }
    QCameraViewfinderSettings viewfinderSettings() const override { return (note(), m_inner->viewfinderSettings()); }
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override
    {
        note(), m_inner->setViewfinderSettings(settings);
    }
    void setViewfinder(QAbstractVideoSurface *surface) override { note(), m_inner->setViewfinder(surface); }
    bool hasControls() const override { return (note(), m_inner->hasControls()); }
    bool queryControl(quint32 id, V4L2ControlRange *range) const override
    {
        return (note(), m_inner->queryControl(id, range));
    }
    bool readControl(quint32 id, qint32 *value) const override { return (note(), m_inner->readControl(id, value)); }
    bool writeControl(quint32 id, qint32 value) override { return (note(), m_inner->writeControl(id, value)); }

private:
    void note() const
    {
        if (*m_watching && QThread::currentThread() == qApp->thread())
            ++*m_guiCalls;
    }
    std::unique_ptr<CameraSession> m_inner;
    std::atomic<bool> *m_watching;
    std::atomic<int> *m_guiCalls;
};

class WatchedBackend : public CameraBackend {
public:
    explicit WatchedBackend(CameraBackend *inner)
        : m_inner(inner)
    {
    }
    QList<CameraDescription> availableCameras() override { return m_inner->availableCameras(); }
    CameraDescription defaultCamera() override { return m_inner->defaultCamera(); }
    std::unique_ptr<CameraSession> open(const CameraDescription &camera) override
    {
        return std::make_unique<WatchedSession>(m_inner->open(camera), &watching, &guiCalls);
    }
    std::atomic<bool> watching { false };
    std::atomic<int> guiCalls { 0 };

private:
    CameraBackend *m_inner;
};

// The threads of this process, as the kernel lists them.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

bool waitForPicture(const ReceivedSignals &spy, int count = 1)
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
        ReceivedSignals supported(&camera, &QCameraObject::emitSupportedSettings);
        ReceivedSignals current(&camera, &QCameraObject::emitCurrentSettings);
        ReceivedSignals started(&camera, &QCameraObject::emitCameraStartResult);
        ReceivedSignals frames(&camera, &QCameraObject::emitFrame);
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
        ReceivedSignals started(&camera, &QCameraObject::emitCameraStartResult);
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

    // The GUI thread asks what a recording start asks (is the camera on, its format) while the
    // command thread opens, reformats and stops the camera: the answers come from what the
    // commands published, and the device is never called from the GUI thread meanwhile.
    void guiQuestionsDuringCommandsNeverReachTheDevice()
    {
        WatchedBackend watched(m_backend.get());
        setCameraBackend(&watched);
        {
            QCameraObject camera;
            camera.setCamera(kFileCamera, false);
            camera.wait();
            const CameraSettings yuv { QSize(320, 240), 25, int(QVideoFrame::Format_YUV420P) };
            const CameraSettings rgb { QSize(320, 240), 25, int(QVideoFrame::Format_RGB32) };
            watched.watching = true;
            int asked = 0;
            for (int round = 0; round < 12; ++round) {
                switch (round % 3) {
                case 0:
                    camera.openCamera();
                    break;
                case 1:
                    camera.OnSetSettings(round % 2 ? yuv : rgb);
                    break;
                default:
                    camera.closeCamera();
                    break;
                }
                do {
                    (void)camera.isCameraStarted();
                    (void)camera.getCurrentSettings();
                    ++asked;
                } while (camera.isRunning());
            }
            camera.wait();
            QVERIFY(asked >= 12);
            QCOMPARE(watched.guiCalls.load(), 0);
            // The format read on the GUI thread is the one the last format command set.
            camera.OnSetSettings(yuv);
            camera.wait();
            QCOMPARE(camera.getCurrentSettings(), yuv);
            QCOMPARE(watched.guiCalls.load(), 0);
            watched.watching = false;
        }
        setCameraBackend(m_backend.get());
    }

    // No camera: the stages' threads never start, and asking to open the camera still answers.
    void withoutADeviceNoStageThreadRuns()
    {
        FileCameraBackend missing(m_dir.filePath("no-such-clip.mp4"));
        setCameraBackend(&missing);
        {
            const int before = threadCount();
            QRecordCameraObject pipeline;
            ReceivedSignals started(&pipeline, &QRecordCameraObject::emitCameraStartResult);
            pipeline.setCamera(CameraInfo(), true);
            pipeline.startCamera();
            QTRY_COMPARE(started.count(), 2);
            QVERIFY(!started.at(1).at(0).toBool());
            // Only the command thread ran, and it has ended.
            QTRY_VERIFY(threadCount() <= before);
        }
        setCameraBackend(m_backend.get());
    }

    // The webcam recording stage paints with its own painter from the settings as they were when
    // it was given them, while the GUI thread edits those records and paints the frame tick's
    // watermark from them at the same time.
    void recordingStageKeepsTheWatermarkItStartedWith()
    {
        WatermarkImageSetting image;
        WatermarkTextSetting text;
        text.strText = QStringLiteral("MMMM");
        text.strFontName = QStringLiteral("DejaVu Sans");
        text.dPointSize = 40;
        text.colorText = Qt::red;
        text.setting.alpha = 255;
        text.bTiled = true;
        const QFontMetricsF metrics(QFont(text.strFontName, int(text.dPointSize)));
        text.nWidth = int(metrics.horizontalAdvance(text.strText) + 0.5);
        text.nHeight = int(metrics.height() + 0.5);

        QCameraRecordingImageTransformThread stage;
        stage.setWatermark(1.0, image, text);
        QList<QImage> results;
        QObject receiver;
        connect(
            &stage, &QueueProcessThread::emitProcessFinish, &receiver,
            [&](const QImage &picture) { results.append(picture); }, Qt::QueuedConnection);
        stage.startProcessing();
        QWatermarkPainter tick;
        tick.setTextSetting(&text);
        tick.setImageSetting(&image);
        QImage black(320, 240, QImage::Format_RGB32);
        black.fill(Qt::black);
        constexpr int kPictures = 24;
        for (int n = 0; n < kPictures; ++n) {
            stage.pushImage(black);
            text.colorText = n % 2 ? QColor(Qt::blue) : QColor(Qt::green);
            text.strText = n % 2 ? QStringLiteral("WW") : QStringLiteral("MMMMMMMM");
            QImage screen = black;
            tick.setPaintDevice(&screen);
            QVERIFY(tick.OnDrawWatermarkEx());
            QTRY_COMPARE(results.size(), n + 1);
        }
        stage.stopProcessing();
        for (const QImage &picture : results) {
            int red = 0;
            int other = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
                    other += qGreen(p) > 100 || qBlue(p) > 100;
                }
            }
            QVERIFY2(red > 1000, qPrintable(QString::number(red)));
            QCOMPARE(other, 0);
        }
    }

    void recordingStageReusesThePictureMemoryItsReceiversLetGo_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("flipH");
        QTest::addColumn<bool>("flipV");
        QTest::addColumn<bool>("watermark");
        QTest::newRow("turned 90, watermarked") << 90 << false << false << true;
        QTest::newRow("both mirrors, turned 270") << 270 << true << true << false;
        QTest::newRow("mirrored, turned 180") << 180 << true << false << false;
        QTest::newRow("upside down") << 0 << false << true << false;
        QTest::newRow("as it comes, watermarked") << 0 << false << false << true;
    }

    // A camera picture is megabytes, and fresh memory for each one is paid for page by page (each
    // first written page faults; on a busy machine that costs more than the turn). Once the
    // receiver has let a picture go, the next is made without new pages; pictures a receiver
    // still holds are never written again.
    void recordingStageReusesThePictureMemoryItsReceiversLetGo()
    {
        QFETCH(int, rotation);
        QFETCH(bool, flipH);
        QFETCH(bool, flipV);
        QFETCH(bool, watermark);
        // Declared first, so the held pictures outlive the stage that made them.
        QList<QImage> held;
        QCameraRecordingImageTransformThread stage;
        CameraTransformSettings settings;
        settings.rotation = rotation;
        settings.flipH = flipH;
        settings.flipV = flipV;
        stage.setTransformSettings(settings);
        if (watermark) {
            WatermarkTextSetting text;
            text.strText = QStringLiteral("W");
            text.strFontName = QStringLiteral("DejaVu Sans");
            text.dPointSize = 10;
            text.colorText = Qt::white;
            text.setting.alpha = 255;
            text.nWidth = 12;
            text.nHeight = 14;
            stage.setWatermark(1.0, WatermarkImageSetting(), text);
        }
        // The receiver runs on the stage's worker; its records are read under the same lock.
        std::mutex lock;
        std::condition_variable arrived;
        bool holding = false;
        std::vector<long> faults; // the worker's page faults so far, at each picture received
        connect(
            &stage, &QueueProcessThread::emitProcessFinish, this,
            [&](const QImage &picture) {
                rusage usage {};
                getrusage(RUSAGE_THREAD, &usage);
                {
                    const std::lock_guard<std::mutex> records(lock);
                    if (holding)
                        held.append(picture);
                    faults.push_back(usage.ru_minflt + usage.ru_majflt);
                }
                arrived.notify_one();
            },
            Qt::DirectConnection);
        stage.startProcessing();
        constexpr QSize kSize(1280, 720);
        auto send = [&](const QColor &colour) {
            QImage picture(kSize, QImage::Format_RGB32);
            picture.fill(colour);
            std::unique_lock<std::mutex> records(lock);
            const size_t before = faults.size();
            records.unlock();
            stage.pushImage(picture);
            records.lock();
            return arrived.wait_for(records, std::chrono::seconds(10), [&] { return faults.size() > before; });
        };
        constexpr int kLetGo = 6;
        for (int n = 0; n < kLetGo; ++n)
            QVERIFY(send(QColor(n * 40, 90, 90)));
        // After the first two (the memory first taken), fewer new pages than one picture has.
        const long pagesPerPicture = kSize.width() * kSize.height() * 4 / 4096;
        QVERIFY2(faults.back() - faults.at(1) < pagesPerPicture,
            qPrintable(QStringLiteral("%1 page faults for %2 pictures of %3 pages")
                           .arg(faults.back() - faults.at(1))
                           .arg(kLetGo - 2)
                           .arg(pagesPerPicture)));

        lock.lock();
        holding = true;
        lock.unlock();
        const QColor colours[] = { QColor(200, 0, 0), QColor(0, 0, 200), QColor(0, 200, 0), QColor(200, 200, 0) };
        for (const QColor &colour : colours)
            QVERIFY(send(colour));
        stage.stopProcessing();
        QCOMPARE(held.size(), 4);
        for (int i = 0; i < held.size(); ++i) {
            QCOMPARE(held.at(i).size(), kSize);
            // The corners carry no watermark: each still shows the colour it was made from.
            QCOMPARE(held.at(i).pixelColor(0, 0), colours[i]);
            QCOMPARE(held.at(i).pixelColor(kSize.width() - 1, kSize.height() - 1), colours[i]);
        }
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
        ReceivedSignals listened(&pipeline, &QRecordCameraObject::emitListenFrame);
        pipeline.setCamera(kFileCamera, false);
        pipeline.OnSetSettings(CameraSettings { QSize(320, 240), 25, pixelFormat });
        ReceivedSignals changed(&pipeline, &QRecordCameraObject::emitCameraSettingsChangedResult);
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
        ReceivedSignals stopped(&pipeline, &QRecordCameraObject::sigThreadStop);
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
        ReceivedSignals snapshots(&pipeline, &QRecordCameraObject::emitCameraSnapshot);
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
        ReceivedSignals listened(&pipeline, &QRecordCameraObject::emitListenFrame);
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
