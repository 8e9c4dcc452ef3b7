// The editing preview's player manager over a 30 s clip made by ffmpeg (10 pictures a second, a key
// frame every 2 s): time texts in and out of trim mode, frame steps and sections at their edges,
// a failed open, and the information object following the open file.
#include "common/TestSupport.h"
#include "media/LVInfoClass.h"
#include "media/LVPlayerClass.h"
#include "media/ui/LVPlayerManager.h"
#include "media/ui/QMediaElementWindow.h"
#include "ui/controls/QLVVideoShowWidget.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Checks how LVPlayerManager turns fractions into media times and back, with and without a trim
// range, and what it announces on the way. init() opens the 30 s clip in a new manager tied to a
// 320x240 window, so each test begins with an open file and no trim. Most checks read the last
// emission of a signal and, beside it, the position the engine holds. Times are in microseconds.
constexpr quint64 kSecond = 1000000;

// Gives the first argument of the newest emission; with no emission the text is empty, so a signal
// that never came fails the comparison.
QString lastText(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

class tst_PlayerManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timeTextsFollowTrimMode();
    void stepsAndSectionsAtTheirEdges_data();
    void stepsAndSectionsAtTheirEdges();
    void sectionPlayEndsAtItsEnd();
    void failedOpenReportsZero();
    void informationFollowsTheOpenFile();
    void zeroPlayLengthDividesAsOne();
    void lettersboxesTheVideoElement();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    LVPlayerManager *m_manager = nullptr;
    QMediaElementWindow *m_window = nullptr;
};

void tst_PlayerManager::initTestCase()
{
    // QSignalSpy can store an argument only if its type is known to the meta-type system, so this
    // comes before the first spy is made.
    qRegisterMetaType<uint64_t>("uint64_t");
    QVERIFY(m_dir.isValid());
    int code = -1;
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=30", "-c:v", "libx264", "-g",
            "20", file("long.mp4") },
        &code);
    QCOMPARE(code, 0);
    testsupport::runTool(
        "ffmpeg", { "-v", "error", "-f", "lavfi", "-i", "sine=duration=4", "-c:a", "aac", file("short.m4a") }, &code);
    QCOMPARE(code, 0);
}

void tst_PlayerManager::init()
{
    m_manager = new LVPlayerManager;
    m_window = new QMediaElementWindow;
    m_window->resize(320, 240);
    // The window is attached before the file is opened, so that the open already finds the element
    // the video belongs in.
    m_manager->setVideoWindow(m_window);
    QVERIFY(m_manager->openMedia(file("long.mp4"), 0, 0, 3));
}

void tst_PlayerManager::cleanup()
{
    // The manager goes first, while the window it was given still exists.
    delete m_manager;
    delete m_window;
}

void tst_PlayerManager::timeTextsFollowTrimMode()
{
    QSignalSpy shortText(m_manager, &LVPlayerManager::emitPlayTime);
    QSignalSpy longText(m_manager, &LVPlayerManager::emitPlayTime2);
    QSignalSpy trim(m_manager, &LVPlayerManager::emitTrimTimeChange);
    m_manager->progressValueChange(0.5);
    QCOMPARE(lastText(shortText), QString("00:00:15 / 00:00:30"));
    QCOMPARE(m_manager->player()->getPosition(), 15 * kSecond);

    m_manager->onTrim(10 * kSecond, 20 * kSecond);
    QCOMPARE(trim.size(), 1);
    QCOMPARE(trim.last().at(0).value<uint64_t>(), 10 * kSecond);
    // onTrim sends the time text at once, counted from the start of the range.
    QCOMPARE(lastText(shortText), QString("00:00:00 / 00:00:10"));
    // The same fraction now counts within the trim range: 10 s + 0.5 * 10 s = 15 s in the media,
    // shown as 5 s of 10 s.
    m_manager->progressValueChange(0.5);
    QCOMPARE(lastText(shortText), QString("00:00:05 / 00:00:10"));
    QCOMPARE(lastText(longText), QString("00:00:05.000 / 00:00:10.000"));
    QCOMPARE(m_manager->player()->getPosition(), 15 * kSecond);

    m_manager->onTrim(10 * kSecond, 0); // to the end of the media
    // An end of 0 stands for the end of the media, so 30 s - 10 s = 20 s remain.
    QCOMPARE(m_manager->playDuration(), 20 * kSecond);
    m_manager->onReset();
    QVERIFY(!m_manager->isTrimMode());
    QCOMPARE(m_manager->playDuration(), 30 * kSecond);
    // Reset announces the range again with an end of 0, the same value that means no set end.
    QCOMPARE(trim.last().at(1).value<uint64_t>(), uint64_t(0));
}

void tst_PlayerManager::stepsAndSectionsAtTheirEdges_data()
{
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("isSeek");
    QTest::addColumn<float>("pos");
    QTest::addColumn<float>("percent"); // of the trim range 10 s .. 20 s
    // One picture back would leave the range, so the position stays at its start.
    QTest::newRow("back at the trim start shows the start") << false << true << 0.0f << 0.0f;
    // A step is one picture, 100 ms at 10 pictures a second and so 1% of the 10 s range: 15 s
    // becomes 14.9 s, which is 49%.
    QTest::newRow("back from the middle") << false << true << 0.5f << 49.0f;
    QTest::newRow("forward from the middle") << true << true << 0.5f << 51.0f;
    QTest::newRow("forward at the trim end does not step") << true << true << 1.0f << 100.0f;
}

