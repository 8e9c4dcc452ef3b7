/*
 * Reads the tag block at the front of the stream into m_items and writes those items back as one
 * freshly built block. reload walks the frames, looks each id up in kFrames and lets parseFrame
 * cut the value out of the body; save has buildTag serialise the items and swaps the result for
 * the first m_tagLength bytes. That length is the state both share, so the front of the stream
 * must not change between measuring and saving. The new block is made from the items alone, so
 * frames without a row in the table are not carried over.
 */
#include "edit/CId3v2Tag.h"

#include "app/base/Log.h"
#include "edit/TagBytes.h"
#include "edit/TagLanguage.h"
#include "edit/TagPicture.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

enum class FrameType { Text, Comment, Picture, Object };

// Frames by kind. The first row of a kind is the one written.
struct FrameId {
    AudioTagKind kind;
    const char *id; // versions 2.3 and 2.4
    // Null makes findFrame pass over the row when it looks for a 2.2 id.
    const char *shortId; // version 2.2, or null
    FrameType type;
};
const FrameId kFrames[] = {
    { TagKindTitle, "TIT2", "TT2", FrameType::Text },
    { TagKindArtist, "TPE1", "TP1", FrameType::Text },
    { TagKindAlbum, "TALB", "TAL", FrameType::Text },
    { TagKindGenre, "TCON", "TCO", FrameType::Text },
    { TagKindYear, "TYER", "TYE", FrameType::Text },
    { TagKindYear, "TDRC", nullptr, FrameType::Text },
    { TagKindTrack, "TRCK", "TRK", FrameType::Text },
    { TagKindComment, "COMM", "COM", FrameType::Comment },
    { TagKindCopyright, "TCOP", "TCR", FrameType::Text },
    { TagKindLyrics, "USLT", "ULT", FrameType::Comment },
    { TagKindPicture, "APIC", "PIC", FrameType::Picture },
    { TagKindPicture, "GEOB", "GEO", FrameType::Object },
    { TagKindAlbumArtist, "TPE2", "TP2", FrameType::Text },
    { TagKindComposer, "TCOM", "TCM", FrameType::Text },
    { TagKindDisc, "TPOS", "TPA", FrameType::Text },
};

constexpr size_t kValueLimit = 8388608;
// Bounds the buffer that reload allocates from a size found in the file; a larger frame is stepped
// over and the walk goes on.
constexpr uint32_t kFrameLimit = 16 * 1024 * 1024;
// A synchsafe number uses 7 bits of each of its four bytes, 28 in all: 300 is stored as 00 00 02
// 2C.
constexpr uint32_t kSynchsafeLimit = 1u << 28;

const FrameId *findFrame(const char *id, bool shortIds)
{
    for (const FrameId &frame : kFrames) {
        const char *name = shortIds ? frame.shortId : frame.id;
        if (name && std::strncmp(name, id, shortIds ? 3 : 4) == 0)
            return &frame;
    }
    return nullptr;
}

bool isWideEncoding(uint8_t encoding)
{
    return encoding == 1 || encoding == 2;
}

// The index just behind the string that starts at from: one zero byte ends it, two (aligned)
// for the UTF-16 encodings. The end of the body when there is no terminator.
size_t skipString(const std::vector<uint8_t> &body, size_t from, uint8_t encoding)
{
    if (isWideEncoding(encoding)) {
        // Stepping by two keeps to whole UTF-16 units. In FF FE 65 00 00 00 the units are FFFE,
        // 6500 and 0000, so the result is from + 6; a search at every byte would match one byte
        // early and shift the value that follows.
        for (size_t i = from; i + 1 < body.size(); i += 2) {
            if (body[i] == 0 && body[i + 1] == 0)
                return i + 2;
        }
        return body.size();
    }
    for (size_t i = from; i < body.size(); ++i) {
        if (body[i] == 0)
            return i + 1;
    }
    return body.size();
}

// A frame's value: a byte order mark decides over the encoding byte.
std::u16string decodeValue(uint8_t encoding, const uint8_t *p, size_t n)
{
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return decodeTagText(p + 2, n - 2, TextSourceUtf16Le);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return decodeTagText(p + 2, n - 2, TextSourceUtf16Be);
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return decodeTagText(p + 3, n - 3, TextSourceUtf8);
    switch (encoding) {
    case 0:
        return decodeTagText(p, n, TextSourceAnsi);
    case 2:
        return decodeTagText(p, n, TextSourceUtf16Be);
    case 3:
        return decodeTagText(p, n, TextSourceUtf8);
    // Encoding 1 without a byte order mark ends up here too, as do unknown encoding bytes.
    default:
        return decodeTagText(p, n, TextSourceDetect);
    }
}

