// The player widget: construction, opening media, its windows and views, and their layout.
#include "media/ui/QBasePlayWidget.h"

#include "app/base/FolderLook.h"
#include "app/base/Log.h"
#include "engine/nxc_record.h"
#include "media/QPlayerOpenThread.h"
#include "media/ui/QBasePlayControl.h"
#include "media/ui/QBaseVideoWindow.h"
#include "ui/controls/QBaseAudioDataWidget.h"

#include <memory>
#include <mutex>

namespace {

constexpr quint64 kOp823Value = 50000;

// The user pointer is the widget that installFrameCallbacks passed as this. The call goes through
// a virtual method, so a subclass that overrides deliverFrameToFirst gets the frames instead.
void deliverFirst(void *user, const nxc_frame *frame)
{
    static_cast<QBasePlayWidget *>(user)->deliverFrameToFirst(frame);
}

void deliverSecond(void *user, const nxc_frame *frame)
{
    static_cast<QBasePlayWidget *>(user)->deliverFrameToSecond(frame);
}

// The player with the file opened into it, within the bounded look into the file's folder; null
// (the player released, now or by the look once it ends) when it did not open in time.
nxc_player *openWithin(nxc_player *player, const QString &path, quint32 key, int width, int height)
{
    if (!player)
        return nullptr;
    // Shared by the caller and the look's thread: whoever finds the other gone releases the player.
    struct Open {
        // Guards the four flags below. They are read and changed together, so that exactly one
        // side ends up responsible for the player.
        std::mutex mutex;
        bool begun = false;
        bool ended = false;
        bool opened = false;
        bool givenUp = false;
    };
    // Held by shared_ptr and captured by value with the path and key, because the look may still
    // be running after this function has returned and its locals are gone.
    const auto open = std::make_shared<Open>();
    folderlook::ranWithin(
        folderlook::folderOf(path),
        [open, player, path, key, width, height] {
            {
                std::lock_guard<std::mutex> lock(open->mutex);
                // The caller stopped waiting before the look got here and has released the player
                // itself, so the pointer must not be touched.
                if (open->givenUp)
                    return;
                open->begun = true;
            }
            // The mutex is not held during the open. Otherwise a folder that hangs would also
            // block the caller at its own lock, and the bounded wait would have no bound.
            const bool opened = QPlayerOpenThread::openInto(player, path, key, width, height);
            std::lock_guard<std::mutex> lock(open->mutex);
            open->ended = true;
            open->opened = opened;
            // The caller left while the open was running. It could not release a player in use, so
            // the release falls to this side, whether or not the file opened.
            if (open->givenUp)
                nxc_player_release(player);
        },
        QBasePlayWidget::kOpenWait);
    // Held until the return, so the look cannot finish between the test of ended and the setting
    // of givenUp. A gap there would let both sides, or neither, release the player.
    std::lock_guard<std::mutex> lock(open->mutex);
    if (open->ended && open->opened)
        return player;
    if (!open->ended)
        writeLog("[UI] Player: the folder of \"%s\" does not answer %lld ms after the open", path.toUtf8().constData(),
            static_cast<long long>(QBasePlayWidget::kOpenWait.count()));
    open->givenUp = true;
    // Two cases are released here: the open ended in failure, or it had not begun and will return
    // early on givenUp. When begun is true and ended is false, the look still uses the player and
    // releases it later.
    if (open->ended || !open->begun)
        nxc_player_release(player);
    return nullptr;
}

} // namespace

QBasePlayWidget::QBasePlayWidget(QWidget *parent, bool notifyFinish)
    : QLVWidget(parent)
    , m_notifyFinish(notifyFinish)
    , m_openThread(new QPlayerOpenThread(this))
{
    setFocusPolicy(Qt::ClickFocus);
    m_videoWindow = new QBaseVideoWindow(this);
    m_videoWindow->setWindowFlags(m_videoWindow->windowFlags() | Qt::FramelessWindowHint);
    m_videoWindow->show();
    m_audioView = new QBaseAudioDataWidget(this);
    // The view lies over the area of the video, so mouse events have to pass through it to what is
    // underneath.
    m_audioView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_audioView->hide();
    connect(this, &QBasePlayWidget::emitAudioData, m_audioView, &QBaseAudioDataWidget::setAudioData);
}

