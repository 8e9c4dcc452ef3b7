#include "engine/H264Repeats.h"

#include <algorithm>
#include <cstring>

namespace nxc {

namespace {

enum NalType { kSlice = 1, kIdrSlice = 5, kSps = 7, kPps = 8 };
// A P slice in which every slice of the picture is P.
constexpr unsigned kPSlice = 5;
// "nal_ref_idc" of the copies: a reference picture, as the encoder's P pictures are.
constexpr uint8_t kCopyNalHeader = (2 << 5) | kSlice;
// Longer headers are nothing these streams hold.
constexpr int kMaxFrameNumBits = 16;
// A slice header up to its frame number fits in these (first macroblock, slice type, parameter
// set and a frame number of at most 16 bits, for pictures of up to 2^20 macroblocks).
constexpr size_t kSliceHeaderBytes = 16;
constexpr uint8_t kStartCode[] = { 0, 0, 0, 1 };

class BitReader {
public:
    BitReader(const uint8_t *data, size_t size)
        : m_data(data)
        , m_bits(size * 8)
    {
    }
    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= m_bits) {
                m_failed = true;
                return 0;
            }
            value = (value << 1) | ((m_data[m_at / 8] >> (7 - m_at % 8)) & 1);
            ++m_at;
        }
        return value;
    }
    uint32_t ue()
    {
        int zeros = 0;
        while (!m_failed && bits(1) == 0) {
            if (++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return m_failed ? 0 : (uint32_t(1) << zeros) - 1 + bits(zeros);
    }
    int32_t se()
    {
        const uint32_t code = ue();
        return code & 1 ? int32_t((code + 1) / 2) : -int32_t(code / 2);
    }
    size_t position() const { return m_at; }
    bool failed() const { return m_failed; }

private:
    const uint8_t *m_data;
    size_t m_bits;
    size_t m_at = 0;
    bool m_failed = false;
};

class BitWriter {
public:
    void bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    void ue(uint32_t value)
    {
        const uint64_t code = uint64_t(value) + 1;
        int length = 0;
        while ((code >> length) > 1)
            ++length;
        bits(0, length);
        for (int i = length; i >= 0; --i)
            bit(unsigned((code >> i) & 1));
    }
    void se(int32_t value) { ue(value > 0 ? uint32_t(value) * 2 - 1 : uint32_t(-value) * 2); }
    // rbsp_trailing_bits: a stop bit, then zeros up to the byte's end.
    void trailing()
    {
        bit(1);
        while (m_count % 8)
            bit(0);
    }
    const std::vector<uint8_t> &bytes() const { return m_bytes; }

private:
    void bit(unsigned value)
    {
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        if (value)
            m_bytes.back() |= uint8_t(0x80 >> (m_count % 8));
        ++m_count;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_count = 0;
};

void writeBits(std::vector<uint8_t> &data, size_t at, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i, ++at) {
        const uint8_t mask = uint8_t(0x80 >> (at % 8));
        if ((value >> (count - 1 - i)) & 1)
            data[at / 8] |= mask;
        else
            data[at / 8] &= uint8_t(~mask);
    }
}

// The NAL units of Annex B data, each without its start code. False when the data does not start
// with a start code.
template <typename Visit> bool forEachNal(const uint8_t *data, size_t size, Visit visit)
{
    auto startCodeAt = [&](size_t i) { return i + 2 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1; };
    size_t at = 0;
    while (at < size && data[at] == 0 && !startCodeAt(at))
        ++at;
    if (!startCodeAt(at))
        return false;
    at += 3;
    while (at < size) {
        size_t end = at;
        while (end < size && !startCodeAt(end))
            ++end;
        size_t last = end;
        if (end < size) {
            while (last > at && data[last - 1] == 0) // zeros before a start code belong to it
                --last;
        }
        if (last > at && !visit(data + at, last - at))
            return false;
        at = end + 3;
    }
    return true;
}

void unescape(const uint8_t *data, size_t size, std::vector<uint8_t> &rbsp)
{
    rbsp.clear();
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(data[i]);
    }
}

