/*
 * Reads and rewrites the tags held in the header of an ASF file. Loading pulls the whole header
 * into memory and walks its objects, and attributes from the extended objects go to one function
 * that picks the item kind by name. Saving builds a complete new header in memory from the old one
 * and the item list, then swaps it for the old region in one call. Both directions share one table
 * of names and one object walk. Saving relies on the header size and object count that the last
 * successful load or save left behind.
 */
#include "edit/CAsfTag.h"

#include "app/base/Log.h"
#include "edit/CId3v2Tag.h"
#include "edit/TagBytes.h"
#include "edit/TagPicture.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// The bytes are kept in file order, so a GUID can be compared with memcmp and appended without
// conversion.
struct AsfGuid {
    uint8_t bytes[16];
};

// A GUID in the byte order ASF stores it: the first three fields little-endian.
constexpr AsfGuid makeGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d)
{
    // For example, 0x75B22630 is stored as 30 26 B2 75, while the last eight bytes go in
    // big-endian, so 0xA6D900AA0062CE6C starts with A6 D9.
    AsfGuid guid {};
    storeLe32(guid.bytes, a);
    storeLe16(guid.bytes + 4, b);
    storeLe16(guid.bytes + 6, c);
    storeBe64(guid.bytes + 8, d);
    return guid;
}

constexpr AsfGuid kHeaderObject = makeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr AsfGuid kContentDescription = makeGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull);
constexpr AsfGuid kExtendedContent = makeGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850ull);
constexpr AsfGuid kHeaderExtension = makeGuid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365ull);
constexpr AsfGuid kMetadataLibrary = makeGuid(0x44231C94, 0x9498, 0x49D1, 0xA1411D134E457054ull);
constexpr AsfGuid kFileProperties = makeGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull);
constexpr AsfGuid kReservedField1 = makeGuid(0xABD3D211, 0xA9BA, 0x11CF, 0x8EE600C00C205365ull);

// A 16-byte GUID and a 64-bit size; the stored size counts these 24 bytes too.
constexpr size_t kObjectHeader = 24;
// The object header, 18 reserved bytes and the 32-bit size of the nested data: 24 + 18 + 4 = 46.
constexpr size_t kHeaderExtensionHead = 46;
// The longest value of a 16-bit length: text keeps it even, as it is UTF-16.
constexpr size_t kShortTextLimit = 65534;
// A binary value may have an odd length, so it can use the full 16 bits.
constexpr size_t kShortValueLimit = 65535;
// 8 MiB. Reading skips a Metadata Library value above this and saving refuses a text above it, so
// both sides depend on the same number.
constexpr uint32_t kMetadataValueLimit = 8388608;
// reload() allocates as many bytes as the file claims for its header, and this caps that at 256
// MiB.
constexpr int64_t kHeaderLimit = 256 * 1024 * 1024;
constexpr uint32_t kStringType = 0;
constexpr uint32_t kBytesType = 1;

// The caller must have 16 readable bytes; objects passed on by walkObjects() have at least 24.
bool isGuid(const uint8_t *bytes, const AsfGuid &guid)
{
    return std::memcmp(bytes, guid.bytes, 16) == 0;
}

// Described: a Content Description field under its name in the extended objects, where other
// writers store a comment and where a text too long for the field goes.
enum class Reading { Plain, Id3, TrackFromZero, Described };

// Ties an attribute name to an item kind and to the way readAttribute() treats its value.
struct AttributeName {
    int kind;
    const char *name; // the first row of a kind is the name written
    Reading reading;
};
const AttributeName kNames[] = {
    { TagKindAlbum, "WM/AlbumTitle", Reading::Plain },
    { TagKindGenre, "WM/Genre", Reading::Plain },
    { TagKindGenre, "WM/GenreID", Reading::Plain },
    { TagKindYear, "WM/Year", Reading::Plain },
    { TagKindTrack, "WM/TrackNumber", Reading::Plain },
    { TagKindTrack, "WM/Track", Reading::TrackFromZero },
    { TagKindLyrics, "WM/Lyrics", Reading::Plain },
    { TagKindPicture, "WM/Picture", Reading::Plain },
    { TagKindCopyright, "WM/ProviderCopyright", Reading::Plain },
    { -1, "ID3", Reading::Id3 },
    { TagKindTitle, "Title", Reading::Described },
    { TagKindArtist, "Author", Reading::Described },
    { TagKindCopyright, "Copyright", Reading::Described },
    { TagKindComment, "Description", Reading::Described },
};

