// Player operations of the preview of edit settings (crop, watermark layers, subtitles, tracks,
// subtitle style, layers): each keeps its values on the handle by its name, so the preview and the
// tests can read them; the watermark layers' values are kept once more under the layer selected
// when they came. The crop, the layers, the subtitles and the sound track are applied to playback;
// the others only keep their values.
#include "engine/Player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>

using nxc::isValid;

namespace {

// The generated setter nxc_player_wm_select_layer stores under its own operation name, so this
// text must match the name in the macro list below. If the two differed, the lookup would find
// nothing and every layer value would go to layer 0.
constexpr const char *kSelectLayer = "wm_select_layer";

// Values that belong to one watermark layer.
bool perLayer(const char *name)
{
    // The selection itself is kept out: stored per layer, it would leave a key such as
    // "wm_select_layer@3", and layersOf would report layer 3 merely because it was once selected.
    // The two overlay names lack the prefix but are read by layerOf, so they are listed one by
    // one.
    return (std::strncmp(name, "wm_", 3) == 0 && std::strcmp(name, kSelectLayer) != 0)
        || std::strcmp(name, "overlay_op_1099") == 0 || std::strcmp(name, "overlay_op_978") == 0;
}

std::string layerKey(const char *name, int layer)
{
    // For example "wm_set_text" and layer 2 give "wm_set_text@2". layersOf reads the number back
    // from behind the last '@', so the number must stay at the end.
    return std::string(name) + "@" + std::to_string(layer);
}

// Called with the value lock held.
int selectedLayerLocked(nxc_player *player)
{
    auto found = player->values.find(kSelectLayer);
    // Layer 0 is used until a layer has been selected, so a caller that never selects one still
    // gets a complete layer.
    return found != player->values.end() && !found->second.empty() ? int(found->second[0]) : 0;
}

// Stores the whole list under the operation's name, replacing the earlier one. A layer value is
// filed under the layer selected at that moment, so the selection has to come first. Storing alone
// does not touch the picture; that takes a later pushEffects. Returns 0 for an invalid handle,
// otherwise 1.
int keep(nxc_player *player, const char *name, std::initializer_list<double> values)
{
    if (!isValid(player))
        return 0;
    // One lock covers both writes and the lookup of the layer, so another thread cannot change the
    // selection in between.
    std::lock_guard<std::mutex> lock(player->valueMutex);
    player->values[name] = values;
    // With layer 2 selected, wm_op_752 set to 40 is kept as "wm_op_752" and as "wm_op_752@2". The
    // plain key holds the latest value whatever the layer; the drawing reads the second one.
    if (perLayer(name))
        player->values[layerKey(name, selectedLayerLocked(player))] = values;
    return 1;
}

int keepText(nxc_player *player, const char *name, const char *text)
{
    if (!isValid(player))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    // A null text is kept as an empty one, since a std::string must not be built from a null
    // pointer.
    player->texts[name] = text ? text : "";
    if (perLayer(name))
        player->texts[layerKey(name, selectedLayerLocked(player))] = text ? text : "";
    return 1;
}

// Gives 0.0 for a name never kept and for an index past the list, so a stored 0 looks the same as
// no value. Where the difference matters, callers ask has() first.
double keptAt(nxc_player *player, const std::string &name, size_t index)
{
    if (!isValid(player))
        return 0.0;
    // The lock is taken here and is not recursive, so neither this nor has(), keptText() or
    // layersOf() may be called with valueMutex already held.
    std::lock_guard<std::mutex> lock(player->valueMutex);
    auto found = player->values.find(name);
    return found != player->values.end() && index < found->second.size() ? found->second[index] : 0.0;
}

double kept(nxc_player *player, const char *name, size_t index)
{
    return keptAt(player, name, index);
}

// Looks among the numbers only, not the texts. Unlike keptAt it does not check the handle, so the
// caller must have done so.
bool has(nxc_player *player, const std::string &name)
{
    std::lock_guard<std::mutex> lock(player->valueMutex);
    return player->values.count(name) != 0;
}

std::string keptText(nxc_player *player, const std::string &name)
{
    std::lock_guard<std::mutex> lock(player->valueMutex);
    auto found = player->texts.find(name);
    // Returns a copy made under the lock, which stays usable when another thread replaces the
    // text.
    return found != player->texts.end() ? found->second : std::string();
}

// The layers any value was kept for.
std::set<int> layersOf(nxc_player *player)
{
    std::set<int> layers;
    // "wm_set_text@12" yields 12; plain keys have no '@' and are passed over.
    auto note = [&layers](const std::string &key) {
        const size_t at = key.rfind('@');
        if (at != std::string::npos)
            layers.insert(std::atoi(key.c_str() + at + 1));
    };
    std::lock_guard<std::mutex> lock(player->valueMutex);
    // Both maps are searched, because a layer may have received only a text or only numbers. The
    // set removes the duplicates and hands the layers out in ascending order.
    for (const auto &entry : player->values)
        note(entry.first);
    for (const auto &entry : player->texts)
        note(entry.first);
    return layers;
}

// One watermark layer from its kept values. A part whose "shown" value was set to 0 is left out;
// values never set keep the defaults.
nxc::WatermarkLayer layerOf(nxc_player *player, int index)
{
    nxc::WatermarkLayer w;
    w.index = index;
    auto at = [index](const char *name) { return layerKey(name, index); };
    // has() comes first because keptAt also gives 0 for a value never set, which would hide the
    // text of every layer that was not explicitly shown.
    if (!has(player, at("wm_op_87")) || keptAt(player, at("wm_op_87"), 0) != 0) {
        w.text = keptText(player, at("wm_set_text"));
        w.fontFamily = keptText(player, at("wm_set_text_font"));
        // Without this test an unset value would overwrite the layer's default size with 0.
        if (has(player, at("wm_op_752")))
            w.fontSize = int(keptAt(player, at("wm_op_752"), 0));
        if (has(player, at("wm_op_859")))
            w.textArgb = uint32_t(keptAt(player, at("wm_op_859"), 0));
        if (has(player, at("wm_op_341")))
            w.textAlpha = int(keptAt(player, at("wm_op_341"), 0));
        w.textX = keptAt(player, at("wm_set_text_position"), 0);
        w.textY = keptAt(player, at("wm_set_text_position"), 1);
        // The percentage is the second number of the pair, hence index 1: 150 becomes a scale of
        // 1.5. Unset, zero and negative percentages leave the default scale.
        if (keptAt(player, at("wm_set_text_scale"), 1) > 0)
            w.textScale = keptAt(player, at("wm_set_text_scale"), 1) / 100.0;
    }
    if (!has(player, at("wm_op_1081")) || keptAt(player, at("wm_op_1081"), 0) != 0) {
        w.image = keptText(player, at("wm_op_879"));
        w.imageX = keptAt(player, at("wm_set_image_position"), 0);
        w.imageY = keptAt(player, at("wm_set_image_position"), 1);
        // Width and height scale separately: 50 and 200 give 0.5 and 2.0, and either one keeps its
        // default when it is not above zero.
        if (keptAt(player, at("overlay_op_1099"), 0) > 0)
            w.imageScaleX = keptAt(player, at("overlay_op_1099"), 0) / 100.0;
        if (keptAt(player, at("overlay_op_1099"), 1) > 0)
            w.imageScaleY = keptAt(player, at("overlay_op_1099"), 1) / 100.0;
        if (has(player, at("overlay_op_978")))
            w.imageAlpha = int(keptAt(player, at("overlay_op_978"), 0));
    }
    return w;
}

// The picture effects from the values the edit operations kept.
nxc::PictureEffectSettings effectsOf(nxc_player *player)
{
    nxc::PictureEffectSettings s;
    // Copied only when set, in the order x, y, width, height; otherwise four zeros would replace
    // the default crop.
    if (has(player, "set_crop_rect")) {
        for (int i = 0; i < 4; ++i)
            s.crop[i] = kept(player, "set_crop_rect", size_t(i));
    }
    s.rotation = int(kept(player, "set_rotation", 0));
    s.keepAspect = kept(player, "crop_op_172", 0) == 1;
    // The colour is the second number of this operation. A double holds every 32-bit value
    // exactly, so it comes back unchanged.
    if (has(player, "crop_op_172"))
        s.fillArgb = uint32_t(kept(player, "crop_op_172", 1));
    s.outputWidth = int(kept(player, "set_output_size", 0));
    s.outputHeight = int(kept(player, "set_output_size", 1));
    // Layers are added by ascending index. One that has values but reports itself empty is left
    // out.
    for (int index : layersOf(player)) {
        nxc::WatermarkLayer layer = layerOf(player, index);
        if (!layer.empty())
            s.layers.push_back(std::move(layer));
    }
    // Subtitles: the latest choice, a stream of the file that exists or a subtitle file.
    const std::string choice = keptText(player, "subtitle_choice");
    if (choice == "file") {
        s.subtitlePath = keptText(player, "load_subtitle_file");
    } else if (choice == "stream" && player->playback) {
        const int index = int(kept(player, "select_subtitle_stream", 0));
        const int count = player->playback->subtitleStreams();
        // With two streams, index 2 is refused and no subtitles are set. A negative index passes
        // this test and is handed on as -1, so -5 becomes -1.
        if (count > 0 && index < count) {
            // The stream lies inside the file being played, so that file's own path serves as the
            // subtitle source.
            s.subtitlePath = player->playback->path();
            s.subtitleIndex = std::max(-1, index);
        }
    }
    return s;
}

// The effects again, unless an update is under way (its end pushes them).
void pushEffects(nxc_player *player)
{
    // A handle that never began an update reads as 0 here and is pushed at once. setEffects draws
    // the current picture again, so holding back during an update spares one redraw per change.
    if (player->playback && kept(player, "update", 0) == 0)
        player->playback->setEffects(effectsOf(player));
}

// The box the selected layer's text or image was drawn in; without one the kept position and no size.
nxc::DrawnBox drawnBox(nxc_player *player, bool text)
{
    nxc::DrawnBox box;
    if (!isValid(player))
        return box;
    int layer = 0;
    {
        // The lock is held only while the layer is read; keptAt below takes it again and would
        // deadlock otherwise.
        std::lock_guard<std::mutex> lock(player->valueMutex);
        layer = selectedLayerLocked(player);
    }
    nxc::DrawnBox textBox, imageBox;
    if (player->playback && player->playback->drawnBoxes(layer, &textBox, &imageBox)) {
        box = text ? textBox : imageBox;
        if (box.drawn)
            return box;
    }
    const char *position = text ? "wm_set_text_position" : "wm_set_image_position";
    // Starts afresh so that nothing from a box that was not drawn gets mixed with the kept
    // position.
    box = nxc::DrawnBox();
    box.x = keptAt(player, layerKey(position, layer), 0);
    box.y = keptAt(player, layerKey(position, layer), 1);
    return box;
}

} // namespace

