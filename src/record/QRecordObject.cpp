#include "record/QRecordObject.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "app/base/CursorDrawing.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "media/records/ConvertedInfo.h"
#include "media/records/MediaJobParams.h"
#include "overlay/QWatermarkPainter.h"
#include "platform/X11Pointer.h"
#include "platform/X11Windows.h"
#include "platform/XScreenGrabber.h"
#include "record/QAutoCapturer.h"
#include "record/QRecordAudioObject.h"
#include "record/QRecordCameraObject.h"
#include "record/RecordEncoderParams.h"
#include "record/SnapshotInfo.h"
#include "record/WebcamPicture.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QWindowEnumerator.h"
#include "record/base/QWndInfo.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <memory>

namespace {

constexpr int kFrameTickMs = 10;
constexpr int kTimeTickMs = 100;
constexpr int kWaveTickMs = 50;
constexpr int64_t kSecond = 1000000;
// The watermark is placed on a preview of this size (corners (0, 0) and (529, 308)).
const QRect kWatermarkPreview(QPoint(0, 0), QPoint(529, 308));

qreal devicePixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

int roundHalfUp(double value)
{
    return int(value + 0.5);
}

bool capturesScreen(int mode)
{
    return mode == RecordModeScreen || mode == RecordModeGame || mode == RecordModeWindow;
}

bool followsWindow(int mode)
{
    return mode == RecordModeGame || mode == RecordModeWindow;
}

} // namespace

QRecordObject::QRecordObject(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<uint64_t>("uint64_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<uint16_t *>("uint16_t*");
    m_recorder = nxc_recorder_create(-1);
    m_systemAudio = new QRecordAudioObject(QRecordAudioObject::SystemSound, this);
    m_microphone = new QRecordAudioObject(QRecordAudioObject::Microphone, this);
    for (QRecordAudioObject *audio : { m_systemAudio, m_microphone }) {
        audio->setMeteringEnabled(true);
        connect(audio, &QRecordAudioObject::emitAudioRecordFail, this, &QRecordObject::emitAudioRecordFail);
        connect(audio, &QRecordAudioObject::emitVolume, this, &QRecordObject::emitAudioVolume);
    }
    m_watermarkPainter = new QWatermarkPainter(this);
    m_capturer = new QAutoCapturer(this);
    m_windowEnumerator = new QWindowEnumerator(this);
    m_camera = new QRecordCameraObject(this);
    m_camera->setWatermarkEnabled(true);
}

QRecordObject::~QRecordObject()
{
    stopRecord();
    nxc_recorder_destroy(m_recorder);
    m_recorder = nullptr;
    delete m_watermarkPainter;
    delete m_windowEnumerator;
    delete m_capturer;
}

void QRecordObject::setFilterWindows(const QList<WId> &exclude, const QList<WId> &include)
{
    m_excludeWindows = exclude;
    m_includeWindows = include;
}

void QRecordObject::computeCaptureRect()
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    const QRect screen = getCurrentRecordScreenRect();
    const qreal dpr = devicePixelRatio();
    const QPoint &position = settings->record.posRec;
    const QSize &size = settings->record.szRec;
    m_captureX = roundHalfUp(position.x() * dpr + screen.left());
    m_captureY = roundHalfUp(position.y() * dpr + screen.top());
    m_captureWidth = roundHalfUp(size.width() * dpr);
    m_captureHeight = roundHalfUp(size.height() * dpr);
    m_captureLeft = m_captureX;
    m_captureTop = m_captureY;
    m_captureRight = m_captureX + m_captureWidth - 1;
    m_captureBottom = m_captureY + m_captureHeight - 1;

    switch (m_mode) {
    case RecordModeScreen:
        m_capturer->setCaptureSource(0, 0, m_captureLeft, m_captureTop, m_captureRight, m_captureBottom);
        break;
    case RecordModeWindow:
        m_capturer->setCaptureSource(
            settings->record.windowInfo.window(), 0, 0, 0, m_captureWidth - 1, m_captureHeight - 1);
        break;
    case RecordModeGame:
        m_capturer->setCaptureSource(
            settings->record.gameWindowInfo.window(), 0, 0, 0, m_captureWidth - 1, m_captureHeight - 1);
        break;
    default:
        break;
    }
}

