// A source whose latency in the sound server grows mid-recording keeps its place against the
// picture. System sound here is the monitor of a pipe sink in a private server; the test plays the
// speaker's part, taking the sink's output out of the pipe at the real rate, and halfway through
// lets the pipe hold 370 ms instead of 23 ms. The sink then renders that much further ahead, its
// monitor hands the audio over that much earlier, and the sound server reports the sink's latency
// grown by as much. The recording is the A/V bench's (flashes and beeps, measured from the file),
// which prints the mean offsets before and after the change.
#include "PipeSpeaker.h"
#include "common/PrivatePulseServer.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

using audiotest::kBytesPerSecond;
using audiotest::kSmallPipe;
using audiotest::PipeSpeaker;

constexpr int kSeconds = 20;
constexpr int kSplit = 10;

// "  name  before N mean (median M), after N mean (median M), difference D (median E)" from the
// bench's split section.
struct SplitRow {
    int before = 0;
    int after = 0;
    double medianDifference = 1e9;
};

SplitRow splitRow(const QString &output, const QString &name)
{
    const int section = output.indexOf("split at");
    const QRegularExpression row("^\\s+" + QRegularExpression::escape(name)
            + "\\s+before (\\d+)\\s+\\S+ \\(median\\s+\\S+\\), after (\\d+)\\s+\\S+ \\(median\\s+\\S+\\), "
              "difference\\s+\\S+ \\(median\\s+(-?[\\d.]+)\\)",
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = row.match(output, section < 0 ? 0 : section);
    SplitRow result;
    if (section >= 0 && match.hasMatch()) {
        result.before = match.captured(1).toInt();
        result.after = match.captured(2).toInt();
        result.medianDifference = match.captured(3).toDouble();
    }
    return result;
}

} // namespace

class tst_AudioLatencyStep : public QObject {
    Q_OBJECT

private slots:
    void sourceLatencyGrowingMidwayKeepsTheBeepsInPlace();
};

void tst_AudioLatencyStep::sourceLatencyGrowingMidwayKeepsTheBeepsInPlace()
{
    if (!testsupport::toolExists("pulseaudio") || !testsupport::toolExists("ffmpeg"))
        QSKIP("needs pulseaudio and ffmpeg");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath("speaker.pipe");
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    PipeSpeaker speaker(fifo);
    QVERIFY(speaker.isOpen());

    testsupport::PrivatePulseServer server;
    QVERIFY(server.start());
    int code = -1;
    server.pactl({ "load-module", "module-pipe-sink", "sink_name=piped", "file=" + fifo, "format=float32le",
                     "rate=44100", "channels=2" },
        &code);
    QCOMPARE(code, 0);
    server.pactl({ "set-default-sink", "piped" }, &code);
    QCOMPARE(code, 0);

    QProcess bench;
    bench.setProcessChannelMode(QProcess::SeparateChannels);
    bench.start(BENCH_AUDIO_PATH,
        { "--seconds", QString::number(kSeconds), "--sink", "piped", "--split", QString::number(kSplit) });
    QVERIFY(bench.waitForStarted());
    // The recording starts a moment after the bench does; the pipe grows half a second into the
    // split's margin, well clear of the mean before it.
    speaker.start(kSplit + 0.5);
    QVERIFY(bench.waitForFinished((kSeconds + 60) * 1000));
    speaker.stop();
    const QString output = QString::fromUtf8(bench.readAllStandardOutput());
    qInfo().noquote() << output;
    QCOMPARE(bench.exitCode(), 0);

    QVERIFY(speaker.grew());
    // The sink really did render further ahead: the pipe went from 23 ms to well over 100 ms.
    QVERIFY2(speaker.fillBefore() <= kSmallPipe && speaker.fillAfter() >= kBytesPerSecond / 10,
        qPrintable(QString("pipe held %1 then %2 bytes").arg(speaker.fillBefore()).arg(speaker.fillAfter())));

    // Each beep's place in the file against the moment it played, and against its flash.
    const SplitRow audio = splitRow(output, "system sound");
    const SplitRow pairs = splitRow(output, "pairs");
    QVERIFY2(audio.before >= 5 && audio.after >= 5, qPrintable(output));
    QVERIFY2(pairs.before >= 5 && pairs.after >= 5, qPrintable(output));
    // The step is 350 ms; stamped back from now the beeps move by all of it and lose their flashes.
    // On a quiet machine they move by 2-4 ms; the limit is one frame, as a busy machine's timing
    // figures (and the bench's own player) add noise of their own: medians, for the odd late beep.
    const double frameMs = 1000.0 / 30;
    QVERIFY2(std::abs(audio.medianDifference) <= frameMs,
        qPrintable(QString("audio path moved %1 ms").arg(audio.medianDifference)));
    QVERIFY2(std::abs(pairs.medianDifference) <= frameMs,
        qPrintable(QString("A/V offset moved %1 ms").arg(pairs.medianDifference)));
}

QTEST_GUILESS_MAIN(tst_AudioLatencyStep)
#include "tst_AudioLatencyStep.moc"