QBasePlayWidget::~QBasePlayWidget()
{
    m_playTimer.stop();
    m_audioTimer.stop();
    m_screenTimer.stop();
    // The player goes before the windows are deleted, since it was given their render window ids
    // and may hold this widget as the user pointer of its frame callbacks.
    releasePlayer();
    if (!m_videoWindowExternal)
        delete m_videoWindow;
    delete m_secondVideoWindow;
    if (!m_audioViewExternal)
        delete m_audioView;
    if (m_openThreadOwned)
        delete m_openThread;
}

void QBasePlayWidget::releasePlayer()
{
    if (!m_player)
        return;
    // The stop comes before the release, and the pointer is cleared afterwards because the slots
    // and timer handlers take a null m_player as "nothing loaded".
    nxc_player_stop(m_player);
    nxc_player_release(m_player);
    m_player = nullptr;
}

// Connects the bar's requests to the slots here; the two full-screen signals are not connected.
// Nothing is pushed to the bar at this point: its volume, time and stream state arrive from
// afterOpen or adoptPlayer, so set the bar before opening media.
void QBasePlayWidget::setPlayControl(QBasePlayControl *control)
{
    if (!control)
        return;
    m_control = control;
    connect(control, &QBasePlayControl::emitPlay, this, &QBasePlayWidget::OnPlay);
    connect(control, &QBasePlayControl::emitPause, this, &QBasePlayWidget::OnPause);
    connect(control, &QBasePlayControl::emitStop, this, &QBasePlayWidget::OnStop);
    connect(control, &QBasePlayControl::emitProgressChange, this, &QBasePlayWidget::progressValueChange);
    connect(control, &QBasePlayControl::emitVolumeChange, this, &QBasePlayWidget::volumeValueChange);
    connect(control, &QBasePlayControl::emitFrameStepUp, this, &QBasePlayWidget::frameStepUp);
    connect(control, &QBasePlayControl::emitFrameStepDown, this, &QBasePlayWidget::frameStepDown);
    connect(control, &QBasePlayControl::emitBeginSeekAsync, this, &QBasePlayWidget::BeginAsyncSeek);
    connect(control, &QBasePlayControl::emitEndSeekAsync, this, &QBasePlayWidget::EndAsyncSeek);
    connect(control, &QBasePlayControl::emitRendererVolumeChange, this, &QBasePlayWidget::rendererVolumeValueChange);
    connect(control, &QBasePlayControl::emitScreenShot, this, &QBasePlayWidget::OnSnapshot);
}

// ---- Opening ----

bool QBasePlayWidget::openFile(const QString &path, int width, int height, const quint32 *option)
{
    return openMedia(path, 0, width, height, option);
}

bool QBasePlayWidget::openMedia(const QString &path, quint32 key, int width, int height, const quint32 *option)
{
    // The old media is stopped while its player still exists, which also resets the bar and the
    // timers. OnStop may leave the screen timer running, and that is harmless because its handler
    // checks for a null player.
    OnStop();
    m_requestedSize = QSize(0, 0);
    releasePlayer();
    // The option is copied because afterOpen reads it from the members. A null pointer and an
    // option of 0 are different: null skips the engine call, while 0 is handed over.
    m_hasOpenOption = option != nullptr;
    m_openOption = option ? *option : 0;
    m_requestedSize = QSize(width, height);
    m_player = m_openThread ? openWithin(m_openThread->createPlayer(), path, key, width, height) : nullptr;
    if (!m_player)
        writeLog("[UI] Player: cannot open \"%s\"", path.toUtf8().constData());
    // The Part's open gave true whatever happened; callers rely on false for a file that failed.
    return afterOpen();
}