QList<WId> QRecordObject::exclusionList() const
{
    QList<WId> windows = m_excludeWindows;
    if (m_excludeOwnOverlapping) {
        const QRect capture(
            QPoint(m_captureX, m_captureY), QPoint(m_captureX + m_captureWidth - 1, m_captureY + m_captureHeight - 1));
        windows += m_windowEnumerator->ownWindowsIntersecting(capture, QWindowEnumerator::SkipOwnProcess);
    }
    return windows;
}

bool QRecordObject::setupWindowFilter()
{
    const QRect screen = getCurrentRecordScreenRect();
    m_capturer->setScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());
    computeCaptureRect();

    bool result = true;
    const QRect primary = getPrimaryScreenRect();
    if (m_mode == RecordModeScreen)
        result = screen == primary;
    else if (followsWindow(m_mode))
        result = primary.contains(QPoint(m_captureX, m_captureY));

    m_capturer->setIncludeWindows(m_includeWindows);
    const bool excluded = m_capturer->setExcludeWindows(exclusionList(), false);
    return result && excluded;
}

bool QRecordObject::startRecord(const QString &outputPath, float volume, bool withVideo)
{
    QProjectSetting *settings = currentProjectSetting();
    const CurrentFormatParams *format = currentOutputFormat();
    if (!settings || !format || !m_recorder) {
        writeLog("[UI] start record: %s", !settings ? "no settings" : !format ? "no output format" : "no recorder");
        return false;
    }
    m_withVideo = withVideo;
    m_stopInfoPending = true;
    m_outputPath = outputPath;
    const QByteArray path = outputPath.toUtf8();

    auto job = std::make_unique<MediaJobParams>();
    const CameraSettings camera = m_camera->getCurrentSettings();
    RecordJobSource source;
    source.mode = m_mode;
    source.areaSize = settings->record.szRec;
    source.cameraSize = camera.resolution;
    source.cameraFps = camera.frameRate;
    fillJobParams(*job, *format, source);
    m_outputWidth = job->VideoEncParam.nWith;
    m_outputHeight = job->VideoEncParam.nHeight;
    m_formatName = format->format;
    m_formatSuffix = format->suffix;

    nxc_params *params = nxc_params_create();
    applyEncoderParams(params, *job, withVideo);
    // The recorded webcam picture stays rectangular; the engine lays the round mask over it.
    if (m_mode == RecordModeWebcam && settings->camera.eShape == WebcamCircle)
        applyWebcamCircleMask(params, settings->camera.curFormat.resolution);
    if (m_mode == RecordModeWebcam)
        nxc_params_set_output_size(params, camera.resolution.width(), camera.resolution.height());
    else if (capturesScreen(m_mode))
        nxc_params_set_output_size(params, settings->record.szRec.width(), settings->record.szRec.height());

    m_systemAudio->setRecorder(m_recorder);
    m_systemAudio->setVolume(volume);
    m_microphone->setRecorder(m_recorder);
    m_camera->setRecorderSession(m_recorder);
    m_camera->setOutputPath(outputPath);
    m_camera->setThumbnailEnabled(m_mode == RecordModeWebcam);

    // Watermark sizes are chosen on a preview of the area fitted into 530 x 309.
    const QSize area = settings->record.szRec;
    const QRect fitted = fitSizeInRect(kWatermarkPreview, area.width(), area.height());
    const double scale = fitted.width() > 0 && area.width() > 0 ? double(area.width()) / fitted.width() : 1.0;
    m_watermarkPainter->setScale(scale);
    m_watermarkPainter->setTextSetting(&settings->textWatermark);
    m_watermarkPainter->setImageSetting(&settings->imageWatermark);
    m_watermarkPainter->loadWatermarkImage();

    nxc_params_op_619(params, 2);
    nxc_params_op_931(params, 1);
    nxc_params_op_63(params, 1);
    nxc_params_op_931(params, 0);
    nxc_source *extra = nxc_recorder_op_390();

    const RecordSetting &record = settings->record;
    const bool micUsable = record.bMicAudio && record.bMicAudioUsable;
    const bool both = record.bSystemAudio && micUsable;
    if (both) {
        nxc_params_op_63(params, 1);
        // The microphone feeds a track of its own, which the recording mixes in.
        m_microphone->setRecorder(nullptr);
    }
    if (micUsable)
        m_microphone->start();
    if (record.bSystemAudio)
        m_systemAudio->start();
    if (both)
        nxc_params_op_1025(params, m_microphone->track());

    nxc_source *desc = nxc_source_create_from_path(path.constData(), 1);
    nxc_source_set_key(desc, 0);
    if (m_recorderOption > 0)
        nxc_recorder_set_option(m_recorder, m_recorderOption);
    const int opened = nxc_recorder_open(m_recorder, desc, job->formatName.constData(), params);
    nxc_params_release(params);
    nxc_source_release(extra);
    nxc_source_release(desc);
    if (!opened) {
        writeLog("[UI] start record: the output could not be opened: %s", path.constData());
        m_stopInfoPending = false;
        // Nothing records into the capture threads any more; leaving them running would keep
        // the devices busy until the next stop.
        stopAudio();
        return false;
    }
    nxc_recorder_set_event_callback(m_recorder, &QRecordObject::engineEventCallback, this);

    computeCaptureRect();
    m_snapshotPending = false;
    qDebug() << "========================AUDIO_SYSTEM===========================" << record.bSystemAudio;
    qDebug() << "========================AUDIO_SYSTEM  VALID===========================" << record.bSystemAudioUsable;
    qDebug() << "========================AUDIO_MIC===========================" << record.bMicAudio;
    qDebug() << "========================AUDIO_MIC  VALID===========================" << record.bMicAudioUsable;

    m_systemAudio->setActive(true);
    m_microphone->setActive(true);

    if (nxc_recorder_get_state(m_recorder) != NXC_STATE_RUNNING) {
        writeLog("[UI] start record: the recorder did not start");
        stopRecord();
        m_stopInfoPending = false;
        return false;
    }
    m_failReported = false;
    m_thumbnailPath.clear();
    m_frameReuse.forget();
    m_capturer->watchChanges(true);
    qDebug() << "timer Start:" << QDateTime::currentDateTime();
    if (m_mode == RecordModeWebcam)
        m_camera->startRecording();
    // The webcam picture laid over screen frames is made ready beside the frame tick.
    m_camera->setOverlayWanted(capturesScreen(m_mode) && m_withVideo);
    startTimers();
    m_recordedTime = 0;
    loadCursorImages();
    return true;
}

