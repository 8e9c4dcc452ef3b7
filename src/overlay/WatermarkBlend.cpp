#include "overlay/WatermarkBlend.h"

#include "record/base/CParallelTask.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Transparent gaps shorter than this join the runs on either side: walking a few empty pixels
// costs less than starting another run.
constexpr int kRunMergeGap = 8;
// Opaque stretches at least this long are copied on their own rather than blended.
constexpr int kCopyRunMinimum = 16;

} // namespace

WatermarkLayer::WatermarkLayer(const QImage &picture, int alpha, bool needsBlend)
{
    // The blend reads four bytes a pixel, straight (not premultiplied) colour: palette and
    // greyscale pictures stay 8-bit when decoded, and a smooth rotation may premultiply.
    m_pixels = picture.convertToFormat(QImage::Format_ARGB32);
    if (m_pixels.isNull())
        return;
    const int w = m_pixels.width();
    const int h = m_pixels.height();
    m_rowStart.reserve(size_t(h) + 1);
    if (!needsBlend) {
        for (int y = 0; y < h; ++y) {
            m_rowStart.push_back(int(m_runs.size()));
            m_runs.push_back(Run { 0, w, true });
        }
        m_rowStart.push_back(int(m_runs.size()));
        return;
    }
    alpha = std::clamp(alpha, 0, 255);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_pixels.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint sourceAlpha = line[x] >> 24;
            const uint a = alpha == 255 ? sourceAlpha : (uint(alpha) * sourceAlpha * 257 + 255) >> 16;
            line[x] = (line[x] & 0x00ffffffu) | (a << 24);
        }
        m_rowStart.push_back(int(m_runs.size()));
        cutRuns(y);
    }
    m_rowStart.push_back(int(m_runs.size()));
}

void WatermarkLayer::cutRuns(int y)
{
    const auto *line = reinterpret_cast<const QRgb *>(m_pixels.constScanLine(y));
    const int w = m_pixels.width();
    const size_t rowFirst = m_runs.size();
    int x = 0;
    while (x < w) {
        while (x < w && (line[x] >> 24) == 0)
            ++x;
        if (x == w)
            break;
        const int start = x;
        bool opaque = true;
        while (x < w && (line[x] >> 24) != 0) {
            opaque = opaque && (line[x] >> 24) == 255;
            ++x;
        }
        const Run run { start, x - start, opaque && x - start >= kCopyRunMinimum };
        if (m_runs.size() > rowFirst) {
            Run &last = m_runs.back();
            if (!last.copy && !run.copy && start - (last.start + last.length) < kRunMergeGap) {
                last.length = x - last.start;
                continue;
            }
        }
        m_runs.push_back(run);
    }
}

namespace {

// The effective opacity a of the source pixel s decides: a = 255 copies s, a = 0 leaves t,
// otherwise each colour byte moves by ((s - t) x a) >> 8 (shift of the signed product, so it
// rounds toward minus infinity) and the alpha becomes a + ad - ((a x ad x 257 + 255) >> 16).
inline uint blendPixel(uint s, uint t)
{
    const uint a = s >> 24;
    if (a == 0)
        return t;
    if (a == 255)
        return s;
    uint out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int sc = int((s >> shift) & 0xff);
        const int tc = int((t >> shift) & 0xff);
        out |= uint((tc + (((sc - tc) * int(a)) >> 8)) & 0xff) << shift;
    }
    const uint ad = t >> 24;
    const uint outAlpha = (a + ad - ((a * ad * 257 + 255) >> 16)) & 0xff;
    return out | (outAlpha << 24);
}

