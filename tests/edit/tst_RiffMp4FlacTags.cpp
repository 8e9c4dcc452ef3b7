// RIFF INFO, MP4 and FLAC handlers and the Vorbis comment codec: files made by ffmpeg and flac,
// tags written here and checked by ffprobe, mutagen, metaflac and our own box walk, and failing
// writes.
#include "TagTestSupport.h"
#include "edit/CFlacTag.h"
#include "edit/CMp4Tag.h"
#include "edit/CRiffInfoTag.h"
#include "edit/TagBytes.h"
#include "edit/VorbisComment.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <memory>

namespace {

using tagtest::audioMd5;
using tagtest::itemTexts;
using tagtest::setItems;
using tagtest::sha1;
using tagtest::toU16;

// The output comes back whatever the exit code was. A caller that cares passes code, which stays
// -1 if runTool sets nothing.
QByteArray tool(const QString &program, const QStringList &args, int *code = nullptr)
{
    int exitCode = -1;
    const QByteArray out = testsupport::runTool(program, args, &exitCode);
    if (code)
        *code = exitCode;
    return out;
}

// The offset of the box at the end of a path such as "moov/udta/chpl", -1 when it is missing.
qint64 boxOffset(const QByteArray &bytes, const QStringList &path, qint64 begin = 0, qint64 end = -1)
{
    // The default end of -1 stands for the whole array. Recursive calls pass the end of the
    // enclosing box instead, so a search cannot run on into the next sibling.
    if (end < 0)
        end = bytes.size();
    for (qint64 at = begin; at + 8 <= end;) {
        qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
        qint64 header = 8;
        // A 32-bit size of 1 means the real size is the 64-bit number behind the type, so the
        // contents start at 16 instead of 8.
        if (size == 1) {
            size = qFromBigEndian<qint64>(bytes.constData() + at + 8);
            header = 16;
        }
        // A size below the header length would keep the loop from advancing, and one past the end
        // means broken nesting. Both count as not found, and so does a size of 0.
        if (size < header || at + size > end)
            return -1;
        // The first box of a matching type decides. If the rest of the path is not inside it, the
        // result is -1 and later siblings of the same type are not tried.
        if (bytes.mid(int(at) + 4, 4) == path.first().toLatin1()) {
            if (path.size() == 1)
                return at;
            if (path.first() == "meta")
                header += 4; // version and flags
            // The same array is passed down with a narrower window, so the offset returned counts
            // from the start of the file and not from the parent box.
            return boxOffset(bytes, path.mid(1), at + header, at + size);
        }
        at += size;
    }
    return -1;
}

// Walks 32-bit sizes alone, which is enough for the small files made here. A box with a size of 0
// or 1 is still listed but ends the walk, because its length cannot be stepped over.
QStringList topLevelBoxes(const QByteArray &bytes)
{
    QStringList types;
    for (qint64 at = 0; at + 8 <= bytes.size();) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
        types << QString::fromLatin1(bytes.mid(int(at) + 4, 4));
        if (size < 8)
            break;
        at += size;
    }
    return types;
}

// metaflac's listing: the block types in order and the comment and picture lines.
struct FlacListing {
    QStringList blocks;
    QStringList comments;
    QString vendor;
    QString pictureMime;
    QString pictureSize;
};

FlacListing listFlac(const QString &path)
{
    FlacListing listing;
    // The exit code is not looked at: if metaflac fails, the listing stays empty and the
    // comparisons in the tests fail.
    const QList<QByteArray> lines = tool("metaflac", { "--list", path }).split('\n');
    // True just for the line after a block header. A PICTURE block prints a second "type: " line
    // for the kind of picture, which must not be taken for another block.
    bool blockStart = false;
    for (const QByteArray &raw : lines) {
        // Indentation is trimmed so that the prefixes match. From "type: 4 (VORBIS_COMMENT)" the
        // part behind the bracket is kept without its last character, giving "VORBIS_COMMENT". The
        // height is appended to the width, so the width line has to come first.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith("METADATA block #"))
            blockStart = true;
        else if (blockStart && line.startsWith("type: "))
            listing.blocks << line.section('(', 1).chopped(1);
        else if (line.startsWith("comment["))
            listing.comments << line.section(": ", 1);
        else if (line.startsWith("vendor string: "))
            listing.vendor = line.section(": ", 1);
        else if (line.startsWith("MIME type: "))
            listing.pictureMime = line.section(": ", 1);
        else if (line.startsWith("width: "))
            listing.pictureSize = line.section(": ", 1);
        else if (line.startsWith("height: "))
            listing.pictureSize += "x" + line.section(": ", 1);
        if (!line.startsWith("METADATA block #"))
            blockStart = false;
    }
    return listing;
}

// RIFF chunks and Vorbis comments store their sizes in this byte order, MP4 boxes in the one of
// be32.
QByteArray le32(quint32 v)
{
    QByteArray bytes(4, 0);
    qToLittleEndian(v, bytes.data());
    return bytes;
}

QByteArray be32(quint32 v)
{
    QByteArray bytes(4, 0);
    qToBigEndian(v, bytes.data());
    return bytes;
}

