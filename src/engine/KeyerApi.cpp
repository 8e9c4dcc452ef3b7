// The keying face of a player made with NXC_PLAYER_KEYER, and the two set-up values it keeps.
#include "engine/Player.h"
#include "engine/nxc_record.h"

using nxc::isValid;

// The two unnamed ints are ignored; a track that is not video is refused with 0 before the keyer
// sees it.
int nxc_player_open_track(nxc_player *player, nxc_track *track, int, int)
{
    if (!isValid(player) || !player->keyer || !isValid(track) || track->core->mediaType != NXC_MEDIA_VIDEO)
        return 0;
    player->keyer->attach(track->core);
    return 1;
}

int nxc_player_set_chroma_key(nxc_player *player, int mode, uint32_t colour, uint32_t thickness, uint32_t tolerance)
{
    // Only mode is range-checked, 0 to 2; colour, thickness and tolerance reach the keyer as
    // given.
    if (!isValid(player) || !player->keyer || mode < 0 || mode > 2)
        return 0;
    player->keyer->setKey(mode, colour, thickness, tolerance);
    return 1;
}

nxc_frame *nxc_player_get_output_frame(nxc_player *player)
{
    if (!isValid(player) || !player->keyer)
        return nullptr;
    auto *frame = nxc_frame_create();
    // The frame is made before the keyer is asked to fill it, so a failed output must release it
    // here or it would leak.
    if (!player->keyer->output(frame)) {
        nxc_frame_release(frame);
        return nullptr;
    }
    return frame;
}

// Needs no keyer, unlike the calls above: the pair is only stored, replacing the previous one.
int nxc_player_op_170(nxc_player *player, int a, int b)
{
    if (!isValid(player))
        return 0;
    std::lock_guard<std::mutex> lock(player->valueMutex);
    player->values["op_170"] = { double(a), double(b) };
    return 1;
}

int nxc_player_op_677(nxc_player *player, int a, int b, int c)
{
    if (!isValid(player))
        return 0;
    // The same mutex guards both entries, since they share one map.
    std::lock_guard<std::mutex> lock(player->valueMutex);
    player->values["op_677"] = { double(a), double(b), double(c) };
    return 1;
}
