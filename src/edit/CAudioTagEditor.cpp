/*
 * Recognises an audio file by its content, with the extension only as a first guess, and edits its
 * tags through one handler per tag family. open creates a file stream and passes it to attach,
 * which tries types through takeType until one fits. Adding or clearing values changes a handler's
 * item list in memory and marks its slot in m_dirty; save then writes the marked slots into a
 * single pending rewrite. Until a type has been taken, the editing calls and save return -1. close
 * drops changes that were not saved.
 */
#include "edit/CAudioTagEditor.h"

#include "app/base/Log.h"
#include "edit/CApeTag.h"
#include "edit/CAsfTag.h"
#include "edit/CFlacTag.h"
#include "edit/CId3v1Tag.h"
#include "edit/CId3v2Tag.h"
#include "edit/CMp4Tag.h"
#include "edit/COggVorbisTag.h"
#include "edit/CRiffInfoTag.h"
#include "edit/TagBytes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <strings.h>

namespace {

// The index is the AudioFileType value, here and in kMainSlot, so both tables must keep the order
// of that enum.
const char *const kExtensions[] = { "wav", "wma", "mp3", "aac", "m4a", "ogg", "ape", "flac" };
// The handler slot of each file type's own family.
const int kMainSlot[] = { TagFormatRiffInfo, TagFormatAsf, TagFormatApe, TagFormatApe, TagFormatMp4, TagFormatOggVorbis,
    TagFormatApe, TagFormatFlac };
// Indexed by handler slot, so the order must follow the TagFormat values.
const char *const kFamilyNames[] = { "ID3v1", "ID3v2", "RIFF INFO", "ASF", "MP4", "Vorbis comment", "APEv2", "FLAC" };
// The types tried when the extension's type does not fit the content.
const int kProbeOrder[] = { AudioFileWav, AudioFileWma, AudioFileM4a, AudioFileOgg, AudioFileApe, AudioFileFlac,
    AudioFileMp3, AudioFileAac };
// Tags at the end of the file first, the tag at its start last: its size change moves the rest.
const int kSaveOrder[] = { TagFormatId3v1, TagFormatApe, TagFormatRiffInfo, TagFormatAsf, TagFormatMp4,
    TagFormatOggVorbis, TagFormatFlac, TagFormatId3v2 };

// The windows count the start offsets tried behind an ID3v2 block, not the bytes read: 1450 allows
// offsets 0 to 1449, and the frames checked from there may lie further on.
constexpr int64_t kMpegWindow = 1450;
constexpr int64_t kAdtsWindow = 1552;
constexpr int64_t kApeWindow = 4096;

// What two frame headers of one stream share.
struct FrameInfo {
    int version = 0;
    int sampleRate = 0;
    int channels = 0;
    int samplesPerFrame = 0;
    int length = 0;

