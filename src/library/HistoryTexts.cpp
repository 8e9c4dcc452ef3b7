/*
 * Turns the raw values of a library entry into display texts. QHistoryChunk::displayText picks the
 * function by the entry's key and hands on the format number, which each function except
 * dateTimeText switches on. The format numbers share one enum, so a number meant for another kind
 * of value lands in the default branch: the plain value, or KB for a file size. No function keeps
 * anything between calls, apart from the compiled pattern in scaled.
 */
#include "library/HistoryTexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Two decimals, then trailing zeros and a bare decimal point dropped: 1.50 -> 1.5, 2.00 -> 2.
QString scaled(double value, const char *unit)
{
    // The match must reach the end of the text, so the decimal point shields the zeros of the
    // whole part: 100.00 becomes 100, not 1.
    static const QRegularExpression trailingZeros(QStringLiteral("(\\.){0,1}0+$"));
    return QString::number(value, 'f', 2).remove(trailingZeros) + QLatin1String(unit);
}

// Fills up with zeros but cuts nothing: 7 at width 2 is "07", 123 stays "123".
QString padded(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString soundChannelText()
{
    return QCoreApplication::translate("HistoryTexts", "Sound Channel");
}

// Rates count in thousands, file sizes in steps of 1024 although labelled KB to TB: 1536 bytes are
// "1.5 KB".
constexpr double kKilo = 1000.0;
constexpr double kMega = 1000000.0;
constexpr double kGiga = 1000000000.0;
constexpr quint64 kKiB = 1ULL << 10;
constexpr quint64 kMiB = 1ULL << 20;
constexpr quint64 kGiB = 1ULL << 30;
constexpr quint64 kTiB = 1ULL << 40;

} // namespace

QString durationText(quint64 microseconds, int format)
{
    // Fractions are dropped, not rounded: 3661234567 microseconds are 3661234 ms, shown as
    // "01:01:01.234" by the full clock. Hours do not wrap into days, so 100 hours show as "100".
    const quint64 ms = quint64(double(microseconds) / 1000.0);
    const quint64 hours = ms / 3600000;
    const quint64 minutes = (ms / 60000) % 60;
    const quint64 seconds = (ms / 1000) % 60;
    switch (format) {
    case HistoryTextHoursMinutes:
        return QStringLiteral("%1:%2").arg(padded(hours, 2), padded(minutes, 2));
    case HistoryTextHoursMinutesSeconds:
        return QStringLiteral("%1:%2:%3").arg(padded(hours, 2), padded(minutes, 2), padded(seconds, 2));
    case HistoryTextFullClock:
        return QStringLiteral("%1:%2:%3.%4")
            .arg(padded(hours, 2), padded(minutes, 2), padded(seconds, 2), padded(ms % 1000, 3));
    default:
        return QString::number(microseconds);
    }
}

QString pathText(const QString &path, int format)
{
    // The name is kept whole up to its extension: "v1.2 final.cut.webm" is never "v1.webm".
    const QFileInfo info(path);
    switch (format) {
    case HistoryTextFileName:
        return info.completeBaseName() + QLatin1Char('.') + info.suffix();
    case HistoryTextPathWithoutSuffix:
        // A relative path comes out absolute, resolved against the current directory.
        return info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    case HistoryTextBaseName:
        return info.completeBaseName();
    default:
        return path;
    }
}

QString fileSizeText(quint64 bytes, int format)
{
    const double value = double(bytes);
    switch (format) {
    case HistoryTextSizeAuto:
        // Largest unit first, compared on the exact byte count before rounding: 1048575 bytes are
        // still below 1 MB and show as "1024 KB".
        if (bytes >= kTiB)
            return scaled(value / double(kTiB), " TB");
        if (bytes >= kGiB)
            return scaled(value / double(kGiB), " GB");
        if (bytes >= kMiB)
            return scaled(value / double(kMiB), " MB");
        if (bytes >= kKiB)
            return scaled(value / double(kKiB), " KB");
        return QString::number(bytes) + QLatin1String(" B");
    case HistoryTextSizeBytes:
        return QString::number(bytes) + QLatin1String(" B");
    case HistoryTextSizeMB:
        return scaled(value / double(kMiB), " MB");
    case HistoryTextSizeGB:
        return scaled(value / double(kGiB), " GB");
    case HistoryTextSizeTB:
        return scaled(value / double(kTiB), " TB");
    // HistoryTextSizeKB has no case of its own and lands here too. Very small files round down: 5
    // bytes show as "0 KB".
    default:
        return scaled(value / double(kKiB), " KB");
    }
}

QString bitRateText(quint64 bitsPerSecond, int format)
{
    switch (format) {
    case HistoryTextBitRateAuto:
        // The largest unit is kbps: 5000000 shows as "5000 kbps", 999 as "999 bps".
        if (bitsPerSecond >= 1000)
            return scaled(double(bitsPerSecond) / kKilo, " kbps");
        return QString::number(bitsPerSecond) + QLatin1String(" bps");
    case HistoryTextBitRateBps:
        return QString::number(bitsPerSecond) + QLatin1String(" bps");
    case HistoryTextBitRateKbps:
        return scaled(double(bitsPerSecond) / kKilo, " kbps");
    default:
        return QString::number(bitsPerSecond);
    }
}

QString sampleRateText(quint64 hertz, int format)
{
    const double value = double(hertz);
    switch (format) {
    case HistoryTextSampleRateAuto:
        // Tested from the largest unit down, as any rate past a higher limit also passes the lower
        // ones: 44100 falls through to "44.1 KHz".
        if (hertz >= 1000000000ULL)
            return scaled(value / kGiga, " GHz");
        if (hertz >= 1000000ULL)
            return scaled(value / kMega, " MHz");
        if (hertz >= 1000ULL)
            return scaled(value / kKilo, " KHz");
        return QString::number(hertz) + QLatin1String(" Hz");
    case HistoryTextSampleRateHz:
        return QString::number(hertz) + QLatin1String(" Hz");
    case HistoryTextSampleRateKHz:
        return scaled(value / kKilo, " KHz");
    case HistoryTextSampleRateMHz:
        return scaled(value / kMega, " MHz");
    case HistoryTextSampleRateGHz:
        return scaled(value / kGiga, " GHz");
    default:
        return QString::number(hertz);
    }
}

QString channelsText(int channels, int format)
{
    // Returning here for every format keeps zero and negative counts out of the subtraction below.
    if (channels <= 0)
        return QStringLiteral("0");
    // Six channels and more are one low-frequency channel plus the rest: 6 is "5.1".
    const QString surround = QString::number(channels - 1) + QLatin1String(".1");
    switch (format) {
    case HistoryTextChannelsSurround:
        // 5 stays "5", 8 becomes "7.1".
        return channels > 5 ? surround : QString::number(channels);
    case HistoryTextChannelsNamed:
        if (channels == 1)
            return QCoreApplication::translate("HistoryTexts", "Mono");
        if (channels == 2)
            return QCoreApplication::translate("HistoryTexts", "Stereo");
        // Only 3 to 5 get this far: 4 gives the number, a space and the translated words.
        if (channels <= 5)
            return QStringLiteral("%1 %2").arg(channels).arg(soundChannelText());
        return QStringLiteral("%1%2").arg(surround, soundChannelText());
    default:
        return QString::number(channels);
    }
}

QString dateTimeText(quint64 seconds)
{
    // fromTime_t takes an unsigned 32-bit count, hence the cast; 0 shows the start of 1970 UTC in
    // local time, not an empty text.
    return QDateTime::fromTime_t(quint32(seconds)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
