// Media information of files made by ffmpeg (tags, covers, chapters, a subtitle stream), checked
// against what ffprobe reads; tags written back and read by mutagen; the UTF-8 and container-name
// rules as tables.
#include "common/TestSupport.h"
#include "edit/TagTestSupport.h"
#include "edit/TagText.h"
#include "engine/nxc_info.h"
#include "media/LVInfoClass.h"
#include "media/LVInfoManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Runs ffprobe with JSON output and returns the root object, or an empty one if it fails. Looking
// up a key in an empty object gives an empty text, not an error, so a caller has to make sure that
// it compares against something.
QJsonObject probe(const QString &path, const QStringList &entries)
{
    int code = -1;
    QStringList args { "-v", "error", "-of", "json" };
    args << entries << path;
    const QByteArray out = testsupport::runTool("ffprobe", args, &code);
    return code == 0 ? QJsonDocument::fromJson(out).object() : QJsonObject();
}

// mutagen's text of an ID3 frame in an MP3 file.
QString mutagenFrame(const QString &path, const QString &frame)
{
    // Path and frame name go in as arguments, so they need no quoting inside the script. Writing
    // bytes to stdout.buffer keeps the output UTF-8 whatever Python's locale is. A missing frame
    // prints nothing.
    const QString script = QStringLiteral("import sys\nfrom mutagen.id3 import ID3\nt = ID3(sys.argv[1])\n"
                                          "f = t.get(sys.argv[2])\nsys.stdout.buffer.write(str(f.text[0] if f else '')"
                                          ".encode('utf-8'))\n");
    int code = -1;
    const QByteArray out = testsupport::runTool("/usr/bin/python3", { "-c", script, path, frame }, &code);
    // The marker matches no expected tag, so a failed script cannot pass for an empty frame.
    return code == 0 ? QString::fromUtf8(out) : QStringLiteral("<mutagen failed>");
}

} // namespace

// initTestCase() makes the shared media in m_dir with ffmpeg. The reading tests open them through
// LVInfoManager or LVInfoClass, which need createInfoHandle() or create() before a file can be
// opened, and compare the answers with ffprobe's. The writing tests work on files of their own and
// let mutagen read the result, so an error shared by the engine's reader and writer would still
// show.
class tst_MediaInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTagsAsFfprobeDoes();
    void listsChaptersWithLabels();
    void answersStreamQueriesAsFfprobeDoes();
    void scalesCovers_data();
    void scalesCovers();
    void writesTagsThatMutagenReads();
    void savesOnlyTheTagsItKnows_data();
    void savesOnlyTheTagsItKnows();
    void readsAsfTextsWhole_data();
    void readsAsfTextsWhole();
    void refusesMissingFiles();
    void checksUtf8_data();
    void checksUtf8();
    void namesContainers_data();
    void namesContainers();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void make(const QStringList &args);

    QTemporaryDir m_dir;
};

// A failed QVERIFY2 marks the test as failed but returns just from make(); the caller goes on with
// its next statement.
void tst_MediaInfo::make(const QStringList &args)
{
    int code = -1;
    testsupport::runTool("ffmpeg", QStringList { "-v", "error", "-y" } + args, &code);
    QVERIFY2(code == 0, qPrintable(args.join(' ')));
}

