#include "engine/ChromaKeyer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nxc {

namespace {

// The far corner of the RGB cube from any colour is at most 441.7 away.
constexpr int kInnerAtZero = 8; // sensor noise on a flat background
constexpr int kInnerPerPercent = 3; // tolerance 100 reaches 308
constexpr int kBandPerPercent = 2; // thickness 100 fades over 200

} // namespace

KeyRange keyRange(uint32_t thicknessWord, uint32_t toleranceWord)
{
    const int tolerance = std::min<int>(toleranceWord & 0xFF, 100);
    const int thickness = std::min<int>(thicknessWord & 0xFF, 100);
    return { kInnerAtZero + kInnerPerPercent * tolerance, 1 + kBandPerPercent * thickness };
}

void keyBgra(const uint8_t *source, int sourceStride, uint8_t *target, int targetStride, int width, int height,
    uint32_t colour, KeyRange range)
{
    const int kr = int((colour >> 16) & 0xFF);
    const int kg = int((colour >> 8) & 0xFF);
    const int kb = int(colour & 0xFF);
    const float inner = float(range.inner);
    const float perBand = 1.0f / float(range.band);
    for (int y = 0; y < height; ++y) {
        // One BGRA pixel per little-endian word: blue in the low byte, alpha in the high one.
        const auto *in = reinterpret_cast<const uint32_t *>(source + size_t(y) * sourceStride);
        auto *out = reinterpret_cast<uint32_t *>(target + size_t(y) * targetStride);
        // Without branches, so the compiler keys several pixels per instruction: within `inner` the
        // share is 0 (transparent), beyond the band it is exactly 1 (alpha kept), and between it
        // grows with the distance.
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = in[x];
            const int db = int(pixel & 0xFF) - kb;
            const int dg = int((pixel >> 8) & 0xFF) - kg;
            const int dr = int((pixel >> 16) & 0xFF) - kr;
            const float distance = std::sqrt(float(dr * dr + dg * dg + db * db));
            const float share = std::min(std::max((distance - inner) * perBand, 0.0f), 1.0f);
            const auto alpha
                = uint32_t(int(float(int(pixel >> 24)) * share + 0.5f)); // through int: SSE2 has no float to unsigned
            out[x] = (pixel & 0x00FFFFFFu) | (alpha << 24);
        }
    }
}

ChromaKeyer::~ChromaKeyer()
{
    detach();
}

void ChromaKeyer::attach(const std::shared_ptr<TrackCore> &track)
{
    detach();
    if (!track)
        return;
    {
        std::lock_guard<std::mutex> lock(track->mutex);
        track->sink = this;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_track = track;
    m_fed = false;
    m_stepped = false;
}

void ChromaKeyer::detach()
{
    std::shared_ptr<TrackCore> track;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        track.swap(m_track);
        m_fed = false;
        m_stepped = false;
    }
    if (!track)
        return;
    std::lock_guard<std::mutex> lock(track->mutex);
    if (track->sink == this)
        track->sink = nullptr;
}

void ChromaKeyer::setKey(int mode, uint32_t colour, uint32_t thicknessWord, uint32_t toleranceWord)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
    m_colour = colour & 0xFFFFFF;
    m_range = keyRange(thicknessWord, toleranceWord);
}

void ChromaKeyer::trackFrame(const nxc_frame &frame)
{
    if (frame.pixelFormat != NXC_PIXEL_BGRA || !frame.planes[0] || frame.width <= 0 || frame.height <= 0
        || frame.strides[0] < frame.width * 4)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t row = size_t(frame.width) * 4;
    m_input.resize(row * frame.height);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(m_input.data() + row * y, frame.planes[0] + size_t(y) * frame.strides[0], row);
    m_width = frame.width;
    m_height = frame.height;
    m_fed = true;
}

bool ChromaKeyer::step()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_fed)
        return false;
    if (m_mode == 0) {
        m_output = m_input;
    } else {
        // Keyed while copied: one pass over the picture instead of a copy and a second pass.
        m_output.resize(m_input.size());
        const int stride = m_width * 4;
        keyBgra(m_input.data(), stride, m_output.data(), stride, m_width, m_height, m_colour, m_range);
    }
    m_stepped = true;
    return true;
}

bool ChromaKeyer::output(nxc_frame *frame) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_stepped)
        return false;
    frame->pixelFormat = NXC_PIXEL_BGRA;
    frame->width = m_width;
    frame->height = m_height;
    frame->planes[0] = m_output.data();
    frame->strides[0] = m_width * 4;
    return true;
}

} // namespace nxc
