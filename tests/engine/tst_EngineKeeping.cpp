// What waits for a slow folder while the local disk refuses the journal: a few seconds of the
// recording at most, whatever the folder's speed, and a bound for all files together; the journal
// is tried again and takes what waits once the disk has room; a kill then loses seconds at most;
// an exit writes what is in memory alone to its folder while that folder takes bytes, and says
// what it lost when the folder takes none.
#include "EngineTestSupport.h"
#include "common/MirroredShare.h"
#include "common/SmallDisk.h"

#include "engine/WriteBehind.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
}

using namespace enginetest;
using nxc::WriteBehind;

namespace {

// The writers' bound of what waits in memory alone: the oldest byte's age, and all files' bytes.
constexpr int64_t kHeldMs = 2000;
constexpr int64_t kCeilingBytes = int64_t(64) << 20;
// What a muxer hands over at once: the bound is passed by one such piece per file at most.
constexpr int64_t kPieceBytes = 64 * 1024;

// What waits in memory alone, for all files being written.
int64_t inMemoryAlone()
{
    int64_t bytes = 0;
    for (const WriteBehind::Progress &file : WriteBehind::allProgress())
        bytes += file.bytesLeft - file.bytesKept;
    return bytes;
}

// Hands a writer numbered pieces of kPieceBytes from a thread of its own, as a muxer does, a piece
// every interval (none: as fast as the writer takes them), until count pieces are handed.
class Feeder {
public:
    // hold: the file that holds the writes, let go before the feeder is waited for.
    Feeder(WriteBehind &writer, int count, std::chrono::milliseconds interval, QString hold)
        : m_hold(std::move(hold))
        , m_thread([this, &writer, count, interval] {
            std::vector<uint8_t> piece(kPieceBytes);
            const auto begin = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_until(begin + interval * i);
                std::fill(piece.begin(), piece.end(), uint8_t(i));
                avio_write(writer.context(), piece.data(), int(piece.size()));
                avio_flush(writer.context());
                ++m_handed;
            }
        })
    {
    }
    ~Feeder()
    {
        QFile::remove(m_hold);
        m_thread.join();
    }
    int handed() const { return m_handed; }

private:
    QString m_hold;
    std::atomic<int> m_handed { 0 };
    std::thread m_thread;
};

// Whether the file at path holds count pieces, each filled with its number.
bool holdsPieces(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != int64_t(count) * kPieceBytes)
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray piece = file.read(kPieceBytes);
        if (piece != QByteArray(int(kPieceBytes), char(uint8_t(i))))
            return false;
    }
    return true;
}

// The resident memory of a process, in MB.
double residentMb(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

class tst_EngineKeeping : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void memoryHoldsSecondsWhileTheJournalIsRefused_data();
    void memoryHoldsSecondsWhileTheJournalIsRefused();
    void allFilesTogetherStayUnderOneBound();
    void killLosesSecondsWhileTheJournalIsRefused();
    void exitWritesWhatTheLocalDiskRefused_data();
    void exitWritesWhatTheLocalDiskRefused();

private:
    // Starts the recording child on path with the journal's folder refused (the data folder is a
    // file), with extra arguments; the child records seconds.
    bool startChild(QProcess &child, const QString &path, double seconds, const QStringList &extra,
        const QProcessEnvironment &environment);

    QTemporaryDir m_dir;
    QString m_hold; // while this file is there, no write reaches a file
};

void tst_EngineKeeping::init()
{
    m_hold = m_dir.filePath("hold");
    qputenv("VIDORRA_HOLD_WRITES", m_hold.toLocal8Bit());
}

void tst_EngineKeeping::cleanup()
{
    QFile::remove(m_hold);
    qunsetenv("VIDORRA_HOLD_WRITES");
    nxc_engine_set_data_dir("");
}

void tst_EngineKeeping::memoryHoldsSecondsWhileTheJournalIsRefused_data()
{
    QTest::addColumn<bool>("fullDisk");
    // The data folder is a file: no journal can be made there, ever.
    QTest::newRow("the journal's folder is a file") << false;
    // The journal's disk is full, then has room again: the journal takes what waits from then on.
    QTest::newRow("the journal's disk is full, then has room") << true;
}

