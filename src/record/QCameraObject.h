// Opening, stopping and reconfiguring a webcam can take long, so each runs as one command on
// this thread, one at a time and in the order asked; outcomes come back by signal. The device's
// frames bypass the thread and leave on whichever thread the device presents them. Apart from
// setCamera (which first waits for the running command), the device is called only from the
// commands; what other threads ask is answered from what the last command published.
#pragma once

#include "engine/Guarded.h"
#include "record/base/CameraInfo.h"

#include <QList>
#include <QThread>
#include <QVideoFrame>

#include <mutex>

class QLVCamera;

class QCameraObject : public QThread {
    Q_OBJECT
public:
    enum Command { OpenCommand = 0, StopCommand = 1, FormatCommand = 2 };

    explicit QCameraObject(QObject *parent = nullptr);
    ~QCameraObject() override;

    // Replaces the device (after any command running on the old one has finished).
    void setCamera(const CameraInfo &camera, bool open);
    void openCamera();
    void closeCamera();
    bool isCameraStarted() const;
    // The format the device reported after the last command (no device call).
    CameraSettings getCurrentSettings() const;
    QLVCamera *camera() const { return m_device; }
    // Waits for the running command, then runs this one on a fresh run of the thread.
    void runCommand(int command);

public slots:
    void OnSetSettings(const CameraSettings &settings);

signals:
    void emitFrame(const QVideoFrame &frame);
    void emitCurrentSettings(const CameraSettings &settings);
    void emitSupportedSettings(const QList<CameraSettings> &settings);
    void emitCameraStartResult(bool ok);
    void emitCameraSettingsChangedResult(bool ok);
    void sigThreadStart();
    void sigThreadStop();

protected:
    void run() override;

private:
    // Waits for the running command to end. QThread::wait alone orders the command before what
    // follows through Qt's own lock, which the thread sanitizer cannot see; a command holds
    // m_commandRunning while it runs, and taking it after the wait shows that order as well.
    void waitForCommand();

    QLVCamera *m_device = nullptr;
    std::mutex m_commandRunning;
    int m_command = OpenCommand;
    CameraSettings m_pendingFormat;
    Guarded<CameraSettings> m_currentSettings;
};
