// Turns a fragmented MP4 (written so that a crash leaves a playable file) into a regular one.
#pragma once

#include <string>

namespace nxc {

// Copies the streams of the fragmented file at path into a regular file of the same muxer and puts
// it in place. On failure the fragmented file stays, still playable, and false is returned.
bool makeRegularMp4(const std::string &path, const char *muxer);

} // namespace nxc
