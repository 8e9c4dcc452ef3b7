/*
 * Carries webcam pictures through a chain of worker stages and hands the results to previews,
 * snapshots, the screen recording's overlay and the recorder. A camera frame goes to the
 * converter, then the key stage, then OnRecieceFormatConvertedImage, which shares it, feeds the
 * overlay stage, serves a waiting snapshot and, while recording, pushes it into the recording
 * transform; what comes out there becomes the thumbnail and is pushed to the recorder. The flags
 * and last pictures are plain fields of this object's thread, and other threads read only the
 * locked copy through overlayPictures. setRecorderSession comes before startRecording, since
 * pictures go to the recorder it set.
 */
#include "record/QRecordCameraObject.h"

#include "app/base/AppPaths.h"
#include "app/base/CMd5.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "overlay/QWatermarkPainter.h"
#include "record/QCameraFrameTransformThread.h"
#include "record/QCameraObject.h"
#include "record/QImageExtraProcess.h"
#include "record/QVFrameCvtImgThread.h"
#include "record/WebcamPicture.h"
#include "record/base/QLVCamera.h"

#include <QFileInfo>
#include <QTransform>

#include <utility>

namespace {

QKeyColorSetting keyColorFromSettings(const CameraSetting &camera)
{
    QKeyColorSetting setting;
    setting.enabled = camera.bUseChroma;
    setting.automatic = camera.bAutoChroma;
    setting.keyColor = camera.colorChroma;
    setting.edgeThickness = camera.nThickness;
    setting.tolerance = camera.nTolerace;
    return setting;
}

// The size the key stage is built with; (-1, -1), Qt's invalid size, when there are no project
// settings.
QSize currentFormatSize()
{
    const QProjectSetting *settings = currentProjectSetting();
    return settings ? settings->camera.curFormat.resolution : QSize(-1, -1);
}

} // namespace

QRecordCameraObject::QRecordCameraObject(QObject *parent)
    : QObject(parent)
{
    // Queued connections carry their arguments as registered meta types, so the registrations come
    // before the connects below.
    registerCameraMetaTypes();
    registerKeyColorSettingType();

    m_cameraThread = new QCameraObject(this);
    connect(m_cameraThread, &QCameraObject::emitCameraStartResult, this, &QRecordCameraObject::emitCameraStartResult,
        Qt::QueuedConnection);
    connect(m_cameraThread, &QCameraObject::emitCameraSettingsChangedResult, this,
        &QRecordCameraObject::emitCameraSettingsChangedResult, Qt::QueuedConnection);
    connect(m_cameraThread, &QCameraObject::emitCurrentSettings, this, &QRecordCameraObject::emitCurrentSettings,
        Qt::QueuedConnection);
    connect(m_cameraThread, &QCameraObject::emitSupportedSettings, this, &QRecordCameraObject::emitSupportedSettings);
    connect(m_cameraThread, &QCameraObject::sigThreadStart, this, &QRecordCameraObject::sigThreadStart);
    connect(m_cameraThread, &QCameraObject::sigThreadStop, this, &QRecordCameraObject::sigThreadStop);

    m_converter = new QVFrameCvtImgThread;
    // Direct, so the frame is queued in the converter on the thread that emits it and does not
    // wait for this object's event loop.
    connect(m_cameraThread, &QCameraObject::emitFrame, this, &QRecordCameraObject::OnVFrameCvtToImage,
        Qt::DirectConnection);
    // Queued, so from here on the chain is steered on this object's thread, where its flags and
    // pictures may be used without a lock.
    connect(m_converter, &QVFrameCvtImgThread::sigWebcamImage, this, &QRecordCameraObject::OnGreenScreenCutout,
        Qt::QueuedConnection);

    m_recordingTransform = new QCameraRecordingImageTransformThread;
    connect(m_recordingTransform, &QueueProcessThread::emitProcessFinish, this,
        &QRecordCameraObject::OnWriteTransformedImageToRecorder);

    m_overlayTransform = new QCameraOverlayTransformThread;
    connect(m_overlayTransform, &QueueProcessThread::emitProcessFinish, this, [this](const QImage &overlay) {
        // An overlay finished just before the stage was stopped can still arrive from the event
        // queue; without this check it would bring back the picture setOverlayWanted(false) has
        // cleared.
        if (m_overlayTransform->isProcessing()) {
            m_lastOverlay = overlay;
            shareOverlayPictures();
        }
    });

    const QSize size = currentFormatSize();
    m_chromaKey = new QImageExtraProcess(size.width(), size.height());
    if (const QProjectSetting *settings = currentProjectSetting())
        m_chromaKey->setKeyColorSetting(keyColorFromSettings(settings->camera));
    connect(
        m_chromaKey, &QueueProcessThread::emitProcessFinish, this, &QRecordCameraObject::OnRecieceFormatConvertedImage);
}

