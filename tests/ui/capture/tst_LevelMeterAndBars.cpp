// The level meter's lit segments and the audio bars' arithmetic, fed blocks built the way the
// player hands them over (a 44-byte WAVE header, then 16-bit magnitudes) from an ffmpeg sine and
// from silence.
#include "ui/controls/QBaseAudioDataWidget.h"
#include "ui/controls/QLumpProgress.h"

#include "common/TestSupport.h"

#include <QPainter>
#include <QtEndian>
#include <QtTest>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

// A player's audio block: canonical header with the data length at byte 40, then the samples.
QByteArray audioBlock(const QVector<quint16> &samples)
{
    QByteArray block(AudioBars::kHeaderSize, '\0');
    block.replace(0, 4, "RIFF");
    block.replace(8, 8, "WAVEfmt ");
    block.replace(36, 4, "data");
    qToLittleEndian<quint32>(quint32(samples.size() * 2), block.data() + AudioBars::kDataLengthOffset);
    for (const quint16 s : samples) {
        char word[2];
        qToLittleEndian<quint16>(s, word);
        block.append(word, 2);
    }
    return block;
}

// Signed 16-bit PCM turned into the magnitudes the bars read.
QVector<quint16> magnitudes(const QByteArray &pcm)
{
    QVector<quint16> out;
    for (int i = 0; i + 1 < pcm.size(); i += 2)
        out.append(quint16(qAbs(int(qFromLittleEndian<qint16>(pcm.constData() + i)))));
    return out;
}

QVector<quint16> ffmpegSamples(const QString &source, int rate, double seconds)
{
    int code = -1;
    const QByteArray pcm = testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-f", "lavfi", "-i", QStringLiteral("%1:sample_rate=%2").arg(source).arg(rate), "-t",
            QString::number(seconds), "-ac", "1", "-f", "s16le", "-" },
        &code);
    return code == 0 ? magnitudes(pcm) : QVector<quint16>();
}

bool feed(AudioBars &bars, const QByteArray &block, int sps)
{
    return bars.setAudioData(reinterpret_cast<const unsigned char *>(block.constData()), sps);
}

QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Bars 11 px wide with 2 px gaps, built of 3 px blocks 2 px apart.
AudioWaveStyle blockStyle()
{
    AudioWaveStyle style;
    style.barWidth = 11;
    style.barGap = 2;
    style.blockHeight = 3;
    style.blockGap = 2;
    return style;
}

} // namespace

