/*
 * Drives one camera through a back-end session and passes its frames on as signals. The
 * constructor opens the device, reads its formats and picks a starting one, attaches the surface
 * and fills two tables of device controls. Frames go from the session to the surface, then by
 * signal to OnVideoFrame, which keeps the latest and signals it onward. Property changes are
 * checked against the tables, which mirror the device, before being written through the mapping
 * rows. The session pointer is null when nothing could be opened, and the methods that use the
 * device check it first.
 */
#include "record/base/QLVCamera.h"

#include "app/base/Log.h"
#include "platform/V4L2Controls.h"
#include "record/base/CameraBackend.h"

#include <QDebug>

#include <iterator>
#include <linux/videodev2.h>

namespace {

// How a camera property reaches the device: its V4L2 control and, where the device can
// choose the value itself, the control that switches that on. A zero control is a property
// V4L2 has no counterpart for: it is never listed.
struct PropertyMapping {
    // The key indexes the property tables and is what callers pass; the property id is only copied
    // into the table entry. The last two fields are the values written to the automatic control to
    // switch it on and off.
    int key;
    qint32 propertyId;
    quint32 control;
    quint32 autoControl;
    qint32 autoOn;
    qint32 autoOff;
};

// Zeros in the last three columns mean there is no automatic mode. For brightness, choosing
// automatic writes 1 to V4L2_CID_AUTOBRIGHTNESS, and a manual value is preceded by writing 0 to
// it.
const PropertyMapping kVideoProcAmpMap[] = {
    { QLVCamera::VideoProcAmp_Brightness, 0, V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS, 1, 0 },
    { QLVCamera::VideoProcAmp_Contrast, 1, V4L2_CID_CONTRAST, 0, 0, 0 },
    { QLVCamera::VideoProcAmp_Hue, 2, V4L2_CID_HUE, V4L2_CID_HUE_AUTO, 1, 0 },
    { QLVCamera::VideoProcAmp_Saturation, 3, V4L2_CID_SATURATION, 0, 0, 0 },
    { QLVCamera::VideoProcAmp_Sharpness, 4, V4L2_CID_SHARPNESS, 0, 0, 0 },
    { QLVCamera::VideoProcAmp_Gamma, 5, V4L2_CID_GAMMA, 0, 0, 0 },
    { QLVCamera::VideoProcAmp_ColorEnable, 6, 0, 0, 0, 0 },
    { QLVCamera::VideoProcAmp_WhiteBalance, 7, V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE, 1, 0 },
    { QLVCamera::VideoProcAmp_BacklightCompensation, 8, V4L2_CID_BACKLIGHT_COMPENSATION, 0, 0, 0 },
    { QLVCamera::VideoProcAmp_Gain, 9, V4L2_CID_GAIN, V4L2_CID_AUTOGAIN, 1, 0 },
    { QLVCamera::VideoProcAmp_PowerLineFrequency, 13, V4L2_CID_POWER_LINE_FREQUENCY, 0, 0, 0 },
};

// Exposure is the row whose switch is a menu and not a plain 0 or 1, so on and off have to be
// named per row.
const PropertyMapping kCameraControlMap[] = {
    { QLVCamera::CameraControl_Pan, 0, V4L2_CID_PAN_ABSOLUTE, 0, 0, 0 },
    { QLVCamera::CameraControl_Tilt, 1, V4L2_CID_TILT_ABSOLUTE, 0, 0, 0 },
    { QLVCamera::CameraControl_Roll, 2, 0, 0, 0, 0 },
    { QLVCamera::CameraControl_Zoom, 3, V4L2_CID_ZOOM_ABSOLUTE, 0, 0, 0 },
    // Aperture priority is the automatic exposure mode webcams offer; full auto is rare.
    { QLVCamera::CameraControl_Exposure, 4, V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO,
        V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_MANUAL },
    { QLVCamera::CameraControl_Iris, 5, V4L2_CID_IRIS_ABSOLUTE, 0, 0, 0 },
    { QLVCamera::CameraControl_Focus, 6, V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO, 1, 0 },
    { QLVCamera::CameraControl_AutoExposurePriority, 19, V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0, 0, 0 },
};

// Camera control properties above this one are read-only.
const int kLastWritableCameraControl = QLVCamera::CameraControl_Focus;

// Lets a range-based for loop run over either table, though the arrays differ in length and so in
// type.
struct MappingList {
    const PropertyMapping *first;
    const PropertyMapping *last;
    const PropertyMapping *begin() const { return first; }
    const PropertyMapping *end() const { return last; }
};

MappingList mappings(bool videoProcAmp)
{
    if (videoProcAmp)
        return { std::begin(kVideoProcAmpMap), std::end(kVideoProcAmpMap) };
    return { std::begin(kCameraControlMap), std::end(kCameraControlMap) };
}

const PropertyMapping *findMapping(bool videoProcAmp, int key)
{
    // A linear search is enough for about ten rows; null means the key is not in the chosen table.
    for (const PropertyMapping &m : mappings(videoProcAmp)) {
        if (m.key == key)
            return &m;
    }
    return nullptr;
}

int roundRate(qreal rate)
{
    // Adding a half before truncation rounds rates that are not negative: 29.97 gives 30 and 7.5
    // gives 8.
    return int(rate + 0.5);
}

} // namespace

