/*
 * Reads the comments and pictures of a FLAC file into the item list and writes them back by
 * rebuilding the metadata area. reload finds the marker, walks the chain of blocks and records
 * where the area lies and how long it is. save depends on these positions: it reads the old area,
 * lets buildMetadata compose a new one and replaces that region of the stream. The audio frames
 * behind it are not interpreted.
 */
#include "edit/CFlacTag.h"

#include "app/base/Log.h"
#include "edit/CId3v2Tag.h"
#include "edit/TagBytes.h"
#include "edit/VorbisComment.h"

#include <cstring>

namespace {

enum BlockType { BlockStreamInfo = 0, BlockVorbisComment = 4, BlockPicture = 6 };

constexpr int64_t kMarkerWindow = 4096;
constexpr uint32_t kLastBlock = 0x80;
// The largest length that the 24-bit field of a block header can hold.
constexpr uint32_t kBlockLimit = 0xFFFFFF;
constexpr uint32_t kPictureLimit = 8388608;
constexpr int kRememberedBlocks = 10;
// Bounds the memory that save allocates for the old metadata area.
constexpr int64_t kMetadataLimit = 256 * 1024 * 1024;

// Only the place of a block is noted in the first pass; its body is read once the whole chain has
// proved valid.
struct Block {
    int type;
    int64_t offset; // of the body
    uint32_t length;
};

bool validStreamInfo(const uint8_t *body)
{
    // The rate takes 20 bits and the sample size, stored less one, the 5 bits behind the channel
    // count. Bytes 10 to 13 of 0A C4 42 F0 give 0xAC44 = 44100 Hz and 15 + 1 = 16 bits.
    const uint32_t sampleRate = readBe24(body + 10) >> 4;
    const uint32_t bitsPerSample = ((body[12] & 1u) << 4 | body[13] >> 4) + 1;
    return sampleRate >= 1 && sampleRate <= 655350 && bitsPerSample > 3;
}

// One byte of type and last-block flag, then a 24-bit length.
void appendBlockHeader(std::vector<uint8_t> &out, int type, size_t length)
{
    // The last-block flag stays clear here; buildMetadata sets it once it knows which block ends
    // the area.
    appendBe32(out, uint32_t(type) << 24 | (uint32_t(length) & 0xFFFFFF));
}

} // namespace

CFlacTag::CFlacTag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

int64_t CFlacTag::findMarker(CTagStream *reader)
{
    const int64_t start = std::max<int64_t>(0, skipId3v2Block(reader));
    for (int64_t b = 0; b <= kMarkerWindow;) {
        uint8_t bytes[12];
        if (!seekExact(reader, start + b) || !readExact(reader, bytes, 4))
            return -1;
        if (bytes[0] == 0) { // zero padding in front of the stream
            // Moves past the zeros just read: 00 00 'f' 'L' advances by 2, and the next round
            // reads "fLaC". Other bytes that form no marker end the search at once.
            b += 1 + (bytes[1] == 0) + (bytes[2] == 0) + (bytes[3] == 0);
            continue;
        }
        if (std::memcmp(bytes, "fLaC", 4) == 0)
            return start + b;
        // Here the marker sits behind an 8-byte prefix, so the offset returned is that of the
        // inner "fLaC", from which the blocks are counted.
        if (std::memcmp(bytes, "FLAC", 4) == 0 && readExact(reader, bytes + 4, 8) && bytes[4] == 1
            && std::memcmp(bytes + 8, "fLaC", 4) == 0)
            return start + b + 8;
        return -1;
    }
    return -1;
}

int CFlacTag::reload()
{
    m_items.clear();
    // Reset before parsing, so that a failed reload leaves no old positions for save to write to.
    m_markerOffset = m_commentSize = m_metadataLength = 0;
    if (!m_stream)
        return -1;
    CTagBufferedReader reader(m_stream);
    const int64_t marker = findMarker(&reader);
    if (marker < 0)
        return -1;
    std::vector<Block> blocks;
    bool streamInfo = false;
    int comments = 0;
    int pictures = 0;
    int64_t commentSize = 0;
    int64_t at = marker + 4;
    // Without a last-block flag the walk ends in a failed read, which refuses the file.
    for (bool last = false; !last;) {
        uint8_t header[4];
        if (!seekExact(&reader, at) || !readExact(&reader, header, 4))
            return -1;
        last = header[0] & kLastBlock;
        const int type = header[0] & 0x7F;
        const uint32_t length = readBe24(header + 1);
        if (type == BlockStreamInfo) {
            uint8_t body[34];
            if (length < 34 || !readExact(&reader, body, 34) || !validStreamInfo(body))
                return -1;
            streamInfo = true;
        } else if (type == BlockVorbisComment || type == BlockPicture) {
            int &seen = type == BlockVorbisComment ? comments : pictures;
            if (seen++ < kRememberedBlocks)
                blocks.push_back({ type, at + 4, length });
            commentSize += int64_t(length) + 4;
        }
        at += 4 + int64_t(length);
    }
    if (!streamInfo)
        return -1;
    m_markerOffset = marker;
    m_commentSize = commentSize;
    // Marker and block headers are included: a lone STREAMINFO of 34 bytes gives 4 + 4 + 34 = 42.
    m_metadataLength = at - marker;
    for (const Block &block : blocks) {
        if (block.type == BlockPicture && (block.length < 8 || block.length > kPictureLimit))
            continue;
        std::vector<uint8_t> body(block.length);
        if (!seekExact(&reader, block.offset) || !readExact(&reader, body.data(), block.length))
            continue;
        if (block.type == BlockVorbisComment)
            parseVorbisComments(body.data(), body.size(), TagFormatFlac, m_items, nullptr);
        else
            addFlacPictureItem(body.data(), body.size(), m_items, TagFormatFlac);
    }
    return 0;
}

