/*
 * Turns a media file into a camera session. Construction probes the file and keeps a player only
 * if it holds usable video; a null player marks the session as unplayable for the rest of its
 * life. Starting hands the engine a callback, through which pictures are converted to the chosen
 * layout and presented to the surface, while a second thread restarts the file when it ends. One
 * mutex covers the surface and settings shared with the callback, another the quit flag of the
 * looping thread.
 */
#include "record/base/FileCamera.h"

#include "app/base/Log.h"
#include "engine/nxc_player.h"
#include "engine/nxc_record.h"

#include <QAbstractVideoSurface>
#include <QFileInfo>

#include <libyuv.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Stands in when the times of the first two pictures give no usable distance.
constexpr int kFallbackRate = 30;
// How often the looping watch looks for the end of the file.
constexpr std::chrono::milliseconds kLoopPoll(10);

class FileCameraSession : public CameraSession {
public:
    explicit FileCameraSession(const QString &path)
        : m_path(path)
    {
        probe();
    }

    ~FileCameraSession() override
    {
        // Stopping first joins the looping thread and removes the callback, both of which use the
        // player released next.
        stop();
        if (m_player)
            nxc_player_release(m_player);
    }

    QCamera::Status status() const override { return m_status; }
    void load() override
    {
        if (m_status == QCamera::UnloadedStatus)
            m_status = QCamera::LoadedStatus;
    }
    void start() override
    {
        // The player is missing when the probe failed; the status tells the caller, since start
        // returns nothing.
        if (!m_player) {
            writeLog("[UI] file camera: cannot play \"%s\"", m_path.toUtf8().constData());
            m_status = QCamera::UnavailableStatus;
            return;
        }
        // A second start would assign over a running std::thread, which terminates the program.
        if (m_status == QCamera::ActiveStatus)
            return;
        // The callback is in place before playback begins, so the first pictures are not lost.
        nxc_player_set_video_callback(m_player, &FileCameraSession::onPicture, this);
        nxc_player_play(m_player);
        // No lock is needed here: the looping thread does not exist yet, and creating it publishes
        // the cleared flag.
        m_quit = false;
        m_loop = std::thread([this] { loop(); });
        m_status = QCamera::ActiveStatus;
    }
    void stop() override
    {
        if (m_loop.joinable()) {
            {
                // The loop holds this mutex except while it waits, so the flag cannot change
                // between its check and its wait, and the wake-up is not missed.
                std::lock_guard<std::mutex> lock(m_loopMutex);
                m_quit = true;
            }
            m_wake.notify_all();
            // Joining comes before the pause; a loop still running could see the end of the file
            // and start playback again.
            m_loop.join();
        }
        if (m_player) {
            nxc_player_pause(m_player);
            nxc_player_set_video_callback(m_player, nullptr, nullptr);
        }
        // An unavailable session keeps that status, and one that was never started stays as it
        // was.
        if (m_status == QCamera::ActiveStatus)
            m_status = QCamera::LoadedStatus;
    }

    QList<QCameraViewfinderSettings> supportedViewfinderSettings() const override
    {
        QList<QCameraViewfinderSettings> list;
        if (!m_player)
            return list;
        // Two entries come out, alike in size and rate and differing only in layout, with 32-bit
        // RGB first.
        for (QVideoFrame::PixelFormat format : { QVideoFrame::Format_RGB32, QVideoFrame::Format_YUV420P }) {
            QCameraViewfinderSettings s;
            s.setResolution(m_size);
            s.setMinimumFrameRate(m_rate);
            s.setMaximumFrameRate(m_rate);
            s.setPixelFormat(format);
            list.append(s);
        }
        return list;
    }
    QCameraViewfinderSettings viewfinderSettings() const override
    {
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        return m_settings;
    }
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override
    {
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        // Only the file's own size and rate exist; the pixel layout is free.
        m_settings.setPixelFormat(settings.pixelFormat() == QVideoFrame::Format_YUV420P ? QVideoFrame::Format_YUV420P
                                                                                        : QVideoFrame::Format_RGB32);
    }
    void setViewfinder(QAbstractVideoSurface *surface) override
    {
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        m_surface = surface;
    }
    bool hasControls() const override { return false; }
    bool queryControl(quint32, V4L2ControlRange *) const override { return false; }
    bool readControl(quint32, qint32 *) const override { return false; }
    bool writeControl(quint32, qint32) override { return false; }

private:
    void probe()
    {
        const QByteArray path = m_path.toUtf8();
        if (m_path.isEmpty() || !QFileInfo(m_path).isReadable()) {
            writeLog("[UI] file camera: \"%s\" is missing or unreadable", path.constData());
            return;
        }
        nxc_player *player = nxc_player_create(-1);
        // The checks run left to right, so the size is asked only of an opened file with video.
        // Two pixels each way is the least that survives rounding down to even sizes.
        if (!nxc_player_open_path(player, path.constData(), 0, 0, 0, 0) || !nxc_player_has_video(player)
            || nxc_player_get_frame_width(player) < 2 || nxc_player_get_frame_height(player) < 2) {
            writeLog("[UI] file camera: \"%s\" holds no playable video", path.constData());
            nxc_player_release(player);
            return;
        }
        m_player = player;
        // Clearing the lowest bit makes both sides even, because the chroma planes have half the
        // width and height: 1281x721 becomes 1280x720.
        m_size = QSize(nxc_player_get_frame_width(player) & ~1, nxc_player_get_frame_height(player) & ~1);
        // Needs the player member set above and steps one picture forward, which the seek after it
        // undoes.
        m_rate = measureRate();
        nxc_player_seek(player, 0);
        m_settings.setResolution(m_size);
        m_settings.setMinimumFrameRate(m_rate);
        m_settings.setMaximumFrameRate(m_rate);
        m_settings.setPixelFormat(QVideoFrame::Format_RGB32);
    }

