// Frames that show an H.264 stream's last picture again without encoding it: one slice whose
// macroblocks are all skipped, which a decoder reconstructs as an exact copy of the reference.
// An unchanged screen then costs a few bytes per frame instead of a pass of the encoder.
//
// The copies are reference frames, so they take a frame number; the encoder's later slices are
// renumbered to follow them. That needs a stream this class can write by hand: Annex B packets,
// CAVLC, one reference frame, picture order by frame number (no B-frames), frames only, one slice
// group and no weighted prediction (x264's baseline without B-frames). For any other stream it
// stays off and the caller encodes the repeated picture as before.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace nxc {

class H264Repeats {
public:
    // Reads the parameter sets from the encoder's extradata; off when there are none or the
    // stream is of a kind the copies cannot be written for.
    void start(const AVCodecContext *context);
    void stop() { m_on = false; }
    bool isOn() const { return m_on; }

    // Renumbers the slices of a packet the encoder wrote so that they follow the copies written
    // before it; an IDR picture starts the numbering again. False (and off from then on) when the
    // packet cannot be read as expected.
    bool renumber(AVPacket *packet);
    // A frame showing the last picture again, at pts (in the encoder's time base). False when no
    // picture was written yet, or when off.
    bool makeCopy(AVPacket *packet, int64_t pts);

private:
    bool readParameterSets(const uint8_t *data, size_t size);
    bool renumberSlice(std::vector<uint8_t> &rbsp, bool idr, bool reference);

    bool m_on = false;
    bool m_seenPicture = false;
    // From the sequence and picture parameter sets.
    int m_frameNumBits = 0;
    int m_macroblocks = 0;
    int m_ppsId = 0;
    bool m_deblockingControl = false;
    bool m_redundantPicCount = false;
    bool m_haveSps = false;
    bool m_havePps = false;
    // Frame numbers: the last reference picture's as written, and how far the encoder's lag behind.
    uint32_t m_lastFrameNum = 0;
    uint32_t m_shift = 0;
    std::vector<uint8_t> m_rbsp; // scratch
    std::vector<uint8_t> m_out; // scratch
};

} // namespace nxc