QRecordCameraObject::~QRecordCameraObject()
{
    // The camera thread goes first, by hand: it hands frames to the converter and the transforms
    // below, which have no parent.
    delete m_cameraThread;
    // Deleting the child by hand also takes it off this object's list of children, so QObject does
    // not delete it again. The null makes the methods that test the pointer do nothing from here
    // on.
    m_cameraThread = nullptr;
    delete m_converter;
    delete m_recordingTransform;
    delete m_overlayTransform;
    delete m_chromaKey;
}

void QRecordCameraObject::setOverlayWanted(bool wanted)
{
    if (wanted) {
        m_overlayTransform->startProcessing();
        return;
    }
    // Stopped before the picture is cleared, so that a late result fails the isProcessing test in
    // the constructor's lambda.
    m_overlayTransform->stopProcessing();
    m_lastOverlay = QImage();
    shareOverlayPictures();
}

void QRecordCameraObject::overlayPictures(QImage *frame, QImage *overlay) const
{
    const auto shared = m_sharedPictures.lock();
    *frame = shared->frame;
    *overlay = shared->overlay;
}

// Runs once when a keyed picture arrives and again when its overlay is done, so in between the
// shared overlay can belong to an earlier picture than the shared frame.
void QRecordCameraObject::shareOverlayPictures()
{
    const auto shared = m_sharedPictures.lock();
    shared->frame = m_lastImage;
    shared->overlay = m_lastOverlay;
}

// One request is kept at a time: a second one before the next picture replaces the first one's
// path.
void QRecordCameraObject::requestSnapshot(const QString &path)
{
    m_snapshotPath = path;
    m_snapshotPending = true;
}

// Enabling takes effect at the next startRecording, which reads the watermark settings; disabling
// clears the watermark at once.
void QRecordCameraObject::setWatermarkEnabled(bool enabled)
{
    m_watermarkEnabled = enabled;
    if (!enabled)
        m_recordingTransform->clearWatermark();
}

QLVCamera *QRecordCameraObject::getCamera() const
{
    return m_cameraThread ? m_cameraThread->camera() : nullptr;
}

bool QRecordCameraObject::hasDevice() const
{
    const QLVCamera *camera = getCamera();
    return camera && camera->hasDevice();
}

bool QRecordCameraObject::isCameraStarted() const
{
    return m_cameraThread && m_cameraThread->isCameraStarted();
}

CameraSettings QRecordCameraObject::getCurrentSettings() const
{
    return m_cameraThread ? m_cameraThread->getCurrentSettings() : CameraSettings();
}

// True means only that the start was asked for; whether the camera opened comes later through
// emitCameraStartResult. A split calls this again for the next part, which resets the thumbnail
// flag so that each part takes its own.
bool QRecordCameraObject::startRecording()
{
    if (!m_cameraThread)
        return false;
    QProjectSetting *settings = currentProjectSetting();
    if (m_watermarkEnabled && settings)
        m_recordingTransform->setWatermark(
            watermarkScale(settings->camera.curFormat.resolution), settings->imageWatermark, settings->textWatermark);
    m_recording = true;
    m_thumbnailTaken = false;
    if (hasDevice())
        setPipelineRunning(true);
    if (!isCameraStarted())
        m_cameraThread->openCamera();
    return true;
}

void QRecordCameraObject::logDroppedPictures() const
{
    writeLog("[Record] webcam pictures dropped by full queues: conversion %llu, key %llu, recording %llu, overlay %llu",
        static_cast<unsigned long long>(m_converter->droppedCount()),
        static_cast<unsigned long long>(m_chromaKey->droppedCount()),
        static_cast<unsigned long long>(m_recordingTransform->droppedCount()),
        static_cast<unsigned long long>(m_overlayTransform->droppedCount()));
}

// Only turns new pictures away from the recording transform. The camera and the stages run on, and
// pictures already in that transform still reach pushToRecorder.
void QRecordCameraObject::pauseRecording()
{
    if (m_cameraThread)
        m_recording = false;
}

