#include "edit/COggVorbisTag.h"

#include "app/base/Log.h"
#include "edit/CId3v2Tag.h"
#include "edit/TagBytes.h"
#include "edit/VorbisComment.h"

#include <ogg/ogg.h>

#include <cstring>
#include <memory>

namespace {

constexpr int64_t kCaptureWindow = 4096;
constexpr int kFeedBlock = 65536;
constexpr size_t kVendorLimit = 60;
constexpr int kMaxSegments = 255;
constexpr int64_t kRegionLimit = 256 * 1024 * 1024;
constexpr uint8_t kContinued = 1;
constexpr uint8_t kFirstPage = 2;
constexpr uint8_t kLastPage = 4;
constexpr int64_t kNoPacketEnds = -1; // granule position of a page on which no packet ends

// Pages of the file in order, from libogg's sync state, with their file offsets.
class OggPageReader {
public:
    OggPageReader(CTagStream *stream, int64_t position)
        : m_stream(stream)
        , m_position(position)
    {
        ogg_sync_init(&m_sync);
    }
    ~OggPageReader() { ogg_sync_clear(&m_sync); }
    OggPageReader(const OggPageReader &) = delete;
    OggPageReader &operator=(const OggPageReader &) = delete;

    // The next page and its offset: 1, 0 at the end of the file, -1 on a read error.
    int next(ogg_page *page, int64_t *offset)
    {
        for (;;) {
            const long n = ogg_sync_pageseek(&m_sync, page);
            if (n > 0) {
                *offset = m_position;
                m_position += n;
                return 1;
            }
            if (n < 0) { // bytes that are not a page
                m_position -= n;
                continue;
            }
            char *buffer = ogg_sync_buffer(&m_sync, kFeedBlock);
            const int done = buffer ? m_stream->read(buffer, kFeedBlock) : -1;
            if (done <= 0)
                return done;
            ogg_sync_wrote(&m_sync, done);
        }
    }

private:
    CTagStream *m_stream;
    int64_t m_position;
    ogg_sync_state m_sync;
};

class OggStream {
public:
    explicit OggStream(uint32_t serial) { ogg_stream_init(&state, int(serial)); }
    ~OggStream() { ogg_stream_clear(&state); }
    OggStream(const OggStream &) = delete;
    OggStream &operator=(const OggStream &) = delete;
    ogg_stream_state state;
};

bool startsWith(const uint8_t *bytes, long length, const char *magic, size_t magicLength)
{
    return length >= long(magicLength) && std::memcmp(bytes, magic, magicLength) == 0;
}

// The lacing index at which the packet after the one ending at index `after` ends.
int nextPacketEnd(const ogg_page &page, int after)
{
    const int segments = page.header[26];
    for (int i = after + 1; i < segments; ++i) {
        if (page.header[27 + i] < 255)
            return i;
    }
    return segments - 1;
}

// One page as read from the file.
struct Page {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;