void tst_MediaInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(testsupport::toolExists("ffmpeg") && testsupport::toolExists("ffprobe"));
    // With a time base of 1/1000 the chapter marks are milliseconds: 0 to 4 s, 4 to 9.5 s and 9.5
    // to 12 s, which fills the twelve-second clip. The half second lets the label test tell
    // cutting from rounding.
    QVERIFY(testsupport::writeFile(file("chapters.txt"),
        ";FFMETADATA1\ntitle=Tagged clip\nartist=Some Artist\nalbum_artist=Band\ncomposer=Writer\nalbum=Album\n"
        "genre=Jazz\ntrack=3\ndate=2021\ncomment=A comment\ncopyright=Nobody\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Intro\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=9500\ntitle=Middle\n"
        "[CHAPTER]\nTIMEBASE=1/1000\nSTART=9500\nEND=12000\ntitle=End\n"));
    QVERIFY(testsupport::writeFile(file("subs.srt"), "1\n00:00:01,000 --> 00:00:03,000\nHello\n"));
    // Inputs count from 0: picture, sound, subtitles, metadata text. The first three are mapped as
    // streams; tags and chapters both come from input 3.
    make({ "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12", "-f", "lavfi", "-i",
        "sine=frequency=1000:duration=12", "-i", file("subs.srt"), "-i", file("chapters.txt"), "-map", "0", "-map", "1",
        "-map", "2", "-map_metadata", "3", "-map_chapters", "3", "-c:v", "libx264", "-c:a", "aac", "-c:s", "mov_text",
        file("tagged.mp4") });
    // Each size becomes a PNG and a one-second M4A carrying it. The sizes cover landscape,
    // portrait and a picture too small to be scaled.
    for (const QSize size : { QSize(1000, 600), QSize(1920, 1080), QSize(150, 100), QSize(600, 1000) }) {
        const QString name = QStringLiteral("cover%1x%2").arg(size.width()).arg(size.height());
        make({ "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2").arg(size.width()).arg(size.height()),
            "-frames:v", "1", file(name + ".png") });
        // attached_pic marks the picture stream as the cover. It is stored as PNG, and
        // scalesCovers() expects the bytes of the .png file back.
        make({ "-f", "lavfi", "-i", "sine=duration=1", "-i", file(name + ".png"), "-map", "0", "-map", "1", "-c:a",
            "aac", "-c:v", "png", "-disposition:v", "attached_pic", file(name + ".m4a") });
    }
    // Sound alone: the case for no video, no subtitles and no chapters.
    make({ "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame", file("song.mp3") });
}

void tst_MediaInfo::readsTagsAsFfprobeDoes()
{
    LVInfoManager manager;
    manager.createInfoHandle();
    QVERIFY(manager.openFile(file("tagged.mp4"), 0, false));
    const VEAudioTagInfo tags = manager.readAudioTags();
    const QJsonObject probed
        = probe(file("tagged.mp4"), { "-show_entries", "format_tags" })["format"].toObject()["tags"].toObject();
    // Without this check, a failed ffprobe would make the comparisons below run against empty
    // texts.
    QVERIFY(!probed.isEmpty());
    const QList<QPair<QString, std::string>> fields { { "title", tags.title }, { "artist", tags.artist },
        { "album_artist", tags.albumArtist }, { "composer", tags.composer }, { "album", tags.album },
        { "genre", tags.genre }, { "track", tags.track }, { "date", tags.date }, { "comment", tags.comment },
        { "copyright", tags.copyright } };
    for (const auto &field : fields)
        QCOMPARE(QString::fromStdString(field.second), probed[field.first].toString());
    QCOMPARE(tags.year, tags.date); // no year tag: the date's text
    QCOMPARE(tags.coverSize, 0);
}

void tst_MediaInfo::listsChaptersWithLabels()
{
    LVInfoManager manager;
    manager.createInfoHandle();
    QVERIFY(manager.openFile(file("tagged.mp4"), 0, false));
    const QList<VEChapterInfo> chapters = manager.chapterList();
    const QJsonArray probed = probe(file("tagged.mp4"), { "-show_chapters" })["chapters"].toArray();
    // The engine's list has one entry more than ffprobe's: entry 0 stands for the whole file, so
    // ffprobe's chapter i is found at i + 1.
    QCOMPARE(chapters.size(), probed.size() + 1);
    QCOMPARE(chapters[0].label, std::string("Current, 00:00:00-00:00:12"));
    // Times are cut to whole seconds: the mark at 9.5 s shows as 00:00:09, both as the end of the
    // second chapter and as the start of the third. The number is padded with blanks to three
    // places.
    const char *labels[]
        = { "  1, 00:00:00-00:00:04 (Intro)", "  2, 00:00:04-00:00:09 (Middle)", "  3, 00:00:09-00:00:12 (End)" };
    for (int i = 0; i < probed.size(); ++i) {
        const QJsonObject chapter = probed[i].toObject();
        QCOMPARE(chapters[i + 1].index, i + 1);
        // ffprobe gives seconds as decimal text. Adding 0.5 before the cast rounds to the nearest
        // microsecond, since a product just below a whole number would otherwise lose one.
        QCOMPARE(chapters[i + 1].start, quint64(chapter["start_time"].toString().toDouble() * 1e6 + 0.5));
        QCOMPARE(chapters[i + 1].end, quint64(chapter["end_time"].toString().toDouble() * 1e6 + 0.5));
        QCOMPARE(QString::fromStdString(chapters[i + 1].title), chapter["tags"].toObject()["title"].toString());
        QCOMPARE(chapters[i + 1].label, std::string(labels[i]));
    }
}