// The folder takes nothing while a writer is handed a piece every 20 ms: with the journal refused,
// what waits in memory is two seconds of pieces at most and the muxer waits past it, rather than
// hold all.
void tst_EngineKeeping::memoryHoldsSecondsWhileTheJournalIsRefused()
{
    QFETCH(bool, fullDisk);
    const QString data = m_dir.filePath(fullDisk ? "small" : "not-a-folder");
    std::unique_ptr<testsupport::SmallDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<testsupport::SmallDisk>(data, 32 << 20, 0);
        if (!disk->mounted())
            QSKIP("a small disk cannot be mounted here (it needs root)");
    } else {
        QVERIFY(QFile(data).open(QIODevice::WriteOnly));
    }
    nxc_engine_set_data_dir(data.toUtf8().constData());
    QVERIFY(QFile(m_hold).open(QIODevice::WriteOnly));
    const QString path = m_dir.filePath(QString("held-%1.bin").arg(fullDisk));
    constexpr int kPieces = 250; // five seconds of pieces
    {
        WriteBehind writer(path.toStdString(), nullptr);
        Feeder feeder(writer, kPieces, std::chrono::milliseconds(20), m_hold);
        QElapsedTimer fed;
        fed.start();
        bool refused = false;
        while (fed.elapsed() < 4000 * slowness()) {
            const std::vector<WriteBehind::Progress> files = WriteBehind::allProgress();
            QCOMPARE(int(files.size()), 1);
            refused = refused || files[0].journalRefused;
            QCOMPARE(files[0].bytesKept, int64_t(0));
            QTest::qWait(20);
        }
        QVERIFY(refused);
        // Two seconds of pieces, and a few for the moments the muxer takes to look again.
        const int handed = feeder.handed();
        QVERIFY2(handed <= int(kHeldMs / 20) + 10, qPrintable(QString("%1 pieces handed").arg(handed)));
        if (fullDisk) {
            // Room again: the journal is made, takes what waits, and the muxer goes on.
            QVERIFY(QFile::remove(data + "/.filler"));
            QTRY_VERIFY_WITH_TIMEOUT(!WriteBehind::allProgress().at(0).journalRefused, 5000 * slowness());
            QTRY_VERIFY_WITH_TIMEOUT(WriteBehind::allProgress().at(0).bytesKept > 0, 5000 * slowness());
            QTRY_VERIFY_WITH_TIMEOUT(feeder.handed() == kPieces, 10000 * slowness());
            QCOMPARE(QDir(data + "/PendingWrites").entryList(QDir::Files).size(), 1);
        }
        QFile::remove(m_hold);
        QTRY_VERIFY_WITH_TIMEOUT(feeder.handed() == kPieces, 20000 * slowness());
        QCOMPARE(writer.close(), 0);
    }
    QVERIFY(holdsPieces(path, kPieces));
    // The file closed whole leaves only its note of that, which goes once the recording is listed.
    nxc_recorder_forget_kept_writes(path.toUtf8().constData());
    if (fullDisk)
        QCOMPARE(QDir(data + "/PendingWrites").entryList(QDir::Files), QStringList());
}

// Four files whose folder takes nothing, each handed pieces as fast as it takes them, the journal
// refused: together they hold no more than one bound in memory; once the folder answers each file
// gets all it was handed.
void tst_EngineKeeping::allFilesTogetherStayUnderOneBound()
{
    const QString data = m_dir.filePath("not-a-folder-either");
    QVERIFY(QFile(data).open(QIODevice::WriteOnly));
    nxc_engine_set_data_dir(data.toUtf8().constData());
    QVERIFY(QFile(m_hold).open(QIODevice::WriteOnly));
    constexpr int kFiles = 4;
    constexpr int kPieces = 512; // 32 MiB each: half the bound
    std::vector<std::unique_ptr<WriteBehind>> writers;
    std::vector<std::unique_ptr<Feeder>> feeders;
    for (int i = 0; i < kFiles; ++i) {
        writers.push_back(
            std::make_unique<WriteBehind>(m_dir.filePath(QString("many-%1.bin").arg(i)).toStdString(), nullptr));
        feeders.push_back(std::make_unique<Feeder>(*writers.back(), kPieces, std::chrono::milliseconds(0), m_hold));
    }
    // Until the feeders have been held a while.
    QElapsedTimer held;
    held.start();
    int64_t most = 0;
    while (held.elapsed() < 1500 * slowness()) {
        most = std::max(most, inMemoryAlone());
        QTest::qWait(5);
    }
    int handed = 0;
    for (const auto &feeder : feeders)
        handed += feeder->handed();
    QVERIFY2(most <= kCeilingBytes + kFiles * kPieceBytes,
        qPrintable(QString("%1 MB in memory, %2 pieces handed").arg(most >> 20).arg(handed)));
    QVERIFY2(handed < kFiles * kPieces, qPrintable(QString("%1 pieces handed").arg(handed)));
    QFile::remove(m_hold);
    feeders.clear();
    for (int i = 0; i < kFiles; ++i) {
        QCOMPARE(writers[size_t(i)]->close(), 0);
        QVERIFY(holdsPieces(m_dir.filePath(QString("many-%1.bin").arg(i)), kPieces));
    }
}

