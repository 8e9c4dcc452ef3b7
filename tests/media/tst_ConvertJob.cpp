// The trim and export job on clips made by ffmpeg: output names, progress that only rises and
// ends in success, the job's tags as mutagen reads them, cancel and failure, which end with
// emitConvertedFinish(false) and leave no file and no thread behind.
#include "common/BusyLoops.h"
#include "common/TestSupport.h"
#include "engine/nxc_record.h"
#include "media/LVConverterObject.h"
#include "media/records/MediaDuration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

namespace {

// Fixtures are made by ffmpeg while other tests load the machine.
constexpr int kFixtureTimeoutMs = 300000;

using testsupport::runTool;

// Guards g_engineLog, which the engine's log callback appends to and the tests search, possibly
// from different threads.
std::mutex g_logMutex;
QStringList g_engineLog;

// The first argument is the user pointer, registered as null in initTestCase(). The line is copied
// into a QString, so nothing here needs the engine's buffer after the call.
void keepEngineLog(void *, const char *line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_engineLog << QString::fromUtf8(line);
}

// Searches everything logged since initTestCase(), not just the lines of the current test. The
// match is a case-sensitive part of a line.
bool engineLogged(const QString &part)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return !g_engineLog.filter(part).isEmpty();
}

// The job's tag block: the texts the tag writer puts into the file.
MediaJobParams taggedJob(const QByteArray &format, const QByteArray &cover)
{
    MediaJobParams job;
    job.formatName = format;
    job.tags.title = "Harbour at Dusk";
    job.tags.artist = "The Testers";
    job.tags.album = "Cuts";
    job.tags.track = "7";
    // Set although the export leaves it out: audioExportCarriesTheJobTags() expects to find no
    // date in the file.
    job.tags.date = "2021-05-04";
    // The length is passed because picture data contains zero bytes, and a plain C string
    // assignment would stop at the first one.
    job.tags.coverImage.assign(cover.constData(), size_t(cover.size()));
    job.tags.coverSize = cover.size();
    return job;
}

} // namespace

// Each export test builds a task with taskFor(), hands it to a converter with setTask(), attaches
// its signal spies and then calls startConvert(). The spies have to come first, since a start or a
// failure can be signalled before that call returns. The clips in m_dir are made once and shared,
// while the outputs go to a folder of the test's own, so its listing shows exactly what one job
// left behind.
class tst_ConvertJob : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void namesTheOutput_data();
    void namesTheOutput();
    void exportsWithRisingProgress();
    void audioExportCarriesTheJobTags_data();
    void audioExportCarriesTheJobTags();
    void cancelEndsWithinASecond();
    void folderThatIsAFileFails();
    void destroyingARunningJobJoinsIt();
    void probesCover();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    ConvertTaskInfo taskFor(const QString &input, const QString &folder, const MediaJobParams &job) const;
    QTemporaryDir m_dir;
};

void tst_ConvertJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(testsupport::toolExists("ffmpeg") && testsupport::toolExists("ffprobe"));
    // Installed before the first job, because folderThatIsAFileFails() looks for the engine's
    // message in this log.
    nxc_engine_set_log_function(keepEngineLog, nullptr);
    int code = -1;
    // Six seconds of picture and sound. At 30 frames a second, -g 30 puts keyframes no more than a
    // second apart.
    runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=44100", "-t", "6", "-c:v", "libx264", "-preset", "ultrafast", "-g", "30",
            "-c:a", "aac", file("clip.mp4") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
    // Long enough at 640x480 that a re-encode is still running when it is cancelled.
    runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=30", "-t", "60", "-c:v",
            "libx264", "-preset", "ultrafast", file("long.mp4") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
    // 40x30 differs from the clip's 320x240, so the size of a returned picture tells whether it is
    // the cover or a video frame.
    runTool("ffmpeg",
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=blue:size=40x30", "-frames:v", "1",
            file("cover.png") },
        &code, kFixtureTimeoutMs);
    QCOMPARE(code, 0);
}

// The task gets its own copy of the job, so the caller's parameters stay untouched. The callers
// pass the folder with its closing slash. The output name and path are left unset; the converter
// fills them in, and the tests read them back through task().
ConvertTaskInfo tst_ConvertJob::taskFor(const QString &input, const QString &folder, const MediaJobParams &job) const
{
    ConvertTaskInfo task;
    task.job.reset(new MediaJobParams(job));
    task.inputPath = input;
    task.inputName = QFileInfo(input).fileName();
    task.inputExtension = QFileInfo(input).suffix();
    task.outputFolder = folder;
    return task;
}

