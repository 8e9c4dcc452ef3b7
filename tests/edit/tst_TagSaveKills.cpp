// Saves killed with SIGKILL at random moments, in every type the tag editor writes: the file is
// always whole with the old or the new tags and nothing is left beside it but, rarely, a whole copy
// killed between its link and its rename, which the next save removes; the named copies of a file
// system without unnamed files go with a later save once they are old enough.
//
// VIDORRA_TAG_KILLS sets the kills per type (16 by default, 128 in all).
#include "TagTestSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

const char *const kTypes[] = { "wav", "wma", "mp3", "aac", "m4a", "ogg", "ape", "flac" };
constexpr int kDefaultKillsPerType = 16;
constexpr int kToolTimeoutMs = 30000;

int killsPerType()
{
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("VIDORRA_TAG_KILLS", &ok);
    return ok && kills > 0 ? kills : kDefaultKillsPerType;
}

// One run of the worker, which saves into the file until it is killed.
class Worker {
public:
    Worker(const QString &path, const QString &cover, bool named)
    {
        m_process.start(testsupport::testBinary("tag_save_worker"), { path, cover, named ? "named" : "unnamed" });
        m_started = waitForLines(1) && m_lines.first() == "started";
    }
    ~Worker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kToolTimeoutMs);
        }
    }

    bool started() const { return m_started; }

    // Waits until the worker has written count lines in all; false when it ends or stalls first.
    bool waitForLines(int count)
    {
        for (;;) {
            while (m_process.canReadLine())
                m_lines << m_process.readLine().trimmed();
            if (m_lines.size() >= count || m_lines.contains("failed"))
                return m_lines.size() >= count && !m_lines.contains("failed");
            if (!m_process.waitForReadyRead(kToolTimeoutMs))
                return false;
        }
    }

    // SIGKILL, as a crash or a power cut would end it; the number of saves it finished.
    int kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(kToolTimeoutMs);
        m_lines += m_process.readAllStandardOutput().split('\n');
        return int(m_lines.count("saved"));
    }

private:
    QProcess m_process;
    QList<QByteArray> m_lines;
    bool m_started = false;
};

// The bytes of the file after whole saves of the two sets, from its first save on: a file
// switched between them goes back and forth between these.
QList<QByteArray> savedStates(const QString &path, const QByteArray &cover)
{
    QList<QByteArray> states;
    for (int save = 0; save < 4; ++save) {
        if (tagtest::writeSwitchingTags(path, save % 2, cover) != 0)
            return {};
        states << testsupport::readFile(path);
    }
    return states;
}

} // namespace