void QRecordObject::startTimers()
{
    if (capturesScreen(m_mode) && m_withVideo)
        m_captureTimer = startTimer(kFrameTickMs, Qt::CoarseTimer);
    m_waveTimer = startTimer(kWaveTickMs, Qt::CoarseTimer);
    m_timeTimer = startTimer(kTimeTickMs, Qt::CoarseTimer);
}

void QRecordObject::killTimers()
{
    dropFrame();
    for (int *timer : { &m_captureTimer, &m_timeTimer, &m_waveTimer }) {
        if (*timer) {
            killTimer(*timer);
            *timer = 0;
        }
    }
}

void QRecordObject::stopAudio()
{
    m_systemAudio->stop();
    m_microphone->stop();
}

void QRecordObject::pauseRecord()
{
    killTimers();
    m_camera->pauseRecording();
    if (m_recorder)
        nxc_recorder_pause(m_recorder);
}

void QRecordObject::continueRecord()
{
    if (!m_recorder || nxc_recorder_get_state(m_recorder) != NXC_STATE_RUNNING)
        return;
    const int64_t pausedTime = nxc_recorder_resume(m_recorder);
    m_microphone->setPausedTime(pausedTime);
    if (m_mode == RecordModeWebcam)
        m_camera->resumeRecording();
    startTimers();
}