void tst_ConvertJob::namesTheOutput_data()
{
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << "clip.mp4" << QStringList() << "clip_Trim_001.mp4";
    QTest::newRow("next free") << "clip.mp4" << QStringList { "clip_Trim_001.mp4" } << "clip_Trim_002.mp4";
    // The lowest free number is taken, not the highest one plus one.
    QTest::newRow("gap filled") << "clip.mp4" << QStringList { "clip_Trim_002.mp4" } << "clip_Trim_001.mp4";
    // The old _Trim_004 is dropped before numbering, so repeated exports do not pile up suffixes
    // such as clip_Trim_004_Trim_001.
    QTest::newRow("export of an export") << "clip_Trim_004.mp4" << QStringList() << "clip_Trim_001.mp4";
    // Without an extension the number ends the name, and the search for a free name works the same
    // way.
    QTest::newRow("no full stop") << "clip" << QStringList { "clip_Trim_001" } << "clip_Trim_002";
    // The last full stop separates the extension; earlier ones belong to the name.
    QTest::newRow("dots in the name") << "my.clip.mkv" << QStringList() << "my.clip_Trim_001.mkv";
}

void tst_ConvertJob::namesTheOutput()
{
    QFETCH(QString, inputName);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    // A new folder for each row, so files of one row cannot take numbers in the next.
    QTemporaryDir folder;
    for (const QString &name : existing)
        QVERIFY(testsupport::writeFile(folder.filePath(name), "x"));
    QString name;
    const QString path = LVConverterObject::outputPathFor(folder.path() + "/", inputName, &name);
    QCOMPARE(name, expected);
    QCOMPARE(path, folder.path() + "/" + expected);
}

void tst_ConvertJob::exportsWithRisingProgress()
{
    QTemporaryDir out;
    MediaJobParams job;
    job.formatName = "mp4";
    // Microseconds: the cut runs from 1 s to 4 s of the six-second clip.
    job.trimStart = 1000000;
    job.trimLength = 3000000;
    LVConverterObject converter;
    converter.setTask(taskFor(file("clip.mp4"), out.path() + "/", job));
    QSignalSpy started(&converter, &LVConverterObject::emitConvertedStart);
    QSignalSpy progress(&converter, &LVConverterObject::emitConvertProgress);
    QSignalSpy finished(&converter, &LVConverterObject::emitConvertedFinish);
    converter.startConvert();
    // Checked without running the event loop, so the start signal has to be emitted inside
    // startConvert().
    QCOMPARE(started.count(), 1);
    QVERIFY(converter.isRunning());
    // wait() runs the event loop and sees just the signals emitted after it begins. A finish that
    // came during startConvert() would be missed here.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!progress.isEmpty());
    // Starting from 0 means that the first reported value must already be above 0. The strict
    // comparison also rejects a value sent twice.
    uint last = 0;
    for (const QList<QVariant> &values : progress) {
        QVERIFY2(values.first().toUInt() > last, "progress repeated or went down");
        last = values.first().toUInt();
    }
    QCOMPARE(last, 100u);
    // Read after the finish, as the converter's task now holds the chosen output name and path.
    const ConvertTaskInfo done = converter.task();
    QCOMPARE(done.outputName, QString("clip_Trim_001.mp4"));
    QCOMPARE(done.outputPath, out.path() + "/clip_Trim_001.mp4");
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList { "clip_Trim_001.mp4" });
    const double seconds
        = runTool("ffprobe", { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", done.outputPath })
              .trimmed()
              .toDouble();
    // The tolerance is one frame at 30 a second plus 1 ms for rounding, about 0.034 s: 3.03 s
    // passes and 3.04 s fails.
    QVERIFY2(qAbs(seconds - 3.0) <= 1.0 / 30 + 0.001, qPrintable(QString::number(seconds)));
    // Both sides are cut to tenths of a second. For 3.02 s, 3020000 / 100000 and 3.02 * 10 both
    // give 30.
    QCOMPARE(mediaDurationOfFile(done.outputPath) / 100000, qint64(seconds * 10));
}

void tst_ConvertJob::audioExportCarriesTheJobTags_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("script"); // prints what mutagen finds, one line
    // Both scripts print the same six fields in the same order, so one expected line serves the
    // two formats. TDRC and TYER are the date frames of ID3v2.4 and ID3v2.3.
    QTest::newRow("mp3") << "mp3"
                         << "import mutagen.id3 as m, sys; t = m.ID3(sys.argv[1]); "
                            "print(t['TIT2'], t['TPE1'], t['TALB'], t['TRCK'], len(t.getall('APIC')), "
                            "'TDRC' in t or 'TYER' in t, sep='|')";
    // The doubled backslash leaves \xa9 for Python to read, the first character of these MP4 tag
    // names. A trkn entry is a pair of track number and total, hence the second [0].
    QTest::newRow("m4a") << "m4a"
                         << "import mutagen.mp4 as m, sys; t = m.MP4(sys.argv[1]).tags; "
                            "print(t['\\xa9nam'][0], t['\\xa9ART'][0], t['\\xa9alb'][0], t['trkn'][0][0], "
                            "len(t.get('covr', [])), '\\xa9day' in t, sep='|')";
}

