// What a recording keeps on the local disk for its file (its journal) after the process ended: how
// long the recording had run, noted so that a kill's loss is told in full in every container; what
// a folder that failed (its share gone) did not take, kept for its return and written in whole
// then; and never written anywhere but into the very file it was made for.
#include "EngineTestSupport.h"
#include "common/MirroredShare.h"
#include "common/SftpShare.h"
#include "common/SmallDisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// The recorder_child of tests/engine/recorder_child.cpp, its journals in a data folder of the
// test's, read as it reports.
class RecordingChild {
public:
    RecordingChild(const QString &dataFolder, const QStringList &arguments, const QString &hold = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VIDORRA_ENGINE_DATA_DIR", dataFolder);
        if (!hold.isEmpty())
            environment.insert("VIDORRA_HOLD_WRITES", hold);
        m_child.setProcessEnvironment(environment);
        m_child.start(testsupport::testBinary("recorder_child"), arguments);
    }
    ~RecordingChild()
    {
        m_child.kill();
        m_child.waitForFinished(10000);
    }

    // Reads its reports until done says so; false when it stopped reporting first.
    bool readUntil(const std::function<bool()> &done)
    {
        while (!done()) {
            if (!m_child.canReadLine() && !m_child.waitForReadyRead(20000 * slowness()))
                return false;
            while (m_child.canReadLine()) {
                const QList<QByteArray> words = m_child.readLine().trimmed().split(' ');
                if (words.first() == "recorded") {
                    recorded = words.value(1).toLongLong();
                    m_sinceRecorded.start();
                } else if (words.first() == "pending") {
                    kept = words.value(2).toLongLong();
                } else if (words.first() == "waits") {
                    refused = refused || words.value(3) == "1";
                }
            }
        }
        return true;
    }
    // Killed (SIGKILL): how long the recording had run at least by then (microseconds).
    int64_t kill()
    {
        const int64_t ran = recorded + m_sinceRecorded.nsecsElapsed() / 1000;
        m_child.kill();
        m_child.waitForFinished(10000);
        return ran;
    }
    QProcess &process() { return m_child; }

    int64_t recorded = 0; // by its last report
    int64_t kept = 0; // bytes on the local disk by its last report of what waits
    bool refused = false; // the local disk refused the journal, by some report

private:
    QProcess m_child;
    QElapsedTimer m_sinceRecorded;
};

// The journals in the data folder, by their kind (".journal" to be written in, ".kept" set aside).
QStringList journalsIn(const QString &dataFolder, const QString &suffix)
{
    return QDir(dataFolder + "/PendingWrites").entryList({ "*" + suffix }, QDir::Files);
}

// A recording's journal held from the moment its file holds its header (or heldFrom bytes): the writes wait, and
// the process is killed 3 s later, as a share that stops answering leaves it. The journal then holds records.
bool journalWithRecords(const QString &dataFolder, const QString &path, const QString &hold, qint64 heldFrom = 1)
{
    RecordingChild child(dataFolder, { path, "mp4", "0x1C", "0x15002", "320", "240", "60" }, hold);
    int64_t heldAt = -1;
    const bool ran = child.readUntil([&] {
        // Once the file is made: a hold before would keep it from being made at all.
        if (heldAt < 0 && QFileInfo(path).size() >= heldFrom) {
            QFile(hold).open(QIODevice::WriteOnly);
            heldAt = child.recorded;
        }
        return heldAt >= 0 && child.recorded >= heldAt + 3000000;
    });
    child.kill();
    QFile::remove(hold);
    return ran && QFileInfo(path).isFile() && journalsIn(dataFolder, ".journal").size() == 1
        && QFileInfo(dataFolder + "/PendingWrites/" + journalsIn(dataFolder, ".journal").first()).size() > 4096;
}

// A share on a slow network (the mirror) in a folder of the test's own, whose writes lag far
// behind a recording's.
struct SlowShare {
    static constexpr qint64 kBytesPerSecond = 8 * 1024;
    QTemporaryDir shares;
    const QString source = shares.filePath("source");
    const QString mountPoint = shares.filePath("share");
    testsupport::MirroredShare share;
};