void QRecordCameraObject::resumeRecording()
{
    if (m_cameraThread)
        m_recording = true;
}

void QRecordCameraObject::setChromaKeyActive(bool active)
{
    m_chromaKey->setActive(active);
}

void QRecordCameraObject::setCamera(const CameraInfo &camera, bool open)
{
    if (!m_cameraThread)
        return;
    m_cameraThread->setCamera(camera, open);
    // The stages' threads run only while a camera can feed them.
    setPipelineRunning(open && hasDevice());
}

void QRecordCameraObject::startCamera()
{
    if (!m_cameraThread)
        return;
    // The picture of an earlier run must not be handed out before the new run has made one.
    m_lastImage = QImage();
    shareOverlayPictures();
    if (hasDevice())
        setPipelineRunning(true);
    m_cameraThread->openCamera();
}

void QRecordCameraObject::releaseCamera()
{
    // The source is closed before the stages it feeds are stopped.
    if (m_cameraThread)
        m_cameraThread->closeCamera();
    m_converter->stopProcessing();
    m_recordingTransform->stopProcessing();
    m_chromaKey->stopProcessing();
}

// Starts or stops the three stages every picture needs. The overlay stage is left out because
// setOverlayWanted alone governs it.
void QRecordCameraObject::setPipelineRunning(bool run)
{
    if (!run) {
        m_converter->stopProcessing();
        m_recordingTransform->stopProcessing();
        m_chromaKey->stopProcessing();
        return;
    }
    m_converter->startProcessing();
    // Starts from the stage's present settings so that only rotation and flips are replaced. They
    // are set before the stage starts, so its first picture is already turned as the project asks.
    CameraTransformSettings transform = m_recordingTransform->getTransformSettings();
    if (const QProjectSetting *settings = currentProjectSetting()) {
        transform.rotation = settings->camera.nAngle;
        transform.flipH = settings->camera.bFlipH;
        transform.flipV = settings->camera.bFlipV;
    }
    m_recordingTransform->setTransformSettings(transform);
    m_recordingTransform->startProcessing();
    m_chromaKey->startProcessing();
}

void QRecordCameraObject::OnSetSettings(const CameraSettings &settings)
{
    if (!m_cameraThread)
        return;
    m_cameraThread->OnSetSettings(settings);
    // The key stage was built for the format of the project settings at construction, so it has to
    // hear of a new one.
    if (m_chromaKey)
        m_chromaKey->setCameraSettings(settings);
}

void QRecordCameraObject::OnSetKeyColorSetting(const QKeyColorSetting &setting)
{
    if (m_chromaKey)
        m_chromaKey->setKeyColorSetting(setting);
}

void QRecordCameraObject::OnSomeoneRequestCameraInstance()
{
    emit emitCameraInstance(getCamera());
}

// Runs on the thread that emits the frame (see the direct connection), so it must not touch the
// fields that belong to this object's thread.
void QRecordCameraObject::OnVFrameCvtToImage(const QVideoFrame &frame)
{
    if (m_converter)
        m_converter->pushFrame(frame);
}

// Each picture passes through the key stage, whether keying is active or not: previews, snapshots
// and recording all hang on that stage's finished signal.
void QRecordCameraObject::OnGreenScreenCutout(const QImage &image)
{
    m_chromaKey->pushImage(image);
}

void QRecordCameraObject::OnRecieceFormatConvertedImage(const QImage &image)
{
    m_lastImage = image;
    shareOverlayPictures();
    if (m_overlayTransform->isProcessing()) {
        // The look is read anew for each picture, so a changed camera setting shows in the next
        // overlay.
        if (const QProjectSetting *settings = currentProjectSetting())
            m_overlayTransform->setLook(overlayLook(settings->camera));
        m_overlayTransform->pushImage(image);
    }
    if (m_snapshotPending) {
        // Cleared before saving, so a request gets one attempt: a failed write is logged and not
        // repeated with the next picture.
        m_snapshotPending = false;
        saveSnapshot(m_lastImage, m_snapshotPath);
    }
    if (m_recording) {
        emit emitCaptureFrame(image);
        m_recordingTransform->pushImage(image);
    } else if (m_listening) {
        emit emitListenFrame(image);
    }
}

void QRecordCameraObject::OnWriteTransformedImageToRecorder(const QImage &image)
{
    takeThumbnail(image);
    pushToRecorder(image);
}

