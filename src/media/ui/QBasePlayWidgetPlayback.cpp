// The player widget's transport, timers, control bar and snapshots.
#include "media/ui/QBasePlayWidget.h"

#include "app/base/Log.h"
#include "engine/nxc_record.h"
#include "media/QPlayerOpenThread.h"
#include "media/ui/QBasePlayControl.h"
#include "media/ui/QBaseVideoWindow.h"
#include "ui/controls/QBaseAudioDataWidget.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimerEvent>

#include <cstring>

namespace {

constexpr quint64 kAsyncSeekValue = 2000000;
constexpr int kWaveRateOffset = 24; // sample rate in the level block's WAVE header

// Half the 32-bit value at offset 24 of a level block: what the audio views take as its rate.
int levelRate(const void *block)
{
    quint32 value = 0;
    // Copied with memcpy because the block is untyped and need not be aligned for a 32-bit read.
    // It must hold at least 28 bytes. A stored rate of 44100 gives 22050.
    memcpy(&value, static_cast<const char *>(block) + kWaveRateOffset, sizeof value);
    return int(value / 2);
}

// Rounds an odd size up to the next even one: 1281 becomes 1282, and 1280 stays.
int evenUp(qint64 value)
{
    return int(value % 2 ? value + 1 : value);
}

} // namespace

// ---- Transport ----

int QBasePlayWidget::playerState() const
{
    return m_player ? nxc_player_get_state(m_player) : NXC_PLAYER_STOPPED;
}

qint64 QBasePlayWidget::duration() const
{
    // The result without a player is 1, not 0, so that it can be divided by. playUpdataTimer
    // treats a length of 1 or less as unknown.
    if (m_sectionLength > 0)
        return m_sectionLength;
    return m_player ? qint64(nxc_player_get_length(m_player)) : 1;
}

bool QBasePlayWidget::seek(qint64 position)
{
    // With a section starting at 10000000, seek(2000000) goes to 12000000 in the media. The
    // position is not limited to the section here.
    return m_player && nxc_player_seek(m_player, quint64(m_sectionStart + position)) != 0;
}

qint64 QBasePlayWidget::position() const
{
    if (!m_player)
        return 0;
    const qint64 position = qint64(nxc_player_get_position(m_player));
    // An engine position of 0 is passed through as 0, without subtracting the start. Otherwise a
    // player at the very beginning would report a negative position.
    return position == 0 ? 0 : position - m_sectionStart;
}

void QBasePlayWidget::setPlaySection(qlonglong start, qlonglong duration)
{
    m_sectionStart = start;
    m_sectionLength = duration;
}

void QBasePlayWidget::OnPlay()
{
    // Without media nothing plays: the bar keeps, or gets back, its Play button.
    showPlayOrPause(m_player != nullptr);
    if (!m_player)
        return;
    if (m_ended)
        nxc_player_stop(m_player);
    nxc_player_play(m_player);
    m_ended = false;
    // The running player draws its own pictures, so the still-picture refresh stops.
    m_screenTimer.stop();
    // isHidden asks whether the view itself was hidden, so levels are also fetched while a parent
    // window is not on screen. Video media hides the view and so does without this timer.
    if (m_audioView && !m_audioView->isHidden() && !m_audioTimer.isActive())
        m_audioTimer.start(kTimerMs, this);
    if (!m_playTimer.isActive())
        m_playTimer.start(kTimerMs, this);
}

void QBasePlayWidget::OnPause()
{
    showPlayOrPause(false);
    m_ended = false;
    // If the engine refuses to pause, the timers stay as they are, so a player that keeps running
    // is still followed.
    if (!m_player || nxc_player_pause(m_player) == 0)
        return;
    m_screenTimer.start(kTimerMs, this);
    m_playTimer.stop();
    m_audioTimer.stop();
    // Tells the audio views that no more levels are coming.
    emit emitAudioData(nullptr, 0);
}

void QBasePlayWidget::OnStop()
{
    showPlayOrPause(false);
    m_ended = false;
    if (!m_player)
        return;
    if (hasPlaySection()) {
        // A section stops at its own start, which seek(0) adds in. A plain stop does not take the
        // section into account.
        nxc_player_pause(m_player);
        seek(0);
    } else {
        nxc_player_stop(m_player);
    }
    m_screenTimer.start(kTimerMs, this);
    m_playTimer.stop();
    m_audioTimer.stop();
    updateTimeLabel(0);
    setCtrlProgress(0);
    emit emitAudioData(nullptr, 0);
}

// Lets the media go without updating the bar, unlike OnStop. The timers stop first, so none is
// left running for a player that is gone.
void QBasePlayWidget::OnClose()
{
    m_playTimer.stop();
    m_audioTimer.stop();
    m_screenTimer.stop();
    releasePlayer();
}

void QBasePlayWidget::progressValueChange(double value)
{
    if (!m_player)
        return;
    if (m_ended)
        nxc_player_stop(m_player);
    // A value of 0.25 with a duration of 60000000 gives 15000000, counted from the section start.
    const qint64 target = qint64(double(duration()) * value);
    seek(target);
    // Cleared so that the next OnPlay goes on from the chosen place instead of stopping the player
    // first.
    m_ended = false;
    updateTimeLabel(target);
}

