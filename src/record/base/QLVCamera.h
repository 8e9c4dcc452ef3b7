// One camera device: format choice, start and stop, frame delivery through a video surface,
// and its image and camera controls.
#pragma once

#include "record/base/CameraInfo.h"

#include <QAbstractVideoSurface>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QVideoFrame>

#include <atomic>
#include <memory>

class CameraSession;

// One device control: its range, current value and mode.
struct CameraPropertyRange {
    enum Flag { Auto = 1, Manual = 2 };

    qint32 propertyId = 0; // the property's number in the camera property sets
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 defaultValue = 0;
    qint32 step = 0;
    qint32 capabilityFlags = 0; // Auto and/or Manual, as the device supports them
    qint32 value = 0;
    qint32 flags = 0; // Auto or Manual
    bool changed = false;
};

// The surface the camera presents its frames to; each frame is passed on by emitFrame.
class QFrameCapture : public QAbstractVideoSurface {
    Q_OBJECT
public:
    explicit QFrameCapture(QObject *parent = nullptr);
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType handleType = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame &frame) override;

signals:
    void emitFrame(const QVideoFrame &frame);
};

class QLVCamera : public QObject {
    Q_OBJECT
public:
    enum LVVideoProcAmpProperty {
        VideoProcAmp_Brightness,
        VideoProcAmp_Contrast,
        VideoProcAmp_Hue,
        VideoProcAmp_Saturation,
        VideoProcAmp_Sharpness,
        VideoProcAmp_Gamma,
        VideoProcAmp_ColorEnable,
        VideoProcAmp_WhiteBalance,
        VideoProcAmp_BacklightCompensation,
        VideoProcAmp_Gain,
        VideoProcAmp_PowerLineFrequency,
    };
    enum LVCameraControlProperty {
        CameraControl_Pan,
        CameraControl_Tilt,
        CameraControl_Roll,
        CameraControl_Zoom,
        CameraControl_Exposure,
        CameraControl_Iris,
        CameraControl_Focus,
        CameraControl_AutoExposurePriority,
    };
    Q_ENUM(LVVideoProcAmpProperty)
    Q_ENUM(LVCameraControlProperty)
    enum State { NoCamera = 0, Loaded = 1, Started = 2 };

    explicit QLVCamera(const CameraInfo &camera, QObject *parent = nullptr);
    ~QLVCamera() override;

    bool startCamera();
    bool stopCamera();
    // Read from any thread; only the thread that runs the device calls changes it.
    int state() const { return m_state; }
    bool hasDevice() const { return m_session != nullptr; }
    CameraSettings getCurrentSettings();
    bool SetCurrentSettings(const CameraSettings &settings);
    QList<CameraSettings> supportedSettings() const { return m_supportedSettings; }
    QList<QSize> supportedResolutions() const { return m_supportedResolutions; }
    QList<int> supportedFrameRates() const { return m_supportedFrameRates; }
    QList<QVideoFrame::PixelFormat> supportedPixelFormats() const { return m_supportedPixelFormats; }
    QVideoFrame lastFrame() const { return m_lastFrame; }

    bool getVideoProcAmpProperty(int key, CameraPropertyRange *out) const;
    bool getCameraControlProperty(int key, CameraPropertyRange *out) const;
    bool setVideoProcAmpProperty(int key, int value, bool automatic);
    bool setCameraControlProperty(int key, int value, bool automatic);
    void resetAllProperties();

signals:
    void emitCaptureFrame(const QVideoFrame &frame);

public slots:
    void OnVideoFrame(const QVideoFrame &frame);

private:
    void readSupportedSettings();
    void readPropertyTable(bool videoProcAmp);
    bool setProperty(bool videoProcAmp, int key, int value, bool automatic);
    bool applyProperty(bool videoProcAmp, int key, const CameraPropertyRange &entry);
    void releaseDevice();

    std::unique_ptr<CameraInfo> m_description;
    std::unique_ptr<CameraSession> m_session;
    QFrameCapture *m_surface = nullptr;
    QList<QSize> m_supportedResolutions;
    QList<QVideoFrame::PixelFormat> m_supportedPixelFormats;
    QList<int> m_supportedFrameRates;
    QList<CameraSettings> m_supportedSettings;
    std::atomic<int> m_state { NoCamera };
    QVideoFrame m_lastFrame;
    QMap<int, CameraPropertyRange> m_videoProcAmp;
    QMap<int, CameraPropertyRange> m_cameraControl;
};
