/*
 * Converts format settings to display text and back, and picks list entries that best match an
 * earlier choice. The functions keep no state.
 */
#include "format/ui/FormatSetRules.h"

#include <QStringList>
#include <limits>

namespace formatset {

QString sampleRateText(int hz)
{
    return QStringLiteral("%1 Hz").arg(hz);
}

QString bitRateText(int kbps)
{
    return QStringLiteral("%1 kbps").arg(kbps);
}

QString bitDepthText(int bits)
{
    return QStringLiteral("%1 bit").arg(bits);
}

QString frameRateText(double value)
{
    return QString::number(value, 'g', 6) + QStringLiteral(" fps");
}

QString qualityText(int percent)
{
    return QStringLiteral("%1%").arg(percent);
}

QString sizeText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// Reads an optional sign and the ASCII digits after it: "192 kbps" gives 192, text without leading
// digits 0. Checking the limit after each digit clamps long numbers before the 64-bit value can
// overflow.
int leadingInt(const QString &text)
{
    const QString s = text.trimmed();
    int at = 0;
    bool negative = false;
    if (at < s.size() && (s.at(at) == QLatin1Char('-') || s.at(at) == QLatin1Char('+')))
        negative = s.at(at++) == QLatin1Char('-');
    qint64 value = 0;
    for (; at < s.size() && s.at(at).isDigit() && s.at(at).unicode() < 128; ++at) {
        value = value * 10 + (s.at(at).unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

double leadingNumber(const QString &text)
{
    return text.trimmed().section(QLatin1Char(' '), 0, 0).toDouble();
}

// Text without a percent sign gives 0.
int qualityFromText(const QString &text)
{
    const int percent = text.indexOf(QLatin1Char('%'));
    return percent < 0 ? 0 : leadingInt(text.left(percent));
}

// Rates just below 24, 30 and 60 become fractions over 1001, so 29.97 gives 30000/1001. Others are
// truncated after adding 0.01, so 29.995 gives 30/1.
FpsScale fpsScaleOf(double value)
{
    if (value > 23.5 && value < 23.99)
        return { 24000, 1001 };
    if (value > 29.5 && value < 29.99)
        return { 30000, 1001 };
    if (value > 59.5 && value < 59.99)
        return { 60000, 1001 };
    return { int(value + 0.01), 1 };
}

// Expects ascending values: for 24, 25, 30 and a previous 29.97 it returns 1. If all are higher,
// the first is used.
int indexNotAbove(const QVector<double> &values, double previous)
{
    if (values.isEmpty())
        return -1;
    int selected = 0;
    for (int i = 1; i < values.size(); ++i) {
        if (values.at(i) <= previous)
            selected = i;
    }
    return selected;
}

// The last match wins, so middle acts as a floor: with 128, 192, 256, middle 192 and current 100,
// the choice is 192; current 256 gives 256. Without a match, value stays current.
BitRateChoice chooseBitRate(const QVector<int> &ascending, int middle, int current, bool firstAlwaysSelected)
{
    BitRateChoice choice;
    choice.value = current;
    for (int i = 0; i < ascending.size(); ++i) {
        const int value = ascending.at(i);
        if ((i == 0 && firstAlwaysSelected) || (middle > 0 && value == middle) || value <= current)
            choice = { i, value };
    }
    return choice;
}

} // namespace formatset
