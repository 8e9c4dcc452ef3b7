/*
 * Finds the movie box and its user data, turns the tag atoms there into items, and on saving
 * patches a copy of the whole movie box in memory before one replacement in the stream. reload
 * runs findMoov, then findUdta, then parseUdta, which hands each value to readDataValue. The
 * offsets and sizes those searches leave in the members tell save where to cut, so save depends on
 * a successful reload and updates them itself after a write. Since a change of size moves the
 * media data behind the movie box, fixChunkOffsets has to correct the track tables in the same
 * copy.
 */
#include "edit/CMp4Tag.h"

#include "app/base/Log.h"
#include "edit/TagBytes.h"
#include "edit/TagGenres.h"
#include "edit/TagPicture.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// "\251" is the byte 0xA9, "©" in Mac Roman, that starts the names of the text atoms.
struct ItemAtom {
    AudioTagKind kind;
    const char *type; // the first row of a kind is the atom written
};
const ItemAtom kAtoms[] = {
    { TagKindTitle, "\251nam" },
    { TagKindArtist, "\251ART" },
    { TagKindArtist, "\251aut" },
    { TagKindAlbum, "\251alb" },
    { TagKindGenre, "\251gen" },
    { TagKindGenre, "gnre" },
    { TagKindYear, "\251day" },
    { TagKindTrack, "trkn" },
    { TagKindComment, "\251cmt" },
    { TagKindComment, "\251inf" },
    { TagKindComment, "\251des" },
    { TagKindCopyright, "\251cpy" },
    { TagKindCopyright, "cprt" },
    { TagKindLyrics, "\251lyr" },
    { TagKindPicture, "covr" },
    { TagKindAlbumArtist, "aART" },
    { TagKindComposer, "\251wrt" },
    { TagKindGrouping, "\251grp" },
    { TagKindDisc, "disk" },
};

// findMoov demands one of these as the first box, as a test that the stream is an MP4 file at all.
// Later boxes may have other printable names.
const char *const kTopLevelTypes[]
    = { "udta", "uuid", "wide", "free", "junk", "prfl", "skip", "ftyp", "mdat", "pict", "pnot", "moov" };

// Compared with whole box sizes: an eight-byte header leaves 8388608 bytes for the content.
constexpr size_t kValueLimit = 8388616;
// Bounds the buffers for the user data and the movie box, both of which are held in memory
// complete.
constexpr int64_t kMoovLimit = 256 * 1024 * 1024;

const ItemAtom *findAtom(const uint8_t *type)
{
    for (const ItemAtom &atom : kAtoms) {
        if (std::memcmp(atom.type, type, 4) == 0)
            return &atom;
    }
    return nullptr;
}

bool isType(const uint8_t *type, const char *name)
{
    return std::memcmp(type, name, 4) == 0;
}

// One box inside a buffer: where it starts, its whole size and its header length.
struct Box {
    size_t offset;
    size_t size;
    size_t header;
    // Points into the walked buffer, so a Box must not be used after that buffer is resized.
    const uint8_t *type;
};

// Calls visit for each box of [begin, end) in order until it returns false; a box with a size
// below its header or running past end ends the walk.
void forEachBox(const uint8_t *bytes, size_t begin, size_t end, const std::function<bool(const Box &)> &visit)
{
    for (size_t at = begin; at + 8 <= end;) {
        uint64_t size = readBe32(bytes + at);
        size_t header = 8;
        // A size of 1 announces a 64-bit size behind the type. If there is no room for one, size
        // stays 1 and the next test ends the walk.
        if (size == 1 && at + 16 <= end) {
            size = uint64_t(readBe32(bytes + at + 8)) << 32 | readBe32(bytes + at + 12);
            header = 16;
        }
        // Comparing with end - at avoids the overflow that at + size could have. A size of 0 also
        // stops here, so every step moves forward by at least eight bytes.
        if (size < header || size > end - at)
            return;
        if (!visit({ at, size_t(size), header, bytes + at + 4 }))
            return;
        at += size_t(size);
    }
}

// The first child of the given type inside box, or false.
bool findChild(const uint8_t *bytes, const Box &box, const char *type, size_t minimumSize, Box &found)
{
    bool ok = false;
    forEachBox(bytes, box.offset + box.header, box.offset + box.size, [&](const Box &child) {
        if (!isType(child.type, type))
            return true;
        // The first match decides: if it is too small the result is false, even when a later child
        // of that type would do.
        ok = child.size >= minimumSize;
        found = child;
        return false;
    });
    return ok;
}