void tst_MediaInfo::answersStreamQueriesAsFfprobeDoes()
{
    const QJsonObject probed = probe(file("tagged.mp4"), { "-show_streams", "-show_format" });
    // Counts the streams of each kind. As indexes within a kind start at 0, the count itself is
    // the first index that must be refused.
    QMap<QString, int> kinds;
    for (const QJsonValue &stream : probed["streams"].toArray())
        kinds[stream.toObject()["codec_type"].toString()]++;
    QCOMPARE(kinds.value("subtitle"), 1);
    LVInfoClass info;
    info.create();
    QVERIFY(info.open(file("tagged.mp4").toUtf8().constData()));
    // -1 asks for a stream of this kind at any index.
    QCOMPARE(info.hasAudioStream(-1), kinds.value("audio") > 0);
    QCOMPARE(info.hasAudioStream(0), kinds.value("audio") > 0);
    QCOMPARE(info.hasAudioStream(kinds.value("audio")), false);
    QCOMPARE(info.hasSubtitleStream(0), true);
    QCOMPARE(info.hasSubtitleStream(1), false);
    // This check numbers the one subtitle stream differently: it accepts 1 and refuses 2, where
    // hasSubtitleStream() accepts 0 and refuses 1.
    QCOMPARE(info.checkSubtitleSource(1), true);
    QCOMPARE(info.checkSubtitleSource(2), false);
    // Every stream but the chapter track (data, nothing decodes it) can be used.
    const QJsonArray streams = probed["streams"].toArray();
    // Here i counts all streams of the file in ffprobe's order, not those of one kind.
    for (int i = 0; i < streams.size(); ++i)
        QCOMPARE(info.checkStream(i), streams[i].toObject()["codec_type"].toString() != "data");
    QVERIFY(!info.checkStream(streams.size()));
    QVERIFY(info.hasVideo());
    QCOMPARE(info.videoWidth(), 320);
    QCOMPARE(info.videoHeight(), 240);
    const QJsonObject format = probed["format"].toObject();
    QCOMPARE(
        QString::fromUtf8(static_cast<const char *>(info.metadata("ffmpeg_format"))), format["format_name"].toString());
    QCOMPARE(QString::fromUtf8(static_cast<const char *>(info.metadata("major_brand"))),
        format["tags"].toObject()["major_brand"].toString());
    // The demuxer's name covers a whole family of formats, so the brand has to settle that this
    // file is an mp4.
    QCOMPARE(QString::fromStdString(containerNameFromDemuxer(static_cast<const char *>(info.metadata("ffmpeg_format")),
                 static_cast<const char *>(info.metadata("major_brand")))),
        QString("mp4"));

    // The opposite answers, from a file with a single audio stream. A metadata key that the file
    // lacks gives null.
    LVInfoClass song;
    song.create();
    QVERIFY(song.open(file("song.mp3").toUtf8().constData()));
    QVERIFY(!song.hasVideo());
    QVERIFY(song.hasAudioStream(-1));
    QVERIFY(!song.hasSubtitleStream(-1));
    QCOMPARE(song.chapterCount(), 0);
    QVERIFY(!song.metadata("major_brand"));
}

void tst_MediaInfo::scalesCovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("expected");
    // The shorter side becomes 200 and the other follows, cut to a whole number: 1000 * 200 / 600
    // is 333.
    QTest::newRow("one smooth step") << "cover1000x600" << QSize(333, 200);
    // 1920 * 200 / 1080 is 355.6, which is cut to 355.
    QTest::newRow("fast, then smooth") << "cover1920x1080" << QSize(355, 200);
    // The shorter side, 100, is already below 200, and covers are not enlarged.
    QTest::newRow("small: unchanged") << "cover150x100" << QSize(150, 100);
    QTest::newRow("portrait") << "cover600x1000" << QSize(200, 333);
}

void tst_MediaInfo::scalesCovers()
{
    QFETCH(QString, name);
    QFETCH(QSize, expected);
    LVInfoManager manager;
    manager.createInfoHandle();
    QVERIFY(manager.openFile(file(name + ".m4a"), 0, false));
    const VEAudioTagInfo tags = manager.readAudioTags();
    // The tag holds the original picture bytes; scaling happens in coverImage() and does not
    // change them.
    QCOMPARE(QByteArray::fromStdString(tags.coverImage), testsupport::readFile(file(name + ".png")));
    QCOMPARE(tags.coverSize, int(tags.coverImage.size()));
    QCOMPARE(manager.coverImage(200).size(), expected);
    // A video without a cover gives its first picture.
    LVInfoManager video;
    video.createInfoHandle();
    QVERIFY(video.openFile(file("tagged.mp4"), 0, false));
    // A 320x240 frame follows the same rule as a cover: 320 * 200 / 240 is 266.7, cut to 266.
    QCOMPARE(video.coverImage(200).size(), QSize(266, 200));
}

