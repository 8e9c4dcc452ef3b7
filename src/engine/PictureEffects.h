// The preview player's picture effects, one libavfilter chain rebuilt when the settings change:
// crop, rotation, output size (kept aspect on a fill colour, or stretched), subtitles (a stream of
// the file or a subtitle file) and the watermark layers, each an image and a text. Options are set
// on each filter by name, never parsed from a text, so a watermark's text or a file name cannot
// change the chain. The box each layer's image and text were drawn in is kept for read-back.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

namespace nxc {

// One watermark layer: an image and a text, each shown when its string is not empty. Positions
// are fractions of the output picture, scales factors.
struct WatermarkLayer {
    int index = 0;
    std::string text;
    std::string fontFamily;
    int fontSize = 28;
    uint32_t textArgb = 0xFFFFFFFFu;
    int textAlpha = 255;
    double textX = 0;
    double textY = 0;
    double textScale = 1.0;
    std::string image;
    double imageX = 0;
    double imageY = 0;
    double imageScaleX = 1.0;
    double imageScaleY = 1.0;
    int imageAlpha = 255;

    bool operator==(const WatermarkLayer &other) const;
    bool empty() const { return text.empty() && image.empty(); }
};

struct PictureEffectSettings {
    double crop[4] = { 0, 0, 1, 1 }; // x, y, width, height as fractions of the picture
    int rotation = 0; // degrees, multiples of 90
    bool keepAspect = false; // output size: fit and fill with fillArgb, else stretch
    uint32_t fillArgb = 0xFF000000u;
    int outputWidth = 0; // 0: the size after crop and rotation
    int outputHeight = 0;
    // Subtitles: a media file and the index of its subtitle stream among them (-1 the default
    // one), or a subtitle file (index -1); none when the path is empty.
    std::string subtitlePath;
    int subtitleIndex = -1;
    std::vector<WatermarkLayer> layers; // drawn in this order, each image under its text

    bool operator==(const PictureEffectSettings &other) const;
    bool isIdentity() const;
};

// Where a layer's part was drawn, as fractions of the output picture; drawn false when it was not.
struct DrawnBox {
    bool drawn = false;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class PictureEffects {
public:
    PictureEffects() = default;
    ~PictureEffects();
    PictureEffects(const PictureEffects &) = delete;
    PictureEffects &operator=(const PictureEffects &) = delete;

    void configure(const PictureEffectSettings &settings);
    // A new frame with the effects, or null when there are none (or the chain does not build, with
    // a log line): the caller then shows the frame as it is. The time (microseconds from the start
    // of the file) places the subtitles.
    AVFrame *apply(const AVFrame *frame, int64_t time);
    // The boxes of the layer's text and image in the last chain built; false when no chain for the
    // settings has been built yet.
    bool drawnBoxes(int layer, DrawnBox *text, DrawnBox *image);

private:
    bool build(const AVFrame *frame, bool withSubtitles);
    void release();
    bool link(AVFilterContext *from, AVFilterContext *to, int pad = 0);

    std::mutex m_mutex;
    PictureEffectSettings m_settings;
    bool m_dirty = false;
    AVFilterGraph *m_graph = nullptr;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    bool m_failed = false;
    bool m_built = false; // the boxes below belong to the settings
    std::map<int, DrawnBox> m_textBoxes;
    std::map<int, DrawnBox> m_imageBoxes;
};

} // namespace nxc
