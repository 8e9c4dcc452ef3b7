/*
 * Runs slow webcam operations as single commands, each on a new run of this thread. A caller
 * stores the command and its argument, starts the thread, and run carries it out and reports by
 * signal. Waiting for the previous run before touching the device, the command or the pending
 * format is what keeps these unlocked members consistent.
 */
#include "record/QCameraObject.h"

#include "app/base/Log.h"
#include "record/base/QLVCamera.h"

QCameraObject::QCameraObject(QObject *parent)
    : QThread(parent)
{
    registerCameraMetaTypes();
}

QCameraObject::~QCameraObject()
{
    waitForCommand();
    // The command has ended by now, so stopping and deleting the device cannot collide with it.
    if (m_device) {
        m_device->stopCamera();
        delete m_device;
    }
}

void QCameraObject::setCamera(const CameraInfo &camera, bool open)
{
    // A command may still be working on the old device; it must not outlive it.
    waitForCommand();
    delete m_device;
    m_device = new QLVCamera(camera);
    // Direct, so frames are passed on at once on the device's own thread instead of queueing for
    // this object's thread. Receivers connected directly run there too.
    connect(m_device, &QLVCamera::emitCaptureFrame, this, &QCameraObject::emitFrame, Qt::DirectConnection);
    m_currentSettings.set(m_device->getCurrentSettings());
    emit emitSupportedSettings(m_device->supportedSettings());
    if (open)
        runCommand(OpenCommand);
}

void QCameraObject::openCamera()
{
    if (m_device)
        runCommand(OpenCommand);
}

void QCameraObject::closeCamera()
{
    if (!m_device)
        return;
    emit sigThreadStart();
    runCommand(StopCommand);
}

void QCameraObject::OnSetSettings(const CameraSettings &settings)
{
    if (!m_device)
        return;
    // run reads m_pendingFormat without a lock, so a running command must end before it is
    // overwritten.
    waitForCommand();
    m_pendingFormat = settings;
    runCommand(FormatCommand);
}

bool QCameraObject::isCameraStarted() const
{
    return m_device && m_device->state() == QLVCamera::Started;
}

CameraSettings QCameraObject::getCurrentSettings() const
{
    return m_device ? m_currentSettings.get() : CameraSettings();
}

void QCameraObject::runCommand(int command)
{
    waitForCommand();
    m_command = command;
    start(QThread::InheritPriority);
}

void QCameraObject::waitForCommand()
{
    // Called from within a command, for instance by a directly connected slot, waiting would be
    // for itself and the mutex is already held by this very thread.
    if (QThread::currentThread() == this)
        return;
    wait();
    const std::lock_guard<std::mutex> ended(m_commandRunning);
}

void QCameraObject::run()
{
    const std::lock_guard<std::mutex> running(m_commandRunning);
    if (!m_device) {
        emit emitCameraStartResult(false);
        if (m_command == StopCommand)
            emit sigThreadStop();
        return;
    }
    switch (m_command) {
    case OpenCommand: {
        const bool ok = m_device->startCamera();
        // Published before the signals go out and after a failure too, so a receiver asking for
        // the settings gets what the device now reports.
        m_currentSettings.set(m_device->getCurrentSettings());
        if (ok)
            emit emitCurrentSettings(m_currentSettings.get());
        emit emitCameraStartResult(ok);
        break;
    }
    case StopCommand:
        m_device->stopCamera();
        emit sigThreadStop();
        break;
    case FormatCommand: {
        const bool ok = m_device->SetCurrentSettings(m_pendingFormat);
        m_currentSettings.set(m_device->getCurrentSettings());
        if (!ok) {
            writeLog("[UI] [Error] Change camera settings failed. The settings follow:");
            writeLog("[UI] format: %d", m_pendingFormat.pixelFormat);
            writeLog("[UI] resolution: %dx%d", m_pendingFormat.resolution.width(), m_pendingFormat.resolution.height());
            writeLog("[UI] frameRate: %d", m_pendingFormat.frameRate);
        }
        emit emitCameraSettingsChangedResult(ok);
        break;
    }
    default:
        break;
    }
}
