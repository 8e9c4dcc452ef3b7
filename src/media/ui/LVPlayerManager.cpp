/*
 * Runs playback of one media file and turns the player's state into signals. A successful open
 * shows the trim start and starts the 50 ms screen refresh; play replaces that refresh with a 100
 * ms time tick, and pause and stop swap them back. The tick ends play at the section end, the trim
 * end or the end of the media. The player works in file time, while progress and time texts count
 * from the trim start, so m_trimStart is added on seeks and subtracted on reports. Seeks expect a
 * player that the calling method has checked.
 */
#include "media/ui/LVPlayerManager.h"

#include "app/base/GlobalHelpers.h"
#include "media/LVInfoClass.h"
#include "media/LVPlayerClass.h"
#include "media/ui/QMediaElementWindow.h"
#include "ui/controls/QLVVideoShowWidget.h"

#include <QTimer>

namespace {

constexpr int kScreenMs = 50;
constexpr int kTimeMs = 100;
constexpr int kAudioMs = 50;
constexpr quint64 kOp823Value = 50000;
constexpr quint64 kAsyncSeekValue = 2000000;
constexpr int kWaveRateOffset = 24;

// A play length of 0 (nothing open, or a trim that ends where it starts) divides as 1.
double divisor(quint64 length)
{
    return double(length == 0 ? 1 : length);
}

} // namespace

LVPlayerManager::LVPlayerManager(QObject *parent)
    : QObject(parent)
    , m_timeTimer(new QTimer(this))
    , m_screenTimer(new QTimer(this))
    , m_audioTimer(new QTimer(this))
{
    connect(m_timeTimer, &QTimer::timeout, this, &LVPlayerManager::updateTime);
    connect(m_screenTimer, &QTimer::timeout, this, &LVPlayerManager::updataScreen);
    connect(m_audioTimer, &QTimer::timeout, this, &LVPlayerManager::audioDataChanged);
}

// The players and timers are children and go with the manager.
LVPlayerManager::~LVPlayerManager() = default;

QString LVPlayerManager::shortTimeText(quint64 microseconds)
{
    return msecsToClockText(qint64(double(microseconds) / 1000.0));
}