QFrameCapture::QFrameCapture(QObject *parent)
    : QAbstractVideoSurface(parent)
{
}

QList<QVideoFrame::PixelFormat> QFrameCapture::supportedPixelFormats(QAbstractVideoBuffer::HandleType) const
{
    // Frames are passed on in whichever of these layouts the source picks; nothing is converted
    // here, so receivers must handle the frame's own format.
    return { QVideoFrame::Format_RGB24, QVideoFrame::Format_ARGB32, QVideoFrame::Format_RGB32,
        QVideoFrame::Format_RGB565, QVideoFrame::Format_RGB555, QVideoFrame::Format_BGRA32, QVideoFrame::Format_BGR32,
        QVideoFrame::Format_BGR24, QVideoFrame::Format_BGR565, QVideoFrame::Format_BGR555, QVideoFrame::Format_AYUV444,
        QVideoFrame::Format_YUV444, QVideoFrame::Format_YUV420P, QVideoFrame::Format_YV12, QVideoFrame::Format_UYVY,
        QVideoFrame::Format_YUYV, QVideoFrame::Format_NV12, QVideoFrame::Format_NV21 };
}

bool QFrameCapture::present(const QVideoFrame &frame)
{
    // Returning false tells the source that the frame was not accepted; an invalid one never
    // reaches the signal.
    if (!frame.isValid())
        return false;
    emit emitFrame(frame);
    return true;
}

QLVCamera::QLVCamera(const CameraInfo &camera, QObject *parent)
    : QObject(parent)
    , m_description(std::make_unique<CameraInfo>(camera))
    , m_surface(new QFrameCapture(this))
{
    if (camera.hasDevice())
        m_session = cameraBackend()->open(camera.device());
    if (m_session) {
        const QCamera::Status status = m_session->status();
        // A session that is already running is adopted as it is; any other is loaded first, before
        // its formats are read.
        if (status == QCamera::ActiveStatus || status == QCamera::StartingStatus) {
            m_state = Started;
        } else {
            m_session->load();
            m_state = Loaded;
        }
        readSupportedSettings();
        // The surface is attached after a format has been chosen, so the session has its settings
        // before it has anywhere to send frames.
        m_session->setViewfinder(m_surface);
        if (m_session->hasControls()) {
            readPropertyTable(true);
            readPropertyTable(false);
        } else {
            // Many cameras offer no controls; nothing a user needs told, so only the log has it.
            writeLog("[UI] camera %s offers no controls", qPrintable(camera.deviceName()));
        }
    } else if (camera.hasDevice()) {
        writeLog("[UI] camera %s could not be opened", qPrintable(camera.deviceName()));
    }
    // With the default connection type, a frame emitted on another thread is queued to this
    // object's thread, while one from its own thread is handled at once.
    connect(m_surface, &QFrameCapture::emitFrame, this, &QLVCamera::OnVideoFrame);
}

QLVCamera::~QLVCamera()
{
    // The surface is a child object, deleted by QObject's destructor after this body, so the
    // session using it is gone first.
    releaseDevice();
}

void QLVCamera::readSupportedSettings()
{
    m_supportedPixelFormats = m_session->supportedPixelFormats();
    m_supportedResolutions = m_session->supportedResolutions();
    // Only the upper end of each range is kept, and it is this rounded list that
    // SetCurrentSettings compares against.
    for (const QCamera::FrameRateRange &range : m_session->supportedFrameRateRanges())
        m_supportedFrameRates.append(roundRate(range.maximumFrameRate));

    const QList<QCameraViewfinderSettings> settings = m_session->supportedViewfinderSettings();
    // Points into the local list, which is const and outlives the last use of the pointer below.
    const QCameraViewfinderSettings *best = nullptr;
    for (const QCameraViewfinderSettings &s : settings) {
        CameraSettings entry;
        entry.resolution = s.resolution();
        entry.frameRate = roundRate(s.maximumFrameRate());
        entry.pixelFormat = s.pixelFormat();
        m_supportedSettings.append(entry);
        // Widened before multiplying, as pixels times rate can outgrow 32 bits.
        const qint64 pixels = qint64(entry.resolution.width()) * entry.resolution.height();
        // The format with the most pixels per second wins: 1920x1080 at 30 gives 62208000 and
        // beats 1280x720 at 60 with 55296000. With whole rates, an equal later entry does not
        // displace the earlier one.
        if (!best
            || pixels * entry.frameRate
                > qint64(best->resolution().width()) * best->resolution().height() * best->maximumFrameRate())
            best = &s;
        writeLog("[UI] ================ SupportedSettings =================");
        writeLog("[UI] format: %d", int(s.pixelFormat()));
        writeLog("[UI] resolution: %dx%d", entry.resolution.width(), entry.resolution.height());
        writeLog("[UI] Framerate: %.1lf-%.1lf", s.minimumFrameRate(), s.maximumFrameRate());
    }
    if (best)
        m_session->setViewfinderSettings(*best);
}