void tst_MediaInfo::writesTagsThatMutagenReads()
{
    // Tags are written to a copy, so song.mp3 stays as it was made.
    QVERIFY(QFile::copy(file("song.mp3"), file("written.mp3")));
    VEAudioTagInfo tags;
    tags.title = "Fish \xF0\x9F\x90\x9F and chips"; // U+1F41F, four bytes in UTF-8
    tags.artist = "Caf\xE9"; // not UTF-8: Windows-1252
    // Valid UTF-8 for the euro sign, and it must be kept as it is. Each of the three bytes would
    // also be a Windows-1252 character, so converting every text would garble it.
    tags.album = "\xE2\x82\xAC uro";
    tags.track = "7";
    LVInfoManager manager;
    // Writing takes a path and needs no info handle; one is created below just for reading back.
    QVERIFY(manager.writeAudioTags(file("written.mp3"), tags));
    QCOMPARE(mutagenFrame(file("written.mp3"), "TIT2"), QString::fromUtf8("Fish \xF0\x9F\x90\x9F and chips"));
    // The single byte E9 was taken as Windows-1252 and stored as the same letter in UTF-8, C3 A9.
    QCOMPARE(mutagenFrame(file("written.mp3"), "TPE1"), QString::fromUtf8("Caf\xC3\xA9"));
    QCOMPARE(mutagenFrame(file("written.mp3"), "TALB"), QString::fromUtf8("\xE2\x82\xAC uro"));
    QCOMPARE(mutagenFrame(file("written.mp3"), "TRCK"), QString("7"));
    // Read back by the engine too.
    manager.createInfoHandle();
    QVERIFY(manager.openFile(file("written.mp3"), 0, false));
    QCOMPARE(manager.readAudioTags().title, tags.title);
}

// A save writes the tags its record knows (read from the file, or given) and keeps every other tag
// of the file, the cover and the lyrics among them, as mutagen reads them: a record whose file was
// never read erases nothing.
void tst_MediaInfo::savesOnlyTheTagsItKnows_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("read"); // the record was read from the file first
    QTest::addColumn<QString>("title"); // the title given
    QTest::addColumn<bool>("clearArtist"); // the artist emptied in the record
    // The three families keep tags in different ways: ID3 frames, MP4 atoms and Vorbis comments.
    for (const QString family : { "mp3", "m4a", "ogg" }) {
        const QByteArray f = family.toLatin1();
        QTest::newRow(f + ", nothing read, a title given") << family << false << "New title" << false;
        // An empty title in the table means that the test leaves the title alone, not that it
        // clears it.
        QTest::newRow(f + ", nothing read, nothing given") << family << false << "" << false;
        QTest::newRow(f + ", read, the title changed") << family << true << "New title" << false;
        QTest::newRow(f + ", read, the artist emptied") << family << true << "" << true;
    }
}

