/*
 * Reads and rewrites the APE tag at the end of an audio stream, in front of a closing 128-byte
 * "TAG" block if there is one. The constructor calls reload, which finds the footer, checks it and
 * turns the items into m_items. save serialises m_items with buildTag and swaps the result for the
 * old bytes. m_tagOffset and m_tagLength link the two: they mark the region to replace, and a
 * length of 0 means there is no tag yet.
 */
#include "edit/CApeTag.h"

#include "edit/TagBytes.h"
#include "edit/TagPicture.h"

#include <cstring>
#include <strings.h>

namespace {

struct ApeKey {
    AudioTagKind kind;
    const char *key;
};
// Reading looks up the kind by name, ignoring case; writing looks up the name by kind, so each
// kind is listed once.
const ApeKey kKeys[] = {
    { TagKindTitle, "Title" },
    { TagKindArtist, "Artist" },
    { TagKindAlbum, "Album" },
    { TagKindGenre, "Genre" },
    { TagKindYear, "Year" },
    { TagKindTrack, "Track" },
    { TagKindComment, "Comment" },
    { TagKindCopyright, "Copyright" },
    { TagKindLyrics, "Lyrics" },
    { TagKindPicture, "Cover Art (front)" },
};

constexpr uint32_t kHasHeader = 0x80000000u;
constexpr uint32_t kIsHeader = 0x20000000u;
// The size field counts the items and the 32-byte footer but not the header, so 32 is a tag
// without items.
constexpr uint32_t kMinSize = 32;
// 16 MiB of items plus the 32-byte footer.
constexpr uint32_t kMaxSize = 16777248;
constexpr uint32_t kMaxCount = 65536;
constexpr uint32_t kValueLimit = 8388608;
constexpr uint32_t kVersion = 2000;
constexpr size_t kKeyLimit = 32;

struct ApeBlock {
    uint32_t version = 0;
    uint32_t size = 0;
    uint32_t count = 0;
    uint32_t flags = 0;
};

// Needs 32 readable bytes. The fields are filled in even when the result is false, so block may be
// used only after true.
bool parseBlock(const uint8_t *bytes, bool header, ApeBlock &block)
{
    block.version = readLe32(bytes + 8);
    block.size = readLe32(bytes + 12);
    block.count = readLe32(bytes + 16);
    block.flags = readLe32(bytes + 20);
    return std::memcmp(bytes, "APETAGEX", 8) == 0 && block.version <= kVersion && block.size >= kMinSize
        && block.size <= kMaxSize && block.count <= kMaxCount && bool(block.flags & kIsHeader) == header;
}

// Writes 32 bytes: 8 of signature, four numbers of 4 and 8 zeros. Header and footer differ only in
// flags.
void appendBlock(std::vector<uint8_t> &out, uint32_t size, uint32_t count, uint32_t flags)
{
    appendBytes(out, "APETAGEX", 8);
    appendLe32(out, kVersion);
    appendLe32(out, size);
    appendLe32(out, count);
    appendLe32(out, flags);
    out.insert(out.end(), 8, 0);
}

// "cover art (back)" is a picture, but "Cover Artist" is not, because an "i" follows the ninth
// character. Gives -1 for a key that is not handled.
int kindOfKey(const std::string &key)
{
    for (const ApeKey &entry : kKeys) {
        if (strcasecmp(key.c_str(), entry.key) == 0)
            return entry.kind;
    }
    // Any "Cover Art" key holds a picture: "Cover Art (Back)", "Cover Art (Media)" ...
    if (strncasecmp(key.c_str(), "Cover Art", 9) == 0 && (key.size() == 9 || key[9] == ' ' || key[9] == '('))
        return TagKindPicture;
    return -1;
}

const char *pictureName(const TagItem &item)
{
    switch (detectTagPicture(item.data.get(), size_t(item.length)).type) {
    case TagPicturePng:
        return "conver.png";
    case TagPictureGif:
        return "conver.gif";
    case TagPictureBmp:
        return "conver.bmp";
    default:
        return "conver.jpg";
    }
}

} // namespace

CApeTag::CApeTag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

// Where an APE tag has to end: in a 5000-byte stream with "TAG" at 4872 that is 4872, otherwise
// 5000. -1 means that the stream could not be read.
int64_t CApeTag::tagEnd()
{
    const int64_t size = m_stream->size();
    if (size < 128)
        return size;
    char marker[3];
    if (!seekExact(m_stream, size - 128) || !readExact(m_stream, marker, 3))
        return -1;
    return std::memcmp(marker, "TAG", 3) == 0 ? size - 128 : size;
}

int CApeTag::reload()
{
    // Cleared before the first exit, so a failed reload leaves an empty record and not the
    // previous tag.
    m_items.clear();
    m_tagOffset = m_tagLength = 0;
    if (!m_stream)
        return -1;
    const int64_t end = tagEnd();
    if (end < 0)
        return -1;
    CTagBufferedReader reader(m_stream);
    uint8_t bytes[32];
    ApeBlock block;
    // A stream without a valid footer is not an error: the result is 0 with no items, and save
    // then adds a new tag.
    if (end < 32 || !seekExact(&reader, end - 32) || !readExact(&reader, bytes, 32) || !parseBlock(bytes, false, block))
        return 0;
    // With end 1000, size 132 and a header, length is 164: the header lies at 836, 100 bytes of
    // items at 868 and the footer at 968.
    int64_t length = block.size;
    if (block.flags & kHasHeader) {
        length += 32;
        if (length > end || !seekExact(&reader, end - length) || !readExact(&reader, bytes, 32)
            || !parseBlock(bytes, true, block))
            return 0;
    }
    // Reading the header refilled block, so its size is tested against the end as well.
    if (length > end || block.size > end)
        return 0;
    // parseBlock refuses sizes below 32, so the subtraction cannot wrap.
    std::vector<uint8_t> items(block.size - 32);
    if (!seekExact(&reader, end - block.size) || !readExact(&reader, items.data(), int64_t(items.size())))
        return 0;
    // Set only once the items are read; until then save would see no tag to replace.
    m_tagOffset = end - length;
    m_tagLength = length;
    parseItems(items, block.count, block.version);
    return 0;
}

