// The integer blend that puts a prepared watermark picture into a 32-bit frame, tile by tile,
// with the rows of the frame split over the slices of the worker pool.
#pragma once

#include <QImage>
#include <QPoint>

#include <vector>

class CParallelTask;

// A picture ready to be blended many times: non-premultiplied ARGB32 whose alpha byte already
// holds the effective opacity of each pixel (picture alpha combined with the layer's alpha), cut
// per row into runs of pixels that carry colour, so the blend never visits empty space and copies
// runs that are wholly opaque.
class WatermarkLayer {
public:
    struct Run {
        int start = 0;
        int length = 0;
        bool copy = false; // every pixel opaque: copied, not blended
    };

    WatermarkLayer() = default;
    // needsBlend false copies whole rows (an opaque, unrotated picture at full opacity).
    WatermarkLayer(const QImage &picture, int alpha, bool needsBlend);

    bool isNull() const { return m_pixels.isNull(); }
    int width() const { return m_pixels.width(); }
    int height() const { return m_pixels.height(); }
    const QImage &pixels() const { return m_pixels; }
    const Run *rowRunsBegin(int y) const { return m_runs.data() + m_rowStart[size_t(y)]; }
    const Run *rowRunsEnd(int y) const { return m_runs.data() + m_rowStart[size_t(y) + 1]; }

private:
    void cutRuns(int y);

    QImage m_pixels;
    std::vector<Run> m_runs;
    std::vector<int> m_rowStart; // index of each row's first run; one more entry closes the last row
};

// One blend run: a layer put at every corner of tiles, in order, into the target's pixels. Later
// tiles go over earlier ones, exactly as if each tile were blended on its own.
struct WatermarkBlendJob {
    const WatermarkLayer *layer = nullptr;
    const QPoint *tiles = nullptr; // top-left corners in the target, may lie outside it
    int tileCount = 0;
    uchar *targetPixels = nullptr;
    int targetWidth = 0;
    int targetHeight = 0;
    int targetBytesPerLine = 0;
    int firstRow = 0; // target rows [firstRow, endRow) that any tile touches
    int endRow = 0;
};

// Slice k of n blends the tiles' parts that fall into its band of target rows; the bands are
// disjoint, so the slices never write the same pixel.
void blendWatermarkStripe(void *job, int k, int n);

// Blends the layer at every corner into the 32-bit target (memory order blue, green, red, alpha)
// on the pool; tiles wholly outside the target are skipped, the others clipped.
void blendWatermarkTiles(
    CParallelTask &pool, const WatermarkLayer &layer, const std::vector<QPoint> &tiles, QImage &target);
