#include "engine/PictureEffects.h"

#include "engine/Handles.h"

#include <cmath>
#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace nxc {

namespace {

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// FFmpeg's colour syntax: 0xRRGGBB@alpha.
std::string colour(uint32_t argb, double alpha)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%06X@%.3f", argb & 0xFFFFFFu, alpha);
    return text;
}

bool wholeCrop(const double *crop)
{
    return crop[0] <= 0 && crop[1] <= 0 && crop[2] >= 1 && crop[3] >= 1;
}

} // namespace

bool PictureEffectSettings::operator==(const PictureEffectSettings &o) const
{
    for (int i = 0; i < 4; ++i) {
        if (crop[i] != o.crop[i])
            return false;
    }
    return rotation == o.rotation && keepAspect == o.keepAspect && fillArgb == o.fillArgb
        && outputWidth == o.outputWidth && outputHeight == o.outputHeight && text == o.text
        && fontFamily == o.fontFamily && fontSize == o.fontSize && textArgb == o.textArgb && textAlpha == o.textAlpha
        && textX == o.textX && textY == o.textY && textScale == o.textScale && image == o.image && imageX == o.imageX
        && imageY == o.imageY && imageScaleX == o.imageScaleX && imageScaleY == o.imageScaleY
        && imageAlpha == o.imageAlpha;
}

bool PictureEffectSettings::isIdentity() const
{
    return wholeCrop(crop) && rotation % 360 == 0 && outputWidth <= 0 && outputHeight <= 0 && text.empty()
        && image.empty();
}

PictureEffects::~PictureEffects()
{
    release();
}

void PictureEffects::configure(const PictureEffectSettings &settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_dirty = true;
    m_failed = false;
}

void PictureEffects::release()
{
    avfilter_graph_free(&m_graph);
    m_source = m_sink = nullptr;
}

AVFilterContext *PictureEffects::add(const char *filter, const char *name)
{
    const AVFilter *f = avfilter_get_by_name(filter);
    return f ? avfilter_graph_alloc_filter(m_graph, f, name) : nullptr;
}

bool PictureEffects::link(AVFilterContext *from, AVFilterContext *to, int pad)
{
    return from && to && avfilter_link(from, 0, to, unsigned(pad)) == 0;
}

bool PictureEffects::build(const AVFrame *frame)
{
    release();
    const PictureEffectSettings &s = m_settings;
    m_graph = avfilter_graph_alloc();
    if (!m_graph)
        return false;
    m_graph->nb_threads = 1;
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1", frame->width,
        frame->height, frame->format);
    if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args, nullptr, m_graph) < 0
        || avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, m_graph)
            < 0)
        return false;

    bool ok = true;
    AVFilterContext *last = m_source;
    // Each step makes one filter, sets its options by name and links it after the last one.
    auto step = [&](const char *filter, std::initializer_list<std::pair<const char *, std::string>> options) {
        if (!ok)
            return static_cast<AVFilterContext *>(nullptr);
        AVFilterContext *ctx = add(filter, nullptr);
        for (const auto &option : options)
            ok = ok && ctx && av_opt_set(ctx, option.first, option.second.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0;
        ok = ok && ctx && avfilter_init_str(ctx, nullptr) >= 0 && link(last, ctx);
        if (ok)
            last = ctx;
        return ctx;
    };

    if (!wholeCrop(s.crop) && s.crop[2] > 0 && s.crop[3] > 0)
        step("crop",
            { { "w", "iw*" + number(s.crop[2]) }, { "h", "ih*" + number(s.crop[3]) },
                { "x", "iw*" + number(s.crop[0]) }, { "y", "ih*" + number(s.crop[1]) }, { "exact", "1" } });
    const int turn = ((s.rotation % 360) + 360) % 360;
    if (turn == 90)
        step("transpose", { { "dir", "clock" } });
    else if (turn == 270)
        step("transpose", { { "dir", "cclock" } });
    else if (turn == 180) {
        step("hflip", {});
        step("vflip", {});
    }
    if (s.outputWidth > 0 && s.outputHeight > 0) {
        const std::string w = std::to_string(s.outputWidth);
        const std::string h = std::to_string(s.outputHeight);
        if (s.keepAspect) {
            step("scale", { { "w", w }, { "h", h }, { "force_original_aspect_ratio", "decrease" } });
            step("pad",
                { { "w", w }, { "h", h }, { "x", "(ow-iw)/2" }, { "y", "(oh-ih)/2" },
                    { "color", colour(s.fillArgb, ((s.fillArgb >> 24) & 0xFF) / 255.0) } });
        } else {
            step("scale", { { "w", w }, { "h", h } });
        }
    }
    if (!s.image.empty() && ok) {
        AVFilterContext *picture = add("movie", "layer");
        ok = picture && av_opt_set(picture, "filename", s.image.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0
            && avfilter_init_str(picture, nullptr) >= 0;
        AVFilterContext *main = last;
        last = picture;
        step("scale", { { "w", "iw*" + number(s.imageScaleX) }, { "h", "ih*" + number(s.imageScaleY) } });
        step("format", { { "pix_fmts", "rgba" } });
        step("colorchannelmixer", { { "aa", number(s.imageAlpha / 255.0) } });
        AVFilterContext *layer = last;
        AVFilterContext *overlay = add("overlay", nullptr);
        ok = ok && overlay && av_opt_set(overlay, "x", ("W*" + number(s.imageX)).c_str(), 0) >= 0
            && av_opt_set(overlay, "y", ("H*" + number(s.imageY)).c_str(), 0) >= 0
            && avfilter_init_str(overlay, nullptr) >= 0 && link(main, overlay, 0) && link(layer, overlay, 1);
        last = overlay;
    }
    if (!s.text.empty())
        step("drawtext",
            { { "text", s.text }, { "expansion", "none" }, { "font", s.fontFamily.empty() ? "Sans" : s.fontFamily },
                { "fontsize", std::to_string(std::max(1, int(std::lround(s.fontSize * s.textScale)))) },
                { "fontcolor", colour(s.textArgb, s.textAlpha / 255.0) }, { "x", "w*" + number(s.textX) },
                { "y", "h*" + number(s.textY) } });
    ok = ok && link(last, m_sink) && avfilter_graph_config(m_graph, nullptr) >= 0;
    if (!ok)
        release();
    return ok;
}

AVFrame *PictureEffects::apply(const AVFrame *frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_settings.isIdentity() || m_failed || !frame)
        return nullptr;
    if (m_dirty || !m_graph || frame->width != m_width || frame->height != m_height || frame->format != m_format) {
        m_dirty = false;
        m_width = frame->width;
        m_height = frame->height;
        m_format = frame->format;
        if (!build(frame)) {
            engineLog("player: the picture effects do not build; pictures are shown without them");
            m_failed = true;
            return nullptr;
        }
    }
    AVFrame *in = av_frame_clone(frame);
    AVFrame *out = av_frame_alloc();
    if (!in || !out || av_buffersrc_add_frame(m_source, in) < 0 || av_buffersink_get_frame(m_sink, out) < 0) {
        av_frame_free(&in);
        av_frame_free(&out);
        return nullptr;
    }
    av_frame_free(&in);
    av_frame_copy_props(out, frame);
    return out;
}

} // namespace nxc
