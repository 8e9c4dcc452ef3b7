// The audio capture of the program: system sound or the microphone from the sound server.
#pragma once

#include "record/AudioCapture.h"

class QRecordAudioObject;

class DesktopAudioCapture : public AudioCapture {
    Q_OBJECT
public:
    // type is QRecordAudioObject's.
    explicit DesktopAudioCapture(int type, QObject *parent = nullptr);

    void setRecorder(nxc_recorder *recorder) override;
    void setMeteringEnabled(bool enabled) override;
    void setVolume(float volume) override;
    void setActive(bool active) override;
    void setPausedTime(int64_t pausedTime) override;
    nxc_track *track() const override;
    void start() override;
    void stop() override;
    bool waitForFirstSamples(int timeoutMs) override;
    void cut(int64_t seam) override;
    nxc_track *prepareNextTrack() override;
    void dropNextTrack() override;
    void handOver(nxc_recorder *next, const Seam &seam, std::function<void()> passed) override;

private:
    QRecordAudioObject *m_capture;
};