// Lays out the vendor length, vendor, comment count and then a length in front of each comment.
// With vendor "v" and "TITLE=T" that is 4 + 1 + 4 + 4 + 7 = 20 bytes with the count at offset 5,
// which one parser row overwrites.
QByteArray commentBody(const QByteArray &vendor, const QList<QByteArray> &comments)
{
    QByteArray body = le32(quint32(vendor.size())) + vendor + le32(quint32(comments.size()));
    for (const QByteArray &comment : comments)
        body += le32(quint32(comment.size())) + comment;
    return body;
}

// The size counts its own 8 header bytes. Exactly four characters of the type are used, so "wrong"
// becomes a box called "wron".
QByteArray box(const char *type, const QByteArray &body)
{
    return be32(quint32(body.size() + 8)) + QByteArray(type, 4) + body;
}

// Entries are "kind=text", and a bare "9" stands for the picture. The order matters, because the
// items read back are compared as a list, and the picture has to stay at index 9, where the MP4
// test swaps in its hash.
const QStringList kMp4Fields
    = { "0=Morning Tune \u00fc", "1=Ana \u00d8rsted", "2=Tests, Vol. 1", "5=3/12", "4=2024", "3=Trance",
          "6=Recorded at home", "7=(c) Us", "8=La la la", "9", "10=The Band", "11=Composer", "12=Group", "13=1/2" };

} // namespace