    // The file's rate from the times of its first pictures.
    int measureRate()
    {
        const uint64_t first = nxc_player_get_frame_time(m_player);
        if (!nxc_player_step_frame(m_player, 1))
            return kFallbackRate;
        const uint64_t second = nxc_player_get_frame_time(m_player);
        // Equal or backward times would give a division by zero or, unsigned, a huge difference.
        if (second <= first)
            return kFallbackRate;
        // Times count in microseconds: pictures at 0 and 33333 give 30.0003, rounded to 30. The
        // result is held within 1 to 240.
        return qBound(1, int(qRound(1000000.0 / double(second - first))), 240);
    }

    // Plays the file again from its start each time it ends.
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_loopMutex);
        while (!m_quit) {
            // The wait gives up the mutex, which lets stop set the flag; a notification ends it
            // before the poll time is over.
            m_wake.wait_for(lock, kLoopPoll);
            if (m_quit)
                break;
            if (nxc_player_is_ended(m_player)) {
                nxc_player_seek(m_player, 0);
                nxc_player_play(m_player);
            }
        }
    }

    static void onPicture(void *user, const nxc_frame *frame)
    {
        static_cast<FileCameraSession *>(user)->present(frame);
    }

    void present(const nxc_frame *frame)
    {
        // Held until the surface has taken the frame, so once setViewfinder returns, no picture is
        // still on its way to the previous surface.
        std::lock_guard<std::mutex> lock(m_surfaceMutex);
        if (!m_surface)
            return;
        const int width = m_size.width();
        const int height = m_size.height();
        // A smaller picture would be read past its end. From a larger one only the top left part
        // of the expected size is copied.
        if (nxc_frame_get_width(frame) < width || nxc_frame_get_height(frame) < height)
            return;
        const auto *y = static_cast<const uint8_t *>(nxc_frame_get_plane_data(frame, 0));
        const int yStride = nxc_frame_get_plane_stride(frame, 0);
        const bool planar = nxc_frame_get_pixel_format(frame) == NXC_PIXEL_I420;
        const auto *u = static_cast<const uint8_t *>(nxc_frame_get_plane_data(frame, 1));
        const auto *v = static_cast<const uint8_t *>(nxc_frame_get_plane_data(frame, 2));
        const int uStride = nxc_frame_get_plane_stride(frame, 1);
        const int vStride = nxc_frame_get_plane_stride(frame, 2);
        // Only I420 pictures need all three planes; other pictures are read as packed 32-bit
        // pixels from the first plane.
        if (!y || (planar && (!u || !v)))
            return;

        if (m_settings.pixelFormat() == QVideoFrame::Format_YUV420P) {
            const int chroma = width / 2;
            // One full luma plane and two quarter-size chroma planes without padding: 1280x720
            // takes 921600 + 2 * 640 * 360 = 1382400 bytes.
            QVideoFrame out(width * height + 2 * chroma * (height / 2), m_size, width, QVideoFrame::Format_YUV420P);
            if (!out.map(QAbstractVideoBuffer::WriteOnly))
                return;
            uint8_t *dy = out.bits();
            // The planes lie back to back, U straight after Y and V after U, which is the order
            // Format_YUV420P expects.
            uint8_t *du = dy + width * height;
            uint8_t *dv = du + chroma * (height / 2);
            if (planar)
                libyuv::I420Copy(y, yStride, u, uStride, v, vStride, dy, width, du, chroma, dv, chroma, width, height);
            else
                libyuv::ARGBToI420(y, yStride, dy, width, du, chroma, dv, chroma, width, height);
            out.unmap();
            m_surface->present(out);
            return;
        }
        QVideoFrame out(width * height * 4, m_size, width * 4, QVideoFrame::Format_RGB32);
        if (!out.map(QAbstractVideoBuffer::WriteOnly))
            return;
        if (planar)
            libyuv::I420ToARGB(y, yStride, u, uStride, v, vStride, out.bits(), width * 4, width, height);
        else
            libyuv::ARGBCopy(y, yStride, out.bits(), width * 4, width, height);
        out.unmap();
        m_surface->present(out);
    }

    QString m_path;
    nxc_player *m_player = nullptr;
    QSize m_size;
    int m_rate = kFallbackRate;
    QCamera::Status m_status = QCamera::UnloadedStatus;
    mutable std::mutex m_surfaceMutex; // guards the surface and the settings against the engine thread
    QAbstractVideoSurface *m_surface = nullptr;
    QCameraViewfinderSettings m_settings;
    std::mutex m_loopMutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_loop;
};

} // namespace

FileCameraBackend::FileCameraBackend(const QString &path)
    : m_path(path)
{
}

QList<CameraDescription> FileCameraBackend::availableCameras()
{
    return { defaultCamera() };
}

CameraDescription FileCameraBackend::defaultCamera()
{
    return { QString::fromLatin1(kFileCameraDevice), QString::fromLatin1(kFileCameraName) };
}

std::unique_ptr<CameraSession> FileCameraBackend::open(const CameraDescription &camera)
{
    // Just the one listed device name can be opened; the readable name is not compared.
    if (camera.deviceName != QLatin1String(kFileCameraDevice))
        return nullptr;
    return std::make_unique<FileCameraSession>(m_path);
}