bool QBasePlayWidget::afterOpen()
{
    if (!m_player)
        return false;
    // A refused option counts as a failed open. The render surfaces are parked first and then the
    // player is released, so a false result leaves no player behind.
    if (m_hasOpenOption && nxc_player_op_624(m_player, m_openOption) == 0) {
        m_videoWindow->parkRenderSurface();
        if (m_secondVideoWindow)
            m_secondVideoWindow->parkRenderSurface();
        releasePlayer();
        return false;
    }
    // The windows are bound before the refresh, which needs somewhere to draw the first picture.
    bindVideoWindows();
    nxc_player_refresh_video(m_player);
    nxc_player_op_823(m_player, kOp823Value);
    applyOverlayImage();
    // A new player knows nothing of the volumes kept in this widget, so they are sent again to
    // both the bar and the engine. Of the two ValueChange calls just one gets through, depending
    // on m_rendererVolumeMode.
    setCtrlVolume(m_volume);
    volumeValueChange(m_volume);
    setCtrlRendererVolume(m_rendererVolume);
    rendererVolumeValueChange(m_rendererVolume);
    updateVideoSize();
    // Until OnPlay stops it, this timer redraws the still picture of a player that is not playing.
    m_screenTimer.start(kTimerMs, this);
    updateTimeLabel(0);
    updateStreamUi();
    return true;
}

// Takes over a player that is already open instead of opening a file. It follows afterOpen, with a
// seek added and no open option. The play timer is not started, so the widget waits at seekTime
// until OnPlay.
void QBasePlayWidget::adoptPlayer(nxc_player *player, qlonglong seekTime)
{
    if (!player)
        return;
    OnStop();
    m_requestedSize = QSize(0, 0);
    releasePlayer();
    // The handle returned here is the one this widget keeps and later releases. The argument must
    // still be valid now, although releasePlayer has just run on the previous player.
    m_player = nxc_player_op_1038(player);
    if (!m_player)
        return;
    bindVideoWindows();
    nxc_player_stop(m_player);
    seek(seekTime);
    nxc_player_refresh_video(m_player);
    applyOverlayImage();
    nxc_player_op_823(m_player, kOp823Value);
    setCtrlVolume(m_volume);
    volumeValueChange(m_volume);
    setCtrlRendererVolume(m_rendererVolume);
    rendererVolumeValueChange(m_rendererVolume);
    updateVideoSize();
    m_screenTimer.start(kTimerMs, this);
    // The play timer is not running, so the slider and the time label are set by hand to match the
    // seek.
    playPosChange(seekTime, duration());
    updateTimeLabel(seekTime);
    updateStreamUi();
}

void QBasePlayWidget::playObjChange(void *play, qlonglong seekTime)
{
    adoptPlayer(static_cast<nxc_player *>(play), seekTime);
}

// Runs for each new player as well as for a new picture, because the overlay is set on a player
// and is lost with it. The bytes and parameters kept in the members make that possible.
void QBasePlayWidget::applyOverlayImage()
{
    if (!m_player || m_overlayBytes.isEmpty())
        return;
    nxc_source *source = nxc_source_create_from_memory(m_overlayBytes.constData(), size_t(m_overlayBytes.size()), 0);
    if (!source)
        return;
    nxc_source_set_key(source, m_overlayKey);
    nxc_player_set_overlay_image(m_player, source);
    nxc_player_overlay_op_1133(m_player, m_overlayMode);
    nxc_player_overlay_op_978(m_player, m_overlayAlpha);
    nxc_player_overlay_op_1010(m_player, m_overlayValue);
    nxc_player_overlay_op_1099(m_player, m_overlayScaleX, m_overlayScaleY);
    nxc_source_release(source);
}

void QBasePlayWidget::setOverlayImage(const uchar *bytes, int count, quint32 key)
{
    // QByteArray makes its own copy, so the caller's buffer may go once this returns. Null bytes
    // or a count of 0 or less store an empty picture, and players opened afterwards get no
    // overlay.
    m_overlayBytes = bytes && count > 0 ? QByteArray(reinterpret_cast<const char *>(bytes), count) : QByteArray();
    m_overlayKey = key;
    applyOverlayImage();
}

