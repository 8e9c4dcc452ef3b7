// Player operations whose effect belongs to the preview of edit settings (crop, watermark layers,
// subtitle style, layers, tracks): each keeps its values on the handle by its name, so the preview
// can read them, and answers as the callers expect.
#include "engine/Player.h"

#include <initializer_list>

using nxc::isValid;

namespace {

int keep(nxc_player *player, const char *name, std::initializer_list<double> values)
{
    if (!isValid(player))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    player->values[name] = values;
    return 1;
}

int keepText(nxc_player *player, const char *name, const char *text)
{
    if (!isValid(player))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    player->texts[name] = text ? text : "";
    return 1;
}

double kept(nxc_player *player, const char *name, size_t index)
{
    if (!isValid(player))
        return 0.0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    auto found = player->values.find(name);
    return found != player->values.end() && index < found->second.size() ? found->second[index] : 0.0;
}

bool has(nxc_player *player, const char *name)
{
    std::lock_guard<std::mutex> lock(player->valueMutex);
    return player->values.count(name) != 0;
}

std::string keptText(nxc_player *player, const char *name)
{
    std::lock_guard<std::mutex> lock(player->valueMutex);
    auto found = player->texts.find(name);
    return found != player->texts.end() ? found->second : std::string();
}

// The picture effects from the values the edit operations kept. A layer whose "shown" value was
// set to 0 is left out; values never set keep the effects' defaults.
nxc::PictureEffectSettings effectsOf(nxc_player *player)
{
    nxc::PictureEffectSettings s;
    if (has(player, "set_crop_rect")) {
        for (int i = 0; i < 4; ++i)
            s.crop[i] = kept(player, "set_crop_rect", size_t(i));
    }
    s.rotation = int(kept(player, "set_rotation", 0));
    s.keepAspect = kept(player, "crop_op_172", 0) == 1;
    if (has(player, "crop_op_172"))
        s.fillArgb = uint32_t(kept(player, "crop_op_172", 1));
    s.outputWidth = int(kept(player, "set_output_size", 0));
    s.outputHeight = int(kept(player, "set_output_size", 1));
    if (!has(player, "wm_op_87") || kept(player, "wm_op_87", 0) != 0) {
        s.text = keptText(player, "wm_set_text");
        s.fontFamily = keptText(player, "wm_set_text_font");
        if (has(player, "wm_op_752"))
            s.fontSize = int(kept(player, "wm_op_752", 0));
        if (has(player, "wm_op_859"))
            s.textArgb = uint32_t(kept(player, "wm_op_859", 0));
        if (has(player, "wm_op_341"))
            s.textAlpha = int(kept(player, "wm_op_341", 0));
        s.textX = kept(player, "wm_set_text_position", 0);
        s.textY = kept(player, "wm_set_text_position", 1);
        if (kept(player, "wm_set_text_scale", 1) > 0)
            s.textScale = kept(player, "wm_set_text_scale", 1) / 100.0;
    }
    if (!has(player, "wm_op_1081") || kept(player, "wm_op_1081", 0) != 0) {
        s.image = keptText(player, "wm_op_879");
        s.imageX = kept(player, "wm_set_image_position", 0);
        s.imageY = kept(player, "wm_set_image_position", 1);
        if (kept(player, "overlay_op_1099", 0) > 0)
            s.imageScaleX = kept(player, "overlay_op_1099", 0) / 100.0;
        if (kept(player, "overlay_op_1099", 1) > 0)
            s.imageScaleY = kept(player, "overlay_op_1099", 1) / 100.0;
        if (has(player, "overlay_op_978"))
            s.imageAlpha = int(kept(player, "overlay_op_978", 0));
    }
    return s;
}

} // namespace

double nxc_player_kept_value(nxc_player *player, const char *operation, int index)
{
    return operation && index >= 0 ? kept(player, operation, size_t(index)) : 0.0;
}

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
    return keep(player, "op_823", { double(value) });
}

int nxc_player_op_701(nxc_player *player)
{
    return keep(player, "op_701", {});
}

int nxc_player_begin_update(nxc_player *player)
{
    return keep(player, "update", { 1 });
}

int nxc_player_end_update(nxc_player *player)
{
    if (!keep(player, "update", { 0 }))
        return 0;
    if (player->playback)
        player->playback->setEffects(effectsOf(player));
    return 1;
}

int nxc_player_set_overlay_image(nxc_player *player, const nxc_source *picture)
{
    if (!isValid(player) || !isValid(picture))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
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
    return keep(player, "edit_op_723", { double(uint32_t(low)), double(uint32_t(high)) });
}

int nxc_player_set_audio_bands(nxc_player *player, const double *first, const double *second, int count)
{
    if (!isValid(player) || count < 0 || (count > 0 && (!first || !second)))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    std::vector<double> &bands = player->values["set_audio_bands"];
    bands.assign(first, first + count);
    bands.insert(bands.end(), second, second + count);
    return 1;
}

// Layer geometry: the positions as given; sizes come with the preview that draws the layers.
double nxc_player_wm_get_text_width(nxc_player *)
{
    return 0.0;
}
double nxc_player_wm_get_text_height(nxc_player *)
{
    return 0.0;
}
double nxc_player_wm_get_text_x(nxc_player *player)
{
    return kept(player, "wm_set_text_position", 0);
}
double nxc_player_wm_get_text_y(nxc_player *player)
{
    return kept(player, "wm_set_text_position", 1);
}
double nxc_player_wm_get_image_width(nxc_player *)
{
    return 0.0;
}
double nxc_player_wm_get_image_height(nxc_player *)
{
    return 0.0;
}
double nxc_player_wm_get_image_x(nxc_player *player)
{
    return kept(player, "wm_set_image_position", 0);
}
double nxc_player_wm_get_image_y(nxc_player *player)
{
    return kept(player, "wm_set_image_position", 1);
}

NXC_KEEP_INT(op_155)
NXC_KEEP_INT(op_214)
NXC_KEEP_INT(op_771)
NXC_KEEP_INT(set_audio_only)
NXC_KEEP_INT(set_speed)
NXC_KEEP_INT(set_rate)
NXC_KEEP_INT(select_audio_stream)
NXC_KEEP_INT(select_subtitle_stream)
NXC_KEEP_TEXT(load_subtitle_file)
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
