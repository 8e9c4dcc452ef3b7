// A window of another process whose face keeps changing, as a clock's does: navy, with a band
// across its middle that takes the next of a few bright colours 25 times a second. Drawn by the X
// server itself (background pixel, filled rectangles), as older X programs draw: the screen's
// pixels then hold no alpha in their fourth byte.
// With "time" after the place, the window shows instead the milliseconds since it was mapped, as a
// row of kTimeBits upright bars (white for 1, black for 0, most significant first) drawn anew every
// 2 ms, so each recorded frame tells when its picture was on the screen. Each reading is drawn
// aside and copied into the window in one request, so no grab sees half a reading. Each reading
// is known to be on the screen (a round trip) before the next is taken; one that stood there for
// kStoodMs or more (this process or the X server got no processor meanwhile) is printed as
// "stood <reading> <next reading>", so that a test tells the screen's own stops from a capture's.
// Its zero is printed first, as "start <CLOCK_MONOTONIC milliseconds>": a test reads the clock's
// reading at any moment of its own from that.
// With "noise" after the place, the window is filled with new random pixels 25 times a second, a
// picture that no encoder makes small: a recording of it outruns a slow disk.
// Usage: clock_window <x> <y> <w> <h> [time|noise]
// Prints "window <id>" once mapped and "tick <n>" each time the band has been filled anew.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kNavy = 0x203050;
constexpr uint32_t kFaces[] = { 0xf0d020, 0x20e090, 0xf060c0 };
constexpr useconds_t kTickUs = 40000;
constexpr int kTimeBits = 16;
constexpr useconds_t kTimeTickUs = 2000;
constexpr int64_t kStoodMs = 20;

int64_t monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Draws the milliseconds since the start until the connection breaks.
int showTime(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window, xcb_gcontext_t gc, int w, int h)
{
    const xcb_pixmap_t aside = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, aside, window, uint16_t(w), uint16_t(h));
    const int bar = w / kTimeBits;
    const int64_t start = monotonicMs();
    std::printf("start %lld\n", static_cast<long long>(start));
    std::fflush(stdout);
    int64_t shown = -1; // the reading on the screen, unwrapped
    while (!xcb_connection_has_error(c)) {
        const int64_t now = monotonicMs() - start;
        if (shown >= 0 && now - shown >= kStoodMs) {
            std::printf("stood %lld %lld\n", static_cast<long long>(shown & ((1 << kTimeBits) - 1)),
                static_cast<long long>(now & ((1 << kTimeBits) - 1)));
            std::fflush(stdout);
        }
        const int64_t value = now & ((1 << kTimeBits) - 1);
        for (int bit = 0; bit < kTimeBits; ++bit) {
            const uint32_t colour = (value >> (kTimeBits - 1 - bit)) & 1 ? 0xffffff : 0x000000;
            const xcb_rectangle_t place = { int16_t(bit * bar), 0, uint16_t(bar), uint16_t(h) };
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            xcb_poly_fill_rectangle(c, aside, gc, 1, &place);
        }
        xcb_copy_area(c, aside, window, gc, 0, 0, 0, 0, uint16_t(w), uint16_t(h));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // on the screen by now
        shown = now;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c))
            free(event);
        usleep(kTimeTickUs);
    }
    return 0;
}

// Fills the window with random pixels every tick until the connection breaks.
int showNoise(xcb_connection_t *c, xcb_screen_t *screen, xcb_window_t window, xcb_gcontext_t gc, int w, int h)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    uint32_t state = 0x9e3779b9u;
    while (!xcb_connection_has_error(c)) {
        for (uint32_t &pixel : pixels) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixel = state & 0xffffff;
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(w), uint16_t(h), 0, 0, 0, screen->root_depth,
            uint32_t(pixels.size() * sizeof(uint32_t)), reinterpret_cast<const uint8_t *>(pixels.data()));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // drawn by now
        while (xcb_generic_event_t *event = xcb_poll_for_event(c))
            free(event);
        usleep(kTickUs);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool time = argc == 6 && strcmp(argv[5], "time") == 0;
    const bool noise = argc == 6 && strcmp(argv[5], "noise") == 0;
    if (argc != 5 && !time && !noise)
        return 2;
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = { kNavy, XCB_EVENT_MASK_STRUCTURE_NOTIFY };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y), uint16_t(w), uint16_t(h),
        0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "clock";
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(strlen(title)), title);
    // Asked to stand where it was told (USPosition, USSize), not where the window manager likes.
    uint32_t hints[18] = { 1 | 2 };
    hints[1] = uint32_t(x);
    hints[2] = uint32_t(y);
    hints[3] = uint32_t(w);
    hints[4] = uint32_t(h);
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    xcb_map_window(c, window);
    xcb_flush(c);
    for (xcb_generic_event_t *event; (event = xcb_wait_for_event(c));) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped)
            break;
    }
    std::printf("window %u\n", window);
    std::fflush(stdout);

    if (time)
        return showTime(c, screen, window, gc, w, h);
    if (noise)
        return showNoise(c, screen, window, gc, w, h);

    const xcb_rectangle_t band = { 0, int16_t(h / 3), uint16_t(w), uint16_t(h / 3) };
    for (int tick = 0; !xcb_connection_has_error(c); ++tick) {
        const uint32_t face = kFaces[tick % 3];
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &face);
        xcb_poly_fill_rectangle(c, window, gc, 1, &band);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // drawn by now
        std::printf("tick %d\n", tick);
        std::fflush(stdout);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c))
            free(event);
        usleep(kTickUs);
    }
    return 0;
}
