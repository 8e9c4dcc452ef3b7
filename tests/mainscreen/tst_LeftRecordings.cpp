// What a start does with the recordings a killed run left, and with one a full disk cut short: a
// part that holds no media packet (its container's header alone, as a kill a moment after a cut
// leaves it) is removed with a line in the log; one with any packet is kept, made whole and
// listed; one that may hold media but does not open stays where it is. A recording cut short by
// a full disk stays named, listed as it is, until its disk has room: then it is made whole and its
// library entry takes the whole file's size and length, which every reader finds. A recording made
// whole takes its length from its file as one that finished normally does.
#include "common/LeftRecording.h"
#include "common/SmallDisk.h"
#include "common/TestSupport.h"

#include "app/base/Log.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "mainscreen/PendingRecordings.h"
#include "media/records/MediaDuration.h"

#include <QColor>
#include <QDateTime>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A copy of the program that runs work and ends: what it names as pending is left by an ended run.
bool inEndedCopy(const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString libraryEntryValue(const QString &library, const QString &file, const QString &key)
{
    return testsupport::xpath(
        library, QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@%2)").arg(file, key));
}

QString libraryEntriesFor(const QString &library, const QString &file)
{
    if (!QFile::exists(library))
        return QStringLiteral("0");
    return testsupport::xpath(library, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file));
}

QString pendingEntriesFor(const QString &file)
{
    if (!QFile::exists(pendingrecordings::filePath()))
        return QStringLiteral("0");
    return testsupport::xpath(
        pendingrecordings::filePath(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file));
}

// ffmpeg's encoding of one picture or one block of sound into a finished file.
bool writeOnePacket(const QString &path, bool video, const QString &codec)
{
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-f", "lavfi", "-i", video ? "testsrc=s=320x240" : "sine",
            video ? "-frames:v" : "-frames:a", "1", "-c:" + QString(video ? "v" : "a"), codec, "-y", path },
        &code);
    return code == 0;
}

// A fragmented MP4 of seconds of testsrc and a tone as a full disk leaves it: its last whole
// fragment ends it, and its header gives no length.
bool writeCutShortMp4(const QString &path, int seconds)
{
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-f", "lavfi", "-i", "sine", "-t",
            QString::number(seconds), "-c:v", "libx264", "-c:a", "aac", "-movflags",
            "empty_moov+delay_moov+default_base_moof+frag_keyframe+skip_trailer", "-frag_duration", "1000000", path },
        &code);
    return code == 0;
}

bool runFfmpeg(const QStringList &args)
{
    int code = -1;
    testsupport::runTool(
        QStringLiteral("ffmpeg"), QStringList { "-nostdin", "-v", "error" } + args + QStringList { "-y" }, &code);
    return code == 0;
}

// An M4A of blocks of AAC sound as the engine writes it while it records (fragments, the index
// waiting for the first packet, an edit list that leaves out the encoder's priming): the first
// block is the priming alone, which every reader leaves out.
bool writeKilledM4a(const QString &path, int blocks)
{
    return runFfmpeg(
        { "-f", "lavfi", "-i", "sine=f=440:r=44100", "-frames:a", QString::number(blocks), "-c:a", "aac", "-movflags",
            "empty_moov+delay_moov+default_base_moof+frag_keyframe", "-frag_duration", "1000000", "-f", "ipod", path });
}

// The packets of a file as ffprobe reads them.
int packetsOf(const QString &path)
{
    return testsupport::runTool(
        QStringLiteral("ffprobe"), { "-v", "error", "-show_entries", "packet=stream_index", "-of", "csv=p=0", path })
        .count('\n');
}

// Two seconds of picture and sound as the engine writes them while it records (fragments, no
// index at the end), as a kill leaves them.
bool writeKilledMp4(const QString &path)
{
    return runFfmpeg({ "-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-f", "lavfi", "-i", "sine", "-t", "2", "-c:v",
        "libx264", "-c:a", "aac", "-movflags", "empty_moov+delay_moov+default_base_moof+frag_keyframe+skip_trailer",
        "-frag_duration", "1000000", "-f", "mp4", path });
}

// The hidden copy a rewrite of the file at path makes beside it: named after the file's inode.
QString ownCopyOf(const QString &path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return QString();
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.%1.%2.regular").arg(info.fileName()).arg(quint64(file.st_ino));
}

