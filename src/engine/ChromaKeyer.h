// The single-frame keyer behind a player made with mode 1: a video track hands it one BGRA
// picture, a step keys it, and the keyed copy is read back. Pixels near the key colour lose their
// alpha; pixels far from it pass unchanged.
#pragma once

#include "engine/Handles.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace nxc {

// How near a pixel must be to the key colour. The distance is the Euclidean RGB distance (0 to
// 441); a pixel within `inner` becomes transparent, one beyond `inner + band` keeps its alpha, and
// the band between fades linearly, which softens the edge of the keyed subject.
struct KeyRange {
    int inner = 0;
    int band = 0;
};

// Tolerance and thickness arrive as packed words whose low byte is the user's 0-100 value.
// Tolerance 0 still takes exact matches; 100 reaches about two thirds of the colour cube.
KeyRange keyRange(uint32_t thicknessWord, uint32_t toleranceWord);

// Writes the source's BGRA rows keyed against colour 0xRRGGBB into the target (the same size).
void keyBgra(const uint8_t *source, int sourceStride, uint8_t *target, int targetStride, int width, int height,
    uint32_t colour, KeyRange range);

class ChromaKeyer : public TrackSink {
public:
    ~ChromaKeyer() override;

    // Becomes the track's reader; a previous track is let go.
    void attach(const std::shared_ptr<TrackCore> &track);
    void detach();
    void setKey(int mode, uint32_t colour, uint32_t thicknessWord, uint32_t toleranceWord);
    // Keys the last picture fed; false before any picture arrived.
    bool step();
    // The keyed picture, valid until the next step or close; fills the frame's fields.
    bool output(nxc_frame *frame) const;

    void trackFrame(const nxc_frame &frame) override;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<TrackCore> m_track;
    int m_mode = 0; // 0 off, 1 and 2 keyed
    uint32_t m_colour = 0;
    KeyRange m_range;
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_output;
    int m_width = 0;
    int m_height = 0;
    bool m_fed = false;
    bool m_stepped = false;
};

} // namespace nxc
