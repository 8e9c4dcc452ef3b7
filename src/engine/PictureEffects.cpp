/*
 * Runs video frames through a libavfilter graph built from the current settings. configure()
 * stores new settings and marks the graph stale; the next apply() rebuilds it, as it also does
 * when the frame's size or format changes, then pushes the frame in and pulls the result out.
 * build() strings the filters together with ChainMaker and afterwards records where each layer's
 * text and image landed, which drawnBoxes() reads. These three public calls share one mutex;
 * build() and release() take no lock themselves and rely on their caller.
 */
#include "engine/PictureEffects.h"

#include "engine/Handles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace nxc {

namespace {

using Options = std::vector<std::pair<const char *, std::string>>;

// Fixed notation without an exponent, so the result can be appended to a filter expression such as
// "iw*0.500000".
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

// The crop is x, y, width, height. A rectangle reaching beyond the picture also counts as whole.
bool wholeCrop(const double *crop)
{
    return crop[0] <= 0 && crop[1] <= 0 && crop[2] >= 1 && crop[3] >= 1;
}

// The text filter's options of a layer; the font is looked up by fontconfig.
Options textOptions(const WatermarkLayer &layer)
{
    // With expansion off, a percent sign in the text is drawn literally. A font size of 28 at
    // scale 1.5 becomes 42, and at least 1 is used. The opacity comes from textAlpha, not from the
    // top byte of textArgb. measureText() uses these same options, so both place the text alike.
    return { { "text", layer.text }, { "expansion", "none" },
        { "font", layer.fontFamily.empty() ? "Sans" : layer.fontFamily },
        { "fontsize", std::to_string(std::max(1, int(std::lround(layer.fontSize * layer.textScale)))) },
        { "fontcolor", colour(layer.textArgb, layer.textAlpha / 255.0) }, { "x", "w*" + number(layer.textX) },
        { "y", "h*" + number(layer.textY) } };
}

// avfilter_graph_free wants the address of the pointer; the parameter is a local copy that can
// supply it.
struct GraphFree {
    void operator()(AVFilterGraph *graph) const { avfilter_graph_free(&graph); }
};

struct FrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

// Makes, sets by name and links filters one after another in a graph.
class ChainMaker {
public:
    explicit ChainMaker(AVFilterGraph *graph)
        : m_graph(graph)
    {
    }

    // A failure sticks: once ok is false, later calls return null and do nothing, so a caller can
    // add a run of filters and test ok once at the end. The filters belong to the graph and are
    // freed with it.
    AVFilterContext *make(const char *filter, const Options &options)
    {
        const AVFilter *f = avfilter_get_by_name(filter);
        AVFilterContext *ctx = f && ok ? avfilter_graph_alloc_filter(m_graph, f, nullptr) : nullptr;
        // Options go in between allocation and init, in list order, so a later entry with the same
        // name wins. The search flag reaches options that live in the filter's private part.
        for (const auto &option : options)
            ok = ok && ctx && av_opt_set(ctx, option.first, option.second.c_str(), AV_OPT_SEARCH_CHILDREN) >= 0;
        ok = ok && ctx && avfilter_init_str(ctx, nullptr) >= 0;
        return ok ? ctx : nullptr;
    }

    // A filter linked after the last one, which it becomes.
    AVFilterContext *step(const char *filter, const Options &options)
    {
        // Links first output to first input. The caller must set last to a source before the first
        // step, else the link is refused and ok turns false.
        AVFilterContext *ctx = make(filter, options);
        ok = ok && ctx && last && avfilter_link(last, 0, ctx, 0) == 0;
        if (ok)
            last = ctx;
        return ok ? ctx : nullptr;
    }

