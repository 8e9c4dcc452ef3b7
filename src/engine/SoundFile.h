// A short sound file (a click) decoded whole into interleaved float samples of a given format.
#pragma once

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace nxc {

// Null when the file does not open or has no audio that decodes.
std::shared_ptr<const std::vector<float>> decodeSoundFile(
    const std::string &path, const AVChannelLayout &layout, int sampleRate);

} // namespace nxc
