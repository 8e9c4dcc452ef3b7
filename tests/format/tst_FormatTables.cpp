// The catalogue's codec and container names, and their agreement with the engine's table.
#include "engine/CodecTable.h"
#include "format/QFormatAnalysisManager.h"

#include <QtTest>

// Pins the built-in codec and container tables to known sizes and entries, checks the two text
// lookups (tag to id, format name to muxer name), then runs the tables' ids and names through the
// engine's finders. The lookup tests are data-driven: Qt Test calls the slot once for each row
// filled in by the slot of the same name ending in _data. No state is shared, since each slot
// makes its own QFormatAnalysisManager or uses its static tables.
class tst_FormatTables : public QObject {
    Q_OBJECT

private slots:
    void tableSizes()
    {
        QFormatAnalysisManager names;
        int video = 0;
        int audio = 0;
        // Positions are pinned as well as sizes: a row inserted ahead of H264 moves it off index
        // 13 and fails here.
        QCOMPARE(QLatin1String(names.codecTable(true, &video)[13].tag), QLatin1String("H264"));
        QCOMPARE(QLatin1String(names.codecTable(false, &audio)[0].tag), QLatin1String("PLU8"));
        // Both counts are written by the codecTable calls inside the comparisons above, so these
        // checks have to follow them; moved up, they would compare 0 with 32 and 23.
        QCOMPARE(video, 32);
        QCOMPARE(audio, 23);
        int containers = 0;
        QFormatAnalysisManager::containerTable(&containers);
        QCOMPARE(containers, 37);
    }

    void codecIdFromTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<uint>("id");
        // The u suffix matters: Qt Test checks a streamed value against its column's type, and a
        // plain 0 would be an int in a uint column.
        QTest::newRow("H264") << "H264" << 0x1Cu;
        QTest::newRow("AAC with its blank") << "AAC " << 0x15002u;
        QTest::newRow("AAC without its blank") << "AAC" << 0u;
        QTest::newRow("lower case") << "h264" << 0u;
        // Two tags may share an id, so an id cannot be turned back into one certain tag.
        QTest::newRow("JPEG shares MJPG's id") << "JPEG" << 0x8u;
        QTest::newRow("MJPG") << "MJPG" << 0x8u;
        QTest::newRow("PL16") << "PL16" << 0x10000u;
        QTest::newRow("APE shares PL16's id") << "APE " << 0x10000u;
        QTest::newRow("HEVC") << "H265" << 0x48323635u;
        QTest::newRow("last audio row") << "ALAC" << 0x15010u;
        QTest::newRow("Opus, added by our catalogue") << "OPUS" << 0x1503Cu;
        QTest::newRow("empty") << "" << 0u;
    }

    void codecIdFromTag()
    {
        QFETCH(QString, tag);
        QFETCH(uint, id);
        QCOMPARE(QFormatAnalysisManager().codecIdFromTag(tag), id);
    }

    void muxerNameFromFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("muxer");
        QTest::newRow("mkv") << "mkv"
                             << "matroska";
        QTest::newRow("jpg") << "jpg"
                             << "jpeg";
        QTest::newRow("aac") << "aac"
                             << "adts";
        QTest::newRow("ts") << "ts"
                            << "mpegts";
        QTest::newRow("frame dump") << "frame dump"
                                    << "framedump";
        // The match is case-sensitive and a miss returns the name unchanged, so "MKV" does not
        // become "matroska".
        QTest::newRow("upper case passes through") << "MKV"
                                                   << "MKV";
        QTest::newRow("empty passes through") << ""
                                              << "";
        QTest::newRow("unknown passes through") << "m4a"
                                                << "m4a";
    }

    void muxerNameFromFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, muxer);
        QCOMPARE(QFormatAnalysisManager().muxerNameFromFormat(name), muxer);
    }

    // Every id the catalogue can hand on has a row in the engine's table, of the right kind.
    void engineKnowsEveryCodec()
    {
        QFormatAnalysisManager names;
        for (const bool video : { true, false }) {
            int count = 0;
            const FormatCodecRow *rows = names.codecTable(video, &count);
            for (int i = 0; i < count; ++i) {
                const nxc::CodecChoice *choice = nxc::findCodec(rows[i].id);
                // A missing row ends the test here with the tag as its message, before the null
                // pointer is read for its kind.
                QVERIFY2(choice, rows[i].tag);
                QCOMPARE(choice->kind, video ? nxc::CodecKind::Video : nxc::CodecKind::Audio);
            }
        }
        int added = 0;
        const FormatCodecRow *rows = QFormatAnalysisManager::addedCodecTable(&added);
        for (int i = 0; i < added; ++i)
            QVERIFY2(nxc::findCodec(rows[i].id), rows[i].tag);
    }

    // Every muxer name reaches an engine row, except those FFmpeg has no muxer for.
    void engineKnowsEveryContainer()
    {
        int count = 0;
        const FormatContainerRow *rows = QFormatAnalysisManager::containerTable(&count);
        for (int i = 0; i < count; ++i) {
            const QByteArray muxer = QFormatAnalysisManager().muxerNameFromFormat(rows[i].format).toLatin1();
            const nxc::ContainerChoice *choice = nxc::findContainer(muxer.constData());
            // These two must be absent from the engine; giving either of them a row there fails
            // this test until the exception is removed.
            if (muxer == "framedump" || muxer == "ape") {
                QVERIFY2(!choice, muxer.constData());
                continue;
            }
            QVERIFY2(choice, muxer.constData());
            QCOMPARE(QByteArray(choice->muxerName), muxer);
        }
    }
};

QTEST_GUILESS_MAIN(tst_FormatTables)
#include "tst_FormatTables.moc"