// Stores the values without touching the player. They take effect at the next applyOverlayImage,
// so call this before setOverlayImage or before opening media.
void QBasePlayWidget::setOverlayParams(int alpha, int mode, double value, int scaleX, int scaleY)
{
    m_overlayAlpha = alpha;
    m_overlayMode = mode;
    m_overlayValue = value;
    m_overlayScaleX = scaleX;
    m_overlayScaleY = scaleY;
}

// ---- Windows and views ----

bool QBasePlayWidget::hasStream(bool video) const
{
    if (!m_player)
        return false;
    return (video ? nxc_player_has_video(m_player) : nxc_player_has_audio(m_player)) != 0;
}

// The window passed in stays the caller's: from here on neither this method nor the destructor
// deletes it. An open player is not told about the change; bindVideoWindows does that.
void QBasePlayWidget::setVideoWindow(QBaseVideoWindow *window)
{
    if (window == m_videoWindow)
        return;
    if (!m_videoWindowExternal)
        delete m_videoWindow;
    m_videoWindow = window;
    m_videoWindowExternal = true;
    if (window)
        window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
}

// Unlike setVideoWindow, this takes ownership: the previous window is deleted here, and the
// current one in the destructor. Null removes the second window.
void QBasePlayWidget::setSecondVideoWindow(QBaseVideoWindow *window)
{
    if (window == m_secondVideoWindow)
        return;
    delete m_secondVideoWindow;
    m_secondVideoWindow = window;
    m_secondVideoWindowExternal = false;
    if (window)
        window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
}

void QBasePlayWidget::createSecondVideoWindow()
{
    auto *window = new QBaseVideoWindow(this);
    setSecondVideoWindow(window);
    window->show();
    // The second audio view is made once and then kept, even if the second video window is
    // replaced again.
    if (!m_secondAudioView) {
        m_secondAudioView = new QBaseAudioDataWidget(this);
        m_secondAudioView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_secondAudioView->hide();
        connect(this, &QBasePlayWidget::emitAudioData, m_secondAudioView, &QBaseAudioDataWidget::setAudioData);
    }
    relayout();
}

void QBasePlayWidget::setAudioWidget(QBaseAudioDataWidget *view)
{
    // Null is ignored, so the main view can be replaced but not removed. setSecondAudioWidget does
    // accept null.
    if (!view || view == m_audioView)
        return;
    delete m_audioView;
    m_audioView = view;
    m_audioViewExternal = false;
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QBasePlayWidget::emitAudioData, view, &QBaseAudioDataWidget::setAudioData);
}

void QBasePlayWidget::setSecondAudioWidget(QBaseAudioDataWidget *view)
{
    if (view == m_secondAudioView)
        return;
    delete m_secondAudioView;
    m_secondAudioView = view;
    m_secondAudioViewExternal = false;
    if (!view)
        return;
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QBasePlayWidget::emitAudioData, view, &QBaseAudioDataWidget::setAudioData);
}

void QBasePlayWidget::setAudioWidgetMargins(int left, int top, int right, int bottom)
{
    m_audioMargins = QMargins(left, top, right, bottom);
    relayout();
}

void QBasePlayWidget::setVideoMargins(int left, int top, int right, int bottom)
{
    m_videoMargins = QMargins(left, top, right, bottom);
    relayout();
}

void QBasePlayWidget::bindVideoWindows()
{
    if (!m_player)
        return;
    nxc_player_set_video_window(m_player, m_videoWindow ? m_videoWindow->renderWindowId() : 0);
    nxc_player_set_video_window_2(m_player, m_secondVideoWindow ? m_secondVideoWindow->renderWindowId() : 0);
}

// The callbacks are set on the current player and afterOpen does not call this, so it has to be
// called again after each open. The player then holds a raw pointer to this widget.
void QBasePlayWidget::installFrameCallbacks()
{
    if (!m_player)
        return;
    nxc_player_set_video_callback(m_player, deliverFirst, this);
    nxc_player_set_video_callback_2(m_player, deliverSecond, this);
}

