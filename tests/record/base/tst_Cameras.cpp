// Cameras: the value types and their meta types, the device over a back-end of generated
// frames, the V4L2 control mapping checked against a table, the camera list with its probe and
// filter, the polling manager, and the real back-end with no camera present.
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "platform/V4L2Controls.h"
#include "record/base/CameraBackend.h"
#include "record/base/QLVCamera.h"
#include "record/base/QLVCameraManager.h"

#include <QCameraInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimer>
#include <linux/videodev2.h>

namespace {

// A control as the fake camera holds it: the range it reports and its current value. Nothing ties
// the two together, so a test may store a value outside the range.
struct FakeControl {
    V4L2ControlRange range;
    qint32 value = 0;
};

// Everything a test can say about a camera. It is passed by value into each session, so what a
// session writes to its controls does not reach the description kept by the back-end.
struct FakeCamera {
    CameraDescription device;
    QList<QCameraViewfinderSettings> settings;
    QMap<quint32, FakeControl> controls;
    // When set, start() returns without touching the status. The missing change to ActiveStatus is
    // the sole sign of failure.
    bool startFails = false;
};

using WriteLog = QList<QPair<quint32, qint32>>;

// Builds one listed format. The minimum and maximum rates are kept apart because a listed format
// carries a range, such as 5 to 29.97 frames a second.
QCameraViewfinderSettings format(int w, int h, qreal minRate, qreal maxRate, QVideoFrame::PixelFormat pf)
{
    QCameraViewfinderSettings s;
    s.setResolution(w, h);
    s.setMinimumFrameRate(minRate);
    s.setMaximumFrameRate(maxRate);
    s.setPixelFormat(pf);
    return s;
}

// A camera made of generated frames: a colour that changes with every frame.
class FakeSession : public CameraSession {
public:
    // The log is borrowed: it belongs to the back-end and must outlive the session.
    FakeSession(FakeCamera camera, WriteLog *writes)
        : m_camera(std::move(camera))
        , m_writes(writes)
    {
        // The first listed format is the starting one. With no formats the settings stay at their
        // defaults, whose resolution is invalid, and frames fall back to 64 x 48.
        if (!m_camera.settings.isEmpty())
            m_viewfinder = m_camera.settings.first();
        // The timer is set up here but runs only between start() and stop(), and it fires only
        // while an event loop runs, as inside QSignalSpy::wait().
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Without a surface the tick is dropped and the frame counter stays where it is.
            if (!m_surface)
                return;
            // The resolution is read at each tick, so changed viewfinder settings show from the
            // next frame on.
            QImage image(
                m_viewfinder.resolution().isValid() ? m_viewfinder.resolution() : QSize(64, 48), QImage::Format_RGB32);
            // Hues step by 37 degrees round the circle: 0, 37, 74 and so on to 333, then 370 % 360
            // = 10. As 37 and 360 share no factor, a hue comes back only after 360 frames.
            image.fill(QColor::fromHsv((m_frame++ * 37) % 360, 255, 255));
            m_surface->present(QVideoFrame(image));
        });
    }

    QCamera::Status status() const override { return m_status; }
    // Only an unloaded camera changes here; a second call on a loaded or active one does nothing.
    void load() override
    {
        if (m_status == QCamera::UnloadedStatus)
            m_status = QCamera::LoadedStatus;
    }
    // Becomes active at once, whatever the status was; no earlier load() is asked for.
    void start() override
    {
        if (m_camera.startFails)
            return;
        m_status = QCamera::ActiveStatus;
        m_timer.start();
    }
    // Falls back to loaded rather than unloaded, so the camera can be started again without
    // another load().
    void stop() override
    {
        m_timer.stop();
        m_status = QCamera::LoadedStatus;
    }
    QList<QCameraViewfinderSettings> supportedViewfinderSettings() const override { return m_camera.settings; }
    QCameraViewfinderSettings viewfinderSettings() const override { return m_viewfinder; }
    // Takes any settings without comparing them to the listed formats. A refusal seen by a test
    // therefore comes from QLVCamera, not from here.
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override { m_viewfinder = settings; }
    // The surface is kept as a plain pointer and not owned; null stops delivery while the timer
    // goes on.
    void setViewfinder(QAbstractVideoSurface *surface) override { m_surface = surface; }
    bool hasControls() const override { return !m_camera.controls.isEmpty(); }
    // For a control the camera lacks, the result is false and the caller's range is left as it
    // was.
    bool queryControl(quint32 id, V4L2ControlRange *range) const override
    {
        if (!m_camera.controls.contains(id))
            return false;
        *range = m_camera.controls.value(id).range;
        return true;
    }
    bool readControl(quint32 id, qint32 *value) const override
    {
        if (!m_camera.controls.contains(id))
            return false;
        *value = m_camera.controls.value(id).value;
        return true;
    }
    bool writeControl(quint32 id, qint32 value) override
    {
        // Logged before the control is looked up, so a write to a control the camera lacks shows
        // in the log too. The value is not checked against the range either, which leaves that
        // check to the device under test.
        m_writes->append({ id, value });
        if (!m_camera.controls.contains(id))
            return false;
        m_camera.controls[id].value = value;
        return true;
    }