// The MP4 recording at path, its journal written in, is made whole and plays as long as noted
// (microseconds), short of what a kill takes: the second the muxer holds, and what waited less
// than a second for the journal.
void madeWholeAsNoted(const QString &path, int64_t noted)
{
    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), "mp4", &duration), NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    qInfo("%.2f s in the file made whole, %.2f s noted", file.played, noted / 1e6);
    QVERIFY2(file.played >= noted / 1e6 - 2.5, qPrintable(QString::number(file.played)));
}

} // namespace

class tst_EngineJournal : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { nxc_engine_set_data_dir(""); }
    void killTellsHowLongTheRecordingRan_data();
    void killTellsHowLongTheRecordingRan();
    void refusedJournalLeavesNoFigure();
    void killWhileTheJournalIsRefusedTellsAllItTook();
    void failedFolderKeepsWhatItDidNotTake();
    void keptWritesGoOnlyIntoTheirFile_data();
    void keptWritesGoOnlyIntoTheirFile();
    void keptWritesWaitForTheirShare_data();
    void keptWritesWaitForTheirShare();
    void keptAsideGoesBackWhenItsFileReturns();
    void failedFolderKeepsWhatTheRefusedJournalHolds();

private:
    QTemporaryDir m_dir;
};

void tst_EngineJournal::killTellsHowLongTheRecordingRan_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::newRow("mp4") << "mp4"
                         << "mp4"
                         << "0x1C"
                         << "0x15002";
    QTest::newRow("mov") << "mov"
                         << "mov"
                         << "0x1C"
                         << "0x15002";
    QTest::newRow("mkv") << "mkv"
                         << "mkv"
                         << "0x1C"
                         << "0x15002";
    QTest::newRow("webm") << "webm"
                          << "webm"
                          << "0xA9"
                          << "0x1503C";
    QTest::newRow("avi") << "avi"
                         << "avi"
                         << "0x1C"
                         << "0x15001";
    QTest::newRow("m4a") << "ipod"
                         << "m4a"
                         << "-1"
                         << "0x15002";
    QTest::newRow("ogg") << "ogg"
                         << "ogg"
                         << "-1"
                         << "0x15005";
    QTest::newRow("wav") << "wav"
                         << "wav"
                         << "-1"
                         << "0x10000";
    QTest::newRow("mp3") << "mp3"
                         << "mp3"
                         << "-1"
                         << "0x15001";
}

// Killed (SIGKILL) 4 s into a recording on a fast disk: the next start learns how long the
// recording had run, by the pictures and sound taken in, within 0.2 s before the kill; the loss it
// tells against what the file holds made whole is then never below the real one by more than that,
// whatever the container holds back in memory, for the stream that lost most. A recording stopped
// and closed notes that it lost nothing.
void tst_EngineJournal::killTellsHowLongTheRecordingRan()
{
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QTemporaryDir data;
    const QString path = m_dir.filePath("ran." + suffix);
    int64_t ran = 0;
    {
        RecordingChild child(data.path(), { path, format, video, audio, "320", "240", "60" });
        QVERIFY2(child.readUntil([&] { return child.recorded >= 4000000; }), "the recording child stopped");
        ran = child.kill();
    }
    nxc_engine_set_data_dir(data.path().toUtf8().constData());
    int64_t noted = -1;
    QVERIFY(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted) >= 0);
    int64_t duration = 0;
    int64_t kept = 0;
    const int outcome
        = nxc_recorder_recover_file_streams(path.toUtf8().constData(), format.toUtf8().constData(), &duration, &kept);
    QVERIFY2(outcome == NXC_LEFT_MADE_WHOLE || outcome == NXC_LEFT_KEPT_AS_IS, qPrintable(QString::number(outcome)));
    const Inspection file = inspect(path);
    const QString figures = QString("ran %1 s, noted %2 s; every stream of the file holds %3 s (ffprobe %4 s, the "
                                    "longest %5 s): told %6 s of %7 s lost")
                                .arg(ran / 1e6)
                                .arg(noted / 1e6)
                                .arg(kept / 1e6)
                                .arg(file.everyStream)
                                .arg(file.played)
                                .arg((noted - kept) / 1e6)
                                .arg(ran / 1e6 - file.everyStream);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(noted >= ran - 200000 && noted <= ran + 300000, qPrintable(figures));
    // The loss told is that of the stream that lost most (an MP4's sound ends before its picture).
    QVERIFY2((noted - kept) / 1e6 >= ran / 1e6 - file.everyStream - 0.2, qPrintable(figures));

    // Stopped, the file holds all there is: nothing to tell.
    const QString stopped = m_dir.filePath("stopped." + suffix);
    RecordingChild child(data.path(), { stopped, format, video, audio, "320", "240", "1" });
    QVERIFY(child.process().waitForFinished(30000 * slowness()));
    QCOMPARE(nxc_recorder_replay_kept_writes(stopped.toUtf8().constData(), &noted), 0);
    QCOMPARE(noted, int64_t(0));
    QCOMPARE(journalsIn(data.path(), ".journal"), QStringList());
}