// The tests share the source files that initTestCase puts into m_dir. Each test that writes works
// on a copy under another name, so the sources keep their first state whatever order or selection
// of tests is run.
class TestRiffMp4FlacTags : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes Qt Test skip all the tests, so they can rely on these files without
    // checking that they exist.
    void initTestCase()
    {
        QVERIFY(tagtest::startTagTest(m_dir));
        m_picture = tagtest::pictureBytes("PNG");
        const QString meta = m_dir.filePath("chapters.ffmeta");
        // With a time base of 1/1000 the numbers are milliseconds: chapter One covers 0 to 500 and
        // chapter Two 500 to 1000. They give the MP4 files the chpl box that a tag save must not
        // touch.
        QVERIFY(testsupport::writeFile(meta,
            ";FFMETADATA1\ntitle=Old title\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n"));
        const QString source = m_dir.filePath("tone.m4a");
        QVERIFY(tagtest::makeTone({ "-c:a", "aac", source }));
        // Both files carry the same copied audio and metadata and differ in where moov sits. Title
        // and chapters come from the second input, hence -map_metadata 1.
        for (bool faststart : { true, false }) {
            const QString path = m_dir.filePath(faststart ? "front.m4a" : "back.m4a");
            QStringList args = { "-i", source, "-i", meta, "-map", "0:a", "-map_metadata", "1", "-c", "copy" };
            // Without this flag ffmpeg writes moov behind the audio, as it learns the sample sizes
            // only while writing.
            if (faststart)
                args << "-movflags"
                     << "+faststart";
            QVERIFY(makeFile(args << path));
        }
        // The bitexact flag keeps ffmpeg from adding its encoder name, which would create an INFO
        // list in the file that is meant to have none.
        QVERIFY(tagtest::makeTone({ "-fflags", "+bitexact", m_dir.filePath("plain.wav") }));
        QVERIFY(tagtest::makeTone({ "-metadata", "title=Old title", m_dir.filePath("info.wav") }));
        int code = -1;
        // Encoded from plain.wav, so the FLAC file starts with a vendor string but no comments.
        tool("flac", { "-s", "-f", "-o", m_dir.filePath("tone.flac"), m_dir.filePath("plain.wav") }, &code);
        QCOMPARE(code, 0);
    }

    // The write fault belongs to the class and not to one stream. Qt Test calls this after each
    // data row, also a failed one, so a fault cannot leak into the next row.
    void cleanup() { CTagFileStream::setWriteFaultForTesting(-1, 0); }

    // The position of moov decides what a save has to move. In front of mdat, a growing moov
    // pushes the audio back and the chunk offsets must follow; at the end, the audio can stay in
    // place.
    void writesMp4TagsAndKeepsChapters_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("layout");
        QTest::newRow("moov in front of mdat") << "front.m4a" << QStringList { "ftyp", "moov", "free", "mdat" };
        QTest::newRow("moov at the end") << "back.m4a" << QStringList { "ftyp", "free", "mdat", "moov" };
    }

    void writesMp4TagsAndKeepsChapters()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, layout);
        const QByteArray original = testsupport::readFile(m_dir.filePath(source));
        // Checks the source first: if ffmpeg laid the file out differently, the row would pass
        // without testing its own case.
        QCOMPARE(topLevelBoxes(original), layout);
        const qint64 chplAt = boxOffset(original, { "moov", "udta", "chpl" });
        QVERIFY(chplAt > 0);
        // Cut out by the box's own size field, header included, so the later comparisons cover
        // size, type and contents.
        const QByteArray chpl = original.mid(int(chplAt), qFromBigEndian<quint32>(original.constData() + chplAt));
        const QString path = tagtest::copyInto(m_dir, original, "t.m4a");
        const QByteArray audio = audioMd5(path);
        // Two failed ffmpeg runs could also give equal results. This makes sure that the later
        // comparisons are between real hashes.
        QVERIFY(audio.startsWith("MD5="));

        CTagFileStream stream(path.toUtf8().constData());
        CMp4Tag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QCOMPARE(itemTexts(tag.itemList()), QStringList { "0=Old title" });
        setItems(tag.itemList(), kMp4Fields, m_picture);
        QCOMPARE(tag.save(), 0);

        const QByteArray written = testsupport::readFile(path);
        // The box order must survive the save, including the free box, which may not vanish or
        // change places.
        QCOMPARE(topLevelBoxes(written), layout);
        const qint64 newChpl = boxOffset(written, { "moov", "udta", "chpl" });
        QVERIFY(newChpl > 0);
        QCOMPARE(written.mid(int(newChpl), chpl.size()), chpl);
        QVERIFY(boxOffset(written, { "moov", "udta", "meta", "ilst" }) > 0);
        // An independent reader checks the result, so an error made the same way in our reader and
        // writer would still show.
        const QJsonObject mutagen = tagtest::probe("mp4", path);
        QCOMPARE(mutagen.value("\u00a9nam").toString(), QString("Morning Tune \u00fc"));
        QCOMPARE(mutagen.value("\u00a9ART").toString(), QString("Ana \u00d8rsted"));
        QCOMPARE(mutagen.value("trkn").toString(), QString("3/12"));
        QCOMPARE(mutagen.value("disk").toString(), QString("1/2"));
        QCOMPARE(mutagen.value("\u00a9lyr").toString(), QString("La la la"));
        QCOMPARE(mutagen.value("aART").toString(), QString("The Band"));
        QCOMPARE(mutagen.value("covr.sha1").toString(), sha1(m_picture));
        QCOMPARE(mutagen.value("covr.format").toString(), QString("png"));
        QVERIFY(!mutagen.contains("\u00a9too")); // the old item list was replaced
        QCOMPARE(audioMd5(path), audio); // decodes, and the chunk offsets follow the audio

        // Read back, then every tag removed: the chapters stay.
        CMp4Tag again(&stream);
        // The picture reads back as "9=" and the SHA-1 of its bytes, while the list used for
        // writing holds a bare "9". The other entries must return in the order they were set.
        QStringList expected = kMp4Fields;
        expected[9] = "9=" + sha1(m_picture);
        QCOMPARE(itemTexts(again.itemList()), expected);
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        const QByteArray removed = testsupport::readFile(path);
        // With no items left the whole meta box goes, not just the ilst inside it.
        QCOMPARE(boxOffset(removed, { "moov", "udta", "meta" }), qint64(-1));
        QCOMPARE(removed.mid(int(boxOffset(removed, { "moov", "udta", "chpl" })), chpl.size()), chpl);
        QCOMPARE(tagtest::probe("mp4", path), QJsonObject());
        QCOMPARE(audioMd5(path), audio);
        // Save returns 1 when there is nothing to write or remove, and the file must then stay the
        // same byte for byte.
        QCOMPARE(again.save(), 1);
        QCOMPARE(testsupport::readFile(path), removed);
    }

    void readsHandMadeMp4Atoms_data()
    {
        QTest::addColumn<bool>("wideMoov");
        QTest::newRow("32-bit moov size") << false;
        QTest::newRow("64-bit moov size") << true;
    }

    void readsHandMadeMp4Atoms()
    {
        // Each data box starts with 8 zero bytes for type and locale, so the value is not
        // labelled. The genre number counts from one: 0x12 is 18, and 18 - 1 = 17 is Rock in the
        // ID3v1 list. The artist begins with the byte order mark of little-endian UTF-16. The
        // "----" item is expected to be passed over.
        QFETCH(bool, wideMoov);
        // Item list values of other writers, and QuickTime text atoms directly under udta, which
        // give way to the item list on save while other user data stays.
        const QByteArray ilst = box("ilst",
            box("gnre", box("data", QByteArray(8, 0) + QByteArray("\0\x12", 2)))
                + box("trkn", box("data", QByteArray(8, 0) + QByteArray("\0\0\0\x07\0\0", 6)))
                + box("\251ART", box("data", QByteArray(8, 0) + QByteArray("\xff\xfeW\0i\0d\0e\0", 10)))
                + box("cprt", box("data", QByteArray(8, 0) + QByteArray("\x15\307Caf\xe9", 6)))
                + box("----", box("data", QByteArray(8, 0) + "skipped")));
        // The QuickTime title has a 16-bit length of 5 and two language bytes before "Quick",
        // which makes 9 bytes. XTRA is the user data that has to survive.
        const QByteArray udta = box("udta",
            box("\251nam", QByteArray("\0\x05\x15\307Quick", 9)) + box("XTRA", "kept")
                + box("meta", QByteArray(4, 0) + box("hdlr", QByteArray(25, 0)) + ilst));
        QByteArray moov = box("moov", box("mvhd", QByteArray(100, 0)) + udta);
        // The old 8-byte header is cut off and a 16-byte one put in front, so the total is the old
        // size plus 8. The 32-bit field holds 1, and the two be32 values are the high and low half
        // of the real size.
        if (wideMoov) // a 64-bit size field stays one
            moov = be32(1) + "moov" + be32(0) + be32(quint32(moov.size() + 8)) + moov.mid(8);
        // The ftyp box takes 8 + 8 = 16 bytes and the mdat box 8 + 64 = 72. The checks after the
        // save rely on both numbers.
        const QByteArray file = box("ftyp", QByteArray("M4A \0\0\0\0", 8)) + moov + box("mdat", QByteArray(64, 'a'));
        const QString path = tagtest::copyInto(m_dir, file, "hand.m4a");
        CTagFileStream stream(path.toUtf8().constData());
        CMp4Tag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QCOMPARE(itemTexts(tag.itemList()), (QStringList { "0=Quick", "3=Rock", "5=7", "1=Wide", "7=Café" }));
        QCOMPARE(tag.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        QVERIFY(boxOffset(written, { "moov", "udta", "XTRA" }) > 0);
        QCOMPARE(boxOffset(written, { "moov", "udta", "\251nam" }), qint64(-1));
        QCOMPARE(written.right(72), file.right(72));
        // All that lies between ftyp and mdat has to be moov. A padding box added there, or a size
        // field not updated, would break this check.
        const qint64 moovSize = written.size() - 16 - 72;
        if (wideMoov)
            QCOMPARE(written.mid(16, 16), be32(1) + "moov" + be32(0) + be32(quint32(moovSize)));
        else
            QCOMPARE(written.mid(16, 8), be32(quint32(moovSize)) + "moov");
        // The value starts 24 bytes into trkn: 8 for its header, 8 for the data header and 8 for
        // type and locale. Six bytes were read, but eight are written.
        const qint64 trkn = boxOffset(written, { "moov", "udta", "meta", "ilst", "trkn" });
        QCOMPARE(written.mid(int(trkn) + 24, 8), QByteArray("\0\0\0\x07\0\0\0\0", 8));
        const QJsonObject mutagen = tagtest::probe("mp4", path);
        QCOMPARE(mutagen.value("\u00a9nam").toString(), QString("Quick"));
        QCOMPARE(mutagen.value("\u00a9gen").toString(), QString("Rock"));
        QCOMPARE(mutagen.value("trkn").toString(), QString("7/0"));

        // A valid file behind an unknown first box must be turned down when it is opened, although
        // a complete moov follows.
        QVERIFY(tagtest::copyInto(m_dir, box("wrong", "x") + file, "bad.m4a") != QString());
        CTagFileStream badStream(m_dir.filePath("bad.m4a").toUtf8().constData());
        QCOMPARE(CMp4Tag(&badStream).status(), -1);
    }

    void writesRiffInfo_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("before");
        QTest::newRow("no INFO list") << "plain.wav" << QStringList {};
        QTest::newRow("INFO list of ffmpeg") << "info.wav" << QStringList { "0=Old title" };
    }

    void writesRiffInfo()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, before);
        const QByteArray original = testsupport::readFile(m_dir.filePath(source));
        const QString path = tagtest::copyInto(m_dir, original, "t.wav");
        const QByteArray audio = audioMd5(path);
        CTagFileStream stream(path.toUtf8().constData());
        CRiffInfoTag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QCOMPARE(itemTexts(tag.itemList()), before);
        // INFO has no place here for lyrics, a picture or a second title. The four entries to be
        // kept stand first so that mid(0, 4) gives the expected result.
        const QStringList fields = { "0=Morning Tune", "1=Ana Orsted", "2=Caf\u00e9", "5=3/12", "9", "8=lyrics dropped",
            "0=second title dropped" };
        setItems(tag.itemList(), fields, m_picture);
        QCOMPARE(tag.save(), 0);
        // Save also trims the handler's own list, so it shows what the file now holds and not what
        // was asked for.
        QCOMPARE(itemTexts(tag.itemList()), fields.mid(0, 4));

        const QByteArray written = testsupport::readFile(path);
        // The RIFF size at offset 4 leaves out the 8 bytes of "RIFF" and the size itself.
        QCOMPARE(qFromLittleEndian<quint32>(written.constData() + 4), quint32(written.size() - 8));
        // The text has 12 characters; with its terminating zero that is 13, padded to an even 14,
        // or 0x0e. The stored size counts the padding.
        QVERIFY(written.contains(QByteArray("INAM\x0e\0\0\0Morning Tune\0\0", 22)));
        QVERIFY(written.contains(QByteArray("IPRD\x06\0\0\0Caf\xe9\0\0", 14))); // Windows-1252
        int code = -1;
        const QJsonObject tags = QJsonDocument::fromJson(
            tool("ffprobe", { "-v", "error", "-show_entries", "format_tags", "-of", "json", path }, &code))
                                     .object()
                                     .value("format")
                                     .toObject()
                                     .value("tags")
                                     .toObject();
        QCOMPARE(code, 0);
        QCOMPARE(tags.value("title").toString(), QString("Morning Tune"));
        QCOMPARE(tags.value("artist").toString(), QString("Ana Orsted"));
        QCOMPARE(audioMd5(path), audio);

        CRiffInfoTag again(&stream);
        QCOMPARE(itemTexts(again.itemList()), fields.mid(0, 4));
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        const QByteArray removed = testsupport::readFile(path);
        // The list has to go altogether. An empty INFO list left behind would also change the file
        // that had none at first.
        QVERIFY(!removed.contains("INFO"));
        QCOMPARE(qFromLittleEndian<quint32>(removed.constData() + 4), quint32(removed.size() - 8));
        // A file that had no list must come back byte for byte. The other one lost the list it
        // came with, so just its audio can be compared.
        if (before.isEmpty())
            QCOMPARE(removed, original);
        else
            QCOMPARE(audioMd5(path), audio);
        QCOMPARE(again.save(), 1);
    }

    void keepsWavTextsOutsideTheCodePage_data()
    {
        // A value Windows-1252 holds whole stays in it; one it cannot hold is stored as UTF-8,
        // accents and all, rather than with question marks.
        QTest::addColumn<int>("kind");
        // The expected bytes are given without terminator or padding, which the test adds itself.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("Japanese title") << int(TagKindTitle) << "INAM" << QString::fromUtf8("\u671d\u306e\u6b4c")
                                        << QByteArray("\xe6\x9c\x9d\xe3\x81\xae\xe6\xad\x8c");
        // The accent alone would fit Windows-1252, but the check mark does not. The choice is made
        // for the whole value, so the accent is stored as two UTF-8 bytes as well.
        QTest::newRow("check mark beside an accent")
            << int(TagKindComment) << "ICMT" << QString::fromUtf8("Caf\u00e9 \u2713")
            << QByteArray("Caf\xc3\xa9 \xe2\x9c\x93");
        QTest::newRow("emoji artist") << int(TagKindArtist) << "IART" << QString::fromUtf8("Ana \U0001F3B5")
                                      << QByteArray("Ana \xf0\x9f\x8e\xb5");
        // The euro sign is 0x80 in Windows-1252 and is missing from Latin-1, so this row tells the
        // two apart.
        QTest::newRow("Windows-1252") << int(TagKindAlbum) << "IPRD" << QString::fromUtf8("Caf\u00e9 \u20ac")
                                      << QByteArray("Caf\xe9 \x80");
    }

    void keepsWavTextsOutsideTheCodePage()
    {
        QFETCH(int, kind);
        QFETCH(QString, id);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("plain.wav")), "text.wav");
        // For the title row both entries have the same key and the later one wins, so the map
        // holds just the text under test.
        const QMap<int, QString> values = { { TagKindTitle, "Plain title" }, { kind, text } };
        QCOMPARE(tagtest::writeThroughEditor(path, values, QByteArray()), 0);

        const QByteArray written = testsupport::readFile(path);
        // The size is the text plus a zero byte, rounded up to even. The 9 bytes of the Japanese
        // title give (9 + 2) & ~1 = 10, and the 6 bytes of the Windows-1252 row give 8, one of
        // them padding.
        QVERIFY(written.contains(id.toLatin1() + le32(quint32((stored.size() + 2) & ~1)) + stored + '\0'));
        const QJsonObject info = tagtest::probe("riff-info", path);
        const QJsonObject probed = tagtest::ffprobeTags(path);
        // Indexed by tag kind, so the names must stay in the order of the kind numbers.
        const char *const names[] = { "title", "artist", "album", "genre", "date", "track", "comment" };
        // The Windows-1252 row alone starts this way. A reader that expects UTF-8 turns 0xe9 and
        // 0x80 into replacement characters, so that is what the probe has to report, and ffprobe's
        // text is not compared.
        if (stored.startsWith("Caf\xe9")) { // not UTF-8, as before
            QCOMPARE(info.value(id).toString(), QString::fromUtf8("Caf\ufffd \ufffd"));
        } else {
            QCOMPARE(info.value(id).toString(), text);
            QCOMPARE(probed.value(names[kind]).toString(), text);
        }
        QCOMPARE(info.value("INAM").toString(), kind == TagKindTitle ? text : QString("Plain title"));

        CTagFileStream stream(path.toUtf8().constData());
        CRiffInfoTag again(&stream);
        // Our own reader has to return the original text in both encodings, with the title first.
        QStringList expected = { "0=" + values[TagKindTitle] };
        if (kind != TagKindTitle)
            expected << QString("%1=%2").arg(kind).arg(text);
        QCOMPARE(itemTexts(again.itemList()), expected);
    }

    void keepsOtherRiffChunks()
    {
        // An associated-data list and an odd chunk written without its pad byte stay as they are.
        const QByteArray wav = testsupport::readFile(m_dir.filePath("plain.wav"));
        // The size of 12 covers "adtl", "labl" and the label's zero size. The chunk is a LIST too,
        // so the reader has to look at the list type and not at the chunk name alone.
        const QByteArray adtl = "LIST" + le32(12) + "adtllabl" + le32(0);
        // With 8 + 3 = 11 bytes and no padding, the chunks behind it start at odd offsets. A
        // reader that skips a pad byte without looking would miss them.
        const QByteArray odd = QByteArray("odd ") + le32(3) + "abc";
        // INAM gives its size as 3, but four bytes follow: the last is the pad byte, which the
        // list size does count.
        const QByteArray info = "LIST" + le32(4 + 8 + 4) + "INFOINAM" + le32(3) + QByteArray("Old", 4);
        // The chunks go in right behind the 12 bytes of "RIFF", size and "WAVE", before the ones
        // from ffmpeg. The RIFF size then has to be set again.
        QByteArray file = wav.left(12) + odd + adtl + info + wav.mid(12);
        qToLittleEndian(quint32(file.size() - 8), file.data() + 4);
        const QString path = tagtest::copyInto(m_dir, file, "chunks.wav");
        CTagFileStream stream(path.toUtf8().constData());
        CRiffInfoTag tag(&stream);
        QCOMPARE(itemTexts(tag.itemList()), QStringList { "0=Old" });
        // That is 12 + 11 + 20 = 43.
        QCOMPARE(tag.listOffset(), qint64(12 + odd.size() + adtl.size()));
        setItems(tag.itemList(), { "0=Tune" }, m_picture);
        QCOMPARE(tag.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        // The RIFF size changes with the list, so it is taken over from the written file.
        // Everything else before the list must be unchanged.
        QCOMPARE(
            written.left(int(tag.listOffset())), file.left(int(tag.listOffset())).replace(4, 4, written.mid(4, 4)));
        QCOMPARE(written.mid(int(tag.listOffset()), int(tag.listLength())),
            "LIST" + le32(4 + 8 + 6) + "INFOINAM" + le32(6) + QByteArray("Tune\0\0", 6));
        // What followed the old list has to follow the new one directly, though "Tune" takes two
        // bytes more than "Old".
        QCOMPARE(written.mid(int(tag.listOffset() + tag.listLength())),
            file.mid(12 + odd.size() + adtl.size() + info.size()));
    }

    void writesFlacBlocks()
    {
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.flac")), "t.flac");
        const FlacListing original = listFlac(path);
        // The order matters for the comparison after the save, where the comment block has moved
        // behind the padding.
        QCOMPARE(original.blocks, (QStringList { "STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT", "PADDING" }));
        const QByteArray audio = audioMd5(path);
        CTagFileStream stream(path.toUtf8().constData());
        CFlacTag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QCOMPARE(tag.itemList().count(), 0);
        // Kind 10 has no FLAC field here. It stands last, so that the first five entries are what
        // should be read back.
        const QStringList fields = { "0=Morning Tune \u00fc", "1=Ana", "5=3/12", "8=La la", "9", "10=dropped" };
        setItems(tag.itemList(), fields, m_picture);
        QCOMPARE(tag.save(), 0);

        const FlacListing written = listFlac(path);
        // The old comment block is taken out and the new blocks are added at the end, comments
        // before picture. The padding block stays in the list.
        QCOMPARE(written.blocks, (QStringList { "STREAMINFO", "SEEKTABLE", "PADDING", "VORBIS_COMMENT", "PICTURE" }));
        // The file's own vendor string is kept; the built-in one is for files without a comment
        // block.
        QCOMPARE(written.vendor, original.vendor);
        QCOMPARE(written.comments,
            (QStringList { "TITLE=Morning Tune \u00fc", "ARTIST=Ana", "TRACKNUMBER=3/12", "LYRICS=La la" }));
        QCOMPARE(written.pictureMime, QString("image/png"));
        QCOMPARE(written.pictureSize, QString("24x16"));
        const QString exported = m_dir.filePath("exported.png");
        int code = -1;
        tool("metaflac", { "--export-picture-to=" + exported, path }, &code);
        QCOMPARE(code, 0);
        QCOMPARE(testsupport::readFile(exported), m_picture);
        // This test run decodes the file and compares the audio with the MD5 in STREAMINFO, so
        // damaged frames or block headers would show.
        tool("flac", { "-s", "-t", path }, &code);
        QCOMPARE(code, 0);
        QCOMPARE(audioMd5(path), audio);

        CFlacTag again(&stream);
        QStringList expected = fields.mid(0, 5);
        expected[4] = "9=" + sha1(m_picture);
        QCOMPARE(itemTexts(again.itemList()), expected);
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        const FlacListing removed = listFlac(path);
        // Removing the tags drops the picture block but leaves a comment block without comments,
        // unlike WAV and MP4, where the whole structure goes.
        QCOMPARE(removed.blocks, (QStringList { "STREAMINFO", "SEEKTABLE", "PADDING", "VORBIS_COMMENT" }));
        QCOMPARE(removed.comments, QStringList());
        tool("flac", { "-s", "-t", path }, &code);
        QCOMPARE(code, 0);
    }

    void writesTheDefaultFlacVendor()
    {
        const QString path
            = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.flac")), "nocomment.flac");
        int code = -1;
        // Without --dont-use-padding metaflac would put padding in place of the removed block.
        tool("metaflac", { "--remove", "--block-type=VORBIS_COMMENT", "--dont-use-padding", path }, &code);
        QCOMPARE(code, 0);
        // A file behind zero padding and an ID3v2 block is still found.
        QByteArray bytes = testsupport::readFile(path);
        // The ID3v2 header is 10 bytes and gives a body size of 4. With 4 body bytes and 3 zero
        // bytes the FLAC marker lands at 17.
        bytes = QByteArray("ID3\x03\0\0\0\0\0\x04", 10) + QByteArray(4, 0) + QByteArray(3, 0) + bytes;
        QVERIFY(testsupport::writeFile(path, bytes));
        CTagFileStream stream(path.toUtf8().constData());
        CFlacTag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QCOMPARE(tag.markerOffset(), qint64(17));
        // A missing comment block is no reason to write one: with no items the save returns 1.
        QCOMPARE(tag.save(), 1);
        setItems(tag.itemList(), { "0=T" }, m_picture);
        QCOMPARE(tag.save(), 0);
        const QByteArray written = testsupport::readFile(path);
        // The whole body is searched for, so vendor length, comment count and comment length are
        // checked along with the texts.
        QVERIFY(written.contains(commentBody("reference libFLAC 1.2.1 20070917", { "TITLE=T" })));
        CFlacTag again(&stream);
        QCOMPARE(itemTexts(again.itemList()), QStringList { "0=T" });
    }

    void parsesVorbisComments_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("items");
        const QByteArray png = tagtest::pictureBytes("PNG");
        std::vector<uint8_t> structure
            = buildFlacPicture(reinterpret_cast<const uint8_t *>(png.constData()), size_t(png.size()));
        // The line break inside the base64 text has to be skipped by the decoder, or the picture
        // would be lost.
        const QByteArray picture = "metadata_block_picture="
            + QByteArray::fromStdString(base64Encode(structure.data(), structure.size())).insert(8, "\r\n");
        // Names match in any case and some have a second form: Author is the artist, YEAR the date
        // and description the comment. "lyricist" must not pass for lyrics because it starts
        // alike.
        QTest::newRow("names of every case") << commentBody("v",
            { "title=T", "Author=A", "YEAR=1999", "description=D", "LYRICS=L", "lyricist=no", "TRACKNUMBER=4",
                picture }) << 0 << QStringList { "0=T", "1=A", "4=1999", "6=D", "8=L", "5=4", "9=" + sha1(png) };
        QTest::newRow("an empty value ends the comments")
            << commentBody("v", { "TITLE=T", "ARTIST=", "ALBUM=lost" }) << 0 << QStringList { "0=T" };
        QTest::newRow("a comment without = ends them")
            << commentBody("v", { "TITLE=T", "ARTIST", "ALBUM=lost" }) << 0 << QStringList { "0=T" };
        // The cut applies to the name alone. The comment is passed over by its full length, so
        // GENRE behind it is still found.
        QTest::newRow("a long name is cut to 32 characters")
            << commentBody("v", { QByteArray(40, 'X') + "=x", "GENRE=Rock" }) << 0 << QStringList { "3=Rock" };
        // Offset 5 is the count, behind the 4-byte length and the one-byte vendor. It claims nine
        // comments where one exists, and reading stops at the end of the body without an error.
        QTest::newRow("a count beyond the body")
            << commentBody("v", { "TITLE=T" }).replace(5, 4, le32(9)) << 0 << QStringList { "0=T" };
        // The album claims 7 bytes and 6 are left. The title read before it is kept and the result
        // is still 0.
        QTest::newRow("a comment running past the body")
            << commentBody("v", { "TITLE=T", "ALBUM=A" }).chopped(1) << 0 << QStringList { "0=T" };
        QTest::newRow("a bad picture is skipped")
            << commentBody("v", { "METADATA_BLOCK_PICTURE=*", "TITLE=T" }) << 0 << QStringList { "0=T" };
        // Damage before the first comment is an error, unlike damage within the comments, which
        // just ends the list.
        QTest::newRow("vendor longer than the body") << le32(20) + "abcd" << -1 << QStringList {};
        QTest::newRow("too short") << QByteArray("\0\0\0", 3) << -1 << QStringList {};
    }

    void parsesVorbisComments()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(QStringList, items);
        CTagItemList list;
        std::string vendor;
        QCOMPARE(parseVorbisComments(reinterpret_cast<const uint8_t *>(body.constData()), size_t(body.size()),
                     TagFormatOggVorbis, list, &vendor),
            result);
        QCOMPARE(itemTexts(list), items);
        // The parser marks its items with the format passed in, since the comment body itself does
        // not tell which container it came from.
        for (int i = 0; i < list.count(); ++i)
            QCOMPARE(list.at(i).format, int(TagFormatOggVorbis));
    }

    void buildsVorbisCommentsForOgg()
    {
        CTagItemList items;
        setItems(items, { "0=T\u00fc", "9", "8=L", "13=1" }, m_picture);
        // The body goes in with four bytes and must come out with the vendor length at its very
        // start, so these bytes are not left standing in front of it.
        std::vector<uint8_t> body(4, 0);
        QVERIFY(buildVorbisComments(items, body, TagFormatOggVorbis, SIZE_MAX) > 0);
        const QByteArray bytes(reinterpret_cast<const char *>(body.data()), int(body.size()));
        // The count is 3 for four items, because kind 13 has no Vorbis name here and is left out.
        QVERIFY(bytes.startsWith(le32(43) + "Xiph.Org libVorbis I 20120203 (Omnipresent)" + le32(3)));
        CTagItemList read;
        std::string vendor;
        QCOMPARE(parseVorbisComments(body.data(), body.size(), TagFormatOggVorbis, read, &vendor), 0);
        QCOMPARE(itemTexts(read), (QStringList { "0=T\u00fc", "9=" + sha1(m_picture), "8=L" }));

        // A picture that does not fit the space is left out; so is all of it for FLAC.
        std::vector<uint8_t> small(4, 0);
        QCOMPARE(buildVorbisComments(items, small, TagFormatOggVorbis, 100), 43 + 4 + 4 + 4 + 9 + 4 + 8);
        std::vector<uint8_t> flac(4, 0);
        // The space is unlimited here, so the picture is missing because of the format: FLAC keeps
        // it in a block of its own. The total is 65 with the 32-character FLAC vendor.
        QCOMPARE(buildVorbisComments(items, flac, TagFormatFlac, SIZE_MAX), 32 + 4 + 4 + 4 + 9 + 4 + 8);
        std::vector<uint8_t> none(4, 0);
        // The vendor alone needs 32 bytes, so 20 cannot hold even an empty comment list, and the
        // result is -1.
        QCOMPARE(buildVorbisComments(items, none, TagFormatFlac, 20), -1);
    }

    // The result is the number of decoded bytes, or -1. Line breaks are skipped but a space is an
    // error, and whatever follows the first "=" is ignored.
    void codesBase64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("padding") << QByteArray("Zm9vYg==") << 4 << QByteArray("foob");
        QTest::newRow("line breaks") << QByteArray("Zm9v\r\nYmFy") << 6 << QByteArray("foobar");
        QTest::newRow("stops at =") << QByteArray("Zm9v=YmFy") << 3 << QByteArray("foo");
        QTest::newRow("bad character") << QByteArray("Zm9v Ym") << -1 << QByteArray();
    }

    void codesBase64()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(QByteArray, bytes);
        std::vector<uint8_t> out;
        QCOMPARE(base64Decode(text.constData(), size_t(text.size()), out), result);
        // What a failed decode leaves in the output is not part of the contract tested here.
        if (result < 0)
            return;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size())), bytes);
        // Compared with Qt's encoder and not with the input, as line breaks and text behind "=" do
        // not come back.
        QCOMPARE(QByteArray::fromStdString(base64Encode(out.data(), out.size())), bytes.toBase64());
    }

    void failedSavesLeaveTheFileAlone_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("writesBeforeFailure");
        // Four sources, adding or removing, and a fault at the first or the second write make 16
        // rows. The later fault hits a save that has already changed something.
        for (const char *source : { "plain.wav", "front.m4a", "back.m4a", "tone.flac" }) {
            for (bool remove : { false, true }) {
                for (int writes = 0; writes <= 1; ++writes)
                    QTest::addRow("%s %s, fault after %d", source, remove ? "removed" : "added", writes)
                        << QString(source) << remove << writes;
            }
        }
    }

    void failedSavesLeaveTheFileAlone()
    {
        QFETCH(QString, source);
        QFETCH(bool, remove);
        QFETCH(int, writesBeforeFailure);
        QTemporaryDir dir;
        // Keeps the extension of the source, so "plain.wav" becomes "f.wav".
        const QString path = dir.filePath("f." + source.section('.', 1));
        QVERIFY(testsupport::writeFile(path, testsupport::readFile(m_dir.filePath(source))));
        CTagFileStream stream(path.toUtf8().constData());
        const int format = source.endsWith(".wav") ? TagFormatRiffInfo
            : source.endsWith(".m4a")              ? TagFormatMp4
                                                   : TagFormatFlac;
        // Opens and fills a new handler at each call, so the check can start again from what is on
        // disk instead of from the state left by a failed save.
        auto openFilled = [&]() {
            std::unique_ptr<CTagHandler> handler = tagtest::openHandler(format, &stream);
            if (remove)
                handler->itemList().clear();
            else
                setItems(handler->itemList(), kMp4Fields, m_picture);
            return handler;
        };
        // Two of the sources have no tags, and removing nothing would return 1 without a write, so
        // the fault would not be reached. Tags are therefore saved first, and that handler is gone
        // before the next one opens the stream.
        if (remove) {
            std::unique_ptr<CTagHandler> tagged = tagtest::openHandler(format, &stream);
            setItems(tagged->itemList(), kMp4Fields, m_picture);
            QCOMPARE(tagged->save(), 0);
        }
        // The handler made here lives until the end of this statement, so the reference stays
        // valid for the whole check.
        tagtest::checkFailedSave(*openFilled(), path, writesBeforeFailure, openFilled);
    }

private:
    bool makeFile(const QStringList &args) { return tagtest::runFfmpeg(args); }

    // Deleted with its contents when the test object goes, so the files made here need no cleaning
    // up.
    QTemporaryDir m_dir;
    // One PNG for all tests, so that hashes taken in different places can be compared.
    QByteArray m_picture;
};

// Starts a core application without a GUI, so the tests also run where there is no display. The
// moc include below is needed because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestRiffMp4FlacTags)
#include "tst_RiffMp4FlacTags.moc"
