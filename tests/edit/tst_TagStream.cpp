// Tag byte streams: region resizing over memory and files, rewrites that fail, the buffered
// reader, the offset view and Ogg page renumbering.
#include "TagTestSupport.h"
#include "edit/CTagStream.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// A stream over memory that counts what reaches it, for the default in-place algorithm and the
// buffered reader.
class MemoryStream : public CTagStream {
public:
    explicit MemoryStream(QByteArray bytes)
        : data(std::move(bytes))
    {
    }
    // Asks for at most the bytes left, floored at 0 because seek accepts positions past the end.
    // With 20000 bytes and the position at 19990, a request for 50 returns 10 and the next one 0,
    // which is how a caller sees the end.
    int read(void *buffer, int n) override
    {
        ++reads;
        const int done = int(std::min<qint64>(n, std::max<qint64>(0, data.size() - pos)));
        std::memcpy(buffer, data.constData() + pos, size_t(done));
        pos += done;
        return done;
    }
    int write(const void *buffer, int n) override
    {
        // The array grows before the copy, and only when the write runs past the end. A write
        // inside the data overwrites in place and leaves the size alone.
        if (pos + n > data.size())
            data.resize(int(pos + n));
        std::memcpy(data.data() + pos, buffer, size_t(n));
        pos += n;
        return n;
    }
    int64_t size() override { return data.size(); }
    int64_t truncate(int64_t position) override
    {
        // The position follows to the new end, so a caller that wants to go on elsewhere has to
        // seek first.
        data.resize(int(position));
        return pos = position;
    }
    int64_t tell() override { return pos; }
    int64_t seek(int64_t position) override
    {
        // No range check here: a refusal of a bad position, as subStreamShiftsPositions expects,
        // has to come from the class above.
        ++seeks;
        return pos = position;
    }

    QByteArray data;
    int64_t pos = 0;
    // Running totals that are not reset; a test notes them before a step and compares afterwards
    // to see whether the step reached this stream.
    int reads = 0;
    int seeks = 0;
};

// Lower-case letters only, so the 'N' of a filled region can't be mistaken for old data. The i * 7
// term alone repeats every 26 bytes; i / 251 shifts the letters by one after each 251 bytes, so a
// block moved by a multiple of 26 still shows. Byte 0 is 'a', byte 1 'h', byte 26 'a' again, and
// byte 251 is 'q' where it would otherwise be 'p'.
QByteArray pattern(int size)
{
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// Resizes, fills the new region with 'N' and commits; the bytes the stream should then hold.
QByteArray expectedAfter(const QByteArray &before, int position, int oldLength, int newLength)
{
    // For position 100, old length 300 and new length 10300 over 20000 bytes: 100 bytes kept,
    // 10300 of 'N', then the 19600 bytes from 400 on, 30000 in all.
    return before.left(position) + QByteArray(newLength, 'N') + before.mid(position + oldLength);
}

// The size of the fill vector is the new length of the region, so 0 removes it. Returns 0, or -1
// when the stream refuses or a write fails.
int resizeAndFill(CTagStream *stream, int position, int oldLength, int newLength)
{
    const std::vector<uint8_t> fill(size_t(newLength), 'N');
    return replaceStreamRegion(stream, position, oldLength, fill);
}

} // namespace