// The Content Description strings in their stored order, by kind.
const int kDescriptionKinds[] = { TagKindTitle, TagKindArtist, TagKindCopyright, TagKindComment };

// Case is ignored, so wm/year finds WM/Year. Null means an unknown attribute, which
// readAttribute() skips.
const AttributeName *findName(const std::u16string &name)
{
    const std::string utf8 = wideToUtf8(name);
    for (const AttributeName &entry : kNames) {
        if (strcasecmp(entry.name, utf8.c_str()) == 0)
            return &entry;
    }
    return nullptr;
}

// Null for a kind without a row, which makes appendExtendedContent() leave the item out.
const char *writtenName(int kind)
{
    for (const AttributeName &entry : kNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return nullptr;
}

// Separates the kinds stored in the Content Description, so that appendExtendedContent() does not
// write them a second time.
bool isDescriptionKind(int kind)
{
    return std::find(std::begin(kDescriptionKinds), std::end(kDescriptionKinds), kind) != std::end(kDescriptionKinds);
}

// The name of a Content Description field in the extended objects.
const char *describedName(int kind)
{
    for (const AttributeName &entry : kNames) {
        if (entry.kind == kind && entry.reading == Reading::Described)
            return entry.name;
    }
    return nullptr;
}

// Walks the objects in [begin, end) of data, at most maxCount of them, and returns where the
// walk stopped: at end, or at an object too small or reaching beyond end.
template <typename Visit>
size_t walkObjects(const std::vector<uint8_t> &data, size_t begin, size_t end, uint32_t maxCount, Visit visit)
{
    // at never passes end, which keeps the unsigned end - at from wrapping; begin must not be
    // beyond end either.
    size_t at = begin;
    for (uint32_t i = 0; i < maxCount && end - at >= kObjectHeader; ++i) {
        const uint64_t size = readLe64(&data[at + 16]);
        // The comparison is made on the 64-bit value, before the cast to size_t. A size below 24
        // would stall the walk or step into the middle of an object.
        if (size < kObjectHeader || size > end - at)
            break;
        visit(&data[at], size_t(size), at);
        at += size_t(size);
    }
    return at;
}

// size is that of the whole object, so the caller has to append exactly size - 24 bytes of body
// afterwards.
void appendObjectHeader(std::vector<uint8_t> &out, const AsfGuid &guid, uint64_t size)
{
    appendBytes(out, guid.bytes, 16);
    appendLe64(out, size);
}

// A body of 10 bytes gives an object with a stored size of 34.
void appendObject(std::vector<uint8_t> &out, const AsfGuid &guid, const std::vector<uint8_t> &body)
{
    appendObjectHeader(out, guid, kObjectHeader + body.size());
    out.insert(out.end(), body.begin(), body.end());
}

// UTF-16LE with a 16-bit zero.
std::vector<uint8_t> wideValue(const TagItem &item)
{
    // length counts bytes, and an odd last byte is dropped: 7 bytes become 6 of text plus 2 of
    // terminator, 8 in all. Even an empty text therefore gives a value of 2 bytes.
    std::vector<uint8_t> value(item.data.get(), item.data.get() + (size_t(item.length) & ~size_t(1)));
    value.insert(value.end(), 2, 0);
    return value;
}

std::vector<uint8_t> wideName(const char *name)
{
    // Each char becomes one 16-bit unit, which suits only ASCII names such as those in kNames. The
    // terminator counts in the size: WM/Year takes (7 + 1) * 2 = 16 bytes.
    std::vector<uint8_t> value;
    for (const char *c = name; *c; ++c)
        appendLe16(value, uint8_t(*c));
    appendLe16(value, 0);
    return value;
}

// A WM/Picture value: front cover, size, MIME type, empty description, picture bytes.
std::vector<uint8_t> pictureValue(const TagItem &item)
{
    std::vector<uint8_t> value;
    // With the MIME type image/jpeg, 1 + 4 + 22 + 2 = 29 bytes stand before the picture, so a
    // picture of up to 65506 bytes still fits a 16-bit length.
    value.push_back(3);
    appendLe32(value, uint32_t(item.length));
    const std::vector<uint8_t> mime = wideName(detectTagPicture(item.data.get(), size_t(item.length)).mimeType);
    value.insert(value.end(), mime.begin(), mime.end());
    appendLe16(value, 0);
    appendBytes(value, item.data.get(), size_t(item.length));
    return value;
}

// A value too long for a 16-bit length, kept for the Metadata Library.
struct LibraryRecord {
    // Points into kNames, which lasts as long as the program, so the record need not own the text.
    const char *name;
    uint32_t type;
    std::vector<uint8_t> value;
};

// The Metadata Library object: language list index 0 and stream number 0 for every record.
std::vector<uint8_t> metadataLibraryBody(const std::vector<LibraryRecord> &records)
{
    // Each record has a fixed head of 12 bytes, then the name, then the value.
    // parseMetadataLibrary() reads the same layout, so a change here needs one there.
    std::vector<uint8_t> body;
    appendLe16(body, uint32_t(records.size()));
    for (const LibraryRecord &record : records) {
        const std::vector<uint8_t> nameBytes = wideName(record.name);
        appendLe16(body, 0);
        appendLe16(body, 0);
        appendLe16(body, uint32_t(nameBytes.size()));
        appendLe16(body, record.type);
        appendLe32(body, uint32_t(record.value.size()));
        body.insert(body.end(), nameBytes.begin(), nameBytes.end());
        body.insert(body.end(), record.value.begin(), record.value.end());
    }
    return body;
}

// Skips a UTF-16 string ended by a 16-bit zero; false when the value ends first.
bool skipWideString(const uint8_t *value, size_t length, size_t &at)
{
    // Testing at + 1 keeps both bytes of the unit inside the value, and at never ends up beyond
    // length, so callers may subtract the two.
    for (; at + 1 < length; at += 2) {
        if (value[at] == 0 && value[at + 1] == 0) {
            at += 2;
            return true;
        }
    }
    return false;
}

// Appends the Content Description object when there is a text for it: the number of objects
// appended.
int appendContentDescription(const CTagItemList &items, std::vector<uint8_t> &out, std::vector<LibraryRecord> &library)
{
    // The lengths of title, author, copyright, description and rating, then the strings; a text
    // too long for its length field goes into the Metadata Library under the field's name.
    std::vector<uint8_t> lengths;
    // The five lengths stand before the first string, so the strings are gathered apart and joined
    // on at the end.
    std::vector<uint8_t> strings;
    for (int kind : kDescriptionKinds) {
        std::vector<uint8_t> value;
        // wideValue() never returns an empty vector, so the first item of the kind ends the search
        // and later items of that kind are not written.
        for (int i = 0; i < items.count() && value.empty(); ++i) {
            if (items.at(i).kind == kind)
                value = wideValue(items.at(i));
        }
        // The size includes the terminator: 65532 bytes of text make 65534 and stay here, while
        // 65534 bytes make 65536 and move to the library.
        if (value.size() > kShortTextLimit) {
            library.push_back({ describedName(kind), kStringType, std::move(value) });
            // A moved-from vector has no guaranteed content; clearing it makes the length written
            // below 0, which marks the field as absent.
            value.clear();
        }
        appendLe16(lengths, uint32_t(value.size()));
        strings.insert(strings.end(), value.begin(), value.end());
    }
    // Reached with no strings when none of the four kinds has an item, or when each text present
    // went to the library.
    if (strings.empty())
        return 0;
    appendLe16(lengths, 0); // no rating
    lengths.insert(lengths.end(), strings.begin(), strings.end());
    appendObject(out, kContentDescription, lengths);
    return 1;
}

// Appends the Extended Content Description object when there is a value for it: the number of
// objects appended.
int appendExtendedContent(const CTagItemList &items, std::vector<uint8_t> &out, std::vector<LibraryRecord> &library)
{
    // The other kinds; values too long for a 16-bit length, such as a large cover or long lyrics,
    // go into the Metadata Library.
    std::vector<uint8_t> descriptors;
    uint32_t descriptorCount = 0;
    // Every item gets its own descriptor, so two genres give two WM/Genre entries.
    for (int i = 0; i < items.count(); ++i) {
        const TagItem &item = items.at(i);
        const char *name = writtenName(item.kind);
        if (!name || isDescriptionKind(item.kind))
            continue;
        const bool picture = item.kind == TagKindPicture;
        std::vector<uint8_t> value = picture ? pictureValue(item) : wideValue(item);
        const uint32_t type = picture ? kBytesType : kStringType;
        // The limit applies to the finished value, with the picture's leading fields or the text's
        // terminator included.
        if (value.size() > (picture ? kShortValueLimit : kShortTextLimit)) {
            library.push_back({ name, type, std::move(value) });
            continue;
        }
        const std::vector<uint8_t> nameBytes = wideName(name);
        // The name length is in bytes and counts the terminator.
        appendLe16(descriptors, uint32_t(nameBytes.size()));
        descriptors.insert(descriptors.end(), nameBytes.begin(), nameBytes.end());
        appendLe16(descriptors, type);
        appendLe16(descriptors, uint32_t(value.size()));
        descriptors.insert(descriptors.end(), value.begin(), value.end());
        ++descriptorCount;
    }
    if (descriptorCount == 0)
        return 0;
    std::vector<uint8_t> body;
    appendLe16(body, descriptorCount);
    body.insert(body.end(), descriptors.begin(), descriptors.end());
    appendObject(out, kExtendedContent, body);
    return 1;
}

// Appends the Header Extension object, made from the old one (or null): the size of the Metadata
// Library object in it, or -1 when the old one cannot be walked.
int64_t appendHeaderExtension(std::vector<uint8_t> &out, const uint8_t *extension, size_t extensionSize,
    const std::vector<LibraryRecord> &library)
{
    // Its other objects as they were, and a fresh Metadata Library when a value needs one. An
    // existing one is kept even when empty, since players expect it.
    std::vector<uint8_t> body;
    std::vector<uint8_t> nested;
    if (extension) {
        // Copies the 18 reserved bytes between the object header and the data size. The size
        // itself is left out because the nested data is rebuilt and its new size is appended
        // below.
        body.assign(extension + kObjectHeader, extension + kHeaderExtensionHead - 4);
        // The stated size is capped by what the object really holds, so the copy cannot run past
        // its end.
        const size_t dataSize = std::min<size_t>(readLe32(extension + 42), extensionSize - kHeaderExtensionHead);
        const std::vector<uint8_t> objects(
            extension + kHeaderExtensionHead, extension + kHeaderExtensionHead + dataSize);
        const size_t end
            = walkObjects(objects, 0, objects.size(), UINT32_MAX, [&](const uint8_t *object, size_t size, size_t) {
                  // Old Metadata Library objects are dropped here; otherwise their values would
                  // stand beside the fresh ones.
                  if (!isGuid(object, kMetadataLibrary))
                      nested.insert(nested.end(), object, object + size);
              });
        // Bytes after the stopping point would be lost in the rebuilt object, so the caller is
        // told to give up the save.
        if (end != objects.size()) {
            writeLog("Tag writer: the ASF header extension holds objects it cannot walk; it is left as it is");
            return -1;
        }
    } else {
        appendBytes(body, kReservedField1.bytes, 16);
        appendLe16(body, 6);
    }
    int64_t librarySize = 0;
    if (!library.empty()) {
        const std::vector<uint8_t> libraryBody = metadataLibraryBody(library);
        appendObject(nested, kMetadataLibrary, libraryBody);
        librarySize = int64_t(kObjectHeader + libraryBody.size());
    }
    // The nested size can be written only now, once the library has been added.
    appendLe32(body, uint32_t(nested.size()));
    body.insert(body.end(), nested.begin(), nested.end());
    appendObject(out, kHeaderExtension, body);
    return librarySize;
}

} // namespace

