/*
 * Turns a recording's settings into the engine's parameter set at its start, and later into an
 * entry that describes the file. The first step also keeps the path, start time, picture size and
 * format names in members, and the second reads them back, so begin has to run before describe for
 * the same file. The job record between format and parameters lives only inside begin.
 */
#include "record/RecordOutputFile.h"

#include "app/base/GlobalHelpers.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "media/records/ConvertedInfo.h"
#include "record/RecordEncoderParams.h"
#include "record/WebcamPicture.h"
#include "record/base/CameraInfo.h"

#include <QDateTime>
#include <QFileInfo>

#include <memory>

namespace {

constexpr int64_t kSecond = 1000000;

} // namespace

// The parameter set is created here and not released here, so it passes to the caller.
nxc_params *RecordOutputFile::begin(const QString &path, const CurrentFormatParams &format,
    const QProjectSetting &settings, int mode, const CameraSettings &camera, bool withVideo)
{
    m_path = path;
    m_startedAt = QDateTime::currentSecsSinceEpoch();
    auto job = std::make_unique<MediaJobParams>();
    RecordJobSource source;
    source.mode = mode;
    source.areaSize = settings.record.szRec;
    source.cameraSize = camera.resolution;
    source.cameraFps = camera.frameRate;
    fillJobParams(*job, format, source);
    m_container = job->formatName;
    m_width = job->VideoEncParam.nWith;
    m_height = job->VideoEncParam.nHeight;
    const auto &video = job->VideoEncParam;
    // As applyEncoderParams hands it on: hundredths of a frame, else frames over a scale.
    m_rateNum = video.nFrameRate > 0 ? video.nFrameRate : video.nFrameRate_fps > 0 ? video.nFrameRate_fps : 30;
    // A rate of 2997 becomes 2997/100; with that at 0, 30000 over a scale of 1001 stays
    // 30000/1001; with neither, 30/1. The scale is raised to at least 1 so the denominator is
    // never zero.
    m_rateDen = video.nFrameRate > 0 ? 100 : video.nFrameRate_fps > 0 ? qMax(1, video.nFrameRate_scale) : 1;
    m_formatName = format.format;
    m_formatSuffix = format.suffix;

    nxc_params *params = nxc_params_create();
    applyEncoderParams(params, *job, withVideo);
    // The recorded webcam picture stays rectangular; the engine lays the round mask over it.
    if (mode == RecordModeWebcam && settings.camera.eShape == WebcamCircle)
        applyWebcamCircleMask(params, settings.camera.curFormat.resolution);
    // Audio mode matches neither branch and gets no output size.
    if (mode == RecordModeWebcam)
        nxc_params_set_output_size(params, camera.resolution.width(), camera.resolution.height());
    else if (mode == RecordModeScreen || mode == RecordModeGame || mode == RecordModeWindow)
        nxc_params_set_output_size(params, settings.record.szRec.width(), settings.record.szRec.height());
    return params;
}

void RecordOutputFile::describe(ConvertedInfo &info, const QString &thumbnailPath, int64_t recordedTime, bool videoFile)
{
    m_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    info.filePath = m_path;
    info.thumbnailPath = thumbnailPath;
    info.width = m_width;
    info.height = m_height;
    info.resolutionText = resolutionText(m_width, m_height);
    const QFileInfo file(m_path);
    // A missing file is described with size 0 and creation time 0 rather than refused.
    info.fileSize = file.exists() ? file.size() : 0;
    info.sizeText = formatFileSize(quint64(info.fileSize));
    // Not the file's own time: a part ended by a cut may be finished, or made regular into a new
    // file, long after the next part began, and the library orders a recording's parts by this.
    info.createTime = !file.exists() ? 0 : m_startedAt > 0 ? m_startedAt : fileCreationTime(m_path).toSecsSinceEpoch();
    info.format = m_formatName;
    info.extension = m_formatSuffix;
    info.artist.clear();
    info.durationText = durationText(recordedTime);
    info.duration = recordedTime;
    info.videoFile = videoFile;
    info.newFile = true;
    info.imageFile = false;
}

// Part seconds are cut off and negative times count as zero: 3725000000 gives 3725 seconds and
// "01:02:05", while 59999999 gives "00:59". Hours appear only from one hour on.
QString RecordOutputFile::durationText(int64_t microseconds)
{
    const qint64 seconds = qMax<qint64>(0, microseconds / kSecond);
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds = QStringLiteral("%1:%2")
                                       .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
                                       .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return minutesSeconds;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutesSeconds);
}