void QRecordObject::stopRecord()
{
    m_camera->pauseRecording();
    if (m_recorder && m_camera->hasDevice())
        m_camera->logDroppedPictures();
    m_camera->setOverlayWanted(false);
    stopAudio();
    killTimers();
    m_capturer->watchChanges(false);
    waitForThumbnail();
    waitForSnapshot();
    if (m_recorder) {
        const int64_t time = nxc_recorder_get_time(m_recorder);
        if (time != 0)
            m_recordedTime = time;
        nxc_recorder_stop(m_recorder);
        nxc_recorder_close(m_recorder);
        if (m_stopInfoPending) {
            m_stopInfoPending = false;
            emit sigRecordStopAndSaveFileInfo();
        }
    }
}

void QRecordObject::takeSnapshot(const QString &path)
{
    if (m_mode == RecordModeWebcam) {
        m_camera->requestSnapshot(path);
        return;
    }
    m_snapshotPath = path;
    m_snapshotPending = true;
}

QString QRecordObject::durationText(int64_t microseconds)
{
    const qint64 seconds = qMax<qint64>(0, microseconds / kSecond);
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds = QStringLiteral("%1:%2")
                                       .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
                                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesSeconds;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutesSeconds);
}

void QRecordObject::fillRecordFileInfo(ConvertedInfo &info)
{
    waitForThumbnail();
    m_outputPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    info.filePath = m_outputPath;
    info.thumbnailPath = m_mode == RecordModeWebcam ? m_camera->thumbnailPath() : m_thumbnailPath;
    info.width = m_outputWidth;
    info.height = m_outputHeight;
    info.resolutionText = resolutionText(m_outputWidth, m_outputHeight);
    const QFileInfo file(m_outputPath);
    info.fileSize = file.exists() ? file.size() : 0;
    info.sizeText = formatFileSize(quint64(info.fileSize));
    info.createTime = file.exists() ? fileCreationTime(m_outputPath).toSecsSinceEpoch() : 0;
    info.format = m_formatName;
    info.extension = m_formatSuffix;
    info.artist.clear();
    info.durationText = durationText(m_recordedTime);
    info.duration = m_recordedTime;
    info.videoFile = m_withVideo;
    info.newFile = true;
    info.imageFile = false;
}

QString QRecordObject::pendingClickSound() const
{
    return m_pendingClickSound.get();
}

void QRecordObject::setPendingClickSound(const QString &path)
{
    m_pendingClickSound.set(path);
}

int QRecordObject::engineEventCallback(void *user, nxc_recorder *handle, int event, nxc_event *eventObject)
{
    auto *self = static_cast<QRecordObject *>(user);
    if (!self)
        return 0;
    if (event != NXC_EVENT_FRAME)
        return 1;
    const QString sound = self->m_pendingClickSound.take();
    if (!sound.isEmpty())
        self->handOverClickSound(handle, nxc_event_get_time(eventObject), sound);
    return 1;
}

void QRecordObject::handOverClickSound(nxc_recorder *handle, int64_t time, const QString &path)
{
    nxc_recorder_set_sound_file(handle, path.toUtf8().constData());
    nxc_recorder_insert_sound(handle, time, 0, 0);
}

void QRecordObject::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == m_captureTimer && id != 0)
        onFrameTick();
    else if (id == m_timeTimer && id != 0)
        onTimeTick();
    else if (id == m_waveTimer && id != 0)
        onWaveTick();
    else
        QObject::timerEvent(event);
}