CAsfTag::CAsfTag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

// Returns 0 when a header was read, else -1. After a failure the item list is empty and the sizes
// are 0, so nothing from an earlier load remains.
int CAsfTag::reload()
{
    m_items.clear();
    m_headerSize = m_metadataSize = 0;
    m_objectCount = 0;
    if (!m_stream)
        return -1;
    CTagBufferedReader reader(m_stream);
    uint8_t head[30];
    if (!seekExact(&reader, 0) || !readExact(&reader, head, 30) || !isGuid(head, kHeaderObject))
        return -1;
    // A stored size with its top bit set turns negative here and is refused by the size < 30 test.
    const int64_t size = int64_t(readLe64(head + 16));
    const uint32_t count = readLe32(head + 24);
    if (size < 30 || count == 0 || size > kHeaderLimit || size > m_stream->size())
        return -1;
    std::vector<uint8_t> header(static_cast<size_t>(size));
    if (!seekExact(&reader, 0) || !readExact(&reader, header.data(), size))
        return -1;
    // Set only after the whole header is in memory, as save() takes these as the region to replace
    // and the number of objects to walk.
    m_headerSize = size;
    m_objectCount = count;
    uint32_t describedKinds = 0;
    m_described.clear();
    // The header starts at file offset 0, so a position in the buffer is also a position in the
    // file: the body of an object at 30 starts at 54. Reading ignores where the walk stopped,
    // while buildHeader() insists on the end.
    walkObjects(header, 30, header.size(), count, [&](const uint8_t *object, size_t objectSize, size_t at) {
        const uint8_t *body = object + kObjectHeader;
        const size_t length = objectSize - kObjectHeader;
        if (isGuid(object, kContentDescription) && objectSize >= 34) {
            m_metadataSize += int64_t(objectSize);
            describedKinds |= parseContentDescription(body, length);
        } else if (isGuid(object, kExtendedContent) && objectSize >= 26) {
            m_metadataSize += int64_t(objectSize);
            parseExtendedContent(&reader, body, length, int64_t(at + kObjectHeader));
        } else if (isGuid(object, kHeaderExtension) && objectSize >= kHeaderExtensionHead) {
            parseHeaderExtension(&reader, body, length, int64_t(at + kObjectHeader));
        }
    });
    // A field of the Content Description under its name in the extended objects counts where the
    // Content Description has none: a comment another program wrote, or one too long for it.
    for (int i = 0; i < m_described.count(); ++i) {
        // This waits until the walk is over because the extended objects may come before the
        // Content Description. The bit set below lets only the first value of a kind in: with a
        // title but no comment in the Content Description, Title is skipped and the first
        // Description is taken.
        const TagItem &item = m_described.at(i);
        if (describedKinds & (1u << item.kind))
            continue;
        describedKinds |= 1u << item.kind;
        m_items.add(TagFormatAsf, item.kind, 0, item.length, item.data.get());
    }
    m_described.clear();
    return 0;
}

