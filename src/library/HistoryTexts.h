// How the library shows the values of its entries: durations, paths, sizes, rates, channel
// counts and dates as texts, chosen by one display format number.
#pragma once

#include <QString>
#include <QtGlobal>

enum HistoryTextFormat : int {
    HistoryTextTranslated = 1,
    HistoryTextHoursMinutes = 3,
    HistoryTextHoursMinutesSeconds = 4,
    HistoryTextFullClock = 5,
    HistoryTextWholePath = 6,
    HistoryTextFileName = 7,
    HistoryTextPathWithoutSuffix = 8,
    HistoryTextBaseName = 9,
    HistoryTextSizeAuto = 10,
    HistoryTextSizeBytes = 11,
    HistoryTextSizeKB = 12,
    HistoryTextSizeMB = 13,
    HistoryTextSizeGB = 14,
    HistoryTextSizeTB = 15,
    HistoryTextBitRateAuto = 16,
    HistoryTextBitRateBps = 17,
    HistoryTextBitRateKbps = 18,
    HistoryTextSampleRateAuto = 19,
    HistoryTextSampleRateHz = 20,
    HistoryTextSampleRateKHz = 21,
    HistoryTextSampleRateMHz = 22,
    HistoryTextSampleRateGHz = 23,
    HistoryTextChannelsNumber = 24,
    HistoryTextChannelsSurround = 25,
    HistoryTextChannelsNamed = 26,
};

// Microseconds as "hh:mm", "hh:mm:ss" or "hh:mm:ss.zzz" (formats 3, 4, 5), whole milliseconds.
QString durationText(quint64 microseconds, int format);
// File name, path without suffix or name without suffix (formats 7, 8, 9; the suffix is what
// follows the last dot); the path itself otherwise. Separators stay "/".
QString pathText(const QString &path, int format);
QString fileSizeText(quint64 bytes, int format);
QString bitRateText(quint64 bitsPerSecond, int format);
QString sampleRateText(quint64 hertz, int format);
QString channelsText(int channels, int format);
// Local "yyyy-MM-dd hh:mm:ss" of the low 32 bits of a time in seconds since 1970 UTC.
QString dateTimeText(quint64 seconds);
