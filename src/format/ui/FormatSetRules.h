// The small rules of the encoder parameter lists, apart from the widgets so that tables can pin
// them: entry texts and how numbers are read back from them, the frame-rate conversion and the
// two ways a list picks its entry after a change.
#pragma once

#include <QString>
#include <QVector>

namespace formatset {

// Entry texts: "44100 Hz", "192 kbps", "16 bit", "29.97 fps", "70%", "1280x720".
QString sampleRateText(int hz);
QString bitRateText(int kbps);
QString bitDepthText(int bits);
// The value in its shortest form with up to 6 significant digits.
QString frameRateText(double value);
QString qualityText(int percent);
QString sizeText(int width, int height);

// The integer at the start of an entry's text, read as the C library's atoi reads it; 0 when
// there is none ("128 kbps" -> 128, "Auto" -> 0).
int leadingInt(const QString &text);
// The decimal before the first blank; 0 when it is not a number.
double leadingNumber(const QString &text);
// A quality entry: the integer before "%", or 0 for a text without one ("Auto").
int qualityFromText(const QString &text);

// A picked frame rate as the encoder takes it. The three NTSC bands become n*1000/1001; any
// other value v becomes trunc(v + 0.01)/1, so a rate between whole numbers is cut to the lower
// one (12.5 -> 12): the catalogue offers whole rates and the NTSC ones only.
struct FpsScale {
    int fps = 0;
    int scale = 0;
};
FpsScale fpsScaleOf(double value);

// The entry a refilled list shows: the first one, replaced by every later one that is not above
// the previous value (the largest not above it, else the smallest when the values ascend).
// -1 for an empty list.
int indexNotAbove(const QVector<double> &values, double previous);

// The bit rate a refilled bit-rate list selects among ascending values. Entries are taken in
// order; one is selected when it equals the preset's middle value (when that is above 0) or
// is not above the current bit rate, and later selections replace earlier ones. With
// firstAlwaysSelected the first entry is selected before the others are looked at.
struct BitRateChoice {
    int index = -1; // into values; -1: none selected, value is the current bit rate
    int value = 0;
};
BitRateChoice chooseBitRate(const QVector<int> &ascending, int middle, int current, bool firstAlwaysSelected);

} // namespace formatset