// Reads back a number by operation name without the "nxc_player_" prefix, such as "set_crop_rect"
// with index 2 for the width. A layer's own value is reached with its full key, such as
// "wm_op_752@2". Texts are not reachable here. A null name or negative index gives 0.0.
double nxc_player_kept_value(nxc_player *player, const char *operation, int index)
{
    return operation && index >= 0 ? kept(player, operation, size_t(index)) : 0.0;
}

// The operation's name makes both the function name and the key. Renaming one in the list below
// therefore also changes the key that layerOf, effectsOf and kept_value look up.
#define NXC_KEEP_INT(op)                                                                                               \
    int nxc_player_##op(nxc_player *player, int value)                                                                 \
    {                                                                                                                  \
        return keep(player, #op, { double(value) });                                                                   \
    }
#define NXC_KEEP_DOUBLE(op)                                                                                            \
    int nxc_player_##op(nxc_player *player, double value)                                                              \
    {                                                                                                                  \
        return keep(player, #op, { value });                                                                           \
    }
#define NXC_KEEP_TEXT(op)                                                                                              \
    int nxc_player_##op(nxc_player *player, const char *text)                                                          \
    {                                                                                                                  \
        return keepText(player, #op, text);                                                                            \
    }
#define NXC_KEEP_FOUR_INTS(op)                                                                                         \
    int nxc_player_##op(nxc_player *player, int a, int b, int c, int d)                                                \
    {                                                                                                                  \
        return keep(player, #op, { double(a), double(b), double(c), double(d) });                                      \
    }

// Every option is accepted: the player has no option it could refuse.
int nxc_player_op_624(nxc_player *player, uint32_t option)
{
    return keep(player, "op_624", { double(option) });
}

int nxc_player_op_823(nxc_player *player, uint64_t value)
{
    // A double holds whole numbers exactly up to 2^53; larger values may be rounded when read
    // back.
    return keep(player, "op_823", { double(value) });
}

int nxc_player_op_701(nxc_player *player)
{
    // Keeps an empty list: the name is then present, though reading any index still gives 0.0.
    return keep(player, "op_701", {});
}

// Updates do not nest: this is a flag, not a counter, so after two begins the first end already
// pushes the effects.
int nxc_player_begin_update(nxc_player *player)
{
    return keep(player, "update", { 1 });
}

int nxc_player_end_update(nxc_player *player)
{
    // The flag must be cleared before pushEffects, which does nothing while it is set.
    if (!keep(player, "update", { 0 }))
        return 0;
    pushEffects(player);
    return 1;
}

int nxc_player_set_overlay_image(nxc_player *player, const nxc_source *picture)
{
    if (!isValid(player) || !isValid(picture))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    // The string serves as a byte buffer: assigning by range copies zero bytes too, and the player
    // does not depend on the source afterwards.
    player->texts["overlay_image"].assign(picture->bytes.begin(), picture->bytes.end());
    return 1;
}

int nxc_player_overlay_op_1099(nxc_player *player, int a, int b)
{
    return keep(player, "overlay_op_1099", { double(a), double(b) });
}

int nxc_player_crop_op_172(nxc_player *player, int value, uint32_t argb)
{
    return keep(player, "crop_op_172", { double(value), double(argb) });
}

int nxc_player_set_crop_rect(nxc_player *player, double x, double y, double width, double height)
{
    // Only kept here; the picture changes at the next push, which comes from the end of an update
    // or from a subtitle choice.
    return keep(player, "set_crop_rect", { x, y, width, height });
}

int nxc_player_set_output_size(nxc_player *player, int width, int height)
{
    return keep(player, "set_output_size", { double(width), double(height) });
}

int nxc_player_wm_set_text_position(nxc_player *player, double x, double y)
{
    return keep(player, "wm_set_text_position", { x, y });
}

int nxc_player_wm_set_text_scale(nxc_player *player, int a, int percent)
{
    // Only the percentage is used for drawing; the first number is just kept.
    return keep(player, "wm_set_text_scale", { double(a), double(percent) });
}

int nxc_player_wm_set_image_position(nxc_player *player, double x, double y)
{
    return keep(player, "wm_set_image_position", { x, y });
}

int nxc_player_wm_op_284(nxc_player *player, double a, double b)
{
    return keep(player, "wm_op_284", { a, b });
}

int nxc_player_wm_op_192(nxc_player *player, double a, double b, double c, double d)
{
    return keep(player, "wm_op_192", { a, b, c, d });
}

int nxc_player_edit_op_304(nxc_player *player, int a, int b)
{
    return keep(player, "edit_op_304", { double(a), double(b) });
}

int nxc_player_edit_op_723(nxc_player *player, int low, int high)
{
    // Going through uint32_t keeps the bit pattern as a non-negative number: -1 is kept as
    // 4294967295.
    return keep(player, "edit_op_723", { double(uint32_t(low)), double(uint32_t(high)) });
}

int nxc_player_set_audio_bands(nxc_player *player, const double *first, const double *second, int count)
{
    // Null arrays are accepted only with a count of 0, which leaves an empty list.
    if (!isValid(player) || count < 0 || (count > 0 && (!first || !second)))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    std::vector<double> &bands = player->values["set_audio_bands"];
    // The second list follows the first: with a count of 3, indexes 0 to 2 are the first list and
    // 3 to 5 the second.
    bands.assign(first, first + count);
    bands.insert(bands.end(), second, second + count);
    return 1;
}

// Layer geometry: the box the selected layer's part was drawn in, as fractions of the output.
double nxc_player_wm_get_text_width(nxc_player *player)
{
    // Each geometry call looks the box up anew, so x and width asked for one after the other may
    // belong to different pictures during playback.
    return drawnBox(player, true).width;
}
double nxc_player_wm_get_text_height(nxc_player *player)
{
    return drawnBox(player, true).height;
}
double nxc_player_wm_get_text_x(nxc_player *player)
{
    return drawnBox(player, true).x;
}
double nxc_player_wm_get_text_y(nxc_player *player)
{
    return drawnBox(player, true).y;
}
double nxc_player_wm_get_image_width(nxc_player *player)
{
    return drawnBox(player, false).width;
}
double nxc_player_wm_get_image_height(nxc_player *player)
{
    return drawnBox(player, false).height;
}
double nxc_player_wm_get_image_x(nxc_player *player)
{
    return drawnBox(player, false).x;
}
double nxc_player_wm_get_image_y(nxc_player *player)
{
    return drawnBox(player, false).y;
}

// The sound track plays from the position on show; a file without sound keeps only the value.
int nxc_player_select_audio_stream(nxc_player *player, int index)
{
    // keep() also checks the handle, so it has to come before player->playback is touched. The
    // index is kept as given, even with no playback open.
    if (!keep(player, "select_audio_stream", { double(index) }))
        return 0;
    if (player->playback)
        player->playback->selectAudioStream(index);
    return 1;
}

int nxc_player_select_subtitle_stream(nxc_player *player, int index)
{
    // The choice is kept along with the index; otherwise a subtitle file loaded earlier would stay
    // in force. Its path remains kept but is no longer used.
    if (!keep(player, "select_subtitle_stream", { double(index) }) || !keepText(player, "subtitle_choice", "stream"))
        return 0;
    pushEffects(player);
    return 1;
}

int nxc_player_load_subtitle_file(nxc_player *player, const char *path)
{
    if (!keepText(player, "load_subtitle_file", path) || !keepText(player, "subtitle_choice", "file"))
        return 0;
    // The result tells only that the path was kept, not whether the file could be read.
    pushEffects(player);
    return 1;
}

// A new operation that only keeps its value needs just a line here. To change the picture it must
// also be read in layerOf or effectsOf, and a layer value without the "wm_" prefix must be added
// to perLayer.
NXC_KEEP_INT(op_155)
NXC_KEEP_INT(op_214)
NXC_KEEP_INT(op_771)
NXC_KEEP_INT(set_audio_only)
NXC_KEEP_INT(set_speed)
NXC_KEEP_INT(set_rate)
NXC_KEEP_INT(overlay_op_1133)
NXC_KEEP_INT(overlay_op_978)
NXC_KEEP_DOUBLE(overlay_op_1010)
NXC_KEEP_INT(set_rotation)
NXC_KEEP_INT(crop_op_126)
NXC_KEEP_INT(crop_op_894)
NXC_KEEP_INT(crop_op_188)
NXC_KEEP_INT(crop_op_387)
NXC_KEEP_INT(crop_op_114)
NXC_KEEP_INT(wm_select_layer)
NXC_KEEP_INT(wm_op_556)
NXC_KEEP_TEXT(wm_set_text)
NXC_KEEP_TEXT(wm_set_text_font)
NXC_KEEP_INT(wm_op_341)
NXC_KEEP_INT(wm_op_1063)
NXC_KEEP_INT(wm_op_87)
NXC_KEEP_INT(wm_op_55)
NXC_KEEP_INT(wm_op_752)
NXC_KEEP_INT(wm_op_683)
NXC_KEEP_INT(wm_op_1034)
NXC_KEEP_INT(wm_op_665)
NXC_KEEP_INT(wm_op_786)
NXC_KEEP_INT(wm_op_859)
NXC_KEEP_INT(wm_op_1258)
NXC_KEEP_INT(wm_op_549)
NXC_KEEP_DOUBLE(wm_op_609)
NXC_KEEP_DOUBLE(wm_op_797)
NXC_KEEP_DOUBLE(wm_op_965)
NXC_KEEP_DOUBLE(wm_op_384)
NXC_KEEP_FOUR_INTS(wm_op_785)
NXC_KEEP_TEXT(wm_op_879)
NXC_KEEP_TEXT(wm_op_877)
NXC_KEEP_INT(wm_op_285)
NXC_KEEP_INT(wm_op_441)
NXC_KEEP_INT(wm_op_1081)
NXC_KEEP_INT(wm_op_949)
NXC_KEEP_INT(wm_op_349)
NXC_KEEP_FOUR_INTS(wm_op_1136)
NXC_KEEP_FOUR_INTS(wm_op_725)
NXC_KEEP_INT(edit_op_1240)
NXC_KEEP_INT(edit_op_42)
NXC_KEEP_INT(edit_op_257)
NXC_KEEP_INT(edit_op_492)
NXC_KEEP_INT(edit_op_1004)
NXC_KEEP_INT(edit_op_1178)
NXC_KEEP_INT(edit_op_178)
NXC_KEEP_INT(edit_op_301)
NXC_KEEP_INT(edit_op_1125)
NXC_KEEP_INT(edit_op_986)
NXC_KEEP_TEXT(edit_op_696)
NXC_KEEP_DOUBLE(edit_op_1052)
NXC_KEEP_DOUBLE(edit_op_1151)
NXC_KEEP_DOUBLE(edit_op_314)
NXC_KEEP_DOUBLE(edit_op_912)
NXC_KEEP_DOUBLE(edit_op_889)
NXC_KEEP_DOUBLE(edit_op_1050)
NXC_KEEP_INT(audio_op_249)
NXC_KEEP_INT(audio_op_839)
NXC_KEEP_INT(audio_op_494)
NXC_KEEP_INT(audio_op_618)
NXC_KEEP_INT(audio_op_899)
NXC_KEEP_TEXT(audio_op_497)
NXC_KEEP_FOUR_INTS(audio_op_193)
NXC_KEEP_FOUR_INTS(audio_op_744)
