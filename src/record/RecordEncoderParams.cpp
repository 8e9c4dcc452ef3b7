/*
 * Turns the chosen output format into a job description and then into engine parameters.
 * fillJobParams() clears the job, settles size and frame rate against the camera or the capture
 * area, and logs the values. applyEncoderParams() takes its values from that job, so it has to run
 * afterwards; a 0 or -1 there makes it use a default or skip a setting. The webcam's circle mask
 * goes its own way: it is drawn at the camera's size, encoded as PNG in memory and set as the
 * image of overlay 0.
 */
#include "record/RecordEncoderParams.h"

#include "app/base/Log.h"
#include "engine/nxc_record.h"
#include "record/WebcamPicture.h"

#include <QBuffer>
#include <QDebug>
#include <cstring>
#include <type_traits>

namespace {

constexpr int kWebcamMode = 2;

void logNumber(const char *label, int value)
{
    writeLog("[UI] %s:%s", label, QByteArray::number(value).constData());
}

// A recording reads none of the conversion blocks, but a reused job must not carry old values.
void resetJob(MediaJobParams &job)
{
    job.formatName.clear();
    job.VideoEncParam = VideoEncodeParams();
    job.audioCodec = 0;
    job.audioSampleRate = 0;
    job.audioChannels = 0;
    job.audioBitRate = 0;
    job.audioQuality = 0;
    job.audioBitDepth = 0;
    // Clearing with memset is valid only while the block is trivially copyable; a member such as a
    // QString would stop the build here.
    static_assert(std::is_trivially_copyable<VECropSettings>::value, "the crop block is cleared bytewise");
    std::memset(static_cast<void *>(&job.crop), 0, sizeof job.crop);
    job.rectString = RectStringParams();
    job.rectStringExt = RectStringExtParams();
    job.trimStart = 0;
    job.trimValues[0] = job.trimValues[1] = 0;
    job.trimLength = 0;
    std::fill(std::begin(job.trimTail), std::end(job.trimTail), 0);
    job.tags = AudioTagParams();
    job.levels = LevelParams { 0, 0, 0 };
    job.imageWatermark.reset();
}

// A side of 0 in the format means as large as the source. Each side is settled by itself: in
// webcam mode, a format width of 0 and a camera 1280 pixels wide give 1280, while a height set in
// the format is kept.
int outputSide(int formatSide, int cameraSide, int areaSide, const CurrentFormatParams &format, int mode)
{
    if (format.noVideo)
        return 0;
    if (formatSide != 0)
        return formatSide;
    return mode == kWebcamMode ? cameraSide : areaSide;
}

bool countsFramesByFlag(const QString &format)
{
    for (const char *name : { "AVI", "mpegts", "MPEG1VIDEO" }) {
        if (format.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The PCM codec of a sample depth; other depths keep the codec.
int pcmCodecForDepth(int depth, int codec)
{
    switch (depth) {
    case 8:
        return NXC_CODEC_PCM_U8;
    case 16:
        return NXC_CODEC_PCM_S16LE;
    case 24:
        return NXC_CODEC_PCM_S24LE;
    case 32:
        return NXC_CODEC_PCM_S32LE;
    default:
        return codec;
    }
}

} // namespace

void fillJobParams(MediaJobParams &job, const CurrentFormatParams &format, const RecordJobSource &source)
{
    writeLog("[UI] Converter Info:");
    // Comes first, so a field that is not assigned below keeps its cleared value and nothing from
    // an earlier use of the job.
    resetJob(job);

    qDebug().noquote() << "------format:" << format.format;
    const QByteArray formatName = format.format.toLower().toUtf8();
    writeLog("[UI] Format:%s", formatName.constData());
    job.formatName = formatName;

    VideoEncodeParams &video = job.VideoEncParam;
    video.nFormatID = format.noVideo ? NXC_CODEC_NONE : format.videoCodecId;
    job.audioCodec = format.audioCodecId;
    logNumber("VideoEncParam.nFormatID", video.nFormatID);
    logNumber("VideoEncParam.nFormatID", job.audioCodec);

    video.nFrameRateFlag = countsFramesByFlag(format.format) ? 1 : 0;
    video.nHeight
        = outputSide(format.height, source.cameraSize.height(), source.areaSize.height(), format, source.mode);
    video.nWith = outputSide(format.width, source.cameraSize.width(), source.areaSize.width(), format, source.mode);

    video.nBitRate = format.videoBitRate;
    // Left at 0 so that applyEncoderParams() goes on to the fps and scale pair.
    video.nFrameRate = 0;
    video.nFrameRate_fps = format.fps == 0 && source.mode == kWebcamMode ? source.cameraFps : format.fps;
    // The format's scale belongs to the format's own rate. With format.fps 0 and a webcam at 25,
    // the rate becomes 25 and differs from 0, so the scale is 1; a format at 30000 with scale 1001
    // keeps both.
    video.nFrameRate_scale = video.nFrameRate_fps == format.fps ? format.scale : 1;
    video.nQuality = format.quality;

    writeLog("[UI] -----------VideoEncParam Info-----------");
    writeLog("[UI] Video Encoder:%s", format.videoCodec.toUtf8().constData());
    logNumber("nFrameRateFlag", video.nFrameRateFlag);
    logNumber("nHeight", video.nHeight);
    logNumber("nWith", video.nWith);
    logNumber("nBitRate", video.nBitRate);
    logNumber("nFrameRate", video.nFrameRate);
    logNumber("nFrameRate_fps", video.nFrameRate_fps);
    logNumber("nFrameRate_scale", video.nFrameRate_scale);
    logNumber("nQuality", video.nQuality);

    job.audioChannels = format.channels;
    job.audioSampleRate = format.sampleRate;
    // Vorbis below 32000 Hz refuses the higher bit rates. The engine also steps the rate down
    // for the catalogue's own Vorbis tag.
    const bool lowRateOgg = format.audioCodec == QLatin1String("OGG") && format.sampleRate < 32000;
    job.audioBitRate = lowRateOgg && format.audioBitRate > 160 ? 160000 : format.audioBitRate;
    job.audioQuality = format.quality;
    job.audioBitDepth = format.bitDepth;

    writeLog("[UI] -----------Audio Info-----------");
    writeLog("[UI] Audio Encoder:%s", format.audioCodec.toUtf8().constData());
    logNumber("nChannels", job.audioChannels);
    logNumber("nSampleRate", job.audioSampleRate);
    logNumber("nBitRate", job.audioBitRate);
    logNumber("nQuality", job.audioQuality);
    logNumber("nBitDepth", job.audioBitDepth);
}

void applyEncoderParams(nxc_params *params, const MediaJobParams &job, bool withVideo)
{
    const VideoEncodeParams &video = job.VideoEncParam;
    nxc_params_set_video_codec(params, withVideo ? video.nFormatID : NXC_CODEC_NONE);
    nxc_params_set_audio_codec(params, job.audioCodec);
    // Depth 0 leaves the codec alone. Only the 16-bit PCM codec is exchanged by depth: 24 turns it
    // into the 24-bit one and passes 2 to the call below, while 16 keeps it and passes 1.
    if (job.audioBitDepth != 0) {
        if (job.audioCodec == NXC_CODEC_PCM_S16LE)
            nxc_params_set_audio_codec(params, pcmCodecForDepth(job.audioBitDepth, job.audioCodec));
        nxc_params_op_955(params, job.audioBitDepth <= 16 ? 1 : 2);
    }
    if (video.nFormatID == NXC_CODEC_H264) {
        nxc_params_op_221(params, 2);
        nxc_params_set_video_profile(params, 66);
    } else if (video.nFormatID == NXC_CODEC_HEVC) {
        nxc_params_op_221(params, 2);
        nxc_params_set_video_profile(params, 1);
    }
    nxc_params_set_video_size(params, video.nWith, video.nHeight);
    // If neither rate is positive, no frame rate is set here at all.
    if (video.nFrameRate > 0)
        nxc_params_set_frame_rate(params, video.nFrameRate, 100);
    else if (video.nFrameRate_fps > 0)
        nxc_params_set_frame_rate(params, video.nFrameRate_fps, video.nFrameRate_scale);

    qDebug() << "VideoQuality---------------------->:" << video.nQuality;
    // Quality and bit rate exclude each other: a quality other than -1, even 0, wins and the bit
    // rate is ignored; with -1 the bit rate is used if positive.
    if (video.nQuality != -1)
        nxc_params_set_video_quality(params, video.nQuality);
    else if (video.nBitRate > 0)
        nxc_params_set_video_bit_rate(params, video.nBitRate);

    // A job that names no channels or sample rate gets two channels at 44100 Hz; a bit rate of 0
    // is not passed on.
    nxc_params_set_audio_channels(params, job.audioChannels ? job.audioChannels : 2);
    nxc_params_set_audio_sample_rate(params, job.audioSampleRate ? job.audioSampleRate : 44100);
    if (job.audioBitRate > 0)
        nxc_params_set_audio_bit_rate(params, job.audioBitRate);
    nxc_params_op_377(params, 2);
}

QImage webcamCircleMask(const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    return blackenOutsideCircle(mask);
}

void applyWebcamCircleMask(nxc_params *params, const QSize &cameraSize)
{
    const QImage mask = webcamCircleMask(cameraSize);
    if (mask.isNull())
        return;
    // The image and scale calls below carry no index, so the overlay has to be selected before
    // them.
    nxc_params_select_overlay(params, 0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!mask.save(&buffer, "PNG")) {
        writeLog("[UI] webcam circle mask: cannot encode");
        return;
    }
    // Created and released in this function; the release has to stay after the last call that is
    // handed the source.
    nxc_source *source = nxc_source_create_from_memory(png.constData(), size_t(png.size()), 1);
    nxc_params_set_overlay_image(params, source);
    nxc_params_set_overlay_scale(params, 1.0, 1.0);
    nxc_source_release(source);
}