    uint8_t flags() const { return bytes[5]; }
    int64_t granule() const { return int64_t(readLe64(&bytes[6])); }
    uint32_t serial() const { return readLe32(&bytes[14]); }
    uint32_t sequence() const { return readLe32(&bytes[18]); }
    int segments() const { return bytes[26]; }
    const uint8_t *body() const { return &bytes[27 + size_t(segments())]; }
};

// A packet or packet part on a page: complete when it ends on the page, continuation when it
// began on an earlier page.
struct Run {
    size_t offset; // in the page body
    size_t length;
    bool complete;
    bool continuation;
};

std::vector<Run> pageRuns(const Page &page)
{
    std::vector<Run> runs;
    size_t offset = 0;
    size_t length = 0;
    for (int i = 0; i < page.segments(); ++i) {
        const uint8_t lacing = page.bytes[27 + size_t(i)];
        length += lacing;
        if (lacing < 255) {
            runs.push_back({ offset, length, true, runs.empty() && (page.flags() & kContinued) });
            offset += length;
            length = 0;
        }
    }
    if (page.segments() > 0 && page.bytes[26 + size_t(page.segments())] == 255)
        runs.push_back({ offset, length, false, runs.empty() && (page.flags() & kContinued) });
    return runs;
}

int lacingCount(size_t length, bool complete)
{
    return int(length / 255) + (complete ? 1 : 0);
}

void appendLacing(std::vector<uint8_t> &lacing, size_t length, bool complete)
{
    lacing.insert(lacing.end(), length / 255, 255);
    if (complete)
        lacing.push_back(uint8_t(length % 255));
}

struct PageHead {
    uint8_t flags;
    int64_t granule;
    uint32_t serial;
    uint32_t sequence;
};

// Appends one page with its checksum.
void appendPage(std::vector<uint8_t> &out, const PageHead &head, const std::vector<uint8_t> &lacing,
    const uint8_t *body, size_t bodyLength)
{
    std::vector<uint8_t> header;
    appendBytes(header, "OggS", 4);
    header.push_back(0);
    header.push_back(head.flags);
    appendLe64(header, uint64_t(head.granule));
    appendLe32(header, head.serial);
    appendLe32(header, head.sequence);
    appendLe32(header, 0);
    header.push_back(uint8_t(lacing.size()));
    header.insert(header.end(), lacing.begin(), lacing.end());
    std::vector<uint8_t> bodyCopy(body, body + bodyLength);
    ogg_page page;
    page.header = header.data();
    page.header_len = long(header.size());
    page.body = bodyCopy.data();
    page.body_len = long(bodyCopy.size());
    ogg_page_checksum_set(&page);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), bodyCopy.begin(), bodyCopy.end());
}

// A page holding the given runs of another page, in order.
void appendRunsPage(std::vector<uint8_t> &out, const PageHead &head, const Page &from, const std::vector<Run> &runs)
{
    std::vector<uint8_t> lacing;
    std::vector<uint8_t> body;
    for (const Run &run : runs) {
        appendLacing(lacing, run.length, run.complete);
        appendBytes(body, from.body() + run.offset, run.length);
    }
    appendPage(out, head, lacing, body.data(), body.size());
}

// The pages of one whole packet: full pages of 255 segments and a last page with the rest (a
// single lacing value 0 when the packet fills its pages exactly). Only the last page ends the
// packet and carries the granule position; the pages after the first continue it. Returns
// the offset of the last page within what was appended.
size_t appendPacketPages(std::vector<uint8_t> &out, const std::vector<uint8_t> &packet, PageHead head, bool lastPage)
{
    const size_t start = out.size();
    const int64_t granule = head.granule;
    const uint8_t flags = head.flags;
    size_t at = 0;
    size_t lastOffset = 0;
    for (bool first = true;; first = false) {
        const size_t rest = packet.size() - at;
        const bool ends = rest < size_t(kMaxSegments) * 255;
        const size_t chunk = ends ? rest : size_t(kMaxSegments) * 255;
        std::vector<uint8_t> lacing;
        appendLacing(lacing, chunk, ends);
        head.flags = uint8_t((first ? flags : kContinued) | (ends && lastPage ? kLastPage : 0));
        head.granule = ends ? granule : kNoPacketEnds;
        lastOffset = out.size() - start;
        appendPage(out, head, lacing, packet.data() + at, chunk);
        ++head.sequence;
        at += chunk;
        if (ends)
            return lastOffset;
    }
}

int packetPageCount(size_t length)
{
    return int(length / (size_t(kMaxSegments) * 255)) + 1;
}

