/*
 * Drives two sound captures as one through a recording: prepare() gives them the recorder, start()
 * runs those the settings ask for, and the remaining calls pass pauses, cuts and splits on to
 * them. With a single source the samples go straight into the recorder; with both, the microphone
 * is detached from it and its track is added to the parameters instead. prepare() has to come
 * before start(), since it would otherwise attach the microphone again.
 */
#include "record/RecordAudioSources.h"

#include "app/base/Log.h"
#include "config/RecordSetting.h"
#include "engine/nxc_record.h"

#include <QElapsedTimer>

#include <algorithm>

RecordAudioSources::RecordAudioSources(AudioCapture &systemSound, AudioCapture &microphone)
    : m_systemSound(systemSound)
    , m_microphone(microphone)
{
}

void RecordAudioSources::prepare(nxc_recorder *recorder, float volume)
{
    m_systemSound.setRecorder(recorder);
    m_systemSound.setVolume(volume);
    m_microphone.setRecorder(recorder);
}

void RecordAudioSources::start(nxc_params *params, const RecordSetting &record)
{
    const bool micUsable = record.bMicAudio && record.bMicAudioUsable;
    const bool both = record.bSystemAudio && micUsable;
    if (both) {
        nxc_params_op_63(params, 1);
        // The microphone feeds a track of its own, which the recording mixes in.
        m_microphone.setRecorder(nullptr);
    }
    if (micUsable)
        m_microphone.start();
    if (record.bSystemAudio)
        m_systemSound.start();
    if (both)
        nxc_params_op_1025(params, m_microphone.track());
    QElapsedTimer waited;
    waited.start();
    for (AudioCapture *capture : { &m_systemSound, &m_microphone }) {
        // One budget covers both captures: if the first takes 2000 ms, the second may wait 500 ms
        // more, and once 2500 ms are gone the wait is 0, not negative.
        const int left = int(std::max<qint64>(0, kFirstSamplesWaitMs - waited.elapsed()));
        if (!capture->waitForFirstSamples(left))
            writeLog("[UI] a sound source gave no samples within %d ms of its start", kFirstSamplesWaitMs);
    }
    if (waited.elapsed() > 50)
        writeLog("[UI] the recording waited %lld ms for the first samples of its sound", waited.elapsed());
}

void RecordAudioSources::setActive(bool active)
{
    m_systemSound.setActive(active);
    m_microphone.setActive(active);
}

void RecordAudioSources::resumed(int64_t pausedTime)
{
    m_microphone.setPausedTime(pausedTime);
}

void RecordAudioSources::stop()
{
    m_systemSound.stop();
    m_microphone.stop();
}

void RecordAudioSources::cut(int64_t seam)
{
    m_systemSound.cut(seam);
    m_microphone.cut(seam);
}

void RecordAudioSources::prepareSplit(nxc_params *params)
{
    // Null leaves the parameters as they are; otherwise the next part gets the same two mixing
    // settings that start() makes when both sources run.
    if (nxc_track *track = m_microphone.prepareNextTrack()) {
        nxc_params_op_63(params, 1);
        nxc_params_op_1025(params, track);
    }
}

void RecordAudioSources::cancelSplit()
{
    m_systemSound.dropNextTrack();
    m_microphone.dropNextTrack();
}

void RecordAudioSources::handOver(
    nxc_recorder *next, const AudioCapture::Seam &seam, const std::function<void()> &passed)
{
    m_systemSound.handOver(next, seam, passed);
    m_microphone.handOver(next, seam, passed);
}