class TestTagSaveKills : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(tagtest::startTagTest(m_dir));
        QVERIFY(tagtest::makeToneOfEveryType(m_dir));
        QVERIFY(QFile::exists(testsupport::testBinary("tag_save_worker")));
        m_cover = tagtest::pictureBytes("PNG");
        m_coverPath = m_dir.filePath("cover.png");
        QVERIFY(testsupport::writeFile(m_coverPath, m_cover));
    }

    void cleanup() { CTagFileStream::setUnnamedCopiesForTesting(true); }

    void killedSavesLeaveTheFileWholeAndNothingBeside_data()
    {
        QTest::addColumn<QString>("type");
        for (const char *type : kTypes)
            QTest::newRow(type) << QString(type);
    }

    void killedSavesLeaveTheFileWholeAndNothingBeside()
    {
        QFETCH(QString, type);
        QTemporaryDir dir;
        const QString path = dir.filePath("song." + type);
        QVERIFY(testsupport::writeFile(path, testsupport::readFile(m_dir.filePath("tone." + type))));
        const QList<QByteArray> states = savedStates(path, m_cover);
        QCOMPARE(states.size(), 4);
        QVERIFY(states.at(0) != states.at(1));
        // Switching back gives the same bytes again, so any whole save leaves one of two files.
        QCOMPARE(states.at(2), states.at(0));
        QCOMPARE(states.at(3), states.at(1));
        verifyState(path, type);

        const int saveMicroseconds = measureSave(path);
        QVERIFY(saveMicroseconds > 0);
        const int kills = killsPerType();
        const QString name = "song." + type;
        const QRegularExpression finishedCopy("^\\." + QRegularExpression::escape(name) + "\\.tag-"
            + CTagFileStream::kFinishedCopyMarker + "[A-Za-z0-9]{6}$");
        int unchanged = 0;
        int finishedCopies = 0;
        for (int i = 0; i < kills; ++i) {
            const QByteArray before = testsupport::readFile(path);
            Worker worker(path, m_coverPath, false);
            QVERIFY(worker.started());
            // Anywhere in the first three saves: opening, copying, syncing, linking, renaming.
            const int delay = int(QRandomGenerator::global()->bounded(3 * saveMicroseconds));
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            worker.kill();
            const QByteArray now = testsupport::readFile(path);
            QVERIFY2(now == states.at(0) || now == states.at(1),
                qPrintable(QString("kill %1 after %2 us left a file of neither set").arg(i).arg(delay)));
            unchanged += now == before ? 1 : 0;
            // Nothing beside the file, unless the kill fell between the link of the finished copy
            // and its rename, a few microseconds: then the copy is whole, and the next save
            // removes it.
            for (const QString &entry : tagtest::folderEntries(dir.path())) {
                if (entry == name)
                    continue;
                QVERIFY2(finishedCopy.match(entry).hasMatch(), qPrintable(entry));
                const QByteArray copy = testsupport::readFile(dir.filePath(entry));
                QVERIFY(copy == states.at(0) || copy == states.at(1));
                ++finishedCopies;
            }
        }
        QCOMPARE(tagtest::writeSwitchingTags(path, 0, m_cover), 0);
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { name });
        qInfo("%s: %d kills (%d us a save), %d before the first save ended, %d between link and rename",
            qPrintable(type), kills, saveMicroseconds, unchanged, finishedCopies);
    }

    void namedCopiesLeftByKillsGoWithALaterSave_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("mp3") << "mp3";
        QTest::newRow("flac") << "flac";
    }

    void namedCopiesLeftByKillsGoWithALaterSave()
    {
        QFETCH(QString, type);
        QTemporaryDir dir;
        const QString name = "song." + type;
        const QString path = dir.filePath(name);
        QVERIFY(testsupport::writeFile(path, testsupport::readFile(m_dir.filePath("tone." + type))));
        const QList<QByteArray> states = savedStates(path, m_cover);
        QCOMPARE(states.size(), 4);
        const int saveMicroseconds = measureSave(path);

        // Where unnamed files are refused, kills leave named copies; the file stays whole.
        QStringList leftovers;
        for (int i = 0; i < 200 && leftovers.size() < 2; ++i) {
            Worker worker(path, m_coverPath, true);
            QVERIFY(worker.started());
            std::this_thread::sleep_for(
                std::chrono::microseconds(QRandomGenerator::global()->bounded(2 * saveMicroseconds)));
            worker.kill();
            const QByteArray now = testsupport::readFile(path);
            QVERIFY(now == states.at(0) || now == states.at(1));
            leftovers = tagtest::folderEntries(dir.path());
            leftovers.removeOne(name);
        }
        QCOMPARE(leftovers.size(), 2);
        for (const QString &leftover : leftovers)
            QVERIFY2(QRegularExpression("^\\." + QRegularExpression::escape(name) + "\\.tag-[A-Za-z0-9]{6}$")
                         .match(leftover)
                         .hasMatch(),
                qPrintable(leftover));

        // Younger than a minute, they may belong to a writer that has not locked them yet: kept.
        CTagFileStream::setUnnamedCopiesForTesting(false);
        QCOMPARE(tagtest::writeSwitchingTags(path, 0, m_cover), 0);
        QStringList entries = tagtest::folderEntries(dir.path());
        entries.removeOne(name);
        QCOMPARE(entries, leftovers);

        // Once old, the next save removes them, in either way of copying.
        for (const QString &leftover : leftovers)
            QVERIFY(tagtest::ageFile(dir.filePath(leftover), CTagFileStream::kStaleCopySeconds + 5));
        CTagFileStream::setUnnamedCopiesForTesting(type == "mp3");
        QCOMPARE(tagtest::writeSwitchingTags(path, 1, m_cover), 0);
        QCOMPARE(tagtest::folderEntries(dir.path()), QStringList { name });
        QCOMPARE(testsupport::readFile(path), states.at(1));
    }

private:
    // The file of each state decodes as the tone did, and mutagen (ffprobe for WAV) reads its title.
    void verifyState(const QString &path, const QString &type)
    {
        const QByteArray tone = testsupport::readFile(m_dir.filePath("tone." + type));
        for (int which : { 0, 1 }) {
            QCOMPARE(tagtest::writeSwitchingTags(path, which, m_cover), 0);
            QCOMPARE(tagtest::switchingTagsIn(path), which);
            const QString title = tagtest::switchingTags(which)[TagKindTitle];
            if (type == "ape") {
                QVERIFY(testsupport::readFile(path).startsWith(tone)); // the stand-in frames stay in front
                QCOMPARE(tagtest::probe("kinds", path, type).value("0").toString(), title);
                continue;
            }
            QCOMPARE(tagtest::audioMd5(path), tagtest::audioMd5(m_dir.filePath("tone." + type)));
            if (type == "wav") {
                QCOMPARE(tagtest::ffprobeTags(path).value("title").toString(), title);
            } else {
                QCOMPARE(tagtest::probe("kinds", path, type).value("0").toString(), title);
            }
        }
    }

    // The time one save of the worker takes on this machine, from a run of a few saves.
    int measureSave(const QString &path)
    {
        constexpr int kSaves = 6;
        Worker worker(path, m_coverPath, false);
        if (!worker.started())
            return -1;
        QElapsedTimer timer;
        timer.start();
        if (!worker.waitForLines(1 + kSaves))
            return -1;
        const qint64 elapsed = timer.nsecsElapsed();
        worker.kill();
        return int(elapsed / 1000 / kSaves);
    }

    QTemporaryDir m_dir;
    QByteArray m_cover;
    QString m_coverPath;
};

QTEST_GUILESS_MAIN(TestTagSaveKills)
#include "tst_TagSaveKills.moc"
