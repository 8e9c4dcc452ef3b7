// The rules behind the encoder parameter lists: entry texts read back, the frame-rate table and
// which entry a refilled list shows.
#include "format/ui/FormatSetRules.h"

#include <QtTest>

using namespace formatset;

// Checks the list rules as plain functions, with no widget involved: entry texts are turned back
// into numbers, a frame rate becomes a fraction, and a previous value is matched to an entry of a
// refilled list. The slots ending in _data supply the rows, and the slot of the same name runs
// once for each row. The audio and video widgets are tested for the same outcomes in
// tst_FormatSetWidgets.
class tst_FormatSetRules : public QObject {
    Q_OBJECT

private slots:
    void frameRateTable_data()
    {
        // Qt Test wants the streamed type to match the column's type exactly, which is why whole
        // rates are written as 24.0 and not as 24.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("scale");
        // 24000/1001 is about 23.97602, the exact rate behind the rounded 23.976. The 29.97 and
        // 59.94 rows work the same way with 30000 and 60000.
        QTest::newRow("23.976 is NTSC film") << 23.976 << 24000 << 1001;
        QTest::newRow("24 is whole") << 24.0 << 24 << 1;
        QTest::newRow("25") << 25.0 << 25 << 1;
        QTest::newRow("29.97 is NTSC") << 29.97 << 30000 << 1001;
        QTest::newRow("59.94 is NTSC") << 59.94 << 60000 << 1001;
        QTest::newRow("23.5 itself is outside the band") << 23.5 << 23 << 1;
        // Kept as the table has it: a rate between whole numbers is cut to the lower one.
        QTest::newRow("12.5 becomes 12") << 12.5 << 12 << 1;
        // Simply cutting off the fraction would give 59 here, and the rate must not be taken for
        // 59.94 either.
        QTest::newRow("a hair below a whole rate still reaches it") << 59.995 << 60 << 1;
    }

    void frameRateTable()
    {
        QFETCH(double, value);
        QFETCH(int, fps);
        QFETCH(int, scale);
        const FpsScale rate = fpsScaleOf(value);
        QCOMPARE(rate.fps, fps);
        QCOMPARE(rate.scale, scale);
    }

    // What the text functions write, the reading functions must turn back into the same number,
    // because the lists hold their values as text. Text without a leading number reads as 0, which
    // callers can treat as "no value".
    void textsReadBack()
    {
        QCOMPARE(leadingInt(bitRateText(192)), 192);
        QCOMPARE(leadingInt(sampleRateText(44100)), 44100);
        QCOMPARE(leadingInt(bitDepthText(24)), 24);
        // The float 23.976f is not exactly 23.976, and QCOMPARE on doubles would notice. It passes
        // because the text is written in its short form, "23.976 fps", and read back from that.
        QCOMPARE(leadingNumber(frameRateText(23.976f)), 23.976);
        QCOMPARE(frameRateText(23.976f), QString("23.976 fps"));
        QCOMPARE(frameRateText(25), QString("25 fps"));
        QCOMPARE(sizeText(1280, 720), QString("1280x720"));
        QCOMPARE(leadingInt("Auto"), 0);
        QCOMPARE(leadingInt("12abc"), 12);
        QCOMPARE(leadingInt("  7 kbps"), 7);
        // A number too large for an int is held at the largest int and does not wrap round or
        // become 0.
        QCOMPARE(leadingInt("99999999999 kbps"), std::numeric_limits<int>::max());
        QCOMPARE(leadingNumber("fps"), 0.0);
        // Quality 0 stands for "Auto", so the automatic entry and a percentage can share one int.
        QCOMPARE(qualityFromText("Auto"), 0);
        QCOMPARE(qualityFromText("70%"), 70);
        QCOMPARE(qualityFromText(qualityText(100)), 100);
    }

    // The rule takes the largest value not above the previous one. If all values are above it the
    // first is taken, so -1 comes back for an empty list alone.
    void entryNotAbovePrevious_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("previous");
        QTest::addColumn<int>("index");
        const QVector<double> rates { 22050, 44100, 48000 };
        QTest::newRow("exact") << rates << 44100.0 << 1;
        QTest::newRow("below all takes the smallest") << rates << 8000.0 << 0;
        QTest::newRow("above all takes the largest") << rates << 96000.0 << 2;
        QTest::newRow("between takes the one below") << rates << 46000.0 << 1;
        const QVector<double> areas { 640 * 480, 1280 * 720, 3840 * 2160 };
        // Sizes are compared by area: 1920x1080 is 2,073,600 pixels, which lies between 921,600
        // for 1280x720 and 8,294,400 for 3840x2160, so index 1 is right.
        QTest::newRow("1920x1080 takes 1280x720") << areas << 1920.0 * 1080 << 1;
        QTest::newRow("320x240 takes 640x480") << areas << 320.0 * 240 << 0;
        QTest::newRow("empty") << QVector<double>() << 1.0 << -1;
    }

    void entryNotAbovePrevious()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, previous);
        QFETCH(int, index);
        QCOMPARE(indexNotAbove(values, previous), index);
    }

    // All rows fit one rule: take the larger of middle and current, then the largest entry not
    // above it. For 96 with middle 128 the limit is 128, giving index 2; for 150 the limit is 150,
    // which again gives 128. A middle of 0 means there is none.
    void bitRateChoice_data()
    {
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<int>("middle");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("firstAlways");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        const QVector<int> audio { 64, 96, 128, 192 };
        // The middle value wins over a lower current rate; a higher current rate wins over it.
        QTest::newRow("96 rises to the middle 128") << audio << 128 << 96 << false << 2 << 128;
        QTest::newRow("192 stays") << audio << 128 << 192 << false << 3 << 192;
        QTest::newRow("between stays below") << audio << 128 << 150 << false << 2 << 128;
        QTest::newRow("no middle: the largest not above") << audio << 0 << 100 << false << 1 << 96;
        QTest::newRow("below all, no middle: nothing, current kept") << audio << 0 << 10 << false << -1 << 10;
        // Differs from the row above only in firstAlways: with it the first entry is taken
        // although 64 is above 10, without it no entry is chosen and the rate stays 10.
        QTest::newRow("below all, first always") << audio << 0 << 10 << true << 0 << 64;
        QTest::newRow("empty list keeps the current") << QVector<int>() << 128 << 96 << true << -1 << 96;
    }

    void bitRateChoice()
    {
        QFETCH(QVector<int>, values);
        QFETCH(int, middle);
        QFETCH(int, current);
        QFETCH(bool, firstAlways);
        QFETCH(int, index);
        QFETCH(int, value);
        const BitRateChoice choice = chooseBitRate(values, middle, current, firstAlways);
        QCOMPARE(choice.index, index);
        QCOMPARE(choice.value, value);
    }
};

// A core application is enough because the rules use no widgets or fonts, so the test runs without
// a display.
QTEST_GUILESS_MAIN(tst_FormatSetRules)
#include "tst_FormatSetRules.moc"
