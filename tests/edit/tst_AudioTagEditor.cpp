// The tag editor: file-type dispatch, the calling order the rest of the program uses for every
// supported type, checked by our own reader and by mutagen or ffprobe, and failing saves.
#include "TagTestSupport.h"
#include "edit/CAudioTagEditor.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

using tagtest::itemTexts;
using tagtest::sha1;

namespace {

// Every value the tag form can hand over; lyrics never come from it.
const QMap<int, QString> kValues = {
    { TagKindTitle, QString::fromUtf8("Morning Tune \xc3\xbc") },
    { TagKindArtist, QString::fromUtf8("Ana \xc3\x98rsted") },
    { TagKindAlbum, "Tests, Vol. 1" },
    { TagKindGenre, "Trance" },
    { TagKindYear, "2024" },
    { TagKindTrack, "3/12" },
    { TagKindComment, "Recorded at home" },
    { TagKindCopyright, "(c) Us" },
    { TagKindAlbumArtist, "The Band" },
    { TagKindComposer, "A Composer" },
    { TagKindGrouping, "Group" },
    { TagKindDisc, "1/2" },
};

// Takes the list by value, so the caller's copy keeps its order. Both sides of a comparison go
// through here, because the order is that of the strings and not of the kind numbers: "10=" comes
// before "1=".
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The expected items of the kinds a family keeps.
QStringList expectedItems(uint32_t kinds, const QByteArray &picture)
{
    // Builds the same "kind=text" strings that itemTexts() makes from a handler's list, so the two
    // can be compared directly.
    QStringList items;
    for (auto it = kValues.begin(); it != kValues.end(); ++it) {
        // Bit n of the mask stands for kind n: the title, kind 0, is expected when bit 0 is set.
        if (kinds & (1u << it.key()))
            items << QString("%1=%2").arg(it.key()).arg(it.value());
    }
    // The picture is not in kValues and is added separately, as the hash that itemTexts() gives
    // for binary items.
    if (kinds & (1u << TagKindPicture))
        items << "9=" + sha1(picture);
    return sorted(items);
}

// What ffprobe reads from a WAV file's INFO list, by kind.
QJsonObject ffprobeKinds(const QString &path)
{
    const QJsonObject tags = tagtest::ffprobeTags(path);
    const char *const keys[] = { "title", "artist", "album", "genre", "date", "track", "comment", "copyright" };
    QJsonObject kinds;
    for (int kind = 0; kind < 8; ++kind) {
        if (tags.contains(keys[kind]))
            kinds.insert(QString::number(kind), tags.value(keys[kind]));
    }
    return kinds;
}

// Tells whether a path still names the same file or a new one put in its place; -1 when stat
// fails.
qint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(path.toUtf8().constData(), &st) == 0 ? qint64(st.st_ino) : -1;
}

// An ID3v1 block has a fixed size of 128 bytes: 3 for "TAG", 30 for the title, 94 zero bytes for
// the other texts and 1 for the genre. The title is padded but not cut, so it must not exceed 30
// bytes.
QByteArray id3v1Block(const QByteArray &title)
{
    QByteArray block = "TAG" + title.leftJustified(30, '\0') + QByteArray(30 + 30 + 4 + 30, '\0');
    return block + char(12);
}

} // namespace