private:
    // This session's own copy. Written values live here and are gone with the session; the next
    // open() starts from the back-end's values again.
    FakeCamera m_camera;
    WriteLog *m_writes;
    QCamera::Status m_status = QCamera::UnloadedStatus;
    QCameraViewfinderSettings m_viewfinder;
    QAbstractVideoSurface *m_surface = nullptr;
    QTimer m_timer;
    int m_frame = 0;
};

// Hands the fake cameras to the code under test. The public fields are read afresh at each call,
// so a test plugs and unplugs cameras by editing the list between calls.
class FakeBackend : public CameraBackend {
public:
    QList<FakeCamera> cameras;
    // Place of the default camera in the list. An index past the end means there is no default; it
    // must not be negative.
    int defaultIndex = 0;
    // Counts sessions really opened, which is how the tests tell a probed camera from one whose
    // earlier result was reused.
    int opens = 0;
    // One log for all sessions of this back-end, in the order of the writes.
    WriteLog writes;

    QList<CameraDescription> availableCameras() override
    {
        QList<CameraDescription> list;
        for (const FakeCamera &c : qAsConst(cameras))
            list.append(c.device);
        return list;
    }
    CameraDescription defaultCamera() override
    {
        return defaultIndex < cameras.size() ? cameras.at(defaultIndex).device : CameraDescription();
    }
    // Finds the camera by device name alone; the description plays no part. An unknown name gives
    // a null session and is not counted.
    std::unique_ptr<CameraSession> open(const CameraDescription &device) override
    {
        for (const FakeCamera &c : qAsConst(cameras)) {
            if (c.device.deviceName == device.deviceName) {
                ++opens;
                return std::make_unique<FakeSession>(c, &writes);
            }
        }
        return nullptr;
    }
};

// A camera with three formats and no controls. The largest format is not the first one, so a
// device that merely kept the session's starting format would fail the test of the choice.
FakeCamera camera(const QString &node, const QString &description)
{
    FakeCamera c;
    c.device = { node, description };
    c.settings = { format(640, 480, 5, 30, QVideoFrame::Format_YUYV),
        format(1280, 720, 5, 29.97, QVideoFrame::Format_RGB32), format(1280, 720, 5, 10, QVideoFrame::Format_YUYV) };
    return c;
}

// Every control the mapping may ask for, each with its own range: minimum -(n+1), maximum
// 100+n, step n+1, default n, value n+2, where n is the control's place in this list.
const quint32 kAllControls[] = { V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_HUE,
    V4L2_CID_HUE_AUTO, V4L2_CID_SATURATION, V4L2_CID_SHARPNESS, V4L2_CID_GAMMA, V4L2_CID_WHITE_BALANCE_TEMPERATURE,
    V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN,
    V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE, V4L2_CID_ZOOM_ABSOLUTE,
    V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO, V4L2_CID_IRIS_ABSOLUTE, V4L2_CID_FOCUS_ABSOLUTE,
    V4L2_CID_FOCUS_AUTO, V4L2_CID_EXPOSURE_AUTO_PRIORITY };

// Place of a control in the table. An id that is not listed gives 23, one past the last place,
// rather than an error.
int controlIndex(quint32 id)
{
    return int(std::find(std::begin(kAllControls), std::end(kAllControls), id) - std::begin(kAllControls));
}

