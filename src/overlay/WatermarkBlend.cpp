#include "overlay/WatermarkBlend.h"

#include "record/base/CParallelTask.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at once, the same arithmetic as blendPixel in 16-bit lanes. A negative difference
// is blended as its magnitude with 255 added before the shift, which is the floor of the signed
// quotient; (x x 257 + 255) >> 16 is computed as (x + ((x + 255) >> 8)) >> 8 to stay in 16 bits.
// Unpacking and packing stay within each 128-bit half, so the pixels keep their places.
__attribute__((target("avx2"))) void blendRowAvx2(const QRgb *source, QRgb *target, int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i low8 = _mm256_set1_epi32(0xff);
    const __m256i colour = _mm256_set1_epi32(0x00ffffff);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source + i));
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(target + i));
        const __m256i a32 = _mm256_srli_epi32(s, 24);
        __m256i a8 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 8));
        a8 = _mm256_or_si256(a8, _mm256_slli_epi32(a8, 16));

        const __m256i up = _mm256_subs_epu8(s, t);
        const __m256i down = _mm256_subs_epu8(t, s);
        const __m256i magnitude = _mm256_or_si256(up, down);
        const __m256i negative = _mm256_xor_si256(_mm256_cmpeq_epi8(down, zero), ones);
        __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(magnitude, zero), _mm256_unpacklo_epi8(a8, zero));
        __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(magnitude, zero), _mm256_unpackhi_epi8(a8, zero));
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_unpacklo_epi8(negative, zero)), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_unpackhi_epi8(negative, zero)), 8);
        const __m256i step = _mm256_packus_epi16(lo, hi);
        __m256i out = _mm256_sub_epi8(
            _mm256_add_epi8(t, _mm256_andnot_si256(negative, step)), _mm256_and_si256(negative, step));

        const __m256i ad32 = _mm256_srli_epi32(t, 24);
        const __m256i product = _mm256_mullo_epi16(a32, ad32);
        const __m256i rounded
            = _mm256_srli_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(_mm256_add_epi16(product, low8), 8)), 8);
        const __m256i outAlpha = _mm256_and_si256(_mm256_sub_epi32(_mm256_add_epi32(a32, ad32), rounded), low8);
        out = _mm256_or_si256(_mm256_and_si256(out, colour), _mm256_slli_epi32(outAlpha, 24));

        const __m256i opaque = _mm256_cmpeq_epi32(a32, low8);
        out = _mm256_blendv_epi8(out, s, opaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(target + i), out);
    }
    for (; i < count; ++i)
        target[i] = blendPixel(source[i], target[i]);
}

// Asked once at start-up; the CPU model has to be read before the first question.
const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void blendRow(const QRgb *source, QRgb *target, int count)
{
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2) {
        blendRowAvx2(source, target, count);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        target[i] = blendPixel(source[i], target[i]);
}

} // namespace

// Pixels of tiles at most that are blended without the workers.
constexpr qint64 kBlendedAlone = 256 * 1024;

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
    // A band a single thread blends in well under a millisecond stays on the caller's thread: a
    // frame tick must not wait for workers a busy machine schedules late.
    if (qint64(job.endRow - job.firstRow) * layer.width() * job.tileCount <= kBlendedAlone) {
        blendWatermarkStripe(&job, 0, 1);
        return;
    }
    pool.run(&blendWatermarkStripe, &job);
}