void QRecordObject::onTimeTick()
{
    if (!m_recorder)
        return;
    // The engine's error event arrives on an engine thread; its state is read here, on the GUI
    // thread, and reported once.
    if (nxc_recorder_get_state(m_recorder) == NXC_STATE_FAILED) {
        if (!m_failReported) {
            m_failReported = true;
            writeLog("[UI] the recorder failed while recording into %s", m_outputPath.toUtf8().constData());
            emit emitRecordFail();
        }
        return;
    }
    // A file deleted with its folder takes every write without an error, into nothing: the
    // recording fails as a full disk does.
    if (!m_failReported && !m_outputPath.isEmpty() && !QFileInfo::exists(m_outputPath)) {
        m_failReported = true;
        writeLog("[UI] the file %s is gone while recording into it", m_outputPath.toUtf8().constData());
        emit emitRecordFail();
        return;
    }
    const int64_t time = nxc_recorder_get_time(m_recorder);
    if (time != 0) {
        m_recordedTime = time;
        emit emitRecordTime(uint64_t(time));
    }
}

void QRecordObject::onWaveTick()
{
    if (!m_recorder)
        return;
    nxc_wave_buffer *buffer = nxc_recorder_get_wave_buffer(m_recorder, NXC_WAVE_MAGNITUDES);
    if (!buffer)
        return;
    auto *data = reinterpret_cast<uint16_t *>(reinterpret_cast<char *>(buffer) + nxc_wave_get_data_offset(buffer));
    emit sigAudioWaveData(data, nxc_wave_get_sample_count(buffer), nxc_wave_get_channels(buffer), true);
    nxc_recorder_release_wave_buffer(m_recorder, buffer);
}

bool QRecordObject::followTargetWindow(WId window, int &x, int &y, int &w, int &h)
{
    X11WindowInfo info;
    if (!window || !x11ReadWindow(window, &info) || info.minimized || !info.viewable)
        return false;
    const qreal dpr = devicePixelRatio();
    const QRect rect = QWndInfo::captureRect(info, dpr);
    const QRect screen = getCurrentRecordScreenRect();
    if (!rect.intersects(screen))
        return false;
    // Clipped to the screen, with right and bottom as exclusive ends.
    const int left = qMax(rect.left(), screen.left());
    const int top = qMax(rect.top(), screen.top());
    const int right = qMin(rect.right() + 1, screen.right() + 1);
    const int bottom = qMin(rect.bottom() + 1, screen.bottom() + 1);
    x = roundHalfUp(left * dpr);
    y = roundHalfUp(top * dpr);
    w = roundHalfUp((right - left) * dpr);
    h = roundHalfUp((bottom - top) * dpr);

    if (x != m_captureLeft || y != m_captureTop || w != m_captureRight - m_captureLeft + 1
        || h != m_captureBottom - m_captureTop + 1) {
        m_captureLeft = x;
        m_captureTop = y;
        m_captureRight = x + w - 1;
        m_captureBottom = y + h - 1;
        // The recording area is kept in logical pixels relative to the recording screen, as
        // the capture rectangle is computed from it.
        const QRect moved(int((x - screen.left()) / dpr), int((y - screen.top()) / dpr), int(w / dpr), int(h / dpr));
        if (QProjectSetting *settings = currentProjectSetting()) {
            settings->record.posRec = moved.topLeft();
            settings->record.szRec = moved.size();
        }
        emit emitWindowRectChanged(moved);
    }
    return true;
}

