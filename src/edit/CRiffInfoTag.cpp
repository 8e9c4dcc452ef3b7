#include "edit/CRiffInfoTag.h"

#include "app/base/Log.h"
#include "edit/TagBytes.h"
#include "edit/TagText.h"

#include <cctype>
#include <cstring>

namespace {

struct InfoId {
    AudioTagKind kind;
    const char *id; // the first row of a kind is the id written
};
const InfoId kIds[] = {
    { TagKindTitle, "INAM" },
    { TagKindTitle, "TITL" },
    { TagKindArtist, "IART" },
    { TagKindAlbum, "IPRD" },
    { TagKindGenre, "IGNR" },
    { TagKindGenre, "GENR" },
    { TagKindYear, "ICRD" },
    { TagKindYear, "YEAR" },
    { TagKindTrack, "IPRT" },
    { TagKindTrack, "ITRK" },
    { TagKindTrack, "TRCK" },
    { TagKindComment, "ICMT" },
    { TagKindComment, "COMM" },
    { TagKindComment, "CMNT" },
    { TagKindCopyright, "ICOP" },
};

constexpr uint32_t kValueLimit = 8388608;

bool isChunkId(const uint8_t *id)
{
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
    }
    return true;
}

// INFO texts are ANSI by tradition, but the code page holds few scripts. A value it cannot hold
// whole is stored as UTF-8, the form FFmpeg and the players built on it write and read, rather
// than with question marks in place of what the user typed.
std::string infoText(const std::u16string &value, const char *id)
{
    bool complete = false;
    const std::string ansi = encodeWideText(value, WideTextAnsi, &complete);
    if (complete)
        return ansi;
    writeLog("Tag writer: the WAV tag %s has characters outside Windows-1252 and is stored as UTF-8", id);
    return encodeWideText(value, WideTextUtf8);
}

// A value is read as UTF-8 when its bytes are well-formed UTF-8, as ANSI otherwise. ASCII reads
// the same either way; an ANSI text whose accents happen to form UTF-8 sequences is rare.
TextSource infoTextSource(const std::vector<uint8_t> &bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    return isValidUtf8(text.c_str()) ? TextSourceUtf8 : TextSourceAnsi;
}

} // namespace

CRiffInfoTag::CRiffInfoTag(CTagStream *stream)
    : CTagHandler(stream)
{
    m_status = reload();
}

int CRiffInfoTag::reload()
{
    m_items.clear();
    m_riffSize = 0;
    m_listOffset = m_listLength = 0;
    if (!m_stream)
        return -1;
    CTagBufferedReader reader(m_stream);
    uint8_t header[12];
    if (!seekExact(&reader, 0) || !readExact(&reader, header, 12) || std::memcmp(header, "RIFF", 4) != 0
        || std::memcmp(header + 8, "WAVE", 4) != 0 || readLe32(header + 4) <= 11)
        return -1;
    m_riffSize = readLe32(header + 4);
    if (findInfoList(&reader) && m_listLength >= 20)
        parseInfoList(&reader);
    return 0;
}

bool CRiffInfoTag::findInfoList(CTagStream *reader)
{
    const int64_t riffEnd = 8 + int64_t(m_riffSize);
    for (int64_t at = 12; at + 8 <= riffEnd;) {
        uint8_t chunk[12];
        if (!seekExact(reader, at) || !readExact(reader, chunk, 8))
            return false;
        const int64_t size = readLe32(chunk + 4);
        if (at + 8 + size > riffEnd)
            return false;
        if (std::memcmp(chunk, "LIST", 4) == 0 && size > 3) {
            if (!readExact(reader, chunk + 8, 4))
                return false;
            if (std::memcmp(chunk + 8, "INFO", 4) == 0) {
                m_listOffset = at;
                m_listLength = size + 8;
                return true;
            }
        }
        int64_t next = at + 8 + size;
        // Chunks of odd size are followed by a pad byte; a writer that left it out is recognised
        // by a valid chunk id right behind the data.
        uint8_t id[4];
        if ((size & 1) && next + 1 + 8 <= riffEnd && seekExact(reader, next + 1) && readExact(reader, id, 4)
            && isChunkId(id))
            ++next;
        at = next;
    }
    return false;
}

