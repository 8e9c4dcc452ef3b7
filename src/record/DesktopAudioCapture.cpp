/*
 * Adapts QRecordAudioObject to the AudioCapture interface. Each override passes its arguments to
 * the inner object and hands back any result, while the inner object's failure and volume signals
 * come out as this object's own. Nothing but the pointer is kept here, so the order of calls is
 * ruled by the inner object.
 */
#include "record/DesktopAudioCapture.h"

#include "record/QRecordAudioObject.h"

// The inner object is a QObject child of this one and is deleted with it.
DesktopAudioCapture::DesktopAudioCapture(int type, QObject *parent)
    : AudioCapture(parent)
    , m_capture(new QRecordAudioObject(type, this))
{
    connect(m_capture, &QRecordAudioObject::emitAudioRecordFail, this, &AudioCapture::emitAudioRecordFail);
    connect(m_capture, &QRecordAudioObject::emitVolume, this, &AudioCapture::emitVolume);
}

void DesktopAudioCapture::setRecorder(nxc_recorder *recorder)
{
    m_capture->setRecorder(recorder);
}

void DesktopAudioCapture::setMeteringEnabled(bool enabled)
{
    m_capture->setMeteringEnabled(enabled);
}

void DesktopAudioCapture::setVolume(float volume)
{
    m_capture->setVolume(volume);
}

void DesktopAudioCapture::setActive(bool active)
{
    m_capture->setActive(active);
}

void DesktopAudioCapture::setPausedTime(int64_t pausedTime)
{
    m_capture->setPausedTime(pausedTime);
}

nxc_track *DesktopAudioCapture::track() const
{
    return m_capture->track();
}

void DesktopAudioCapture::start()
{
    m_capture->start();
}

void DesktopAudioCapture::stop()
{
    m_capture->stop();
}

bool DesktopAudioCapture::waitForFirstSamples(int timeoutMs)
{
    return m_capture->waitForFirstSamples(timeoutMs);
}

void DesktopAudioCapture::cut(int64_t seam)
{
    m_capture->cut(seam);
}

nxc_track *DesktopAudioCapture::prepareNextTrack()
{
    return m_capture->prepareNextTrack();
}

void DesktopAudioCapture::dropNextTrack()
{
    m_capture->dropNextTrack();
}

void DesktopAudioCapture::handOver(nxc_recorder *next, const Seam &seam, std::function<void()> passed)
{
    // The callback is moved on, so passed must not be used after this call.
    m_capture->handOver(next, seam, std::move(passed));
}