// Appends a start code, the NAL header and the escaped payload.
void appendNal(std::vector<uint8_t> &out, uint8_t header, const uint8_t *rbsp, size_t size)
{
    out.insert(out.end(), kStartCode, kStartCode + sizeof kStartCode);
    out.push_back(header);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && rbsp[i] <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = rbsp[i] == 0 ? zeros + 1 : 0;
        out.push_back(rbsp[i]);
    }
}

bool replaceData(AVPacket *packet, const std::vector<uint8_t> &data)
{
    AVBufferRef *buffer = av_buffer_alloc(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!buffer)
        return false;
    std::memcpy(buffer->data, data.data(), data.size());
    std::memset(buffer->data + data.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    av_buffer_unref(&packet->buf);
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = int(data.size());
    return true;
}

bool isHighProfile(uint32_t profile)
{
    for (uint32_t high : { 100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135 }) {
        if (profile == high)
            return true;
    }
    return false;
}

} // namespace

void H264Repeats::start(const AVCodecContext *context)
{
    m_on = false;
    m_seenPicture = false;
    m_haveSps = m_havePps = false;
    m_lastFrameNum = m_shift = 0;
    if (!context || context->codec_id != AV_CODEC_ID_H264 || context->max_b_frames > 0 || !context->extradata
        || context->extradata_size <= 0)
        return;
    m_on = readParameterSets(context->extradata, size_t(context->extradata_size)) && m_haveSps && m_havePps;
}

bool H264Repeats::readParameterSets(const uint8_t *data, size_t size)
{
    return forEachNal(data, size, [this](const uint8_t *nal, size_t length) {
        const int type = nal[0] & 0x1f;
        if (type != kSps && type != kPps)
            return true;
        unescape(nal + 1, length - 1, m_rbsp);
        BitReader r(m_rbsp.data(), m_rbsp.size());
        if (type == kSps) {
            const uint32_t profile = r.bits(8);
            r.bits(16); // constraint flags, level
            r.ue(); // seq_parameter_set_id
            if (isHighProfile(profile)) {
                if (r.ue() == 3) // chroma_format_idc
                    r.bits(1);
                r.ue(); // bit depths
                r.ue();
                r.bits(1);
                if (r.bits(1)) // scaling matrices
                    return false;
            }
            m_frameNumBits = int(r.ue()) + 4;
            if (r.ue() != 2) // picture order from the frame number only
                return false;
            // With more than one reference the encoder's later frames could point past the copies
            // to pictures the copies pushed out of the decoder's window.
            if (r.ue() != 1) // max_num_ref_frames
                return false;
            r.bits(1); // gaps_in_frame_num_value_allowed_flag
            const uint32_t widthInMbs = r.ue() + 1;
            const uint32_t heightInMapUnits = r.ue() + 1;
            if (!r.bits(1)) // frame_mbs_only_flag
                return false;
            m_macroblocks = int(widthInMbs * heightInMapUnits);
            m_haveSps = !r.failed() && m_frameNumBits <= kMaxFrameNumBits;
            return m_haveSps;
        }
        m_ppsId = int(r.ue());
        r.ue(); // seq_parameter_set_id
        if (r.bits(1)) // CABAC
            return false;
        r.bits(1); // bottom_field_pic_order_in_frame_present_flag
        if (r.ue() != 0) // slice groups
            return false;
        r.ue(); // num_ref_idx_l0_default_active_minus1
        r.ue();
        if (r.bits(1)) // weighted prediction
            return false;
        r.bits(2);
        r.se(); // pic_init_qp_minus26, pic_init_qs_minus26, chroma_qp_index_offset
        r.se();
        r.se();
        m_deblockingControl = r.bits(1);
        r.bits(1); // constrained_intra_pred_flag
        m_redundantPicCount = r.bits(1);
        m_havePps = !r.failed();
        return m_havePps;
    });
}

