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

void keyBgra(uint8_t *pixels, int width, int height, int stride, uint32_t colour, KeyRange range)
{
    const int kr = int((colour >> 16) & 0xFF);
    const int kg = int((colour >> 8) & 0xFF);
    const int kb = int(colour & 0xFF);
    const int innerSq = range.inner * range.inner;
    const int outer = range.inner + range.band;
    const int outerSq = outer * outer;
    for (int y = 0; y < height; ++y) {
        uint8_t *p = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const int db = p[0] - kb;
            const int dg = p[1] - kg;
            const int dr = p[2] - kr;
            const int distanceSq = dr * dr + dg * dg + db * db;
            if (distanceSq >= outerSq)
                continue;
            if (distanceSq <= innerSq) {
                p[3] = 0;
                continue;
            }
            // Inside the soft band only, so the square root stays off the common path.
            const double share = (std::sqrt(double(distanceSq)) - range.inner) / range.band;
            p[3] = uint8_t(std::lround(p[3] * std::clamp(share, 0.0, 1.0)));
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
    m_output = m_input;
    if (m_mode != 0)
        keyBgra(m_output.data(), m_width, m_height, m_width * 4, m_colour, m_range);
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