QString LVPlayerManager::longTimeText(quint64 microseconds)
{
    // 3,661,234,567 microseconds give 3,661,234 ms: the clock text 01:01:01 and the remainder
    // .234, padded with zeros to three digits so that 5 ms reads .005.
    const qint64 ms = qint64(double(microseconds) / 1000.0);
    return QStringLiteral("%1.%2").arg(msecsToClockText(ms)).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

bool LVPlayerManager::hasPlayer() const
{
    return m_player && m_player->isValid();
}

void LVPlayerManager::createPlayer(bool normal)
{
    if (hasPlayer())
        return;
    delete m_player;
    m_player = new LVPlayerClass(this);
    m_player->create(normal);
}

void LVPlayerManager::openInfo(const QString &path)
{
    // The Part kept the first file's information, so later track choices were checked against the
    // wrong file: each successful open reads its own file's.
    if (!m_info) {
        m_info = new LVInfoClass(this);
        m_info->create();
    }
    m_info->open(path.toUtf8().constData());
}

bool LVPlayerManager::openMedia(const QString &path, int width, int height, int value)
{
    // Stored before the outcome is known, because updateVideoWindowSizes and the custom crop read
    // it later.
    m_requestedSize = QSize(width, height);
    if (!hasPlayer()) {
        delete m_player;
        m_player = new LVPlayerClass(this);
        m_player->create(true);
    }
    if (!m_player->isEnded())
        m_player->stop();
    if (!m_player->open(path.toUtf8().constData(), width, height, 0, 0, 0)) {
        m_screenTimer->stop();
        m_timeTimer->stop();
        m_audioTimer->stop();
        m_player->close();
        for (QMediaElementWindow *window : { m_secondWindow, m_mainWindow }) {
            if (window) {
                window->setVideoUpdatesEnabled(true);
                window->repaintVideo();
            }
        }
        reportZero();
        return false;
    }
    openInfo(path);
    m_player->op155(value);
    m_player->op823(kOp823Value);
    // The trim start is not cleared by an open, so it decides the first position; without a trim
    // it is 0.
    seekTo(m_trimStart);
    m_screenTimer->start(kScreenMs);
    if (m_secondWindow)
        m_player->setVideoWindow2(m_secondWindow->videoWinId());
    if (m_mainWindow)
        m_player->setVideoWindow(m_mainWindow->videoWinId());
    for (QMediaElementWindow *window : { m_secondWindow, m_mainWindow })
        if (window)
            window->setVideoUpdatesEnabled(false);
    m_player->setVolume(m_soundVolume);
    m_player->setRendererVolume(m_rendererVolume);
    // Video wins when a file has both kinds, and onPlay then leaves the audio timer off. With
    // neither, m_audioOnly keeps its value and emitIsHaveVideo is not sent.
    if (m_player->hasVideo()) {
        m_player->setAudioOnly(0);
        emit emitIsHaveVideo(true);
        m_audioOnly = false;
    } else if (m_player->hasAudio()) {
        m_player->setAudioOnly(1);
        emit emitIsHaveVideo(false);
        m_audioOnly = true;
    }
    emit emitPlayerChange();
    return true;
}

void LVPlayerManager::setVideoWindow(QMediaElementWindow *window)
{
    m_mainWindow = window;
    if (!hasPlayer())
        return;
    m_player->setVideoWindow(window ? window->videoWinId() : 0);
    updateVideoWindowSizes();
}

void LVPlayerManager::setSecondVideoWindow(QMediaElementWindow *window)
{
    m_secondWindow = window;
    if (!hasPlayer())
        return;
    m_player->setVideoWindow2(window ? window->videoWinId() : 0);
    updateVideoWindowSizes();
}

void LVPlayerManager::updateVideoWindowSizes()
{
    if (!hasPlayer())
        return;
    const QSize video = m_player->videoSize();
    const QSize display = m_player->displaySize();
    const QSize preferred = display.width() >= 1 && display.height() >= 1 ? display : video;
    if (m_secondWindow)
        m_secondWindow->setVideoSize(preferred.width(), preferred.height());
    if (m_mainWindow) {
        // Only the main window follows the size asked for in openMedia; if either side is below 1,
        // it takes the player's size like the second window.
        const QSize size = m_requestedSize.width() >= 1 && m_requestedSize.height() >= 1 ? m_requestedSize : preferred;
        m_mainWindow->setVideoSize(size.width(), size.height());
    }
}

// Unlike onTrim, leaves trim mode as it is, so with the mode off playDuration still gives the full
// length. The section is reset to the same bounds.
void LVPlayerManager::setTrimRange(quint64 start, quint64 end)
{
    m_trimStart = m_sectionStart = start;
    m_trimEnd = m_sectionEnd = end;
    if (hasPlayer())
        seekTo(m_trimStart);
}

quint64 LVPlayerManager::playDuration() const
{
    if (!hasPlayer())
        return 0;
    const quint64 length = m_player->getLength();
    if (!m_trimMode)
        return length;
    // Trimming a 10,000,000 file from 2,000,000 to 5,000,000 gives 3,000,000. An end of 0, or one
    // not past the start, means the rest of the file, here 8,000,000.
    if (m_trimEnd != 0 && m_trimEnd > m_trimStart)
        return m_trimEnd - m_trimStart;
    return length > m_trimStart ? length - m_trimStart : 0;
}

quint64 LVPlayerManager::mediaDuration() const
{
    return hasPlayer() ? m_player->getLength() : 0;
}

void LVPlayerManager::seekTo(quint64 position)
{
    m_player->seek(position);
}

void LVPlayerManager::sendTimeTexts(quint64 position)
{
    const quint64 length = playDuration();
    emit emitPlayTime(QStringLiteral("%1 / %2").arg(shortTimeText(position), shortTimeText(length)));
    emit emitPlayTime2(QStringLiteral("%1 / %2").arg(longTimeText(position), longTimeText(length)));
}

// Announces the finish as well, so a stop, a failed open and a play without media reach listeners
// alike.
void LVPlayerManager::reportZero()
{
    sendTimeTexts(0);
    emit emitPlayProgress(0.0);
    emit emitPlayFinish();
}

// ---- Transport ----

void LVPlayerManager::onPlay()
{
    if (!hasPlayer())
        return;
    if (!m_player->hasMedia()) {
        reportZero();
        return;
    }
    if (m_player->isEnded())
        m_player->stop();
    if (!m_player->play()) {
        emit emitPlayState(false);
        return;
    }
    emit emitPlayState(true);
    if (m_audioOnly)
        m_audioTimer->start(kAudioMs);
    m_screenTimer->stop();
    m_timeTimer->start(kTimeMs);
}

// Leaves m_sectionPlaying alone so that a section paused by onTrimPause can resume; onPause clears
// the flag first.
void LVPlayerManager::pausePlay()
{
    if (hasPlayer() && m_player->pause()) {
        m_screenTimer->start(kScreenMs);
        m_timeTimer->stop();
        m_audioTimer->stop();
        emit emitAudioData(nullptr, 0);
    }
    emit emitPlayState(false);
}

void LVPlayerManager::onPause()
{
    m_sectionPlaying = false;
    pausePlay();
}

// Rewinds to the trim start rather than the start of the file. If there is nothing to stop, or the
// stop fails, timers and listeners are left alone, though the section flag is already cleared.
void LVPlayerManager::onStop()
{
    m_sectionPlaying = false;
    if (!hasPlayer() || !m_player->hasMedia() || !m_player->stop())
        return;
    seekTo(m_trimStart);
    reportZero();
    m_screenTimer->start(kScreenMs);
    m_timeTimer->stop();
    m_audioTimer->stop();
    emit emitAudioData(nullptr, 0);
}

void LVPlayerManager::updateTime()
{
    if (!hasPlayer())
        return;
    const quint64 position = m_player->getPosition();
    if (m_sectionPlaying && position > m_sectionEnd) {
        // A tick can notice the end late, so the position is moved back onto it. With trim start
        // 2,000,000, section end 5,000,000 and a play length of 8,000,000, reached is 3,000,000
        // and the progress 0.375.
        seekTo(m_sectionEnd);
        const quint64 reached = m_sectionEnd > m_trimStart ? m_sectionEnd - m_trimStart : 0;
        emit emitPlayProgress(double(reached) / divisor(playDuration()));
        sendTimeTexts(reached);
        // Cleared so that the next onTrimPlay seeks to the section start instead of resuming at
        // its end.
        m_sectionPlaying = false;
        pausePlay();
        emit emitTrimPlayState(false);
        return;
    }
    if (m_trimMode && m_trimEnd != 0 && position > m_trimEnd) {
        onStop();
        return;
    }
    if (m_player->isEnded()) {
        onStop();
        return;
    }
    if (position == 0)
        return;
    quint64 reported = position;
    if (m_trimMode)
        reported = position > m_trimStart ? position - m_trimStart : 0;
    emit emitPlayProgress(double(reported) / divisor(playDuration()));
    sendTimeTexts(reported);
}

void LVPlayerManager::updataScreen()
{
    if (hasPlayer() && m_player->hasVideo() && !m_player->isEnded())
        m_player->refreshVideo();
}

void LVPlayerManager::audioDataChanged()
{
    if (!hasPlayer())
        return;
    void *block = m_player->getAudioData(m_audioDataChannel);
    if (block) {
        quint32 value = 0;
        memcpy(&value, static_cast<const char *>(block) + kWaveRateOffset, sizeof value);
        emit emitAudioData(static_cast<unsigned char *>(block), int(value / 2));
    }
    m_player->releaseAudioData(block);
}

void LVPlayerManager::progressValueChange(double fraction)
{
    if (!hasPlayer())
        return;
    // With a length of 8,000,000 and a trim start of 2,000,000, a fraction of 0.25 shows 2,000,000
    // as the time but seeks to 4,000,000.
    const double reached = double(playDuration()) * fraction;
    seekTo(quint64(reached + double(m_trimStart)));
    sendTimeTexts(quint64(reached));
}

void LVPlayerManager::beginAsyncSeek()
{
    if (hasPlayer())
        m_player->beginAsyncSeek(kAsyncSeekValue);
}

void LVPlayerManager::endAsyncSeek()
{
    if (hasPlayer())
        m_player->endAsyncSeek();
}

// ---- Sections, steps and trimming ----

void LVPlayerManager::onTrimPlay(float start, float end)
{
    if (!hasPlayer())
        return;
    const double length = double(playDuration());
    m_sectionStart = quint64(length * start + double(m_trimStart));
    m_sectionEnd = quint64(length * end + double(m_trimStart));
    // A section whose flag is still set continues where it stopped; otherwise play begins at the
    // section start. The bounds are refreshed in both cases.
    if (!m_sectionPlaying) {
        m_sectionPlaying = true;
        seekTo(m_sectionStart);
    }
    onPlay();
    emit emitPlayState(true);
    emit emitTrimPlayState(true);
}

void LVPlayerManager::onTrimPause()
{
    pausePlay();
    emit emitTrimPlayState(false);
}

void LVPlayerManager::pauseIfPlaying()
{
    if (m_player->isPaused())
        return;
    m_sectionPlaying = false;
    pausePlay();
    emit emitTrimPlayState(false);
}

void LVPlayerManager::reportStep()
{
    const quint64 frame = m_player->getFrameTime();
    const quint64 reached = frame > m_trimStart ? frame - m_trimStart : 0;
    // A frame at 4,000,000 with trim start 2,000,000 and length 8,000,000 gives 25 here, sent as
    // 0.25 and as 25.
    const float percent = frame == 0 ? 0.0f : float(double(reached) * 100.0 / divisor(playDuration()));
    emit emitPlayProgress(percent / 100.0);
    emit emitStartEndProgressValue(percent);
    emit emitPlayTime2(QStringLiteral("%1 / %2").arg(longTimeText(reached), longTimeText(playDuration())));
}

void LVPlayerManager::onPreviousStep(bool isSeek, float pos)
{
    if (!hasPlayer())
        return;
    pauseIfPlaying();
    const quint64 target = quint64(double(playDuration()) * pos + double(m_trimStart));
    if (isSeek)
        seekTo(target);
    // At the trim start a step back would leave the range, so a seek just shows the frame found
    // there. Without isSeek, pos still decides whether the step is made.
    if (target > m_trimStart)
        m_player->stepFrame(-1);
    else if (isSeek)
        m_player->showCurrentFrame();
    reportStep();
}

void LVPlayerManager::onNextStep(bool isSeek, float pos)
{
    if (!hasPlayer())
        return;
    pauseIfPlaying();
    // Position 0.5 of 8,000,000 from 2,000,000 gives 6,000,001; the step is made only while that
    // lies before the trim end, where an end of 0 sets no limit.
    const quint64 target = quint64(double(playDuration()) * pos + double(m_trimStart)) + 1;
    if (isSeek)
        seekTo(target);
    if (m_trimEnd == 0 || target < m_trimEnd)
        m_player->stepFrame(1);
    else if (isSeek)
        m_player->showCurrentFrame();
    reportStep();
}

void LVPlayerManager::onTrim(uint64_t startTime, uint64_t endTime)
{
    if (!hasPlayer())
        return;
    m_trimStart = startTime;
    m_trimEnd = endTime;
    // Trim mode and bounds are set before onStop, which seeks and reports with them.
    m_trimMode = true;
    onStop();
    // Repeated because onStop returns early when no media is open or the stop fails.
    seekTo(m_trimStart);
    sendTimeTexts(0);
    emit emitTrimTimeChange(m_trimStart, m_trimEnd);
}

void LVPlayerManager::onTrimChapter(uint64_t startTime, uint64_t endTime)
{
    onTrim(startTime, endTime);
}

void LVPlayerManager::onReset()
{
    if (!hasPlayer())
        return;
    // Cleared first, so that onStop rewinds to 0 and reports the full length.
    m_trimStart = m_trimEnd = 0;
    m_trimMode = false;
    onStop();
    seekTo(0);
    sendTimeTexts(0);
    emit emitTrimTimeChange(0, 0);
}
