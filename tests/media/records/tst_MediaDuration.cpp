// Duration texts and the duration helpers on real and unreadable files.
#include "common/TestSupport.h"
#include "media/records/MediaDuration.h"

#include <QTemporaryDir>

// Durations are microseconds as qint64 throughout. initTestCase() fills m_dir once, and the file
// rows name its contents by bare name, which readsDurationOfFiles() turns into a path there.
class tst_MediaDuration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsDurationText_data();
    void formatsDurationText();
    void readsDurationOfFiles_data();
    void readsDurationOfFiles();

private:
    QTemporaryDir m_dir;
};

void tst_MediaDuration::initTestCase()
{
    QVERIFY(m_dir.isValid());
    int code = -1;
    // At 48000 samples a second, 1.5 s is exactly 72000 samples, so the expected 1500000 needs no
    // tolerance.
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "1.5",
            m_dir.filePath("tone.wav") },
        &code);
    QCOMPARE(code, 0);
    QVERIFY(testsupport::writeFile(m_dir.filePath("notes.txt"), "not media\n"));
}

void tst_MediaDuration::formatsDurationText_data()
{
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("under a second") << qint64(999999) << "00:00:00";
    // 3723999999 is 3600 s + 120 s + 3 s and a rest of 999999 microseconds. The rest is dropped,
    // not rounded up to 01:02:04.
    QTest::newRow("1 h 2 min 3.999 s") << qint64(3723999999) << "01:02:03";
    QTest::newRow("59:59") << qint64(3599000000) << "00:59:59";
    // The cast comes first so that the whole product is computed in 64 bits: 90000000000 does not
    // fit a 32-bit int. Hours neither wrap at 24 nor stop at two digits.
    QTest::newRow("25 h") << qint64(25) * 3600 * 1000000 << "25:00:00";
    QTest::newRow("100 h") << qint64(100) * 3600 * 1000000 << "100:00:00";
}

void tst_MediaDuration::formatsDurationText()
{
    QFETCH(qint64, microseconds);
    QFETCH(QString, text);
    QCOMPARE(formatDurationText(microseconds), text);
}

void tst_MediaDuration::readsDurationOfFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.5 s wav") << "tone.wav" << qint64(1500000) << "00:00:01";
    // An unreadable file gives an empty text, unlike a real duration of zero, which formats as
    // 00:00:00.
    QTest::newRow("text file") << "notes.txt" << qint64(0) << QString();
    QTest::newRow("missing") << "absent.wav" << qint64(0) << QString();
}

void tst_MediaDuration::readsDurationOfFiles()
{
    QFETCH(QString, name);
    QFETCH(qint64, duration);
    QFETCH(QString, text);
    QCOMPARE(mediaDurationOfFile(m_dir.filePath(name)), duration);
    QCOMPARE(durationTextOfFile(m_dir.filePath(name)), text);
}

QTEST_GUILESS_MAIN(tst_MediaDuration)
#include "tst_MediaDuration.moc"