uint32_t CAsfTag::parseContentDescription(const uint8_t *body, size_t length)
{
    uint32_t kinds = 0;
    // The strings start after five 16-bit lengths. The caller's minimum of 34 bytes, 24 + 10,
    // makes those lengths readable.
    size_t at = 10;
    for (int i = 0; i < 4; ++i) {
        const size_t n = readLe16(body + 2 * i);
        // at stays within length, so the subtraction cannot wrap. A string that does not fit ends
        // the parsing, and the kinds found so far still count.
        if (n > length - at)
            break;
        if (addTextItem(TextSourceUtf16Le, m_items, TagFormatAsf, kDescriptionKinds[i], body + at, n) == 0)
            kinds |= 1u << kDescriptionKinds[i];
        at += n;
    }
    return kinds;
}

void CAsfTag::parseExtendedContent(CTagStream *reader, const uint8_t *body, size_t length, int64_t fileOffset)
{
    const uint32_t count = readLe16(body);
    size_t at = 2;
    for (uint32_t i = 0; i < count && length - at >= 2; ++i) {
        const size_t nameLength = readLe16(body + at);
        // Besides the name, the 2 bytes of type and the 2 bytes of value length must fit.
        if (length - at - 2 < nameLength + 4)
            return;
        const std::u16string name = decodeTagText(body + at + 2, nameLength, TextSourceUtf16Le);
        at += 2 + nameLength;
        const uint32_t type = readLe16(body + at);
        const size_t valueLength = readLe16(body + at + 2);
        at += 4;
        if (valueLength > length - at)
            return;
        if (valueLength > 0)
            readAttribute(reader, name, type, body + at, valueLength, fileOffset + int64_t(at));
        // Done for skipped values as well, so that the next descriptor is read from its own start.
        at += valueLength;
    }
}

