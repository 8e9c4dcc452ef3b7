/*
 * Translates the catalogue's codec tags and container names into engine ids and muxer names by
 * linear search through constant tables. The rows have static storage, so the pointers handed out
 * stay valid for the whole run. Tag lookup fetches its video and audio rows through the virtual
 * codecTable, so a subclass that replaces those tables changes the lookup as well. The container
 * lookup and the added codecs always use the tables here.
 */
#include "format/QFormatAnalysisManager.h"

#include <iterator>

namespace {

// The tag identifies a row; title and id do not. "PR42" and "PRHQ" both give 0x95, and two rows
// are titled "MPEG-4". An id can therefore not be turned back into one particular row.
const FormatCodecRow kVideoCodecs[] = {
    { "MPEG-4", "MP43", 0x11 },
    { "Sorenson H263", "FLV1", 0x16 },
    { "VP8", "VP8 ", 0x8D },
    { "VP9", "VP9 ", 0xA9 },
    { "Motion JPEG", "MJPG", 0x8 },
    { "MPEG-4", "MP4V", 0xD },
    { "WMV1", "WMV1", 0x12 },
    { "WMV2", "WMV2", 0x13 },
    { "WMV3", "WMV3", 0x48 },
    { "Theora", "THEO", 0x1F },
    { "MPEG-1", "MPLV", 0x1 },
    { "MPEG-2", "MP2V", 0x2 },
    { "H263", "H263", 0x5 },
    { "H264", "H264", 0x1C },
    { "HEVC", "H265", 0x48323635 },
    { "Xvid", "XVID", 0x44495658 },
    { "Divx", "DIVX", 0x30355844 },
    { "NTSC DV", "DV60", 0x19 },
    { "PAL DV", "DV50", 0x19 },
    { "VC-1", "VC-1", 0x47 },
    { "Apple ProRes 422", "PR42", 0x95 },
    { "Apple ProRes 4444", "PR44", 0x95 },
    { "Apple ProRes 422(LT)", "PRLT", 0x95 },
    { "Apple ProRes 422(HQ)", "PRHQ", 0x95 },
    { "Apple ProRes 422(Proxy)", "PRPX", 0x95 },
    { "APNG", "APNG", 0x41504E47 },
    { "GIF", "GIF ", 0x62 },
    { "WEBP", "WEBP", 0x57454250 },
    { "BMP", "BMP ", 0x4F },
    { "PNG", "PNG ", 0x3E },
    { "TIFF", "TIFF", 0x61 },
    { "JPG", "JPEG", 0x8 },
};

// The PCM rows name their sample format: an encoder list that offers two of them finds the
// chosen one by the title it shows.
const FormatCodecRow kAudioCodecs[] = {
    { "PCM 8-bit", "PLU8", 0x10005 },
    { "PCM 16-bit", "PL16", 0x10000 },
    { "PCM 24-bit", "PL24", 0x1000C },
    { "PCM 16-bit big-endian", "PB16", 0x10001 },
    { "PCM 24-bit big-endian", "PB24", 0x1000D },
    { "PCM float", "PCMF", 0x10015 },
    { "AC-3", "AC-3", 0x15003 },
    { "EAC-3", "EAC3", 0x15029 },
    { "WMA9", "WMA3", 0x15026 },
    { "WMA8", "WMA2", 0x15008 },
    { "WMA7", "WMA1", 0x15007 },
    { "MP3", "MP3 ", 0x15001 },
    { "AAC", "AAC ", 0x15002 },
    { "Vorbis", "VBIS", 0x15005 },
    { "MPEG-2 Audio", "MP2A", 0x15000 },
    { "APE", "APE ", 0x10000 },
    { "IMA 4:1", "CAF ", 0x11000 },
    { "FLAC", "FLAC", 0x1500C },
    { "AMR_NB", "AMRN", 0x12000 },
    { "ADPCM", "SWFA", 0x1100D },
    { "DTS", "DTS ", 0x15004 },
    { "AMR_WB", "AMRW", 0x12001 },
    { "ALAC", "ALAC", 0x15010 },
};

// The engine knows Opus by this id; WebM and Ogg presets offer it.
const FormatCodecRow kAddedCodecs[] = {
    { "Opus", "OPUS", 0x1503C },
};

// Most rows map a name to itself, which for the lookup equals having no row, but they still make
// the name part of containerTable. Rows such as "mkv" to "matroska" or "ts" to "mpegts" are the
// ones that change the result.
const FormatContainerRow kContainers[] = {
    { "ipod", "ipod" },
    { "mp4", "mp4" },
    { "mov", "mov" },
    { "3gp", "3gp" },
    { "avi", "avi" },
    { "asf", "asf" },
    { "flv", "flv" },
    { "mkv", "matroska" },
    { "webm", "webm" },
    { "mpeg1", "mpeg" },
    { "mpeg2", "vob" },
    { "vcd", "vcd" },
    { "dvd", "dvd" },
    { "ts", "mpegts" },
    { "ogg", "ogg" },
    { "wav", "wav" },
    { "mp3", "mp3" },
    { "aac", "adts" },
    { "flac", "flac" },
    { "frame dump", "framedump" },
    { "dv", "dv" },
    { "swf", "swf" },
    { "ac3", "ac3" },
    { "aiff", "aiff" },
    { "au", "au" },
    { "ape", "ape" },
    { "amr", "amr" },
    { "3g2", "3g2" },
    { "f4v", "f4v" },
    { "mp2", "mp2" },
    { "gif", "gif" },
    { "webp", "webp" },
    { "apng", "apng" },
    { "bmp", "bmp" },
    { "png", "png" },
    { "tiff", "tiff" },
    { "jpg", "jpeg" },
};

// Taking the array by reference lets the compiler deduce N, so the count cannot drift from the
// table. A null count is allowed.
template <typename Row, size_t N> const Row *rowsOf(const Row (&rows)[N], int *count)
{
    if (count)
        *count = int(N);
    return rows;
}

// The comparison is exact in case and blanks: "VP8" without its trailing blank does not find "VP8
// ". No row may use id 0, since 0 means not found here.
quint32 findTag(const FormatCodecRow *rows, int count, const QString &tag)
{
    for (int i = 0; i < count; ++i) {
        if (tag == QLatin1String(rows[i].tag))
            return rows[i].id;
    }
    return 0;
}

} // namespace