// Each test builds its own streams and files. What they share is the static test switches of
// CTagFileStream, which is why cleanup has to put them back.
class TestTagStream : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row, also when a check has left the test early. A write fault or copy
    // mode left behind would otherwise carry over into the next row.
    void cleanup()
    {
        CTagFileStream::setWriteFaultForTesting(-1, 0);
        CTagFileStream::setUnnamedCopiesForTesting(true);
    }

    void resizesRegions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("oldLength");
        QTest::addColumn<int>("newLength");
        QTest::addColumn<int>("result");
        // 20000 bytes: more than two move blocks behind most regions.
        QTest::newRow("grow in the middle") << 100 << 300 << 10300 << 0;
        // The 10600 bytes behind the region move 9000 towards the start, the opposite direction to
        // the row above. Source and target overlap in both, so the order in which blocks are moved
        // matters.
        QTest::newRow("shrink in the middle") << 100 << 9300 << 300 << 0;
        // The position equals the size: the region is empty, nothing lies behind it, and this is
        // still valid.
        QTest::newRow("grow at the very end") << 20000 << 0 << 50 << 0;
        QTest::newRow("shrink to nothing") << 5000 << 300 << 0 << 0;
        QTest::newRow("insert at the start") << 0 << 0 << 77 << 0;
        QTest::newRow("same size") << 10 << 128 << 128 << 0;
        // 19990 + 20 is 10 more than the 20000 bytes there are, so the call is refused and the
        // data has to stay as it was.
        QTest::newRow("region beyond the end") << 19990 << 20 << 5 << -1;
    }

    void resizesRegions()
    {
        QFETCH(int, position);
        QFETCH(int, oldLength);
        QFETCH(int, newLength);
        QFETCH(int, result);
        const QByteArray before = pattern(20000);
        const QByteArray expected = result == 0 ? expectedAfter(before, position, oldLength, newLength) : before;

        // The same row runs over memory first and then over a file, so both ways of resizing have
        // to give the same bytes and the same result.
        MemoryStream memory(before);
        QCOMPARE(resizeAndFill(&memory, position, oldLength, newLength), result);
        QCOMPARE(memory.data, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath("a.bin");
        QVERIFY(testsupport::writeFile(path, before));
        CTagFileStream file(path.toUtf8().constData());
        QVERIFY(file.isOpen());
        QCOMPARE(resizeAndFill(&file, position, oldLength, newLength), result);
        // Size is asked of the stream that did the change, the bytes are read anew through the
        // path; both have to agree on the finished file.
        QCOMPARE(file.size(), int64_t(expected.size()));
        QCOMPARE(testsupport::readFile(path), expected);
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { "a.bin" });
    }

    void sizeChangesStayInACopyUntilCommitted_data()
    {
        QTest::addColumn<bool>("unnamed");
        // The song and the link to it make 2 entries; a visible copy makes 3.
        QTest::addColumn<int>("entriesWhilePending");
        // An unnamed copy cannot be seen; a named one, where the file system wants it, can.
        QTest::newRow("unnamed copy") << true << 2;
        QTest::newRow("named copy") << false << 3;
    }

    void sizeChangesStayInACopyUntilCommitted()
    {
        QFETCH(int, entriesWhilePending);
        tagtest::useCopyWayOfRow();
        QTemporaryDir dir;
        const QByteArray before = pattern(30000);
        const QString path = tagtest::copyInto(dir, before, "song.mp3");
        // The file is opened through a symbolic link, so the save has to replace the file the link
        // points to. Renaming the copy over the link's own name would leave the song with its old
        // tags.
        QVERIFY(QFile::link(path, dir.filePath("link.mp3")));
        // A mode that a newly created file would not normally get, so its presence after the
        // commit shows that it was carried over to the copy.
        QCOMPARE(::chmod(path.toUtf8().constData(), 0640), 0);

        CTagFileStream file(dir.filePath("link.mp3").toUtf8().constData());
        QVERIFY(file.isOpen());
        // The arguments are new length, stream, position and old length. The first 100 bytes
        // become 500, which makes 30400 in all; the next call then cuts the last 1000, which were
        // bytes 29000 to 29999 of the original.
        QCOMPARE(resizeStreamRegion(500, &file, 0, 100), 0);
        QCOMPARE(resizeStreamRegion(0, &file, 29400, 1000), 0); // a second change moves data inside the copy
        QVERIFY(seekExact(&file, 0));
        QVERIFY(writeExact(&file, QByteArray(500, 'N').constData(), 500));
        // Reading through the path still gives the old bytes although the stream has already been
        // resized twice and written to.
        QCOMPARE(testsupport::readFile(path), before);
        QCOMPARE(tagtest::folderEntries(dir.path()).size(), entriesWhilePending);

        QCOMPARE(file.commit(), 0);
        // 500 new bytes and the original bytes 100 to 28999, 29400 in all.
        const QByteArray expected = QByteArray(500, 'N') + before.mid(100, 28900);
        QCOMPARE(testsupport::readFile(path), expected);
        QCOMPARE(tagtest::folderEntries(dir.path()), (QStringList { "link.mp3", "song.mp3" }));
        QVERIFY(QFileInfo(dir.filePath("link.mp3")).isSymLink());
        struct stat st;
        QCOMPARE(::stat(path.toUtf8().constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
        // The stream now works on the renamed file.
        QCOMPARE(file.size(), int64_t(expected.size()));
        // These two bytes have the same length as what they replace and show up through the path
        // without another commit. A stream still holding the replaced file would write them where
        // nobody reads.
        QVERIFY(seekExact(&file, 0));
        QVERIFY(writeExact(&file, "XY", 2));
        QCOMPARE(testsupport::readFile(path).left(3), QByteArray("XYN"));
    }

    void failedRewritesLeaveTheFileAlone_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<int>("oldLength");
        QTest::addColumn<int>("newLength");
        // How many writes succeed before one is refused; 0 refuses the very first.
        QTest::addColumn<int>("writesBeforeFailure");
        for (bool unnamed : { true, false }) {
            const char *copy = unnamed ? "unnamed" : "named";
            QTest::addRow("%s: copy cannot start", copy) << unnamed << 100 << 5000 << 0;
            QTest::addRow("%s: copy fails midway", copy) << unnamed << 100 << 5000 << 3;
            // The tail is 300000 - 110 = 299890 bytes, copied in 5 writes, so the seventh write is
            // the first of the new region. A different file size or copy block size moves the
            // failure to another step, and this count has to follow.
            QTest::addRow("%s: new region fails", copy) << unnamed << 100 << 5000 << 6; // prefix 1 write, tail 5
            QTest::addRow("%s: shrink fails midway", copy) << unnamed << 9000 << 10 << 1;
            QTest::addRow("%s: same size, write refused", copy) << unnamed << 100 << 100 << 0;
        }
    }

    void failedRewritesLeaveTheFileAlone()
    {
        QFETCH(int, oldLength);
        QFETCH(int, newLength);
        QFETCH(int, writesBeforeFailure);
        tagtest::useCopyWayOfRow();
        QTemporaryDir dir;
        const QByteArray before = pattern(300000);
        const QString path = tagtest::copyInto(dir, before, "a.mp3");
        CTagFileStream file(path.toUtf8().constData());
        // Set once the test file exists and the stream is open, so the count starts with the
        // writes of the rewrite itself.
        CTagFileStream::setWriteFaultForTesting(writesBeforeFailure, ENOSPC);
        QCOMPARE(resizeAndFill(&file, 10, oldLength, newLength), -1);
        QCOMPARE(testsupport::readFile(path), before);
        // Checked while the stream is still open: the failed rewrite itself has to remove the
        // copy, not the destructor. Only the named rows can show this, as an unnamed copy never
        // appears in the folder.
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { "a.mp3" });
    }

    void copyThatCannotBeCreatedFails()
    {
        // The folder of an open file turns into a regular file: the copy beside it meets ENOTDIR.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("music"));
        const QByteArray before = pattern(5000);
        QVERIFY(testsupport::writeFile(dir.filePath("music/a.mp3"), before));
        // Has to be opened before the folder is renamed. The open descriptor follows the file to
        // its new folder, while the path the stream was given no longer leads there.
        CTagFileStream file(dir.filePath("music/a.mp3").toUtf8().constData());
        QVERIFY(QDir(dir.path()).rename("music", "moved"));
        QVERIFY(testsupport::writeFile(dir.filePath("music"), "plain file"));
        QCOMPARE(resizeAndFill(&file, 0, 10, 400), -1);
        QCOMPARE(testsupport::readFile(dir.filePath("moved/a.mp3")), before);
        QCOMPARE(tagtest::folderEntries(dir.filePath("moved")), QStringList { "a.mp3" });
    }

    void savesRemoveCopiesWhoseWriterIsGone_data() { tagtest::addCopyWayRows(); }

    void savesRemoveCopiesWhoseWriterIsGone()
    {
        tagtest::useCopyWayOfRow();
        QTemporaryDir dir;
        const QByteArray before = pattern(5000);
        const QString path = tagtest::copyInto(dir, before, "a.mp3");
        // Taken from the class's own limit, with 5 seconds on top so that the copies are clearly
        // past it.
        const int stale = CTagFileStream::kStaleCopySeconds + 5;
        struct Entry {
            const char *name;
            int age; // seconds
            bool kept;
        };
        // A copy's name is a dot, the file's name, ".tag-", "done-" once it is finished, and
        // exactly six letters or digits. Old1234 has seven and the last entry none, so both stay
        // however old they are. Age counts only for names without "done-".
        const Entry entries[] = {
            { ".a.mp3.tag-Old123", stale, false }, // a named copy, its writer long gone
            { ".a.mp3.tag-New123", 0, true }, // may not be locked by its writer yet
            { ".a.mp3.tag-done-Fin123", 0, false }, // locked before it got its name: gone at once
            { ".b.mp3.tag-Old123", stale, true }, // another file's
            { ".a.mp3.tag-Old1234", stale, true }, // not a name we give
            { "a.mp3.tag-Old123", stale, true },
            { ".a.mp3.tag-", stale, true },
        };
        for (const Entry &entry : entries) {
            QVERIFY(testsupport::writeFile(dir.filePath(entry.name), "left over"));
            // Aged after writing, since the write sets a fresh modification time.
            QVERIFY(tagtest::ageFile(dir.filePath(entry.name), entry.age));
        }
        // Shapes of ours that are no regular file, and a copy a live writer still holds.
        QVERIFY(QDir(dir.path()).mkdir(".a.mp3.tag-Dir123"));
        // Old enough to go, so only being a directory keeps it.
        QVERIFY(tagtest::ageFile(dir.filePath(".a.mp3.tag-Dir123"), stale));
        // Points at the song itself: a check that followed the link would find a regular file and
        // take it for a finished copy.
        QVERIFY(QFile::link(path, dir.filePath(".a.mp3.tag-done-Lnk123")));
        QVERIFY(testsupport::writeFile(dir.filePath(".a.mp3.tag-done-Own123"), "being renamed"));
        QVERIFY(tagtest::ageFile(dir.filePath(".a.mp3.tag-done-Own123"), stale));
        // This lock belongs to this open file, not to the process, so a second open of the same
        // file conflicts with it even from within this test. The object has to outlive the save,
        // because closing it releases the lock.
        QFile held(dir.filePath(".a.mp3.tag-done-Own123"));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

        CTagFileStream file(path.toUtf8().constData());
        QCOMPARE(resizeAndFill(&file, 0, 10, 40), 0);
        QStringList expected = { ".a.mp3.tag-Dir123", ".a.mp3.tag-done-Lnk123", ".a.mp3.tag-done-Own123", "a.mp3" };
        for (const Entry &entry : entries) {
            if (entry.kept)
                expected << entry.name;
        }
        // The lists are compared in order, and the kept names were appended in the order of the
        // table.
        expected.sort();
        QCOMPARE(tagtest::folderEntries(dir.path()), expected);
        QCOMPARE(testsupport::readFile(path), expectedAfter(before, 0, 10, 40));
    }

    void copiesOfLongNamesFit_data() { tagtest::addCopyWayRows(); }

    void copiesOfLongNamesFit()
    {
        // The longest name a file may have: its copy's name is cut to fit.
        tagtest::useCopyWayOfRow();
        QTemporaryDir dir;
        // 251 + 4 = 255 bytes, as each 'x' takes one byte. Adding anything to the whole name would
        // make it too long to create.
        const QString name = QString(251, QChar(u'x')) + ".mp3";
        const QByteArray before = pattern(5000);
        const QString path = tagtest::copyInto(dir, before, name);
        CTagFileStream file(path.toUtf8().constData());
        QCOMPARE(resizeAndFill(&file, 0, 10, 40), 0);
        QCOMPARE(testsupport::readFile(path), expectedAfter(before, 0, 10, 40));
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { name });
        // 5 bytes for "done-" and 6 for the random ending leave at most 244 for the prefix.
        QVERIFY(CTagFileStream::copyNamePrefix(name.toStdString()).size() + 5 + 6 <= 255);
    }

    void uncommittedCopyIsDroppedWithTheStream()
    {
        QTemporaryDir dir;
        const QByteArray before = pattern(5000);
        const QString path = dir.filePath("a.mp3");
        QVERIFY(testsupport::writeFile(path, before));
        {
            CTagFileStream file(path.toUtf8().constData());
            // Resized but never committed; the end of this block destroys the stream with the
            // change still pending.
            QCOMPARE(resizeStreamRegion(40, &file, 0, 10), 0);
        }
        QCOMPARE(testsupport::readFile(path), before);
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { "a.mp3" });
        CTagFileStream missing(dir.filePath("none.mp3").toUtf8().constData());
        QVERIFY(!missing.isOpen());
        char byte;
        // -1 and not 0, which a reader would take for an empty file.
        QCOMPARE(missing.read(&byte, 1), -1);
        QCOMPARE(missing.size(), int64_t(-1));
    }

    void bufferedReaderServesSeeksInsideItsBlock()
    {
        const QByteArray bytes = pattern(20000);
        MemoryStream inner(bytes);
        CTagBufferedReader reader(&inner);
        char buffer[9000];
        // Ten bytes are asked for, but the reader fetches a whole block, and the steps up to the
        // counter checks are served from it.
        QCOMPARE(reader.read(buffer, 10), 10);
        QCOMPARE(QByteArray(buffer, 10), bytes.left(10));
        const int reads = inner.reads;
        const int seeks = inner.seeks;
        QCOMPARE(reader.seek(2), int64_t(2));
        QCOMPARE(reader.tell(), int64_t(2));
        QCOMPARE(reader.read(buffer, 4), 4);
        QCOMPARE(QByteArray(buffer, 4), bytes.mid(2, 4));
        // 4000 + 96 = 4096 ends exactly where the block ends, so even its last byte needs no new
        // read.
        QCOMPARE(reader.seek(4000), int64_t(4000));
        QCOMPARE(reader.read(buffer, 96), 96);
        QCOMPARE(QByteArray(buffer, 96), bytes.mid(4000, 96));
        QCOMPARE(inner.reads, reads);
        QCOMPARE(inner.seeks, seeks);
        // A read larger than the block goes straight through.
        QCOMPARE(reader.read(buffer, 9000), 9000);
        // The read goes on from 4096, where the last one stopped, and leaves the position at
        // 13096.
        QCOMPARE(QByteArray(buffer, 9000), bytes.mid(4096, 9000));
        QCOMPARE(reader.seek(100), int64_t(100));
        QVERIFY(inner.seeks > seeks);
        QCOMPARE(reader.read(buffer, 1), 1);
        QCOMPARE(buffer[0], bytes[100]);
        // The reader is for reading only and refuses writes.
        QCOMPARE(reader.write(buffer, 1), -1);
        // Ten bytes before the end: the first read of 50 comes back short with 10, the next with
        // 0.
        QCOMPARE(reader.seek(19990), int64_t(19990));
        QCOMPARE(reader.read(buffer, 50), 10);
        QCOMPARE(reader.read(buffer, 50), 0);
    }

    void subStreamShiftsPositions()
    {
        const QByteArray bytes = pattern(1000);
        MemoryStream inner(bytes);
        // The view starts where the inner stream stands when it is built, so this seek has to come
        // first. Position 100 becomes 0, and 1000 - 100 = 900 bytes are left to see.
        inner.seek(100);
        CTagSubStream view(&inner);
        QCOMPARE(view.tell(), int64_t(0));
        QCOMPARE(view.size(), int64_t(900));
        QCOMPARE(view.seek(5), int64_t(5));
        QCOMPARE(inner.tell(), int64_t(105));
        char byte;
        QCOMPARE(view.read(&byte, 1), 1);
        QCOMPARE(byte, bytes[105]);
        // View positions 10 to 19 are 110 to 119 of the inner stream. Growing them to 20 bytes
        // moves what began at 120 to 130 and makes 1010 bytes in all.
        QCOMPARE(resizeStreamRegion(20, &view, 10, 10), 0);
        QCOMPARE(inner.data.size(), 1010);
        QCOMPARE(inner.data.mid(130, 10), bytes.mid(120, 10));
        // Refused, although position 99 of the inner stream exists: a view never reaches in front
        // of its start.
        QCOMPARE(view.seek(-1), int64_t(-1));
    }

    void renumbersOggPagesOfOneSerial()
    {
        QTemporaryDir dir;
        QByteArray joined;
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QString("part%1.ogg").arg(i));
            int code = -1;
            // The offsets 1000 and 2000 give the two parts different serials, without which the
            // pages could not be told apart.
            testsupport::runTool("ffmpeg",
                { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "libvorbis", "-fflags",
                    "+bitexact", "-serial_offset", QString::number(1000 * (i + 1)), path },
                &code);
            QCOMPARE(code, 0);
            joined += testsupport::readFile(path);
            // Ogg pages begin with "OggS", so both words here are near misses. The second stands
            // directly before the real "OggS" of the next part, so a search that skips too far
            // after a failed match loses that page.
            if (i == 0)
                joined += "garbage between the streams, OggX and Ogg";
        }
        const QString path = dir.filePath("joined.ogg");
        QVERIFY(testsupport::writeFile(path, joined));
        const QJsonArray before = tagtest::probe("ogg-pages", path).value("pages").toArray();
        QVERIFY(before.size() > 4);
        // The serial of the last page belongs to the second part, so the search has to get past
        // the garbage. It is read as a double because a 32-bit serial may not fit an int.
        const uint32_t target = uint32_t(before.last().toArray().at(0).toDouble());

        CTagFileStream file(path.toUtf8().constData());
        QCOMPARE(renumberOggPages(&file, 0, target, 3), 0);
        // A shift of 0 succeeds too, and the numbers checked below stay 3 higher, not more.
        QCOMPARE(renumberOggPages(&file, 0, target, 0), 0);
        file.close();

        const QJsonArray after = tagtest::probe("ogg-pages", path).value("pages").toArray();
        QCOMPARE(after.size(), before.size());
        int renumbered = 0;
        for (int i = 0; i < after.size(); ++i) {
            const QJsonArray was = before.at(i).toArray();
            const QJsonArray now = after.at(i).toArray();
            const bool shifted = uint32_t(was.at(0).toDouble()) == target;
            renumbered += shifted;
            QCOMPARE(now.at(1).toInt(), was.at(1).toInt() + (shifted ? 3 : 0));
            // An Ogg checksum covers the page header with its number, so each renumbered page
            // needs a new one.
            QVERIFY(now.at(2).toBool()); // checksum valid
        }
        // Pages of both kinds have to be there, or the loop would have compared only one of them.
        QVERIFY(renumbered > 0 && renumbered < after.size());
        QCOMPARE(testsupport::readFile(path).size(), joined.size());
    }
};

QTEST_GUILESS_MAIN(TestTagStream)
#include "tst_TagStream.moc"