// Derives a control from its place n, so that no two share a range and a mix-up in the mapping
// shows. Gain has n = 11: minimum -12, maximum 111, step 12, default 11, value 13.
FakeControl tableControl(quint32 id)
{
    const int n = controlIndex(id);
    FakeControl c;
    c.range = { -(n + 1), 100 + n, n + 1, n };
    c.value = n + 2;
    return c;
}

// Starts from the table and then overwrites the automatic switches, since the table's n + 2 is no
// meaningful mode for them.
FakeCamera cameraWithAllControls()
{
    FakeCamera c = camera("/dev/video0", "Table Camera");
    for (quint32 id : kAllControls)
        c.controls.insert(id, tableControl(id));
    // Automatic modes: white balance and focus on, exposure manual, the others off.
    c.controls[V4L2_CID_AUTO_WHITE_BALANCE].value = 1;
    c.controls[V4L2_CID_FOCUS_AUTO].value = 1;
    // Exposure mode is a menu and not a switch: V4L2_EXPOSURE_MANUAL has the value 1, which for
    // the switches around it means automatic.
    c.controls[V4L2_CID_EXPOSURE_AUTO].value = V4L2_EXPOSURE_MANUAL;
    c.controls[V4L2_CID_AUTOBRIGHTNESS].value = 0;
    c.controls[V4L2_CID_HUE_AUTO].value = 0;
    c.controls[V4L2_CID_AUTOGAIN].value = 0;
    return c;
}

} // namespace

// Each test, and each row of a table, runs between init() and cleanup(). The back-end, the probe
// setting, the camera list and the manager are shared by the whole process, so what one test
// leaves behind would change the next.
class TestCameras : public QObject {
    Q_OBJECT
private:
    // Owned by the test: made in init(), deleted in cleanup(), and lent to the camera code in
    // between.
    FakeBackend *m_backend = nullptr;

    void resetState()
    {
        // Let go first, so that the instance() call below makes a new manager; it is the making
        // that empties the list.
        releaseCameraManager();
        setCameraProbeEnabled(false);
        QLVCameraManager::instance(); // empties the cached list
        // Released again so that a test begins without a manager and makes its own if it needs
        // one.
        releaseCameraManager();
    }

private slots:
    // The fake goes in before the reset, so that the reset already works with it and not with the
    // machine's real cameras.
    void init()
    {
        m_backend = new FakeBackend;
        setCameraBackend(m_backend);
        resetState();
    }
    // The reverse order of init(): reset while the fake still exists, then take it out, and delete
    // it last. Deleted earlier, it would leave the camera code with a dangling pointer.
    void cleanup()
    {
        resetState();
        setCameraBackend(nullptr);
        delete m_backend;
        m_backend = nullptr;
    }