class TestLevelMeterAndBars : public QObject {
    Q_OBJECT

private slots:
    void shouldLightSegmentsInProportion_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("lit");
        QTest::newRow("half") << 36 << 0.5 << 6 << 3;
        QTest::newRow("8 %: 0.48 + 0.5 truncates to 0") << 36 << 0.08 << 6 << 0;
        QTest::newRow("9 %") << 36 << 0.09 << 6 << 1;
        QTest::newRow("full") << 36 << 1.0 << 6 << 6;
        QTest::newRow("over full is cut") << 36 << 1.5 << 6 << 6;
        QTest::newRow("below one segment and gap") << 5 << 1.0 << 0 << 0;
    }

    void shouldLightSegmentsInProportion()
    {
        QFETCH(int, height);
        QFETCH(double, value);
        QFETCH(int, segments);
        QFETCH(int, lit);
        QCOMPARE(QLumpProgress::segmentCount(height, 5, 1), segments);
        QCOMPARE(QLumpProgress::litSegments(height, 5, 1, value), lit);

        // Drawn with the shipped pictures, set up as the panels do.
        QLumpProgress meter;
        meter.setOrientation(Qt::Vertical);
        meter.setBottomImage(kStage + "/image/lunp_bottom.png");
        meter.setTopImage(kStage + "/image/lunp_top.png");
        meter.setSpacing(1);
        meter.setValue(0);
        meter.setFixedHeight(height);
        meter.setValue(value);
        const QImage unlitPicture(kStage + "/image/lunp_bottom.png");
        const QImage litPicture(kStage + "/image/lunp_top.png");
        QVERIFY(!unlitPicture.isNull() && !litPicture.isNull());
        QCOMPARE(meter.width(), unlitPicture.width());
        const QImage image = render(&meter);
        for (int k = 0; k < segments; ++k) {
            const int row = height - 5 - k * 6 + 2; // middle row of segment k
            const QImage &expected = k < lit ? litPicture : unlitPicture;
            QCOMPARE(image.pixelColor(2, row), expected.pixelColor(2, 2));
        }
    }

    void shouldFallBackToRedOnBlack()
    {
        QLumpProgress meter;
        meter.setOrientation(Qt::Vertical);
        meter.setBottomImage(kStage + "/image/lunp_bottom.png");
        meter.setTopImage(kStage + "/image/missing_top.png");
        meter.setSpacing(1);
        meter.resize(8, 36);
        meter.setValue(50);
        QCOMPARE(meter.percentValue(), 50);
        const QImage image = render(&meter);
        QCOMPARE(image.pixelColor(3, 33), QColor(255, 0, 0)); // segment 0, lit
        QCOMPARE(image.pixelColor(3, 21), QColor(255, 0, 0)); // segment 2, lit
        QCOMPARE(image.pixelColor(3, 15), QColor(0, 0, 0)); // segment 3, unlit
        QCOMPARE(image.pixelColor(3, 30).alpha(), 0); // the gap between segments 0 and 1
    }

    void shouldSizeBarsToTheWidget_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("capacity");
        // Bar width 11, bar gap 2, block height 3, block gap 2.
        QTest::newRow("395 x 235") << QSize(395, 235) << 30 << 47;
        QTest::newRow("one bar, one block") << QSize(11, 3) << 1 << 1;
        QTest::newRow("lower than a block") << QSize(100, 2) << 7 << 0;
    }

    void shouldSizeBarsToTheWidget()
    {
        QFETCH(QSize, size);
        QFETCH(int, bars);
        QFETCH(int, capacity);
        AudioWaveStyle style = blockStyle();
        style.mode = 1;
        QBaseAudioDataWidget widget;
        widget.setWaveStyle(style);
        widget.resize(size);
        widget.show(); // the bars follow the style at the next show or resize
        QCOMPARE(widget.bars().barCount(), bars);
        QCOMPARE(widget.bars().capacity(), capacity);
        if (capacity == 47)
            QCOMPARE(widget.bars().barHeight(47), 233);
    }

    void shouldUseOnlyWhatSixteenThousandPerSecondWouldGive_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("used");
        QTest::newRow("44100/s") << 44100 << 1600;
        QTest::newRow("16000/s") << 16000 << 4410;
        QTest::newRow("8000/s") << 8000 << 4410;
    }

    void shouldUseOnlyWhatSixteenThousandPerSecondWouldGive()
    {
        QFETCH(int, rate);
        QFETCH(int, used);
        QCOMPARE(int(AudioBars::usedSamples(4410 * 2, rate)), used);
        // Seen from outside: loud samples after the first 1600 move a bar only when used.
        QVector<quint16> samples(4410, 0);
        for (int i = 1600; i < samples.size(); ++i)
            samples[i] = 60000;
        AudioWaveStyle style;
        AudioBars bars;
        bars.setStyle(style);
        bars.resize(QRect(0, 0, 10, 100));
        QCOMPARE(feed(bars, audioBlock(samples), rate), used == 1600);
    }

    void shouldReadSilenceAndSound()
    {
        AudioWaveStyle style = blockStyle();
        AudioBars bars;
        bars.setStyle(style);
        bars.resize(QRect(0, 0, 395, 235));

        const QVector<quint16> silence = ffmpegSamples(QStringLiteral("anullsrc=channel_layout=mono"), 44100, 0.1);
        const QVector<quint16> sine = ffmpegSamples(QStringLiteral("sine=frequency=1000"), 44100, 0.1);
        QCOMPARE(silence.size(), 4410);
        QCOMPARE(sine.size(), 4410);
        QVERIFY(feed(bars, audioBlock(silence), 44100));
        QVERIFY(std::all_of(bars.values().begin(), bars.values().end(), [](int v) { return v == 0; }));

        QVERIFY(!feed(bars, audioBlock(sine), 44100));
        // ffmpeg's sine has amplitude 1/8: |sin| averages 2/pi of 4096, so 47 x 2608 >> 16 = 1.
        for (int v : bars.values())
            QVERIFY2(v >= 1 && v <= 2, qPrintable(QString::number(v)));

        // Signed samples read as magnitudes: 65535 and 1 average to 32768, half the capacity.
        QVector<quint16> pair(30 * 2);
        for (int i = 0; i < pair.size(); i += 2) {
            pair[i] = 65535;
            pair[i + 1] = 1;
        }
        QVERIFY(!feed(bars, audioBlock(pair), 8000));
        QCOMPARE(bars.values().value(0), (47 * 32768) >> 16);
    }

    void shouldDrawBarsOnlyForAFreshBlock()
    {
        AudioWaveStyle style = blockStyle();
        style.barColor = QColor(0, 255, 0);
        style.mode = 1;
        QBaseAudioDataWidget widget;
        widget.setWaveStyle(style);
        widget.setBackgroundColor(QColor(10, 10, 10));
        widget.setBackgroundColor(QColor()); // invalid: ignored
        widget.resize(395, 235);
        widget.show();
        QByteArray loud = audioBlock(QVector<quint16>(3000, 65535));
        QVERIFY(!widget.setAudioData(reinterpret_cast<unsigned char *>(loud.data()), 8000));
        QImage image = render(&widget);
        // Value 46 (47 x 65535 >> 16): the top block's rows run from 234 - 45 x 5 - 3 = 6 to 8.
        QCOMPARE(image.pixelColor(5, 7), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(5, 3), QColor(10, 10, 10));
        QCOMPARE(image.pixelColor(12, 200), QColor(10, 10, 10)); // the gap between bars
        // A repaint with no new block shows the background only.
        image = render(&widget);
        QCOMPARE(image.pixelColor(5, 7), QColor(10, 10, 10));

        // Mode 0 never draws bars.
        style.mode = 0;
        widget.setWaveStyle(style);
        QVERIFY(!widget.setAudioData(reinterpret_cast<unsigned char *>(loud.data()), 8000));
        QCOMPARE(render(&widget).pixelColor(5, 7), QColor(10, 10, 10));

        // The widget with a fixed style always draws them.
        QAudioDataWidget fixed(nullptr, style);
        fixed.resize(395, 235);
        fixed.show();
        QVERIFY(!fixed.setAudioData(reinterpret_cast<unsigned char *>(loud.data()), 8000));
        QCOMPARE(render(&fixed).pixelColor(5, 7), QColor(0, 255, 0));
    }

    void shouldLetPeaksFallFasterAndFaster()
    {
        AudioWaveStyle style; // 1 px blocks without gaps: a value is its height in pixels
        style.peakMarks = true;
        style.peakGravity = 1;
        AudioBars bars;
        bars.setStyle(style);
        bars.resize(QRect(0, 0, 1, 256)); // capacity 256: value = sample >> 8
        QVERIFY(!feed(bars, audioBlock({ 100 << 8 }), 8000));
        QCOMPARE(bars.peaks().value(0), 100);
        const QByteArray quiet = audioBlock({ 0 });
        int peak = 100;
        for (int fall : { 0, 0, 1, 2, 3, 4, 6 }) {
            QVERIFY(feed(bars, quiet, 8000));
            peak -= fall;
            QCOMPARE(bars.peaks().value(0), peak);
        }
        // A null block clears the peaks.
        QVERIFY(bars.setAudioData(nullptr, 8000));
        QCOMPARE(bars.peaks().value(0), 0);
        QVERIFY(!bars.fresh());

        style.peakGravity = 0; // a pixel per block
        bars.setStyle(style);
        bars.resize(QRect(0, 0, 1, 256));
        feed(bars, audioBlock({ 10 << 8 }), 8000);
        feed(bars, quiet, 8000);
        QCOMPARE(bars.peaks().value(0), 9);
    }

    void shouldMendEmptyBlocksAndZeroCapacity()
    {
        AudioWaveStyle style;
        AudioBars bars;
        bars.setStyle(style);
        bars.resize(QRect(0, 0, 10, 100));
        // No samples: every bar reads silence (nothing past the header is read).
        QVERIFY(feed(bars, audioBlock({}), 44100));
        QVERIFY(std::all_of(bars.values().begin(), bars.values().end(), [](int v) { return v == 0; }));
        // More bars than samples: the bars over empty ranges stay empty.
        QVERIFY(!feed(bars, audioBlock({ 65535, 65535 }), 8000));
        QCOMPARE(std::count(bars.values().begin(), bars.values().end(), 0), qsizetype(8));
        // No room for a block: a bar has no blocks to light, however loud.
        style.blockHeight = 5;
        bars.setStyle(style);
        bars.resize(QRect(0, 0, 10, 4));
        QCOMPARE(bars.capacity(), 0);
        QVERIFY(!feed(bars, audioBlock(QVector<quint16>(100, 65535)), 8000));
        QVERIFY(std::all_of(bars.values().begin(), bars.values().end(), [](int v) { return v == 0; }));
    }
};

QTEST_MAIN(TestLevelMeterAndBars)
#include "tst_LevelMeterAndBars.moc"