void QLVCamera::readPropertyTable(bool videoProcAmp)
{
    QMap<int, CameraPropertyRange> &table = videoProcAmp ? m_videoProcAmp : m_cameraControl;
    for (const PropertyMapping &m : mappings(videoProcAmp)) {
        V4L2ControlRange range;
        CameraPropertyRange entry;
        // A property enters the table only if it has a control whose range and value can both be
        // read. A key absent from the table therefore means unsupported, and the getters and
        // setters refuse it.
        if (m.control == 0 || !m_session->queryControl(m.control, &range)
            || !m_session->readControl(m.control, &entry.value))
            continue;
        entry.propertyId = m.propertyId;
        entry.minimum = range.minimum;
        entry.maximum = range.maximum;
        entry.defaultValue = range.defaultValue;
        entry.step = range.step;
        // The capability flags say which modes the device offers, the other flags which one is in
        // force; manual is assumed until the automatic control says otherwise.
        entry.capabilityFlags = CameraPropertyRange::Manual;
        entry.flags = CameraPropertyRange::Manual;
        V4L2ControlRange autoRange;
        qint32 autoValue = 0;
        if (m.autoControl != 0 && m_session->queryControl(m.autoControl, &autoRange)) {
            entry.capabilityFlags |= CameraPropertyRange::Auto;
            // Anything but the off value counts as automatic. For exposure this covers full auto
            // as well as aperture priority, though only the latter is ever written.
            if (m_session->readControl(m.autoControl, &autoValue) && autoValue != m.autoOff)
                entry.flags = CameraPropertyRange::Auto;
        }
        table.insert(m.key, entry);
        if (m.key == (videoProcAmp ? int(VideoProcAmp_PowerLineFrequency) : int(CameraControl_AutoExposurePriority))) {
            qDebug() << (videoProcAmp ? "power line frequency" : "auto exposure priority") << "min:" << entry.minimum
                     << "max:" << entry.maximum << "step:" << entry.step << "def val:" << entry.defaultValue
                     << "cur val:" << entry.value << "supported flags:" << entry.capabilityFlags
                     << "cur flags:" << entry.flags;
        }
    }
}

bool QLVCamera::startCamera()
{
    if (!m_session)
        return false;
    if (m_state == Started)
        return true;
    m_session->start();
    // Starting returns nothing, so success is read from the status. A session still starting
    // counts as started.
    const QCamera::Status status = m_session->status();
    if (status == QCamera::ActiveStatus || status == QCamera::StartingStatus) {
        m_state = Started;
        return true;
    }
    m_state = Loaded;
    return false;
}

bool QLVCamera::stopCamera()
{
    if (!m_session)
        return false;
    // Stopping a camera that is not running succeeds without touching the session.
    if (m_state == Started) {
        m_session->stop();
        m_state = Loaded;
    }
    return true;
}

CameraSettings QLVCamera::getCurrentSettings()
{
    CameraSettings current;
    // Without a session the caller gets the defaults: a resolution of -1x-1, rate 0 and format 0.
    if (!m_session)
        return current;
    // An unloaded session is loaded first so that its settings can be read; this is why a getter
    // may change the state.
    if (m_session->status() == QCamera::UnloadedStatus) {
        m_session->load();
        m_state = Loaded;
    }
    const QCameraViewfinderSettings vf = m_session->viewfinderSettings();
    current.resolution = vf.resolution();
    current.frameRate = roundRate(vf.maximumFrameRate());
    current.pixelFormat = vf.pixelFormat();
    return current;
}

bool QLVCamera::SetCurrentSettings(const CameraSettings &settings)
{
    if (!m_session) {
        writeLog("[UI] SetCurrentSettings  m_pCamera == NULL");
        return false;
    }
    // The current rate is rounded before the comparison, so asking for 30 on a camera set to 29.97
    // changes nothing.
    if (settings == getCurrentSettings())
        return true;
    // Each part must be supported; their combination need not be one the camera listed.
    if (!m_supportedPixelFormats.contains(QVideoFrame::PixelFormat(settings.pixelFormat))
        || !m_supportedFrameRates.contains(settings.frameRate) || !m_supportedResolutions.contains(settings.resolution))
        return false;
    // Starting from the present settings keeps the fields that CameraSettings does not carry.
    QCameraViewfinderSettings vf = m_session->viewfinderSettings();
    // Equal lower and upper limits ask for one fixed rate and not a range.
    vf.setMinimumFrameRate(settings.frameRate);
    vf.setMaximumFrameRate(settings.frameRate);
    vf.setPixelFormat(QVideoFrame::PixelFormat(settings.pixelFormat));
    vf.setResolution(settings.resolution);
    m_session->setViewfinderSettings(vf);
    return true;
}

