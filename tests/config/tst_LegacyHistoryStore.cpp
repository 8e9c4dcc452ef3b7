// The older library file "History.xml": loading (backslash paths, the one-time new mark, missing
// parts), adding and updating, and removing every entry of a path; the file is read back by
// xmllint after each write.
#include "config/LegacyHistoryStore.h"

#include "common/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Reads the file with a parser independent of the program's own, so a mistake made in both writing
// and reading does not cancel out. string() gives an empty text for an absent attribute, and
// trimming removes the newline xmllint prints.
QString xpath(const QString &file, const QString &expression)
{
    int code = -1;
    const QByteArray out
        = testsupport::runTool(QStringLiteral("xmllint"), { QStringLiteral("--xpath"), expression, file }, &code);
    return QString::fromUtf8(out).trimmed();
}

// The records of a load, deleted with the holder.
struct Loaded {
    // The loader fills the list with pointers that the caller owns.
    QList<ConvertedInfo *> records;
    // A failed check returns from the test at once; the destructor frees the records in that case
    // too.
    ~Loaded() { qDeleteAll(records); }
};

// Three entries for three cases: a complete one with a backslash path, one with nothing but a
// path, and one whose size is no number. The attribute names belong to the file format and must
// keep their spelling: resolutionText, for example, is read from "Resolutin_".
const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ROOTITEM>
  <Path_item Converted_path_="C:\Videos\first.mp4">
    <CONVERTED_INFO_ Img_path_="C:\thumbs\a.jpg" Title_="First" Resolutin_="1920*1080" Time_="00:00:05"
      Size_="1 MB" Create_time_="01-02-2020 10:00" Format_="MP4" Extend_="mp4" Artist_="Ann" Album_="Al"
      Genre_="Pop" preferencePath_="p" Video_file="Y" Image_file="N" New_file="Y"
      Int_Create_Time="1580551200123" Int_Duration="5000000" Int_File_Size="1048576"/>
  </Path_item>
  <Path_item Converted_path_="/music/song.mp3"/>
  <Path_item Converted_path_="/music/odd.mp3">
    <CONVERTED_INFO_ Int_File_Size="lots" New_file="N"/>
  </Path_item>
</ROOTITEM>
)";

} // namespace