bool H264Repeats::renumber(AVPacket *packet)
{
    if (!m_on)
        return true;
    // Until a copy is written the encoder's frame numbers stand: only the slice headers are read
    // (to know the last one), and the packet is neither rebuilt nor replaced.
    const bool rewrite = m_shift != 0;
    m_out.clear();
    bool changed = false;
    const bool read = forEachNal(packet->data, size_t(packet->size), [&](const uint8_t *nal, size_t length) {
        const int type = nal[0] & 0x1f;
        if (type == kSlice || type == kIdrSlice) {
            unescape(nal + 1, rewrite ? length - 1 : std::min(length - 1, kSliceHeaderBytes), m_rbsp);
            if (!renumberSlice(m_rbsp, type == kIdrSlice, (nal[0] >> 5) != 0))
                return false;
            if (rewrite)
                appendNal(m_out, nal[0], m_rbsp.data(), m_rbsp.size());
            changed = changed || m_shift != 0;
        } else if (rewrite) {
            m_out.insert(m_out.end(), kStartCode, kStartCode + sizeof kStartCode);
            m_out.insert(m_out.end(), nal, nal + length);
        }
        return true;
    });
    if (!read) {
        // Nothing was changed yet in this packet; the copies stop, and a frame number the encoder
        // gives after them would not follow on, so a stream already shifted cannot go on either.
        m_on = false;
        return m_shift == 0;
    }
    return !changed || replaceData(packet, m_out);
}

bool H264Repeats::renumberSlice(std::vector<uint8_t> &rbsp, bool idr, bool reference)
{
    BitReader r(rbsp.data(), rbsp.size());
    r.ue(); // first_mb_in_slice
    r.ue(); // slice_type
    if (int(r.ue()) != m_ppsId)
        return false;
    const size_t at = r.position();
    const uint32_t frameNum = r.bits(m_frameNumBits);
    if (r.failed())
        return false;
    const uint32_t mask = (uint32_t(1) << m_frameNumBits) - 1;
    m_seenPicture = true;
    if (idr) {
        m_shift = 0;
        m_lastFrameNum = 0;
        return true;
    }
    const uint32_t shifted = (frameNum + m_shift) & mask;
    if (m_shift)
        writeBits(rbsp, at, shifted, m_frameNumBits);
    if (reference)
        m_lastFrameNum = shifted;
    return true;
}

bool H264Repeats::makeCopy(AVPacket *packet, int64_t pts)
{
    if (!m_on || !m_seenPicture)
        return false;
    const uint32_t mask = (uint32_t(1) << m_frameNumBits) - 1;
    const uint32_t frameNum = (m_lastFrameNum + 1) & mask;
    BitWriter w;
    w.ue(0); // first_mb_in_slice
    w.ue(kPSlice);
    w.ue(uint32_t(m_ppsId));
    w.bits(frameNum, m_frameNumBits);
    if (m_redundantPicCount)
        w.ue(0);
    w.bits(1, 1); // num_ref_idx_active_override_flag: one reference
    w.ue(0);
    w.bits(0, 1); // ref_pic_list_modification_flag_l0
    w.bits(0, 1); // adaptive_ref_pic_marking_mode_flag: sliding window
    w.se(0); // slice_qp_delta
    if (m_deblockingControl)
        w.ue(1); // no deblocking (nothing to filter in a copy)
    w.ue(uint32_t(m_macroblocks)); // mb_skip_run: the whole picture
    w.trailing();

    m_out.clear();
    appendNal(m_out, kCopyNalHeader, w.bytes().data(), w.bytes().size());
    av_packet_unref(packet);
    if (av_new_packet(packet, int(m_out.size())) < 0)
        return false;
    std::memcpy(packet->data, m_out.data(), m_out.size());
    packet->pts = packet->dts = pts;
    packet->duration = 1;
    m_lastFrameNum = frameNum;
    m_shift = (m_shift + 1) & mask;
    return true;
}

} // namespace nxc