void tst_PlayerManager::stepsAndSectionsAtTheirEdges()
{
    QFETCH(bool, next);
    QFETCH(bool, isSeek);
    QFETCH(float, pos);
    QFETCH(float, percent);
    m_manager->onTrim(10 * kSecond, 20 * kSecond);
    QSignalSpy progress(m_manager, &LVPlayerManager::emitStartEndProgressValue);
    if (next)
        m_manager->onNextStep(isSeek, pos);
    else
        m_manager->onPreviousStep(isSeek, pos);
    QCOMPARE(progress.size(), 1);
    // The step takes its position as a fraction but reports a percentage; 0.01 of a percent is 1
    // ms here.
    QVERIFY2(qAbs(progress.last().at(0).toFloat() - percent) < 0.01f, qPrintable(progress.last().at(0).toString()));
}

void tst_PlayerManager::sectionPlayEndsAtItsEnd()
{
    m_manager->onTrim(10 * kSecond, 20 * kSecond);
    QSignalSpy trimState(m_manager, &LVPlayerManager::emitTrimPlayState);
    QSignalSpy progress(m_manager, &LVPlayerManager::emitPlayProgress);
    m_manager->onTrimPlay(0.0f, 0.05f); // 10.0 s .. 10.5 s
    QCOMPARE(trimState.size(), 1);
    QVERIFY(trimState.last().at(0).toBool());
    // A second section play while running changes the end, not the position.
    m_manager->onTrimPlay(0.5f, 0.04f);
    // Jumping to the second call's start of 0.5 would put the position at 15 s.
    QVERIFY(m_manager->player()->getPosition() < 11 * kSecond);
    QTRY_VERIFY_WITH_TIMEOUT(!trimState.last().at(0).toBool(), 15000);
    // 0.04 is the end set by the second call, 10.4 s in the media; 0.05 would mean that the first
    // end had been kept.
    QVERIFY(qAbs(progress.last().at(0).toDouble() - 0.04) < 1e-6);
    QVERIFY(m_manager->player()->isPaused());
}

void tst_PlayerManager::failedOpenReportsZero()
{
    QSignalSpy shortText(m_manager, &LVPlayerManager::emitPlayTime);
    QSignalSpy finish(m_manager, &LVPlayerManager::emitPlayFinish);
    QSignalSpy progress(m_manager, &LVPlayerManager::emitPlayProgress);
    // init() left a clip open, so the zeros below also show that a failed open does not fall back
    // to the earlier file.
    QVERIFY(!m_manager->openMedia(file("missing.mp4"), 0, 0, 3));
    QCOMPARE(lastText(shortText), QString("00:00:00 / 00:00:00"));
    QCOMPARE(finish.size(), 1);
    QCOMPARE(progress.last().at(0).toDouble(), 0.0);
    QVERIFY(!m_manager->player()->isValid());
    // With no player left, Qt has to be allowed to paint the element again.
    QVERIFY(m_window->videoElement()->updatesEnabled());
    QCOMPARE(m_manager->mediaDuration(), quint64(0));
}

void tst_PlayerManager::informationFollowsTheOpenFile()
{
    QVERIFY(m_manager->info());
    QVERIFY(m_manager->info()->hasVideo());
    QSignalSpy hasVideo(m_manager, &LVPlayerManager::emitIsHaveVideo);
    // Opened over the clip from init() in the same manager, so the old information must be
    // replaced and not merely filled in.
    QVERIFY(m_manager->openMedia(file("short.m4a"), 0, 0, 3));
    QCOMPARE(hasVideo.last().at(0).toBool(), false);
    QVERIFY(!m_manager->info()->hasVideo());
    // An AAC file need not be exactly as long as the sound it was made from, hence the 100 ms.
    QVERIFY(qAbs(m_manager->info()->duration() - qint64(4 * kSecond)) < 100000);
}

void tst_PlayerManager::zeroPlayLengthDividesAsOne()
{
    m_manager->onTrim(40 * kSecond, 0); // past the end: nothing left to play
    QCOMPARE(m_manager->playDuration(), quint64(0));
    QSignalSpy progress(m_manager, &LVPlayerManager::emitPlayProgress);
    QSignalSpy percent(m_manager, &LVPlayerManager::emitStartEndProgressValue);
    m_manager->onNextStep(true, 0.5f);
    QCOMPARE(percent.size(), 1);
    // Dividing a floating-point number by zero does not stop the program but gives infinity or
    // NaN, so that is what is looked for.
    QVERIFY(std::isfinite(percent.last().at(0).toFloat()));
    QVERIFY(std::isfinite(progress.last().at(0).toDouble()));
}

void tst_PlayerManager::lettersboxesTheVideoElement()
{
    QMediaElementWindow window;
    window.resize(800, 600);
    QSignalSpy placed(&window, &QMediaElementWindow::emitVideoElementSizeChange);
    window.setVideoSize(1920, 1080);
    // 800 * 1080 / 1920 = 450 rows, with (600 - 450) / 2 = 75 above them.
    QCOMPARE(placed.last().at(0).toRect(), QRect(0, 75, 800, 450));
    window.setVideoSize(0, 1080);
    // The zero width is dropped without a signal, so the count stays at the one from the valid
    // size.
    QCOMPARE(placed.size(), 1);
    m_manager->updateVideoWindowSizes();
    QCOMPARE(m_window->videoElement()->geometry(), QRect(0, 0, 320, 240)); // 160x120 fills 320x240
}

QTEST_MAIN(tst_PlayerManager)
#include "tst_PlayerManager.moc"