void QRecordObject::onFrameTick()
{
    // A tick finds the last one's questions still unanswered only when the server is slow: it
    // waits for them rather than asking again.
    if (m_frame.stage != FrameInProgress::Idle) {
        continueFrame();
        return;
    }
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    int x = m_captureX;
    int y = m_captureY;
    int w = m_captureWidth;
    int h = m_captureHeight;
    if (followsWindow(m_mode)) {
        const QWndInfo &target
            = m_mode == RecordModeWindow ? settings->record.windowInfo : settings->record.gameWindowInfo;
        if (!followTargetWindow(target.window(), x, y, w, h)) {
            emit emitAccidentStop();
            return;
        }
    }

    // The engine keeps the first picture of each output frame: ticks between two frames make
    // none, unless a snapshot or the thumbnail waits for one.
    FrameInProgress &frame = m_frame;
    frame.area = QRect(x, y, w, h);
    frame.wanted = m_recorder && nxc_recorder_wants_video_frame(m_recorder);
    frame.makesPicture = frame.wanted || m_snapshotPending || m_thumbnailPath.isEmpty();

    // The buttons are followed on every tick, so that a short click is never missed; the cursor
    // a picture shows is asked for in the same question. The answers are read when they come
    // (onServerAnswer, or the next tick): the GUI thread does not wait on the server.
    const bool withCursor = frame.makesPicture && settings->mouse.bShow;
    frame.grabber = m_capturer->screenGrabber();
    frame.grabAsked = false;
    if (frame.grabber && frame.grabber->isConnected()) {
        frame.grabber->askPointer(withCursor);
        // A picture that will surely be made (the screen is known to have changed, an effect
        // moves) is asked for at once: one wait on the server for the pointer and the pixels.
        if (frame.makesPicture) {
            m_capturer->setExcludeWindows(exclusionList(), false);
            const QRect plain = m_capturer->plainGrabRect();
            frame.grabAsked = !plain.isEmpty()
                && (frame.grabber->changesSeen(plain) || m_clickEffects.phase() != ClickEffects::Idle || webcamShown())
                && frame.grabber->askGrab(plain);
        }
        frame.stage = FrameInProgress::Pointer;
        watchServerAnswers(frame.grabber);
        return;
    }
    QPoint pointer;
    quint16 buttons = 0;
    const bool known = x11QueryPointer(&pointer, &buttons, withCursor ? &m_cursor : nullptr, &m_cursorRead);
    pointerAnswered(known, pointer, buttons);
}

void QRecordObject::continueFrame()
{
    FrameInProgress &frame = m_frame;
    if (frame.stage == FrameInProgress::Pointer) {
        QPoint pointer;
        quint16 buttons = 0;
        const XScreenGrabber::Answer answer = frame.grabber->pollPointer(&pointer, &buttons, &m_cursor, &m_cursorRead);
        if (answer == XScreenGrabber::Waiting)
            return;
        frame.stage = FrameInProgress::Idle;
        pointerAnswered(answer == XScreenGrabber::Answered, pointer, buttons);
    }
    // A grab asked with the pointer may have come in the same read.
    if (frame.stage == FrameInProgress::Grab) {
        QImage image;
        const XScreenGrabber::Answer answer = frame.grabber->pollGrab(&image);
        if (answer == XScreenGrabber::Waiting)
            return;
        frame.stage = FrameInProgress::Idle;
        if (answer == XScreenGrabber::Failed)
            image = m_capturer->grabFrame();
        finishPicture(std::move(image));
    }
    if (frame.stage == FrameInProgress::Idle && m_serverAnswers)
        m_serverAnswers->setEnabled(false);
}

void QRecordObject::pointerAnswered(bool pointerKnown, const QPoint &pointer, quint16 buttons)
{
    FrameInProgress &frame = m_frame;
    const MouseSetting &mouse = currentProjectSetting()->mouse;
    const bool leftPressed = pointerKnown && x11LeftButtonDown(buttons);
    const bool rightPressed = pointerKnown && x11RightButtonDown(buttons);
    frame.now = clockMicroseconds();
    frame.pointerKnown = pointerKnown;
    frame.pointer = pointer;
    m_clickEffects.update(mouse, leftPressed, rightPressed, frame.now);
    queueClickSound(leftPressed, rightPressed);
    if (!frame.makesPicture)
        return;
    frame.inputs = frameInputs(frame.area, pointerKnown ? pointer : QPoint(-1, -1));
    if (frame.grabAsked) {
        frame.stage = FrameInProgress::Grab;
        return;
    }
    if (frame.wanted && m_frameReuse.canRepeat(frame.inputs) && nxc_recorder_repeat_video_frame(m_recorder))
        return;

    m_capturer->setExcludeWindows(exclusionList(), false);
    const QRect plain = m_capturer->plainGrabRect();
    if (frame.grabber && !plain.isEmpty() && frame.grabber->askGrab(plain)) {
        frame.stage = FrameInProgress::Grab;
        watchServerAnswers(frame.grabber);
        return;
    }
    finishPicture(m_capturer->grabFrame());
}