// The local disk refuses the journal (the data folder is a file): nothing notes how long the
// recording ran, and the next start learns that it does not know, rather than a length of 0.
void tst_EngineJournal::refusedJournalLeavesNoFigure()
{
    QTemporaryDir data;
    const QString notAFolder = data.filePath("file");
    QVERIFY(testsupport::writeFile(notAFolder, "not a folder"));
    const QString path = m_dir.filePath("unnoted.mkv");
    {
        RecordingChild child(notAFolder, { path, "mkv", "0x1C", "0x15002", "320", "240", "60" });
        QVERIFY2(child.readUntil([&] { return child.recorded >= 2000000; }), "the recording child stopped");
        child.kill();
    }
    nxc_engine_set_data_dir(notAFolder.toUtf8().constData());
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), 0);
    QCOMPARE(noted, int64_t(-1));
}

// A heavy recording onto a share that takes 1 MB a second, its journal on a local disk with 1 MB
// left, which refuses it within seconds; killed 9 s in. The next start learns how long it ran, and
// tells a loss no smaller than that of the stream that lost most; the kill took no more than three
// seconds of any stream (the pictures give way to repeats while the file lags, rather than wait
// to be written late), and no damaged packet stays.
void tst_EngineJournal::killWhileTheJournalIsRefusedTellsAllItTook()
{
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(m_dir.filePath("refused-source"), m_dir.filePath("refused-share"), 1000000, &why))
        QSKIP(qPrintable(why));
    QTemporaryDir data;
    testsupport::SmallDisk disk(data.filePath("small"), 16 << 20, 1 << 20);
    if (!disk.mounted())
        QSKIP("a small disk cannot be mounted here (it needs root)");
    const QString path = m_dir.filePath("refused-share/refused.mp4");
    int64_t ran = 0;
    {
        RecordingChild child(
            data.filePath("small"), { path, "mp4", "0x1C", "0x15002", "640", "480", "60", "", "noise" });
        QVERIFY2(
            child.readUntil([&] { return child.refused && child.recorded >= 9000000; }), "the recording child stopped");
        ran = child.kill();
    }
    nxc_engine_set_data_dir(data.filePath("small").toUtf8().constData());
    int64_t noted = -1;
    QVERIFY(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted) >= 0);
    int64_t duration = 0;
    int64_t kept = 0;
    QCOMPARE(
        nxc_recorder_recover_file_streams(path.toUtf8().constData(), "mp4", &duration, &kept), NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    const QString figures = QString("ran %1 s, noted %2 s; every stream of the file holds %3 s (ffprobe %4 s, the "
                                    "longest %5 s): told %6 s lost")
                                .arg(ran / 1e6)
                                .arg(noted / 1e6)
                                .arg(kept / 1e6)
                                .arg(file.everyStream)
                                .arg(file.played)
                                .arg((noted - kept) / 1e6);
    qInfo("%s", qPrintable(figures));
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(noted >= ran - 200000, qPrintable(figures));
    QVERIFY2((noted - kept) / 1e6 >= ran / 1e6 - file.everyStream - 0.2, qPrintable(figures));
    QVERIFY2(file.everyStream >= ran / 1e6 - 3.0, qPrintable(figures));
}