void CAsfTag::parseHeaderExtension(CTagStream *reader, const uint8_t *body, size_t length, int64_t fileOffset)
{
    const size_t start = kHeaderExtensionHead - kObjectHeader;
    // The data size follows 16 + 2 reserved bytes in the body. The caller's minimum of 46 bytes
    // guarantees the 22 that are needed here.
    const size_t dataSize = std::min<size_t>(readLe32(body + 18), length - start);
    const std::vector<uint8_t> nested(body + start, body + start + dataSize);
    // The offset passed on adds up the body's place in the file, the 22 bytes before the nested
    // data, the place within that data and the 24-byte object header.
    walkObjects(nested, 0, nested.size(), UINT32_MAX, [&](const uint8_t *object, size_t objectSize, size_t at) {
        if (isGuid(object, kMetadataLibrary) && objectSize >= 26) {
            m_metadataSize += int64_t(objectSize);
            parseMetadataLibrary(reader, object + kObjectHeader, objectSize - kObjectHeader,
                fileOffset + int64_t(start + at + kObjectHeader));
        }
    });
}

void CAsfTag::parseMetadataLibrary(CTagStream *reader, const uint8_t *body, size_t length, int64_t fileOffset)
{
    const uint32_t count = readLe16(body);
    size_t at = 2;
    for (uint32_t i = 0; i < count && length - at >= 12; ++i) {
        const size_t nameLength = readLe16(body + at + 4);
        const uint32_t type = readLe16(body + at + 6);
        const uint32_t dataLength = readLe32(body + at + 8);
        at += 12;
        // The name is checked first, so that the second subtraction cannot wrap.
        if (nameLength > length - at || dataLength > length - at - nameLength)
            return;
        const std::u16string name = decodeTagText(body + at, nameLength, TextSourceUtf16Le);
        at += nameLength;
        // A value outside the range is passed over without ending the loop, and the records after
        // it are still read.
        if (dataLength >= 1 && dataLength <= kMetadataValueLimit)
            readAttribute(reader, name, type, body + at, dataLength, fileOffset + int64_t(at));
        at += dataLength;
    }
}