void QBasePlayWidget::frameStepUp()
{
    // Stepping needs a paused player. The pause also stops the play timer, so playUpdataTimer is
    // called by hand below to bring the slider and label to the new frame.
    OnPause();
    if (m_player)
        nxc_player_step_frame(m_player, 1);
    playUpdataTimer();
}

void QBasePlayWidget::frameStepDown()
{
    OnPause();
    if (m_player)
        nxc_player_step_frame(m_player, -1);
    playUpdataTimer();
}

void QBasePlayWidget::BeginAsyncSeek()
{
    if (m_player)
        nxc_player_begin_async_seek(m_player, kAsyncSeekValue);
}

void QBasePlayWidget::EndAsyncSeek()
{
    if (m_player)
        nxc_player_end_async_seek(m_player);
}

void QBasePlayWidget::pushVolume(quint32 value)
{
    if (!m_player)
        return;
    nxc_player_op_214(m_player, 1);
    nxc_player_set_volume(m_player, int(value));
    nxc_player_op_214(m_player, 0);
}

void QBasePlayWidget::volumeValueChange(quint32 value)
{
    // In renderer volume mode this slider changes neither the player nor the stored value.
    // rendererVolumeValueChange tests the opposite, so a change reaches the engine from just one
    // of the two.
    if (m_rendererVolumeMode)
        return;
    m_volume = value;
    pushVolume(value);
}

void QBasePlayWidget::rendererVolumeValueChange(quint32 value)
{
    if (!m_rendererVolumeMode)
        return;
    m_rendererVolume = value;
    pushVolume(value);
}

// ---- Timers ----

void QBasePlayWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_playTimer.timerId())
        playUpdataTimer();
    else if (event->timerId() == m_screenTimer.timerId())
        updataScreenTimer();
    else if (event->timerId() == m_audioTimer.timerId())
        updataAudioDataTime();
    else
        QLVWidget::timerEvent(event);
}

// One step of following the player: it either handles the end or moves the slider and label. The
// frame-step slots call it directly as well.
void QBasePlayWidget::playUpdataTimer()
{
    if (!m_player)
        return;
    bool ended = nxc_player_is_ended(m_player) != 0;
    // With a section from 10000000 of length 5000000, an engine position of 15000000 gives 5000000
    // here and ends the playing.
    if (hasPlaySection() && position() >= duration()) {
        // The section's end is the end of playing, whatever lies after it in the file.
        ended = true;
        nxc_player_get_state(m_player);
        // The timer ticks every 50 ms, so the player may have run past the end; this brings it
        // back to the exact point.
        seek(duration());
    }
    if (ended) {
        const qint64 length = duration();
        // A length of 1 or less stands for unknown: the slider then goes to 0 rather than to 100
        // percent.
        const qint64 shown = length <= 1 ? 0 : length;
        playPosChange(shown, length <= 1 ? 1 : length);
        updateTimeLabel(shown);
        if (m_videoWindow)
            m_videoWindow->repaint();
        // Must come before m_ended is set, because OnPause clears that flag.
        OnPause();
        if (m_notifyFinish)
            playFinished();
        else
            m_ended = true;
        return;
    }
    const qint64 position = this->position();
    // A position of 0 leaves the slider and label as they are.
    if (position == 0)
        return;
    qint64 length = duration();
    if (length == 0)
        length = 1;
    // Limited to the length so that the slider does not pass 100 percent. The label below gets the
    // position as it was read.
    const qint64 shown = position == 1 && length == 1 ? 0 : qMin(position, length);
    playPosChange(shown, length);
    updateTimeLabel(position);
    if (m_videoWindow)
        m_videoWindow->repaint();
}

void QBasePlayWidget::updataScreenTimer()
{
    // A window that is not visible is not refreshed, which saves work on each tick. With no window
    // at all the refresh still runs.
    if (m_player && (!m_videoWindow || m_videoWindow->isVisible()))
        nxc_player_refresh_video(m_player);
}

void QBasePlayWidget::updataAudioDataTime()
{
    if (!m_player)
        return;
    void *block = nxc_player_get_audio_data(m_player, 1);
    if (block)
        emit emitAudioData(static_cast<unsigned char *>(block), levelRate(block));
    // The release follows the emit, so a directly connected view has finished reading the block by
    // then.
    nxc_player_release_audio_data(m_player, block);
}

void QBasePlayWidget::playPosChange(qlonglong pos, qlonglong len)
{
    // Gives a percentage: 15000000 of 60000000 is 25. A length of 0 is replaced by 1 to avoid
    // dividing by zero.
    setCtrlProgress(double(pos) * 100.0 / double(len == 0 ? 1 : len));
}

void QBasePlayWidget::updateTimeLabel(qint64 position)
{
    // Negative values are raised to 0 before the cast; as unsigned numbers they would turn into
    // enormous times.
    if (m_control)
        m_control->setPlayLabelTime(qulonglong(qMax<qint64>(0, position)), qulonglong(qMax<qint64>(0, duration())));
}

