// The file a recording writes: the encoder parameters chosen for it from the output format and
// the recording's source, and its description once it is finished.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>

struct ConvertedInfo;
struct CameraSettings;
struct CurrentFormatParams;
struct nxc_params;
class QProjectSetting;

class RecordOutputFile {
public:
    // The engine parameters of a recording of mode into path, owned by the caller.
    nxc_params *begin(const QString &path, const CurrentFormatParams &format, const QProjectSetting &settings, int mode,
        const CameraSettings &camera, bool withVideo);
    QString path() const { return m_path; }
    // The container the engine writes, as it names it.
    QByteArray container() const { return m_container; }
    // The frame rate asked of the engine, as a fraction (the engine's own 30 when none is set).
    int frameRateNum() const { return m_rateNum; }
    int frameRateDen() const { return m_rateDen; }
    // The library entry of the finished file, dated from the moment its recording began (begin),
    // however much later its file was finished or made anew.
    void describe(ConvertedInfo &info, const QString &thumbnailPath, int64_t recordedTime, bool videoFile);
    // "mm:ss" under an hour, else "hh:mm:ss" with the hours as they come (25:00:00).
    static QString durationText(int64_t microseconds);

private:
    QString m_path;
    QByteArray m_container;
    // The picture size and the format's container and file suffix, for the description.
    int m_width = 0;
    int m_height = 0;
    int m_rateNum = 30;
    int m_rateDen = 1;
    // Seconds since the epoch, as the library keeps dates; 0 before begin.
    qint64 m_startedAt = 0;
    QString m_formatName;
    QString m_formatSuffix;
};
