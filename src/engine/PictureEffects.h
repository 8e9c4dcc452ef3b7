// The preview player's picture effects, one libavfilter chain rebuilt when the settings change:
// crop, rotation, output size (kept aspect on a fill colour, or stretched), an image layer and a
// text layer. Options are set on each filter by name, never parsed from a text, so a watermark's
// text or file name cannot change the chain.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

namespace nxc {

struct PictureEffectSettings {
    double crop[4] = { 0, 0, 1, 1 }; // x, y, width, height as fractions of the picture
    int rotation = 0; // degrees, multiples of 90
    bool keepAspect = false; // output size: fit and fill with fillArgb, else stretch
    uint32_t fillArgb = 0xFF000000u;
    int outputWidth = 0; // 0: the size after crop and rotation
    int outputHeight = 0;
    // Text layer: shown when not empty; position as fractions of the output.
    std::string text;
    std::string fontFamily;
    int fontSize = 28;
    uint32_t textArgb = 0xFFFFFFFFu;
    int textAlpha = 255;
    double textX = 0;
    double textY = 0;
    double textScale = 1.0;
    // Image layer: shown when the path is not empty.
    std::string image;
    double imageX = 0;
    double imageY = 0;
    double imageScaleX = 1.0;
    double imageScaleY = 1.0;
    int imageAlpha = 255;

    bool operator==(const PictureEffectSettings &other) const;
    bool isIdentity() const;
};

class PictureEffects {
public:
    PictureEffects() = default;
    ~PictureEffects();
    PictureEffects(const PictureEffects &) = delete;
    PictureEffects &operator=(const PictureEffects &) = delete;

    void configure(const PictureEffectSettings &settings);
    // A new frame with the effects, or null when there are none (or the chain does not build, with
    // a log line): the caller then shows the frame as it is.
    AVFrame *apply(const AVFrame *frame);

private:
    bool build(const AVFrame *frame);
    void release();
    AVFilterContext *add(const char *filter, const char *name);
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
};

} // namespace nxc