    bool ok = true;
    AVFilterContext *last = nullptr;

private:
    // Not owned; the graph must outlive this object.
    AVFilterGraph *m_graph;
};

// The box the text filter fills for the layer's text on a picture of that size: the same text
// drawn with its box on a clear canvas, and the canvas's opaque part measured.
DrawnBox measureText(const WatermarkLayer &layer, int width, int height)
{
    // Starts as not drawn, which is what every early return below hands back.
    DrawnBox box;
    std::unique_ptr<AVFilterGraph, GraphFree> graph(avfilter_graph_alloc());
    if (!graph || width <= 0 || height <= 0)
        return box;
    graph->nb_threads = 1;
    ChainMaker chain(graph.get());
    // A source filter has no input, so it is made and set as last directly; the steps below link
    // on from it.
    chain.last = chain.make("color",
        { { "color", "black@0" }, { "size", std::to_string(width) + "x" + std::to_string(height) }, { "rate", "1" } });
    chain.step("format", { { "pix_fmts", "rgba" } });
    Options options = textOptions(layer);
    // Replaces the layer's own fontcolor set earlier in the list, so a translucent or invisible
    // text is measured like a solid one.
    options.push_back({ "fontcolor", "white" });
    options.push_back({ "box", "1" });
    options.push_back({ "boxcolor", "white" });
    options.push_back({ "boxborderw", "0" });
    chain.step("drawtext", options);
    AVFilterContext *sink = chain.step("buffersink", {});
    if (!chain.ok || !sink || avfilter_graph_config(graph.get(), nullptr) < 0)
        return box;
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!frame || av_buffersink_get_frame(sink, frame.get()) < 0 || frame->format != AV_PIX_FMT_RGBA)
        return box;
    // Starts inside out, so the first opaque pixel sets all four edges; right still at -1
    // afterwards means nothing was drawn.
    int left = frame->width, top = frame->height, right = -1, bottom = -1;
    for (int y = 0; y < frame->height; ++y) {
        const uint8_t *row = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            if (row[x * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return box;
    box.drawn = true;
    // The edges are inclusive, hence the + 1 for the sizes: columns 10 to 29 on a canvas 200 wide
    // give x 0.05 and width 0.1.
    box.x = double(left) / frame->width;
    box.y = double(top) / frame->height;
    box.width = double(right + 1 - left) / frame->width;
    box.height = double(bottom + 1 - top) / frame->height;
    return box;
}

} // namespace

bool WatermarkLayer::operator==(const WatermarkLayer &o) const
{
    // configure() drops settings that compare equal, so a field missing from this comparison could
    // be changed without any effect.
    return index == o.index && text == o.text && fontFamily == o.fontFamily && fontSize == o.fontSize
        && textArgb == o.textArgb && textAlpha == o.textAlpha && textX == o.textX && textY == o.textY
        && textScale == o.textScale && image == o.image && imageX == o.imageX && imageY == o.imageY
        && imageScaleX == o.imageScaleX && imageScaleY == o.imageScaleY && imageAlpha == o.imageAlpha;
}

bool PictureEffectSettings::operator==(const PictureEffectSettings &o) const
{
    // crop is a plain array, and == on it would compare addresses, so the elements are compared
    // one by one.
    for (int i = 0; i < 4; ++i) {
        if (crop[i] != o.crop[i])
            return false;
    }
    return rotation == o.rotation && keepAspect == o.keepAspect && fillArgb == o.fillArgb
        && outputWidth == o.outputWidth && outputHeight == o.outputHeight && subtitlePath == o.subtitlePath
        && subtitleIndex == o.subtitleIndex && layers == o.layers;
}

bool PictureEffectSettings::isIdentity() const
{
    // keepAspect and fillArgb are left out because they matter only together with an output size.
    // A full turn such as 360 counts as none.
    return wholeCrop(crop) && rotation % 360 == 0 && outputWidth <= 0 && outputHeight <= 0 && subtitlePath.empty()
        && std::all_of(layers.begin(), layers.end(), [](const WatermarkLayer &layer) { return layer.empty(); });
}

PictureEffects::~PictureEffects()
{
    release();
}

void PictureEffects::configure(const PictureEffectSettings &settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Equal settings keep the graph, the boxes and also a recorded failure, so repeating them does
    // not trigger another attempt.
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_dirty = true;
    m_failed = false;
    // Settings without effects need no graph, so their empty boxes are valid at once; otherwise
    // this stays false until apply() has built one. The old graph is kept until then.
    m_built = settings.isIdentity();
    m_textBoxes.clear();
    m_imageBoxes.clear();
}

void PictureEffects::release()
{
    avfilter_graph_free(&m_graph);
    // Both contexts belonged to the graph and went with it.
    m_source = m_sink = nullptr;
}

bool PictureEffects::build(const AVFrame *frame, bool withSubtitles)
{
    release();
    m_textBoxes.clear();
    m_imageBoxes.clear();
    const PictureEffectSettings &s = m_settings;
    m_graph = avfilter_graph_alloc();
    if (!m_graph)
        return false;
    m_graph->nb_threads = 1;
    char args[256];
    // The time base is in microseconds to match the time apply() stamps on each frame; the
    // subtitles filter picks its lines by it.
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1", frame->width,
        frame->height, frame->format);
    if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args, nullptr, m_graph) < 0
        || avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, m_graph)
            < 0)
        return false;

    ChainMaker chain(m_graph);
    chain.last = m_source;
    // The crop refers to the picture before rotation: x 0.25 and width 0.5 of 1920 columns keep
    // 960 from column 480. A crop without width or height is skipped. The exact option stops the
    // filter from rounding to the chroma grid.
    if (!wholeCrop(s.crop) && s.crop[2] > 0 && s.crop[3] > 0)
        chain.step("crop",
            { { "w", "iw*" + number(s.crop[2]) }, { "h", "ih*" + number(s.crop[3]) },
                { "x", "iw*" + number(s.crop[0]) }, { "y", "ih*" + number(s.crop[1]) }, { "exact", "1" } });
    // Brings negative angles into 0 to 359, so -90 becomes 270. Angles other than 90, 180 and 270
    // add no filter.
    const int turn = ((s.rotation % 360) + 360) % 360;
    if (turn == 90)
        chain.step("transpose", { { "dir", "clock" } });
    else if (turn == 270)
        chain.step("transpose", { { "dir", "cclock" } });
    else if (turn == 180) {
        // Mirroring both ways equals a half turn.
        chain.step("hflip", {});
        chain.step("vflip", {});
    }
    if (s.outputWidth > 0 && s.outputHeight > 0) {
        const std::string w = std::to_string(s.outputWidth);
        const std::string h = std::to_string(s.outputHeight);
        if (s.keepAspect) {
            // Fits inside the box, then centres: 1920x1080 into 1280x1280 becomes 1280x720 with
            // 280 rows of fill above and below. Here the fill's alpha does come from its top byte.
            chain.step("scale", { { "w", w }, { "h", h }, { "force_original_aspect_ratio", "decrease" } });
            chain.step("pad",
                { { "w", w }, { "h", h }, { "x", "(ow-iw)/2" }, { "y", "(oh-ih)/2" },
                    { "color", colour(s.fillArgb, ((s.fillArgb >> 24) & 0xFF) / 255.0) } });
        } else {
            chain.step("scale", { { "w", w }, { "h", h } });
        }
    }
    // Placed after rotation and scaling, so the subtitles stay upright and are drawn at the output
    // size.
    if (withSubtitles && !s.subtitlePath.empty())
        chain.step("subtitles", { { "filename", s.subtitlePath }, { "si", std::to_string(s.subtitleIndex) } });

    // Each layer's image goes over the picture, then its text over both.
    std::map<int, AVFilterContext *> layerImages; // the image's last filter, for its size
    for (const WatermarkLayer &layer : s.layers) {
        if (!layer.image.empty() && chain.ok) {
            // The image is a branch of its own: the main chain's end is put aside, the steps run
            // on from the image source, and the overlay joins the two, with the picture on input 0
            // and the image on input 1.
            AVFilterContext *main = chain.last;
            chain.last = chain.make("movie", { { "filename", layer.image } });
            chain.step(
                "scale", { { "w", "iw*" + number(layer.imageScaleX) }, { "h", "ih*" + number(layer.imageScaleY) } });
            chain.step("format", { { "pix_fmts", "rgba" } });
            // Multiplies the image's own alpha, so transparent parts stay transparent.
            AVFilterContext *picture = chain.step("colorchannelmixer", { { "aa", number(layer.imageAlpha / 255.0) } });
            AVFilterContext *overlay
                = chain.make("overlay", { { "x", "W*" + number(layer.imageX) }, { "y", "H*" + number(layer.imageY) } });
            chain.ok = chain.ok && overlay && link(main, overlay, 0) && link(picture, overlay, 1);
            // The main chain goes on from the overlay, so this layer's text and later layers are
            // drawn on top of the image.
            chain.last = overlay;
            layerImages[layer.index] = picture;
        }
        if (!layer.text.empty())
            chain.step("drawtext", textOptions(layer));
    }
    bool ok = chain.ok && link(chain.last, m_sink) && avfilter_graph_config(m_graph, nullptr) >= 0;
    if (!ok) {
        // Leaves m_graph null rather than half linked.
        release();
        return false;
    }
    // The output size is known only once the graph is configured.
    const int width = av_buffersink_get_w(m_sink);
    const int height = av_buffersink_get_h(m_sink);
    for (const WatermarkLayer &layer : s.layers) {
        if (!layer.text.empty())
            m_textBoxes[layer.index] = measureText(layer, width, height);
        auto image = layerImages.find(layer.index);
        if (image == layerImages.end() || width <= 0 || height <= 0)
            continue;
        // The overlay's place, clipped to the picture.
        const AVFilterLink *out = image->second->outputs[0];
        // With imageX 0.9, a 384 wide image on 1920 columns would end at 1.1 and is cut to 1.0,
        // giving width 0.1. An image wholly outside collapses to zero size and counts as not
        // drawn.
        const double left = std::clamp(layer.imageX, 0.0, 1.0);
        const double top = std::clamp(layer.imageY, 0.0, 1.0);
        const double right = std::clamp(layer.imageX + double(out->w) / width, 0.0, 1.0);
        const double bottom = std::clamp(layer.imageY + double(out->h) / height, 0.0, 1.0);
        DrawnBox box;
        box.drawn = right > left && bottom > top;
        box.x = left;
        box.y = top;
        box.width = std::max(0.0, right - left);
        box.height = std::max(0.0, bottom - top);
        m_imageBoxes[layer.index] = box;
    }
    return true;
}

