// What a recording killed right after its file was made leaves: the container's header as the
// engine writes it, with no media after it (a program killed a moment after a start or a cut).
// Made by the engine in this process, faster than a real program killed at that moment.
#pragma once

#include "common/TestSupport.h"
#include "engine/nxc_record.h"

#include <QString>

namespace testsupport {

// Writes at path the file a recording in format (as the format pages name the container; codecs
// as catalogue ids, -1 for none) holds the moment its header is written: the recording is opened,
// its file read, and that file put back after the close has finished it. False when the engine
// does not open the recording.
inline bool writeHeaderLeftByAKill(const QString &path, const QString &format, int video, int audio)
{
    nxc_params *params = nxc_params_create();
    nxc_params_set_video_codec(params, video);
    nxc_params_set_audio_codec(params, audio);
    nxc_params_set_video_size(params, 320, 240);
    nxc_params_set_output_size(params, 320, 240);
    nxc_params_set_frame_rate(params, 30, 1);
    nxc_recorder *recorder = nxc_recorder_create(-1);
    nxc_source *output = nxc_source_create_from_path(path.toUtf8().constData(), 1);
    const bool opened = nxc_recorder_open(recorder, output, format.toUtf8().constData(), params) != 0;
    nxc_source_release(output);
    nxc_params_release(params);
    // The header is on disk once the recording is open; nothing else is before a picture or a
    // sound block comes.
    const QByteArray header = readFile(path);
    nxc_recorder_destroy(recorder);
    nxc_recorder_wait_files();
    return opened && writeFile(path, header);
}

} // namespace testsupport