// The recording's folder is a share that takes 8 KB a second; 3 s in, once some of what waits is
// on the local disk, its server goes (the mirror's daemon is killed): every write fails. The
// recording stops, and its journal stays with all the share did not take, what waited in memory
// too. Once the share is back, the next start writes it into the file, which is then made whole
// with all that was recorded up to the failure, short of what the muxer itself still held.
void tst_EngineJournal::failedFolderKeepsWhatItDidNotTake()
{
    QTemporaryDir shares;
    const QString source = shares.filePath("source");
    const QString mountPoint = shares.filePath("share");
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(source, mountPoint, 8 * 1024, &why))
        QSKIP(qPrintable(why));
    QTemporaryDir data;
    const QString path = mountPoint + "/gone.mkv";
    int64_t failedAt = 0;
    {
        RecordingChild child(data.path(), { path, "mkv", "0x1C", "0x15002", "320", "240", "6" });
        QVERIFY2(child.readUntil([&] { return child.recorded >= 3000000 && child.kept > 0; }),
            "the recording child stopped");
        failedAt = child.recorded;
        ::kill(share.daemon(), SIGKILL);
        QVERIFY(child.process().waitForFinished(30000 * slowness()));
    }
    const QStringList journals = journalsIn(data.path(), ".journal");
    QCOMPARE(journals.size(), 1);
    const qint64 journalBytes = QFileInfo(data.path() + "/PendingWrites/" + journals.first()).size();
    QVERIFY2(journalBytes > 16 * 1024, qPrintable(QString::number(journalBytes)));

    // The share back, at full speed.
    QProcess::execute("fusermount3", { "-u", "-z", mountPoint });
    QVERIFY(share.mount(source, mountPoint, 0, &why));
    nxc_engine_set_data_dir(data.path().toUtf8().constData());
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), 1);
    QCOMPARE(journalsIn(data.path(), ".journal"), QStringList());
    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), "mkv", &duration), NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    const QString figures = QString("%1 s in the file (%2 s made whole) of %3 s recorded when the share went, "
                                    "%4 bytes were kept")
                                .arg(file.played)
                                .arg(duration / 1e6)
                                .arg(failedAt / 1e6)
                                .arg(journalBytes);
    qInfo("%s", qPrintable(figures));
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(file.played >= failedAt / 1e6 - 1.5, qPrintable(figures));
}

void tst_EngineJournal::keptWritesGoOnlyIntoTheirFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("replay");
    QTest::newRow("deleted") << "deleted" << NXC_KEPT_ASIDE;
    QTest::newRow("moved") << "moved" << NXC_KEPT_ASIDE;
    QTest::newRow("a link in its place") << "link" << NXC_KEPT_ASIDE;
    QTest::newRow("another file in its place") << "replaced" << NXC_KEPT_ASIDE;
    QTest::newRow("other bytes in the same file") << "rewritten" << NXC_KEPT_ASIDE;
    QTest::newRow("its bytes under another inode") << "renumbered" << 1;
    QTest::newRow("its folder gone") << "folder gone" << NXC_KEPT_WAITS;
    QTest::newRow("as it was") << "none" << 1;
}