bool QLVCamera::getVideoProcAmpProperty(int key, CameraPropertyRange *out) const
{
    // On failure the output is left untouched.
    if (!out || !m_videoProcAmp.contains(key))
        return false;
    *out = m_videoProcAmp.value(key);
    return true;
}

bool QLVCamera::getCameraControlProperty(int key, CameraPropertyRange *out) const
{
    if (!out || !m_cameraControl.contains(key))
        return false;
    *out = m_cameraControl.value(key);
    return true;
}

bool QLVCamera::setVideoProcAmpProperty(int key, int value, bool automatic)
{
    return setProperty(true, key, value, automatic);
}

bool QLVCamera::setCameraControlProperty(int key, int value, bool automatic)
{
    return setProperty(false, key, value, automatic);
}

bool QLVCamera::setProperty(bool videoProcAmp, int key, int value, bool automatic)
{
    QMap<int, CameraPropertyRange> &table = videoProcAmp ? m_videoProcAmp : m_cameraControl;
    auto entry = table.find(key);
    // Both limits are allowed values. The range test also applies when automatic is asked for, so
    // callers must pass a value within range even then.
    if (entry == table.end() || value < entry->minimum || value > entry->maximum)
        return false;
    const qint32 flags = automatic ? CameraPropertyRange::Auto : CameraPropertyRange::Manual;
    // An unchanged value and mode count as success without a write to the device.
    if (entry->value == value && entry->flags == flags)
        return true;
    entry->value = value;
    entry->flags = flags;
    entry->changed = true;
    return applyProperty(videoProcAmp, key, *entry);
}

bool QLVCamera::applyProperty(bool videoProcAmp, int key, const CameraPropertyRange &entry)
{
    if (!m_session || !m_session->hasControls())
        return false;
    // The limit concerns camera controls only; image processing properties are not held back by
    // their key.
    if (!videoProcAmp && key > kLastWritableCameraControl) {
        qWarning() << "invalid property";
        return false;
    }
    const PropertyMapping *m = findMapping(videoProcAmp, key);
    if (!m || m->control == 0)
        return false;
    // In automatic mode only the switch is written; the stored value is not sent.
    if (entry.flags == CameraPropertyRange::Auto) {
        // A device without an automatic mode for this property has none to switch on.
        return m->autoControl != 0 && m_session->writeControl(m->autoControl, m->autoOn);
    }
    // The device ignores manual values while its automatic mode is on.
    if (m->autoControl != 0 && (entry.capabilityFlags & CameraPropertyRange::Auto)
        && !m_session->writeControl(m->autoControl, m->autoOff))
        return false;
    // Reached only in manual mode, after the automatic mode, if the device has one, was switched
    // off.
    return m_session->writeControl(m->control, entry.value);
}

void QLVCamera::resetAllProperties()
{
    // All entries are set to their defaults before the first write, and changed records which of
    // them differed. The mode flags stay as they are, so a property in automatic mode has its
    // switch written again and not its default value.
    for (QMap<int, CameraPropertyRange> *table : { &m_videoProcAmp, &m_cameraControl }) {
        for (CameraPropertyRange &entry : *table) {
            entry.changed = entry.defaultValue != entry.value;
            entry.value = entry.defaultValue;
        }
    }
    // Results are not checked, so one refused control does not keep the rest from being written.
    // The const iterators avoid detaching the map.
    for (auto it = m_videoProcAmp.cbegin(); it != m_videoProcAmp.cend(); ++it)
        applyProperty(true, it.key(), it.value());
    for (auto it = m_cameraControl.cbegin(); it != m_cameraControl.cend(); ++it)
        applyProperty(false, it.key(), it.value());
}

void QLVCamera::OnVideoFrame(const QVideoFrame &frame)
{
    // Stored before the signal goes out, so the member already holds this frame when the slots
    // run.
    m_lastFrame = frame;
    emit emitCaptureFrame(frame);
}

void QLVCamera::releaseDevice()
{
    // The pointer is null after the first release, so calling this again does no harm.
    if (m_session) {
        if (m_session->status() == QCamera::ActiveStatus) {
            m_session->stop();
            m_session->setViewfinder(nullptr);
        }
        m_session.reset();
    }
    m_state = NoCamera;
}