void QRecordObject::finishPicture(QImage image)
{
    const FrameInProgress &frame = m_frame;
    if (image.isNull()) {
        m_frameReuse.forget();
        return;
    }
    if (followsWindow(m_mode) && image.size() != QSize(m_captureWidth, m_captureHeight)) {
        // Frames keep the size the recording started with: black at the right and bottom, or cut.
        QImage padded(m_captureWidth, m_captureHeight, QImage::Format_RGB32);
        padded.fill(Qt::black);
        QPainter painter(&padded);
        painter.drawImage(0, 0, image);
        painter.end();
        image = padded;
    }

    drawWebcamOverlay(image);
    m_watermarkPainter->setPaintDevice(&image);
    m_watermarkPainter->OnDrawWatermarkEx();
    if (frame.pointerKnown)
        drawCursorEffects(image, frame.pointer.x() - frame.area.x(), frame.pointer.y() - frame.area.y(), frame.now);

    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (m_snapshotPending)
        saveSnapshot(image);
    if (m_thumbnailPath.isEmpty())
        saveThumbnail(image);
    pushFrame(std::move(image));
    // Only a picture the engine wanted is the one it shows.
    if (frame.wanted)
        m_frameReuse.made(frame.inputs);
    else
        m_frameReuse.forget();
}

void QRecordObject::watchServerAnswers(XScreenGrabber *grabber)
{
    const int descriptor = grabber->fileDescriptor();
    if (descriptor < 0)
        return;
    if (!m_serverAnswers || m_serverAnswers->socket() != descriptor) {
        delete m_serverAnswers;
        m_serverAnswers = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(m_serverAnswers, &QSocketNotifier::activated, this, &QRecordObject::onServerAnswer);
    }
    m_serverAnswers->setEnabled(true);
    // The answer may already have been read off the connection.
    continueFrame();
}

void QRecordObject::onServerAnswer()
{
    if (m_frame.grabber) {
        // Whatever the server sent is read, so that the notifier calls again only for more.
        m_frame.grabber->readEvents();
    }
    continueFrame();
    if (m_frame.stage == FrameInProgress::Idle && m_serverAnswers)
        m_serverAnswers->setEnabled(false);
}

void QRecordObject::dropFrame()
{
    if (m_frame.stage != FrameInProgress::Idle && m_frame.grabber)
        m_frame.grabber->dropAnswers();
    m_frame.stage = FrameInProgress::Idle;
    if (m_serverAnswers)
        m_serverAnswers->setEnabled(false);
}

FrameInputs QRecordObject::frameInputs(const QRect &area, const QPoint &pointer)
{
    FrameInputs inputs;
    inputs.area = area;
    inputs.pointer = pointer;
    inputs.screenChanged = m_capturer->takeChanges();
    inputs.cursorSerial = m_cursorRead ? m_cursor.serial : 0;
    inputs.moving = m_clickEffects.phase() != ClickEffects::Idle || webcamShown();
    inputs.pictureWanted = m_snapshotPending || m_thumbnailPath.isEmpty();
    return inputs;
}

