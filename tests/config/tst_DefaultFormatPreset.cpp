// The stored format presets: which preset an identifier finds, how its values are read, and what
// a missing or damaged file gives.
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/DefaultFormatPreset.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks up format presets in an XML file by identifier and checks the record returned, the reading
// of single attributes, and the outcome for an absent or damaged file. initTestCase() writes this
// document once to a temporary folder, and the look-up cases share it without changing it. Its
// entries are shaped to separate the rules: padded values, a repeated identifier, unusual tag
// names, near misses for the audio flag, a preset with no child and one with no identifier.
const QByteArray kPresets = R"(<?xml version="1.0" encoding="UTF-8"?>
<ROOTITEM>
    <Preset Format_ID="mp4-hd" QUALITY_VALUE="80">
        <Values OnlyAudio="N" V_Encoder=" H264 " V_Resolution="1280x720 " V_FrameRate=" 30" V_BitRate="5000"
            V_Quality="80" A_Encoder="AAC " A_Channel=" 2" A_SampleRate="48000" A_BitRate=" 192 "/>
    </Preset>
    <Other Format_ID="mp3" QUALITY_VALUE="1">
        <V OnlyAudio="Y" V_Encoder="H264" V_Resolution="640x480" A_Encoder="MP3" A_Channel="2"/>
    </Other>
    <Preset Format_ID="lower-y"><Values OnlyAudio="y" V_Encoder="VP8"/></Preset>
    <Preset Format_ID="yes"><Values OnlyAudio="Yes" V_Encoder="VP9"/></Preset>
    <Preset Format_ID="empty"/>
    <Preset Format_ID="mp4-hd" QUALITY_VALUE="1"><Values V_Encoder="second"/></Preset>
    <Preset><Values V_Encoder="no id"/></Preset>
</ROOTITEM>
)";

} // namespace

