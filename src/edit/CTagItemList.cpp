/*
 * Turns text, numbers and binary values into list entries that own their bytes. The helpers at the
 * end all lead to CTagItemList::add: text and numbers pass through decodeTagText and wideBytes
 * first, binary values go in directly. add settles the final length and refuses empty values.
 * prepareForSave later thins the same list in place, so items it drops are gone from memory too.
 */
#include "edit/CTagItemList.h"

#include "edit/TagGenres.h"
#include "edit/TagPicture.h"

#include <cstdio>
#include <cstring>

namespace {

// Text length in bytes up to the first zero unit of a UTF-16LE buffer of length bytes.
int measureText(const uint8_t *bytes, int length)
{
    int n = 0;
    // Steps by whole units, so a zero byte inside a character does not end the text: 41 00 00 00
    // measures 2. An odd last byte is left out.
    while (n + 1 < length && (bytes[n] | bytes[n + 1]))
        n += 2;
    return n;
}

std::string wideBytes(const std::u16string &text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

} // namespace

std::u16string TagItem::text() const
{
    return decodeTagText(data.get(), size_t(length), TextSourceUtf16Le);
}

int CTagItemList::add(int format, int kind, int isBinary, int length, const void *data)
{
    if (length <= 0 || !data)
        return -1;
    TagItem item;
    item.format = format;
    item.kind = kind;
    item.isBinary = isBinary;
    item.length = length;
    // The parentheses zero the buffer. Three spare bytes leave a whole zero unit at an even offset
    // even after an odd length: with 5 bytes, the unit at 6 and 7.
    item.data.reset(new uint8_t[size_t(length) + 3]());
    std::memcpy(item.data.get(), data, size_t(length));
    if (!isBinary) {
        // Must be set before text() is called below, which decodes exactly item.length bytes.
        item.length = measureText(item.data.get(), length);
        if (kind == TagKindGenre) {
            const std::string expanded = wideBytes(expandGenreReferences(item.text()));
            item.length = int(expanded.size());
            item.data.reset(new uint8_t[expanded.size() + 3]());
            std::memcpy(item.data.get(), expanded.data(), expanded.size());
        }
        if (item.length == 0)
            return -1;
    }
    m_items.push_back(std::move(item));
    return 0;
}

int CTagItemList::removeAt(int index)
{
    if (index < 0 || index >= count())
        return -1;
    m_items.erase(m_items.begin() + index);
    return 0;
}

void CTagItemList::prepareForSave(uint32_t kindMask)
{
    uint32_t seen = 0;
    for (int i = 0; i < count();) {
        const TagItem &item = m_items[size_t(i)];
        // Kinds outside 0 to 31 get no bit, which avoids an invalid shift and makes the keep test
        // drop them.
        const uint32_t bit = item.kind >= 0 && item.kind < 32 ? 1u << item.kind : 0;
        const bool picture = item.kind == TagKindPicture;
        const bool keep = (kindMask & bit) && !(seen & bit) && item.length > 0
            && (!picture || isRecognisedTagPicture(item.data.get(), size_t(item.length)));
        if (keep) {
            // Marked only for a kept item, so an empty value or unrecognised picture does not
            // block a later good one of its kind.
            seen |= bit;
            ++i;
        } else {
            // The next item moves into this index, so i stays.
            removeAt(i);
        }
    }
}

int addTextItem(TextSource source, CTagItemList &list, int format, int kind, const uint8_t *bytes, size_t length)
{
    if (!bytes)
        return -1;
    return addWideTextItem(list, format, kind, decodeTagText(bytes, length, source));
}

int addWideTextItem(CTagItemList &list, int format, int kind, const std::u16string &text)
{
    const std::string bytes = wideBytes(text);
    return list.add(format, kind, 0, int(bytes.size()), bytes.data());
}

int addBinaryItem(int format, CTagItemList &list, int kind, int length, const void *bytes)
{
    return list.add(format, kind, 1, length, bytes);
}

int addGenreItem(int number, CTagItemList &list, int format)
{
    if (number < 0 || number >= kId3GenreCount)
        return -1;
    const char *name = id3GenreNames[number];
    return addTextItem(
        TextSourceAnsi, list, format, TagKindGenre, reinterpret_cast<const uint8_t *>(name), std::strlen(name));
}

int addNumberItem(int number, CTagItemList &list, int format, int kind)
{
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", number);
    return addTextItem(TextSourceAnsi, list, format, kind, reinterpret_cast<const uint8_t *>(text), size_t(n));
}

int addNumberPairItem(int number, int total, CTagItemList &list, int format, int kind)
{
    // Two ints of up to 11 characters, the slash and the terminator need 24 bytes at most.
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%d/%d", number, total);
    return addTextItem(TextSourceAnsi, list, format, kind, reinterpret_cast<const uint8_t *>(text), size_t(n));
}
