// The structure behind a media-information handle, shared by the files that answer its questions.
#pragma once

#include "engine/Handles.h"
#include "engine/nxc_info.h"
#include "engine/nxc_record.h"

#include <map>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

struct nxc_info : nxc::LiveHandle<nxc_info> {
    int mode = 0;
    AVFormatContext *context = nullptr;
    std::string path;
    const AVStream *video = nullptr; // the main video stream, covers left out
    // Answers handed out as pointers stay here until the file is closed.
    std::map<std::string, std::string> texts;
    nxc_blob *cover = nullptr;
};

namespace nxc {

// The first video stream that is not an attached picture (a cover), or null.
const AVStream *mainVideoStream(const AVFormatContext *context);

} // namespace nxc