// An item is a 4-byte value length, 4 bytes of flags, the key with its closing zero, then the
// value. The flags are not looked at.
void CApeTag::parseItems(const std::vector<uint8_t> &items, uint32_t count, uint32_t version)
{
    size_t at = 0;
    for (uint32_t i = 0; i < count && at + 8 <= items.size(); ++i) {
        const uint32_t valueLength = readLe32(items.data() + at);
        size_t keyEnd = at + 8;
        while (keyEnd < items.size() && items[keyEnd] != 0)
            ++keyEnd;
        // An unterminated key or a value running past the end stops the reading, and the items
        // before it are kept. Subtracting on the right avoids an overflow that adding to
        // valueLength could cause.
        if (keyEnd >= items.size() || valueLength > items.size() - keyEnd - 1)
            return;
        const std::string key(
            reinterpret_cast<const char *>(items.data() + at + 8), std::min(keyEnd - at - 8, kKeyLimit));
        const uint8_t *value = items.data() + keyEnd + 1;
        // Moves on before the checks below, so an item that is skipped still leads to the next
        // one.
        at = keyEnd + 1 + valueLength;
        const int kind = kindOfKey(key);
        if (kind < 0 || valueLength == 0 || valueLength > kValueLimit)
            continue;
        if (kind == TagKindPicture) {
            // A picture value opens with a file name and a zero: "a.png" and 1000 image bytes make
            // 1006, of which 6 are skipped.
            const uint8_t *name = static_cast<const uint8_t *>(std::memchr(value, 0, valueLength));
            const size_t skip = name ? size_t(name - value) + 1 : valueLength;
            addBinaryItem(TagFormatApe, m_items, kind, int(valueLength - skip), value + skip);
        } else {
            addTextItem(version >= kVersion ? TextSourceUtf8 : TextSourceDetect, m_items, TagFormatApe, kind, value,
                valueLength);
        }
    }
}

// The kind of each item must be in kKeys, since key goes to strlen unchecked.
std::vector<uint8_t> CApeTag::buildTag() const
{
    std::vector<uint8_t> items;
    uint32_t count = 0;
    for (int i = 0; i < m_items.count(); ++i) {
        const TagItem &item = m_items.at(i);
        const char *key = nullptr;
        for (const ApeKey &entry : kKeys) {
            if (entry.kind == item.kind)
                key = entry.key;
        }
        if (item.kind == TagKindPicture) {
            const char *name = pictureName(item);
            // The length covers the name, its zero and the image, but not the key.
            appendLe32(items, uint32_t(std::strlen(name) + 1 + size_t(item.length)));
            appendLe32(items, 2);
            appendBytes(items, key, std::strlen(key) + 1);
            appendBytes(items, name, std::strlen(name) + 1);
            appendBytes(items, item.data.get(), size_t(item.length));
        } else {
            const std::string text = encodeWideText(item.text(), WideTextUtf8);
            if (text.empty())
                continue;
            appendLe32(items, uint32_t(text.size()));
            appendLe32(items, 0);
            appendBytes(items, key, std::strlen(key) + 1);
            appendBytes(items, text.data(), text.size());
        }
        // Counted here instead of taken from m_items, because empty texts are left out.
        ++count;
    }
    const uint32_t size = uint32_t(items.size() + 32);
    std::vector<uint8_t> tag;
    tag.reserve(size + 32);
    appendBlock(tag, size, count, kHasHeader | kIsHeader);
    tag.insert(tag.end(), items.begin(), items.end());
    appendBlock(tag, size, count, kHasHeader);
    return tag;
}

// Gives 1 when there is neither anything to write nor an old tag to remove.
int CApeTag::save()
{
    if (!m_stream)
        return -1;
    m_items.prepareForSave(kCommonKinds);
    if (m_items.count() == 0) {
        if (m_tagLength == 0)
            return 1;
        const int rc = replaceStreamRegion(m_stream, m_tagOffset, m_tagLength, {});
        if (rc == 0)
            m_tagOffset = m_tagLength = 0;
        return rc;
    }
    const std::vector<uint8_t> tag = buildTag();
    // Leaves out the header, so this is the size that parseBlock will test; a larger tag would be
    // written but not found again.
    if (tag.size() - 32 > kMaxSize)
        return -1;
    // An old tag is replaced where it stands; a new one goes in front of a "TAG" block, which
    // stays last.
    const int64_t position = m_tagLength > 0 ? m_tagOffset : tagEnd();
    if (position < 0)
        return -1;
    const int rc = replaceStreamRegion(m_stream, position, m_tagLength, tag);
    // After a failure the old region stays recorded; after success a second save replaces the tag
    // just written.
    if (rc == 0) {
        m_tagOffset = position;
        m_tagLength = int64_t(tag.size());
    }
    return rc;
}