// Reads the page at offset; false when there is none.
bool readPage(CTagStream *stream, int64_t offset, Page &page)
{
    page.offset = offset;
    page.bytes.resize(27);
    if (!seekExact(stream, offset) || !readExact(stream, page.bytes.data(), 27)
        || std::memcmp(page.bytes.data(), "OggS", 4) != 0)
        return false;
    page.bytes.resize(27 + size_t(page.segments()));
    if (!readExact(stream, &page.bytes[27], page.segments()))
        return false;
    size_t body = 0;
    for (int i = 0; i < page.segments(); ++i)
        body += page.bytes[27 + size_t(i)];
    page.bytes.resize(page.bytes.size() + body);
    return readExact(stream, &page.bytes[27 + size_t(page.segments())], int64_t(body));
}

} // namespace

// Vorbis and Opus streams keep their comments alike: the second packet holds a Vorbis comment
// body behind the codec's own magic. Only Vorbis ends it with a framing byte.
const COggVorbisTag::Codec COggVorbisTag::kVorbis = { "\x01vorbis", "\x03vorbis", 7, true };
const COggVorbisTag::Codec COggVorbisTag::kOpus = { "OpusHead", "OpusTags", 8, false };

const COggVorbisTag::Codec *COggVorbisTag::codecOfHeader(const uint8_t *bytes, long length)
{
    for (const Codec *codec : { &kVorbis, &kOpus }) {
        if (startsWith(bytes, length, codec->identification, codec->magicLength))
            return codec;
    }
    return nullptr;
}

bool COggVorbisTag::isCommentPacket(const uint8_t *bytes, long length) const
{
    return startsWith(bytes, length, m_codec->comment, m_codec->magicLength);
}

COggVorbisTag::COggVorbisTag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

int COggVorbisTag::reload()
{
    m_items.clear();
    m_vendor.clear();
    m_serial = m_idSequence = 0;
    m_commentStart = m_commentEnd = m_commentLength = 0;
    m_packetIndex = 0;
    m_codec = &kVorbis;
    if (!m_stream)
        return -1;
    CTagBufferedReader reader(m_stream);
    const int64_t start = std::max<int64_t>(0, skipId3v2Block(&reader));
    std::vector<uint8_t> window(size_t(kCaptureWindow + 3));
    if (!seekExact(&reader, start))
        return -1;
    const int got = reader.read(window.data(), int(window.size()));
    int64_t capture = -1;
    for (int i = 0; i + 4 <= got && capture < 0; ++i) {
        if (std::memcmp(&window[size_t(i)], "OggS", 4) == 0)
            capture = start + i;
    }
    if (capture < 0 || !seekExact(&reader, capture))
        return -1;

    OggPageReader pages(&reader, capture);
    std::unique_ptr<OggStream> stream;
    ogg_page page;
    int64_t offset = 0;
    int64_t nextPacketStart = -1; // the page on which the next packet begins; -1: the next page
    int rc;
    while ((rc = pages.next(&page, &offset)) == 1) {
        if (!stream) {
            if (!ogg_page_bos(&page))
                return -1;
            const Codec *codec = codecOfHeader(page.body, page.body_len);
            if (page.body_len > 6 && !codec)
                continue; // the first page of another logical stream
            m_serial = uint32_t(ogg_page_serialno(&page));
            stream = std::make_unique<OggStream>(m_serial);
            ogg_packet packet;
            if (!codec || ogg_stream_pagein(&stream->state, &page) != 0
                || ogg_stream_packetout(&stream->state, &packet) != 1
                || codecOfHeader(packet.packet, packet.bytes) != codec)
                return -1;
            m_codec = codec;
            m_idSequence = uint32_t(ogg_page_pageno(&page));
            m_commentStart = m_commentEnd = offset + page.header_len + page.body_len;
            continue;
        }
        if (uint32_t(ogg_page_serialno(&page)) != m_serial)
            continue;
        if (ogg_stream_pagein(&stream->state, &page) != 0)
            return -1;
        if (nextPacketStart < 0)
            nextPacketStart = offset;
        int counter = 0;
        int endIndex = -1;
        ogg_packet packet;
        while ((rc = ogg_stream_packetout(&stream->state, &packet)) != 0) {
            if (rc < 0) {
                writeLog("Tag writer: the Ogg stream misses pages in front of its comment header");
                return -1;
            }
            endIndex = nextPacketEnd(page, endIndex);
            const int64_t packetStart = nextPacketStart;
            nextPacketStart = endIndex + 1 < page.header[26] ? offset : -1;
            if (isCommentPacket(packet.packet, packet.bytes)) {
                const size_t magic = m_codec->magicLength;
                parseVorbisComments(
                    packet.packet + magic, size_t(packet.bytes) - magic, TagFormatOggVorbis, m_items, &m_vendor);
                if (m_vendor.size() > kVendorLimit)
                    m_vendor.resize(kVendorLimit);
                m_commentStart = packetStart;
                m_commentEnd = offset;
                m_packetIndex = counter;
                m_commentLength = packet.bytes;
                return 0;
            }
            ++counter;
            if (packet.packetno > 2)
                return 0;
        }
    }
    return rc < 0 || !stream ? -1 : 0;
}

