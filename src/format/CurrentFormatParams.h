// The output format of the next recording, as the recording object reads it: one process-wide
// record for the video modes and one for audio recording, filled from the format managers.
#pragma once

#include <QString>

struct CurrentFormatParams {
    bool noVideo = false; // no video stream: no video codec and no picture size are passed
    bool lossless = false;
    int quality = -1; // -1: the bit rate decides
    QString format; // muxer name
    QString suffix;
    QString videoCodec; // tag
    int videoCodecId = 0; // in the media engine's numbering
    int width = 0; // 0 and 0: the size of the source
    int height = 0;
    int fps = 0; // frame rate fps / scale
    int scale = 0;
    int videoBitRate = 0; // bit/s
    QString audioCodec;
    int audioCodecId = 0;
    int channels = 0;
    int sampleRate = 0;
    int audioBitRate = 0; // bit/s
    int bitDepth = 0;
};

// Creates the video and the audio record where missing; existing ones keep their contents.
void createFormatSettingGlobals();
// Frees both records; the selection is cleared when it pointed at one of them.
void releaseFormatSettingGlobals();
// Null before creation and after release.
CurrentFormatParams *videoFormatParams();
CurrentFormatParams *audioFormatParams();

// The record the recording mode uses (the audio one in audio mode), chosen by the main screen.
CurrentFormatParams *currentOutputFormat();
void setCurrentOutputFormat(CurrentFormatParams *params);

namespace MEDIA_FORMAT {

class QJXFormatInfo;
class QLVFormatManager;

// Copies a format manager's information into a record. Video formats store an unset quality
// (0) as -1, or, when the bit rate is left on automatic, as the quality of the chosen preset
// mode (FormatSetModel); a size left on automatic becomes the source's.
void fillCurrentFormatParams(CurrentFormatParams &params, const QJXFormatInfo &info, bool video, int presetMode);
// Fills the two process-wide records from the managers (either may be null), creating them if
// needed. Run after the managers are made and whenever the preferences changed them.
void applyCurrentFormats(QLVFormatManager *videoFormats, QLVFormatManager *audioFormats, int presetMode);

} // namespace MEDIA_FORMAT