// A killed recording left a journal for its file. Before the next start the file is deleted, moved
// away, or another file or a link to another file takes its place, or another's bytes are written
// over it, or its whole folder is gone (a share not mounted again), or it is copied to another
// inode. The journal is written into no file but the recording's, known by its bytes: none is
// made, none is written through the link or over the other file, and the journal is set aside
// (".kept"), not removed, or stays as it is for the folder's return; the recording's bytes under
// another inode take it.
void tst_EngineJournal::keptWritesGoOnlyIntoTheirFile()
{
    QFETCH(QString, change);
    QFETCH(int, replay);
    QTemporaryDir data;
    const QString folder = m_dir.filePath("only-" + QString(change).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/recording.mp4";
    QVERIFY(journalWithRecords(data.path(), path, data.filePath("hold")));
    const QByteArray left = testsupport::readFile(path);

    const QString elsewhere = m_dir.filePath("elsewhere-" + QString(change).replace(' ', '-') + ".mp4");
    const QByteArray someoneElses("the user's own file, not a recording");
    if (change == "deleted") {
        QVERIFY(QFile::remove(path));
    } else if (change == "moved") {
        QVERIFY(QFile::rename(path, elsewhere));
    } else if (change == "link") {
        QVERIFY(testsupport::writeFile(elsewhere, someoneElses));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(elsewhere, path));
    } else if (change == "replaced") {
        // Made beside it and renamed over it: another inode, whatever the file system reuses.
        QVERIFY(testsupport::writeFile(path + ".new", someoneElses));
        QVERIFY(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
    } else if (change == "folder gone") {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (change == "rewritten") {
        // Its inode and birth time, another's bytes.
        QFile same(path);
        QVERIFY(same.open(QIODevice::ReadWrite) && same.write(QByteArray(left.size(), 'z')) == left.size());
    } else if (change == "renumbered") {
        // Copied beside it and renamed over it: its very bytes under another inode, as a share
        // mounted again numbers its files.
        QVERIFY(QFile::copy(path, path + ".new"));
        QVERIFY(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()) == 0);
    }

    nxc_engine_set_data_dir(data.path().toUtf8().constData());
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), replay);
    QVERIFY2(noted >= 2000000, qPrintable(QString::number(noted)));
    if (change == "deleted" || change == "moved")
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    if (change == "moved")
        QCOMPARE(testsupport::readFile(elsewhere), left);
    if (change == "link") {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(testsupport::readFile(elsewhere), someoneElses);
    }
    if (change == "replaced")
        QCOMPARE(testsupport::readFile(path), someoneElses);
    if (change == "rewritten")
        QCOMPARE(testsupport::readFile(path), QByteArray(left.size(), 'z'));
    if (change == "folder gone")
        QVERIFY(!QFileInfo::exists(folder));
    if (replay == NXC_KEPT_ASIDE) {
        QCOMPARE(journalsIn(data.path(), ".journal"), QStringList());
        QCOMPARE(journalsIn(data.path(), ".kept").size(), 1);
        QVERIFY(QFileInfo(data.path() + "/PendingWrites/" + journalsIn(data.path(), ".kept").first()).size() > 4096);
        // Set aside, it is looked at again, and stays aside while the file there is not the recording's.
        QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), NXC_KEPT_STILL_ASIDE);
        QCOMPARE(journalsIn(data.path(), ".kept").size(), 1);
    } else if (replay == NXC_KEPT_WAITS) {
        QCOMPARE(journalsIn(data.path(), ".journal").size(), 1);
        QCOMPARE(journalsIn(data.path(), ".kept"), QStringList());
    } else {
        QCOMPARE(journalsIn(data.path(), ".journal"), QStringList());
        QVERIFY(testsupport::readFile(path).size() > left.size());
    }
}

void tst_EngineJournal::keptWritesWaitForTheirShare_data()
{
    QTest::addColumn<bool>("sftp");
    QTest::newRow("the mirror") << false;
    QTest::newRow("sshfs") << true;
}

// A killed recording left a journal for its file at the root of a share. Before the next start the
// share is not mounted, its mount point left as an empty folder (an fstab mount's): the file is not
// taken for one deleted, its journal waits, and nothing is made in the mount point. Once the share
// is mounted again, the next start writes the journal in, though sshfs numbers the file afresh, and
// the file is made whole.
void tst_EngineJournal::keptWritesWaitForTheirShare()
{
    QFETCH(bool, sftp);
    QTemporaryDir shares;
    const QString source = shares.filePath("source");
    const QString mountPoint = shares.filePath("share");
    testsupport::MirroredShare mirror;
    testsupport::SftpShare sftpShare;
    QString why;
    const auto mount
        = [&] { return sftp ? sftpShare.mount(source, mountPoint, &why) : mirror.mount(source, mountPoint, 0, &why); };
    if (!mount())
        QSKIP(qPrintable(why));
    QTemporaryDir data;
    const QString path = mountPoint + "/recording.mp4";
    QVERIFY(journalWithRecords(data.path(), path, data.filePath("hold")));
    const qint64 left = QFileInfo(path).size();
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    sftp ? sftpShare.unmount() : mirror.unmount();
    QVERIFY(QDir(mountPoint).exists() && QDir(mountPoint).isEmpty());

    nxc_engine_set_data_dir(data.path().toUtf8().constData());
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), NXC_KEPT_WAITS);
    QCOMPARE(journalsIn(data.path(), ".journal").size(), 1);
    QCOMPARE(journalsIn(data.path(), ".kept"), QStringList());
    QVERIFY(QDir(mountPoint).isEmpty());

    QVERIFY2(mount(), qPrintable(why));
    // Another file looked at first, as a file manager does: sshfs numbers the recording after it.
    QVERIFY(testsupport::writeFile(source + "/other.mp4", "another file"));
    QVERIFY(QFileInfo(mountPoint + "/other.mp4").isFile());
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    qInfo("inode %llu before the share went, %llu once it is back", static_cast<unsigned long long>(before.st_ino),
        static_cast<unsigned long long>(after.st_ino));
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), 1);
    QCOMPARE(journalsIn(data.path(), ".journal"), QStringList());
    QCOMPARE(journalsIn(data.path(), ".kept"), QStringList());
    QVERIFY(QFileInfo(path).size() > left);
    madeWholeAsNoted(path, noted);
}

