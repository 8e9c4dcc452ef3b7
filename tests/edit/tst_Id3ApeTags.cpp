// ID3v1, ID3v2 and APEv2 handlers: files made by ffmpeg, tags written here and read by
// mutagen and ffprobe, tags written by mutagen or by hand read here, and failing writes.
#include "TagTestSupport.h"
#include "edit/CApeTag.h"
#include "edit/CId3v1Tag.h"
#include "edit/CId3v2Tag.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

namespace {

// The values every writer test puts into a file, with the names other tools read them under.
struct Field {
    // The number of this kind is what fieldTexts() prints in front of the equals sign, so the
    // expected texts in this file read 0 for title, 1 for artist, 2 for album, 3 for genre, 4 for
    // year, 5 for track, 6 for comment and 9 for the picture.
    AudioTagKind kind;
    const char16_t *value;
    const char *id3Frame;
    const char *ffprobeKey;
    const char *apeKey;
};
const Field kFields[] = {
    { TagKindTitle, u"Morning Tune \u00fc", "TIT2", "title", "title" },
    { TagKindArtist, u"Ana \u00d8rsted", "TPE1", "artist", "artist" },
    { TagKindAlbum, u"Tests, Vol. 1", "TALB", "album", "album" },
    { TagKindTrack, u"3/12", "TRCK", "track", "track" },
    { TagKindYear, u"2024", "TDRC", "date", "year" },
    { TagKindGenre, u"Trance", "TCON", "genre", "genre" },
    { TagKindComment, u"Recorded at home \u266a", "COMM", "comment", "comment" },
};

using tagtest::apeFile;
using tagtest::sha1;

// Takes the handler itself, so a test can compare its current list with "kind=text" strings in one
// step. A picture shows up as the SHA-1 of its bytes.
QStringList itemTexts(CTagHandler &handler)
{
    return tagtest::itemTexts(handler.itemList());
}

// Clears the list first, so the outcome is the same for a new handler and for one that has already
// read a tag. The second artist is added on purpose: fieldTexts() leaves it out, so a save that
// kept both would fail the comparison.
void addFields(CTagHandler &handler, const QByteArray &picture)
{
    CTagItemList &items = handler.itemList();
    items.clear();
    for (const Field &field : kFields)
        addWideTextItem(items, -1, field.kind, field.value);
    addWideTextItem(items, -1, TagKindArtist, u"A second artist is dropped");
    addBinaryItem(-1, items, TagKindPicture, picture.size(), picture.constData());
}

QStringList fieldTexts(const QByteArray &picture)
{
    QStringList texts;
    for (const Field &field : kFields)
        texts << QString("%1=%2").arg(field.kind).arg(QString::fromUtf16(field.value));
    return texts << QString("9=%1").arg(sha1(picture));
}

// Tag builders for hand-made ID3v2 tags.
QByteArray be32(quint32 v)
{
    // Starting from a one-byte QByteArray makes each following + append a byte, where char + char
    // alone would add two numbers. The result is big-endian: be32(500) gives 00 00 01 F4.
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray synchsafe(quint32 v)
{
    // Seven bits go into each byte and the top bit stays clear, as ID3v2 requires for the tag
    // size. 300 becomes 00 00 02 2C, that is 2 * 128 + 44. Values must stay below 2^28, since
    // higher bits are dropped.
    return QByteArray(1, char((v >> 21) & 0x7F)) + char((v >> 14) & 0x7F) + char((v >> 7) & 0x7F) + char(v & 0x7F);
}

QByteArray frame22(const char *id, const QByteArray &body)
{
    const int n = body.size();
    // Version 2.2 frames have a three-letter id, a three-byte big-endian size and no flags, so
    // their header takes 6 bytes instead of 10.
    return QByteArray(id, 3) + char(n >> 16) + char(n >> 8) + char(n) + body;
}

QByteArray frame23(const char *id, const QByteArray &body)
{
    // The size is a plain big-endian number here and synchsafe in frame24(): a body of 200 bytes
    // gives 00 00 00 C8 in version 2.3 but 00 00 01 48 in version 2.4. Bodies under 128 bytes look
    // the same in both, so short frames do not show a mix-up.
    return QByteArray(id, 4) + be32(quint32(body.size())) + QByteArray(2, 0) + body;
}

QByteArray frame24(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + synchsafe(quint32(body.size())) + QByteArray(2, 0) + body;
}

QByteArray id3Tag(int major, int flags, const QByteArray &body)
{
    // The size leaves out the 10 bytes of this header. An extended header and padding do count, so
    // the caller has to pass them as part of the body.
    return QByteArray("ID3") + char(major) + char(0) + char(flags) + synchsafe(quint32(body.size())) + body;
}

QByteArray apeBlock(quint32 size, quint32 count, quint32 flags, quint32 version = 2000)
{
    // Gives a 32-byte block: 8 bytes of magic, four little-endian numbers and 8 reserved zero
    // bytes. The size argument must cover the items plus the 32 bytes of the footer, as in 15 + 32
    // for a single item of 15 bytes.
    QByteArray block("APETAGEX");
    // The block stores version, size, count and flags in this order, which differs from the order
    // of the parameters.
    for (quint32 v : { version, size, count, flags })
        block += QByteArray(1, char(v)) + char(v >> 8) + char(v >> 16) + char(v >> 24);
    return block + QByteArray(8, 0);
}

QJsonObject lowerKeys(const QJsonObject &object)
{
    // APE keys are matched without regard to case, so the tests look them up in lower case and do
    // not depend on the spelling a writer chose. Two keys that differ just in case would end up as
    // one, the later replacing the earlier.
    QJsonObject lowered;
    for (auto it = object.begin(); it != object.end(); ++it)
        lowered.insert(it.key().toLower(), it.value());
    return lowered;
}

} // namespace

class TestId3ApeTags : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(tagtest::startTagTest(m_dir));
        m_mp3 = m_dir.filePath("base.mp3");
        QVERIFY(tagtest::makeMp3(m_mp3));
        m_audio = testsupport::readFile(m_mp3);
        // The other tests rely on these bytes having no ID3v2 tag: they compare a file with
        // m_audio after a tag is removed, and take the audio to start right where a new tag ends.
        QVERIFY(m_audio.size() > 4000 && !m_audio.startsWith("ID3"));
        m_picture = tagtest::pictureBytes("PNG");
        m_picturePath = m_dir.filePath("cover.png");
        QVERIFY(testsupport::writeFile(m_picturePath, m_picture));
    }

    // Qt Test runs this after each test function and each data row, failed ones included. The
    // fault setting is static and so shared by all streams; resetting it here keeps a failed row
    // from making the writes of later tests fail.
    void cleanup() { CTagFileStream::setWriteFaultForTesting(-1, 0); }

    void writesId3v2ThatOtherToolsRead()
    {
        const QString path = tagtest::copyInto(m_dir, m_audio, "v2.mp3");
        CTagFileStream stream(path.toUtf8().constData());
        CId3v2Tag tag(&stream);
        QCOMPARE(tag.itemList().count(), 0);
        addFields(tag, m_picture);
        QCOMPARE(tag.save(), 0);
        // The list is compared after save() without reading the file again, so a save must also
        // bring the handler's own list in line with what was written.
        QCOMPARE(itemTexts(tag), fieldTexts(m_picture)); // the second artist is gone

        const QJsonObject mutagen = tagtest::probe("id3", path);
        // kFields names the year frame TDRC, which belongs to version 2.4, although the tag is
        // version 2.3. This works because mutagen by default translates the older date frames to
        // TDRC when it loads a tag.
        QCOMPARE(mutagen.value("version").toString(), QString("2.3"));
        for (const Field &field : kFields)
            QCOMPARE(mutagen.value(field.id3Frame).toString(), QString::fromUtf16(field.value));
        QCOMPARE(mutagen.value("COMM.lang").toString(), QString("eng"));
        QCOMPARE(mutagen.value("APIC.mime").toString(), QString("image/png"));
        // Picture type 3 is the front cover in ID3v2.
        QCOMPARE(mutagen.value("APIC.type").toInt(), 3);
        QCOMPARE(mutagen.value("APIC.sha1").toString(), sha1(m_picture));

        int code = -1;
        const QJsonObject ffprobe = QJsonDocument::fromJson(
            testsupport::runTool("ffprobe",
                { "-v", "error", "-show_entries", "format_tags:stream=codec_name:stream_disposition=attached_pic",
                    "-of", "json", path },
                &code))
                                        .object();
        QCOMPARE(code, 0);
        const QJsonObject tags = ffprobe.value("format").toObject().value("tags").toObject();
        for (const Field &field : kFields)
            QCOMPARE(tags.value(field.ffprobeKey).toString(), QString::fromUtf16(field.value));
        // ffprobe lists the cover as a stream of its own beside the audio stream, so the flag is
        // gathered over all streams and one match is enough.
        bool cover = false;
        for (const QJsonValue &stream : ffprobe.value("streams").toArray()) {
            const QJsonObject s = stream.toObject();
            cover = cover
                || (s.value("codec_name").toString() == "png"
                    && s.value("disposition").toObject().value("attached_pic").toInt() == 1);
        }
        QVERIFY(cover);
        QCOMPARE(tagtest::decodeErrors(path), QByteArray());
        // The tag sits at the start of the file, so skipping tagLength() bytes must land exactly
        // on the first audio byte. This holds only if the length includes the tag's 10-byte header
        // and any padding.
        QCOMPARE(testsupport::readFile(path).mid(int(tag.tagLength())), m_audio);

        // Read back, saved again unchanged in place, then removed.
        CId3v2Tag again(&stream);
        QCOMPARE(itemTexts(again), fieldTexts(m_picture));
        const QByteArray written = testsupport::readFile(path);
        // Saving an unchanged list still returns 0, and the file must come out byte for byte the
        // same, which shows that reading and writing agree on order, encoding and length.
        QCOMPARE(again.save(), 0);
        QCOMPARE(testsupport::readFile(path), written);
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        QCOMPARE(testsupport::readFile(path), m_audio);
        // With no items in the list and no tag left in the file there is nothing to do, which
        // save() reports as 1 rather than 0.
        QCOMPARE(again.save(), 1);
        // The filter matches any name that contains "v2.mp3", so a temporary copy left behind
        // under a longer name would show up here.
        QCOMPARE(tagtest::folderEntries(m_dir.path()).filter("v2.mp3"), QStringList { "v2.mp3" });
    }

    void rewritesAPaddedVersion4TagAsVersion3()
    {
        const QString path = tagtest::copyInto(m_dir, m_audio, "v24.mp3");
        tagtest::probe("write-id3v24", path, m_picturePath);
        const QByteArray before = testsupport::readFile(path);
        // Byte 3 of the file is the major version. Checking it first makes sure that the test
        // really starts from a version 2.4 tag.
        QCOMPARE(before.at(3), char(4));
        CTagFileStream stream(path.toUtf8().constData());
        CId3v2Tag tag(&stream);
        QStringList items = itemTexts(tag); // mutagen orders the frames its own way
        items.sort();
        QCOMPARE(items,
            (QStringList { "0=Four Title", "1=Four Artist", "2=Café", "3=Rock", "4=2021-05-01", "5=7/9",
                "6=Four comment", "9=" + sha1(m_picture) }));
        // Taken before the save, because tagLength() describes the new tag afterwards. The file
        // must then shrink by exactly the difference between the two.
        const int64_t oldLength = tag.tagLength();
        QCOMPARE(tag.save(), 0);
        QVERIFY(tag.tagLength() < oldLength); // the padding is gone, the audio moved forward
        const QByteArray after = testsupport::readFile(path);
        QCOMPARE(after.size(), before.size() - int(oldLength - tag.tagLength()));
        QCOMPARE(after.left(4), QByteArray("ID3\x03"));
        QCOMPARE(after.mid(int(tag.tagLength())), m_audio);
        const QJsonObject mutagen = tagtest::probe("id3", path);
        QCOMPARE(mutagen.value("version").toString(), QString("2.3"));
        QCOMPARE(mutagen.value("TALB").toString(), QString("Café"));
        QCOMPARE(mutagen.value("TCON").toString(), QString("Rock"));
        QCOMPARE(tagtest::decodeErrors(path), QByteArray());
    }

    void readsHandMadeId3v2Tags_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QStringList>("items");
        const QByteArray png = tagtest::pictureBytes("PNG");
        const QString pictureItem = "9=" + sha1(png);
        // The byte strings carry explicit lengths because they contain zero bytes. In the PIC
        // literal the split after \x03 keeps the "d" from being read as another hex digit. The
        // genre "(4)Eurodisco" yields both the name of genre 4 and the text behind it, while the
        // unknown frame XXX yields no item and does not stop the reading.
        QTest::newRow("version 2.2 frames") << id3Tag(2, 0,
            frame22("TT2", QByteArray("\0Old Title", 10)) + frame22("COM", QByteArray("\0engdesc\0Old note", 17))
                + frame22("TCO", QByteArray("\0(4)Eurodisco", 13)) + frame22("XXX", "skipped")
                + frame22("PIC",
                    QByteArray("\0PNG\x03"
                               "d\0",
                        7)
                        + png)
                + QByteArray(6, 0)) << QStringList { "0=Old Title", "6=Old note", "3=Disco Eurodisco", pictureItem };
        // Flag 0x40 announces an extended header. In version 2.4 its size counts the size field
        // itself: 6 is 4 size bytes plus the 2 bytes that follow.
        QTest::newRow("version 2.4 extended header") << id3Tag(4, 0x40,
            synchsafe(6) + QByteArray("\x01\0", 2)
                + frame24("TIT2",
                    QByteArray("\x03"
                               "Four",
                        5))) << QStringList { "0=Four" };
        // In version 2.3 the extended header's size leaves out its own 4 bytes, so the same number
        // 6 stands for 10 bytes in all. A reader that used the 2.4 rule here would start on the
        // first frame 4 bytes too early.
        QTest::newRow("version 2.3 extended header") << id3Tag(3, 0x40,
            be32(6) + QByteArray(6, 0)
                + frame23("TPE1",
                    QByteArray("\x01\xff\xfe"
                               "E\0x\0t\0",
                        9))) << QStringList { "1=Ext" };
        // A byte order mark wins over the encoding byte. The title claims Latin-1 but starts with
        // FE FF and is read as UTF-16BE; the album claims UTF-16 but starts with the UTF-8 mark.
        // The artist has encoding 2, which is UTF-16BE without a mark.
        QTest::newRow("byte order marks decide") << id3Tag(3, 0,
            frame23("TIT2", QByteArray("\0\xfe\xff\0A", 5))
                + frame23("TALB",
                    QByteArray("\x01\xef\xbb\xbf"
                               "\xc3\xa9",
                        6))
                + frame23("TPE1", QByteArray("\x02\0\xe9", 3)))
                                                 << QStringList { "0=A", "2=é", "1=é" };
        // Of several strings separated by zeros the first one counts, and a frame with nothing
        // behind its encoding byte gives no item. The TYER literal is split because "\01999" would
        // be read as the octal escape \01 followed by "999".
        QTest::newRow("first string, empty values") << id3Tag(3, 0,
            frame23("TIT2", QByteArray("\x03One\0Two", 8)) + frame23("TALB", QByteArray("\x03", 1))
                + frame23("TYER",
                    QByteArray("\0"
                               "1999",
                        5))) << QStringList { "0=One", "4=1999" };
        // The descriptor and the text each have their own byte order mark, and the descriptor ends
        // with a two-byte zero. In the USLT frame the descriptor is empty, so its mark is followed
        // directly by that zero.
        QTest::newRow("utf-16 comment descriptor") << id3Tag(3, 0,
            frame23("COMM",
                QByteArray("\x01"
                           "eng\xff\xfe"
                           "d\0\0\0\xff\xfeN\0o\0",
                    16))
                + frame23("USLT",
                    QByteArray("\x01"
                               "eng\xff\xfe\0\0\xff\xfeL\0",
                        12))) << QStringList { "6=No", "8=L" };
        // An object frame counts as a picture when its MIME type is an image type; the second one,
        // application/x, gives no item.
        QTest::newRow("image object") << id3Tag(3, 0,
            frame23("GEOB", QByteArray("\0image/png\0f.png\0desc\0", 22) + png)
                + frame23("GEOB", QByteArray("\0application/x\0f\0d\0data", 23)))
                                      << QStringList { pictureItem };
        // TPE1 claims 500 bytes where 5 are left in the tag. The frame is dropped, but the title
        // read before it stays.
        QTest::newRow("frame running past the tag") << id3Tag(3, 0,
            frame23("TIT2", QByteArray("\0Kept", 5)) + QByteArray("TPE1") + be32(500) + QByteArray(2, 0)
                + QByteArray("\0Lost", 5)) << QStringList { "0=Kept" };
        QTest::newRow("padding ends the frames")
            << id3Tag(3, 0, frame23("TIT2", QByteArray("\0Kept", 5)) + QByteArray(40, 0)) << QStringList { "0=Kept" };
        QTest::newRow("not a tag") << QByteArray("ID3\x05\0\0\0\0\0\x10") + QByteArray(16, 'x') << QStringList {};
    }

    void readsHandMadeId3v2Tags()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QStringList, items);
        const QString path = tagtest::copyInto(m_dir, tag + m_audio, "hand.mp3");
        CTagFileStream stream(path.toUtf8().constData());
        CId3v2Tag handler(&stream);
        // Each row expects status 0, also the one that yields no items: a file without a usable
        // ID3v2 tag is not an error.
        QCOMPARE(handler.status(), 0);
        QCOMPARE(itemTexts(handler), items);
    }

    void writesId3v1_data()
    {
        QTest::addColumn<QStringList>("items"); // "kind=text" in list order
        QTest::addColumn<QStringList>("mutagen"); // what mutagen reads from the block (genre numbers, Latin-1)
        QTest::addColumn<QByteArray>("lastBytes"); // bytes 124 to 127 of the block
        const QString comment30 = "abcdefghijklmnopqrstuvwxyz1234";
        const QStringList common = { "0=Title", "1=Artist", "2=Album", "4=2024-01-01" };
        const QStringList commonRead = { "TALB=Album", "TDRC=2024", "TIT2=Title", "TPE1=Artist" };
        // ID3v1 gives the comment 30 bytes, but a track number takes the last two of them, a zero
        // and the number, which leaves 28. Byte 124 is therefore the 28th comment character, "2",
        // followed by 0, 5 and genre 31 (0x1F).
        QTest::newRow("track first") << common + QStringList { "5=5/12", "6=" + comment30, "3=Trance" }
                                     << commonRead + QStringList { "COMM=" + comment30.left(28), "TCON=31", "TRCK=5" }
                                     << QByteArray("2\0\x05\x1f", 4);
        // The comment now comes before the track in the list and must still be cut to 28
        // characters. The lower-case genre must find the same number.
        QTest::newRow("comment first") << common + QStringList { "6=" + comment30, "5=5", "3=trance" }
                                       << commonRead + QStringList { "COMM=" + comment30.left(28), "TCON=31", "TRCK=5" }
                                       << QByteArray("2\0\x05\x1f", 4);
        // A genre that is not in the ID3v1 list is stored as 12, "Other", while rows without a
        // genre end in 0xFF. The three spaces show that a text shorter than its field is padded
        // with spaces; a field without text stays zero, as in the next row.
        QTest::newRow("unknown genre, no track") << QStringList { "3=Chiptune", "6=short" }
                                                 << QStringList { "COMM=short", "TCON=12" } << QByteArray("   \x0c", 4);
        // 300 does not fit the single track byte and is left out instead of being stored as 300 -
        // 256 = 44. The title is cut to its 30 bytes.
        QTest::newRow("track above 255") << QStringList { "5=300", "0=" + QString(40, 'T') }
                                         << QStringList { "TIT2=" + QString(30, 'T') } << QByteArray("\0\0\0\xff", 4);
        // The euro sign is byte 0x80 in Windows-1252, which mutagen reads as Latin-1 and so
        // returns as U+0080. Letters the code page lacks become question marks.
        QTest::newRow("ansi text") << QStringList { "0=Café €", "1=Жук" }
                                   << QStringList { "TIT2=Café \u0080", "TPE1=???" } << QByteArray("\0\0\0\xff", 4);
    }

    void writesId3v1()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, mutagen);
        QFETCH(QByteArray, lastBytes);
        const QString path = tagtest::copyInto(m_dir, m_audio, "v1.mp3");
        CTagFileStream stream(path.toUtf8().constData());
        CId3v1Tag tag(&stream);
        QCOMPARE(tag.save(), 1);
        for (const QString &item : items) {
            // Takes everything behind the first equals sign, so a value may contain further ones.
            const QString text = item.section('=', 1);
            addWideTextItem(tag.itemList(), -1, item.section('=', 0, 0).toInt(),
                std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
        }
        QCOMPARE(tag.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        QCOMPARE(written.size(), m_audio.size() + 128);
        QCOMPARE(written.right(4), lastBytes);
        QStringList read;
        const QJsonObject object = tagtest::probe("id3v1", path);
        for (auto it = object.begin(); it != object.end(); ++it)
            read << it.key() + "=" + it.value().toString();
        read.sort();
        mutagen.sort();
        QCOMPARE(read, mutagen);

        // Read back, overwritten in place, removed.
        CId3v1Tag again(&stream);
        // Counts what the block could hold, not what was put in: in the "track above 255" row two
        // items go in and one comes back.
        QCOMPARE(again.itemList().count(), mutagen.size());
        QCOMPARE(again.save(), 0);
        QCOMPARE(testsupport::readFile(path), written);
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        QCOMPARE(testsupport::readFile(path), m_audio);
    }

    void writesApeTagsThatMutagenReads()
    {
        const QString path = tagtest::copyInto(m_dir, apeFile(), "a.ape");
        CTagFileStream stream(path.toUtf8().constData());
        CApeTag tag(&stream);
        QCOMPARE(tag.tagLength(), int64_t(0));
        addFields(tag, m_picture);
        QCOMPARE(tag.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        // An APE tag goes behind the audio, so the bytes up to tagOffset() must be the untouched
        // file, and offset plus length must reach its end.
        QCOMPARE(written.left(int(tag.tagOffset())), apeFile());
        QCOMPARE(tag.tagOffset() + tag.tagLength(), int64_t(written.size()));
        QCOMPARE(written.mid(int(tag.tagOffset()), 8), QByteArray("APETAGEX"));

        const QJsonObject ape = lowerKeys(tagtest::probe("ape", path));
        for (const Field &field : kFields)
            QCOMPARE(ape.value(field.apeKey).toString(), QString::fromUtf16(field.value));
        // The stored value is a file name, a zero byte and then the image, and the hash covers all
        // three.
        QCOMPARE(ape.value("cover art (front).sha1").toString(), sha1("conver.png" + QByteArray(1, 0) + m_picture));
        // Seven entries of kFields and the cover make eight, so the second artist was not written
        // under any key.
        QCOMPARE(ape.size(), 8);

        CApeTag again(&stream);
        QCOMPARE(itemTexts(again), fieldTexts(m_picture));
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        QCOMPARE(testsupport::readFile(path), apeFile());
        QCOMPARE(again.save(), 1);
    }

    void placesApeTagsInFrontOfId3v1()
    {
        const QString path = tagtest::copyInto(m_dir, m_audio, "both.mp3");
        CTagFileStream stream(path.toUtf8().constData());
        CId3v1Tag v1(&stream);
        addWideTextItem(v1.itemList(), -1, TagKindTitle, u"Old style");
        QCOMPARE(v1.save(), 0);
        CApeTag ape(&stream);
        addWideTextItem(ape.itemList(), -1, TagKindTitle, u"New style");
        const QByteArray jpeg = tagtest::pictureBytes("JPG");
        addBinaryItem(-1, ape.itemList(), TagKindPicture, jpeg.size(), jpeg.constData());
        QCOMPARE(ape.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        QCOMPARE(ape.tagOffset(), int64_t(m_audio.size()));
        // The ID3v1 block must remain the last 128 bytes of the file, because readers look for it
        // there. The APE tag therefore starts at the end of the audio and ends where that block
        // begins.
        QCOMPARE(ape.tagOffset() + ape.tagLength(), int64_t(written.size() - 128));
        const QJsonObject read = lowerKeys(tagtest::probe("ape", path));
        QCOMPARE(read.value("title").toString(), QString("New style"));
        QCOMPARE(read.value("cover art (front).sha1").toString(), sha1("conver.jpg" + QByteArray(1, 0) + jpeg));
        QCOMPARE(tagtest::probe("id3v1", path).value("TIT2").toString(), QString("Old style"));
        CId3v1Tag v1Again(&stream);
        QCOMPARE(itemTexts(v1Again), QStringList { "0=Old style" });
        QCOMPARE(tagtest::decodeErrors(path), QByteArray());
    }

    void readsApeTagsOfOtherWriters_data()
    {
        QTest::addColumn<bool>("byMutagen");
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("mutagen, back cover")
            << true << QByteArray()
            << QStringList { "0=Ape Title", "1=Ape Artist", "9=" + sha1(tagtest::pictureBytes("PNG")) };
        // An old tag without header: the value is read with UTF-8 detection.
        const QByteArray item = QByteArray("\x04\0\0\0\0\0\0\0TITLE\0Caf\xe9", 18)
            + QByteArray("\x02\0\0\0\0\0\0\0Cover Artist\0ab", 23) + QByteArray("\x09\0\0\0\0\0\0\0Year\0", 13);
        // Three items are declared, one comes back. "Caf\xe9" is not valid UTF-8 and is read as
        // single-byte text; "Cover Artist" starts like a cover key but is no picture; "Year"
        // claims 9 bytes where none are left before the footer.
        QTest::newRow("footer only, version 1000")
            << false << item + apeBlock(quint32(item.size() + 32), 3, 0, 1000) << QStringList { "0=Café" };
        // The value claims 0x40 = 64 bytes but has one, so it would reach beyond the footer and is
        // dropped.
        QTest::newRow("value past the items")
            << false << QByteArray("\x40\0\0\0\0\0\0\0Title\0x", 15) + apeBlock(15 + 32, 1, 0) << QStringList {};
        // The same kind of item as above, this time with a correct size, but version 3000 in the
        // footer makes the handler ignore the whole tag.
        QTest::newRow("implausible footer")
            << false << QByteArray("\x01\0\0\0\0\0\0\0Title\0x", 15) + apeBlock(15 + 32, 1, 0, 3000) << QStringList {};
    }

    void readsApeTagsOfOtherWriters()
    {
        QFETCH(bool, byMutagen);
        QFETCH(QByteArray, tag);
        QFETCH(QStringList, items);
        const QString path = tagtest::copyInto(m_dir, apeFile() + tag, "other.ape");
        if (byMutagen)
            tagtest::probe("write-ape", path, m_picturePath);
        CTagFileStream stream(path.toUtf8().constData());
        CApeTag handler(&stream);
        QCOMPARE(itemTexts(handler), items);
        if (items.isEmpty())
            return;
        // Rewritten, the tag always has a header and replaces the old one.
        QCOMPARE(handler.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        QCOMPARE(handler.tagOffset(), int64_t(apeFile().size()));
        QCOMPARE(written.mid(int(handler.tagOffset()), 8), QByteArray("APETAGEX"));
        // Byte 23 is the top byte of the little-endian flags at 20 to 23. 0xA0 sets bit 31, the
        // tag has a header, and bit 29, this block is the header.
        QCOMPARE(quint8(written.at(int(handler.tagOffset()) + 23)), quint8(0xA0));
        QCOMPARE(lowerKeys(tagtest::probe("ape", path)).value("title").toString(), items.first().mid(2));
    }

    void failedSavesLeaveTheFileAlone_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("writesBeforeFailure");
        // Each family gets three rows: adding with the fault after 0 and after 1 writes, and
        // removing with the fault after 0.
        for (const char *family : { "id3v2", "ape", "id3v1" }) {
            for (bool remove : { false, true }) {
                // Adding copies the file and then writes the tag; removing only copies.
                for (int writes = 0; writes <= (remove ? 0 : 1); ++writes)
                    QTest::addRow("%s %s, fault after %d", family, remove ? "removed" : "added", writes)
                        << QString(family) << remove << writes;
            }
        }
    }

    void failedSavesLeaveTheFileAlone()
    {
        QFETCH(QString, family);
        QFETCH(bool, remove);
        QFETCH(int, writesBeforeFailure);
        QTemporaryDir dir;
        const QString path = dir.filePath("f.mp3");
        QVERIFY(testsupport::writeFile(path, m_audio));
        CTagFileStream stream(path.toUtf8().constData());
        const int format = family == "id3v2" ? TagFormatId3v2 : family == "ape" ? TagFormatApe : TagFormatId3v1;
        // Brings a new handler on the same stream to the same edit as the one under test. For
        // removal it clears what the handler read from the file; otherwise it fills in the fields.
        auto openFilled = [&]() {
            std::unique_ptr<CTagHandler> handler = tagtest::openHandler(format, &stream);
            if (remove)
                handler->itemList().clear();
            else
                addFields(*handler, m_picture);
            return handler;
        };
        std::unique_ptr<CTagHandler> handler = tagtest::openHandler(format, &stream);
        addFields(*handler, m_picture);
        if (remove) {
            // The same handler, which must know where its own save put the tag.
            QCOMPARE(handler->save(), 0);
            handler->itemList().clear();
        }
        tagtest::checkFailedSave(*handler, path, writesBeforeFailure, openFilled);
    }

private:
    QTemporaryDir m_dir;
    QString m_mp3;
    QByteArray m_audio;
    QByteArray m_picture;
    QString m_picturePath;
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestId3ApeTags)
#include "tst_Id3ApeTags.moc"