// Makes what a kind of row names, in folder (links point to files in outside); the path named.
// What was made can be recognised as the program's recording or not, and a file of the user's may
// lie beside it.
QString makeNamed(const QString &kind, const QString &folder, const QString &outside)
{
    const QString mp4 = folder + QStringLiteral("/REC.mp4");
    if (kind == QLatin1String("subtitles")) {
        const QString path = folder + QStringLiteral("/REC.srt");
        return testsupport::writeFile(path, "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n") ? path : QString();
    }
    if (kind == QLatin1String("picture")) {
        const QString path = folder + QStringLiteral("/REC.png");
        return runFfmpeg({ "-f", "lavfi", "-i", "testsrc=s=320x240", "-frames:v", "1", path }) ? path : QString();
    }
    if (kind == QLatin1String("killed mp4"))
        return writeKilledMp4(mp4) ? mp4 : QString();
    if (kind == QLatin1String("tagged ogg")) {
        const QString path = folder + QStringLiteral("/REC.ogg");
        return runFfmpeg({ "-f", "lavfi", "-i", "sine", "-t", "1", "-c:a", "libvorbis", "-metadata", "title=Song",
                   "-metadata", "artist=Someone", path })
            ? path
            : QString();
    }
    if (kind == QLatin1String("mp4 with chapters")) {
        const QString chapters = outside + QStringLiteral("/chapters.txt");
        return testsupport::writeFile(chapters,
                   ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n")
                && runFfmpeg({ "-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-i", chapters, "-map_metadata", "1",
                    "-map_chapters", "1", "-t", "2", "-c:v", "libx264", mp4 })
            ? mp4
            : QString();
    }
    if (kind == QLatin1String("text"))
        return testsupport::writeFile(mp4, "notes, not a recording\n") ? mp4 : QString();
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(mp4) ? mp4 : QString();
    if (kind == QLatin1String("missing"))
        return mp4;
    if (kind == QLatin1String("header")) {
        const QString path = folder + QStringLiteral("/REC.webm");
        return testsupport::writeHeaderLeftByAKill(path, QStringLiteral("webm"), 0xA9, 0x1503C) ? path : QString();
    }
    if (kind == QLatin1String("link to killed mp4")) {
        const QString target = outside + QStringLiteral("/elsewhere.mp4");
        return writeKilledMp4(target) && QFile::link(target, mp4) ? mp4 : QString();
    }
    if (kind == QLatin1String("link to header")) {
        const QString target = outside + QStringLiteral("/elsewhere.webm");
        const QString path = folder + QStringLiteral("/REC.webm");
        return testsupport::writeHeaderLeftByAKill(target, QStringLiteral("webm"), 0xA9, 0x1503C)
                && QFile::link(target, path)
            ? path
            : QString();
    }
    // A file of the user's under the name a copy of the engine's once had, beside the named one.
    const QString usersCopy = folder + QStringLiteral("/.REC.mp4.regular");
    if (kind == QLatin1String("user's .regular beside text"))
        return testsupport::writeFile(mp4, "notes\n") && testsupport::writeFile(usersCopy, "the user's\n") ? mp4
                                                                                                           : QString();
    if (kind == QLatin1String("user's .regular beside killed mp4"))
        return writeKilledMp4(mp4) && testsupport::writeFile(usersCopy, "the user's\n") ? mp4 : QString();
    if (kind == QLatin1String("own copy beside killed mp4"))
        return writeKilledMp4(mp4) && testsupport::writeFile(usersCopy, "the user's\n")
                && testsupport::writeFile(ownCopyOf(mp4), QByteArray(4096, '\0'))
            ? mp4
            : QString();
    return QString();
}

// Every entry of the folders, to the byte: a file's bytes, a link's target, a folder by name.
QMap<QString, QByteArray> everythingIn(const QStringList &folders)
{
    QMap<QString, QByteArray> held;
    for (const QString &folder : folders) {
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry(entries.next());
            held.insert(entry.filePath(),
                entry.isSymLink()   ? "link to " + entry.symLinkTarget().toUtf8()
                    : entry.isDir() ? QByteArray("folder")
                                    : testsupport::readFile(entry.filePath()));
        }
    }
    return held;
}