// Writes the ten header bytes and also the first byte of the body, the encoding. The size passed
// in must therefore count that byte.
void appendFrameHeader(std::vector<uint8_t> &out, const char *id, size_t size)
{
    appendBytes(out, id, 4);
    appendBe32(out, uint32_t(size));
    out.push_back(0);
    out.push_back(0);
    out.push_back(1); // UTF-16 with byte order mark
}

const uint8_t kByteOrderMark[] = { 0xFF, 0xFE };

// Adds the value of one known frame to the items.
void parseFrame(CTagItemList &items, const FrameId *frame, bool shortIds, const std::vector<uint8_t> &body)
{
    if (body.empty())
        return;
    const uint8_t encoding = body[0];
    size_t start = 1;
    switch (frame->type) {
    case FrameType::Text:
        break;
    case FrameType::Comment:
        if (body.size() < 4)
            return;
        // The encoding byte and three language bytes come first, so the description starts at 4
        // and the value behind it.
        start = skipString(body, 4, encoding);
        break;
    case FrameType::Picture:
        // Leaves start on the picture type byte, which the next line steps over. Version 2.2 has a
        // fixed three-byte format at 1 to 3; later versions have a terminated MIME type. With
        // "image/png" the terminator is at 10, the type at 11 and the description at 12.
        start = shortIds ? 4 : skipString(body, 1, 0);
        start = skipString(body, start + 1, encoding);
        break;
    case FrameType::Object:
        // A general object counts as a picture only when its MIME type says so; a file name and a
        // description then precede the data.
        if (body.size() < 7 || strncasecmp(reinterpret_cast<const char *>(body.data() + 1), "image/", 6) != 0)
            return;
        start = skipString(body, 1, 0);
        start = skipString(body, start, encoding);
        start = skipString(body, start, encoding);
        break;
    }
    // An unterminated string puts start at the end of the body, so a frame without a value adds no
    // item.
    if (start >= body.size() || body.size() - start > kValueLimit)
        return;
    const uint8_t *value = body.data() + start;
    const size_t length = body.size() - start;
    if (frame->kind == TagKindPicture)
        addBinaryItem(TagFormatId3v2, items, TagKindPicture, int(length), value);
    else
        addWideTextItem(items, TagFormatId3v2, frame->kind, decodeValue(encoding, value, length));
}

} // namespace

CId3v2Tag::CId3v2Tag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

// On -1 the stream may have been moved already, so a caller that goes on has to seek for itself.
int64_t skipId3v2Block(CTagStream *stream)
{
    uint8_t header[10];
    if (!seekExact(stream, 0) || !readExact(stream, header, 10) || std::memcmp(header, "ID3", 3) != 0)
        return -1;
    const int64_t length = int64_t(readSynchsafe32(header + 6)) + 10 + ((header[5] & 0x10) ? 10 : 0);
    return seekExact(stream, length) ? length : -1;
}

int CId3v2Tag::reload()
{
    m_items.clear();
    m_tagLength = 0;
    if (!m_stream)
        return -1;
    CTagBufferedReader reader(m_stream);
    uint8_t header[10];
    if (!seekExact(&reader, 0))
        return -1;
    // A stream without a readable tag is not an error: the result is 0 with no items and a length
    // of 0, and save then inserts its block at the very front.
    if (!readExact(&reader, header, 10) || std::memcmp(header, "ID3", 3) != 0 || header[3] > 4)
        return 0;
    const int major = header[3];
    const uint8_t flags = header[5];
    const int64_t size = readSynchsafe32(header + 6);
    // The stored size leaves out the ten header bytes and the footer: 1000 gives 1010, or 1020
    // with a footer.
    m_tagLength = size + 10 + (major >= 3 && (flags & 0x10) ? 10 : 0);
    int64_t offset = 0;
    if (major >= 3 && (flags & 0x40)) {
        uint8_t extended[4];
        if (!readExact(&reader, extended, 4))
            return 0;
        // In 2.4 the size counts its own four bytes, in 2.3 it does not.
        offset = major == 4 ? readSynchsafe32(extended) : 4 + int64_t(readBe32(extended));
    }
    const bool shortIds = major < 3;
    const int headerLength = shortIds ? 6 : 10;
    // offset counts from behind the ten-byte header, the same base as size. Each round seeks
    // afresh, so skipped bodies need not be read.
    while (offset + headerLength <= size) {
        uint8_t frame[10];
        if (!seekExact(&reader, 10 + offset) || !readExact(&reader, frame, headerLength))
            break;
        uint32_t frameSize;
        char id[5] = {};
        if (shortIds) {
            std::memcpy(id, frame, 3);
            frameSize = readBe24(frame + 3);
            if (!id[0] && !id[1] && !id[2] && frameSize == 0)
                break;
        } else {
            std::memcpy(id, frame, 4);
            frameSize = major == 4 ? readSynchsafe32(frame + 4) : readBe32(frame + 4);
            // An all-zero header is padding, and no frames follow it.
            if (std::all_of(frame, frame + 10, [](uint8_t b) { return b == 0; }))
                break;
        }
        // A frame that claims to run past the tag ends the walk before its body is allocated; the
        // items found so far stay.
        if (offset + headerLength + frameSize > size)
            break;
        const FrameId *known = frameSize <= kFrameLimit ? findFrame(id, shortIds) : nullptr;
        if (known) {
            std::vector<uint8_t> body(frameSize);
            if (!readExact(&reader, body.data(), frameSize))
                break;
            parseFrame(m_items, known, shortIds, body);
        }
        offset += headerLength + frameSize;
    }
    return 0;
}