// A killed recording left a journal for its file, which the user moved away before the next start:
// the journal is set aside, and told so once; a later start while the file is away leaves it aside
// and tells nothing new. Once the file is back (copied back: another inode, its bytes), the next
// start writes the journal in and the file is made whole.
void tst_EngineJournal::keptAsideGoesBackWhenItsFileReturns()
{
    QTemporaryDir data;
    const QString folder = m_dir.filePath("back");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/recording.mp4";
    QVERIFY(journalWithRecords(data.path(), path, data.filePath("hold")));
    const QString away = m_dir.filePath("away.mp4");
    QVERIFY(QFile::rename(path, away));
    nxc_engine_set_data_dir(data.path().toUtf8().constData());
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), NXC_KEPT_ASIDE);
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), NXC_KEPT_STILL_ASIDE);
    QCOMPARE(journalsIn(data.path(), ".kept").size(), 1);
    QVERIFY(!QFileInfo::exists(path));

    QVERIFY(QFile::copy(away, path));
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), 1);
    QCOMPARE(journalsIn(data.path(), ".kept"), QStringList());
    QCOMPARE(journalsIn(data.path(), ".journal"), QStringList());
    QVERIFY(QFileInfo(path).size() > QFileInfo(away).size());
    madeWholeAsNoted(path, noted);
}

// The recording's folder is a share that takes 8 KB a second, and the local disk of its journal has
// 96 KB of room: the journal takes what waits until the disk is full, then what waits stays in
// memory. Then the share's server goes. The records the journal holds stay, for the share's
// return: the next start writes them in, and the file made whole holds the recording up to where
// the local disk refused more.
void tst_EngineJournal::failedFolderKeepsWhatTheRefusedJournalHolds()
{
    SlowShare slow;
    QString why;
    if (!slow.share.mount(slow.source, slow.mountPoint, SlowShare::kBytesPerSecond, &why))
        QSKIP(qPrintable(why));
    QTemporaryDir dataParent;
    const QString data = dataParent.filePath("data");
    testsupport::SmallDisk small(data, 1 << 20, 96 << 10);
    if (!small.mounted())
        QSKIP("a small disk of the test's own needs root");
    const QString path = slow.mountPoint + "/refused.mkv";
    int64_t refusedAt = 0;
    {
        RecordingChild child(data, { path, "mkv", "0x1C", "0x15002", "320", "240", "10" });
        QVERIFY2(child.readUntil([&] { return child.refused; }), "the recording child stopped");
        refusedAt = child.recorded;
        ::kill(slow.share.daemon(), SIGKILL);
        QVERIFY(child.process().waitForFinished(30000 * slowness()));
    }
    const QStringList journals = journalsIn(data, ".journal");
    QCOMPARE(journals.size(), 1);
    const qint64 journalBytes = QFileInfo(data + "/PendingWrites/" + journals.first()).size();
    QVERIFY2(journalBytes > 64 * 1024, qPrintable(QString::number(journalBytes)));

    QProcess::execute("fusermount3", { "-u", "-z", slow.mountPoint });
    QVERIFY(slow.share.mount(slow.source, slow.mountPoint, 0, &why));
    nxc_engine_set_data_dir(data.toUtf8().constData());
    const double before = inspect(path).played;
    int64_t noted = 0;
    QCOMPARE(nxc_recorder_replay_kept_writes(path.toUtf8().constData(), &noted), 1);
    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), "mkv", &duration), NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    const QString figures = QString("%1 s in the file made whole (%2 s before), the journal refused at %3 s, "
                                    "%4 bytes kept")
                                .arg(file.played)
                                .arg(before)
                                .arg(refusedAt / 1e6)
                                .arg(journalBytes);
    qInfo("%s", qPrintable(figures));
    QCOMPARE(file.decodeErrors, QByteArray());
    // The journal holds what waited a second and more when the local disk refused it, the muxer
    // held the last cluster (a second): what the share had not taken before that is in the file.
    QVERIFY2(file.played >= before + 1.0 && file.played >= refusedAt / 1e6 - 3.0, qPrintable(figures));
}

QTEST_GUILESS_MAIN(tst_EngineJournal)
#include "tst_EngineJournal.moc"
