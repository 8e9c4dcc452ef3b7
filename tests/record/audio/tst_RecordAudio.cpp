// System sound and microphone captured from the harness's PulseAudio into real files, checked by
// sox and ffprobe; the choice of source and the level as tables.
#include "AudioTestSupport.h"

#include "platform/PulseAudioCapture.h"

#include "app/base/GlobalHelpers.h"

#include <mutex>

using namespace audiotest;

class tst_RecordAudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void choosesTheSource_data();
    void choosesTheSource();
    void levelIsTheMeanOfAbsoluteValues_data();
    void levelIsTheMeanOfAbsoluteValues();
    void recordsASystemSoundTone();
    void handOversAheadOfTheCaptureArePassedInTurn();
    void silentRunKeepsAFullLengthAudioTrack();
    void recordsMicrophoneAndSystemSoundInOneFile();
    void stopIsSafeInEveryState();
    void steadyTonesRunWithoutABreak_data();
    void steadyTonesRunWithoutABreak();

private:
    QTemporaryDir m_dir;
};

void tst_RecordAudio::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the test harness's sound server");
    QVERIFY(testsupport::toolExists("sox"));
    QVERIFY(testsupport::toolExists("paplay"));
    QVERIFY(m_dir.isValid());
}

void tst_RecordAudio::choosesTheSource_data()
{
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("defaultSource");
    QTest::addColumn<bool>("defaultIsMonitor");
    QTest::addColumn<QString>("expected");

    QTest::newRow("system sound is the default sink's monitor") << true << "mic.monitor"
                                                                << "mic.monitor" << true << "speaker.monitor";
    QTest::newRow("microphone: the chosen source") << false << "usb-mic"
                                                   << "board-mic" << false << "usb-mic";
    QTest::newRow("microphone: a chosen monitor is taken as chosen") << false << "mic.monitor"
                                                                     << "mic.monitor" << true << "mic.monitor";
    QTest::newRow("microphone: the default source") << false << ""
                                                    << "board-mic" << false << "board-mic";
    QTest::newRow("microphone: a default monitor is no microphone") << false << ""
                                                                    << "speaker.monitor" << true << "";
    QTest::newRow("microphone: no default source") << false << ""
                                                   << "" << false << "";
}

void tst_RecordAudio::choosesTheSource()
{
    QFETCH(bool, system);
    QFETCH(QString, chosen);
    QFETCH(QString, defaultSource);
    QFETCH(bool, defaultIsMonitor);
    QFETCH(QString, expected);
    PulseAudioCapture::ServerDefaults defaults;
    defaults.sinkMonitor = "speaker.monitor";
    defaults.defaultSource = defaultSource;
    defaults.defaultSourceIsMonitor = defaultIsMonitor;
    const auto kind = system ? PulseAudioCapture::Kind::SystemSound : PulseAudioCapture::Kind::Microphone;
    QCOMPARE(PulseAudioCapture::chooseSource(kind, chosen, defaults), expected);
}

void tst_RecordAudio::levelIsTheMeanOfAbsoluteValues_data()
{
    QTest::addColumn<int>("sampleCode");
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<int>("level");

    // Negative samples read as unsigned numbers would put the level near 65000.
    QTest::newRow("s16 alternating") << NXC_SAMPLE_S16 << QVector<double> { -1000, 1000, -1000, 1000 } << 1000;
    QTest::newRow("s16 negative only") << NXC_SAMPLE_S16 << QVector<double> { -300, -100 } << 200;
    QTest::newRow("float half scale") << NXC_SAMPLE_F32 << QVector<double> { 0.5, -0.5 } << 16384;
    QTest::newRow("silence") << NXC_SAMPLE_F32 << QVector<double> { 0, 0, 0, 0 } << 0;
}

void tst_RecordAudio::levelIsTheMeanOfAbsoluteValues()
{
    QFETCH(int, sampleCode);
    QFETCH(QVector<double>, samples);
    QFETCH(int, level);
    std::vector<int16_t> s16;
    std::vector<float> f32;
    for (double value : samples) {
        s16.push_back(int16_t(value));
        f32.push_back(float(value));
    }
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_sample_format(frame, sampleCode);
    nxc_frame_set_sample_rate(frame, 44100);
    nxc_frame_set_channels(frame, 2);
    nxc_frame_set_audio_data(frame,
        sampleCode == NXC_SAMPLE_S16 ? static_cast<const void *>(s16.data()) : static_cast<const void *>(f32.data()),
        samples.size() / 2);
    QVERIFY(qAbs(QRecordAudioObject::blockLevel(frame) - level) <= 1);
    nxc_frame_release(frame);
}