const FormatCodecRow *QFormatAnalysisManager::codecTable(bool video, int *count) const
{
    return video ? rowsOf(kVideoCodecs, count) : rowsOf(kAudioCodecs, count);
}

quint32 QFormatAnalysisManager::codecIdFromTag(const QString &tag) const
{
    // An id of 0 sends the search on to the next table. "AAC " misses the video rows and gives
    // 0x15002 from the audio rows; "OPUS" misses both and gives 0x1503C from the added ones. A tag
    // present in two tables would take the id of the earlier one.
    for (const bool video : { true, false }) {
        int count = 0;
        const FormatCodecRow *rows = codecTable(video, &count);
        if (const quint32 id = findTag(rows, count, tag))
            return id;
    }
    int count = 0;
    const FormatCodecRow *added = addedCodecTable(&count);
    return findTag(added, count, tag);
}

QString QFormatAnalysisManager::muxerNameFromFormat(const QString &name) const
{
    // "mkv" gives "matroska", while "MKV" matches no row because case counts, and comes back as
    // "MKV".
    for (const FormatContainerRow &row : kContainers) {
        if (name == QLatin1String(row.format))
            return QString::fromLatin1(row.muxer);
    }
    return name;
}

const FormatCodecRow *QFormatAnalysisManager::addedCodecTable(int *count)
{
    return rowsOf(kAddedCodecs, count);
}

const FormatContainerRow *QFormatAnalysisManager::containerTable(int *count)
{
    return rowsOf(kContainers, count);
}
