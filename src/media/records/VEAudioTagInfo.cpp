/*
 * Reaches the tag texts by index through one table of keys and member pointers, so lookup, access
 * and clearing share a single order.
 */
#include "media/records/VEAudioTagInfo.h"

namespace {
struct TagSlot {
    const char *key;
    std::string VEAudioTagTexts::*text;
};

// The position here is also the bit number in VEAudioTagInfo::known: title is bit 0, cover_image
// bit 13. Inserting an entry in the middle would shift the meaning of the later bits.
const TagSlot tagSlots[VEAudioTagTexts::Count] = {
    { "title", &VEAudioTagTexts::title },
    { "artist", &VEAudioTagTexts::artist },
    { "album_artist", &VEAudioTagTexts::albumArtist },
    { "composer", &VEAudioTagTexts::composer },
    { "album", &VEAudioTagTexts::album },
    { "genre", &VEAudioTagTexts::genre },
    { "track", &VEAudioTagTexts::track },
    { "year", &VEAudioTagTexts::year },
    { "date", &VEAudioTagTexts::date },
    { "grouping", &VEAudioTagTexts::grouping },
    { "comment", &VEAudioTagTexts::comment },
    { "disc", &VEAudioTagTexts::disc },
    { "copyright", &VEAudioTagTexts::copyright },
    { "cover_image", &VEAudioTagTexts::coverImage },
};
} // namespace

const char *VEAudioTagTexts::keyAt(int index)
{
    return index >= 0 && index < Count ? tagSlots[index].key : nullptr;
}

std::string &VEAudioTagTexts::textAt(int index)
{
    // Q_ASSERT is compiled out of release builds, so callers must keep the index in range; keyAt()
    // returns null instead.
    Q_ASSERT(index >= 0 && index < Count);
    return this->*tagSlots[index].text;
}

const std::string &VEAudioTagTexts::textAt(int index) const
{
    Q_ASSERT(index >= 0 && index < Count);
    return this->*tagSlots[index].text;
}

void VEAudioTagTexts::clearTexts()
{
    for (const TagSlot &slot : tagSlots)
        (this->*slot.text).clear();
}

void VEAudioTagInfo::clear()
{
    clearTexts();
    coverSize = 0;
    flag = false;
    known = 0;
}