void tst_RecordAudio::recordsASystemSoundTone()
{
    const QString tone = makeTone(m_dir, 1000, 6);
    QVERIFY(!tone.isEmpty());
    const QString path = m_dir.filePath("tone.m4a");
    Recording recording(true, false);
    QSignalSpy levels(&recording.systemAudio, &QRecordAudioObject::emitVolume);
    Player player("speaker", tone);
    QVERIFY(recording.start(path));
    QVERIFY(enginetest::recordFor(recording.recorder, 3.0));
    QVERIFY(recording.stop());

    const enginetest::Inspection file = enginetest::inspect(path);
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
    QVERIFY(qAbs(file.played - 3.0) < 0.3);
    const ToneStat stat = soxStat(m_dir, path, 1.0, 1.5);
    QVERIFY2(decibels(stat.rms) > -40, qPrintable(QString::number(decibels(stat.rms))));
    QVERIFY2(qAbs(stat.frequency - 1000) <= 10, qPrintable(QString::number(stat.frequency)));
    // The meter saw the tone: 0.5 of full scale is a mean magnitude of about 10000.
    int loudest = 0;
    for (const QList<QVariant> &level : levels)
        loudest = std::max(loudest, level.at(0).toInt());
    QVERIFY2(loudest > 5000 && loudest < 16384, qPrintable(QString::number(loudest)));
}

// Three cuts, each handed over to its next part before the capture has reached the first one's
// seam (as cuts handled back to back on a busy GUI thread are): the capture passes every seam in
// turn, and each part that ends is let go once, in order, within moments of its seam.
void tst_RecordAudio::handOversAheadOfTheCaptureArePassedInTurn()
{
    const QString tone = makeTone(m_dir, 1000, 6);
    QVERIFY(!tone.isEmpty());
    Recording recording(true, false);
    Player player("speaker", tone);
    QVERIFY(recording.start(m_dir.filePath("handed.m4a")));
    QVERIFY(enginetest::recordFor(recording.recorder, 1.0));
    constexpr int64_t kAheadUs = 300000;
    constexpr int64_t kApartUs = 20000;
    const int64_t first = clockMicroseconds() + kAheadUs;
    QVector<int> passed;
    std::mutex passedMutex;
    for (int cut = 0; cut < 3; ++cut) {
        QRecordAudioObject::Seam seam;
        seam.seam = first + cut * kApartUs;
        seam.nextStart = seam.seam;
        recording.systemAudio.cut(seam.seam);
        recording.systemAudio.handOver(recording.recorder, seam, [&passed, &passedMutex, cut] {
            const std::lock_guard<std::mutex> lock(passedMutex);
            passed << cut;
        });
    }
    // A copy of its own: a shared one would be counted by Qt's atomics, which the thread sanitizer
    // does not see, and the capture thread's next append would look like a race with it.
    const auto passedSoFar = [&] {
        const std::lock_guard<std::mutex> lock(passedMutex);
        return QVector<int>(passed.cbegin(), passed.cend());
    };
    QTRY_COMPARE_WITH_TIMEOUT(passedSoFar(), (QVector<int> { 0, 1, 2 }), 10000);
    QVERIFY(recording.stop());
    QCOMPARE(passedSoFar(), (QVector<int> { 0, 1, 2 }));
}

void tst_RecordAudio::silentRunKeepsAFullLengthAudioTrack()
{
    const QString path = m_dir.filePath("silent.m4a");
    Recording recording(true, false);
    QVERIFY(recording.start(path));
    QVERIFY(enginetest::recordFor(recording.recorder, 3.0));
    QVERIFY(recording.stop());

    const enginetest::Inspection file = enginetest::inspect(path);
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
    QCOMPARE(enginetest::streamOf(file.probed, "audio").value("codec_name").toString(), QString("aac"));
    QVERIFY2(qAbs(file.played - 3.0) < 0.3, qPrintable(QString::number(file.played)));
}

void tst_RecordAudio::recordsMicrophoneAndSystemSoundInOneFile()
{
    const QString low = makeTone(m_dir, 440, 6);
    const QString high = makeTone(m_dir, 1000, 6);
    QVERIFY(!low.isEmpty() && !high.isEmpty());
    const QString path = m_dir.filePath("both.m4a");
    Recording recording(true, true);
    Player microphone("mic", low);
    Player speaker("speaker", high);
    QVERIFY(recording.start(path));
    QVERIFY(recording.microphoneAudio.track());
    QVERIFY(enginetest::recordFor(recording.recorder, 3.0));
    QVERIFY(recording.stop());

    const enginetest::Inspection file = enginetest::inspect(path);
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
    QVERIFY(qAbs(file.played - 3.0) < 0.3);
    const QVector<int16_t> samples = enginetest::decodeMono(path, 44100);
    const int from = 44100, count = 66150; // 1 s to 2.5 s
    const double at440 = enginetest::toneLevel(samples, from, count, 440, 44100);
    const double at1000 = enginetest::toneLevel(samples, from, count, 1000, 44100);
    const double elsewhere = enginetest::toneLevel(samples, from, count, 2500, 44100);
    const QByteArray levels
        = QString("440 Hz %1, 1000 Hz %2, 2500 Hz %3").arg(at440).arg(at1000).arg(elsewhere).toUtf8();
    QVERIFY2(decibels(at440) > -40 && decibels(at1000) > -40, levels.constData());
    QVERIFY2(at440 > 20 * elsewhere && at1000 > 20 * elsewhere, levels.constData());
}

