// Media-information handles: durations, video presence and size of clips made by ffmpeg, compared
// with what ffprobe reads from the same files; files that are not media; bad handles.
#include "common/TestSupport.h"
#include "engine/nxc_info.h"
#include "engine/nxc_record.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Runs the commands side by side (tool start-up dominates) and returns their outputs, or an empty
// list when one of them fails.
QList<QByteArray> runTogether(const QString &program, const QList<QStringList> &argumentLists)
{
    // QProcess can be neither copied nor moved, so the vector owns pointers. On an early return
    // their destructors kill the tools still running.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList &args : argumentLists) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(program, args);
    }
    QList<QByteArray> outputs;
    // Waits in start order, not in order of finishing, so output i belongs to argument list i. The
    // 60 s limit applies to each wait, and a tool that could not be started fails here too.
    for (const auto &process : processes) {
        if (!process->waitForFinished(60000) || process->exitStatus() != QProcess::NormalExit
            || process->exitCode() != 0)
            return {};
        outputs << process->readAllStandardOutput();
    }
    return outputs;
}

} // namespace

// Makes four small clips once, then opens them through the nxc_info handle and compares what it
// reports with ffprobe's figures. QtTest runs initTestCase before the other slots and their data
// functions, so the clips, notes.txt and m_probed are ready for every row. Each later test creates
// and releases its own handle and leaves the shared folder as it found it, so the tests do not
// depend on each other's order.
class tst_EngineInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsDurationAndVideoOfClips_data();
    void readsDurationAndVideoOfClips();
    void refusesFilesThatAreNotMedia_data();
    void refusesFilesThatAreNotMedia();
    void reopeningReplacesTheOpenFile();
    void refusesMissingAndForeignHandles();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QHash<QString, qint64> m_probed; // ffprobe's container duration of each clip, microseconds
};