// value and fileOffset name the same bytes, in memory and in the file; only the ID3 case needs the
// file. length must be at least 1, which the callers check.
void CAsfTag::readAttribute(CTagStream *reader, const std::u16string &name, uint32_t type, const uint8_t *value,
    size_t length, int64_t fileOffset)
{
    const AttributeName *entry = findName(name);
    if (!entry)
        return;
    if (entry->reading == Reading::Id3) {
        // An ID3v2 block kept as a value: read in place, its items taken over.
        if (!seekExact(reader, fileOffset))
            return;
        // The sub-stream is given nothing but the reader, so the seek has to come first.
        CTagSubStream block(reader);
        CId3v2Tag id3(&block);
        const CTagItemList &found = id3.itemList();
        for (int i = 0; i < found.count(); ++i) {
            const TagItem &item = found.at(i);
            m_items.add(TagFormatAsf, item.kind, item.isBinary, item.length, item.data.get());
        }
        return;
    }
    if (entry->reading == Reading::Described) {
        if (type == kStringType)
            addTextItem(TextSourceUtf16Le, m_described, TagFormatAsf, entry->kind, value, length);
        return;
    }
    // Any type but text is read as a little-endian number, from its first four bytes at most.
    const bool numeric = type != kStringType;
    // A number of fewer than four bytes reads as if padded with zeros.
    uint8_t padded[4] = {};
    std::memcpy(padded, value, std::min<size_t>(length, 4));
    const uint32_t number = readLe32(padded);
    switch (entry->kind) {
    case TagKindTrack:
        if (numeric) {
            // WM/Track counts from zero, so a stored 4 becomes track 5, while WM/TrackNumber is
            // taken as it is.
            addNumberItem(
                int(number) + (entry->reading == Reading::TrackFromZero ? 1 : 0), m_items, TagFormatAsf, TagKindTrack);
        } else if (entry->reading == Reading::TrackFromZero) {
            const std::u16string text = decodeTagText(value, length, TextSourceUtf16Le);
            int track = 0;
            size_t digits = 0;
            // Only leading digits count, so "4/12" gives 4 and then track 5. The bound stops at
            // nine significant digits, at most 999999999, which still fits an int after adding 1.
            for (; digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9' && track < 100000000; ++digits)
                track = track * 10 + (text[digits] - u'0');
            if (digits > 0)
                addNumberItem(track + 1, m_items, TagFormatAsf, TagKindTrack);
        } else {
            addTextItem(TextSourceUtf16Le, m_items, TagFormatAsf, TagKindTrack, value, length);
        }
        return;
    case TagKindGenre:
        if (numeric)
            addGenreItem(int(number), m_items, TagFormatAsf);
        else
            addTextItem(TextSourceUtf16Le, m_items, TagFormatAsf, TagKindGenre, value, length);
        return;
    case TagKindPicture: {
        // The picture type and the 32-bit data length take 5 bytes, and both must be there before
        // the length is read.
        if (length <= 4)
            return;
        const uint32_t dataLength = readLe32(value + 1);
        size_t at = 5;
        if (!skipWideString(value, length, at) || !skipWideString(value, length, at) || length - at < 2)
            return;
        // The stated length is cut to the bytes that remain after the two strings.
        addBinaryItem(
            TagFormatAsf, m_items, TagKindPicture, int(std::min<size_t>(dataLength, length - at)), value + at);
        return;
    }
    default:
        addTextItem(TextSourceUtf16Le, m_items, TagFormatAsf, entry->kind, value, length);
    }
}

// Works only on its arguments and reads the members without changing them, so a failure leaves the
// object and the file as they were. Objects outside the metadata are copied first, then come the
// fresh metadata objects and last the Header Extension.
bool CAsfTag::buildHeader(
    const std::vector<uint8_t> &old, std::vector<uint8_t> &out, uint32_t &count, int64_t &metadataSize) const
{
    // Copies the GUID, the size, the object count and two more bytes; size and count are
    // overwritten at the end.
    out.assign(old.begin(), old.begin() + 30);
    count = 0;
    metadataSize = 0;
    size_t fileProperties = 0;
    const uint8_t *extension = nullptr;
    size_t extensionSize = 0;
    const size_t walked
        = walkObjects(old, 30, old.size(), m_objectCount, [&](const uint8_t *object, size_t size, size_t) {
              if (isGuid(object, kHeaderExtension)) {
                  if (!extension && size >= kHeaderExtensionHead) {
                      extension = object;
                      extensionSize = size;
                  }
                  return;
              }
              if (isGuid(object, kContentDescription) || isGuid(object, kExtendedContent))
                  return;
              // The position in out is kept, not a pointer, since out may reallocate as it grows.
              // Zero can mean not found because out already holds 30 bytes.
              if (isGuid(object, kFileProperties) && size >= 48 && !fileProperties)
                  fileProperties = out.size();
              out.insert(out.end(), object, object + size);
              ++count;
          });
    // Also fails when objects remain beyond the stated count, since leaving them out would lose
    // them.
    if (walked != old.size()) {
        writeLog("Tag writer: the ASF header holds objects it cannot walk; it is left as it is");
        return false;
    }

    std::vector<LibraryRecord> library;
    const size_t metadataStart = out.size();
    count += appendContentDescription(m_items, out, library);
    count += appendExtendedContent(m_items, out, library);
    // Measured before the Header Extension is appended, since that also holds objects that are not
    // metadata; only its library size is added later.
    metadataSize = int64_t(out.size() - metadataStart);
    for (const LibraryRecord &record : library) {
        // Readers take texts up to this size; rather no save than a text they would not see.
        if (record.type == kStringType && record.value.size() > kMetadataValueLimit) {
            writeLog("Tag writer: a %s text of %zu bytes is too long for a WMA file; nothing is saved", record.name,
                record.value.size());
            return false;
        }
    }
    if (extension || !library.empty()) {
        const int64_t librarySize = appendHeaderExtension(out, extension, extensionSize, library);
        if (librarySize < 0)
            return false;
        metadataSize += librarySize;
        ++count;
    }

    // The file size field sits 40 bytes into the File Properties object. If the header grows from
    // 5000 to 5200 bytes, 200 is added; a negative difference works too, as unsigned addition
    // wraps around.
    const int64_t difference = int64_t(out.size()) - int64_t(old.size());
    storeLe64(&out[16], out.size());
    storeLe32(&out[24], count);
    if (fileProperties && difference != 0) {
        uint8_t *fileSize = &out[fileProperties + 40];
        storeLe64(fileSize, readLe64(fileSize) + uint64_t(difference));
    }
    return true;
}

// Returns 0 when saved, 1 when there was nothing to write or remove, and -1 on failure.
int CAsfTag::save()
{
    if (!m_stream)
        return -1;
    // Comes before the count is tested, so the list it leaves decides whether there is anything to
    // save. With no items but old metadata present, the save goes on and removes that metadata.
    m_items.prepareForSave(kCommonKinds);
    if (m_items.count() == 0 && m_metadataSize == 0)
        return 1;
    // The whole old header is read before anything is written, so a failed read changes nothing.
    std::vector<uint8_t> old(static_cast<size_t>(m_headerSize));
    if (m_headerSize < 30 || !seekExact(m_stream, 0) || !readExact(m_stream, old.data(), m_headerSize)
        || !isGuid(old.data(), kHeaderObject)) {
        writeLog("Tag writer: the ASF header could not be read");
        return -1;
    }
    std::vector<uint8_t> header;
    uint32_t count = 0;
    int64_t metadataSize = 0;
    if (!buildHeader(old, header, count, metadataSize))
        return -1;
    if (replaceStreamRegion(m_stream, 0, m_headerSize, header) != 0) {
        writeLog("Tag writer: the ASF header could not be rewritten");
        return -1;
    }
    // Brings the members in line with the new file, so that another save without a reload replaces
    // the right region.
    m_headerSize = int64_t(header.size());
    m_objectCount = count;
    m_metadataSize = metadataSize;
    return 0;
}