void tst_MediaInfo::savesOnlyTheTagsItKnows()
{
    QFETCH(QString, family);
    QFETCH(bool, read);
    QFETCH(QString, title);
    QFETCH(bool, clearArtist);
    // The row's name is part of the file name, so each row writes to a file of its own.
    const QString path = file(QStringLiteral("known-%1.%2").arg(QTest::currentDataTag()).arg(family));
    const QStringList codec = family == "mp3" ? QStringList { "-c:a", "libmp3lame" }
        : family == "m4a"                     ? QStringList { "-c:a", "aac" }
                                              : QStringList { "-c:a", "libvorbis" };
    make(QStringList { "-f", "lavfi", "-i", "sine=duration=1", "-map_metadata", "-1" } + codec + QStringList { path });
    QVERIFY(testsupport::writeFile(file("known-cover.png"), tagtest::pictureBytes()));
    tagtest::probe(QStringLiteral("write-tagged"), path, file("known-cover.png"));
    // The state before the save, as an object with digit keys; the changes below show that "0" is
    // the title and "1" the artist.
    const QJsonObject before = tagtest::probe(QStringLiteral("kinds"), path, family);
    // Without lyrics and entry "9" in the file at the start, finding them unchanged later would
    // prove nothing.
    QVERIFY2(before.value("8").toString() == "Their lyrics" && before.contains("9"),
        QJsonDocument(before).toJson().constData());

    LVInfoManager manager;
    VEAudioTagInfo tags;
    // When nothing is read, the record stays as constructed and its empty fields mean unknown, so
    // the save must leave those tags alone. After a read the fields are known, and emptying one is
    // a request to remove that tag.
    if (read) {
        manager.createInfoHandle(2); // as the library reads an entry's tags
        manager.openFile(path, -1, false);
        tags = manager.readAudioTags();
        QCOMPARE(tags.artist, std::string("Their artist"));
        QCOMPARE(tags.coverSize, int(tagtest::pictureBytes().size()));
    }
    if (!title.isEmpty())
        tags.title = title.toStdString();
    if (clearArtist)
        tags.artist.clear();
    QVERIFY(manager.writeAudioTags(path, tags));

    // Built from the earlier state plus the row's own changes, so a tag lost, added or altered by
    // the save makes the comparison fail.
    QJsonObject expected = before;
    if (!title.isEmpty())
        expected.insert("0", title);
    if (clearArtist)
        expected.remove("1");
    // QJsonObject keeps its keys sorted, so equal contents give equal text.
    QCOMPARE(QJsonDocument(tagtest::probe(QStringLiteral("kinds"), path, family)).toJson(),
        QJsonDocument(expected).toJson());
    QCOMPARE(tagtest::decodeErrors(path), QByteArray());
}

// Another writer's texts in a WMA file, long ones in its Metadata Library (where the engine's
// reader takes no value over 65535 bytes): read whole, as mutagen reads them.
void tst_MediaInfo::readsAsfTextsWhole_data()
{
    QTest::addColumn<QString>("name"); // the ASF attribute
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("slot"); // the text's index in VEAudioTagTexts
    // Looks the slot up by its key, so the rows do not depend on the order of the texts. An
    // unknown key gives -1.
    const auto slotOf = [](const char *key) {
        for (int i = 0; i < VEAudioTagTexts::Count; ++i)
            if (qstrcmp(VEAudioTagTexts::keyAt(i), key) == 0)
                return i;
        return -1;
    };
    QTest::newRow("short comment") << "Description" << 40 << slotOf("comment");
    QTest::newRow("70000-character comment") << "Description" << 70000 << slotOf("comment");
    // ASF stores text as UTF-16, two bytes for each of these characters: 40000 characters take
    // 80000 bytes, above the 65535 limit, while the 40-character comment takes 80.
    QTest::newRow("40000-character title") << "Title" << 40000 << slotOf("title");
    QTest::newRow("40000-character album") << "WM/AlbumTitle" << 40000 << slotOf("album");
}