// The result tells whether the pixel format is handled, not whether anything was drawn: a BGRA or
// I420 frame gives true even with a null window.
bool QBasePlayWidget::deliverFrame(const nxc_frame *frame, QBaseVideoWindow *window)
{
    const int format = nxc_frame_get_pixel_format(frame);
    const int width = nxc_frame_get_width(frame);
    const int height = nxc_frame_get_height(frame);
    if (format == NXC_PIXEL_BGRA) {
        if (window)
            window->deliverRgbFrame(static_cast<const uchar *>(nxc_frame_get_plane_data(frame, 0)), width, height,
                nxc_frame_get_plane_stride(frame, 0));
        return true;
    }
    if (format == NXC_PIXEL_I420) {
        if (window) {
            // I420 keeps luma and the two chroma parts in separate planes, each with its own
            // stride, so all three pairs are collected before the call.
            const uchar *planes[3];
            int strides[3];
            for (int plane = 0; plane < 3; ++plane) {
                planes[plane] = static_cast<const uchar *>(nxc_frame_get_plane_data(frame, plane));
                strides[plane] = nxc_frame_get_plane_stride(frame, plane);
            }
            window->deliverYuvFrame(planes, width, height, strides);
        }
        return true;
    }
    return false;
}

QSize QBasePlayWidget::videoSize(nxc_player *player) const
{
    // A height of 0 means that no size was asked for, whatever the width. A request of 640 by 0
    // therefore falls through to the player's own size.
    if (m_requestedSize.height() != 0)
        return m_requestedSize;
    if (!player)
        return m_requestedSize;
    // The display size wins because it accounts for pixels that are not square. A 720 by 576 frame
    // shown at 1024 by 576 gives 1024 by 576; if either display value is 0, the frame size is
    // used.
    const int displayWidth = nxc_player_get_display_width(player);
    const int displayHeight = nxc_player_get_display_height(player);
    if (displayWidth != 0 && displayHeight != 0)
        return QSize(displayWidth, displayHeight);
    return QSize(nxc_player_get_frame_width(player), nxc_player_get_frame_height(player));
}

void QBasePlayWidget::updateVideoSize()
{
    const QSize size = videoSize(m_player);
    if (m_videoWindow)
        m_videoWindow->setVideoSize(size.width(), size.height());
    if (m_secondVideoWindow)
        m_secondVideoWindow->setVideoSize(size.width(), size.height());
}

void QBasePlayWidget::updateStreamUi()
{
    if (hasStream(true)) {
        showAudioView(false);
        if (m_control)
            m_control->setFrameBtnEnable(false);
        return;
    }
    // Media with neither stream leaves the views as they were.
    if (hasStream(false))
        showAudioView(true);
    if (m_control)
        m_control->setFrameBtnEnable(true);
}

// Audio views and video windows swap places, so the two kinds are not shown together. OnPlay
// relies on this when it decides whether to run the audio timer.
void QBasePlayWidget::showAudioView(bool show)
{
    for (QBaseAudioDataWidget *view : { m_audioView, m_secondAudioView })
        if (view)
            view->setVisible(show);
    for (QBaseVideoWindow *window : { m_videoWindow, m_secondVideoWindow })
        if (window)
            window->setVisible(!show);
}

void QBasePlayWidget::relayout()
{
    QRect area = rect().marginsRemoved(m_videoMargins);
    if (m_secondVideoWindow) {
        // The two windows share the width with a gap of 10. For an area 800 wide, half is 400: the
        // second starts at 405 and the first ends at 395, each 395 wide.
        const int half = area.width() / 2;
        m_secondVideoWindow->setGeometry(area.x() + half + 5, area.y(), half - 5, area.height());
        area.setWidth(half - 5);
    }
    if (m_secondAudioView) {
        const int half = area.width() / 2;
        m_secondAudioView->setGeometry(area.x() + half + 5, area.y(), half - 5, area.height());
    }
    if (m_videoWindow)
        m_videoWindow->setGeometry(area);
    // The main audio view has its own margins, taken from the whole widget, so it is not narrowed
    // when a second video window is present.
    if (m_audioView)
        m_audioView->setGeometry(rect().marginsRemoved(m_audioMargins));
    updateVideoSize();
    if (m_refreshOnLayout && m_player)
        nxc_player_refresh_video(m_player);
}
