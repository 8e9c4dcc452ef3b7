/*
 * Removes a key colour from camera pictures by passing each through a player used as a keyer and
 * copying its output back over the picture. The track, the player and the key settings sit
 * together behind one lock, shared by the worker and the threads that change settings. The key
 * colour is either the one set or, in automatic mode, the average along a thin ring near the
 * picture's border, measured anew for each picture.
 */
#include "record/QImageExtraProcess.h"

#include "engine/nxc_player.h"
#include "engine/nxc_record.h"

#include <cstring>

namespace {

constexpr uint32_t kPictureTrackFormat = 0x5646524D; // 'VFRM'
constexpr int kModeOff = 0;
constexpr int kModeAutomatic = 1;
constexpr int kModeFixed = 2;
constexpr int kRingInset = 4;
constexpr int kRingThickness = 1;

} // namespace

quint32 packedKeyWord(int value)
{
    // The value is clamped to 0..255 and sits in the low byte; four times it, capped at 255, fills
    // the next two. So 40 gives 160 and the word 0x80A0A028, while from 64 upwards the middle
    // bytes stay at 255.
    const quint32 v = quint32(qBound(0, value, 255));
    const quint32 wide = qMin<quint32>(4 * v, 255);
    return v | (wide << 8) | (wide << 16) | (0x80u << 24);
}

QImageExtraProcess::QImageExtraProcess(int width, int height, QObject *parent)
    : QueueProcessThread(parent)
{
    registerKeyColorSettingType();
    const auto keyer = m_keyer.lock();
    // The track must exist with its formats set before setFrameSize opens the player on it.
    keyer->track = nxc_track_create(NXC_MEDIA_VIDEO);
    nxc_track_set_format(keyer->track, kPictureTrackFormat);
    nxc_track_set_sample_format(keyer->track, NXC_PIXEL_BGRA);
    setFrameSize(*keyer, width, height);
}

QImageExtraProcess::~QImageExtraProcess()
{
    // The worker uses the player and the track, so it has to end before they are released; the
    // player goes first because it has the track open.
    stopProcessing();
    const auto keyer = m_keyer.lock();
    if (keyer->player) {
        nxc_player_close(keyer->player);
        nxc_player_release(keyer->player);
    }
    if (keyer->track)
        nxc_track_release(keyer->track);
}

void QImageExtraProcess::setFrameSize(Keyer &keyer, int width, int height)
{
    // The caller holds the keyer's lock. The first call creates the player; later ones close it,
    // so that the track's size changes while it is not open, and then open it again.
    if (!keyer.player) {
        keyer.player = nxc_player_create(NXC_PLAYER_KEYER);
        nxc_player_op_170(keyer.player, -1, -1);
        nxc_player_op_677(keyer.player, 1, 30, 2);
        nxc_player_set_speed(keyer.player, 0);
    } else {
        nxc_player_close(keyer.player);
    }
    nxc_track_set_video_size(keyer.track, width, height);
    nxc_player_open_track(keyer.player, keyer.track, 0, 0);
}

void QImageExtraProcess::setCameraSettings(const CameraSettings &settings)
{
    // The temporary lock lives until the end of the full expression, so it covers the whole call.
    setFrameSize(*m_keyer.lock(), settings.resolution.width(), settings.resolution.height());
}

void QImageExtraProcess::setKeyColorSetting(const QKeyColorSetting &setting)
{
    const auto keyer = m_keyer.lock();
    keyer->mode = setting.enabled ? (setting.automatic ? kModeAutomatic : kModeFixed) : kModeOff;
    const QColor &c = setting.keyColor;
    // Packed as 0xRRGGBB: pure green gives 255 * 256 = 65280, or 0x00FF00.
    keyer->keyColor = quint32(c.red()) * 65536 + quint32(c.green()) * 256 + quint32(c.blue());
    keyer->thicknessWord = packedKeyWord(setting.edgeThickness);
    keyer->toleranceWord = packedKeyWord(setting.tolerance);
    nxc_player_set_chroma_key(keyer->player, keyer->mode, keyer->keyColor, keyer->thicknessWord, keyer->toleranceWord);
}

void QImageExtraProcess::setActive(bool active)
{
    m_active = active;
}