// Each test works in a temporary folder of its own, so no entry or cleared mark carries over to
// another test.
class TestLegacyHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void loadsEveryEntryInFileOrderAndReportsTheNewMarkOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("History.xml"));
        QVERIFY(testsupport::writeFile(file, kFixture));

        Loaded first;
        loadConvertedInfos(&first.records, file);
        QCOMPARE(first.records.size(), 3);
        const ConvertedInfo &video = *first.records[0];
        // Stored as C:\Videos\first.mp4. Records carry forward slashes, so saving and removing
        // have to match both spellings.
        QCOMPARE(video.filePath, QStringLiteral("C:/Videos/first.mp4"));
        QCOMPARE(video.thumbnailPath, QStringLiteral("C:\\thumbs\\a.jpg")); // only the entry path is converted
        QCOMPARE(video.title, QStringLiteral("First"));
        QCOMPARE(video.resolutionText, QStringLiteral("1920*1080"));
        QCOMPARE(video.format, QStringLiteral("MP4"));
        QCOMPARE(video.genre, QStringLiteral("Pop"));
        QCOMPARE(video.preferencePath, QStringLiteral("p"));
        // This value does not fit in 32 bits, so it has to be read as a 64-bit number.
        QCOMPARE(video.createTime, Q_INT64_C(1580551200123));
        // The Time_ text of the same entry says five seconds, so the number counts microseconds.
        QCOMPARE(video.duration, Q_INT64_C(5000000));
        QCOMPARE(video.fileSize, Q_INT64_C(1048576));
        // The flags are stored as "Y" and "N".
        QVERIFY(video.videoFile && video.newFile && !video.imageFile);

        // Without an information element: only the path.
        const ConvertedInfo &bare = *first.records[1];
        QCOMPARE(bare.filePath, QStringLiteral("/music/song.mp3"));
        QVERIFY(bare.title.isEmpty() && bare.format.isEmpty());
        QCOMPARE(bare.fileSize, Q_INT64_C(0));
        QVERIFY(!bare.videoFile && !bare.newFile && !bare.imageFile);
        QCOMPARE(first.records[2]->fileSize, Q_INT64_C(0)); // "lots" is no number

        // The mark was cleared in the file: a second load reports nothing new.
        QCOMPARE(xpath(file, QStringLiteral("string(//Path_item[1]/CONVERTED_INFO_/@New_file)")), QStringLiteral("N"));
        Loaded second;
        // The second load goes into a fresh holder, so the mark is judged from the file and not
        // from the records of the first load, where it is still set.
        loadConvertedInfos(&second.records, file);
        QCOMPARE(second.records.size(), 3);
        QVERIFY(!second.records[0]->newFile);
    }

    void missingOrDamagedFileLoadsNothing()
    {
        QTemporaryDir dir;
        Loaded missing;
        loadConvertedInfos(&missing.records, dir.filePath(QStringLiteral("History.xml")));
        QVERIFY(missing.records.isEmpty());
        // Loading must not leave an empty file behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("History.xml"))));

        const QString damaged = dir.filePath(QStringLiteral("Damaged.xml"));
        // Cut off inside a tag, so the parser rejects the whole file and no part of it is loaded.
        QVERIFY(testsupport::writeFile(damaged, "<ROOTITEM><Path_item"));
        Loaded none;
        loadConvertedInfos(&none.records, damaged);
        QVERIFY(none.records.isEmpty());
        // Removing from a file that does not exist reports false.
        QVERIFY(!removeConvertedInfo(QStringLiteral("/x"), dir.filePath(QStringLiteral("Absent.xml"))));
    }

    void savingALoadedRecordUpdatesItsEntryAndANewPathAddsOne()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("History.xml"));
        QVERIFY(testsupport::writeFile(file, kFixture));
        Loaded loaded;
        loadConvertedInfos(&loaded.records, file);
        // The records are copied before they are changed, so the loaded ones stay as they were
        // read. This entry has no information element yet; saving has to add one.
        ConvertedInfo audio = *loaded.records[1];
        audio.format = QStringLiteral("mp3");
        QVERIFY(saveConvertedInfo(audio, file));
        // The entry is found although the record says C:/Videos/first.mp4 and the file says
        // C:\Videos\first.mp4. A plain text comparison would add a fourth entry.
        ConvertedInfo video = *loaded.records[0]; // loaded with "/", stored with "\"
        video.title = QStringLiteral("Renamed");
        QVERIFY(saveConvertedInfo(video, file));

        // Still three entries: both saves updated an existing one.
        QCOMPARE(xpath(file, QStringLiteral("count(//Path_item)")), QStringLiteral("3"));
        // The new information element went into the second entry, which kept its place.
        QCOMPARE(xpath(file, QStringLiteral("string(//Path_item[2]/CONVERTED_INFO_/@Format_)")), QStringLiteral("mp3"));
        QCOMPARE(
            xpath(file, QStringLiteral("string(//Path_item[1]/CONVERTED_INFO_/@Title_)")), QStringLiteral("Renamed"));
        // A flag that is off is written as "N" and not left out.
        QCOMPARE(
            xpath(file, QStringLiteral("string(//Path_item[2]/CONVERTED_INFO_/@Video_file)")), QStringLiteral("N"));

        // A file that does not exist yet is created with the one entry.
        const QString fresh = dir.filePath(QStringLiteral("Fresh.xml"));
        ConvertedInfo clip;
        clip.filePath = QStringLiteral("/v/clip.mp4");
        clip.fileSize = 42;
        clip.videoFile = true;
        QVERIFY(saveConvertedInfo(clip, fresh));
        // The full path from ROOTITEM also checks the root element of the newly created file.
        QCOMPARE(xpath(fresh, QStringLiteral("string(/ROOTITEM/Path_item/@Converted_path_)")),
            QStringLiteral("/v/clip.mp4"));
        QCOMPARE(xpath(fresh, QStringLiteral("string(//CONVERTED_INFO_/@Int_File_Size)")), QStringLiteral("42"));
        QCOMPARE(xpath(fresh, QStringLiteral("string(//CONVERTED_INFO_/@Video_file)")), QStringLiteral("Y"));
    }

    void removeTakesEveryEntryOfThePathAdjacentOnesIncluded()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("History.xml"));
        // Three entries mean the same file: the first two adjacent and in different spellings, the
        // last behind the one to keep. A loop that moves on after each removal without care would
        // skip the second. In this raw string a backslash is a single character, while the call
        // below has to double it.
        QVERIFY(testsupport::writeFile(file, R"(<ROOTITEM>
            <Path_item Converted_path_="C:\a\dup.mp4"><CONVERTED_INFO_/></Path_item>
            <Path_item Converted_path_="C:/a/dup.mp4"><CONVERTED_INFO_/></Path_item>
            <Path_item Converted_path_="/keep.mp4"><CONVERTED_INFO_/></Path_item>
            <Path_item Converted_path_="C:\a\dup.mp4"><CONVERTED_INFO_/></Path_item>
            </ROOTITEM>)"));
        QVERIFY(removeConvertedInfo(QStringLiteral("C:\\a\\dup.mp4"), file));
        // One call takes out all three, the one spelled with forward slashes included.
        QCOMPARE(xpath(file, QStringLiteral("count(//Path_item)")), QStringLiteral("1"));
        QCOMPARE(xpath(file, QStringLiteral("string(//Path_item/@Converted_path_)")), QStringLiteral("/keep.mp4"));
    }

    void aFailedWriteKeepsTheFileAsItWas()
    {
        // The parent "folder" is a regular file, so nothing can be written there.
        QTemporaryDir dir;
        // A regular file cannot have children, so the write fails for every user. A folder without
        // write permission would not stop root.
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QVERIFY(testsupport::writeFile(blocker, "x"));
        ConvertedInfo clip;
        clip.filePath = QStringLiteral("/v/clip.mp4");
        // The failure has to reach the caller as false.
        QVERIFY(!saveConvertedInfo(clip, blocker + QStringLiteral("/History.xml")));
    }
};

QTEST_GUILESS_MAIN(TestLegacyHistoryStore)
#include "tst_LegacyHistoryStore.moc"