#ifdef __SSE2__
// Four pixels at once, the same arithmetic as blendPixel in 16-bit lanes. A negative difference
// is blended as its magnitude with 255 added before the shift, which is the floor of the signed
// quotient; (x x 257 + 255) >> 16 is computed as (x + ((x + 255) >> 8)) >> 8 to stay in 16 bits.
inline __m128i blendFour(__m128i s, __m128i t)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a32 = _mm_srli_epi32(s, 24);
    __m128i a8 = _mm_or_si128(a32, _mm_slli_epi32(a32, 8));
    a8 = _mm_or_si128(a8, _mm_slli_epi32(a8, 16));

    const __m128i up = _mm_subs_epu8(s, t);
    const __m128i down = _mm_subs_epu8(t, s);
    const __m128i magnitude = _mm_or_si128(up, down);
    const __m128i negative = _mm_xor_si128(_mm_cmpeq_epi8(down, zero), _mm_set1_epi8(-1));
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(magnitude, zero), _mm_unpacklo_epi8(a8, zero));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(magnitude, zero), _mm_unpackhi_epi8(a8, zero));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(negative, zero)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(negative, zero)), 8);
    const __m128i step = _mm_packus_epi16(lo, hi);
    __m128i out = _mm_sub_epi8(_mm_add_epi8(t, _mm_andnot_si128(negative, step)), _mm_and_si128(negative, step));

    const __m128i ad32 = _mm_srli_epi32(t, 24);
    const __m128i product = _mm_mullo_epi16(a32, ad32);
    const __m128i rounded
        = _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(_mm_add_epi16(product, _mm_set1_epi32(255)), 8)), 8);
    const __m128i outAlpha = _mm_and_si128(_mm_sub_epi32(_mm_add_epi32(a32, ad32), rounded), _mm_set1_epi32(0xff));
    out = _mm_or_si128(_mm_and_si128(out, _mm_set1_epi32(0x00ffffff)), _mm_slli_epi32(outAlpha, 24));

    const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    return _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
}
#endif

void blendRow(const QRgb *source, QRgb *target, int count)
{
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(target + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target + i), blendFour(s, t));
    }
#endif
    for (; i < count; ++i)
        target[i] = blendPixel(source[i], target[i]);
}

} // namespace

void blendWatermarkStripe(void *jobPointer, int k, int n)
{
    const auto *job = static_cast<const WatermarkBlendJob *>(jobPointer);
    if (!job->layer || job->layer->isNull() || !job->targetPixels || !job->tiles)
        return;
    const auto [bandFirst, bandEnd] = CParallelTask::sliceRange(job->endRow - job->firstRow, k, n);
    const int rowFirst = job->firstRow + bandFirst;
    const int rowEnd = job->firstRow + bandEnd;
    const WatermarkLayer &layer = *job->layer;
    const QImage &pixels = layer.pixels();
    // Row by row across all tiles, so each target row is read and written while it is in the
    // cache; the tiles still go over each other in their order.
    for (int y = rowFirst; y < rowEnd; ++y) {
        auto *targetLine = reinterpret_cast<QRgb *>(job->targetPixels + qsizetype(y) * job->targetBytesPerLine);
        for (int i = 0; i < job->tileCount; ++i) {
            const QPoint corner = job->tiles[i];
            const int sy = y - corner.y();
            if (sy < 0 || sy >= layer.height())
                continue;
            const int x0 = std::max(corner.x(), 0);
            const int x1 = std::min(corner.x() + layer.width(), job->targetWidth);
            const auto *sourceLine = reinterpret_cast<const QRgb *>(pixels.constScanLine(sy));
            for (const auto *run = layer.rowRunsBegin(sy); run != layer.rowRunsEnd(sy); ++run) {
                const int first = std::max(run->start + corner.x(), x0);
                const int end = std::min(run->start + run->length + corner.x(), x1);
                if (first >= end)
                    continue;
                const QRgb *source = sourceLine + (first - corner.x());
                if (run->copy)
                    std::memcpy(targetLine + first, source, size_t(end - first) * sizeof(QRgb));
                else
                    blendRow(source, targetLine + first, end - first);
            }
        }
    }
}

void blendWatermarkTiles(
    CParallelTask &pool, const WatermarkLayer &layer, const std::vector<QPoint> &tiles, QImage &target)
{
    if (layer.isNull() || tiles.empty() || target.isNull() || target.depth() != 32)
        return;
    WatermarkBlendJob job;
    job.layer = &layer;
    job.targetWidth = target.width();
    job.targetHeight = target.height();
    // Only the tiles that reach into the target take part; their rows give the band to split.
    std::vector<QPoint> visible;
    visible.reserve(tiles.size());
    job.firstRow = job.targetHeight;
    job.endRow = 0;
    for (const QPoint &corner : tiles) {
        if (corner.x() + layer.width() <= 0 || corner.x() >= job.targetWidth || corner.y() + layer.height() <= 0
            || corner.y() >= job.targetHeight)
            continue;
        visible.push_back(corner);
        job.firstRow = std::min(job.firstRow, std::max(corner.y(), 0));
        job.endRow = std::max(job.endRow, std::min(corner.y() + layer.height(), job.targetHeight));
    }
    if (visible.empty())
        return;
    job.tiles = visible.data();
    job.tileCount = int(visible.size());
    job.targetPixels = target.bits();
    job.targetBytesPerLine = int(target.bytesPerLine());
    pool.run(&blendWatermarkStripe, &job);
}
