// The webcam side of a recording: carries the camera's pictures through conversion, keying and
// the recording transform to everyone who needs them — previews while not recording, the overlay
// of screen recordings (the last keyed picture), snapshots, and in webcam mode the recorder, with
// a one-off 120 x 120 thumbnail of the recording.
#pragma once

#include "engine/Guarded.h"
#include "record/base/CameraInfo.h"
#include "record/base/QKeyColorSetting.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>

struct nxc_recorder;
class QCameraObject;
class QCameraOverlayTransformThread;
class QCameraRecordingImageTransformThread;
class QImageExtraProcess;
class QLVCamera;
class QVFrameCvtImgThread;

class QRecordCameraObject : public QObject {
    Q_OBJECT
public:
    explicit QRecordCameraObject(QObject *parent = nullptr);
    ~QRecordCameraObject() override;

    // Pictures go to this recorder from now on; a picture held since a cut goes to it first.
    void setRecorderSession(nxc_recorder *recorder);
    // At a cut's moment: the part that ends takes no more pictures, and the first one made from now
    // on waits for the next part (setRecorderSession), which it begins.
    void holdForNextPart();
    void setOutputPath(const QString &path) { m_outputPath = path; }
    void setThumbnailEnabled(bool enabled) { m_thumbnailEnabled = enabled; }
    QString thumbnailPath() const { return m_thumbnailPath; }
    // The next processed picture is saved there.
    void requestSnapshot(const QString &path);
    // Webcam recordings get the watermark of the settings as they are when the recording starts.
    void setWatermarkEnabled(bool enabled);

    QLVCamera *getCamera() const;
    // A camera is set and its device could be opened.
    bool hasDevice() const;
    bool isCameraStarted() const;
    // The device's current format; (-1, -1, 0, 0) without a device.
    CameraSettings getCurrentSettings() const;
    const QImage &lastImage() const { return m_lastImage; }
    // While wanted, every processed picture is also made into the screen recording's overlay on a
    // worker; the newest one made (null when none is wanted).
    void setOverlayWanted(bool wanted);
    const QImage &lastOverlay() const { return m_lastOverlay; }
    // lastImage and lastOverlay as they are now, for the capture thread: safe on any thread.
    void overlayPictures(QImage *frame, QImage *overlay) const;

    // Pictures go to the recorder from now on (the camera is opened when it is not running).
    bool startRecording();
    void pauseRecording();
    void resumeRecording();
    bool isRecording() const { return m_recording; }
    // One log line with what each stage dropped since it started.
    void logDroppedPictures() const;

    void setChromaKeyActive(bool active);
    void setCamera(const CameraInfo &camera, bool open);
    void startCamera();
    void releaseCamera();

    // The largest centred square of a picture, as the thumbnail takes it (left, top, right,
    // bottom inclusive: 640 x 480 gives (80, 0)-(559, 479)).
    static QRect thumbnailCrop(const QSize &picture);
    static constexpr int kThumbnailSide = 120;

public slots:
    void OnSetSettings(const CameraSettings &settings);
    void OnSetKeyColorSetting(const QKeyColorSetting &setting);
    void OnSomeoneRequestCameraInstance();

signals:
    void emitListenFrame(const QImage &image);
    void emitCaptureFrame(const QImage &image);
    void emitCurrentSettings(const CameraSettings &settings);
    void emitSupportedSettings(const QList<CameraSettings> &settings);
    void emitCameraStartResult(bool ok);
    void emitCameraSettingsChangedResult(bool ok);
    void sigThreadStart();
    void sigThreadStop();
    void emitCameraSnapshot(const QString &path);
    void emitCameraInstance(void *camera);

private slots:
    void OnGreenScreenCutout(const QImage &image);
    void OnRecieceFormatConvertedImage(const QImage &image);
    void OnWriteTransformedImageToRecorder(const QImage &image);

private:
    void OnVFrameCvtToImage(const QVideoFrame &frame);
    void setPipelineRunning(bool run);
    void saveSnapshot(const QImage &picture, const QString &path);
    void takeThumbnail(const QImage &picture);
    void pushToRecorder(const QImage &picture);
    // Hands lastImage and lastOverlay on to overlayPictures after each change.
    void shareOverlayPictures();

    nxc_recorder *m_recorder = nullptr;
    bool m_holding = false; // since a cut, until the next part takes over
    QImage m_held; // the first picture made since the cut
    bool m_listening = true;
    bool m_recording = false;
    QImage m_lastImage;
    QImage m_lastOverlay;
    struct SharedPictures {
        QImage frame;
        QImage overlay;
    };
    Guarded<SharedPictures> m_sharedPictures;
    QCameraOverlayTransformThread *m_overlayTransform = nullptr;
    QString m_outputPath;
    bool m_watermarkEnabled = false;
    QCameraObject *m_cameraThread = nullptr;
    QString m_snapshotPath;
    bool m_snapshotPending = false;
    bool m_thumbnailEnabled = true;
    bool m_thumbnailTaken = false;
    QSize m_thumbnailSize { kThumbnailSide, kThumbnailSide };
    QString m_thumbnailPath;
    QVFrameCvtImgThread *m_converter = nullptr;
    QCameraRecordingImageTransformThread *m_recordingTransform = nullptr;
    QImageExtraProcess *m_chromaKey = nullptr;
};