bool QImageExtraProcess::processItem(QImage &image)
{
    processImage(image);
    // True even when the picture was left as it came, so switching the keyer off does not hold
    // pictures back.
    return true;
}

void QImageExtraProcess::processImage(QImage &image)
{
    if (!m_active || image.isNull())
        return;
    // feedImage announces BGRA, which is how ARGB32 lies in memory on a little-endian machine;
    // other formats, premultiplied ones included, are converted first.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // Held to the end, so a new size or key setting waits until this picture is finished.
    const auto keyer = m_keyer.lock();
    if (!keyer->track)
        return;
    feedImage(*keyer, image);
    // The measured colour is handed over as a fixed key, and this must happen before the step that
    // processes the picture.
    if (keyer->mode == kModeAutomatic)
        nxc_player_set_chroma_key(keyer->player, kModeFixed, autoKeyColor(image, kRingInset, kRingThickness),
            keyer->thicknessWord, keyer->toleranceWord);
    nxc_player_step_frame(keyer->player, 1);
    nxc_frame *out = nxc_player_get_output_frame(keyer->player);
    if (!out)
        return;
    const auto *src = static_cast<const uchar *>(nxc_frame_get_plane_data(out, 0));
    const int srcStride = nxc_frame_get_plane_stride(out, 0);
    // Rows and bytes are limited to the smaller of the two pictures, so a differing output size
    // cannot run past either buffer.
    const int rows = qMin(nxc_frame_get_height(out), image.height());
    const int bytes = qMin(srcStride, int(image.bytesPerLine()));
    if (src) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(image.scanLine(y), src + qsizetype(y) * srcStride, size_t(bytes));
    }
    nxc_frame_release(out);
}

void QImageExtraProcess::feedImage(Keyer &keyer, const QImage &image)
{
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_time(frame, 0);
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, image.width(), image.height());
    nxc_frame_set_plane(frame, 0, image.constBits(), int(image.bytesPerLine()));
    nxc_track_push_frame(keyer.track, frame);
    nxc_frame_release(frame);
}

qint64 QImageExtraProcess::ringPixelCount(int width, int height, int inset, int thickness)
{
    // At thickness 1 this matches what autoKeyColor visits: for 20 x 10 and inset 4, 2 * (20 + 10
    // - 16 - 2) + 4 = 28, which is two rows of 13 pixels plus one pixel on each side.
    return 2 * qint64(thickness) * (qint64(width) + height - 4 * inset - 2) + 4;
}

quint32 QImageExtraProcess::autoKeyColor(const QImage &picture, int inset, int thickness)
{
    if (picture.isNull() || picture.depth() != 32)
        return 0;
    const int w = picture.width();
    const int h = picture.height();
    const qint64 count = ringPixelCount(w, h, inset, thickness);
    // Under 9 pixels a side the ring folds onto itself and its count no longer holds (or is 0):
    // no key colour rather than a division by it.
    if (w < 9 || h < 9 || count <= 0)
        return 0;
    const int left = inset - 1;
    const int right = w - inset - 1;
    const int top = inset - 1;
    const int bottom = h - inset - 1;
    quint64 sum[3] = {};
    auto add = [&](int x, int y) {
        // The bytes lie as blue, green, red, so sum[0] collects red and the result packs like the
        // key colour set by hand.
        const uchar *p = picture.constScanLine(y) + x * 4;
        sum[0] += p[2];
        sum[1] += p[1];
        sum[2] += p[0];
    };
    for (int t = 0; t < thickness; ++t) {
        for (int x = left; x <= right; ++x) {
            add(x, top + t);
            add(x, bottom - t);
        }
        // The sides leave out the top and bottom rows, whose pixels the loop above has added;
        // otherwise the corners would count twice and the average would no longer fit the count.
        for (int y = top + 1; y < bottom; ++y) {
            add(left + t, y);
            add(right - t, y);
        }
    }
    quint32 channel[3];
    for (int i = 0; i < 3; ++i)
        channel[i] = sum[i] == 0 ? 0 : quint32(sum[i] / quint64(count));
    return channel[0] * 65536 + channel[1] * 256 + channel[2];
}