// Names a recording in the pending list as the program writes it, or as a damaged list may hold
// it: with an ended copy's mark or none, marked unfinished or not, with the time it was named or
// without.
bool nameInList(const QString &file, const QString &format, const QString &entry, qint64 namedAt)
{
    QDir().mkpath(QFileInfo(pendingrecordings::filePath()).path());
    QHistoryManager pending;
    pending.setAutoSave(false);
    pending.load(pendingrecordings::filePath(), true);
    auto *chunk = new QHistoryChunk;
    chunk->setValue(QStringLiteral("FilePath"), file);
    chunk->setValue(QStringLiteral("FormatType"), format);
    chunk->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
    if (entry != QLatin1String("no owner"))
        chunk->setValue(QStringLiteral("Owner"), QStringLiteral("1-1"));
    if (entry == QLatin1String("unfinished"))
        chunk->setValue(QStringLiteral("Unfinished"), QStringLiteral("Y"));
    if (entry != QLatin1String("no time"))
        chunk->setValue(QStringLiteral("CreateTime"), namedAt / 1000);
    pending.addChunk(chunk, false);
    return pending.saveNow();
}

} // namespace

class tst_LeftRecordings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setLogEnabled(true);
        QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
    }

    void init() { QFile::remove(pendingrecordings::filePath()); }

    void leftPartIsRemovedOnlyWithoutMedia_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("listed");
        QTest::newRow("webm, header alone") << "webm"
                                            << "header" << false << false;
        QTest::newRow("ogg, header alone") << "ogg"
                                           << "header" << false << false;
        QTest::newRow("mp3, header alone") << "mp3"
                                           << "header" << false << false;
        QTest::newRow("webm, one packet") << "webm"
                                          << "packet" << true << true;
        QTest::newRow("ogg, one packet") << "ogg"
                                         << "packet" << true << true;
        // Not a header to the byte: what follows may be media.
        QTest::newRow("webm, header and a byte more") << "webm"
                                                      << "header+1" << true << false;
        // A sound frame after the header, which FFmpeg does not open so short.
        QTest::newRow("mp3, one frame") << "mp3"
                                        << "packet" << true << false;
        // Killed a moment after a cut: the encoder's priming, which readers leave out, and nothing
        // else; and the same with the first block of sound after it.
        QTest::newRow("m4a, the priming alone") << "m4a"
                                                << "priming" << false << false;
        QTest::newRow("m4a, the priming and a block of sound") << "m4a"
                                                               << "priming+sound" << true << true;
    }

    // A part that a killed run left, named as pending: at the next start only a part in which no
    // media packet is found goes, and the log says so.
    void leftPartIsRemovedOnlyWithoutMedia()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, content);
        QFETCH(bool, kept);
        QFETCH(bool, listed);
        const QString file = m_dir.filePath(QStringLiteral("REC_%1.%2").arg(QTest::currentDataTag()).arg(suffix));
        const QString library = m_dir.filePath(QStringLiteral("library-%1.xml").arg(QTest::currentDataTag()));
        const bool video = suffix == QLatin1String("webm");
        const int audio = suffix == QLatin1String("webm") ? 0x1503C
            : suffix == QLatin1String("ogg")              ? 0x15005
                                                          : 0x15001;
        // Named before its file is made, as a recording is.
        QVERIFY(inEndedCopy(
            [&] { pendingrecordings::add(file, video ? QStringLiteral("Video") : QStringLiteral("Audio"), suffix); }));
        if (content.startsWith(QLatin1String("priming"))) {
            const int blocks = content == QLatin1String("priming") ? 1 : 2;
            QVERIFY(writeKilledM4a(file, blocks));
            QCOMPARE(packetsOf(file), blocks);
        } else if (content == QLatin1String("packet")) {
            const QString codec = video          ? QStringLiteral("libvpx-vp9")
                : suffix == QLatin1String("ogg") ? QStringLiteral("libvorbis")
                                                 : QStringLiteral("libmp3lame");
            QVERIFY(writeOnePacket(file, video, codec));
        } else {
            QVERIFY(testsupport::writeHeaderLeftByAKill(file, suffix, video ? 0xA9 : -1, audio));
            if (content == QLatin1String("header+1"))
                QVERIFY(testsupport::writeFile(file, testsupport::readFile(file) + QByteArray(1, '\0')));
        }

        const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
        QCOMPARE(left.size(), 1);
        QVERIFY(pendingrecordings::recover(library, left).isEmpty());
        QCOMPARE(QFileInfo::exists(file), kept);
        QCOMPARE(libraryEntriesFor(library, file), QString::number(listed ? 1 : 0));
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("0"));
        const QString removed
            = QStringLiteral("[UI] Removed %1: the last run ended before any media reached it").arg(file);
        QCOMPARE(QString::fromUtf8(testsupport::readFile(m_dir.filePath("log.txt"))).contains(removed), !kept);
    }

    // A fragmented MP4 cut back to its last whole fragment on a full disk, listed as the run that
    // recorded it left it: GStreamer reads its first fragment only. The run ends before there is
    // room; the next start lists it as it is and keeps it named while the disk is full; once there
    // is room the same start makes it whole, and ffprobe, GStreamer and MediaInfo read its length,
    // which its library entry gives with its size.
    void cutShortRecordingIsMadeWholeOnceThereIsRoom()
    {
        const QString folder = m_dir.filePath(QStringLiteral("disk"));
        testsupport::SmallDisk disk(folder, 8 << 20, 4 << 20);
        if (!disk.mounted())
            QSKIP("needs to mount a tmpfs (root)");
        const QString file = folder + QStringLiteral("/REC_cut.mp4");
        const QString library = m_dir.filePath(QStringLiteral("library-cut.xml"));
        // The run that recorded it names it before its file is made.
        QVERIFY(inEndedCopy([&] { pendingrecordings::add(file, QStringLiteral("Video"), QStringLiteral("mp4")); }));
        QVERIFY(writeCutShortMp4(file, 4));
        QVERIFY(testsupport::SmallDisk::fill(folder));
        const QByteArray cut = testsupport::readFile(file);
        QVERIFY2(testsupport::mediaLengths(file).discoverer < 2, "GStreamer reads the cut file whole already");

        // The run that recorded it: entered as it was, marked, and its entry saved.
        QVERIFY(inEndedCopy([&] {
            QHistoryManager entries;
            entries.load(library, true);
            auto *entry = new QHistoryChunk;
            entry->setValue(QStringLiteral("FilePath"), file);
            entry->setValue(QStringLiteral("FileSize"), qint64(cut.size()));
            entry->setValue(QStringLiteral("Duration"), qint64(1000000));
            entry->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
            entries.addChunk(entry, false);
            if (!pendingrecordings::markUnfinished(file).unfinished)
                ::_exit(1);
            pendingrecordings::forget({ file });
        }));
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));

        const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().unfinished);
        const QList<pendingrecordings::Named> waiting = pendingrecordings::recover(library, left);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("1"));
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
        QVERIFY(!nxc_recorder_has_room_to_recover(file.toUtf8().constData()));
        // Meanwhile only its header changed, in place: it gives the media's length, which every
        // reader reads and the entry gives.
        const QByteArray kept = testsupport::readFile(file);
        const int media = cut.indexOf("moof") - 4;
        QVERIFY(media > 0);
        QCOMPARE(kept.size(), cut.size());
        QCOMPARE(kept.mid(media), cut.mid(media));
        {
            const double listed = libraryEntryValue(library, file, QStringLiteral("Duration")).toDouble() / 1e6;
            const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
            const QString read = QStringLiteral("while full: listed %1 s, %2").arg(listed).arg(lengths.text());
            QVERIFY2(qAbs(listed - 4) <= 0.1, qPrintable(read));
            QVERIFY2(qAbs(lengths.ffprobe - listed) <= 0.1, qPrintable(read));
            QVERIFY2(qAbs(lengths.discoverer - listed) <= 0.1, qPrintable(read));
            QVERIFY2(qAbs(lengths.mediainfo - listed) <= 0.1, qPrintable(read));
        }

        QVERIFY(QFile::remove(folder + QStringLiteral("/.filler-rest")));
        QVERIFY(nxc_recorder_has_room_to_recover(file.toUtf8().constData()));
        QVERIFY(pendingrecordings::recover(library, waiting).isEmpty());
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("0"));
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("1"));
        QCOMPARE(libraryEntryValue(library, file, QStringLiteral("FileSize")), QString::number(QFileInfo(file).size()));
        const double listed = libraryEntryValue(library, file, QStringLiteral("Duration")).toDouble() / 1e6;
        const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
        const QString read = QStringLiteral("listed %1 s, %2").arg(listed).arg(lengths.text());
        QVERIFY2(qAbs(listed - 4) <= 0.1, qPrintable(read));
        QVERIFY2(qAbs(lengths.ffprobe - listed) <= 0.1, qPrintable(read));
        QVERIFY2(qAbs(lengths.discoverer - listed) <= 0.1, qPrintable(read));
        QVERIFY2(qAbs(lengths.mediainfo - listed) <= 0.1, qPrintable(read));
    }

    void deletedEntryStaysDeletedOnceTheFileIsWhole_data()
    {
        QTest::addColumn<bool>("nextStart");
        QTest::newRow("in the run that recorded it") << false;
        QTest::newRow("at the next start") << true;
    }

    // A recording a full disk cut short is listed; the user deletes its entry (the file kept)
    // while it waits for room. Once there is room it is made whole, and its entry stays deleted:
    // no entry comes back, and the log does not say the last run ended before its entry.
    void deletedEntryStaysDeletedOnceTheFileIsWhole()
    {
        QFETCH(bool, nextStart);
        const QString folder = m_dir.filePath(QStringLiteral("deleted-%1").arg(nextStart));
        testsupport::SmallDisk disk(folder, 8 << 20, 4 << 20);
        if (!disk.mounted())
            QSKIP("needs to mount a tmpfs (root)");
        const QString file = folder + QStringLiteral("/REC_deleted.mp4");
        const QString library = m_dir.filePath(QStringLiteral("library-deleted-%1.xml").arg(nextStart));
        // The run that records it names it before its file is made, marks it cut short, and the
        // library's writer saves its entry.
        const auto name = [&] { pendingrecordings::add(file, QStringLiteral("Video"), QStringLiteral("mp4")); };
        if (nextStart)
            QVERIFY(inEndedCopy(name));
        else
            name();
        QVERIFY(writeCutShortMp4(file, 3));
        QVERIFY(testsupport::SmallDisk::fill(folder));
        pendingrecordings::Named named;
        const auto record = [&] {
            named = pendingrecordings::markUnfinished(file);
            QHistoryManager entries;
            entries.load(library, true);
            auto *entry = new QHistoryChunk;
            entry->setValue(QStringLiteral("FilePath"), file);
            entry->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
            entries.addChunk(entry, false);
            pendingrecordings::forget({ file });
        };
        QList<pendingrecordings::Named> recordings;
        if (nextStart) {
            QVERIFY(inEndedCopy(record));
            recordings = pendingrecordings::claimLeft();
        } else {
            record();
            recordings = { named };
        }
        QCOMPARE(recordings.size(), 1);
        QVERIFY(recordings.first().unfinished);
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("1"));

        // The user deletes the entry in the library, keeping the file.
        {
            QHistoryManager entries;
            entries.setAutoSave(false);
            QVERIFY(entries.load(library, true));
            for (QHistoryChunk *entry : std::vector<QHistoryChunk *>(entries.chunks()))
                if (entry->filePath() == file)
                    QVERIFY(entries.removeChunk(entry, true));
            QVERIFY(entries.saveNow());
        }
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("0"));

        const QList<pendingrecordings::Named> waiting = pendingrecordings::recover(library, recordings);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("0"));
        QVERIFY(QFile::remove(folder + QStringLiteral("/.filler-rest")));
        QVERIFY(pendingrecordings::recover(library, waiting).isEmpty());
        QVERIFY(!testsupport::isFragmentedMp4(file));
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("0"));
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("0"));
        const QString log = QString::fromUtf8(testsupport::readFile(m_dir.filePath("log.txt")));
        QVERIFY2(!log.contains(QStringLiteral("Entered %1 in the library").arg(file)), qPrintable(log));
    }

    // A recording a killed run left (cut off where the kill stopped it), made whole at the next
    // start, whether the run had listed it or not: its entry gives the length ffprobe reads from the
    // whole file, by the same rule as the entry of a recording that finished normally (the
    // program's own reading of the file), with the file's size and picture size; not the length the
    // engine counted while making it whole, which for WMV lost 0.11 s.
    void recoveredEntriesTakeTheLengthOfTheirFile_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("codecs");
        QTest::addColumn<bool>("listed");
        const QStringList wmv { "-c:v", "wmv2", "-c:a", "wmav2" };
        const QStringList mkv { "-c:v", "libx264", "-c:a", "aac" };
        const QStringList mp4 { "-c:v", "libx264", "-c:a", "aac", "-movflags",
            "empty_moov+delay_moov+default_base_moof+frag_keyframe", "-frag_duration", "1000000" };
        for (bool listed : { false, true }) {
            const char *how = listed ? "listed" : "not listed";
            QTest::newRow(qPrintable(QStringLiteral("wmv, %1").arg(how))) << "wmv"
                                                                          << "asf" << wmv << listed;
            QTest::newRow(qPrintable(QStringLiteral("mkv, %1").arg(how))) << "mkv"
                                                                          << "mkv" << mkv << listed;
            QTest::newRow(qPrintable(QStringLiteral("mp4, %1").arg(how))) << "mp4"
                                                                          << "mp4" << mp4 << listed;
        }
    }

    void recoveredEntriesTakeTheLengthOfTheirFile()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, format);
        QFETCH(QStringList, codecs);
        QFETCH(bool, listed);
        const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "_");
        const QString file = m_dir.filePath(QStringLiteral("REC_left_%1.%2").arg(tag, suffix));
        const QString library = m_dir.filePath(QStringLiteral("library-left-%1.xml").arg(tag));
        // The killed run named it before its file was made.
        QVERIFY(inEndedCopy([&] { pendingrecordings::add(file, QStringLiteral("Video"), format); }));
        int code = -1;
        testsupport::runTool(QStringLiteral("ffmpeg"),
            QStringList { "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-f", "lavfi", "-i",
                "sine", "-t", "4" }
                + codecs + QStringList { "-y", file },
            &code);
        QCOMPARE(code, 0);
        // Killed at four fifths of its bytes.
        QVERIFY(QFile::resize(file, QFileInfo(file).size() * 4 / 5));
        if (listed)
            QVERIFY(inEndedCopy([&] {
                QHistoryManager entries;
                entries.load(library, true);
                auto *entry = new QHistoryChunk;
                entry->setValue(QStringLiteral("FilePath"), file);
                entry->setValue(QStringLiteral("FileSize"), QFileInfo(file).size());
                entry->setValue(QStringLiteral("Duration"), qint64(1000000));
                entry->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
                entries.addChunk(entry, false);
                if (!pendingrecordings::markUnfinished(file).unfinished)
                    ::_exit(1);
                pendingrecordings::forget({ file });
            }));
        const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
        QCOMPARE(left.size(), 1);
        QVERIFY(pendingrecordings::recover(library, left).isEmpty());
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("1"));

        const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
        QVERIFY2(lengths.ffprobe > 1 && lengths.ffprobe < 4, qPrintable(lengths.text()));
        const QString probed = QString::number(qRound64(lengths.ffprobe * 1000000));
        QCOMPARE(libraryEntryValue(library, file, QStringLiteral("Duration")), probed);
        QCOMPARE(
            libraryEntryValue(library, file, QStringLiteral("Duration")), QString::number(mediaDurationOfFile(file)));
        QCOMPARE(libraryEntryValue(library, file, QStringLiteral("FileSize")), QString::number(QFileInfo(file).size()));
        QCOMPARE(libraryEntryValue(library, file, QStringLiteral("Width")), QStringLiteral("320"));
        QCOMPARE(libraryEntryValue(library, file, QStringLiteral("Height")), QStringLiteral("240"));
    }

    void recordingMadeWholeIsDatedFromItsStartWithAThumbnail_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("codecs");
        QTest::newRow("wmv") << "wmv"
                             << "asf" << QStringList { "-c:v", "wmv2", "-c:a", "wmav2" };
        QTest::newRow("mp4") << "mp4"
                             << "mp4"
                             << QStringList { "-c:v", "libx264", "-c:a", "aac", "-movflags",
                                    "empty_moov+delay_moov+default_base_moof+frag_keyframe", "-frag_duration",
                                    "1000000" };
    }

    // A recording named as it began a minute and a half ago and killed now, made whole at the next
    // start: its entry is dated from its beginning, not from the file made whole, and names a
    // thumbnail made from its picture, as a recording that finished gets one.
    void recordingMadeWholeIsDatedFromItsStartWithAThumbnail()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, format);
        QFETCH(QStringList, codecs);
        const QString file = m_dir.filePath(QStringLiteral("REC_dated.%1").arg(suffix));
        const QString library = m_dir.filePath(QStringLiteral("library-dated-%1.xml").arg(suffix));
        const qint64 began = QDateTime::currentMSecsSinceEpoch() - 90000;
        QVERIFY(nameInList(file, format, QStringLiteral("owner"), began));
        QVERIFY(runFfmpeg(
            QStringList { "-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-f", "lavfi", "-i", "sine", "-t", "3" }
            + codecs + QStringList { file }));
        QVERIFY(QFile::resize(file, QFileInfo(file).size() * 4 / 5));

        const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
        QCOMPARE(left.size(), 1);
        QVERIFY(pendingrecordings::recover(library, left).isEmpty());
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("1"));
        QCOMPARE(libraryEntryValue(library, file, QStringLiteral("CreateTime")), QString::number(began / 1000));
        const QString cover = libraryEntryValue(library, file, QStringLiteral("CoverPath"));
        QVERIFY2(!cover.isEmpty() && QFileInfo(cover).isFile(), qPrintable(cover));
        // A picture of the recording: testsrc's many colours, not a plain placeholder.
        const QImage thumbnail(cover);
        QVERIFY2(!thumbnail.isNull(), qPrintable(cover));
        QSet<int> hues;
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 8; ++x)
                hues.insert(QColor(thumbnail.pixel(thumbnail.width() * x / 8, thumbnail.height() * y / 8)).hue() / 30);
        QVERIFY2(hues.size() >= 4, qPrintable(QString::number(hues.size())));
    }

    void onlyTheProgramsRecordingsAreTouched_data()
    {
        QTest::addColumn<QString>("kind"); // what is made at the named path (see makeNamed)
        QTest::addColumn<QString>("format"); // the entry's container
        // How the entry is written: "owner", "no owner", "unfinished", "no time", or "named after"
        // the file was there.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("outcome"); // "untouched", "removed", "made whole"
        const auto row = [](const char *tag, const char *kind, const char *format, const char *entry,
                             const char *outcome) { QTest::newRow(tag) << kind << format << entry << outcome; };
        // Files a damaged or stale list may name, made after the naming: only what they hold
        // tells they are not recordings.
        row("subtitles named mp4", "subtitles", "mp4", "owner", "untouched");
        row("subtitles, no format", "subtitles", "", "no owner", "untouched");
        row("picture named mp4", "picture", "mp4", "owner", "untouched");
        row("mp4 named mkv", "killed mp4", "mkv", "owner", "untouched");
        row("mp4 named mkv, unfinished", "killed mp4", "mkv", "unfinished", "untouched");
        row("tagged ogg", "tagged ogg", "ogg", "no owner", "untouched");
        row("mp4 with chapters", "mp4 with chapters", "mp4", "owner", "untouched");
        row("link to a killed mp4", "link to killed mp4", "mp4", "owner", "untouched");
        row("link to a header alone", "link to header", "webm", "no owner", "untouched");
        row("another .regular beside text", "user's .regular beside text", "mp4", "owner", "untouched");
        row("text", "text", "mp4", "owner", "untouched");
        row("folder", "folder", "mp4", "owner", "untouched");
        row("missing", "missing", "mp4", "owner", "untouched");
        // Files that were there before the naming, or named without its time: such an entry says
        // nothing of who made them.
        row("killed mp4 there before", "killed mp4", "mp4", "named after", "untouched");
        row("header there before", "header", "webm", "named after", "untouched");
        row("killed mp4 named without time", "killed mp4", "mp4", "no time", "untouched");
        // What a killed run of the program leaves.
        row("killed mp4", "killed mp4", "mp4", "owner", "made whole");
        row("killed mp4, no owner", "killed mp4", "mp4", "no owner", "made whole");
        row("killed mp4, unfinished", "killed mp4", "mp4", "unfinished", "made whole");
        row("another .regular beside killed mp4", "user's .regular beside killed mp4", "mp4", "owner", "made whole");
        row("own copy beside killed mp4", "own copy beside killed mp4", "mp4", "owner", "made whole");
        row("header alone", "header", "webm", "owner", "removed");
    }

    // A pending list names a file at the next start: only the program's own recording is made
    // whole and listed, or removed when it is its container's header alone, and only its own
    // half-made copy goes with it. Anything else, and every file beside it, stays to the byte (a
    // link stays the same link), out of the library, with a line in the log that names it.
    void onlyTheProgramsRecordingsAreTouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(QString, entry);
        QFETCH(QString, outcome);
        const QString folder = m_dir.filePath(QStringLiteral("rows/%1").arg(QTest::currentDataTag()));
        const QString outside = m_dir.filePath(QStringLiteral("outside/%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        const QString library = folder + QStringLiteral(".xml");
        const qint64 named = QDateTime::currentMSecsSinceEpoch();
        const QString file = makeNamed(kind, folder, outside);
        QVERIFY2(!file.isEmpty(), "the row's file could not be made");
        // Named a while after the file was there.
        const qint64 namedAt
            = entry == QLatin1String("named after") ? QFileInfo(file).birthTime().toMSecsSinceEpoch() + 5000 : named;
        QVERIFY(nameInList(file, format, entry, namedAt));
        const QMap<QString, QByteArray> before = everythingIn({ folder, outside });
        const QString ownCopy = ownCopyOf(file);
        const qint64 logged = testsupport::readFile(m_dir.filePath("log.txt")).size();

        const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
        QCOMPARE(left.size(), 1);
        QVERIFY(pendingrecordings::recover(library, left).isEmpty());
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("0"));
        const QString log = QString::fromUtf8(testsupport::readFile(m_dir.filePath("log.txt")).mid(logged));
        QMap<QString, QByteArray> after = everythingIn({ folder, outside });
        QMap<QString, QByteArray> others = before;
        if (outcome == QLatin1String("untouched")) {
            QCOMPARE(after.keys(), before.keys());
            for (const QString &path : before.keys())
                QVERIFY2(after.value(path) == before.value(path), qPrintable(path + " changed"));
            QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("0"));
            if (kind != QLatin1String("missing"))
                QVERIFY2(log.contains(file) && log.contains(QLatin1String("stays")), qPrintable(log));
            return;
        }
        others.remove(file);
        others.remove(ownCopy);
        after.remove(file);
        QCOMPARE(after.keys(), others.keys());
        for (const QString &path : others.keys())
            QVERIFY2(after.value(path) == others.value(path), qPrintable(path + " changed"));
        if (outcome == QLatin1String("removed")) {
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY2(
                log.contains(QStringLiteral("Removed %1: the last run ended before any media reached it").arg(file)),
                qPrintable(log));
            return;
        }
        QVERIFY2(libraryEntriesFor(library, file) == QLatin1String("1"), qPrintable(log));
        QVERIFY(testsupport::readFile(file) != before.value(file));
        const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
        QVERIFY2(qAbs(lengths.ffprobe - 2) <= 0.2, qPrintable(lengths.text()));
    }

    // A recording whose run left no note of its length (the local disk refused its journal from
    // the start) lost its end only when its file shows it: one that ends as its stop leaves it (the
    // exit wrote all of it) is told nothing; one cut short, or never closed, an end of unknown length.
    void endOfUnknownLengthIsToldOnlyForAFileCutShort_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("codecs");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("told");
        const QStringList fragments { "-c:v", "libx264", "-c:a", "aac", "-movflags",
            "empty_moov+delay_moov+default_base_moof+frag_keyframe", "-frag_duration", "1000000" };
        const QStringList neverClosed { "-c:v", "libx264", "-c:a", "aac", "-movflags",
            "empty_moov+delay_moov+default_base_moof+frag_keyframe+skip_trailer", "-frag_duration", "1000000" };
        const QStringList regular { "-c:v", "libx264", "-c:a", "aac" };
        QTest::newRow("fragmented mp4 closed by its stop") << "mp4" << fragments << false << false;
        QTest::newRow("regular mp4") << "mp4" << regular << false << false;
        QTest::newRow("mkv closed by its stop") << "mkv" << regular << false << false;
        QTest::newRow("fragmented mp4 never closed") << "mp4" << neverClosed << false << true;
        QTest::newRow("fragmented mp4 cut short") << "mp4" << fragments << true << true;
        QTest::newRow("mkv cut short") << "mkv" << regular << true << true;
    }

    void endOfUnknownLengthIsToldOnlyForAFileCutShort()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, codecs);
        QFETCH(bool, cut);
        QFETCH(bool, told);
        const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "_");
        const QString file = m_dir.filePath(QStringLiteral("REC_unnoted_%1.%2").arg(tag, suffix));
        const QString library = m_dir.filePath(QStringLiteral("library-unnoted-%1.xml").arg(tag));
        QVERIFY(inEndedCopy([&] { pendingrecordings::add(file, QStringLiteral("Video"), suffix); }));
        QVERIFY(runFfmpeg(
            QStringList { "-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-f", "lavfi", "-i", "sine", "-t", "3" }
            + codecs + QStringList { file }));
        // Killed at four fifths of its bytes.
        if (cut)
            QVERIFY(QFile::resize(file, QFileInfo(file).size() * 4 / 5));
        const QList<pendingrecordings::Named> left = pendingrecordings::claimLeft();
        QCOMPARE(left.size(), 1);
        QList<pendingrecordings::LostEnd> lost;
        QVERIFY(pendingrecordings::recover(library, left, nullptr, &lost).isEmpty());
        QCOMPARE(libraryEntriesFor(library, file), QStringLiteral("1"));
        QCOMPARE(lost.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(lost.front().path, file);
            QVERIFY(lost.front().kind == pendingrecordings::LostEnd::Kind::LengthUnknown);
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_LeftRecordings)
#include "tst_LeftRecordings.moc"