void appendBox(std::vector<uint8_t> &out, const char *type, const void *body, size_t length)
{
    appendBe32(out, uint32_t(length + 8));
    appendBytes(out, type, 4);
    appendBytes(out, body, length);
}

uint8_t pictureFlags(const TagItem &item)
{
    switch (detectTagPicture(item.data.get(), size_t(item.length)).type) {
    case TagPicturePng:
        return 14;
    case TagPictureGif:
        return 15;
    case TagPictureBmp:
        return 27;
    // Any picture type not named above gets this code as well.
    default:
        return 13;
    }
}

// The number and the total of a track or disc text such as "3/12".
void parseNumberPair(const std::u16string &text, uint16_t &number, uint16_t &total)
{
    auto leading = [&](size_t at) {
        uint32_t value = 0;
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
            value = std::min<uint32_t>(value * 10 + uint32_t(text[at] - u'0'), 0xFFFF);
        return uint16_t(value);
    };
    number = leading(0);
    const size_t slash = text.find(u'/');
    total = slash == std::u16string::npos ? 0 : leading(slash + 1);
}

// Adds delta to every chunk offset of every track that points behind start. False when a 32-bit
// offset would overflow.
bool fixChunkOffsets(std::vector<uint8_t> &moov, const Box &moovBox, int64_t moovContentStart, int64_t delta)
{
    bool ok = true;
    uint8_t *bytes = moov.data();
    forEachBox(bytes, moovBox.header, moov.size(), [&](const Box &trak) {
        Box mdia, minf, stbl, table = {};
        if (!isType(trak.type, "trak") || trak.size < 16 || !findChild(bytes, trak, "mdia", 16, mdia)
            || !findChild(bytes, mdia, "minf", 16, minf) || !findChild(bytes, minf, "stbl", 16, stbl))
            return true;
        forEachBox(bytes, stbl.offset + stbl.header, stbl.offset + stbl.size, [&](const Box &child) {
            // Remembers each child until a chunk table stops the walk. Without one, table is left
            // on the last child, or has a null type when there were no children, hence the test
            // below.
            table = child;
            return !isType(child.type, "stco") && !isType(child.type, "co64");
        });
        if (!table.type || (!isType(table.type, "stco") && !isType(table.type, "co64"))
            || table.size < table.header + 8)
            return true;
        const size_t width = isType(table.type, "co64") ? 8 : 4;
        const size_t first = table.offset + table.header + 8;
        // The entry count from the file is capped by the room in the box, so the loop cannot leave
        // the table. The count sits in the four bytes just before the first entry.
        const size_t count = std::min<size_t>(readBe32(bytes + first - 4), (table.offset + table.size - first) / width);
        for (size_t i = 0; i < count && ok; ++i) {
            uint8_t *entry = bytes + first + i * width;
            const int64_t offset = width == 8 ? int64_t(readBe64(entry)) : int64_t(readBe32(entry));
            if (offset < moovContentStart)
                continue;
            const int64_t moved = offset + delta;
            if (width == 4 && moved > int64_t(UINT32_MAX)) {
                writeLog("Tag writer: a chunk offset of the MP4 file would pass 4 GB");
                // The buffer is partly patched by now, which does no harm: save gives up on false
                // and discards it.
                ok = false;
            }
            if (width == 8)
                storeBe64(entry, uint64_t(moved));
            else
                storeBe32(entry, uint32_t(moved));
        }
        return ok;
    });
    return ok;
}

} // namespace

CMp4Tag::CMp4Tag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

// Fails only without a stream or a usable movie box. Missing, oversized or unreadable user data
// still gives 0, with no items.
int CMp4Tag::reload()
{
    m_items.clear();
    m_moovOffset = m_moovSize = m_moovHeaderExtra = m_udtaOffset = m_udtaSize = 0;
    if (!m_stream)
        return -1;
    CTagBufferedReader reader(m_stream);
    if (!findMoov(&reader))
        return -1;
    std::vector<uint8_t> udta;
    // Sixteen bytes are the box's own header and the header of one child; anything smaller cannot
    // hold a tag.
    if (findUdta(&reader) && m_udtaSize >= 16 && m_udtaSize <= kMoovLimit) {
        udta.resize(size_t(m_udtaSize));
        if (seekExact(&reader, m_udtaOffset) && readExact(&reader, udta.data(), m_udtaSize))
            parseUdta(udta);
    }
    return 0;
}