void tst_MediaInfo::readsAsfTextsWhole()
{
    QFETCH(QString, name);
    QFETCH(int, characters);
    QFETCH(int, slot);
    const QString path = file(QStringLiteral("other-%1.wma").arg(QString::fromLatin1(QTest::currentDataTag())));
    make({ "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "wmav2", "-metadata", "artist=Their artist", path });
    int code = -1;
    // Each piece of the text contains the length reached so far: the first holds 0 and is 16
    // characters long, so the second holds 16. A part that is lost or repeated therefore changes
    // the text. The script cuts it to the wanted length, saves, and prints what mutagen reads
    // back.
    const QByteArray written = testsupport::runTool("/usr/bin/python3",
        { "-c",
            "import sys\n"
            "from mutagen.asf import ASF\n"
            "n = int(sys.argv[3]); text = ''\n"
            "while len(text) < n: text += 'Zeichen \u00fcber %d, ' % len(text)\n"
            "t = ASF(sys.argv[1]); t[sys.argv[2]] = text[:n]; t.save()\n"
            "sys.stdout.buffer.write(str(ASF(sys.argv[1])[sys.argv[2]][0]).encode('utf-8'))\n",
            path, name, QString::number(characters) },
        &code);
    QCOMPARE(code, 0);
    // Counted after decoding, because the umlaut takes two bytes in UTF-8 and the byte count is
    // larger.
    QCOMPARE(QString::fromUtf8(written).size(), characters);

    LVInfoManager manager;
    manager.createInfoHandle(2); // as the library reads an entry's tags
    manager.openFile(path, -1, false);
    const VEAudioTagInfo tags = manager.readAudioTags();
    QCOMPARE(QString::fromStdString(tags.textAt(slot)).size(), characters);
    QCOMPARE(QByteArray::fromStdString(tags.textAt(slot)), written);
    // ffmpeg wrote the artist before mutagen saved the file; it has to be readable beside the long
    // text.
    QCOMPARE(tags.artist, std::string("Their artist"));
}

// The first file exists, so that refusal comes from the handle; later ones come from the file.
// After a failed open the queries answer with empty values. saveAudioTags() takes no path, and
// with no file open it has nothing to save to.
void tst_MediaInfo::refusesMissingFiles()
{
    LVInfoManager manager;
    QVERIFY(!manager.openFile(file("tagged.mp4"), 0, false)); // no handle yet
    manager.createInfoHandle();
    QVERIFY(!manager.openFile(file("missing.mp4"), 0, false));
    QVERIFY(manager.chapterList().isEmpty());
    QVERIFY(manager.coverImage(200).isNull());
    QVERIFY(!manager.writeAudioTags(file("missing.mp3"), VEAudioTagInfo()));
    QVERIFY(!manager.saveAudioTags(VEAudioTagInfo()));
    // create() is never called on this object, so opening fails and the queries give an empty
    // title and a duration of 0.
    LVInfoClass none;
    QVERIFY(!none.open("x"));
    QCOMPARE(QByteArray(none.chapterTitle(0)), QByteArray(""));
    QCOMPARE(none.duration(), qint64(0));
}

void tst_MediaInfo::checksUtf8_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray("") << true;
    QTest::newRow("ascii") << QByteArray("Title") << true;
    QTest::newRow("two bytes") << QByteArray("Caf\xC3\xA9") << true;
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x90\x9F") << true;
    QTest::newRow("windows-1252") << QByteArray("Caf\xE9") << false;
    QTest::newRow("stray continuation") << QByteArray("\x80") << false;
    // E2 announces three bytes, but the text ends after two. The check has to stop at the
    // terminating zero.
    QTest::newRow("cut off") << QByteArray("\xE2\x82") << false;
    // C0 AF would spell U+002F in two bytes, although one is enough; UTF-8 allows just the
    // shortest form.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
    // ED A0 80 decodes to U+D800, a UTF-16 surrogate, which is not a character.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    // F4 90 80 80 decodes to U+110000, one past the last code point, so the lead byte F4 alone
    // does not decide.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("five-byte lead") << QByteArray("\xF8\x88\x80\x80\x80") << false;
}

void tst_MediaInfo::checksUtf8()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // The function gets a pointer without a length, so the text ends at its first zero byte.
    QCOMPARE(isValidUtf8(text.constData()), valid);
}

void tst_MediaInfo::namesContainers_data()
{
    QTest::addColumn<QString>("demuxer");
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("name");
    // This one demuxer name serves the whole family, so the rows that use it differ in the brand
    // alone.
    const QString mov = "mov,mp4,m4a,3gp,3g2,mj2";
    QTest::newRow("quicktime") << mov << "qt  "
                               << "mov";
    QTest::newRow("flash") << mov << "f4v "
                           << "f4v";
    QTest::newRow("3gp") << mov << "3gp5"
                         << "3gp";
    QTest::newRow("3g2") << mov << "3g2a"
                         << "3g2";
    QTest::newRow("isom") << mov << "isom"
                          << "mp4";
    QTest::newRow("no brand") << mov << ""
                              << "mp4";
    // Brands have four characters. Without its two blanks "qt" is not recognised and falls back to
    // mp4, as an unknown or empty brand does.
    QTest::newRow("qt without blanks") << mov << "qt"
                                       << "mp4";
    QTest::newRow("matroska") << "matroska,webm"
                              << "matroska"
                              << "matroska";
    QTest::newRow("webm") << "matroska,webm"
                          << "webm"
                          << "webm";
    // For this demuxer the brand supplies the name, and with no brand the answer is mp4 here too.
    QTest::newRow("matroska, no brand") << "matroska,webm"
                                        << ""
                                        << "mp4";
    // Outside these two families the demuxer's own name is used, and the brand has no effect.
    QTest::newRow("avi") << "avi"
                         << "isom"
                         << "avi";
}

void tst_MediaInfo::namesContainers()
{
    QFETCH(QString, demuxer);
    QFETCH(QString, brand);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(containerNameFromDemuxer(demuxer.toStdString(), brand.toStdString())), name);
}

QTEST_GUILESS_MAIN(tst_MediaInfo)
#include "tst_MediaInfo.moc"
