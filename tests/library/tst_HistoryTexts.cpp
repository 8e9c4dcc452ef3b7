// The texts the library shows for its values, one table per kind of value.
#include "library/HistoryTexts.h"
#include "library/QHistoryChunk.h"

#include <QtTest>
#include <ctime>

// Pins down, row by row, the exact texts that the library's formatting functions return for sizes,
// rates, channel counts, durations, paths, dates and whole entries. QtTest calls a _data slot
// first and then runs the slot of the same name once per row, so the column names must match the
// QFETCH names. Most tests call a formatting function directly; the last goes through
// QHistoryChunk::displayText, which must find the right function from the key. A format number has
// no meaning without its kind: 10 is automatic units for a size but leaves a duration as a bare
// number.
class TestHistoryTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Dates are shown in local time: pin the zone so the expected texts hold anywhere.
        qputenv("TZ", "UTC");
        // Setting the variable alone does not update the C library's time zone state; tzset makes
        // it read TZ again before any date is formatted.
        tzset();
    }

    void numberTexts_data()
    {
        QTest::addColumn<QString>("kind");
        // All kinds share this column. QtTest checks the type of a streamed value against its
        // column, hence the quint64 casts in the rows: a plain int would stop the run.
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");

        // Sizes step by 1024, and the unit changes exactly at the power: 1023 is still bytes, 1024
        // is 1 KB.
        QTest::newRow("size 1023 auto") << "size" << quint64(1023) << 10 << "1023 B";
        QTest::newRow("size 1024 auto") << "size" << quint64(1024) << 10 << "1 KB";
        QTest::newRow("size 1536 auto") << "size" << quint64(1536) << 10 << "1.5 KB";
        QTest::newRow("size 1 MiB auto") << "size" << quint64(1048576) << 10 << "1 MB";
        // The unit is chosen before rounding: 1048575 is below 1048576, so it is divided by 1024
        // only once, and the resulting 1023.999 rounds to 1024 KB instead of moving on to 1 MB.
        QTest::newRow("size just below 1 MiB") << "size" << quint64(1048575) << 10 << "1024 KB";
        // 1127428915 / 1073741824 falls just short of 1.05, so this row also tells rounding to two
        // decimals from cutting off, which would give 1.04.
        QTest::newRow("size 1.05 GiB auto") << "size" << quint64(1127428915) << 10 << "1.05 GB";
        // The cast comes before the shift because 3 << 40 does not fit in an int.
        QTest::newRow("size 3 TiB auto") << "size" << (quint64(3) << 40) << 10 << "3 TB";
        QTest::newRow("size 0 in KB") << "size" << quint64(0) << 12 << "0 KB";
        QTest::newRow("size 2500 in B") << "size" << quint64(2500) << 11 << "2500 B";
        QTest::newRow("size 100.1 MB") << "size" << quint64(104962457) << 13 << "100.1 MB";
        QTest::newRow("size 10 GB") << "size" << (quint64(10) << 30) << 14 << "10 GB";
        // A size in a format it does not know falls back to KB, unlike the rates below, which fall
        // back to the bare number.
        QTest::newRow("size unknown format is KB") << "size" << quint64(2048) << 99 << "2 KB";

        QTest::newRow("bit rate 999 auto") << "bitrate" << quint64(999) << 16 << "999 bps";
        QTest::newRow("bit rate 128000 auto") << "bitrate" << quint64(128000) << 16 << "128 kbps";
        // Bit rates step by 1000, and the automatic format stays in kbps above 1000 of them:
        // 1411200 / 1000 = 1411.2.
        QTest::newRow("bit rate 1411200 auto") << "bitrate" << quint64(1411200) << 16 << "1411.2 kbps";
        QTest::newRow("bit rate in bps") << "bitrate" << quint64(128000) << 17 << "128000 bps";
        QTest::newRow("bit rate in kbps") << "bitrate" << quint64(500) << 18 << "0.5 kbps";
        QTest::newRow("bit rate other format") << "bitrate" << quint64(128000) << 3 << "128000";

        QTest::newRow("rate 44100 auto") << "samplerate" << quint64(44100) << 19 << "44.1 KHz";
        QTest::newRow("rate 48000 auto") << "samplerate" << quint64(48000) << 19 << "48 KHz";
        QTest::newRow("rate 999 auto") << "samplerate" << quint64(999) << 19 << "999 Hz";
        QTest::newRow("rate 2.5 MHz auto") << "samplerate" << quint64(2500000) << 19 << "2.5 MHz";
        QTest::newRow("rate 1 GHz auto") << "samplerate" << quint64(1000000000) << 19 << "1 GHz";
        QTest::newRow("rate 44100 in Hz") << "samplerate" << quint64(44100) << 20 << "44100 Hz";
        // 44100 / 1000000 = 0.0441, which two decimals reduce to 0.04; a fixed unit is kept even
        // when it loses most of the value.
        QTest::newRow("rate 44100 in MHz") << "samplerate" << quint64(44100) << 22 << "0.04 MHz";
        QTest::newRow("rate other format") << "samplerate" << quint64(44100) << 24 << "44100";

        QTest::newRow("channels 1 named") << "channels" << quint64(1) << 26 << "Mono";
        QTest::newRow("channels 2 named") << "channels" << quint64(2) << 26 << "Stereo";
        QTest::newRow("channels 4 named") << "channels" << quint64(4) << 26 << "4 Sound Channel";
        // Six channels read as 5.1 and eight as 7.1, while a count such as 4 or 5 stays a plain
        // number. The missing blank after 5.1 is part of the expected text.
        QTest::newRow("channels 6 named") << "channels" << quint64(6) << 26 << "5.1Sound Channel";
        QTest::newRow("channels 2 surround") << "channels" << quint64(2) << 25 << "2";
        QTest::newRow("channels 5 surround") << "channels" << quint64(5) << 25 << "5";
        QTest::newRow("channels 8 surround") << "channels" << quint64(8) << 25 << "7.1";
        QTest::newRow("channels 6 number") << "channels" << quint64(6) << 24 << "6";
        // Zero channels give a plain 0 in all three formats, with no name or unit added.
        QTest::newRow("channels 0 number") << "channels" << quint64(0) << 24 << "0";
        QTest::newRow("channels 0 surround") << "channels" << quint64(0) << 25 << "0";
        QTest::newRow("channels 0 named") << "channels" << quint64(0) << 26 << "0";

        // Durations are in microseconds: 3723045000 is 3723.045 s, that is 1 h 2 min 3.045 s. The
        // three rows show the same value cut at minutes, seconds and milliseconds.
        const quint64 oneHourTwoMinutes = 3723045000ULL;
        QTest::newRow("duration hh:mm") << "duration" << oneHourTwoMinutes << 3 << "01:02";
        QTest::newRow("duration hh:mm:ss") << "duration" << oneHourTwoMinutes << 4 << "01:02:03";
        QTest::newRow("duration hh:mm:ss.zzz") << "duration" << oneHourTwoMinutes << 5 << "01:02:03.045";
        // 3900 s is 65 minutes, which must carry into the hours as 01:05.
        QTest::newRow("duration 65 minutes") << "duration" << quint64(3900000000ULL) << 3 << "01:05";
        QTest::newRow("duration 127.045 s") << "duration" << quint64(127045000) << 5 << "00:02:07.045";
        // Parts of a millisecond are dropped, not rounded: 999 microseconds still show as .000.
        QTest::newRow("duration below a millisecond") << "duration" << quint64(999) << 5 << "00:00:00.000";
        // Hours neither wrap at 24 nor stop at two digits: 360000 s is 100 hours.
        QTest::newRow("duration 100 hours") << "duration" << quint64(360000000000ULL) << 4 << "100:00:00";
        QTest::newRow("duration other format") << "duration" << quint64(1500) << 10 << "1500";
    }

    void numberTexts()
    {
        QFETCH(QString, kind);
        QFETCH(quint64, value);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QString text;
        // The kind column picks the function under test. Any word not listed here ends up in
        // durationText, so a new kind needs its own branch.
        if (kind == "size")
            text = fileSizeText(value, format);
        else if (kind == "bitrate")
            text = bitRateText(value, format);
        else if (kind == "samplerate")
            text = sampleRateText(value, format);
        else if (kind == "channels")
            text = channelsText(int(value), format);
        else
            text = durationText(value, format);
        QCOMPARE(text, expected);
    }

    void pathTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        // A name keeps every dot up to its extension (the text after the last dot).
        QTest::newRow("file name") << "/Rec/clip.final.mp4" << 7 << "clip.final.mp4";
        QTest::newRow("name without suffix") << "/Rec/clip.final.mp4" << 9 << "clip.final";
        QTest::newRow("without suffix") << "/Rec/clip.final.mp4" << 8 << "/Rec/clip.final";
        QTest::newRow("dots and blanks") << "/Rec/v1.2 final.cut.webm" << 7 << "v1.2 final.cut.webm";
        QTest::newRow("dots and blanks without suffix") << "/Rec/v1.2 final.cut.webm" << 9 << "v1.2 final.cut";
        // The name splits at the last dot into ".." and "webm" and must come back whole, with no
        // dot lost or added.
        QTest::newRow("hidden, only dots") << "/Rec/...webm" << 7 << "...webm";
        QTest::newRow("hidden, only the suffix") << "/Rec/.webm" << 7 << ".webm";
        QTest::newRow("whole path") << "/Rec/clip.final.mp4" << 6 << "/Rec/clip.final.mp4";
        QTest::newRow("other format is the path") << "/Rec/clip.final.mp4" << 12 << "/Rec/clip.final.mp4";
        // With no extension to put back, the expected name still ends in the joining dot.
        QTest::newRow("name without dot") << "/Rec/clip" << 7 << "clip.";
        // The leading double slash marks a network share, so the path must not be tidied into a
        // single slash.
        QTest::newRow("network path kept") << "//server/share/a.mp4" << 6 << "//server/share/a.mp4";
    }

    void pathTexts()
    {
        QFETCH(QString, path);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(pathText(path, format), expected);
    }

    void dateTexts()
    {
        QCOMPARE(dateTimeText(0), QStringLiteral("1970-01-01 00:00:00"));
        // 1700000000 s is 19675 whole days plus 80000 s, and 80000 s is 22:13:20.
        QCOMPARE(dateTimeText(1700000000), QStringLiteral("2023-11-14 22:13:20"));
        // Only the low 32 bits of the stored time count.
        QCOMPARE(dateTimeText((quint64(1) << 32) + 86400), QStringLiteral("1970-01-02 00:00:00"));
    }

    void entryTextsPickTheFunctionByKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("format type upper-cased") << "FormatType" << 5 << "MP4";
        QTest::newRow("format type in format 1") << "FormatType" << 1 << "MP4";
        QTest::newRow("width in decimal") << "Width" << 10 << "1280";
        // Blanks around the key are ignored, so this finds FileSize: 1536 / 1024 = 1.5.
        QTest::newRow("key trimmed") << "  FileSize " << 10 << "1.5 KB";
        QTest::newRow("duration") << "Duration" << 4 << "01:02:03";
        QTest::newRow("play position") << "PlayPosition" << 5 << "00:00:01.500";
        QTest::newRow("file name") << "FilePath" << 7 << "clip.final.mp4";
        QTest::newRow("cover base name") << "CoverPath" << 9 << "cover";
        QTest::newRow("bit rate") << "BitRate" << 16 << "128 kbps";
        QTest::newRow("sample rate") << "SampleRate" << 19 << "48 KHz";
        QTest::newRow("channels") << "Channels" << 26 << "Stereo";
        // The stored 60 s give one minute past the epoch, whatever format is asked for.
        QTest::newRow("create time ignores format") << "CreateTime" << 99 << "1970-01-01 00:01:00";
        QTest::newRow("media type format 1") << "MediaType" << 1 << "Video";
        QTest::newRow("media type other format") << "MediaType" << 4 << "Video";
        QTest::newRow("category format 1") << "Category" << 1 << "Work";
        QTest::newRow("new file flag") << "IsNewFile" << 3 << "1";
        // No Resolution value is stored in the chunk below; the text is put together from Width
        // and Height.
        QTest::newRow("resolution") << "Resolution" << 3 << "1280x720";
        // An unknown key gives an empty text, not an error.
        QTest::newRow("no such key") << "Genre" << 1 << "";
    }

    void entryTextsPickTheFunctionByKey()
    {
        QFETCH(QString, key);
        QFETCH(int, format);
        QFETCH(QString, expected);
        // A new chunk is filled for each row, so no row depends on another. The values are chosen
        // to match the expected texts above; changing one means changing its rows too.
        QHistoryChunk chunk;
        chunk.setValue("FilePath", QString("/Rec/clip.final.mp4"));
        chunk.setValue("CoverPath", QString("/thumbs/cover.jpg"));
        chunk.setValue("FileSize", quint64(1536));
        chunk.setValue("Duration", quint64(3723045000ULL));
        chunk.setValue("PlayPosition", quint64(1500000));
        chunk.setValue("CreateTime", quint64(60));
        chunk.setValue("Width", 1280);
        chunk.setValue("Height", 720);
        chunk.setValue("BitRate", quint64(128000));
        chunk.setValue("SampleRate", quint64(48000));
        chunk.setValue("Channels", 2);
        chunk.setValue("FormatType", QString("mp4"));
        chunk.setValue("MediaType", QString("Video"));
        chunk.setValue("Category", QString("Work"));
        chunk.setValue("IsNewFile", true);
        QCOMPARE(chunk.displayText(key, format), expected);
    }
};

// The texts need no windows, so the test runs on a core application and works without a display.
QTEST_GUILESS_MAIN(TestHistoryTexts)
#include "tst_HistoryTexts.moc"
