// A tone that tells where in its cycle it is at every moment, for reading a recorded sound across
// the cut between two files: shared by the tests and the split bench.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <cmath>

// A tone that steps to the next of kSteps pitches every kStepMs, round and round: read at any
// moment, it says where in its cycle the player was. Made by ffmpeg, stereo at 48 kHz.
namespace steppedtone {

constexpr int kStepMs = 100;
constexpr int kSteps = 12;
constexpr int kRate = 48000;
// The tone is read in windows this long.
constexpr int kWindowMs = 5;
inline double pitch(int step)
{
    return 600 + 500 * step;
}

inline QString make(const QTemporaryDir &dir, double seconds)
{
    const QString path = dir.filePath(QStringLiteral("stepped.wav"));
    const QString expression
        = QStringLiteral("0.5*sin(2*PI*(600+500*mod(floor(t*%1)\\,%2))*t)").arg(1000 / kStepMs).arg(kSteps);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-y", "-v", "error", "-f", "lavfi", "-i",
            QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(expression).arg(kRate).arg(seconds), "-ac", "2", path });
    const bool made = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    return made ? path : QString();
}

// The step each window of a file's sound holds, -1 where it is quiet.
inline QVector<int> read(const QString &file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-v", "error", "-i", file, "-vn", "-f", "f32le", "-ac", "1", "-ar", QString::number(kRate), "-" });
    ffmpeg.waitForFinished(60000);
    const QByteArray out = ffmpeg.readAllStandardOutput();
    const auto *samples = reinterpret_cast<const float *>(out.constData());
    const int count = out.size() / int(sizeof(float));
    const int window = kRate * kWindowMs / 1000;
    QVector<int> steps;
    for (int from = 0; from + window <= count; from += window) {
        double energy = 0;
        for (int i = from; i < from + window; ++i)
            energy += double(samples[i]) * samples[i];
        int best = -1;
        double bestPower = 0;
        if (energy / window > 0.01) {
            // Goertzel's power of each pitch over the window.
            for (int step = 0; step < kSteps; ++step) {
                const double coefficient = 2 * std::cos(2 * M_PI * pitch(step) / kRate);
                double before = 0;
                double last = 0;
                for (int i = from; i < from + window; ++i) {
                    const double value = samples[i] + coefficient * before - last;
                    last = before;
                    before = value;
                }
                const double power = before * before + last * last - coefficient * before * last;
                if (power > bestPower) {
                    bestPower = power;
                    best = step;
                }
            }
        }
        steps.append(best);
    }
    return steps;
}

// How much of the tone lies between the end of one part's sound and the start of the next's, in
// milliseconds: above 0 it is in neither part, below 0 in both. Each side is read from the step
// it ends or starts in and how long that step lasts there. A window or two that the encoder's
// first or last frame smears reads as any step: a run that short at either end is left out (what
// it held counts as missing).
inline double seamGapMs(const QVector<int> &before, const QVector<int> &after)
{
    constexpr int kShortestRun = 3;
    const auto runFrom = [](const QVector<int> &steps, int at, int direction) {
        int length = 0;
        while (at + length * direction >= 0 && at + length * direction < steps.size()
            && steps[at + length * direction] == steps[at])
            ++length;
        return length;
    };
    int last = before.size() - 1;
    while (last >= 0 && (before[last] < 0 || runFrom(before, last, -1) < kShortestRun))
        last -= before[last] < 0 ? 1 : runFrom(before, last, -1);
    int first = 0;
    while (first < after.size() && (after[first] < 0 || runFrom(after, first, 1) < kShortestRun))
        first += after[first] < 0 ? 1 : runFrom(after, first, 1);
    if (last < 0 || first >= after.size())
        return 1e9;
    int tail = 0;
    while (last - tail >= 0 && before[last - tail] == before[last])
        ++tail;
    int head = 0;
    while (first + head < after.size() && after[first + head] == after[first])
        ++head;
    constexpr int kCycleMs = kSteps * kStepMs;
    const int endsAt = before[last] * kStepMs + tail * kWindowMs;
    const int startsAt = after[first] * kStepMs + kStepMs - head * kWindowMs;
    return std::remainder(double(startsAt - endsAt), double(kCycleMs));
}
} // namespace steppedtone