bool QRecordObject::webcamShown() const
{
    QProjectSetting *settings = currentProjectSetting();
    if (!m_camera || !settings || (m_mode != RecordModeScreen && m_mode != RecordModeGame)
        || !m_camera->isCameraStarted())
        return false;
    return settings->camera.bShowPreview || settings->general.bHideWebcam;
}

void QRecordObject::drawWebcamOverlay(QImage &image)
{
    if (webcamShown())
        drawWebcamPicture(image, m_camera->lastImage(), currentProjectSetting()->camera, m_camera->lastOverlay());
}

void QRecordObject::drawCursorEffects(QImage &image, int x, int y, int64_t now)
{
    const MouseSetting &mouse = currentProjectSetting()->mouse;
    m_clickEffects.draw(image, mouse, x, y, now);
    if (mouse.bShow && m_cursorRead)
        drawX11Cursor(image, m_cursor, x, y);
}

void QRecordObject::queueClickSound(bool leftPressed, bool rightPressed)
{
    const MouseSetting &mouse = currentProjectSetting()->mouse;
    if (leftPressed && mouse.bSoundLeftClick)
        setPendingClickSound(mouse.curSoundLeftFile);
    else if (rightPressed && mouse.bSoundRightClick)
        setPendingClickSound(mouse.curSoundRightFile);
}

// The picture goes on to the engine, which may draw into it where it lies: the writer gets a copy
// of its own, and encodes and writes it on a thread of its own. The signal follows on the GUI
// thread once the file is there.
void QRecordObject::saveSnapshot(const QImage &image)
{
    m_snapshotPending = false;
    const QByteArray format = currentProjectSetting()->general.strSnapshotFormat.toLatin1();
    const QImage copy = image.copy();
    const QString path = m_snapshotPath;
    waitForSnapshot();
    m_snapshotWrite = std::async(std::launch::async, [this, copy, path, format] {
        const bool saved = copy.save(path, format.isEmpty() ? nullptr : format.constData());
        QMetaObject::invokeMethod(
            this,
            [this, path, saved] {
                if (saved)
                    emit emitSnapshot(path);
                else
                    writeLog("[UI] snapshot could not be saved: %s", path.toUtf8().constData());
            },
            Qt::QueuedConnection);
    });
}

void QRecordObject::waitForSnapshot()
{
    if (m_snapshotWrite.valid())
        m_snapshotWrite.get();
}

void QRecordObject::saveThumbnail(const QImage &image)
{
    // Named after the output, so a second recording to the same path keeps the first thumbnail.
    const QString name
        = QString::fromStdString(CMd5::hexOf(m_outputPath.toUtf8().toStdString())) + QStringLiteral(".JPG");
    m_thumbnailPath = tempDataPath() + QLatin1Char('/') + name;
    // Only the small copy is made here; encoding and writing it happen on a thread of their own.
    const QImage small = thumbnailPicture(image);
    const QString path = m_thumbnailPath;
    waitForThumbnail();
    m_thumbnailWrite
        = std::async(std::launch::async, [small, path] { saveThumbnailOnce(small, path, QStringLiteral("JPG")); });
}

void QRecordObject::waitForThumbnail()
{
    if (m_thumbnailWrite.valid())
        m_thumbnailWrite.get();
}

// The picture is lent, not copied: the engine converts it where it lies and lets it go when done,
// so the grabber's buffer comes back for a later grab.
void QRecordObject::pushFrame(QImage image)
{
    if (!m_recorder)
        return;
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, image.width(), image.height());
    nxc_frame_set_plane(frame, 0, image.constBits(), image.bytesPerLine());
    nxc_frame_set_owner(
        frame, [](void *held) { delete static_cast<QImage *>(held); }, new QImage(std::move(image)));
    nxc_recorder_push_video_frame(m_recorder, frame);
    nxc_frame_release(frame);
}

void QRecordObject::loadCursorImages()
{
    m_clickEffects.reset();
    if (QProjectSetting *settings = currentProjectSetting())
        m_clickEffects.loadImages(settings->mouse, resourcePath());
}