// ---- Control bar ----

void QBasePlayWidget::showPlayOrPause(bool bPlay)
{
    if (m_control)
        m_control->showPlayOrPause(bPlay);
}

void QBasePlayWidget::playFinished()
{
    if (m_control)
        m_control->playFinished();
}

void QBasePlayWidget::setCtrlProgress(double value)
{
    if (m_control)
        m_control->setPlayProSlider(value);
}

void QBasePlayWidget::setCtrlVolume(quint32 value)
{
    if (m_control)
        m_control->setPlayVolumeSlider(value);
}

void QBasePlayWidget::setCtrlRendererVolume(quint32 value)
{
    if (m_control)
        m_control->setPlayRendererVolumeSlider(value);
}

void QBasePlayWidget::setFrameBtnEnable(bool bEnable)
{
    if (m_control)
        m_control->setFrameBtnEnable(bEnable);
}

void QBasePlayWidget::setOpenThread(QPlayerOpenThread *thread, bool owned)
{
    // Passing the current thread object changes nothing, not even the ownership flag, and keeps
    // the delete below from destroying the object being set.
    if (thread == m_openThread)
        return;
    if (m_openThreadOwned)
        delete m_openThread;
    m_openThread = thread;
    m_openThreadOwned = owned;
}

// ---- Snapshots ----

void QBasePlayWidget::setSnapshotSettings(const QString &folder, const QString &prefix, const QString &format)
{
    m_snapshotFolder = folder;
    m_snapshotPrefix = prefix;
    m_snapshotFormat = format;
}

void QBasePlayWidget::OnSnapshot()
{
    // An empty folder means that snapshots are not set up, so the request is dropped without a
    // message.
    if (m_snapshotFolder.isEmpty())
        return;
    // The time down to the millisecond makes 17 digits, as in snapshot_ followed by the digits and
    // .png, which keeps quick snapshots apart.
    const QString name = QStringLiteral("%1_%2.%3")
                             .arg(m_snapshotPrefix.isEmpty() ? QStringLiteral("Snapshot") : m_snapshotPrefix,
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")),
                                 (m_snapshotFormat.isEmpty() ? QStringLiteral("PNG") : m_snapshotFormat).toLower());
    if (!QDir().mkpath(m_snapshotFolder)) {
        writeLog("[UI] Snapshot: cannot make the folder \"%s\"", m_snapshotFolder.toUtf8().constData());
        return;
    }
    // Paths keep "/"; only doubled separators collapse.
    QString path = QStringLiteral("%1/%2").arg(m_snapshotFolder, name);
    // One pass is not enough: "a///b" first becomes "a//b" and then "a/b".
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (saveFrame(path))
        emit emitScreenShotsPath(path);
}

bool QBasePlayWidget::saveFrame(const QString &path)
{
    if (!m_player)
        return false;
    // Both stay 0 when the player reports no display size, and grab_frame is then called with 0 by
    // 0.
    int width = 0;
    int height = 0;
    // The 64-bit type keeps the products of width and height below from overflowing.
    const qint64 dw = nxc_player_get_display_width(m_player);
    const qint64 dh = nxc_player_get_display_height(m_player);
    if (dw > 0 && dh > 0) {
        const qint64 W = nxc_player_get_frame_width(m_player);
        const qint64 H = nxc_player_get_frame_height(m_player);
        // Compares the display shape with the frame's and enlarges one side, so no pixels are
        // lost. A 720 by 576 frame shown at 1024 by 576 becomes 1024 by 576; a 720 by 480 frame
        // shown at 640 by 480 is saved as 720 by 540.
        if (H * dw > W * dh) {
            width = evenUp(H * dw / dh);
            height = int(H);
        } else {
            width = int(W);
            height = evenUp(W * dh / dw);
        }
    }
    void *grabbed = nxc_player_grab_frame(m_player, width, height, 0);
    if (!grabbed)
        return false;
    const QImage image = QImage::fromData(static_cast<const uchar *>(grabbed), int(nxc_image_size(grabbed)), "BMP");
    // The image has been decoded into its own memory, so the grabbed block can go now, before any
    // of the early returns below.
    nxc_player_release_frame(m_player, grabbed);
    const QByteArray format
        = (m_snapshotFormat.isEmpty() ? QStringLiteral("PNG") : m_snapshotFormat).toUpper().toLatin1();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    // The picture is encoded in memory first, so a format that Qt cannot write fails before a file
    // is created.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.constData(), 100))
        return false;
    // NewOnly: an existing file is never replaced, not even one made since the name was chosen.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The flush brings out errors, such as a full disk, that buffered writing would hide. The file
    // was created by this call, so removing the partial one cannot destroy an older picture.
    if (file.write(encoded) != encoded.size() || !file.flush()) {
        writeLog("[UI] Snapshot: writing \"%s\" failed: %s", path.toUtf8().constData(),
            file.errorString().toUtf8().constData());
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}
