/*
 * Reads and writes the fixed 128-byte ID3v1 block at the very end of a file. reload turns its
 * fields into items; save builds a new block from the items and replaces, appends or removes the
 * one in the stream. Both find the old block through readBlock, which measures from the current
 * stream size, so no position is remembered between calls.
 */
#include "edit/CId3v1Tag.h"

#include "edit/TagGenres.h"

#include <cstring>

namespace {

constexpr int kBlockSize = 128;

// Offsets and widths of the text fields; the comment is 28 bytes wide when a track is stored.
struct Field {
    AudioTagKind kind;
    int offset;
    int width;
};
const Field kFields[] = {
    { TagKindTitle, 3, 30 },
    { TagKindArtist, 33, 30 },
    { TagKindAlbum, 63, 30 },
    { TagKindYear, 93, 4 },
    { TagKindComment, 97, 30 },
};
// A zero at the marker means that the next byte is a track number, taken from the last two bytes
// of the comment field.
constexpr int kTrackMarker = 125;
constexpr int kTrackByte = 126;
constexpr int kGenreByte = 127;

void addField(CTagItemList &items, AudioTagKind kind, const uint8_t *bytes, size_t length)
{
    addTextItem(TextSourceAnsi, items, TagFormatId3v1, kind, bytes, length);
}

void putText(uint8_t *block, const Field &field, int width, const std::u16string &text)
{
    const std::string ansi = encodeWideText(text, WideTextAnsi);
    // Windows-1252 is a single-byte code page, so a plain cut never splits a character.
    const size_t n = std::min(ansi.size(), size_t(width));
    std::memcpy(block + field.offset, ansi.data(), n);
    std::memset(block + field.offset + n, field.kind == TagKindComment ? ' ' : 0, size_t(width) - n);
}

int leadingNumber(const std::u16string &text)
{
    if (text.empty() || text[0] < u'0' || text[0] > u'9')
        return -1;
    int number = 0;
    // Stops once the number exceeds 255, so long digit strings cannot overflow: "99999" gives 999,
    // which save refuses. "7/12" gives 7.
    for (size_t i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && number <= 255; ++i)
        number = number * 10 + (text[i] - u'0');
    return number;
}

} // namespace

CId3v1Tag::CId3v1Tag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

int CId3v1Tag::readBlock(uint8_t *block)
{
    // The result is 1 for a block, 0 for none and -1 for a failed read. A file shorter than 128
    // bytes counts as having none.
    const int64_t size = m_stream->size();
    if (size < 0)
        return -1;
    if (size < kBlockSize)
        return 0;
    if (!seekExact(m_stream, size - kBlockSize) || !readExact(m_stream, block, kBlockSize))
        return -1;
    return std::memcmp(block, "TAG", 3) == 0 ? 1 : 0;
}

int CId3v1Tag::reload()
{
    m_items.clear();
    if (!m_stream)
        return -1;
    uint8_t block[kBlockSize];
    const int found = readBlock(block);
    // A missing block is passed on as 0, so the handler stays usable with an empty list.
    if (found <= 0)
        return found;
    for (const Field &field : kFields) {
        // The comment waits, as its width depends on the track marker.
        if (field.kind != TagKindComment)
            addField(m_items, field.kind, block + field.offset, size_t(field.width));
    }
    const uint8_t *comment = block + 97;
    size_t commentLength = 30;
    if (block[kTrackMarker] == 0) {
        commentLength = 28;
        if (block[kTrackByte] != 0)
            addNumberItem(block[kTrackByte], m_items, TagFormatId3v1, TagKindTrack);
    }
    while (commentLength > 0 && (comment[commentLength - 1] == ' ' || comment[commentLength - 1] == 0))
        --commentLength;
    addField(m_items, TagKindComment, comment, commentLength);
    if (block[kGenreByte] < kId3GenreCount)
        addGenreItem(block[kGenreByte], m_items, TagFormatId3v1);
    return 0;
}

int CId3v1Tag::save()
{
    if (!m_stream)
        return -1;
    uint8_t old[kBlockSize];
    const int hadBlock = readBlock(old);
    if (hadBlock < 0)
        return -1;
    uint8_t block[kBlockSize] = { 'T', 'A', 'G' };
    // Nonzero means no track; the marker becomes 0 only when a valid number is stored.
    block[kTrackMarker] = ' ';
    block[kGenreByte] = 255;
    bool trackSet = false;
    m_items.prepareForSave(kId3v1Kinds);
    for (int i = 0; i < m_items.count(); ++i) {
        const TagItem &item = m_items.at(i);
        const std::u16string text = item.text();
        if (item.kind == TagKindTrack) {
            const int number = leadingNumber(text);
            if (number >= 0 && number <= 255) {
                block[kTrackByte] = uint8_t(number);
                block[kTrackMarker] = 0;
                trackSet = true;
            }
        } else if (item.kind == TagKindGenre) {
            const int index = findGenreIndex(text);
            block[kGenreByte] = uint8_t(index < 0 ? 12 : index);
        } else {
            for (const Field &field : kFields) {
                // Either order of track and comment works. A track stored first narrows the
                // comment to 28 bytes, and one stored later overwrites the comment's last two.
                if (field.kind == item.kind)
                    putText(block, field, field.kind == TagKindComment && trackSet ? 28 : field.width, text);
            }
        }
    }
    const int64_t size = m_stream->size();
    if (size < 0)
        return -1;
    if (m_items.count() == 0) {
        if (!hadBlock)
            return 1;
        // An empty replacement cuts the old block off the file.
        return replaceStreamRegion(m_stream, size - kBlockSize, kBlockSize, {});
    }
    // A written comment is padded with spaces, so a zero at 124 means there was none. Clearing the
    // marker then leaves the whole comment field zero.
    if (block[124] == 0 && block[kTrackByte] == 0 && block[kTrackMarker] == ' ')
        block[kTrackMarker] = 0;
    const std::vector<uint8_t> bytes(block, block + kBlockSize);
    // Without an old block the region is empty and lies at the end, which appends: a file of 5000
    // bytes grows to 5128. With one, the bytes from 4872 on are replaced.
    return replaceStreamRegion(m_stream, hadBlock ? size - kBlockSize : size, hadBlock ? kBlockSize : 0, bytes);
}