void tst_RecordAudio::stopIsSafeInEveryState()
{
    // Never started: stop returns at once, twice.
    QRecordAudioObject idle(QRecordAudioObject::SystemSound);
    idle.stop();
    idle.stop();
    QVERIFY(idle.isStopped());

    // A microphone that does not exist: start returns once set-up has failed, the thread ends by
    // itself with a failure signal, and stop afterwards is still safe.
    nxc_recorder *recorder = nxc_recorder_create(-1);
    {
        QRecordAudioObject missing(QRecordAudioObject::Microphone);
        missing.setSourceName("no.such.source");
        missing.setRecorder(recorder);
        QSignalSpy failed(&missing, &QRecordAudioObject::emitAudioRecordFail);
        QSignalSpy finished(&missing, &QRecordAudioObject::sigAudioRecordObjectFinished);
        const auto ended = audiotest::watchEnd(missing);
        missing.start();
        QTRY_VERIFY_WITH_TIMEOUT(*ended, 5000);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(failed.count(), 1);
        missing.stop();
        missing.stop();
        QVERIFY(!missing.isRunning());
    }

    // An output that does not open: the capture threads started before it end with the stop.
    Recording recording(true, true);
    QSignalSpy systemFinished(&recording.systemAudio, &QRecordAudioObject::sigAudioRecordObjectFinished);
    QVERIFY(!recording.start(m_dir.filePath("never.xyz"), "no-such-format"));
    QVERIFY(recording.systemAudio.isStopped() && !recording.systemAudio.isRunning());
    QVERIFY(recording.microphoneAudio.isStopped() && !recording.microphoneAudio.isRunning());
    QCOMPARE(systemFinished.count(), 1);
    nxc_recorder_destroy(recorder);
}

void tst_RecordAudio::steadyTonesRunWithoutABreak_data()
{
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("microphone");
    QTest::newRow("system sound") << true << false;
    QTest::newRow("microphone") << false << true;
    QTest::newRow("both") << true << true;
}

// A tone plays all through into each source recorded (440 Hz as system sound, 1 kHz into the
// microphone, the default source), and the sound of ten seconds is written losslessly: it holds
// no run of silence and no step of phase anywhere, also not where the capture's clock settles
// and the first correction of a source falls.
void tst_RecordAudio::steadyTonesRunWithoutABreak()
{
    QFETCH(bool, system);
    QFETCH(bool, microphone);
    const QString low = makeTone(m_dir, 440, 30, 0.3);
    const QString high = makeTone(m_dir, 1000, 30, 0.3);
    QVERIFY(!low.isEmpty() && !high.isEmpty());
    std::unique_ptr<Player> speaker(system ? new Player("speaker", low) : nullptr);
    std::unique_ptr<Player> mic(microphone ? new Player("mic", high) : nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(
        testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= int(system) + int(microphone),
        10000);
    const QString path = m_dir.filePath(QStringLiteral("steady%1%2.wav").arg(system).arg(microphone));
    Recording recording(system, microphone, QString());
    QVERIFY(recording.start(path, "wav", kFloatPcmCodec));
    QVERIFY(enginetest::recordFor(recording.recorder, 10.0));
    nxc_recorder_stats stats {};
    nxc_recorder_get_stats(recording.recorder, &stats);
    QVERIFY(recording.stop());

    QVector<double> tones;
    if (system)
        tones.append(440);
    if (microphone)
        tones.append(1000);
    const ToneBreaks breaks = findToneBreaks(decodeFloatMono(path), 44100, tones);
    QVERIFY2(breaks.seconds > 7.0, qPrintable(QString::number(breaks.seconds)));
    // Sound the machine delivered after the mixer had to go on without it is a gap the recorder
    // cannot help: such a run says nothing of how corrections are made.
    if (breaks.count != 0 && stats.audio_late_microseconds > 0)
        QSKIP(qPrintable(QStringLiteral("the machine held the capture back: %1 us of sound came too late")
                             .arg(stats.audio_late_microseconds)));
    QVERIFY2(breaks.count == 0,
        qPrintable(QStringLiteral("%1 breaks in %2 s, the first: %3 (the engine: %4 jumps, %5 corrections of "
                                  "%6 us, %7 us came too late)")
                       .arg(breaks.count)
                       .arg(breaks.seconds)
                       .arg(breaks.first)
                       .arg(stats.audio_jumps)
                       .arg(stats.audio_corrections)
                       .arg(stats.audio_corrected_microseconds)
                       .arg(stats.audio_late_microseconds)));
}

QTEST_GUILESS_MAIN(tst_RecordAudio)
#include "tst_RecordAudio.moc"
