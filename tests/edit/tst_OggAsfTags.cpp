// Vorbis comments in Ogg and ASF attributes in WMA: files made by ffmpeg, tags written here and
// checked by mutagen, ogginfo, ffmpeg and our own page and object walks, and failing writes.
#include "TagTestSupport.h"
#include "edit/CAsfTag.h"
#include "edit/COggVorbisTag.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <memory>

using tagtest::audioMd5;
using tagtest::itemTexts;
using tagtest::setItems;
using tagtest::sha1;
using tagtest::toU16;

namespace {

// A PNG of noise, which does not compress, of at least the given size.
QByteArray noisePicture(int minimumBytes)
{
    // Raw noise takes about 3 bytes a pixel. For 70000 bytes the root of 23333 is 152, plus 8
    // gives a side of 160, and 160 * 160 * 3 = 76800 bytes, which leaves some room above the
    // minimum.
    const int side = int(std::sqrt(minimumBytes / 3.0)) + 8;
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed gives the same noise in each run, so the picture's size, and with it the page
    // counts checked below, do not change from run to run.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// ogginfo's complaints: its warning and error lines.
QStringList oggInfoProblems(const QString &path)
{
    QProcess process;
    // Puts both output channels into one stream, so complaints are found whichever of the two
    // ogginfo prints them on.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ogginfo", { path });
    process.waitForFinished(60000);
    QStringList problems;
    for (const QByteArray &line : process.readAll().split('\n')) {
        // "rror:" matches both "Error:" and "error:" anywhere in a line, in addition to the two
        // prefixes in capitals.
        if (line.startsWith("WARNING") || line.startsWith("ERROR") || line.contains("rror:"))
            problems << QString::fromUtf8(line);
    }
    // A nonzero exit code counts as a problem of its own, so a failure without a matching line
    // does not pass as an empty list.
    if (process.exitCode() != 0)
        problems << QString("exit code %1").arg(process.exitCode());
    return problems;
}

// The bytes hold the whole page with its header and segment table, so comparing them also compares
// sequence number and checksum. Tests that expect renumbered pages skip the first 27 bytes.
struct OggPage {
    quint32 serial;
    quint32 sequence;
    int flags;
    QByteArray bytes;
};

QList<OggPage> oggPages(const QByteArray &data)
{
    QList<OggPage> pages;
    for (int at = data.indexOf("OggS"); at >= 0 && at + 27 <= data.size();) {
        // Byte 26 holds the number of segments, and one length byte for each follows the 27-byte
        // header. With a single segment of 30 bytes the page takes 27 + 1 + 30 = 58 bytes.
        const int segments = quint8(data.at(at + 26));
        int length = 27 + segments;
        for (int i = 0; i < segments; ++i)
            length += quint8(data.at(at + 27 + i));
        pages.append({ qFromLittleEndian<quint32>(data.constData() + at + 14),
            qFromLittleEndian<quint32>(data.constData() + at + 18), quint8(data.at(at + 5)), data.mid(at, length) });
        // The search goes on behind the page just read, so the letters "OggS" inside its body are
        // not taken for a new page.
        at = data.indexOf("OggS", at + length);
    }
    return pages;
}

// Checks every page's checksum and that the pages of each stream are numbered 0, 1, 2 ...
void verifyOggPages(const QString &path)
{
    // QVERIFY and QCOMPARE return from this helper only. After a failure here the calling test is
    // marked as failed but carries on with its next line.
    const QJsonArray pages = tagtest::probe("ogg-pages", path).value("pages").toArray();
    QVERIFY(!pages.isEmpty());
    QHash<qint64, int> next;
    for (const QJsonValue &value : pages) {
        const QJsonArray page = value.toArray();
        // The serial is an unsigned 32-bit number and may exceed the range of int, so it is read
        // as a double, which holds it exactly.
        const qint64 serial = qint64(page.at(0).toDouble());
        // A stream not seen before is expected to start at 0. Counting by serial lets the pages of
        // several streams lie between one another, as in the interleaved file.
        QCOMPARE(page.at(1).toInt(), next.value(serial, 0));
        QVERIFY(page.at(2).toBool());
        next[serial] = page.at(1).toInt() + 1;
    }
}

struct AsfObject {
    QByteArray guid;
    QByteArray bytes;
};

// The objects of the ASF header, and the header's size.
QList<AsfObject> asfObjects(const QByteArray &file, qint64 *headerSize = nullptr)
{
    QList<AsfObject> objects;
    // The header object starts with a 16-byte GUID and its 64-bit size, which covers the objects
    // inside it. They begin at byte 30, behind a 4-byte count and 2 reserved bytes.
    const qint64 size = qFromLittleEndian<qint64>(file.constData() + 16);
    if (headerSize)
        *headerSize = size;
    for (qint64 at = 30; at + 24 <= size;) {
        const qint64 objectSize = qFromLittleEndian<qint64>(file.constData() + at + 16);
        // An object cannot be smaller than its own GUID and size. Stopping here also keeps a size
        // of 0 from looping forever.
        if (objectSize < 24)
            break;
        objects.append({ file.mid(int(at), 16), file.mid(int(at), int(objectSize)) });
        at += objectSize;
    }
    return objects;
}

// These are the GUIDs as they lie in the file, with the first three groups in little-endian order,
// so they can be compared directly with bytes cut from it.
const QByteArray kContentDescriptionGuid = QByteArray::fromHex("3326b2758e66cf11a6d900aa0062ce6c");
const QByteArray kExtendedContentGuid = QByteArray::fromHex("40a4d0d207e3d21197f000a0c95ea850");
const QByteArray kHeaderExtensionGuid = QByteArray::fromHex("b503bf5f2ea9cf118ee300c00c205365");
const QByteArray kFilePropertiesGuid = QByteArray::fromHex("a1dcab8c47a9cf118ee400c00c205365");
const QByteArray kMetadataLibraryGuid = QByteArray::fromHex("941c23449894d149a1411d134e457054");

// The records of the Metadata Library in the header extension, as "name=value bytes".
QStringList metadataLibraryRecords(const QByteArray &file)
{
    QStringList records;
    for (const AsfObject &object : asfObjects(file)) {
        if (object.guid != kHeaderExtensionGuid)
            continue;
        // The nested objects start at byte 46: 24 bytes of GUID and size, a reserved GUID of 16, 2
        // more reserved bytes and a 4-byte data size.
        const QByteArray nested = object.bytes.mid(46);
        for (int at = 0; at + 24 <= nested.size();) {
            const int size = int(qFromLittleEndian<qint64>(nested.constData() + at + 16));
            if (size < 24)
                break;
            if (nested.mid(at, 16) == kMetadataLibraryGuid) {
                const QByteArray body = nested.mid(at + 24, size - 24);
                const int count = qFromLittleEndian<quint16>(body.constData());
                for (int i = 0, pos = 2; i < count; ++i) {
                    // Each record has 12 fixed bytes, with the name length at 4 and the value
                    // length at 8, then the name and the value. Both lengths are in bytes. The
                    // name's includes a closing zero: "Description" has length 24, and 24 / 2 - 1
                    // = 11 characters.
                    const int nameLength = qFromLittleEndian<quint16>(body.constData() + pos + 4);
                    const int valueLength = int(qFromLittleEndian<quint32>(body.constData() + pos + 8));
                    const QString name = QString::fromUtf16(
                        reinterpret_cast<const char16_t *>(body.constData() + pos + 12), nameLength / 2 - 1);
                    records << QString("%1=%2").arg(name).arg(valueLength);
                    pos += 12 + nameLength + valueLength;
                }
            }
            at += size;
        }
    }
    return records;
}

// The byte lengths of title, author, copyright, description and rating in the Content
// Description, or none.
QList<int> contentDescriptionLengths(const QByteArray &file)
{
    QList<int> lengths;
    for (const AsfObject &object : asfObjects(file)) {
        // Five 16-bit lengths follow the 24-byte object header. The GUID test is part of the loop
        // condition, so other objects add nothing, and a file without a Content Description gives
        // an empty list.
        for (int i = 0; object.guid == kContentDescriptionGuid && i < 5; ++i)
            lengths << qFromLittleEndian<quint16>(object.bytes.constData() + 24 + 2 * i);
    }
    return lengths;
}

// A text of that many characters, with letters outside ASCII, different for each kind.
QString longText(int kind, int characters)
{
    // Each piece contains its own position, so a text that was cut, shifted or joined wrongly
    // differs from the expected one, which a repeated single letter might not show.
    QString text;
    while (text.size() < characters)
        text += QString("Kind %1 at %2: \u00e9\u00fc\u4e2d. ").arg(kind).arg(text.size());
    return text.left(characters);
}

// The index of each entry equals its kind number, which lets a test replace entry 6 to change the
// comment. The last one, a bare "9", tells setItems() to add the picture passed beside the list;
// without it that picture is not used.
const QStringList kFields = { "0=Morning Tune \u00fc", "1=Ana \u00d8rsted", "2=Tests, Vol. 1", "3=Trance", "4=2024",
    "5=3/12", "6=Recorded at home", "7=(c) Us", "8=La la la", "9" };

} // namespace

class TestOggAsfTags : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(tagtest::startTagTest(m_dir));
        m_picture = tagtest::pictureBytes("PNG");
        m_largePicture = noisePicture(70000);
        // The lower bound makes the cover too big for a 16-bit length field, which ends at 65535,
        // and for one Ogg page, which holds at most 255 * 255 = 65025 bytes. Several tests below
        // depend on both.
        QVERIFY(m_largePicture.size() >= 70000 && m_largePicture.size() < 90000);
        QVERIFY(tagtest::makeTone({ "-c:a", "libvorbis", m_dir.filePath("tone.ogg") }));
        QVERIFY(tagtest::makeTone({ "-c:a", "wmav2", "-metadata", "title=Old title", "-metadata", "author=Old artist",
            m_dir.filePath("tone.wma") }));
        m_wmaAudio = audioMd5(m_dir.filePath("tone.wma"));
        // The serial offset gives this stream another serial than tone.ogg, so pages of both can
        // share a file. The title of 70000 characters makes its comment run over more than one
        // page. The interleaving test needs both.
        QVERIFY(tagtest::makeTone({ "-c:a", "libvorbis", "-serial_offset", "5000", "-metadata",
            "title=" + QString(70000, 'x'), m_dir.filePath("other.ogg") }));
        QVERIFY(tagtest::makeTone({ "-c:a", "libopus", "-metadata", "title=Old title", m_dir.filePath("opus.ogg") }));
    }

    // The write fault is static and would outlive a test that stopped halfway, so it is switched
    // off after each one.
    void cleanup() { CTagFileStream::setWriteFaultForTesting(-1, 0); }

    void rewritesASmallCommentOnItsPage()
    {
        const QByteArray original = testsupport::readFile(m_dir.filePath("tone.ogg"));
        const QString path = tagtest::copyInto(m_dir, original, "small.ogg");
        const QList<OggPage> before = oggPages(original);
        CTagFileStream stream(path.toUtf8().constData());
        COggVorbisTag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QVERIFY(tag.commentLength() > 0);
        // The first page holds just the identification header, so the comment starts on the page
        // behind it. Start and end are page offsets, and equal values mean that the packet begins
        // and ends on the same page.
        QCOMPARE(tag.commentStart(), qint64(before.at(0).bytes.size()));
        QCOMPARE(tag.commentEnd(), tag.commentStart());
        setItems(tag.itemList(), { "0=Short", "1=Me" }, m_picture);
        QCOMPARE(tag.save(), 0);

        // Only the page of the comment and setup headers changed; the audio pages moved as they were.
        const QList<OggPage> after = oggPages(testsupport::readFile(path));
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.at(0).bytes, before.at(0).bytes);
        QCOMPARE(after.at(1).sequence, before.at(1).sequence);
        QVERIFY(after.at(1).bytes != before.at(1).bytes);
        // The page count has not changed, so the audio pages need no new sequence numbers and must
        // be equal to the byte, checksums included.
        for (int i = 2; i < after.size(); ++i)
            QCOMPARE(after.at(i).bytes, before.at(i).bytes);
        verifyOggPages(path);
        const QJsonObject read = tagtest::probe("kinds", path, "ogg");
        QCOMPARE(read.value("0").toString(), QString("Short"));
        QCOMPARE(read.value("1").toString(), QString("Me"));
        QCOMPARE(oggInfoProblems(path), QStringList());

        COggVorbisTag again(&stream);
        QCOMPARE(itemTexts(again.itemList()), (QStringList { "0=Short", "1=Me" }));
    }

    void growsAndShrinksTheCommentAcrossPages()
    {
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.ogg")), "large.ogg");
        const QByteArray audio = audioMd5(path);
        const int pagesBefore = oggPages(testsupport::readFile(path)).size();
        CTagFileStream stream(path.toUtf8().constData());
        COggVorbisTag tag(&stream);
        // A comment longer than 64 KiB and a 70 kB cover: the packet spans three pages, and the
        // setup header gets a page of its own.
        const QString longComment = "6=" + QString(70000, QChar(u'\u00e9')).replace(0, 5, "Start");
        QStringList fields = kFields;
        fields.replace(6, longComment);
        setItems(tag.itemList(), fields, m_largePicture);
        QCOMPARE(tag.save(), 0);
        // More than 3 * 65025 = 195075 bytes cannot fit on three pages, so the packet reaches a
        // fourth.
        QVERIFY(tag.commentLength() > 3 * 65025);
        QVERIFY(tag.commentEnd() > tag.commentStart());
        const QList<OggPage> grown = oggPages(testsupport::readFile(path));
        // One page used to hold the comment and the setup header. Now the comment takes four and
        // the setup header one, which makes five in place of one.
        QCOMPARE(grown.size(), pagesBefore + 4);
        verifyOggPages(path);
        QCOMPARE(oggInfoProblems(path), QStringList());
        QCOMPARE(audioMd5(path), audio);
        const QJsonObject read = tagtest::probe("kinds", path, "ogg");
        QCOMPARE(read.value("6").toString(), longComment.mid(2));
        QCOMPARE(read.value("9").toString(), sha1(m_largePicture));
        QCOMPARE(read.value("8").toString(), QString("La la la"));
        QCOMPARE(read.value("5").toString(), QString("3/12"));

        COggVorbisTag again(&stream);
        // The first handler updated its positions during save(), and the second finds them by
        // reading the file. Both must agree, or a second save through the first handler would
        // replace the wrong bytes.
        QCOMPARE(again.commentStart(), tag.commentStart());
        QCOMPARE(again.commentEnd(), tag.commentEnd());
        QCOMPARE(again.commentLength(), tag.commentLength());
        QStringList expected = fields;
        expected.last() = "9=" + sha1(m_largePicture);
        QCOMPARE(itemTexts(again.itemList()), expected);

        // Back to a small comment, then none at all.
        setItems(again.itemList(), { "0=Small again" }, m_picture);
        QCOMPARE(again.save(), 0);
        verifyOggPages(path);
        QCOMPARE(oggInfoProblems(path), QStringList());
        QCOMPARE(tagtest::probe("kinds", path, "ogg").value("0").toString(), QString("Small again"));
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        verifyOggPages(path);
        QCOMPARE(tagtest::probe("kinds", path, "ogg"), QJsonObject());
        // The hash from before the first save still holds after growing, shrinking and emptying
        // the comment, so none of the saves touched the sound.
        QCOMPARE(audioMd5(path), audio);
        COggVorbisTag empty(&stream);
        QCOMPARE(empty.itemList().count(), 0);
        // Vorbis requires a comment header even when it has no entries, so the packet stays in the
        // file with a length above zero.
        QVERIFY(empty.commentLength() > 0);
    }

    void writesAPacketThatFillsItsPagesExactly()
    {
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.ogg")), "exact.ogg");
        CTagFileStream stream(path.toUtf8().constData());
        COggVorbisTag tag(&stream);
        // "\3vorbis", vendor, count, one "COMMENT=" entry, framing byte: 65025 bytes in all.
        setItems(tag.itemList(), { "6=x" }, m_picture);
        QCOMPARE(tag.save(), 0);
        // Measures everything but the text itself, by saving a comment of one character and
        // subtracting that character. The fixed parts need not be known here.
        const int overhead = int(tag.commentLength()) - 1;
        // Fills the packet to exactly 255 * 255 = 65025 bytes. "y" takes one byte in UTF-8, so
        // characters and bytes count the same.
        setItems(tag.itemList(), { "6=" + QString(65025 - overhead, 'y') }, m_picture);
        QCOMPARE(tag.save(), 0);
        QCOMPARE(tag.commentLength(), qint64(65025));
        const QList<OggPage> pages = oggPages(testsupport::readFile(path));
        // A full page: 27 header bytes, 255 segment lengths of 255 each, and the 65025 bytes they
        // add up to.
        QCOMPARE(pages.at(1).bytes.size(), 27 + 255 + 65025);
        // A packet ends with a segment shorter than 255 bytes. All 255 segments here are full, so
        // one more page is needed with a single segment of length 0: 27 + 1 = 28 bytes and no
        // body.
        QCOMPARE(pages.at(2).bytes.size(), 28);
        QCOMPARE(pages.at(2).bytes.at(27), char(0));
        QCOMPARE(pages.at(2).flags, 1); // continues the packet
        verifyOggPages(path);
        QCOMPARE(oggInfoProblems(path), QStringList());
        QCOMPARE(tagtest::probe("kinds", path, "ogg").value("6").toString().size(), 65025 - overhead);
    }

    void keepsInterleavedPagesOfAnotherStream()
    {
        // Stream A's comment spans pages; stream B's pages are slipped in between them.
        const QList<OggPage> a = oggPages(testsupport::readFile(m_dir.filePath("other.ogg")));
        const QList<OggPage> b = oggPages(testsupport::readFile(m_dir.filePath("tone.ogg")));
        // Flag 1 marks a page that continues a packet. The test makes sense only if the comment of
        // stream A really runs from page 1 into page 2, so this is checked before the file is put
        // together.
        QVERIFY(a.at(1).flags == 0 && a.at(2).flags == 1);
        // Ogg wants the first pages of all streams ahead of any other page, so these two come
        // first. Page 1 of stream B then lies in the middle of A's comment packet.
        QByteArray file = a.at(0).bytes + b.at(0).bytes + a.at(1).bytes + b.at(1).bytes + a.at(2).bytes;
        QList<QByteArray> otherPages = { b.at(1).bytes };
        for (int i = 3; i < a.size(); ++i)
            file += a.at(i).bytes;
        for (int i = 2; i < b.size(); ++i) {
            file += b.at(i).bytes;
            otherPages << b.at(i).bytes;
        }
        const QString path = tagtest::copyInto(m_dir, file, "interleaved.ogg");
        CTagFileStream stream(path.toUtf8().constData());
        COggVorbisTag tag(&stream);
        // With two Vorbis streams in the file the handler works on the one whose first page comes
        // first.
        QCOMPARE(tag.serial(), a.at(0).serial);
        QCOMPARE(tag.itemList().count(), 1);
        setItems(tag.itemList(), { "0=Shorter now", "9" }, m_picture);
        QCOMPARE(tag.save(), 0);

        QList<QByteArray> otherAfter;
        for (const OggPage &page : oggPages(testsupport::readFile(path))) {
            if (page.serial == b.at(0).serial)
                otherAfter << page.bytes;
        }
        // The first page of B is skipped on the left because otherPages starts with its second.
        // All later ones must be there unchanged and in order, although A's comment around them
        // got shorter and A's pages were renumbered.
        QCOMPARE(otherAfter.mid(1), otherPages);
        verifyOggPages(path);
        COggVorbisTag again(&stream);
        QCOMPARE(itemTexts(again.itemList()), (QStringList { "0=Shorter now", "9=" + sha1(m_picture) }));
        QCOMPARE(tagtest::probe("kinds", path, "ogg").value("0").toString(), QString("Shorter now"));
    }

    void writesOpusTags_data()
    {
        QTest::addColumn<bool>("large");
        QTest::newRow("on the comment's page") << false;
        QTest::newRow("across pages") << true;
    }

    void writesOpusTags()
    {
        // An Opus recording keeps its tags in the OpusTags packet, a Vorbis comment body behind its
        // own magic and without a framing byte, alone on its pages.
        QFETCH(bool, large);
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("opus.ogg")), "tags.ogg");
        const QByteArray audio = audioMd5(path);
        const QList<OggPage> before = oggPages(testsupport::readFile(path));
        // 28 is the 27-byte header plus one segment length, so this expects the small original
        // packet to fit into a single segment.
        QVERIFY(before.at(1).bytes.mid(28).startsWith("OpusTags"));
        // The large comment has 70000 two-byte letters, 140000 bytes, and so exceeds two pages
        // even before the cover is added.
        const QMap<int, QString> values = { { TagKindTitle, "Opus title \u00fc" }, { TagKindArtist, "Ana" },
            { TagKindComment, large ? QString(70000, QChar(u'\u00e9')) : QString("Short") } };
        const QByteArray cover = large ? m_largePicture : m_picture;
        QCOMPARE(tagtest::writeThroughEditor(path, values, cover), 0);

        const QJsonObject read = tagtest::probe("kinds", path, "opus");
        QCOMPARE(read.value("0").toString(), values[TagKindTitle]);
        QCOMPARE(read.value("1").toString(), values[TagKindArtist]);
        QCOMPARE(read.value("6").toString(), values[TagKindComment]);
        QCOMPARE(read.value("9").toString(), sha1(cover));
        // ffprobe shows an Ogg stream's comments as the stream's tags, under the names as written.
        const QJsonObject probed = QJsonDocument::fromJson(
            testsupport::runTool("ffprobe", { "-v", "error", "-show_entries", "stream_tags", "-of", "json", path }))
                                       .object();
        const QJsonObject streamTags = probed.value("streams").toArray().at(0).toObject().value("tags").toObject();
        QCOMPARE(streamTags.value("TITLE").toString(), values[TagKindTitle]);
        verifyOggPages(path);
        QCOMPARE(tagtest::decodeErrors(path), QByteArray());
        QCOMPARE(audioMd5(path), audio);
        const QList<OggPage> after = oggPages(testsupport::readFile(path));
        QCOMPARE(after.at(0).bytes, before.at(0).bytes);
        // The original has one comment page, so the pages gained plus one give the new count. An
        // unchanged total means 1; three pages more mean 4.
        const int commentPages = after.size() - before.size() + 1;
        QVERIFY(large ? commentPages > 1 : commentPages == 1);
        // Audio page i moves to i - 1 + commentPages, which is i again for one comment page and i
        // + 3 for four. The first 27 bytes are left out because renumbering changes the sequence
        // number and the checksum in them.
        for (int i = 2; i < before.size(); ++i) // the audio pages, renumbered when the tags grew
            QCOMPARE(after.at(i - 1 + commentPages).bytes.mid(27), before.at(i).bytes.mid(27));

        CTagFileStream stream(path.toUtf8().constData());
        COggVorbisTag again(&stream);
        QCOMPARE(again.status(), 0);
        QVERIFY(again.isOpus());
        QCOMPARE(itemTexts(again.itemList()),
            (QStringList { "0=" + values[TagKindTitle], "1=Ana", "6=" + values[TagKindComment], "9=" + sha1(cover) }));
    }

    void rejectsOggFilesOfOtherCodecs()
    {
        QByteArray flacInOgg = testsupport::readFile(m_dir.filePath("tone.ogg"));
        // Overwrites the magic of the identification header, so the container is still Ogg but its
        // codec is no longer known to the handler. The literal is split because the F of FLAC
        // would otherwise be read as another hex digit of \x7f.
        flacInOgg.replace(flacInOgg.indexOf("\x01vorbis"), 7,
            "\x7f"
            "FLAC\x01\x00");
        const QString path = tagtest::copyInto(m_dir, flacInOgg, "other-codec.ogg");
        CTagFileStream stream(path.toUtf8().constData());
        // A negative status marks a file the handler cannot work with. The checks below do the
        // same across containers: a WMA file for the Ogg handler and an Ogg file for the ASF
        // handler.
        QVERIFY(COggVorbisTag(&stream).status() < 0);
        const QString wma = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.wma")), "not-ogg.wma");
        CTagFileStream wmaStream(wma.toUtf8().constData());
        QVERIFY(COggVorbisTag(&wmaStream).status() < 0);
        CTagFileStream oggStream(m_dir.filePath("tone.ogg").toUtf8().constData());
        QVERIFY(CAsfTag(&oggStream).status() < 0);
    }

    void writesAsfAttributes()
    {
        const QByteArray original = testsupport::readFile(m_dir.filePath("tone.wma"));
        const QString path = tagtest::copyInto(m_dir, original, "tags.wma");
        const QByteArray audio = audioMd5(path);
        // Collects the header objects that a save must leave in place. The three left out hold
        // metadata or may hold it, and are expected at the end of the new header.
        QList<AsfObject> kept;
        for (const AsfObject &object : asfObjects(original)) {
            if (object.guid != kContentDescriptionGuid && object.guid != kExtendedContentGuid
                && object.guid != kHeaderExtensionGuid)
                kept << object;
        }
        CTagFileStream stream(path.toUtf8().constData());
        CAsfTag tag(&stream);
        QCOMPARE(tag.status(), 0);
        QVERIFY(itemTexts(tag.itemList()).contains("0=Old title"));
        setItems(tag.itemList(), kFields, m_largePicture);
        QCOMPARE(tag.save(), 0);

        const QByteArray written = testsupport::readFile(path);
        qint64 headerSize = 0;
        const QList<AsfObject> objects = asfObjects(written, &headerSize);
        QCOMPARE(headerSize, tag.headerSize());
        // Everything behind the header must be moved without a change. The old header size comes
        // from bytes 16 to 23 of the original, the new one from the walk above.
        QCOMPARE(written.mid(int(headerSize)), original.mid(int(qFromLittleEndian<qint64>(original.constData() + 16))));
        // The other objects keep their bytes and order (the file size follows the new header);
        // the metadata objects follow them, the 70 kB cover in a Metadata Library.
        QCOMPARE(objects.size(), kept.size() + 3);
        for (int i = 0; i < kept.size(); ++i) {
            QCOMPARE(objects.at(i).guid, kept.at(i).guid);
            // File Properties stores the size of the whole file at byte 40, behind the object's
            // GUID and size (24) and a file id (16). That field has to follow the new file; bytes
            // 48 onwards must stay as they were.
            if (kept.at(i).guid == kFilePropertiesGuid) {
                QCOMPARE(qFromLittleEndian<qint64>(objects.at(i).bytes.constData() + 40), qint64(written.size()));
                QCOMPARE(objects.at(i).bytes.mid(48), kept.at(i).bytes.mid(48));
            } else {
                QCOMPARE(objects.at(i).bytes, kept.at(i).bytes);
            }
        }
        QCOMPARE(objects.at(kept.size()).guid, kContentDescriptionGuid);
        QCOMPARE(objects.at(kept.size() + 1).guid, kExtendedContentGuid);
        QCOMPARE(objects.at(kept.size() + 2).guid, kHeaderExtensionGuid);
        QVERIFY(objects.at(kept.size() + 2).bytes.contains(kMetadataLibraryGuid));
        // The length field of a descriptor in this object has 16 bits, so a cover above 65535
        // bytes cannot go here. Its first 64 bytes serve as a sample to search for.
        QVERIFY(!objects.at(kept.size() + 1).bytes.contains(m_largePicture.left(64)));

        const QJsonObject read = tagtest::probe("kinds", path, "wma");
        for (const QString &field : kFields.mid(0, 9))
            QCOMPARE(read.value(field.section('=', 0, 0)).toString(), field.section('=', 1));
        QCOMPARE(read.value("9").toString(), sha1(m_largePicture));
        QCOMPARE(audioMd5(path), audio);

        CAsfTag again(&stream);
        QStringList expected = kFields;
        expected.last() = "9=" + sha1(m_largePicture);
        QStringList found = itemTexts(again.itemList());
        // Both lists are sorted because the values are spread over several objects and come back
        // in an order that need not match kFields.
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);

        // A small cover goes into the Extended Content Description.
        setItems(again.itemList(), { "2=Album", "9" }, m_picture);
        QCOMPARE(again.save(), 0);
        const QJsonObject small = tagtest::probe("kinds", path, "wma");
        QCOMPARE(small.value("9").toString(), sha1(m_picture));
        QCOMPARE(small.value("2").toString(), QString("Album"));
        // The earlier save put a Metadata Library into the file. Once the cover is small enough
        // for a descriptor, no trace of that object may remain.
        QVERIFY(!testsupport::readFile(path).contains(kMetadataLibraryGuid));

        // Removing everything drops the metadata objects and shrinks the header.
        again.itemList().clear();
        QCOMPARE(again.save(), 0);
        const QByteArray removed = testsupport::readFile(path);
        QVERIFY(!removed.contains(kContentDescriptionGuid) && !removed.contains(kExtendedContentGuid));
        // The original came with a title and an author from ffmpeg, so a file without any tags has
        // to be smaller than the one the test started from.
        QVERIFY(removed.size() < original.size());
        for (const AsfObject &object : asfObjects(removed)) {
            if (object.guid == kFilePropertiesGuid)
                QCOMPARE(qFromLittleEndian<qint64>(object.bytes.constData() + 40), qint64(removed.size()));
        }
        // The tags are already gone, so a further save has nothing to change and returns 1.
        QCOMPARE(again.save(), 1);
        QCOMPARE(audioMd5(path), audio);
    }

    void readsAttributesOfOtherWriters()
    {
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.wma")), "mutagen.wma");
        tagtest::probe("write-asf", path);
        CTagFileStream stream(path.toUtf8().constData());
        CAsfTag tag(&stream);
        QStringList found = itemTexts(tag.itemList());
        found.sort();
        // WM/Track counts from 0; WM/GenreID is a genre number.
        QCOMPARE(found, (QStringList { "0=Old title", "1=Old artist", "2=Old album", "3=Rock", "5=1" }));
    }

    void keepsAsfTextsTooLongForTheirFieldWhole_data()
    {
        QTest::addColumn<QStringList>("fields"); // "kind=characters", "9" for the large cover
        QTest::addColumn<QStringList>("library"); // the Metadata Library records expected
        // A Content Description or descriptor string holds 32766 characters and their zero.
        QTest::newRow("short comment") << QStringList { "6=16" } << QStringList();
        // 32766 characters and their zero take 32767 * 2 = 65534 bytes, which fits a 16-bit
        // length. One character more takes 65536, one above the largest value, and the text goes
        // to the Metadata Library in the next row.
        QTest::newRow("comment that just fits") << QStringList { "6=32766" } << QStringList();
        QTest::newRow("comment one too long") << QStringList { "6=32767" } << QStringList { "Description=65536" };
        // 200001 * 2 = 400002 bytes each, closing zero included. Comment and lyrics each get their
        // own record, in this order.
        QTest::newRow("200000-character comment and lyrics")
            << QStringList { "6=200000", "8=200000" } << QStringList { "Description=400002", "WM/Lyrics=400002" };
        QTest::newRow("lyrics that just fit") << QStringList { "8=32766" } << QStringList();
        QTest::newRow("long title, artist and copyright") << QStringList { "0=40000", "1=40000",
            "7=40000" } << QStringList { "Title=80002", "Author=80002", "Copyright=80002" };
        // WM/Picture is listed without a length because it depends on the generated picture; the
        // test cuts the number off before it compares.
        QTest::newRow("long album beside a large cover")
            << QStringList { "2=40000", "9" } << QStringList { "WM/AlbumTitle=80002", "WM/Picture" };
    }

    void keepsAsfTextsTooLongForTheirFieldWhole()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, library);
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.wma")), "long.wma");
        // A short title goes along in each row, to show that a long text does not disturb its
        // neighbours. It is taken out again when the row brings its own title, since two titles
        // would spoil the comparison.
        QStringList entries = { "0=Long texts" };
        for (const QString &field : fields) {
            const int kind = field.section('=', 0, 0).toInt();
            if (kind == TagKindTitle)
                entries.removeFirst();
            entries << (kind == TagKindPicture
                    ? field
                    : QString("%1=%2").arg(kind).arg(longText(kind, field.section('=', 1).toInt())));
        }
        CTagFileStream stream(path.toUtf8().constData());
        CAsfTag tag(&stream);
        setItems(tag.itemList(), entries, m_largePicture);
        QCOMPARE(tag.save(), 0);

        // Where each value went: a text that fits stays in the Content Description or its descriptor.
        const QByteArray written = testsupport::readFile(path);
        QStringList records = metadataLibraryRecords(written);
        if (entries.contains("9"))
            records.replaceInStrings(QRegularExpression("^WM/Picture=.*"), "WM/Picture");
        QCOMPARE(records, library);
        const QList<int> lengths = contentDescriptionLengths(written);
        const int descriptionKinds[] = { TagKindTitle, TagKindArtist, TagKindCopyright, TagKindComment };
        for (int field = 0; field < 4; ++field) {
            const QStringList entry = entries.filter(QRegularExpression(QString("^%1=").arg(descriptionKinds[field])));
            const int characters = entry.isEmpty() ? 0 : entry.first().section('=', 1).size();
            // A text that fits is stored with its zero, so 16 characters give 34 bytes. One that
            // is missing or too long must leave a length of 0, not a shortened copy. value() also
            // gives 0 when there is no Content Description.
            QCOMPARE(lengths.value(field), characters > 0 && characters <= 32766 ? (characters + 1) * 2 : 0);
        }

        // Read back whole by our reader and by mutagen; ffprobe shows each text whole or, where
        // its reader refuses values longer than 65535 bytes, not at all, but never cut.
        QStringList expected = entries;
        expected.replaceInStrings(QRegularExpression("^9$"), "9=" + sha1(m_largePicture));
        expected.sort();
        CAsfTag again(&stream);
        QStringList found = itemTexts(again.itemList());
        found.sort();
        QCOMPARE(found, expected);
        const QJsonObject read = tagtest::probe("kinds", path, "wma");
        for (const QString &entry : expected)
            QCOMPARE(read.value(entry.section('=', 0, 0)).toString(), entry.section('=', 1));
        const QJsonObject probed = tagtest::ffprobeTags(path);
        const QMap<int, QString> ffprobeKeys
            = { { TagKindTitle, "title" }, { TagKindArtist, "artist" }, { TagKindAlbum, "album" },
                  { TagKindComment, "comment" }, { TagKindCopyright, "copyright" }, { TagKindLyrics, "WM/Lyrics" } };
        for (const QString &entry : entries) {
            const int kind = entry.section('=', 0, 0).toInt();
            if (!ffprobeKeys.contains(kind))
                continue;
            const QString text = entry.section('=', 1);
            const bool inLibrary = text.size() > 32766;
            // A missing key is accepted just for a text above 32766 characters. If ffprobe does
            // show such a text, it has to be complete; shorter ones must be present.
            QCOMPARE(probed.value(ffprobeKeys[kind]).toString(),
                inLibrary && !probed.contains(ffprobeKeys[kind]) ? QString() : text);
        }
        QCOMPARE(audioMd5(path), m_wmaAudio); // with anything ffmpeg complained about
    }

    void refusesAnAsfTextNoReaderTakes()
    {
        // Readers take Metadata Library values up to 8 MiB: a longer text is not saved at all.
        const QString path = tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath("tone.wma")), "huge.wma");
        const QByteArray before = testsupport::readFile(path);
        CTagFileStream stream(path.toUtf8().constData());
        CAsfTag tag(&stream);
        // 4194304 characters and their zero take 8388610 bytes, 2 more than 8 MiB. The second
        // attempt has one character less and comes to exactly 8388608.
        setItems(tag.itemList(), { "0=Huge", "8=" + QString(4 * 1024 * 1024, 'l') }, m_picture);
        QCOMPARE(tag.save(), -1);
        QCOMPARE(testsupport::readFile(path), before);
        // The same handler is used again after the refused save, so a refusal must leave it able
        // to save a corrected list.
        setItems(tag.itemList(), { "0=Huge", "8=" + QString(4 * 1024 * 1024 - 1, 'l') }, m_picture);
        QCOMPARE(tag.save(), 0);
        QCOMPARE(tagtest::probe("kinds", path, "wma").value("8").toString().size(), 4 * 1024 * 1024 - 1);
    }

    void keepsAsfCommentsOfOtherWriters_data()
    {
        QTest::addColumn<QString>("writer");
        // ffmpeg stores a comment as the descriptor "Description"; mutagen stores a long one in
        // the Metadata Library.
        QTest::newRow("ffmpeg") << "ffmpeg";
        QTest::newRow("mutagen, 70000 characters") << "mutagen";
    }

    void keepsAsfCommentsOfOtherWriters()
    {
        QFETCH(QString, writer);
        QTemporaryDir dir;
        const QString path = dir.filePath("other.wma");
        QVERIFY(tagtest::makeTone(
            { "-c:a", "wmav2", "-metadata", "title=Their title", "-metadata", "comment=Their comment \u00e9", path }));
        if (writer == "mutagen")
            tagtest::probe("write-asf-comment", path, "70000");
        const QString comment = tagtest::probe("kinds", path, "wma").value("6").toString();
        // "Their comment" with a space and the accented letter has 15 characters. Checking the
        // length first makes sure that the writer stored what the rest of the test compares
        // against.
        QCOMPARE(comment.size(), writer == "mutagen" ? 70000 : 15);

        // Our reader shows it as the comment, once, beside the title.
        CTagFileStream stream(path.toUtf8().constData());
        std::unique_ptr<CAsfTag> tag = std::make_unique<CAsfTag>(&stream);
        const QStringList items = itemTexts(tag->itemList());
        // The filter returns each matching item, so a comment that was read from two places would
        // appear twice and fail here.
        QCOMPARE(items.filter(QRegularExpression("^6=")), QStringList { "6=" + comment });
        QCOMPARE(items.filter(QRegularExpression("^0=")), QStringList { "0=Their title" });

        // A save that changes only the title keeps the comment for other readers.
        CTagItemList &list = tag->itemList();
        // Runs from the end to the start, because removing an item moves those behind it down by
        // one and a forward loop would skip the next.
        for (int i = list.count() - 1; i >= 0; --i) {
            if (list.at(i).kind == TagKindTitle)
                list.removeAt(i);
        }
        QCOMPARE(addWideTextItem(list, -1, TagKindTitle, u"Our title"), 0);
        QCOMPARE(tag->save(), 0);
        const QJsonObject read = tagtest::probe("kinds", path, "wma");
        QCOMPARE(read.value("6").toString(), comment);
        QCOMPARE(read.value("0").toString(), QString("Our title"));
        // A new handler reads the file again, so the check does not rest on the list that the
        // saving handler kept in memory.
        tag = std::make_unique<CAsfTag>(&stream);
        QCOMPARE(itemTexts(tag->itemList()).filter(QRegularExpression("^6=")), QStringList { "6=" + comment });
        QCOMPARE(tagtest::decodeErrors(path), QByteArray());
    }

    void failedSavesLeaveTheFileAlone_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("writesBeforeFailure");
        // Two sources with the fault after 0 and after 1 writes make four rows.
        for (const char *source : { "tone.ogg", "tone.wma" }) {
            for (int writes : { 0, 1 })
                QTest::addRow("%s, fault after %d", source, writes) << QString(source) << writes;
        }
    }

    void failedSavesLeaveTheFileAlone()
    {
        QFETCH(QString, source);
        QFETCH(int, writesBeforeFailure);
        QTemporaryDir dir;
        const QString path = dir.filePath("f." + source.section('.', 1));
        QVERIFY(testsupport::writeFile(path, testsupport::readFile(m_dir.filePath(source))));
        CTagFileStream stream(path.toUtf8().constData());
        const int format = source.endsWith(".ogg") ? TagFormatOggVorbis : TagFormatAsf;
        // Each call reads the file through the shared stream and replaces the items with the full
        // set and the large cover, so handlers made before and after a failed save carry the same
        // edit.
        auto openFilled = [&]() {
            std::unique_ptr<CTagHandler> handler = tagtest::openHandler(format, &stream);
            setItems(handler->itemList(), kFields, m_largePicture);
            return handler;
        };
        // The temporary pointer lives until the end of this statement, so the handler passed by
        // reference stays valid for the whole call.
        tagtest::checkFailedSave(*openFilled(), path, writesBeforeFailure, openFilled);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_picture;
    QByteArray m_largePicture;
    // Hash of the untouched tone.wma, taken once in initTestCase(). Tests that work on a copy of
    // that file compare against it after their saves.
    QByteArray m_wmaAudio;
};

// Defines this program's main(), so the file has to be built as a test executable of its own.
QTEST_GUILESS_MAIN(TestOggAsfTags)
#include "tst_OggAsfTags.moc"