void CRiffInfoTag::parseInfoList(CTagStream *reader)
{
    const int64_t listEnd = m_listOffset + m_listLength;
    for (int64_t at = m_listOffset + 12; at + 8 <= listEnd;) {
        uint8_t header[8];
        if (!seekExact(reader, at) || !readExact(reader, header, 8))
            return;
        const uint32_t size = readLe32(header + 4);
        if (at + 8 + int64_t(size) > listEnd)
            return;
        for (const InfoId &entry : kIds) {
            if (std::memcmp(header, entry.id, 4) != 0 || size < 1 || size > kValueLimit)
                continue;
            std::vector<uint8_t> text(size);
            if (!readExact(reader, text.data(), size))
                return;
            addTextItem(infoTextSource(text), m_items, TagFormatRiffInfo, entry.kind, text.data(), size);
            break;
        }
        at += 8 + int64_t(size) + (size & 1);
    }
}

std::vector<uint8_t> CRiffInfoTag::buildList() const
{
    std::vector<uint8_t> list = { 'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O' };
    for (int i = 0; i < m_items.count(); ++i) {
        const TagItem &item = m_items.at(i);
        const InfoId *id = nullptr;
        for (const InfoId &entry : kIds) {
            if (!id && entry.kind == item.kind)
                id = &entry;
        }
        const std::string text = infoText(item.text(), id ? id->id : "");
        if (!id || text.empty())
            continue;
        const uint32_t size = uint32_t(text.size() + 1 + ((text.size() + 1) & 1));
        appendBytes(list, id->id, 4);
        appendLe32(list, size);
        appendBytes(list, text.data(), text.size());
        list.insert(list.end(), size - text.size(), 0); // the NUL, and a pad byte where needed
    }
    storeLe32(&list[4], uint32_t(list.size() - 8));
    return list;
}

int CRiffInfoTag::writeList(const std::vector<uint8_t> &list)
{
    int64_t position = m_listOffset;
    std::vector<uint8_t> region = list;
    if (m_listLength == 0) {
        // A new list goes at the end of the RIFF chunk, in front of anything appended behind it,
        // and on an even offset.
        const int64_t fileSize = m_stream->size();
        if (fileSize < 0)
            return -1;
        position = std::min<int64_t>(8 + int64_t(m_riffSize), fileSize);
        if (position & 1)
            region.insert(region.begin(), 0);
    }
    const int64_t riffSize = int64_t(m_riffSize) + int64_t(region.size()) - m_listLength;
    if (riffSize > int64_t(UINT32_MAX)) {
        writeLog("Tag writer: the WAV file would grow beyond 4 GB");
        return -1;
    }
    uint8_t sizeField[4];
    storeLe32(sizeField, uint32_t(riffSize));
    const bool ok = resizeStreamRegion(int64_t(region.size()), m_stream, position, m_listLength) == 0
        && seekExact(m_stream, position) && writeExact(m_stream, region.data(), int64_t(region.size()))
        && seekExact(m_stream, 4) && writeExact(m_stream, sizeField, 4);
    if (finishStreamRewrite(m_stream, ok ? 0 : -1) != 0)
        return -1;
    m_riffSize = uint32_t(riffSize);
    m_listOffset = list.empty() ? 0 : position + int64_t(region.size() - list.size());
    m_listLength = int64_t(list.size());
    return 0;
}

int CRiffInfoTag::save()
{
    if (!m_stream)
        return -1;
    m_items.prepareForSave(kRiffInfoKinds);
    if (m_items.count() == 0)
        return m_listLength == 0 ? 1 : writeList({});
    return writeList(buildList());
}
