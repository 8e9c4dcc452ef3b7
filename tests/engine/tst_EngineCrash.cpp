// A recording killed with SIGKILL midway leaves a file that opens and plays up to near the kill;
// one killed as its stop begins keeps what was recorded, even when that is less than a fragment.
#include "EngineTestSupport.h"

#include <QTemporaryDir>

using namespace enginetest;

namespace {
// A sanitized child records several times slower: its reports come that much further apart.
int slowness()
{
    return qMax(1, qEnvironmentVariableIntValue("VIDORRA_TEST_TIMEOUT_SCALE"));
}
} // namespace

class tst_EngineCrash : public QObject {
    Q_OBJECT

private slots:
    void killedRecordingStaysPlayable_data();
    void killedRecordingStaysPlayable();
    void killedAsTheStopBeginsKeepsTheMedia_data();
    void killedAsTheStopBeginsKeepsTheMedia();

private:
    QTemporaryDir m_dir;
};

void tst_EngineCrash::killedRecordingStaysPlayable_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("screen");
    QTest::newRow("mp4") << "mp4"
                         << "moving";
    QTest::newRow("mkv") << "matroska"
                         << "moving";
    // Repeats written as copies of the last frame, the encoder's frames renumbered after them.
    QTest::newRow("mp4, still screen") << "mp4"
                                       << "still";
    QTest::newRow("mkv, still screen") << "matroska"
                                       << "still";
}

void tst_EngineCrash::killedRecordingStaysPlayable()
{
    QFETCH(QString, format);
    QFETCH(QString, screen);
    const QString path = m_dir.filePath("killed-" + screen + "." + format);
    QProcess child;
    child.start(
        testsupport::testBinary("recorder_child"), { path, format, "0x1C", "0x15002", "320", "240", "30", screen });
    QVERIFY(child.waitForStarted());
    // The child reports its recorded time every tenth of a second; kill it past three seconds.
    int64_t recorded = 0;
    while (recorded < 3000000) {
        QVERIFY2(
            child.canReadLine() || child.waitForReadyRead(10000 * slowness()), "the recording child stopped reporting");
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("recorded "))
                recorded = line.mid(9).toLongLong();
        }
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const Inspection file = inspect(path);
    QVERIFY2(!file.probed.isEmpty(), "ffprobe does not open the killed recording");
    QCOMPARE(streamOf(file.probed, "video").value("codec_name").toString(), QString("h264"));
    QCOMPARE(streamOf(file.probed, "audio").value("codec_name").toString(), QString("aac"));
    // Up to about a second may be lost: the last fragment or cluster in progress.
    QVERIFY2(file.played >= recorded / 1e6 - 1.5, qPrintable(QString("%1 of %2").arg(file.played).arg(recorded)));
    QCOMPARE(file.decodeErrors, QByteArray());
}

void tst_EngineCrash::killedAsTheStopBeginsKeepsTheMedia_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("mp4") << "mp4";
    QTest::newRow("mkv") << "matroska";
}

void tst_EngineCrash::killedAsTheStopBeginsKeepsTheMedia()
{
    QFETCH(QString, format);
    const QString path = m_dir.filePath("stopped-" + format + "." + format);
    // Shorter than one fragment or cluster: before the stop, all of it is in the muxer's memory.
    QProcess child;
    child.start(testsupport::testBinary("recorder_child"),
        { path, format, "0x1C", "0x15002", "320", "240", "0.8", "hold-at-stop" });
    QVERIFY(child.waitForStarted());
    bool stopping = false;
    while (!stopping) {
        QVERIFY2(child.canReadLine() || child.waitForReadyRead(20000 * slowness()),
            "the recording child never reached its stop");
        while (child.canReadLine())
            stopping = stopping || child.readLine().trimmed() == "stopping";
    }
    child.kill();
    QVERIFY(child.waitForFinished());

    const Inspection file = inspect(path);
    QVERIFY2(!file.probed.isEmpty(), "ffprobe does not open the recording killed at its stop");
    QCOMPARE(streamOf(file.probed, "video").value("codec_name").toString(), QString("h264"));
    // The frames encoded by the stop are in the file: most of the 0.8 seconds.
    QVERIFY2(file.played >= 0.4, qPrintable(QString("%1 s in the file").arg(file.played)));
}

QTEST_GUILESS_MAIN(tst_EngineCrash)
#include "tst_EngineCrash.moc"