    // The length is left out, because padding and a changing bitrate make it differ between frames
    // of one stream.
    bool sameStream(const FrameInfo &other) const
    {
        return version == other.version && sampleRate == other.sampleRate && channels == other.channels
            && samplesPerFrame == other.samplesPerFrame;
    }
};

// An MPEG audio frame header (MPEG-1, MPEG-2 and MPEG 2.5, layers I to III).
bool parseMpegHeader(const uint8_t *h, FrameInfo &info)
{
    // In kbit/s, by MPEG-1 or later, then layer, then bitrate index. Index 15 has no column and
    // must be refused before the lookup.
    static const int kBitrates[2][3][15] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
            { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
            { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
            { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
            { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
    };
    // Indexed by the raw version bits. The reserved row 1 holds zeros, which would become a
    // division by zero if the check below let it through.
    static const int kSampleRates[4][3]
        = { { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int version = (h[1] >> 3) & 3; // 0 MPEG 2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (h[1] >> 1) & 3; // 0 reserved, 1 layer III, 2 layer II, 3 layer I
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    const int mode = h[3] >> 6;
    // Reserved values go first, since the tables cannot answer for them. Bitrate index 0 (free
    // format) is refused too: without a bitrate no frame length can be computed, and so no second
    // header found.
    if (version == 1 || layerBits == 0 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15 || (h[3] & 3) == 2)
        return false;
    const int layer = 4 - layerBits;
    // MPEG-1 layer II forbids some pairs of bitrate and mode: mono stops at 192 kbit/s (index 10),
    // the two-channel modes exclude 32, 48, 56 and 80. Refusing them lowers the number of chance
    // matches in other data.
    if (version == 3 && layer == 2) {
        if (mode == 3 ? bitrateIndex > 10
                      : (bitrateIndex == 1 || bitrateIndex == 2 || bitrateIndex == 3 || bitrateIndex == 5))
            return false;
    }
    if (version == 0 && layer == 3 && bitrateIndex >= 9)
        return false;
    const int bitrate = kBitrates[version == 3 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    info.version = version;
    info.sampleRate = kSampleRates[version][rateIndex];
    info.channels = mode == 3 ? 1 : 2;
    if (layer == 1) {
        info.samplesPerFrame = 384;
        info.length = (12 * bitrate / info.sampleRate + padding) * 4; // layer I counts 4-byte slots
    } else {
        // Layer III below MPEG-1 has 576 samples per frame, the other cases here 1152. At 128
        // kbit/s and 44100 Hz, 144 * 128000 / 44100 gives 417 bytes, or 418 with padding.
        const int factor = layer == 3 && version != 3 ? 72 : 144;
        info.samplesPerFrame = 8 * factor;
        info.length = factor * bitrate / info.sampleRate + padding;
    }
    return true;
}

// A 7-byte ADTS header of an AAC stream.
bool parseAdtsHeader(const uint8_t *h, FrameInfo &info)
{
    // The two layer bits must be 0 here, while parseMpegHeader refuses exactly that value, so no
    // header satisfies both parsers.
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0 || (h[1] & 0x06) != 0)
        return false;
    const bool crc = !(h[1] & 1);
    const int rateIndex = (h[2] >> 2) & 0xF;
    const int channels = (h[2] & 1) << 2 | h[3] >> 6;
    // The 13-bit length spans three bytes and includes the header: low bits 0, then 0x2E and 0x60,
    // give 46 * 8 + 3 = 371. It must exceed the header, which takes 9 bytes with a CRC and 7
    // without.
    const int length = (h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5;
    if (rateIndex >= 12 || channels == 0 || length <= (crc ? 9 : 7))
        return false;
    info.version = (h[1] >> 3) & 1;
    // This is the rate index, not a rate in Hz; sameStream only compares it.
    info.sampleRate = rateIndex;
    info.channels = channels;
    info.samplesPerFrame = 1024;
    info.length = length;
    return true;
}

// Audio of a frame-based kind starts where two agreeing headers follow each other, and behind the
// second frame the file ends, a tag begins (ID3v1 "TAG" or APEv2 marker) or a third agreeing
// header follows.
template <typename Parse>
int64_t probeFrames(CTagStream *stream, int64_t window, int headerBytes, const char *apeMarker, Parse parse)
{
    // headerBytes may be at most 7, the size of h, and apeMarker needs at least that many
    // characters, because the comparison below covers headerBytes of them.
    CTagBufferedReader reader(stream);
    const int64_t start = std::max<int64_t>(0, skipId3v2Block(&reader));
    for (int64_t b = 0; b < window; ++b) {
        uint8_t h[7];
        FrameInfo first;
        FrameInfo next;
        // A header that cannot be read here ends the whole scan, while a failure further on only
        // rules out the current offset.
        if (!seekExact(&reader, start + b) || !readExact(&reader, h, headerBytes))
            return -1;
        if (!parse(h, first))
            continue;
        const int64_t second = start + b + first.length;
        if (!seekExact(&reader, second) || !readExact(&reader, h, headerBytes) || !parse(h, next)
            || !first.sameStream(next))
            continue;
        if (!seekExact(&reader, second + next.length))
            continue;
        // A plain read instead of readExact, because a short result is a valid outcome: it means
        // the file ends behind the second frame.
        const int got = reader.read(h, headerBytes);
        if (got < 0)
            return -1;
        if (got < headerBytes || std::memcmp(h, "TAG", 3) == 0 || std::memcmp(h, apeMarker, size_t(headerBytes)) == 0
            || (parse(h, next) && first.sameStream(next)))
            return start + b;
    }
    return -1;
}

} // namespace

AudioFileType audioFileTypeOfPath(const char *path)
{
    // Only the text behind the last dot counts, in any case: "x.MP3" gives AudioFileMp3. With
    // "/a.b/song" it is "b/song", which matches nothing.
    const char *dot = path ? std::strrchr(path, '.') : nullptr;
    for (int type = 0; dot && type < int(std::size(kExtensions)); ++type) {
        if (strcasecmp(dot + 1, kExtensions[type]) == 0)
            return AudioFileType(type);
    }
    return AudioFileUnknown;
}

uint32_t keptTagKinds(AudioFileType type)
{
    // Checked before the table, because kMainSlot gives the APE slot for these two types although
    // their new values go to ID3v2.
    if (type == AudioFileMp3 || type == AudioFileAac)
        return kId3v2Kinds; // the writer's family for MPEG audio, see primaryFormat
    if (type < 0 || type >= int(std::size(kMainSlot)))
        return 0;
    switch (kMainSlot[type]) {
    case TagFormatRiffInfo:
        return kRiffInfoKinds;
    case TagFormatMp4:
        return kMp4Kinds;
    default:
        return kCommonKinds;
    }
}

int64_t probeMpegAudio(CTagStream *stream)
{
    return probeFrames(stream, kMpegWindow, 4, "APET", parseMpegHeader);
}

int64_t probeAdtsAudio(CTagStream *stream)
{
    return probeFrames(stream, kAdtsWindow, 7, "APETAGE", parseAdtsHeader);
}

int64_t probeApeAudio(CTagStream *stream)
{
    CTagBufferedReader reader(stream);
    const int64_t start = std::max<int64_t>(0, skipId3v2Block(&reader));
    for (int64_t i = 0; i < kApeWindow; ++i) {
        uint8_t head[16];
        // Each offset seeks anew, so the further reads of a rejected candidate do not disturb the
        // scan.
        if (!seekExact(&reader, start + i) || !readExact(&reader, head, 6))
            return -1;
        if (std::memcmp(head, "MAC ", 4) != 0)
            continue;
        const uint32_t version = readLe16(head + 4);
        uint32_t sampleRate = 0;
        // Before version 3980 the channels and sample rate follow in the same header. Later files
        // put a descriptor of stated length first and the format fields in a second header behind
        // it.
        if (version < 3980) {
            if (!readExact(&reader, head + 6, 10))
                continue;
            const uint32_t channels = readLe16(head + 10);
            if (channels < 1 || channels > 8)
                continue;
            sampleRate = readLe32(head + 12);
        } else {
            uint8_t format[8];
            if (!readExact(&reader, head + 6, 6))
                continue;
            const uint32_t descriptorLength = readLe32(head + 8);
            // The format fields lie 16 bytes into the second header: a descriptor of 52 bytes puts
            // them 68 bytes behind "MAC ". A length under 12 could not even cover the descriptor
            // bytes already read.
            if (descriptorLength < 12 || !seekExact(&reader, start + i + descriptorLength + 16)
                || !readExact(&reader, format, 8))
                continue;
            const uint32_t bits = readLe16(format);
            const uint32_t channels = readLe16(format + 2);
            if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || channels < 1 || channels > 8)
                continue;
            sampleRate = readLe32(format + 4);
        }
        if (sampleRate > 0 && sampleRate < 655351)
            return start + i;
    }
    return -1;
}

// ---- CAudioTagEditor

CAudioTagEditor::~CAudioTagEditor()
{
    close();
}

CTagHandler *CAudioTagEditor::handler(int format) const
{
    return format >= 0 && format < TagFormatCount ? m_handlers[format].get() : nullptr;
}

int CAudioTagEditor::open(const char *utf8Path)
{
    close();
    auto stream = std::make_unique<CTagFileStream>();
    if (!utf8Path || !stream->open(utf8Path))
        return -1;
    // Hands the extension's type to attach, which takes only a stream. It is reset right after the
    // call, so that a later direct attach starts without a hint.
    m_pendingType = audioFileTypeOfPath(utf8Path);
    const int result = attach(stream.get());
    m_pendingType = AudioFileUnknown;
    if (result != 0) {
        writeLog("Tag writer: %s is not an audio file whose tags it can write", utf8Path);
        return result;
    }
    // Ownership moves only now, because attach begins with close, which destroys whatever
    // m_ownedStream holds. The address stays the same, so m_stream and the handlers remain valid.
    m_ownedStream = std::move(stream);
    return 0;
}

int CAudioTagEditor::attach(CTagStream *stream)
{
    close();
    if (!stream)
        return -1;
    // A wrong extension costs only one extra attempt: for FLAC content named .mp3 the MPEG probe
    // fails, then the loop goes through kProbeOrder, skips MP3 and takes the first type that fits.
    bool taken = m_pendingType != AudioFileUnknown && takeType(m_pendingType, stream);
    for (int type : kProbeOrder) {
        if (!taken && type != m_pendingType)
            taken = takeType(type, stream);
    }
    if (!taken)
        return -1;
    m_stream = stream;
    return 0;
}

bool CAudioTagEditor::takeType(int type, CTagStream *stream)
{
    std::unique_ptr<CTagHandler> handler;
    switch (type) {
    case AudioFileWav:
        handler = std::make_unique<CRiffInfoTag>(stream);
        break;
    case AudioFileWma:
        handler = std::make_unique<CAsfTag>(stream);
        break;
    case AudioFileM4a:
        handler = std::make_unique<CMp4Tag>(stream);
        break;
    case AudioFileOgg:
        handler = std::make_unique<COggVorbisTag>(stream);
        break;
    case AudioFileFlac:
        handler = std::make_unique<CFlacTag>(stream);
        break;
    case AudioFileMp3:
    case AudioFileAac:
    case AudioFileApe: {
        // These types are recognised by their audio frames or header, since the APE handler
        // created for them concerns a tag and not the audio.
        const int64_t audio = type == AudioFileMp3 ? probeMpegAudio(stream)
            : type == AudioFileAac                 ? probeAdtsAudio(stream)
                                                   : probeApeAudio(stream);
        if (audio < 0)
            return false;
        handler = std::make_unique<CApeTag>(stream);
        break;
    }
    default:
        return false;
    }
    if (handler->status() < 0)
        return false;
    m_handlers[kMainSlot[type]] = std::move(handler);
    m_fileType = type;
    // Both handlers are attached whether or not the file has such tags, so that addItem can create
    // them. Their status does not decide about the type.
    if (type == AudioFileMp3 || type == AudioFileAac || type == AudioFileApe || type == AudioFileFlac) {
        m_handlers[TagFormatId3v1] = std::make_unique<CId3v1Tag>(stream);
        m_handlers[TagFormatId3v2] = std::make_unique<CId3v2Tag>(stream);
    }
    return true;
}

int CAudioTagEditor::close()
{
    // The handlers were built on the stream, so they go before an owned stream is destroyed.
    for (std::unique_ptr<CTagHandler> &handler : m_handlers)
        handler.reset();
    std::fill(std::begin(m_dirty), std::end(m_dirty), false);
    m_ownedStream.reset();
    m_stream = nullptr;
    m_fileType = AudioFileUnknown;
    return 0;
}

int CAudioTagEditor::primaryFormat() const
{
    // The file type must be known here, as -1 would index kMainSlot out of range; addItem checks
    // that first. MP3 and AAC prefer ID3v2, then APE, then ID3v1; the others prefer their own
    // family, then ID3v2, then ID3v1.
    const bool mpeg = m_fileType == AudioFileMp3 || m_fileType == AudioFileAac;
    const int order[]
        = { mpeg ? TagFormatId3v2 : kMainSlot[m_fileType], mpeg ? TagFormatApe : TagFormatId3v2, TagFormatId3v1 };
    for (int format : order) {
        if (m_handlers[format])
            return format;
    }
    return -1;
}

int CAudioTagEditor::addItem(int format, int kind, int isBinary, int length, const void *data)
{
    if (m_fileType == AudioFileUnknown)
        return -1;
    if (format == -1)
        format = primaryFormat();
    if (!handler(format))
        return -1;
    try {
        if (m_handlers[format]->itemList().add(format, kind, isBinary, length, data) != 0)
            return -1;
    } catch (const std::bad_alloc &) {
        writeLog("Tag writer: no memory for a value of %d bytes", length);
        return -1;
    }
    // Set only after the list took the value, so a refused one does not cause a rewrite.
    m_dirty[format] = true;
    return 0;
}

int CAudioTagEditor::clearAllItems()
{
    if (m_fileType == AudioFileUnknown)
        return -1;
    for (int format = 0; format < TagFormatCount; ++format) {
        // A family without values stays unmarked, so clearing a file that has no tags leaves save
        // nothing to write.
        if (m_handlers[format] && m_handlers[format]->itemList().count() > 0) {
            m_handlers[format]->itemList().clear();
            m_dirty[format] = true;
        }
    }
    return 0;
}

int CAudioTagEditor::clearItemsOfKind(int kind)
{
    if (m_fileType == AudioFileUnknown)
        return -1;
    for (int format = 0; format < TagFormatCount; ++format) {
        if (!m_handlers[format])
            continue;
        CTagItemList &items = m_handlers[format]->itemList();
        // Going backwards keeps the indexes still to be visited valid after a removal.
        for (int i = items.count() - 1; i >= 0; --i) {
            if (items.at(i).kind != kind)
                continue;
            items.removeAt(i);
            m_dirty[format] = true;
        }
    }
    return 0;
}

int CAudioTagEditor::save()
{
    if (m_fileType == AudioFileUnknown)
        return -1;
    if (std::none_of(std::begin(m_dirty), std::end(m_dirty), [](bool dirty) { return dirty; }))
        return 0;
    // All families are written into one pending rewrite, which replaces the file only when every
    // one of them succeeded.
    if (m_stream->beginRewrite() != 0) {
        writeLog("Tag writer: the file cannot be prepared for rewriting");
        return -1;
    }
    int result = 0;
    bool changed = false;
    try {
        for (int slot : kSaveOrder) {
            if (!m_handlers[slot] || !m_dirty[slot])
                continue;
            const int saved = m_handlers[slot]->save();
            if (saved < 0) {
                writeLog("Tag writer: the %s tags could not be saved", kFamilyNames[slot]);
                result = -1;
                break;
            }
            // A handler returns 1 when it had nothing to do. If no handler returns 0, the rewrite
            // is ended without replacing the file.
            changed = changed || saved == 0;
            // reload discards a handler's items and reads them from the stream again. That loses
            // no edits, because ID3v2 comes last in kSaveOrder and the other marked families are
            // already written.
            if (slot != TagFormatId3v2 || saved != 0)
                continue;
            // The rewritten tag at the start moved everything behind it.
            for (int other = 0; other < TagFormatCount && result == 0; ++other) {
                if (other != TagFormatId3v2 && m_handlers[other] && m_handlers[other]->reload() < 0) {
                    writeLog(
                        "Tag writer: the %s tags cannot be found after the ID3v2 tag changed", kFamilyNames[other]);
                    result = -1;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        writeLog("Tag writer: no memory to build the tags");
        result = -1;
    }
    // Runs after a failure as well, since the rewrite begun above has to be ended; the argument
    // decides whether its result is kept.
    if (m_stream->endRewrite(result == 0 && changed) != 0)
        result = -1;
    // The marks go even when saving failed: reloadAll then replaces the edited items with those of
    // the file, so a caller who tries again must add its values again.
    std::fill(std::begin(m_dirty), std::end(m_dirty), false);
    if (result != 0)
        reloadAll();
    return result;
}

void CAudioTagEditor::reloadAll()
{
    for (int format = 0; format < TagFormatCount; ++format) {
        if (m_handlers[format] && m_handlers[format]->reload() < 0) {
            writeLog(
                "Tag writer: the %s tags of the file cannot be read again; they are left out", kFamilyNames[format]);
            // The emptied slot makes addItem refuse this family and lets primaryFormat move on to
            // the next one.
            m_handlers[format].reset();
        }
    }
}

IAudioTagEditor *createAudioTagEditor()
{
    // Returns null instead of throwing when there is no memory.
    return new (std::nothrow) CAudioTagEditor;
}

void destroyAudioTagEditor(IAudioTagEditor *editor)
{
    delete editor;
}