bool PictureEffects::link(AVFilterContext *from, AVFilterContext *to, int pad)
{
    // Output 0 of from goes to input pad of to; a null on either side is reported as failure.
    return from && to && avfilter_link(from, 0, to, unsigned(pad)) == 0;
}

AVFrame *PictureEffects::apply(const AVFrame *frame, int64_t time)
{
    // Held through a rebuild as well, so configure() and drawnBoxes() can wait for one to finish.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_settings.isIdentity() || m_failed || !frame)
        return nullptr;
    if (m_dirty || !m_graph || frame->width != m_width || frame->height != m_height || frame->format != m_format) {
        m_dirty = false;
        m_width = frame->width;
        m_height = frame->height;
        m_format = frame->format;
        bool built = build(frame, true);
        // A second attempt without subtitles keeps the other effects alive when the first build
        // fails.
        if (!built && !m_settings.subtitlePath.empty()) {
            engineLog("player: the subtitles of \"%s\" cannot be shown", m_settings.subtitlePath.c_str());
            built = build(frame, false);
        }
        if (!built) {
            engineLog("player: the picture effects do not build; pictures are shown without them");
            // Stops a rebuild on every frame; configure() clears it when different settings
            // arrive.
            m_failed = true;
            return nullptr;
        }
        m_built = true;
    }
    // The clone shares the pixels but has its own pts, so the caller's const frame keeps its
    // timestamp.
    AVFrame *in = av_frame_clone(frame);
    AVFrame *out = av_frame_alloc();
    if (in)
        in->pts = time;
    // A successful add moves the reference out of in and leaves an empty frame, which still has to
    // be freed below. A failure here costs this picture alone, since m_failed is not set.
    if (!in || !out || av_buffersrc_add_frame(m_source, in) < 0 || av_buffersink_get_frame(m_sink, out) < 0) {
        av_frame_free(&in);
        av_frame_free(&out);
        return nullptr;
    }
    av_frame_free(&in);
    // Puts the caller's properties, its original pts among them, over those that came out of the
    // graph.
    av_frame_copy_props(out, frame);
    return out;
}

bool PictureEffects::drawnBoxes(int layer, DrawnBox *text, DrawnBox *image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A layer that has no entry yields a default box, marked as not drawn.
    auto found = m_textBoxes.find(layer);
    *text = found != m_textBoxes.end() ? found->second : DrawnBox();
    found = m_imageBoxes.find(layer);
    *image = found != m_imageBoxes.end() ? found->second : DrawnBox();
    return m_built;
}

} // namespace nxc