void tst_ConvertJob::audioExportCarriesTheJobTags()
{
    QFETCH(QString, format);
    QFETCH(QString, script);
    QTemporaryDir out;
    const QByteArray cover = testsupport::readFile(file("cover.png"));
    MediaJobParams job = taggedJob(format.toUtf8(), cover);
    job.trimLength = 2000000;
    LVConverterObject converter;
    converter.setTask(taskFor(file("clip.mp4"), out.path() + "/", job));
    QSignalSpy finished(&converter, &LVConverterObject::emitConvertedFinish);
    converter.startConvert();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), true);
    int code = -1;
    const QByteArray read = runTool("/usr/bin/python3", { "-c", script, converter.task().outputPath }, &code).trimmed();
    QCOMPARE(code, 0);
    // Title, artist, album, track and one cover; the date is not written.
    QCOMPARE(QString::fromUtf8(read), QString("Harbour at Dusk|The Testers|Cuts|7|1|False"));
    // The source clip's own picture is 320x240, so 40x30 shows that the embedded cover was found.
    QCOMPARE(mediaCoverImage(converter.task().outputPath).size(), QSize(40, 30));
}

void tst_ConvertJob::cancelEndsWithinASecond()
{
    QTemporaryDir out;
    MediaJobParams job;
    job.formatName = "webm"; // re-encoded, so it runs for a while
    LVConverterObject converter;
    converter.setTask(taskFor(file("long.mp4"), out.path() + "/", job));
    QSignalSpy progress(&converter, &LVConverterObject::emitConvertProgress);
    QSignalSpy finished(&converter, &LVConverterObject::emitConvertedFinish);
    converter.startConvert();
    // The first progress signal proves that the job is under way, and the next check that it has
    // not ended by itself. Cancelling earlier or later would test something else.
    QVERIFY(progress.wait(30000));
    QVERIFY(finished.isEmpty());
    QElapsedTimer timer;
    timer.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    converter.stopConvert();
    // The finish may come inside stopConvert() or later through the event loop. The count is
    // tested first because wait() would time out on a signal already delivered.
    QVERIFY(finished.count() == 1 || finished.wait(testsupport::kDesktopAnswerMs));
    const qint64 elapsed = timer.elapsed();
    // Late only by what a busy machine kept this thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    // With 400 ms spent waiting for a processor the limit is 1400 ms, so a cancel that took 1300
    // ms still passes.
    QVERIFY2(elapsed < 1000 + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
    QCOMPARE(finished.first().first().toBool(), false);
    // A cancelled job resets the progress to 0 as its last report, the one departure from values
    // that rise.
    QCOMPARE(progress.last().first().toUInt(), 0u);
    QVERIFY(!converter.isRunning());
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also fail the test.
    QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_ConvertJob::folderThatIsAFileFails()
{
    QVERIFY(testsupport::writeFile(file("plain"), "a file, not a folder\n"));
    MediaJobParams job;
    job.formatName = "mp4";
    LVConverterObject converter;
    converter.setTask(taskFor(file("clip.mp4"), file("plain") + "/", job));
    QSignalSpy finished(&converter, &LVConverterObject::emitConvertedFinish);
    converter.startConvert();
    // There is no wait before this check: the failure has to be reported before startConvert()
    // returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!converter.isRunning());
    // The system's text for ENOTDIR, caused by using the plain file as a folder in the output
    // path.
    QVERIFY(engineLogged("Not a directory"));
}

void tst_ConvertJob::destroyingARunningJobJoinsIt()
{
    // Declared outside the inner block so that the folder outlives the converter and can still be
    // listed after its destruction.
    QTemporaryDir out;
    MediaJobParams job;
    job.formatName = "webm";
    {
        LVConverterObject converter;
        converter.setTask(taskFor(file("long.mp4"), out.path() + "/", job));
        QSignalSpy progress(&converter, &LVConverterObject::emitConvertProgress);
        converter.startConvert();
        QVERIFY(converter.isRunning());
        // Gone while its job runs: the job is stopped and joined first, so its callback never
        // reaches a deleted object.
    }
    // Gives calls that are still queued a chance to run now, while the converter is already gone.
    QCoreApplication::processEvents();
    QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Stopping an idle object returns at once.
    LVConverterObject idle;
    idle.stopConvert();
    QVERIFY(!idle.isRunning());
}

void tst_ConvertJob::probesCover()
{
    // Exports with a cover are probed in audioExportCarriesTheJobTags; here the fallbacks.
    QCOMPARE(mediaCoverImage(file("clip.mp4")).size(), QSize(320, 240)); // the first picture
    // A file that cannot be opened gives a null image, whereas a video without a cover still gives
    // a picture.
    QVERIFY(mediaCoverImage(file("missing.mp4")).isNull());
}

// Runs under a QCoreApplication, which supplies the event loop that the spies' wait() needs,
// without a window system.
QTEST_GUILESS_MAIN(tst_ConvertJob)
#include "tst_ConvertJob.moc"