// The temporary folder holds the presets file, the damaged file and the log, and goes away with
// the test object. Cases depend on initTestCase() having filled it.
class tst_DefaultFormatPreset : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Passed explicitly to the look-ups; leaving it out would make them read the per-user file.
    QString m_file;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("VideoDefaultFormatSetting.xml");
        QVERIFY(testsupport::writeFile(m_file, kPresets));
        setLogEnabled(true);
        // The log has to be open before damagedFileIsKeptAside() runs, as that case searches
        // log.txt for the message.
        QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
    }

    // The strings in a row follow the order of the list built in presetsByIdentifier(): five video
    // fields, then four audio fields. Rows that expect no preset carry an empty list, which is not
    // compared.
    void presetsByIdentifier_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QStringList>("values");
        // The file has two mp4-hd presets. The encoder must be H264 from the first, stripped of
        // its spaces, and not "second" from the later one.
        QTest::newRow("values trimmed; the first of two same ids")
            << "mp4-hd" << true << false
            << QStringList({ "H264", "1280x720", "30", "5000", "80", "AAC", "2", "48000", "192" });
        // The file does give this entry H264 and 640x480, but OnlyAudio="Y" blanks the five video
        // fields. The last two audio fields are empty because the element lacks those attributes.
        QTest::newRow("audio only empties the video fields, any tag names")
            << "mp3" << true << true << QStringList({ "", "", "", "", "", "MP3", "2", "", "" });
        QTest::newRow("a lower-case y is not audio only")
            << "lower-y" << true << false << QStringList({ "VP8", "", "", "", "", "", "", "", "" });
        QTest::newRow("only the exact Y counts")
            << "yes" << true << false << QStringList({ "VP9", "", "", "", "", "", "", "", "" });
        // A preset whose element has no child gives the same result as an identifier that is not
        // there.
        QTest::newRow("no value element") << "empty" << false << false << QStringList();
        QTest::newRow("unknown id") << "webm" << false << false << QStringList();
        QTest::newRow("ids are case-sensitive") << "MP3" << false << false << QStringList();
        // A missing attribute reads as an empty string, so it equals the empty identifier asked
        // for.
        QTest::newRow("an empty id finds the preset without one")
            << "" << true << false << QStringList({ "no id", "", "", "", "", "", "", "", "" });
    }

    void presetsByIdentifier()
    {
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(bool, audioOnly);
        QFETCH(QStringList, values);
        const std::optional<DefaultFormatPreset> preset = defaultFormatPreset(id, m_file);
        QCOMPARE(preset.has_value(), found);
        // Without a preset there is nothing to dereference, so the field checks below must not
        // run.
        if (!found)
            return;
        QCOMPARE(preset->audioOnly, audioOnly);
        const QStringList read { preset->videoEncoder, preset->videoResolution, preset->videoFrameRate,
            preset->videoBitRate, preset->videoQuality, preset->audioEncoder, preset->audioChannel,
            preset->audioSampleRate, preset->audioBitRate };
        QCOMPARE(read, values);
    }

    void recordsAreTheCallersOwn()
    {
        // Both records are fetched before either is examined. If they shared storage, the mp3
        // look-up would have blanked the video encoder of the first.
        const std::optional<DefaultFormatPreset> first = defaultFormatPreset("mp4-hd", m_file);
        const std::optional<DefaultFormatPreset> second = defaultFormatPreset("mp3", m_file);
        QVERIFY(first && second);
        // A later look-up leaves an earlier record as it was.
        QCOMPARE(first->videoEncoder, QString("H264"));
        QCOMPARE(second->audioEncoder, QString("MP3"));
    }

    void presetAttributes()
    {
        // The first mp4-hd entry answers here as well: 80, not the 1 of its duplicate.
        QCOMPARE(defaultFormatPresetAttribute("mp4-hd", "QUALITY_VALUE", m_file), QString("80"));
        QCOMPARE(defaultFormatPresetAttribute("mp3", "QUALITY_VALUE", m_file), QString("1"));
        // The value element's attributes are not the preset's.
        QCOMPARE(defaultFormatPresetAttribute("mp3", "A_Encoder", m_file), QString());
        // An unknown identifier and a missing file both give an empty string, so a caller cannot
        // tell them from an attribute that is absent.
        QCOMPARE(defaultFormatPresetAttribute("webm", "QUALITY_VALUE", m_file), QString());
        QCOMPARE(defaultFormatPresetAttribute("mp3", "QUALITY_VALUE", m_dir.filePath("none.xml")), QString());
    }

    void missingFileIsNotCreated()
    {
        const QString perUser = defaultFormatPresetFilePath();
        QCOMPARE(perUser, appDataPath() + "/VideoDefaultFormatSetting.xml");
        // A file left by an earlier run would make the look-up below succeed.
        QFile::remove(perUser);
        QVERIFY(!defaultFormatPreset("mp4-hd"));
        QCOMPARE(defaultFormatPresetAttribute("mp4-hd", "QUALITY_VALUE"), QString());
        // Neither kind of look-up may leave a file behind, not even an empty one.
        QVERIFY(!QFile::exists(perUser));
        // The per-user file is the one read when no path is given.
        QVERIFY(testsupport::writeFile(perUser, kPresets));
        QVERIFY(defaultFormatPreset("mp4-hd"));
        QFile::remove(perUser);
    }

    void damagedFileIsKeptAside()
    {
        const QString path = m_dir.filePath("damaged.xml");
        // The text stops inside the Values tag. The identifier and encoder are complete by then,
        // yet no preset may come out of it.
        const QByteArray damaged = "<ROOTITEM><Preset Format_ID=\"mp4-hd\"><Values V_Encoder=\"H264\"";
        QVERIFY(testsupport::writeFile(path, damaged));
        QVERIFY(!defaultFormatPreset("mp4-hd", path));
        // The pattern needs something between the file name and .bad, so it matches the copy and
        // not damaged.xml itself.
        const QStringList kept = QDir(m_dir.path()).entryList({ "damaged.xml.*.bad" }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(testsupport::readFile(m_dir.filePath(kept.first())), damaged);
        QVERIFY(testsupport::readFile(m_dir.filePath("log.txt")).contains("Damaged file"));
        // From then on the file has no presets.
        QCOMPARE(defaultFormatPresetAttribute("mp4-hd", "QUALITY_VALUE", path), QString());
    }
};

QTEST_GUILESS_MAIN(tst_DefaultFormatPreset)
#include "tst_DefaultFormatPreset.moc"