bool CFlacTag::buildMetadata(const std::vector<uint8_t> &old, std::vector<uint8_t> &out) const
{
    // Needs at least the 4 marker bytes in old, which save ensures through m_metadataLength.
    out.assign(old.begin(), old.begin() + 4);
    std::string vendor;
    bool haveVendor = false;
    for (size_t at = 4; at < old.size();) {
        const size_t length = old.size() - at >= 4 ? readBe24(&old[at + 1]) : 0;
        // The bytes were read anew from the stream, so the lengths are checked again before a
        // block is copied.
        if (old.size() - at < 4 || length > old.size() - at - 4) {
            writeLog("Tag writer: the FLAC metadata changed since it was read");
            return false;
        }
        const int type = old[at] & 0x7F;
        const uint8_t *body = &old[at + 4];
        if (type == BlockVorbisComment && !haveVendor && length >= 4) {
            // The vendor string of the first usable comment block is carried over. Its stated
            // length is cut to what the block holds: 32 stated in a block of 20 bytes gives 16.
            vendor.assign(reinterpret_cast<const char *>(body + 4), std::min<size_t>(readLe32(body), length - 4));
            haveVendor = true;
        } else if (type != BlockVorbisComment && type != BlockPicture) {
            appendBlockHeader(out, type, length);
            appendBytes(out, body, length);
        }
        at += 4 + length;
    }
    const std::vector<uint8_t> comments = buildVorbisCommentBody(m_items, vendor, TagFormatFlac);
    if (comments.size() > kBlockLimit) {
        writeLog("Tag writer: the FLAC comments would be too large (%zu bytes)", comments.size());
        return false;
    }
    // An index and not a pointer, because out may reallocate while it grows. A comment block is
    // written in every case, so there is always a header to flag as the last.
    size_t lastHeader = out.size();
    appendBlockHeader(out, BlockVorbisComment, comments.size());
    out.insert(out.end(), comments.begin(), comments.end());
    for (int i = 0; i < m_items.count(); ++i) {
        const TagItem &item = m_items.at(i);
        if (item.kind != TagKindPicture)
            continue;
        const std::vector<uint8_t> picture = buildFlacPicture(item.data.get(), size_t(item.length));
        if (picture.size() > kBlockLimit) {
            writeLog("Tag writer: a cover of %d bytes does not fit into a FLAC block", item.length);
            return false;
        }
        lastHeader = out.size();
        appendBlockHeader(out, BlockPicture, picture.size());
        out.insert(out.end(), picture.begin(), picture.end());
    }
    out[lastHeader] |= kLastBlock;
    return true;
}

int CFlacTag::save()
{
    if (!m_stream)
        return -1;
    m_items.prepareForSave(kCommonKinds);
    // With no items but old tag blocks present the work goes on, since those blocks have to be
    // removed.
    if (m_items.count() == 0 && m_commentSize == 0)
        return 1;
    if (m_metadataLength < 4 || m_metadataLength > kMetadataLimit)
        return -1;
    // Every old block is read before anything is written, so a failed read changes nothing.
    std::vector<uint8_t> old(static_cast<size_t>(m_metadataLength));
    std::vector<uint8_t> metadata;
    if (!seekExact(m_stream, m_markerOffset) || !readExact(m_stream, old.data(), m_metadataLength)) {
        writeLog("Tag writer: the FLAC metadata could not be read");
        return -1;
    }
    if (!buildMetadata(old, metadata))
        return -1;
    if (replaceStreamRegion(m_stream, m_markerOffset, m_metadataLength, metadata) != 0)
        return -1;
    m_metadataLength = int64_t(metadata.size());
    // The other blocks keep their size: of 1000 old bytes with 200 for tags, 800 remain, so a new
    // area of 1300 has 500 for tags.
    m_commentSize = m_metadataLength - (int64_t(old.size()) - m_commentSize);
    return 0;
}