std::vector<uint8_t> COggVorbisTag::buildCommentPacket() const
{
    std::vector<uint8_t> packet;
    appendBytes(packet, m_codec->comment, m_codec->magicLength);
    const std::vector<uint8_t> body = buildVorbisCommentBody(m_items, m_vendor, TagFormatOggVorbis);
    packet.insert(packet.end(), body.begin(), body.end());
    if (m_codec->framingBit)
        packet.push_back(1);
    return packet;
}

int COggVorbisTag::save()
{
    if (!m_stream)
        return -1;
    m_items.prepareForSave(kCommonKinds);
    if (m_items.count() == 0 && m_commentLength == 0)
        return 1;
    const std::vector<uint8_t> packet = buildCommentPacket();
    std::vector<uint8_t> region; // the new bytes of [m_commentStart, m_commentStart + oldLength)
    int64_t oldLength = 0;
    int32_t pageDelta = 0;
    int64_t commentOffset = 0; // of the first comment page within region
    size_t lastCommentPage = 0; // offset of the last comment page within region
    int packetIndex = 0;

    if (m_commentLength == 0) {
        // No comment header yet: its pages go right behind the identification page.
        lastCommentPage = appendPacketPages(region, packet, { 0, 0, m_serial, m_idSequence + 1 }, false);
        pageDelta = packetPageCount(packet.size());
    } else {
        // Every page that carries the comment is read and checked before anything is written.
        std::vector<Page> old;
        for (int64_t at = m_commentStart;;) {
            Page page;
            if (at > m_commentEnd || at - m_commentStart > kRegionLimit || !readPage(m_stream, at, page)) {
                writeLog("Tag writer: the Ogg comment pages could not be read");
                return -1;
            }
            old.push_back(std::move(page));
            if (at == m_commentEnd)
                break;
            at += int64_t(old.back().bytes.size());
        }
        oldLength = old.back().offset + int64_t(old.back().bytes.size()) - m_commentStart;

        const Page &first = old.front();
        const Page &last = old.back();
        const std::vector<Run> firstRuns = pageRuns(first);
        const std::vector<Run> lastRuns = pageRuns(last);
        const bool onePage = old.size() == 1;
        // The comment: on one page the run at the packet index, else the unfinished last run of
        // the first page, continued by the pages of the stream up to the last one.
        const size_t commentRun = onePage ? size_t(m_packetIndex) : firstRuns.size() - 1;
        size_t length = 0;
        bool consistent = first.serial() == m_serial && last.serial() == m_serial && commentRun < firstRuns.size()
            && !firstRuns[commentRun].continuation && firstRuns[commentRun].complete == onePage
            && isCommentPacket(first.body() + firstRuns[commentRun].offset, long(firstRuns[commentRun].length));
        if (consistent)
            length = firstRuns[commentRun].length;
        int oldStreamPages = 1;
        for (size_t i = 1; consistent && i < old.size(); ++i) {
            if (old[i].serial() != m_serial)
                continue;
            const std::vector<Run> runs = i + 1 == old.size() ? lastRuns : pageRuns(old[i]);
            const bool tail = i + 1 == old.size();
            consistent
                = !runs.empty() && runs[0].continuation && runs[0].complete == tail && (tail || runs.size() == 1);
            length += consistent ? runs[0].length : 0;
            ++oldStreamPages;
        }
        if (!consistent || int64_t(length) != m_commentLength) {
            writeLog("Tag writer: the Ogg comment pages changed since they were read");
            return -1;
        }

        const std::vector<Run> front(firstRuns.begin(), firstRuns.begin() + long(commentRun));
        const std::vector<Run> back(lastRuns.begin() + long(onePage ? commentRun + 1 : 1), lastRuns.end());
        int segments = lacingCount(packet.size(), true);
        for (const std::vector<Run> *runs : { &front, &back }) {
            for (const Run &run : *runs)
                segments += lacingCount(run.length, run.complete);
        }
        if (onePage && segments <= kMaxSegments) {
            // Everything still fits on the page: it keeps its number, flags and granule position.
            std::vector<uint8_t> lacing;
            std::vector<uint8_t> body;
            for (const Run &run : front) {
                appendLacing(lacing, run.length, run.complete);
                appendBytes(body, first.body() + run.offset, run.length);
            }
            appendLacing(lacing, packet.size(), true);
            appendBytes(body, packet.data(), packet.size());
            for (const Run &run : back) {
                appendLacing(lacing, run.length, run.complete);
                appendBytes(body, first.body() + run.offset, run.length);
            }
            appendPage(region, { first.flags(), first.granule(), m_serial, first.sequence() }, lacing, body.data(),
                body.size());
            packetIndex = m_packetIndex;
        } else {
            // The packets in front keep a page of their own, pages of other streams follow
            // unchanged, then the comment pages, then a page with the packets behind it.
            uint32_t sequence = first.sequence();
            int newStreamPages = 0;
            if (!front.empty()) {
                const int64_t granule = onePage && !back.empty() ? 0 : first.granule();
                appendRunsPage(
                    region, { uint8_t(first.flags() & ~kLastPage), granule, m_serial, sequence++ }, first, front);
                ++newStreamPages;
            }
            for (size_t i = 1; i + 1 < old.size(); ++i) {
                if (old[i].serial() != m_serial)
                    region.insert(region.end(), old[i].bytes.begin(), old[i].bytes.end());
            }
            commentOffset = int64_t(region.size());
            const uint8_t lastFlag = back.empty() ? (last.flags() & kLastPage) : 0;
            const int64_t granule = back.empty() ? last.granule() : 0;
            lastCommentPage = appendPacketPages(region, packet, { 0, granule, m_serial, sequence }, lastFlag != 0);
            sequence += uint32_t(packetPageCount(packet.size()));
            newStreamPages += packetPageCount(packet.size());
            if (!back.empty()) {
                appendRunsPage(
                    region, { uint8_t(last.flags() & kLastPage), last.granule(), m_serial, sequence }, last, back);
                ++newStreamPages;
            }
            pageDelta = newStreamPages - oldStreamPages;
        }
    }

    const int64_t newLength = int64_t(region.size());
    const bool ok = resizeStreamRegion(newLength, m_stream, m_commentStart, oldLength) == 0
        && seekExact(m_stream, m_commentStart) && writeExact(m_stream, region.data(), newLength)
        && renumberOggPages(m_stream, m_commentStart + newLength, m_serial, pageDelta) == 0;
    if (finishStreamRewrite(m_stream, ok ? 0 : -1) != 0) {
        writeLog("Tag writer: the Ogg comment pages could not be rewritten");
        return -1;
    }
    m_commentEnd = m_commentStart + commentOffset + int64_t(lastCommentPage);
    m_commentStart += commentOffset;
    m_packetIndex = packetIndex;
    m_commentLength = int64_t(packet.size());
    return 0;
}