bool tst_EngineKeeping::startChild(QProcess &child, const QString &path, double seconds, const QStringList &extra,
    const QProcessEnvironment &environment)
{
    child.setProcessEnvironment(environment);
    child.start(testsupport::testBinary("recorder_child"),
        QStringList { path, "mp4", "0x1C", "0x15002", "640", "480", QString::number(seconds) } + extra);
    return child.waitForStarted();
}

// A heavy recording onto a folder that takes 1 MB a second, the journal refused: what waits in
// memory is never more than two seconds of it, pictures are dropped and counted meanwhile, the
// memory stays flat; a kill then takes no more than three seconds from the file's end.
void tst_EngineKeeping::killLosesSecondsWhileTheJournalIsRefused()
{
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(m_dir.filePath("share-source"), m_dir.filePath("share"), 1000000, &why))
        QSKIP(qPrintable(why));
    const QString data = m_dir.filePath("refused-data");
    QVERIFY(QFile(data).open(QIODevice::WriteOnly));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VIDORRA_HOLD_WRITES");
    environment.insert("VIDORRA_ENGINE_DATA_DIR", data);
    const QString path = m_dir.filePath("share/killed.mp4");
    QProcess child;
    QVERIFY(startChild(child, path, 60, { "", "noise" }, environment));
    int64_t recorded = 0;
    int64_t dropped = 0;
    qint64 behindMost = 0;
    qint64 memoryMost = 0;
    double residentFirst = 0;
    double residentMost = 0;
    bool refused = false;
    while (recorded < 12000000) {
        QVERIFY2(child.canReadLine() || child.waitForReadyRead(20000 * slowness()), "the recording child stopped");
        while (child.canReadLine()) {
            const QList<QByteArray> line = child.readLine().trimmed().split(' ');
            if (line.at(0) == "recorded")
                recorded = line.at(1).toLongLong();
            if (line.at(0) == "dropped")
                dropped = line.at(1).toLongLong();
            if (line.at(0) == "waits" && line.size() == 4) {
                memoryMost = std::max(memoryMost, line.at(1).toLongLong());
                behindMost = std::max(behindMost, line.at(2).toLongLong());
                refused = refused || line.at(3) == "1";
            }
        }
        // The memory after the first seconds, when the encoders have all they hold, and later.
        const double resident = residentMb(child.processId());
        if (recorded > 4000000 && residentFirst == 0)
            residentFirst = resident;
        residentMost = std::max(residentMost, resident);
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    qInfo("%.1f s recorded, %lld pictures dropped; in memory alone at most %.1f MB, the oldest %lld ms; resident "
          "%.0f MB at 4 s, %.0f MB at most",
        recorded / 1e6, static_cast<long long>(dropped), memoryMost / 1048576.0, static_cast<long long>(behindMost),
        residentFirst, residentMost);
    QVERIFY(refused);
    // Two seconds, and the half second between the child's reports on a busy machine.
    QVERIFY2(behindMost <= kHeldMs + 500 * (1 + slowness()), qPrintable(QString("%1 ms").arg(behindMost)));
    QVERIFY(memoryMost <= kCeilingBytes);
    QVERIFY(dropped > 0);
    QVERIFY2(residentMost < residentFirst + 100,
        qPrintable(QString("%1 MB, %2 at 4 s").arg(residentMost).arg(residentFirst)));
    int64_t duration = 0;
    QCOMPARE(nxc_recorder_recover_file(path.toUtf8().constData(), "mp4", &duration), NXC_LEFT_MADE_WHOLE);
    const Inspection file = inspect(path);
    qInfo("%.2f s in the file after the kill, %.2f s in every stream", file.played, file.everyStream);
    QCOMPARE(file.decodeErrors, QByteArray());
    // Every stream: the pictures' end must not lag behind the sound's.
    QVERIFY2(file.everyStream >= recorded / 1e6 - 3.0,
        qPrintable(
            QString("%1 s in every stream of the file of %2 s recorded").arg(file.everyStream).arg(recorded / 1e6)));
}