QRect QRecordCameraObject::thumbnailCrop(const QSize &picture)
{
    return fitRectInSize(QRect(0, 0, kThumbnailSide, kThumbnailSide), picture.width(), picture.height());
}

void QRecordCameraObject::takeThumbnail(const QImage &picture)
{
    // A null picture leaves the flag unset, so the next one is tried.
    if (!m_thumbnailEnabled || m_thumbnailTaken || picture.isNull())
        return;
    const QProjectSetting *settings = currentProjectSetting();
    // JPG has no transparency, so the corners around a round webcam picture are painted black
    // instead of cleared.
    const bool round = settings && settings->camera.eShape == WebcamCircle;
    const QImage shaped = round ? blackenOutsideCircle(picture) : picture;
    // The crop is already square, so ignoring the aspect ratio distorts nothing: 640 x 480 is cut
    // to 480 x 480 and scaled down by 4 to 120 x 120.
    const QImage thumbnail = shaped.copy(thumbnailCrop(picture.size()))
                                 .scaled(m_thumbnailSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The name is derived from the output path, so the same path gives the same file, and one that
    // already exists is kept as it is.
    const QString name
        = QString::fromStdString(CMd5::hexOf(m_outputPath.toUtf8().toStdString())) + QStringLiteral(".JPG");
    const QString path = tempDataPath(QString(), QString()) + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path) && !saveImageAtomically(thumbnail, path, "JPG"))
        writeLog("[UI] webcam thumbnail: cannot write %s", path.toUtf8().constData());
    m_thumbnailTaken = true;
    m_thumbnailPath = path;
}

void QRecordCameraObject::setRecorderSession(nxc_recorder *recorder)
{
    m_recorder = recorder;
    // Ended before the held picture is pushed, or pushToRecorder would hold it again. With a null
    // recorder the held picture is dropped; after a cut that was taken back, the same recorder is
    // set again and receives it.
    m_holding = false;
    const QImage held = std::exchange(m_held, QImage());
    if (recorder)
        pushToRecorder(held);
}

void QRecordCameraObject::holdForNextPart()
{
    m_holding = true;
}

void QRecordCameraObject::pushToRecorder(const QImage &picture)
{
    if (picture.isNull())
        return;
    // The part that ends would refuse it (its time stands at the cut): the picture of the cut's
    // moment is the next part's first.
    if (m_holding) {
        // Of pictures A, B and C arriving between the cut and the next session, A is kept and B
        // and C are dropped, so the next part begins with A.
        if (m_held.isNull())
            m_held = picture;
        return;
    }
    // The engine reads four bytes a pixel; a picture of another depth is converted first.
    const QImage bgra = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    nxc_frame *frame = nxc_frame_create();
    // On little-endian machines a 32-bit QImage pixel lies in memory as blue, green, red, alpha,
    // which is the order named here.
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, bgra.width(), bgra.height());
    // The frame is given a pointer into bgra, which stays in scope until the frame has been pushed
    // and released.
    nxc_frame_set_plane(frame, 0, bgra.constBits(), int(bgra.bytesPerLine()));
    nxc_recorder_push_camera_frame(m_recorder, frame, 1, 0);
    nxc_frame_release(frame);
}

// The picture comes from the key stage, before the recording transform, so flips, rotation and
// shape are applied here from the settings of the moment.
void QRecordCameraObject::saveSnapshot(const QImage &picture, const QString &path)
{
    const QProjectSetting *settings = currentProjectSetting();
    if (picture.isNull() || !settings)
        return;
    const CameraSetting &camera = settings->camera;
    // Flips come before the rotation, and the order matters: a horizontal flip followed by a 90
    // degree turn equals the turn followed by a vertical flip.
    QImage image = picture.mirrored(camera.bFlipH, camera.bFlipV);
    if (camera.nAngle != 0) {
        QTransform rotation;
        rotation.rotate(camera.nAngle);
        image = image.transformed(rotation, Qt::FastTransformation);
    }
    const QString format = settings->general.strSnapshotFormat;
    if (camera.eShape == WebcamCircle)
        image = clearOutsideCircle(image);
    // PNG can store transparency, so the picture is given a format with an alpha channel.
    if (format == QLatin1String("PNG") && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // The signal goes out only once the file is written; a failure is only logged.
    if (saveImageAtomically(image, path, format.toUtf8()))
        emit emitCameraSnapshot(path);
    else
        writeLog("[UI] webcam snapshot: cannot write %s", path.toUtf8().constData());
}