// Checks the editor against real files of each supported type. The fixtures are made once in
// m_dir, and the tests work on copies of them, so one test's saves do not reach the next.
class TestAudioTagEditor : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the tones must exist before one is copied, and cover.png before the probe
    // embeds it.
    void initTestCase()
    {
        QVERIFY(tagtest::startTagTest(m_dir));
        m_picture = tagtest::pictureBytes("PNG");
        QVERIFY(tagtest::makeToneOfEveryType(m_dir));
        QVERIFY(testsupport::writeFile(m_dir.filePath("cover.png"), m_picture));
        // An MP3 with tags at both ends: an APEv2 tag and an ID3v1 block behind it.
        const QString oldTags = copyOf("tone.mp3", "old-tags.mp3");
        tagtest::probe("write-ape", oldTags, m_dir.filePath("cover.png"));
        // The block is appended after the probe has run, because an ID3v1 tag is found in the last
        // 128 bytes of a file.
        QVERIFY(testsupport::writeFile(oldTags, testsupport::readFile(oldTags) + id3v1Block("Old v1 title")));
    }

    // Runs after every test, also one that a failed check ended early. The fault setting is static
    // and would otherwise stay on for the following tests.
    void cleanup() { CTagFileStream::setWriteFaultForTesting(-1, 0); }

    // "primary" is the handler whose list must hold the values after reading back, and "kinds" is
    // the mask of what that tag family can keep.
    void writesEveryTypeThroughTheEditor_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("primary");
        QTest::addColumn<uint>("kinds");
        // kValues has no lyrics, so their bit is taken out of each family's mask; otherwise the
        // mask would name a kind that was never written.
        const uint32_t noLyrics = ~(1u << TagKindLyrics);
        QTest::newRow("wav") << "wav" << int(AudioFileWav) << int(TagFormatRiffInfo) << uint(kRiffInfoKinds & noLyrics);
        QTest::newRow("wma") << "wma" << int(AudioFileWma) << int(TagFormatAsf) << uint(kCommonKinds & noLyrics);
        QTest::newRow("mp3") << "mp3" << int(AudioFileMp3) << int(TagFormatId3v2) << uint(kId3v2Kinds & noLyrics);
        QTest::newRow("aac") << "aac" << int(AudioFileAac) << int(TagFormatId3v2) << uint(kId3v2Kinds & noLyrics);
        QTest::newRow("m4a") << "m4a" << int(AudioFileM4a) << int(TagFormatMp4) << uint(kMp4Kinds & noLyrics);
        QTest::newRow("ogg") << "ogg" << int(AudioFileOgg) << int(TagFormatOggVorbis) << uint(kCommonKinds & noLyrics);
        QTest::newRow("ape") << "ape" << int(AudioFileApe) << int(TagFormatApe) << uint(kCommonKinds & noLyrics);
        QTest::newRow("flac") << "flac" << int(AudioFileFlac) << int(TagFormatFlac) << uint(kCommonKinds & noLyrics);
    }

    void writesEveryTypeThroughTheEditor()
    {
        QFETCH(QString, type);
        QFETCH(int, fileType);
        QFETCH(int, primary);
        QFETCH(uint, kinds);
        const QString path = copyOf("tone." + type, "all." + type);
        QCOMPARE(tagtest::writeThroughEditor(path, kValues, m_picture), 0);

        // Our own reader.
        CAudioTagEditor reader;
        // A fresh editor is used, so the items come from the saved file and not from the list that
        // was filled for writing.
        QCOMPARE(reader.open(path.toUtf8().constData()), 0);
        QCOMPARE(reader.fileType(), fileType);
        const QStringList expected = expectedItems(kinds, m_picture);
        QCOMPARE(sorted(itemTexts(reader.handler(primary)->itemList())), expected);
        reader.close();

        // mutagen, or ffprobe for the INFO list of a WAV file.
        const QJsonObject read = type == "wav" ? ffprobeKinds(path) : tagtest::probe("kinds", path, type);
        // In the WAV row the title is skipped, since ü is one byte in Latin-1 and two in UTF-8.
        // "Tests, Vol. 1" has the same bytes in both and is compared.
        for (const QString &item : expected) {
            // Everything after the first "=" is taken, so a value may itself contain that sign.
            const QString value = item.section('=', 1);
            // INFO texts are Windows-1252, which ffprobe takes for UTF-8.
            if (type == "wav" && value.toLatin1() != value.toUtf8())
                continue;
            QCOMPARE(read.value(item.section('=', 0, 0)).toString(), value);
        }
        // Both types carry their values in an ID3v2 tag, which must be written as version 2.3.0.
        if (type == "mp3" || type == "aac")
            QCOMPARE(read.value("id3version").toArray(), (QJsonArray { 2, 3, 0 }));
        // The APE fixture has a real head but made-up frames, so there is no audio in it to
        // decode.
        if (type != "ape")
            QCOMPARE(tagtest::decodeErrors(path), QByteArray());
    }

    // Starts from a file with an APEv2 tag and an ID3v1 block, and expects one save to replace
    // both with a single ID3v2 tag.
    void mp3EndsWithOnlyAnId3v2Tag()
    {
        const QString path = copyOf("old-tags.mp3", "migrated.mp3");
        CAudioTagEditor editor;
        QCOMPARE(editor.open(path.toUtf8().constData()), 0);
        // Confirms that the fixture really has its old tags; without this, the checks for their
        // absence below would prove nothing.
        QCOMPARE(editor.handler(TagFormatApe)->itemList().count(), 3);
        QCOMPARE(itemTexts(editor.handler(TagFormatId3v1)->itemList()).first(), QString("0=Old v1 title"));
        editor.close();

        QCOMPARE(tagtest::writeThroughEditor(path, kValues, m_picture), 0);
        const QByteArray written = testsupport::readFile(path);
        // The byte after "ID3" is the major version, 3 for ID3v2.3.
        QVERIFY(written.startsWith("ID3\x03"));
        QVERIFY(!written.contains("APETAGEX"));
        QVERIFY(!written.right(128).startsWith("TAG"));
        const QJsonObject read = tagtest::probe("kinds", path, "mp3");
        QCOMPARE(read.value("id3version").toArray(), (QJsonArray { 2, 3, 0 }));
        QCOMPARE(read.value("0").toString(), kValues[TagKindTitle]);
        QCOMPARE(read.value("9").toString(), sha1(m_picture));
        QCOMPARE(tagtest::decodeErrors(path), QByteArray());
    }

    // An empty source stands for a text file and "-" for no file at all; both must fail to open
    // and leave the type unknown. The "wrong" names carry an extension of another type, so the
    // content has to decide.
    void dispatchesByExtensionThenContent_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("fileType");
        QTest::newRow("upper-case extension") << "tone.mp3"
                                              << "SONG.MP3" << 0 << int(AudioFileMp3);
        QTest::newRow("Ogg named .mp3") << "tone.ogg"
                                        << "wrong.mp3" << 0 << int(AudioFileOgg);
        QTest::newRow("M4A named .wav") << "tone.m4a"
                                        << "wrong.wav" << 0 << int(AudioFileM4a);
        QTest::newRow("FLAC without extension") << "tone.flac"
                                                << "noextension" << 0 << int(AudioFileFlac);
        QTest::newRow("AAC named .ape") << "tone.aac"
                                        << "wrong.ape" << 0 << int(AudioFileAac);
        QTest::newRow("APE named .ogg") << "tone.ape"
                                        << "wrong.ogg" << 0 << int(AudioFileApe);
        QTest::newRow("text file") << ""
                                   << "notes.mp3" << -1 << int(AudioFileUnknown);
        QTest::newRow("missing file") << "-"
                                      << "missing.flac" << -1 << int(AudioFileUnknown);
    }

    void dispatchesByExtensionThenContent()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(int, fileType);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (source.isEmpty())
            QVERIFY(testsupport::writeFile(path, QByteArray("Just some notes, no audio at all.\n").repeated(200)));
        else if (source != "-")
            QVERIFY(testsupport::writeFile(path, testsupport::readFile(m_dir.filePath(source))));
        CAudioTagEditor editor;
        QCOMPARE(editor.open(path.toUtf8().constData()), result);
        QCOMPARE(editor.fileType(), fileType);
        // This function gets only the name, so it goes by the extension: "wrong.mp3" has a known
        // type although the editor finds Ogg inside. Only the name without an extension yields
        // unknown.
        QCOMPARE(audioFileTypeOfPath(name.toUtf8().constData()) == AudioFileUnknown, name == "noextension");
    }

    void itemOperationsNeedAFileAndAHandler()
    {
        const char16_t text[] = u"Title";
        CAudioTagEditor editor;
        // With no file open, adding, clearing and saving are all refused.
        QCOMPARE(editor.addItem(-1, TagKindTitle, 0, sizeof text, text), -1);
        QCOMPARE(editor.clearAllItems(), -1);
        QCOMPARE(editor.save(), -1);

        const QString path = copyOf("tone.flac", "items.flac");
        QCOMPARE(editor.open(path.toUtf8().constData()), 0);
        // The length is in bytes and includes the terminator: five letters and a zero make 12.
        // Format -1 leaves the choice of handler to the editor.
        QCOMPARE(editor.addItem(-1, TagKindTitle, 0, sizeof text, text), 0);
        QCOMPARE(editor.handler(TagFormatFlac)->itemList().count(), 1); // not ID3v2
        QCOMPARE(editor.handler(TagFormatId3v2)->itemList().count(), 0);
        // A FLAC file has no ASF handler to take the item. The next two calls are refused for a
        // format one past the last and for a length of zero.
        QCOMPARE(editor.addItem(TagFormatAsf, TagKindTitle, 0, sizeof text, text), -1);
        QCOMPARE(editor.addItem(TagFormatCount, TagKindTitle, 0, sizeof text, text), -1);
        QCOMPARE(editor.addItem(-1, TagKindTitle, 0, 0, text), -1);
        QCOMPARE(editor.save(), 0);
        QCOMPARE(tagtest::probe("kinds", path, "flac").value("0").toString(), QString("Title"));

        // Nothing changed since: the second save leaves the file alone.
        const qint64 inode = inodeOf(path);
        // A save that wrote the file anew would show as a different inode.
        QCOMPARE(editor.save(), 0);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(editor.close(), 0);
        QCOMPARE(editor.save(), -1);
    }

    // The tone has no tags of its own, so once the added block is cleared the file must be byte
    // for byte what it was before.
    void clearingRemovesAnId3v1Block()
    {
        const QString path = copyOf("tone.mp3", "v1.mp3");
        const QByteArray audio = testsupport::readFile(path);
        QVERIFY(testsupport::writeFile(path, audio + id3v1Block("Only v1")));
        CAudioTagEditor editor;
        QCOMPARE(editor.open(path.toUtf8().constData()), 0);
        QCOMPARE(editor.clearAllItems(), 0);
        QCOMPARE(editor.save(), 0);
        QCOMPARE(testsupport::readFile(path), audio);
    }

    // Each source runs twice, with the first low-level write failing and with the second. The slot
    // names the handler that is checked after the save that succeeds.
    void failedSavesLeaveTheFileAlone_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("writesBeforeFailure");
        const QList<QPair<const char *, int>> sources
            = { { "old-tags.mp3", TagFormatId3v2 }, { "tone.wav", TagFormatRiffInfo }, { "tone.wma", TagFormatAsf },
                  { "tone.m4a", TagFormatMp4 }, { "tone.ogg", TagFormatOggVorbis }, { "tone.flac", TagFormatFlac } };
        // Where the first handler succeeded and a later one fails, as well as the first steps.
        QTest::newRow("old-tags.mp3, fault after 2") << "old-tags.mp3" << int(TagFormatId3v2) << 2;
        for (const auto &source : sources) {
            for (int writes : { 0, 1 })
                QTest::addRow("%s, fault after %d", source.first, writes)
                    << QString(source.first) << source.second << writes;
        }
    }

    void failedSavesLeaveTheFileAlone()
    {
        QFETCH(QString, source);
        QFETCH(int, slot);
        QFETCH(int, writesBeforeFailure);
        QTemporaryDir dir;
        // Only the extension is kept, so "old-tags.mp3" becomes "f.mp3". The folder belongs to
        // this row alone, which is why its listing can be compared with a single name.
        const QString path = dir.filePath("f." + source.section('.', 1));
        const QByteArray original = testsupport::readFile(m_dir.filePath(source));
        QVERIFY(testsupport::writeFile(path, original));

        CAudioTagEditor editor;
        QCOMPARE(editor.open(path.toUtf8().constData()), 0);
        // Clears before adding, so that the second call refills the list instead of doubling it.
        // Text lengths count the terminator: "2024" is passed as 10 bytes.
        auto addValues = [&]() {
            QCOMPARE(editor.clearAllItems(), 0);
            for (auto it = kValues.begin(); it != kValues.end(); ++it)
                QCOMPARE(editor.addItem(-1, it.key(), 0, (it.value().size() + 1) * 2, it.value().utf16()), 0);
            QCOMPARE(editor.addItem(-1, TagKindPicture, 1, m_picture.size(), m_picture.constData()), 0);
        };
        addValues();
        CTagFileStream::setWriteFaultForTesting(writesBeforeFailure, ENOSPC);
        // The fault is taken away right after this save, because the later save has to go through
        // the same stream code and succeed.
        QCOMPARE(editor.save(), -1);
        CTagFileStream::setWriteFaultForTesting(-1, 0);
        QCOMPARE(testsupport::readFile(path), original);
        // No half-written copy may remain beside the file.
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { path.section('/', -1) });

        // The editor still knows the file as it is: the next save succeeds.
        addValues();
        QCOMPARE(editor.save(), 0);
        // Opening again reads the tags back from disk, so the title found next was really saved.
        QCOMPARE(editor.open(path.toUtf8().constData()), 0);
        QVERIFY(itemTexts(editor.handler(slot)->itemList()).contains("0=" + kValues[TagKindTitle]));
    }

private:
    // Replaces an earlier copy of the same name and returns its path, or an empty string when the
    // copy could not be written.
    QString copyOf(const QString &source, const QString &name)
    {
        return tagtest::copyInto(m_dir, testsupport::readFile(m_dir.filePath(source)), name);
    }

    // Lives as long as the test object and removes its folder when destroyed.
    QTemporaryDir m_dir;
    // Also written to cover.png, so the probe and the editor embed the same bytes and their hashes
    // can be compared.
    QByteArray m_picture;
};

QTEST_GUILESS_MAIN(TestAudioTagEditor)
#include "tst_AudioTagEditor.moc"
