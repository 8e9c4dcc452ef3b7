// The values every tag handler holds: one TagItem per value, kept in the handler's CTagItemList.
#pragma once

#include "edit/TagText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The meaning of a value. Track and disc are decimal texts: a number, or number "/" total.
enum AudioTagKind {
    TagKindTitle = 0,
    TagKindArtist = 1,
    TagKindAlbum = 2,
    TagKindGenre = 3,
    TagKindYear = 4,
    TagKindTrack = 5,
    TagKindComment = 6,
    TagKindCopyright = 7,
    TagKindLyrics = 8,
    TagKindPicture = 9,
    TagKindAlbumArtist = 10,
    TagKindComposer = 11,
    TagKindGrouping = 12,
    TagKindDisc = 13,
    TagKindCount = 14,
};

// The tag family, which is also the editor's handler slot of the family.
enum TagFormat {
    TagFormatId3v1 = 0,
    TagFormatId3v2 = 1,
    TagFormatRiffInfo = 2,
    TagFormatAsf = 3,
    TagFormatMp4 = 4,
    TagFormatOggVorbis = 5,
    TagFormatApe = 6,
    TagFormatFlac = 7,
    TagFormatCount = 8,
};

// The kinds each family writes, as bit masks over AudioTagKind.
constexpr uint32_t tagKindRange(int first, int last)
{
    return ((1u << (last + 1)) - 1) & ~((1u << first) - 1);
}
constexpr uint32_t kId3v1Kinds = tagKindRange(0, 6);
constexpr uint32_t kId3v2Kinds = tagKindRange(0, 11) | 1u << TagKindDisc;
constexpr uint32_t kRiffInfoKinds = tagKindRange(0, 7);
constexpr uint32_t kCommonKinds = tagKindRange(0, 9); // ASF, APEv2, Vorbis comment, FLAC
constexpr uint32_t kMp4Kinds = tagKindRange(0, 13);

// One value. Text is UTF-16LE with its byte length (without terminator) in length; the data
// always carries three zero bytes behind the value, so text is terminated.
struct TagItem {
    int32_t format = 0;
    int32_t kind = 0;
    int32_t isBinary = 0;
    int32_t length = 0;
    std::unique_ptr<uint8_t[]> data;

    // The text of a text item.
    std::u16string text() const;
};

class CTagItemList {
public:
    CTagItemList() { m_items.reserve(20); }

    // Appends a copy of length bytes. Text is measured again up to its first zero unit, and a genre
    // text has its number references expanded. -1 when the length (or the measured text) is 0.
    int add(int format, int kind, int isBinary, int length, const void *data);
    int removeAt(int index);
    void clear() { m_items.clear(); }

    int count() const { return int(m_items.size()); }
    const TagItem &at(int index) const { return m_items[size_t(index)]; }

    // Before a save: keeps, in order, the first non-empty item of each kind in kindMask (a picture
    // only with a recognised image signature) and removes every other item.
    void prepareForSave(uint32_t kindMask);

private:
    std::vector<TagItem> m_items;
};

// Adds text given as bytes in the source encoding (up to its terminator); -1 for null or empty.
int addTextItem(TextSource source, CTagItemList &list, int format, int kind, const uint8_t *bytes, size_t length);
int addWideTextItem(CTagItemList &list, int format, int kind, const std::u16string &text);
int addBinaryItem(int format, CTagItemList &list, int kind, int length, const void *bytes);
// Adds the name of an ID3v1 genre number (0 to 147) as a genre text; -1 for other numbers.
int addGenreItem(int number, CTagItemList &list, int format);
int addNumberItem(int number, CTagItemList &list, int format, int kind);
int addNumberPairItem(int number, int total, CTagItemList &list, int format, int kind);