// Walks the top-level boxes by their headers alone, so large media data in front of the movie box
// is skipped by seeking. One malformed or truncated box fails the search, since the position of
// the next one would be unknown.
bool CMp4Tag::findMoov(CTagStream *reader)
{
    const int64_t fileSize = reader->size();
    bool first = true;
    for (int64_t at = 0; at + 8 <= fileSize;) {
        uint8_t header[16];
        if (!seekExact(reader, at) || !readExact(reader, header, 8))
            return false;
        int64_t size = readBe32(header);
        int64_t extra = 0;
        if (size == 1) {
            // With the top bit set the size would turn negative as a signed number.
            if (!readExact(reader, header + 8, 8) || (header[8] & 0x80))
                return false;
            size = int64_t(uint64_t(readBe32(header + 8)) << 32 | readBe32(header + 12));
            extra = 8;
        }
        const bool printable = std::all_of(header + 4, header + 8, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
        if (size < 8 + extra || !printable || size > fileSize - at)
            return false;
        if (first) {
            const bool known = std::any_of(std::begin(kTopLevelTypes), std::end(kTopLevelTypes),
                [&](const char *type) { return isType(header + 4, type); });
            if (!known)
                return false;
            first = false;
        }
        if (isType(header + 4, "moov")) {
            m_moovOffset = at;
            m_moovSize = size;
            m_moovHeaderExtra = extra;
            return true;
        }
        at += size;
    }
    return false;
}

bool CMp4Tag::findUdta(CTagStream *reader)
{
    // Positions here are absolute in the stream; save converts them to indexes in its copy of the
    // movie box.
    const int64_t moovEnd = m_moovOffset + m_moovSize;
    for (int64_t at = m_moovOffset + m_moovHeaderExtra + 8; at + 8 <= moovEnd;) {
        uint8_t header[8];
        if (!seekExact(reader, at) || !readExact(reader, header, 8))
            return false;
        const int64_t size = readBe32(header);
        // Children with a 64-bit size are not followed: their size field of 1 fails this test.
        if (size < 8 || size > moovEnd - at)
            return false;
        if (isType(header + 4, "udta")) {
            m_udtaOffset = at;
            m_udtaSize = size;
            return true;
        }
        at += size;
    }
    return false;
}

void CMp4Tag::parseUdta(const std::vector<uint8_t> &udta)
{
    const uint8_t *bytes = udta.data();
    // The walk starts at 8 because findUdta accepts only boxes with the short header.
    forEachBox(bytes, 8, udta.size(), [&](const Box &child) {
        if (isType(child.type, "meta") && child.size >= 12) {
            Box ilst;
            // Moves the start by four and shortens the size by four, so the end stays put. A
            // "meta" at 8 gets offset 12, and its children are then looked for from 20 on.
            const Box metaBody = { child.offset + 4, child.size - 4, child.header, child.type }; // version and flags
            if (!findChild(bytes, metaBody, "ilst", 8, ilst))
                return true;
            forEachBox(bytes, ilst.offset + ilst.header, ilst.offset + ilst.size, [&](const Box &item) {
                if (!findAtom(item.type) || item.size == 8 || item.size > kValueLimit)
                    return true;
                forEachBox(bytes, item.offset + item.header, item.offset + item.size, [&](const Box &data) {
                    // Eight header bytes, a type code and a locale make 16, so a larger box has at
                    // least one byte of value. An atom with several "data" boxes yields a value
                    // for each.
                    if (isType(data.type, "data") && data.size > 16)
                        readDataValue(item.type, bytes + data.offset + 16, data.size - 16);
                    return true;
                });
                return true;
            });
        } else if (findAtom(child.type) && child.size >= 13 && child.size <= kValueLimit) {
            // QuickTime user data: a text length and a language code, then the value.
            readDataValue(child.type, bytes + child.offset + 12, child.size - 12);
        }
        return true;
    });
}

// The type must have a row in kAtoms, since the row is used without a test; both calls in
// parseUdta check that first.
void CMp4Tag::readDataValue(const uint8_t *type, const uint8_t *value, size_t length)
{
    const ItemAtom *atom = findAtom(type);
    if (isType(type, "cprt")) {
        if (length < 2)
            return;
        value += 2; // language code
        length -= 2;
    }
    if (type[0] == 0xA9 || isType(type, "aART") || isType(type, "cprt")) {
        if (length >= 2 && value[0] == 0xFF && value[1] == 0xFE)
            addTextItem(TextSourceUtf16Le, m_items, TagFormatMp4, atom->kind, value + 2, length - 2);
        else if (length >= 2 && value[0] == 0xFE && value[1] == 0xFF)
            addTextItem(TextSourceUtf16Be, m_items, TagFormatMp4, atom->kind, value + 2, length - 2);
        else
            addTextItem(TextSourceDetect, m_items, TagFormatMp4, atom->kind, value, length);
    } else if (isType(type, "gnre")) {
        // The ID3v1 genre number plus one; 0 stands for no genre.
        if (length >= 2)
            addGenreItem(int(readBe16(value)) - 1, m_items, TagFormatMp4);
    } else if (isType(type, "trkn") || isType(type, "disk")) {
        if (length < 4)
            return;
        // Two bytes precede the number and the total follows it: 00 00 00 03 00 0C is 3 of 12. A
        // value too short for a total, or with a total of 0, becomes a plain number.
        const int number = int(readBe16(value + 2));
        const int total = length > 5 ? int(readBe16(value + 4)) : 0;
        if (total != 0)
            addNumberPairItem(number, total, m_items, TagFormatMp4, atom->kind);
        else
            addNumberItem(number, m_items, TagFormatMp4, atom->kind);
    } else if (isType(type, "covr")) {
        addBinaryItem(TagFormatMp4, m_items, TagKindPicture, int(length), value);
    }
}

// Each item gets an atom of its own with one "data" box inside. The kinds must all occur in
// kAtoms, which is why save prepares the list first.
std::vector<uint8_t> CMp4Tag::buildMeta() const
{
    std::vector<uint8_t> ilst;
    for (int i = 0; i < m_items.count(); ++i) {
        const TagItem &item = m_items.at(i);
        const ItemAtom *atom = nullptr;
        for (const ItemAtom &candidate : kAtoms) {
            // The first row wins, so a genre is written as text and not as a "gnre" number.
            if (!atom && candidate.kind == item.kind)
                atom = &candidate;
        }
        std::vector<uint8_t> data;
        if (item.kind == TagKindTrack || item.kind == TagKindDisc) {
            uint16_t number = 0;
            uint16_t total = 0;
            parseNumberPair(item.text(), number, total);
            // Eight bytes of type and locale, then two zero bytes, the number and the total, laid
            // out as readDataValue expects them.
            data = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(number >> 8), uint8_t(number), uint8_t(total >> 8),
                uint8_t(total), 0, 0 };
        } else if (item.kind == TagKindPicture) {
            data = { 0, 0, 0, pictureFlags(item), 0, 0, 0, 0 };
            appendBytes(data, item.data.get(), size_t(item.length));
        } else {
            const std::string text = encodeWideText(item.text(), WideTextUtf8);
            data = { 0, 0, 0, 1, 0, 0, 0, 0 }; // UTF-8
            appendBytes(data, text.data(), text.size());
        }
        std::vector<uint8_t> dataBox;
        appendBox(dataBox, "data", data.data(), data.size());
        appendBox(ilst, atom->type, dataBox.data(), dataBox.size());
    }
    // "mdir" is the handler type of an iTunes-style item list; parseUdta does not test for it.
    static const uint8_t kHandler[]
        = { 0, 0, 0, 0, 0, 0, 0, 0, 'm', 'd', 'i', 'r', 'a', 'p', 'p', 'l', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<uint8_t> body = { 0, 0, 0, 0 }; // version and flags
    appendBox(body, "hdlr", kHandler, sizeof kHandler);
    appendBox(body, "ilst", ilst.data(), ilst.size());
    std::vector<uint8_t> meta;
    appendBox(meta, "meta", body.data(), body.size());
    return meta;
}

std::vector<uint8_t> CMp4Tag::buildUdta(const uint8_t *old, size_t oldSize) const
{
    const std::vector<uint8_t> meta = m_items.count() > 0 ? buildMeta() : std::vector<uint8_t>();
    std::vector<uint8_t> children;
    bool metaPlaced = false;
    if (old) {
        forEachBox(old, 8, oldSize, [&](const Box &child) {
            if (isType(child.type, "meta") && !metaPlaced) {
                // The new box takes the place of the old one, which keeps the order of the other
                // children. Without items meta is empty, and the old box simply disappears.
                children.insert(children.end(), meta.begin(), meta.end());
                metaPlaced = true;
            } else if (!findAtom(child.type)) { // QuickTime tag atoms give way to the item list
                appendBytes(children, old + child.offset, child.size);
            }
            return true;
        });
    }
    if (!metaPlaced)
        children.insert(children.end(), meta.begin(), meta.end());
    std::vector<uint8_t> udta;
    if (!children.empty())
        appendBox(udta, "udta", children.data(), children.size());
    return udta;
}

// Returns 0 when the stream holds the items, 1 when there were none to write and nothing needed
// removing, and -1 on failure.
int CMp4Tag::save()
{
    if (!m_stream)
        return -1;
    m_items.prepareForSave(kMp4Kinds);
    if (m_items.count() == 0 && m_udtaSize == 0)
        return 1;
    if (m_moovSize > kMoovLimit) {
        writeLog("Tag writer: the MP4 movie box is too large to rewrite (%lld bytes)", (long long)m_moovSize);
        return -1;
    }
    // The movie box is rebuilt in memory and replaced in one step, so that a failed read or
    // write leaves the file as it was.
    std::vector<uint8_t> moov(static_cast<size_t>(m_moovSize));
    if (!seekExact(m_stream, m_moovOffset) || !readExact(m_stream, moov.data(), m_moovSize)) {
        writeLog("Tag writer: the MP4 movie box could not be read");
        return -1;
    }
    // An index within the movie box. Without old user data it is the end of the buffer, so the new
    // box becomes the last child.
    const size_t udtaAt = m_udtaSize > 0 ? size_t(m_udtaOffset - m_moovOffset) : moov.size();
    const size_t oldUdtaSize = size_t(m_udtaSize);
    const std::vector<uint8_t> udta = buildUdta(m_udtaSize > 0 ? moov.data() + udtaAt : nullptr, oldUdtaSize);
    // Identical bytes need no write, so saving unchanged tags leaves the stream alone.
    if (udta.size() == oldUdtaSize && std::equal(udta.begin(), udta.end(), moov.begin() + long(udtaAt)))
        return m_items.count() > 0 ? 0 : 1;
    const int64_t delta = int64_t(udta.size()) - int64_t(oldUdtaSize);
    const size_t header = size_t(8 + m_moovHeaderExtra);
    const Box moovBox = { 0, moov.size(), header, moov.data() + 4 };
    // This comes before the erase because moovBox describes the buffer in its old size and layout.
    if (!fixChunkOffsets(moov, moovBox, m_moovOffset + int64_t(header), delta))
        return -1;
    moov.erase(moov.begin() + long(udtaAt), moov.begin() + long(udtaAt + oldUdtaSize));
    moov.insert(moov.begin() + long(udtaAt), udta.begin(), udta.end());
    const uint64_t moovSize = moov.size();
    // A short header cannot be widened here, as eight more bytes would shift the media data again
    // after its offsets were fixed.
    if (m_moovHeaderExtra == 0 && moovSize > UINT32_MAX)
        return -1;
    // A 64-bit size field stays one, behind the type.
    if (m_moovHeaderExtra)
        storeBe64(&moov[8], moovSize);
    else
        storeBe32(&moov[0], uint32_t(moovSize));
    if (replaceStreamRegion(m_stream, m_moovOffset, m_moovSize, moov) != 0)
        return -1;
    // The members follow only after the write has succeeded, so another save can start from them
    // without a reload. The movie box keeps its offset, since nothing in front of it changed.
    m_moovSize = int64_t(moovSize);
    m_udtaOffset = udta.empty() ? 0 : m_moovOffset + int64_t(udtaAt);
    m_udtaSize = int64_t(udta.size());
    return 0;
}
