/*
 * Reads and writes the Vorbis comment block: a vendor string, a count, then "NAME=value" entries,
 * each string preceded by its little-endian 32-bit length. One name table serves both directions,
 * turning names into tag kinds and kinds back into names. Pictures travel as a FLAC picture
 * structure, which has big-endian fields, wrapped in base64 to fit a text value. When writing, the
 * vendor must be in the body before the count and the entries are appended.
 */
#include "edit/VorbisComment.h"

#include "edit/TagBytes.h"
#include "edit/TagPicture.h"

#include <cstring>
#include <strings.h>

namespace {

struct CommentName {
    AudioTagKind kind;
    const char *name; // the first row of a kind is the name written
};
const CommentName kNames[] = {
    { TagKindTitle, "TITLE" },
    { TagKindArtist, "ARTIST" },
    { TagKindArtist, "AUTHOR" },
    { TagKindArtist, "PERFORMER" },
    { TagKindAlbum, "ALBUM" },
    { TagKindGenre, "GENRE" },
    { TagKindYear, "DATE" },
    { TagKindYear, "YEAR" },
    { TagKindTrack, "TRACKNUMBER" },
    { TagKindComment, "COMMENT" },
    { TagKindComment, "DESCRIPTION" },
    { TagKindCopyright, "COPYRIGHT" },
    { TagKindLyrics, "LYRICS" },
    { TagKindPicture, "METADATA_BLOCK_PICTURE" },
};

constexpr size_t kNameLimit = 32;
constexpr size_t kValueLimit = 8388608;
constexpr size_t kVendorLimit = 60;
const char kOggVendor[] = "Xiph.Org libVorbis I 20120203 (Omnipresent)";
const char kFlacVendor[] = "reference libFLAC 1.2.1 20070917";
const char kOtherVendor[] = "libnone";
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const CommentName *findName(const std::string &name)
{
    for (const CommentName &entry : kNames) {
        if (strcasecmp(entry.name, name.c_str()) == 0)
            return &entry;
    }
    return nullptr;
}

// Several names may be read as one kind, but one is written: an entry read as AUTHOR goes out as
// ARTIST. Null for a kind without a row, which makes buildVorbisComments leave the item out.
const char *writtenName(int kind)
{
    for (const CommentName &entry : kNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return nullptr;
}

void appendComment(std::vector<uint8_t> &body, const char *name, const std::string &value)
{
    const size_t nameLength = std::strlen(name);
    // The length covers name, equals sign and value: "TITLE=Hi" is stored as 5 + 1 + 2 = 8.
    appendLe32(body, uint32_t(nameLength + 1 + value.size()));
    appendBytes(body, name, nameLength);
    body.push_back('=');
    appendBytes(body, value.data(), value.size());
}

} // namespace

// Returns -1 when the vendor or the count does not fit. Once the entries begin the result is 0,
// and items added before an entry that runs past the end are kept.
int parseVorbisComments(const uint8_t *body, size_t length, int format, CTagItemList &items, std::string *vendor)
{
    if (!body || length <= 3)
        return -1;
    const size_t vendorLength = readLe32(body);
    // The 8 bytes are the two length fields around the vendor. Testing vendorLength against length
    // first keeps the subtraction from wrapping.
    if (vendorLength > length || length - vendorLength < 8)
        return -1;
    if (vendor)
        vendor->assign(reinterpret_cast<const char *>(body + 4), vendorLength);
    size_t at = 4 + vendorLength;
    const uint32_t count = readLe32(body + at);
    at += 4;
    // Position at stays within length throughout, so the difference cannot wrap, and a false count
    // ends with the data.
    for (uint32_t i = 0; i < count && length - at >= 4; ++i) {
        const size_t commentLength = readLe32(body + at);
        at += 4;
        if (commentLength > length - at)
            break;
        const char *comment = reinterpret_cast<const char *>(body + at);
        // Advanced before the entry is examined, so that every continue below already stands at
        // the next entry.
        at += commentLength;
        const char *equals = static_cast<const char *>(std::memchr(comment, '=', commentLength));
        if (!equals || size_t(equals - comment) + 1 == commentLength)
            break;
        // Clipping long names is harmless: the names in the table are all shorter than the limit,
        // so a clipped one matches none.
        const std::string name(comment, std::min(size_t(equals - comment), kNameLimit));
        const CommentName *known = findName(name);
        const uint8_t *value = reinterpret_cast<const uint8_t *>(equals + 1);
        const size_t valueLength = commentLength - size_t(equals - comment) - 1;
        if (!known || valueLength > kValueLimit)
            continue;
        if (known->kind == TagKindPicture) {
            std::vector<uint8_t> structure;
            // A picture that fails to decode is passed over and does not end the parsing.
            if (base64Decode(reinterpret_cast<const char *>(value), valueLength, structure) > 0)
                addFlacPictureItem(structure.data(), structure.size(), items, format);
        } else {
            addTextItem(TextSourceUtf8, items, format, known->kind, value, valueLength);
        }
    }
    return 0;
}

// On entry the body holds either just the vendor with its length or nothing usable; with fewer
// than four bytes or a zero vendor length it is replaced by the container's default vendor.
// Returns the size of the finished body, or -1 if the count field does not fit into space.
int buildVorbisComments(const CTagItemList &items, std::vector<uint8_t> &body, int container, size_t space)
{
    if (body.size() < 4 || readLe32(body.data()) == 0) {
        const char *vendor = container == TagFormatOggVorbis ? kOggVendor
            : container == TagFormatFlac                     ? kFlacVendor
                                                             : kOtherVendor;
        body.clear();
        appendLe32(body, uint32_t(std::strlen(vendor)));
        appendBytes(body, vendor, std::strlen(vendor));
    }
    if (body.size() + 4 > space)
        return -1;
    // Kept as an index because appending may move the vector's storage. The count is patched in at
    // the end, when the number of skipped items is known.
    const size_t countAt = body.size();
    appendLe32(body, 0);
    uint32_t count = 0;
    for (int i = 0; i < items.count(); ++i) {
        const TagItem &item = items.at(i);
        const char *name = writtenName(item.kind);
        if (!name || item.length <= 0)
            continue;
        if (item.kind == TagKindPicture) {
            // FLAC files hold pictures in a metadata block of their own, so the comment entry is
            // written for Ogg Vorbis alone.
            if (container != TagFormatOggVorbis)
                continue;
            const std::vector<uint8_t> structure = buildFlacPicture(item.data.get(), size_t(item.length));
            const std::string text = base64Encode(structure.data(), structure.size());
            // A picture too large for the space is left out while the remaining items are still
            // written. The sum is length field, name, equals sign and base64 text.
            if (body.size() + 4 + std::strlen(name) + 1 + text.size() > space)
                continue;
            appendComment(body, name, text);
        } else {
            const std::string text = encodeWideText(item.text(), WideTextUtf8);
            if (text.empty())
                continue;
            appendComment(body, name, text);
        }
        ++count;
    }
    storeLe32(&body[countAt], count);
    return int(body.size());
}

// An empty vendor gives a zero length, which buildVorbisComments replaces by the default one;
// SIZE_MAX lifts its space limit.
std::vector<uint8_t> buildVorbisCommentBody(const CTagItemList &items, const std::string &vendor, int container)
{
    const size_t vendorLength = std::min(vendor.size(), kVendorLimit);
    std::vector<uint8_t> body;
    appendLe32(body, uint32_t(vendorLength));
    appendBytes(body, vendor.data(), vendorLength);
    buildVorbisComments(items, body, container, SIZE_MAX);
    return body;
}

std::vector<uint8_t> buildFlacPicture(const uint8_t *picture, size_t length)
{
    const TagPictureInfo info = detectTagPicture(picture, length);
    const size_t mimeLength = std::strlen(info.mimeType);
    std::vector<uint8_t> out;
    // Eight 32-bit fields make up the 32 bytes; the rest is the MIME type and the picture.
    out.reserve(32 + mimeLength + length);
    appendBe32(out, 3); // front cover
    appendBe32(out, uint32_t(mimeLength));
    appendBytes(out, info.mimeType, mimeLength);
    appendBe32(out, 0); // no description
    appendBe32(out, uint32_t(info.width));
    appendBe32(out, uint32_t(info.height));
    appendBe32(out, uint32_t(info.depth));
    appendBe32(out, 0); // not an indexed picture
    appendBe32(out, uint32_t(length));
    appendBytes(out, picture, length);
    return out;
}

// Neither the picture type in the first four bytes nor the stored MIME type is looked at, so any
// kind of picture is added as the cover item.
int addFlacPictureItem(const uint8_t *bytes, size_t length, CTagItemList &items, int format)
{
    if (!bytes || length < 8)
        return -1;
    size_t at = 4;
    for (int text = 0; text < 2; ++text) { // MIME type, then description
        if (length - at < 4)
            return -1;
        const size_t textLength = readBe32(bytes + at);
        if (textLength > length - at - 4)
            return -1;
        at += 4 + textLength;
    }
    // Sixteen bytes for the four numbers and four for the data length.
    if (length - at < 20)
        return -1;
    at += 16; // width, height, depth, colours
    // If the stored length claims more than is there, the bytes present are taken.
    const size_t dataLength = std::min<size_t>(readBe32(bytes + at), length - at - 4);
    return addBinaryItem(format, items, TagKindPicture, int(dataLength), bytes + at + 4);
}

std::string base64Encode(const uint8_t *bytes, size_t length)
{
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t n = std::min<size_t>(3, length - i);
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (n > 1)
            group |= uint32_t(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        // n input bytes give n + 1 characters, padded to four with "=". The single byte 0x4D makes
        // the group 0x4D0000, whose first two six-bit values 19 and 16 give "TQ==".
        for (size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
    return out;
}

// Stops at the first "=" or at the end, so padding is optional. Returns the number of bytes, or -1
// at a foreign character, in which case out still holds what was decoded up to there.
int base64Decode(const char *text, size_t length, std::vector<uint8_t> &out)
{
    out.clear();
    uint32_t group = 0;
    int bits = 0;
    for (size_t i = 0; i < length && text[i] != '='; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            continue;
        // strchr would find a zero character at the alphabet's terminator and yield the index 64,
        // so zero is turned away first.
        const char *found = c ? std::strchr(kAlphabet, c) : nullptr;
        if (!found)
            return -1;
        group = group << 6 | uint32_t(found - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast drops bits already output. For "TQ" the group is 19 << 6 | 16 = 0x4D0 with
            // 12 bits, and shifting by the 4 left over gives 0x4D; those 4 are then discarded.
            out.push_back(uint8_t(group >> bits));
        }
    }
    return int(out.size());
}