// Each item's kind needs a row in kFrames, because the row found is used without a test. save
// calls prepareForSave first for this reason.
std::vector<uint8_t> CId3v2Tag::buildTag() const
{
    std::string language = defaultCommentLanguage();
    if (language.size() != 3)
        language = "eng";
    std::vector<uint8_t> out = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < m_items.count(); ++i) {
        const TagItem &item = m_items.at(i);
        const FrameId *frame = nullptr;
        for (const FrameId &candidate : kFrames) {
            // Keeps the first match, so a year is written as TYER and a picture as APIC, although
            // TDRC and GEOB are read as well.
            if (!frame && candidate.kind == item.kind)
                frame = &candidate;
        }
        const size_t length = size_t(item.length);
        if (frame->type == FrameType::Picture) {
            const char *mime = detectTagPicture(item.data.get(), length).mimeType;
            const size_t mimeLength = std::strlen(mime);
            // The 9 is the encoding byte, the zero behind the MIME type and the seven bytes of
            // type and description.
            appendFrameHeader(out, frame->id, mimeLength + length + 9);
            appendBytes(out, mime, mimeLength + 1);
            const uint8_t description[] = { 3, 0xFF, 0xFE, 'e', 0, 0, 0 }; // front cover, "e"
            appendBytes(out, description, sizeof description);
        } else if (frame->type == FrameType::Comment) {
            // The 10 is the encoding byte, three for the language, four for the empty description
            // and two for the byte order mark.
            appendFrameHeader(out, frame->id, length + 10);
            appendBytes(out, language.data(), 3);
            const uint8_t emptyDescription[] = { 0xFF, 0xFE, 0, 0 };
            appendBytes(out, emptyDescription, sizeof emptyDescription);
            appendBytes(out, kByteOrderMark, 2);
        } else {
            appendFrameHeader(out, frame->id, length + 3);
            appendBytes(out, kByteOrderMark, 2);
        }
        // Text goes out as stored behind an FF FE mark, so the item data has to be little-endian
        // UTF-16.
        appendBytes(out, item.data.get(), length);
    }
    storeSynchsafe32(&out[6], uint32_t(out.size() - 10));
    return out;
}

// Returns 0 when the stream was rewritten, 1 when there was neither an item nor an old tag, and -1
// on failure.
int CId3v2Tag::save()
{
    if (!m_stream)
        return -1;
    m_items.prepareForSave(kId3v2Kinds);
    if (m_items.count() == 0) {
        if (m_tagLength == 0)
            return 1;
        const int rc = replaceStreamRegion(m_stream, 0, m_tagLength, {});
        if (rc == 0)
            m_tagLength = 0;
        return rc;
    }
    const std::vector<uint8_t> tag = buildTag();
    // The size field cannot hold more than 28 bits. The check comes before the stream is touched,
    // so the old tag survives.
    if (tag.size() - 10 >= kSynchsafeLimit) {
        writeLog("Tag writer: the ID3v2 tag would be too large (%zu bytes)", tag.size());
        return -1;
    }
    const int rc = replaceStreamRegion(m_stream, 0, m_tagLength, tag);
    // Only a successful write moves the boundary, which lets a further save work without a reload.
    if (rc == 0)
        m_tagLength = int64_t(tag.size());
    return rc;
}