void tst_EngineInfo::initTestCase()
{
    // A failure in initTestCase makes QtTest skip all the tests, so none runs on missing clips.
    QVERIFY(m_dir.isValid());
    QVERIFY(testsupport::toolExists("ffmpeg") && testsupport::toolExists("ffprobe"));
    const QStringList tone { "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100" };
    // A QMap iterates in key order (clip.mkv, clip.mp4, song.mp3, tone.wav). The command lists and
    // clips.keys() therefore share one index.
    const QMap<QString, QStringList> clips {
        { "clip.mp4",
            QStringList { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25" } + tone
                + QStringList { "-t", "2.5", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac" } },
        { "tone.wav", tone + QStringList { "-t", "1" } },
        { "clip.mkv",
            { "-f", "lavfi", "-i", "testsrc=size=176x144:rate=30", "-t", "1.5", "-c:v", "libx264", "-preset",
                "ultrafast" } },
        // A song with a cover picture: the picture is a video stream to FFmpeg, but not a video.
        { "song.mp3",
            tone
                + QStringList { "-f", "lavfi", "-t", "0.04", "-i", "color=c=red:size=64x64:rate=25", "-t", "1", "-map",
                    "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic" } },
    };
    QList<QStringList> makers;
    QList<QStringList> probes;
    for (auto clip = clips.cbegin(); clip != clips.cend(); ++clip) {
        // The output file must come last, after the options that apply to it. With -nostdin,
        // ffmpeg does not read the terminal while several run at once.
        makers << QStringList { "-v", "error", "-nostdin", "-y" } + clip.value() + QStringList { file(clip.key()) };
        // nw=1 and nk=1 drop the section wrapper and the key, which leaves a bare number of
        // seconds to parse.
        probes << QStringList { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
            file(clip.key()) };
    }
    // An empty list means that a command failed. ffprobe can start only after this, since
    // runTogether returns once every clip is written.
    QCOMPARE(runTogether("ffmpeg", makers).size(), clips.size());
    const QList<QByteArray> durations = runTogether("ffprobe", probes);
    QCOMPARE(durations.size(), clips.size());
    // Seconds become whole microseconds: "2.500000" gives 2500000. Text that is no number gives 0,
    // which the test of each clip refuses.
    for (int i = 0; i < durations.size(); ++i)
        m_probed.insert(clips.keys().at(i), qRound64(durations.at(i).trimmed().toDouble() * 1e6));
    QVERIFY(testsupport::writeFile(file("notes.txt"), "These are notes, not a film.\n"));
}

void tst_EngineInfo::readsDurationAndVideoOfClips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("nominal"); // the length asked of ffmpeg, microseconds
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("mp4 H.264 + AAC") << "clip.mp4" << qint64(2500000) << true << 320 << 240;
    QTest::newRow("wav") << "tone.wav" << qint64(1000000) << false << 0 << 0;
    QTest::newRow("mkv H.264") << "clip.mkv" << qint64(1500000) << true << 176 << 144;
    // The cover is 64x64, yet the row expects no video and a size of 0x0: an attached picture must
    // not count.
    QTest::newRow("mp3 with cover") << "song.mp3" << qint64(1000000) << false << 0 << 0;
}

void tst_EngineInfo::readsDurationAndVideoOfClips()
{
    QFETCH(QString, name);
    QFETCH(qint64, nominal);
    QFETCH(bool, video);
    QFETCH(int, width);
    QFETCH(int, height);

    // A name missing from the hash gives 0, so the check below also catches a row without a probed
    // clip.
    const qint64 probed = m_probed.value(name);
    QVERIFY(probed > 0);
    nxc_info *info = nxc_info_create(-1);
    QVERIFY(info);
    QCOMPARE(nxc_info_open(info, file(name).toUtf8().constData()), 1);
    const qint64 duration = nxc_info_get_duration(info);
    // The two readings may differ by 3 ms at most; the values are in microseconds.
    QVERIFY2(qAbs(duration - probed) <= 3000, qPrintable(QString("%1 against ffprobe's %2").arg(duration).arg(probed)));
    // Encoder delay and frame padding lengthen a clip a little, never by a tenth of a second.
    QVERIFY(duration >= nominal && duration < nominal + 100000);
    // The C interface returns an int; the comparison makes it a bool, as QCOMPARE needs both sides
    // of one type.
    QCOMPARE(nxc_info_has_video(info) != 0, video);
    QCOMPARE(nxc_info_op_672(info), width);
    QCOMPARE(nxc_info_op_1109(info), height);

    // The other way of opening reads the same.
    QCOMPARE(nxc_info_open_alt(info, file(name).toUtf8().constData()), 1);
    // The second open used the same handle without a close between, so it must replace the first
    // one's result.
    QCOMPARE(nxc_info_get_duration(info), duration);
    // Close empties the handle but does not free it: the getters may still be called and give 0
    // until the release.
    nxc_info_close(info);
    QCOMPARE(nxc_info_get_duration(info), qint64(0));
    QCOMPARE(nxc_info_has_video(info), 0);
    nxc_info_release(info);
}

void tst_EngineInfo::refusesFilesThatAreNotMedia_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << file("absent.mp4");
    QTest::newRow("text") << file("notes.txt");
    QTest::newRow("folder") << m_dir.path();
    // A null QString turns into an empty C string here, not a null pointer; the null path is
    // tested with the bad handles.
    QTest::newRow("empty path") << QString();
}

void tst_EngineInfo::refusesFilesThatAreNotMedia()
{
    QFETCH(QString, path);
    nxc_info *info = nxc_info_create(-1);
    // After a refused open the handle stays usable: the getters answer 0 and it still has to be
    // released.
    QCOMPARE(nxc_info_open(info, path.toUtf8().constData()), 0);
    QCOMPARE(nxc_info_get_duration(info), qint64(0));
    QCOMPARE(nxc_info_has_video(info), 0);
    QCOMPARE(nxc_info_op_672(info), 0);
    QCOMPARE(nxc_info_op_1109(info), 0);
    nxc_info_release(info);
}

void tst_EngineInfo::reopeningReplacesTheOpenFile()
{
    nxc_info *info = nxc_info_create(-1);
    QCOMPARE(nxc_info_open(info, file("clip.mp4").toUtf8().constData()), 1);
    QCOMPARE(nxc_info_open(info, file("tone.wav").toUtf8().constData()), 1);
    QCOMPARE(nxc_info_has_video(info), 0);
    // The first clip lasts 2.5 s and the tone 1 s, so a length below 1.1 s can only be the tone's.
    QVERIFY(nxc_info_get_duration(info) < 1100000);
    // A failed open leaves nothing of the file opened before.
    QCOMPARE(nxc_info_open(info, file("clip.mkv").toUtf8().constData()), 1);
    QCOMPARE(nxc_info_open(info, file("notes.txt").toUtf8().constData()), 0);
    QCOMPARE(nxc_info_get_duration(info), qint64(0));
    // The width of clip.mkv, 176, would show here if the failed open had kept it.
    QCOMPARE(nxc_info_op_672(info), 0);
    nxc_info_release(info);
}

void tst_EngineInfo::refusesMissingAndForeignHandles()
{
    QCOMPARE(nxc_info_open(nullptr, file("clip.mp4").toUtf8().constData()), 0);
    QCOMPARE(nxc_info_open_alt(nullptr, file("clip.mp4").toUtf8().constData()), 0);
    QCOMPARE(nxc_info_get_duration(nullptr), qint64(0));
    QCOMPARE(nxc_info_has_video(nullptr), 0);
    QCOMPARE(nxc_info_op_672(nullptr), 0);
    QCOMPARE(nxc_info_op_1109(nullptr), 0);
    // These two return nothing; the test is that they come back from a null handle.
    nxc_info_close(nullptr);
    nxc_info_release(nullptr);

    nxc_info *info = nxc_info_create(-1);
    QCOMPARE(nxc_info_open(info, nullptr), 0);
    nxc_info_release(info);

    // Another kind of handle passed as media information is refused, not misread.
    nxc_params *params = nxc_params_create();
    // The cast only satisfies the compiler. The pointer still leads to a params object, so each
    // call has to recognise the kind of handle before using its fields.
    auto *foreign = reinterpret_cast<nxc_info *>(params);
    QCOMPARE(nxc_info_open(foreign, file("clip.mp4").toUtf8().constData()), 0);
    QCOMPARE(nxc_info_get_duration(foreign), qint64(0));
    QCOMPARE(nxc_info_op_672(foreign), 0);
    // Releasing through the wrong type must leave the object alone. The setter that follows
    // succeeds only if params is still alive, and params is then released by its own function.
    nxc_info_release(foreign);
    QCOMPARE(nxc_params_set_video_codec(params, NXC_CODEC_H264), 1);
    nxc_params_release(params);
}

QTEST_GUILESS_MAIN(tst_EngineInfo)
#include "tst_EngineInfo.moc"
