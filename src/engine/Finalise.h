// Turns a fragmented MP4 (written so that a crash leaves a playable file) into a regular one.
#pragma once

#include <string>

namespace nxc {

// The hidden copy beside the file at path while it is made regular.
std::string regularCopyPath(const std::string &path);

// Copies the streams of the fragmented file at path into a regular file of the same muxer and puts
// it in place. On failure the fragmented file stays, still playable, and false is returned.
bool makeRegularMp4(const std::string &path, const char *muxer);

// The same on the engine's finishing thread, so that a stop or a split returns at once however
// long the file is; the fragmented file plays meanwhile, and the regular one replaces it in one
// rename. Files still queued at process exit are finished before the exit completes.
void makeRegularMp4Later(const std::string &path, const char *muxer);
// Blocks until every queued file is finished (tests, and the end of the process).
void waitForRegularMp4s();

} // namespace nxc