void tst_EngineKeeping::exitWritesWhatTheLocalDiskRefused_data()
{
    QTest::addColumn<bool>("folderTakes");
    QTest::newRow("the folder takes bytes") << true;
    QTest::newRow("the folder takes nothing") << false;
}

// The exit with the journal refused, while the folder has not taken the recording's last seconds:
// nothing is said kept; what waits in memory alone goes to the folder before the process ends
// while the folder takes bytes, so the file has the whole recording; a folder that takes nothing
// is given up on after three seconds, and the loss told.
void tst_EngineKeeping::exitWritesWhatTheLocalDiskRefused()
{
    QFETCH(bool, folderTakes);
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(m_dir.filePath("exit-source"), m_dir.filePath("exit-share"), 1000000, &why))
        QSKIP(qPrintable(why));
    const QString data = m_dir.filePath("exit-data");
    QVERIFY(QFile(data).open(QIODevice::WriteOnly) || QFileInfo(data).isFile());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VIDORRA_ENGINE_DATA_DIR", data);
    environment.insert("VIDORRA_HOLD_WRITES", m_hold);
    const QString path = m_dir.filePath(QString("exit-share/exit-%1.mp4").arg(folderTakes));
    QProcess child;
    QVERIFY(startChild(child, path, 5, { "exit", "noise" }, environment));
    int64_t recorded = 0;
    QByteArray kept;
    QList<QByteArray> written;
    QElapsedTimer sinceKept;
    int64_t keptToWrittenMs = -1;
    while (written.isEmpty()) {
        QVERIFY2(child.canReadLine() || child.waitForReadyRead(60000 * slowness()), "the recording child stopped");
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("recorded "))
                recorded = line.mid(9).toLongLong();
            if (line.startsWith("kept ")) {
                kept = line;
                sinceKept.start();
            }
            if (line.startsWith("written ")) {
                written = line.split(' ');
                keptToWrittenMs = sinceKept.elapsed();
            }
        }
        // The folder takes nothing from the third second on; then, once the exit has found what
        // the local disk did not keep, it takes bytes again, or takes nothing to the end.
        if (recorded > 3000000 && kept.isEmpty() && !QFile::exists(m_hold))
            QVERIFY(QFile(m_hold).open(QIODevice::WriteOnly));
        if (!kept.isEmpty() && folderTakes)
            QFile::remove(m_hold);
    }
    QVERIFY(child.waitForFinished(10000 * slowness()));
    QFile::remove(m_hold);
    QCOMPARE(kept, QByteArray("kept 0"));
    QCOMPARE(written.size(), 3);
    if (!folderTakes) {
        QCOMPARE(written.at(1), QByteArray("0"));
        QVERIFY(written.at(2).toLongLong() > 0);
        // Given up on after the folder took nothing for three seconds.
        QVERIFY2(keptToWrittenMs >= 2900 && keptToWrittenMs < 3000 + 2000 * slowness(),
            qPrintable(QString("%1 ms").arg(keptToWrittenMs)));
        return;
    }
    QCOMPARE(written.at(1), QByteArray("1"));
    QCOMPARE(written.at(2), QByteArray("0"));
    // What the process left is the whole recording, in fragments that play as they are.
    const Inspection file = inspect(path);
    QCOMPARE(file.decodeErrors, QByteArray());
    QVERIFY2(file.played >= recorded / 1e6 - 0.5,
        qPrintable(QString("%1 s in the file of %2 s recorded").arg(file.played).arg(recorded / 1e6)));
}

QTEST_GUILESS_MAIN(tst_EngineKeeping)
#include "tst_EngineKeeping.moc"
