#include "record/QRecordCameraObject.h"

#include "app/base/Log.h"

QRecordCameraObject::QRecordCameraObject(QObject *parent)
    : QObject(parent)
{
}

void QRecordCameraObject::requestSnapshot(const QString &path)
{
    m_snapshotPath = path;
    m_snapshotPending = true;
}

bool QRecordCameraObject::startRecording()
{
    if (!isCameraStarted()) {
        writeLog("[UI] webcam recording: no camera is running");
        return false;
    }
    m_recording = true;
    return true;
}

void QRecordCameraObject::resumeRecording()
{
    m_recording = isCameraStarted();
}
