// The encoder values of a recording: the job record filled from the current output format and
// the recording's source, then handed to an engine parameter set.
#pragma once

#include "engine/nxc_types.h"
#include "format/CurrentFormatParams.h"
#include "media/records/MediaJobParams.h"

#include <QImage>
#include <QSize>

// What the recording adds to the format: its mode and the size of what it captures.
struct RecordJobSource {
    int mode = 0; // Record_Mode: 0 screen area, 1 audio, 2 webcam, 3 game, 4 window
    QSize areaSize; // the capture area
    // The webcam's current picture size and frame rate, used in webcam mode where the format
    // leaves them to the source.
    QSize cameraSize;
    int cameraFps = 0;
};

// Resets the job's recording values and fills them from the format and the source, logging each.
void fillJobParams(MediaJobParams &job, const CurrentFormatParams &format, const RecordJobSource &source);
// Hands the job's encoder values to an engine parameter set; without video the video codec is -1.
void applyEncoderParams(nxc_params *params, const MediaJobParams &job, bool withVideo);
// The webcam recording's circle mask at the camera's size: transparent inside the circle of the
// centred square, black outside.
QImage webcamCircleMask(const QSize &size);
// Hands that mask to the engine as overlay layer 0 at scale 1; nothing for an empty size.
void applyWebcamCircleMask(nxc_params *params, const QSize &cameraSize);