    void cameraMetaTypesAreRegistered()
    {
        // Looked up by name, as Qt does for signal arguments passed between threads; an
        // unregistered name gives UnknownType.
        QVERIFY(QMetaType::type("CameraInfo") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QList<CameraInfo>") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("CameraSettings") != QMetaType::UnknownType);
        const CameraInfo original(CameraDescription { "/dev/video3", "Desk Camera" });
        const QVariant carried = QVariant::fromValue(QList<CameraInfo> { original });
        QCOMPARE(carried.value<QList<CameraInfo>>().first().description(), QStringLiteral("Desk Camera"));
    }

    // Two cameras are equal when they name the same device. Being null is another matter: a camera
    // is null without a device name, but also when it is marked unavailable.
    void cameraInfoIdentity()
    {
        const CameraInfo none;
        const CameraInfo desk(CameraDescription { "/dev/video0", "Desk" });
        CameraInfo deskCopy = desk;
        QVERIFY(none.isNull());
        QVERIFY(none == CameraInfo());
        QVERIFY(!desk.isNull());
        QVERIFY(desk != none);
        deskCopy.setAvailable(false);
        QVERIFY(deskCopy == desk); // availability is not part of the identity
        // Equal to a camera that is not null and yet null itself, so equality says nothing about
        // whether a camera can be used.
        QVERIFY(deskCopy.isNull());
        QVERIFY(CameraInfo(CameraDescription { "", "Unnamed" }).isNull());
        // The same description on another device node is a different camera.
        QVERIFY(desk != CameraInfo(CameraDescription { "/dev/video1", "Desk" }));
        QCOMPARE(none.deviceName(), QString());
    }

    void deviceChoosesTheLargestFormatAndDeliversFrames()
    {
        m_backend->cameras = { camera("/dev/video0", "Desk") };
        // The list must be fetched after the fake cameras are set; true asks for a fresh one.
        QLVCamera device(getCameraList(true).first());
        QCOMPARE(device.state(), int(QLVCamera::Loaded));
        // 1280 x 720 at 29.97 (listed as 30) beats 640 x 480 at 30 and 1280 x 720 at 10.
        const CameraSettings current = device.getCurrentSettings();
        QCOMPARE(current.resolution, QSize(1280, 720));
        QCOMPARE(current.frameRate, 30);
        QCOMPARE(current.pixelFormat, int(QVideoFrame::Format_RGB32));
        QCOMPARE(device.supportedSettings().size(), 3);
        // One rate for each listed format, in the camera's order and with repeats: 30, then 29.97
        // rounded to 30, then 10.
        QCOMPARE(device.supportedFrameRates(), (QList<int> { 30, 30, 10 }));

        // The spy is in place before the start, so the first frame cannot be missed.
        QSignalSpy frames(&device, &QLVCamera::emitCaptureFrame);
        QVERIFY(device.startCamera());
        QCOMPARE(device.state(), int(QLVCamera::Started));
        QVERIFY(frames.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(frames.first().first().value<QVideoFrame>().size(), QSize(1280, 720));
        QVERIFY(device.lastFrame().isValid());
        QVERIFY(device.stopCamera());
        QCOMPARE(device.state(), int(QLVCamera::Loaded));
    }

    // Size, rate and pixel format are each looked up among the listed values on their own. Every
    // refused row has exactly one unknown part, which shows that each of the three is checked.
    void formatPartsAreCheckedSeparately_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("pixelFormat");
        QTest::addColumn<bool>("accepted");
        // The camera lists 1280 x 720 at 10 in YUYV and at 29.97 in RGB32. Each part occurs
        // somewhere, so the mixture is accepted.
        QTest::newRow("combination never listed") << QSize(1280, 720) << 10 << int(QVideoFrame::Format_RGB32) << true;
        QTest::newRow("another listed format") << QSize(640, 480) << 30 << int(QVideoFrame::Format_YUYV) << true;
        QTest::newRow("unknown size") << QSize(1920, 1080) << 30 << int(QVideoFrame::Format_YUYV) << false;
        // 25 lies inside the listed range of 5 to 30 and is still refused: a rate has to match a
        // listed maximum.
        QTest::newRow("unknown rate") << QSize(640, 480) << 25 << int(QVideoFrame::Format_YUYV) << false;
        QTest::newRow("unknown pixel format") << QSize(640, 480) << 30 << int(QVideoFrame::Format_NV12) << false;
    }
    void formatPartsAreCheckedSeparately()
    {
        QFETCH(QSize, size);
        QFETCH(int, rate);
        QFETCH(int, pixelFormat);
        QFETCH(bool, accepted);
        m_backend->cameras = { camera("/dev/video0", "Desk") };
        QLVCamera device(getCameraList(true).first());
        CameraSettings wanted;
        wanted.resolution = size;
        wanted.frameRate = rate;
        wanted.pixelFormat = pixelFormat;
        const CameraSettings before = device.getCurrentSettings();
        QCOMPARE(device.SetCurrentSettings(wanted), accepted);
        // A refused request leaves the former settings untouched, also the parts that were valid.
        QCOMPARE(device.getCurrentSettings(), accepted ? wanted : before);
    }

    void deviceWithoutCameraRefusesEverything()
    {
        setLogEnabled(true);
        const QString folder = QDir::tempPath() + "/vidorra-camera-log";
        // Removes what an earlier run left, so that the message found below was written by this
        // one.
        QDir(folder).removeRecursively();
        QVERIFY(initLog(folder.toLocal8Bit().constData(), "camera.log"));
        // Braces are needed: with parentheses the line would declare a function named device.
        QLVCamera device { CameraInfo() };
        QCOMPARE(device.state(), int(QLVCamera::NoCamera));
        QVERIFY(!device.startCamera());
        QVERIFY(!device.stopCamera());
        QCOMPARE(device.getCurrentSettings(), CameraSettings());
        QVERIFY(!device.SetCurrentSettings(CameraSettings()));
        // Closed before it is read, so that the message is in the file.
        closeLogFile();
        setLogEnabled(false);
        QFile log(folder + "/camera.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("[UI] SetCurrentSettings  m_pCamera == NULL"));
        CameraPropertyRange range;
        QVERIFY(!device.getVideoProcAmpProperty(QLVCamera::VideoProcAmp_Brightness, &range));
    }

    // Each row gives the key passed to the getter and the property id expected back. They agree
    // except for power line (10 gives 13) and exposure priority (7 gives 19). The capability holds
    // Auto only where an automatic control stands beside the manual one; the flags tell the mode
    // the fake camera is in.
    void controlsMapToV4L2_data()
    {
        QTest::addColumn<bool>("videoProcAmp");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("propertyId");
        QTest::addColumn<quint32>("control"); // 0: V4L2 has none, the property is absent
        QTest::addColumn<int>("capability");
        QTest::addColumn<int>("flags");
        const int manual = CameraPropertyRange::Manual, both = manual | CameraPropertyRange::Auto;
        const int automatic = CameraPropertyRange::Auto;
        QTest::newRow("brightness") << true << 0 << 0 << quint32(V4L2_CID_BRIGHTNESS) << both << manual;
        QTest::newRow("contrast") << true << 1 << 1 << quint32(V4L2_CID_CONTRAST) << manual << manual;
        QTest::newRow("hue") << true << 2 << 2 << quint32(V4L2_CID_HUE) << both << manual;
        QTest::newRow("saturation") << true << 3 << 3 << quint32(V4L2_CID_SATURATION) << manual << manual;
        QTest::newRow("sharpness") << true << 4 << 4 << quint32(V4L2_CID_SHARPNESS) << manual << manual;
        QTest::newRow("gamma") << true << 5 << 5 << quint32(V4L2_CID_GAMMA) << manual << manual;
        QTest::newRow("colour enable") << true << 6 << 6 << 0u << 0 << 0;
        // Automatic, because the fake camera has its white balance switch at 1; focus below is
        // automatic for the same reason.
        QTest::newRow("white balance") << true << 7 << 7 << quint32(V4L2_CID_WHITE_BALANCE_TEMPERATURE) << both
                                       << automatic;
        QTest::newRow("backlight") << true << 8 << 8 << quint32(V4L2_CID_BACKLIGHT_COMPENSATION) << manual << manual;
        QTest::newRow("gain") << true << 9 << 9 << quint32(V4L2_CID_GAIN) << both << manual;
        QTest::newRow("power line") << true << 10 << 13 << quint32(V4L2_CID_POWER_LINE_FREQUENCY) << manual << manual;
        QTest::newRow("pan") << false << 0 << 0 << quint32(V4L2_CID_PAN_ABSOLUTE) << manual << manual;
        QTest::newRow("tilt") << false << 1 << 1 << quint32(V4L2_CID_TILT_ABSOLUTE) << manual << manual;
        QTest::newRow("roll") << false << 2 << 2 << 0u << 0 << 0;
        QTest::newRow("zoom") << false << 3 << 3 << quint32(V4L2_CID_ZOOM_ABSOLUTE) << manual << manual;
        // Both modes are possible, but the camera stands at V4L2_EXPOSURE_MANUAL, so the current
        // flag is manual.
        QTest::newRow("exposure") << false << 4 << 4 << quint32(V4L2_CID_EXPOSURE_ABSOLUTE) << both << manual;
        QTest::newRow("iris") << false << 5 << 5 << quint32(V4L2_CID_IRIS_ABSOLUTE) << manual << manual;
        QTest::newRow("focus") << false << 6 << 6 << quint32(V4L2_CID_FOCUS_ABSOLUTE) << both << automatic;
        QTest::newRow("exposure priority")
            << false << 7 << 19 << quint32(V4L2_CID_EXPOSURE_AUTO_PRIORITY) << manual << manual;
    }
    void controlsMapToV4L2()
    {
        QFETCH(bool, videoProcAmp);
        QFETCH(int, key);
        QFETCH(int, propertyId);
        QFETCH(quint32, control);
        QFETCH(int, capability);
        QFETCH(int, flags);
        m_backend->cameras = { cameraWithAllControls() };
        QLVCamera device(getCameraList(true).first());
        CameraPropertyRange entry;
        const bool present
            = videoProcAmp ? device.getVideoProcAmpProperty(key, &entry) : device.getCameraControlProperty(key, &entry);
        QCOMPARE(present, control != 0);
        // A property without a control has nothing more to compare.
        if (!present)
            return;
        // Worked out again from the control's place in the table. Contrast, at n = 2, must come
        // back as -3 to 102, step 3, default 2, value 4.
        const FakeControl expected = tableControl(control);
        QCOMPARE(entry.propertyId, propertyId);
        QCOMPARE(entry.minimum, expected.range.minimum);
        QCOMPARE(entry.maximum, expected.range.maximum);
        QCOMPARE(entry.step, expected.range.step);
        QCOMPARE(entry.defaultValue, expected.range.defaultValue);
        QCOMPARE(entry.value, expected.value);
        QCOMPARE(entry.capabilityFlags, capability);
        QCOMPARE(entry.flags, flags);
        QVERIFY(!entry.changed);
    }

    void missingControlsAreAbsent()
    {
        FakeCamera c = cameraWithAllControls();
        c.controls.remove(V4L2_CID_ZOOM_ABSOLUTE);
        // Only the automatic switch goes, while V4L2_CID_GAIN stays: the property must survive
        // with its capability cut down to manual.
        c.controls.remove(V4L2_CID_AUTOGAIN);
        m_backend->cameras = { c };
        QLVCamera device(getCameraList(true).first());
        CameraPropertyRange entry;
        QVERIFY(!device.getCameraControlProperty(QLVCamera::CameraControl_Zoom, &entry));
        QVERIFY(device.getVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, &entry));
        QCOMPARE(entry.capabilityFlags, int(CameraPropertyRange::Manual));
        // No automatic gain to switch on: refused, never pretended.
        QVERIFY(!device.setVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, entry.value, true));
        QVERIFY(!device.getVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, nullptr));
        // A key outside the table is refused like a missing control.
        QVERIFY(!device.getVideoProcAmpProperty(42, &entry));
    }

    void settingPropertiesWritesTheirControls()
    {
        m_backend->cameras = { cameraWithAllControls() };
        QLVCamera device(getCameraList(true).first());
        CameraPropertyRange gain;
        QVERIFY(device.getVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, &gain));
        // A reference and not a copy, so the checks below see writes made later.
        WriteLog &writes = m_backend->writes;

        QVERIFY(device.setVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, gain.value, false));
        QVERIFY(writes.isEmpty()); // unchanged: nothing sent

        // 112 is one above the maximum of 111. The refusal comes before anything is sent, so the
        // automatic switch is not touched either.
        QVERIFY(!device.setVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, gain.maximum + 1, false));
        QVERIFY(writes.isEmpty());

        QVERIFY(device.setVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, gain.minimum, false));
        // The automatic mode goes off before the value is written, because a camera may refuse or
        // override a manual value while it regulates the control itself.
        QCOMPARE(writes, (WriteLog { { V4L2_CID_AUTOGAIN, 0 }, { V4L2_CID_GAIN, gain.minimum } }));
        CameraPropertyRange after;
        QVERIFY(device.getVideoProcAmpProperty(QLVCamera::VideoProcAmp_Gain, &after));
        QVERIFY(after.changed);
        QCOMPARE(after.value, gain.minimum);

        writes.clear();
        QVERIFY(device.setCameraControlProperty(QLVCamera::CameraControl_Exposure, 50, true));
        // Switching to automatic sends the mode alone; the 50 passed along is not written.
        QCOMPARE(writes, (WriteLog { { V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY } }));

        writes.clear();
        QVERIFY(device.setCameraControlProperty(QLVCamera::CameraControl_Exposure, 60, false));
        // Manual mode first, then the value. 60 is no whole number of steps from the minimum (-18
        // + 4 x 18 = 54, next 72), and it is sent as given, without rounding.
        QCOMPARE(writes,
            (WriteLog { { V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL }, { V4L2_CID_EXPOSURE_ABSOLUTE, 60 } }));

        // Exposure priority is read but never written.
        writes.clear();
        // 0 lies within this control's range of -23 to 122, so it is not the range that causes the
        // refusal.
        QVERIFY(!device.setCameraControlProperty(QLVCamera::CameraControl_AutoExposurePriority, 0, false));
        QVERIFY(writes.isEmpty());
    }

    void resetWritesEveryDefault()
    {
        m_backend->cameras = { cameraWithAllControls() };
        QLVCamera device(getCameraList(true).first());
        device.resetAllProperties();
        CameraPropertyRange contrast;
        QVERIFY(device.getVideoProcAmpProperty(QLVCamera::VideoProcAmp_Contrast, &contrast));
        // Contrast started at 4 and its default is 2, so the reset has really moved it, and it
        // counts as changed.
        QCOMPARE(contrast.value, contrast.defaultValue);
        QVERIFY(contrast.changed);
        QVERIFY(m_backend->writes.contains({ V4L2_CID_CONTRAST, contrast.defaultValue }));
        QVERIFY(m_backend->writes.contains(
            { V4L2_CID_PAN_ABSOLUTE, tableControl(V4L2_CID_PAN_ABSOLUTE).range.defaultValue }));
        // White balance stays automatic: only its automatic mode is written again.
        QVERIFY(m_backend->writes.contains({ V4L2_CID_AUTO_WHITE_BALANCE, 1 }));
        QVERIFY(!m_backend->writes.contains(
            { V4L2_CID_EXPOSURE_AUTO_PRIORITY, tableControl(V4L2_CID_EXPOSURE_AUTO_PRIORITY).range.defaultValue }));
    }

    // The filter on the description heeds upper and lower case: the third camera has the same name
    // in small letters and stays listed.
    void hiddenVirtualCameraIsNeverListed()
    {
        m_backend->cameras = { camera("/dev/video0", "Desk"), camera("/dev/video1", "ZodoRizovur Virtual"),
            camera("/dev/video2", "zodorizovur lookalike") };
        const QList<CameraInfo> list = getCameraList(true);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).description(), QStringLiteral("Desk"));
        QCOMPARE(list.at(1).description(), QStringLiteral("zodorizovur lookalike"));
        // The search goes by device name, and the index counts in the filtered list: third in the
        // back-end, but second here.
        QCOMPARE(findCameraIndexByName("/dev/video2"), 1);
        QCOMPARE(findCameraIndexByName("/dev/video1"), -1);
        QCOMPARE(getCameraList(false), list);
    }

    void probingMarksCamerasThatCannotStart()
    {
        FakeCamera broken = camera("/dev/video1", "Broken");
        broken.startFails = true;
        m_backend->cameras = { camera("/dev/video0", "Desk"), broken };
        QList<CameraInfo> list = getCameraList(true);
        QVERIFY(list.at(0).isAvailable() && list.at(1).isAvailable()); // probing off
        QCOMPARE(m_backend->opens, 0);

        // Needed because cameras already known keep their earlier result. It also switches probing
        // off, so probing is switched on after it.
        resetState(); // forget the unprobed list
        setCameraProbeEnabled(true);
        list = getCameraList(true);
        QCOMPARE(m_backend->opens, 2);
        QVERIFY(!list.at(0).isNull());
        QVERIFY(list.at(1).isNull());
        // Known cameras keep their probe result without being opened again.
        list = getCameraList(true);
        QCOMPARE(m_backend->opens, 2);
        QVERIFY(list.at(1).isNull());
        m_backend->defaultIndex = 1;
        // The default camera is the broken one; its known probe result is applied without a
        // further open.
        QVERIFY(getDefaultCamera().isNull());
        QCOMPARE(m_backend->opens, 2);
    }

    void managerReportsOnlyChanges()
    {
        m_backend->cameras = { camera("/dev/video0", "Desk"), camera("/dev/video1", "Side") };
        QLVCameraManager *manager = QLVCameraManager::instance();
        QSignalSpy changed(manager, &QLVCameraManager::emitDevicesChanged);
        setCameraProbeEnabled(true);
        // Called directly instead of waiting for the timer. The cached list is still empty, so the
        // first poll counts as a change.
        manager->OnTimeout();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().first().value<QList<CameraInfo>>().size(), 2);
        QCOMPARE(m_backend->opens, 2);

        manager->OnTimeout(); // nothing changed
        QCOMPARE(changed.count(), 1);

        // One camera unplugged and another plugged in between two polls: all are probed again.
        m_backend->cameras[1] = camera("/dev/video2", "Other");
        // The number of cameras is still two, so the change shows only in which ones they are.
        // Both are opened, the known one too: 2 + 2 = 4.
        manager->OnTimeout();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(m_backend->opens, 4);

        // A camera more: only the new one is probed.
        m_backend->cameras.append(camera("/dev/video3", "Extra"));
        // With the other cameras unchanged, the count of opens rises by one, from 4 to 5.
        manager->OnTimeout();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(m_backend->opens, 5);
        QCOMPARE(getCameraList(false).size(), 3);

        QVERIFY(manager->startPolling());
        QVERIFY(manager->isPolling());
        manager->stopPolling();
        QVERIFY(!manager->isPolling());
    }

    void noCameraGivesEmptyListsQuietly()
    {
        // Takes the fake out for this test alone; cleanup() still deletes it.
        setCameraBackend(nullptr); // Qt Multimedia
        if (!QCameraInfo::availableCameras().isEmpty())
            QSKIP("this machine has a camera");
        setCameraProbeEnabled(true);
        QVERIFY(getCameraList(true).isEmpty());
        QVERIFY(getDefaultCamera().isNull());
        QVERIFY(!getDefaultCamera().hasDevice());
        QLVCameraManager *manager = QLVCameraManager::instance();
        QSignalSpy changed(manager, &QLVCameraManager::emitDevicesChanged);
        QVERIFY(manager->startPolling());
        // Waits a little longer than one poll interval, so a poll falls inside the wait. An empty
        // list that stays empty is no change, and the wait must run out without a signal.
        QVERIFY(!changed.wait(QLVCameraManager::kPollIntervalMs + 300));
        QVERIFY(getCameraList(false).isEmpty());
    }

    // A device node that cannot be opened leaves an object whose calls all return false, so
    // callers need not check isOpen() first.
    void v4l2DeviceThatIsMissingHasNoControls()
    {
        V4L2ControlDevice device(QStringLiteral("/dev/vidorra-no-such-camera"));
        QVERIFY(!device.isOpen());
        V4L2ControlRange range;
        qint32 value = 0;
        QVERIFY(!device.queryControl(V4L2_CID_BRIGHTNESS, &range));
        QVERIFY(!device.readControl(V4L2_CID_BRIGHTNESS, &value));
        QVERIFY(!device.writeControl(V4L2_CID_BRIGHTNESS, 1));
    }

    void sizesSortByAreaKeepingTheOrderOfEqualAreas_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QList<QSize>>("sorted");
        QTest::newRow("mixed with a repeat") << QList<QSize> { { 640, 480 }, { 1280, 720 }, { 320, 240 },
            { 1280, 720 } } << QList<QSize> { { 320, 240 }, { 640, 480 }, { 1280, 720 }, { 1280, 720 } };
        // 1280 x 720 = 921600 = 960 x 960: equal areas stay as the camera listed them, both ways.
        QTest::newRow("equal areas") << QList<QSize> { { 1280, 720 }, { 960, 960 } }
                                     << QList<QSize> { { 1280, 720 }, { 960, 960 } };
        // With the row above, this shows that the order of equal areas comes from the input and
        // not from width or height. 16 x 9 = 144 moves to the front past both.
        QTest::newRow("equal areas reversed") << QList<QSize> { { 960, 960 }, { 1280, 720 }, { 16, 9 } }
                                              << QList<QSize> { { 16, 9 }, { 960, 960 }, { 1280, 720 } };
        // 65536 x 65536 overflows an int area.
        QTest::newRow("large") << QList<QSize> { { 65536, 65536 }, { 1920, 1080 } }
                               << QList<QSize> { { 1920, 1080 }, { 65536, 65536 } };
        QTest::newRow("empty") << QList<QSize>() << QList<QSize>();
    }
    void sizesSortByAreaKeepingTheOrderOfEqualAreas()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(QList<QSize>, sorted);
        // For the large row, 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would sort
        // first; the expected order needs a wider area.
        QCOMPARE(sortSizesByArea(sizes), sorted);
    }
};

// Supplies main() with an application object, whose event loop the timers and the waits on signals
// depend on.
QTEST_MAIN(TestCameras)
#include "tst_Cameras.moc"
