// The rules of the recording controls as tables: the toolbar's clock, its level meters and their
// fall after a pause, its layout in audio mode, the countdown's digits and its three seconds,
// when an auto-stop rule ends a recording and which completion action a stop takes. And the list
// of recordings whose entry is not saved yet, as copies of the program (processes of this test)
// share it.
#include "common/BusyLoops.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "mainscreen/PendingRecordings.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "ui/controls/QLumpProgress.h"
#include "ui/style/QLVBaseButton.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// A copy of the program: a child process that runs work, then ends. Returns its process id.
pid_t runCopy(const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    work();
    ::_exit(0);
}

// A copy of the program that runs work and then stays until it is killed: at the latest when this
// goes, whatever the test's outcome (it holds the test's output open).
class StayingCopy {
public:
    explicit StayingCopy(const std::function<void()> &work)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            work();
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        m_ready = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~StayingCopy() { kill(); }
    StayingCopy(const StayingCopy &) = delete;
    StayingCopy &operator=(const StayingCopy &) = delete;
    // True once work is done.
    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }
    // Kills it and waits for its end; false when it was not running.
    bool kill()
    {
        const pid_t pid = m_pid;
        m_pid = 0;
        return pid > 0 && ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, nullptr, 0) == pid;
    }

private:
    pid_t m_pid = 0;
    bool m_ready = false;
};

bool endedWell(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QStringList pathsOf(const QList<pendingrecordings::Named> &recordings)
{
    QStringList paths;
    for (const pendingrecordings::Named &recording : recordings)
        paths << recording.path;
    return paths;
}

} // namespace

class tst_RecordingControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
    }

    void clock_data()
    {
        QTest::addColumn<quint64>("microseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << quint64(0) << QStringLiteral("00:00:00");
        QTest::newRow("just under a second") << quint64(999999) << QStringLiteral("00:00:00");
        QTest::newRow("1 h 2 min 5.5 s") << quint64(3725500000ull) << QStringLiteral("01:02:05");
        QTest::newRow("59 min 59 s") << quint64(3599999999ull) << QStringLiteral("00:59:59");
        QTest::newRow("hours are not wrapped") << quint64(360000000000ull) << QStringLiteral("100:00:00");
    }

    void clock()
    {
        QFETCH(quint64, microseconds);
        QFETCH(QString, text);
        QCOMPARE(QRecordingToolbarWgt::clockText(microseconds), text);
        QRecordingToolbarWgt toolbar;
        toolbar.RecordTime(microseconds);
        QCOMPARE(toolbar.timeText(), text);
    }

    // Each row feeds the toolbar blocks of wave data in turn and checks the meters after the
    // last: level = average / 32 (at most 100), smoothed = (7 x previous + level) / 8.
    void meters_data()
    {
        QTest::addColumn<std::vector<int>>("averages"); // one block per feed, both channels alike
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("freq");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("3200 is full scale") << std::vector<int> { 3200 } << 2 << true << 100 / 8 << 100 / 8;
        QTest::newRow("above full scale is capped") << std::vector<int> { 64000 } << 2 << true << 12 << 12;
        QTest::newRow("a quiet block after silence shows 1") << std::vector<int> { 32 } << 2 << true << 1 << 1;
        QTest::newRow("below one step shows nothing") << std::vector<int> { 31 } << 2 << true << 0 << 0;
        // 12, then (7 x 12 + 100) / 8 = 23.
        QTest::newRow("smoothing follows") << std::vector<int> { 3200, 3200 } << 2 << true << 23 << 23;
        QTest::newRow("one channel moves the left meter only") << std::vector<int> { 3200 } << 1 << true << 12 << 0;
        QTest::newRow("four channels move the two meters") << std::vector<int> { 3200 } << 4 << true << 12 << 12;
        QTest::newRow("freq false changes nothing") << std::vector<int> { 3200 } << 2 << false << 0 << 0;
        QTest::newRow("no channels change nothing") << std::vector<int> { 3200 } << 0 << true << 0 << 0;
    }

    void meters()
    {
        QFETCH(std::vector<int>, averages);
        QFETCH(int, channels);
        QFETCH(bool, freq);
        QFETCH(int, left);
        QFETCH(int, right);
        constexpr uint32_t samples = 64;
        QRecordingToolbarWgt toolbar;
        for (int average : averages) {
            std::vector<uint16_t> data(samples * qMax(channels, 1), uint16_t(qMin(average, 65535)));
            toolbar.OnSetAudioWaveData(data.data(), samples, uint32_t(channels), freq);
        }
        QCOMPARE(toolbar.meter(0)->percentValue(), left);
        QCOMPARE(toolbar.meter(1)->percentValue(), right);
    }

    void pausedMetersFallToZeroWithinFiveSteps()
    {
        QRecordingToolbarWgt toolbar;
        std::vector<uint16_t> loud(2 * 8, 3200);
        for (int i = 0; i < 40; ++i)
            toolbar.OnSetAudioWaveData(loud.data(), 8, 2, true);
        QVERIFY(toolbar.meter(0)->percentValue() > 90);
        QSignalSpy paused(&toolbar, &QRecordingToolbarWgt::emitPauseRecord);
        // Counted in the fall's steps, one every kFallIntervalMs: a busy machine may run them late.
        QSignalSpy steps(toolbar.fallTimer(), &QTimer::timeout);
        QCOMPARE(toolbar.fallTimer()->interval(), QRecordingToolbarWgt::kFallIntervalMs);
        toolbar.OnBtnPause();
        QCOMPARE(paused.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!toolbar.fallTimer()->isActive(), 30000);
        QCOMPARE(toolbar.meter(0)->percentValue(), 0);
        QCOMPARE(toolbar.meter(1)->percentValue(), 0);
        QVERIFY2(steps.count() <= 5, qPrintable(QString::number(steps.count())));

        // Resume stops the fall at once.
        toolbar.OnSetAudioWaveData(loud.data(), 8, 2, true);
        toolbar.OnBtnPause();
        QSignalSpy resumed(&toolbar, &QRecordingToolbarWgt::emitContinueRecord);
        toolbar.OnBtnContinue();
        QCOMPARE(resumed.count(), 1);
        QVERIFY(!toolbar.fallTimer()->isActive());
    }

    void layoutFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<bool>("draw");
        QTest::newRow("screen area") << int(RecordModeScreen) << true << true;
        QTest::newRow("audio") << int(RecordModeAudio) << false << false;
        QTest::newRow("window") << int(RecordModeWindow) << true << false;
    }

    void layoutFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, snapshot);
        QFETCH(bool, draw);
        QRecordingToolbarWgt toolbar;
        toolbar.resize(600, 44);
        toolbar.setToolbarMode(mode);
        QCOMPARE(toolbar.m_btnSnapshot->isVisibleTo(&toolbar), snapshot);
        QCOMPARE(toolbar.drawButton()->isVisibleTo(&toolbar), draw);
        QCOMPARE(toolbar.m_btnMin->geometry().right() + 1, 600 - 28);
        QCOMPARE(toolbar.m_btnAutoStop->geometry().right() + 1 + 20, toolbar.m_btnMin->x());
        // Cut sits next to Auto-stop in audio mode, next to Snapshot otherwise.
        const QWidget *cutNeighbour = mode == RecordModeAudio ? toolbar.m_btnAutoStop : toolbar.m_btnSnapshot;
        QCOMPARE(toolbar.m_btnCut->geometry().right() + 1 + 20, cutNeighbour->x());
        QCOMPARE(toolbar.m_labTime->x(), 191);
        QCOMPARE(toolbar.meter(1)->geometry().right() + 1, 310);
        QCOMPARE(toolbar.meter(0)->geometry().right() + 1 + 4, toolbar.meter(1)->x());
        // Running shows Pause, not Resume.
        toolbar.setRunning(true);
        QVERIFY(toolbar.m_btnPause->isVisibleTo(&toolbar) && !toolbar.m_btnPlay->isVisibleTo(&toolbar));
        toolbar.setRunning(false);
        QVERIFY(!toolbar.m_btnPause->isVisibleTo(&toolbar) && toolbar.m_btnPlay->isVisibleTo(&toolbar));
    }

    void countdownDigits_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("digit");
        QTest::newRow("before the first tick") << 30 << 0;
        QTest::newRow("first tick") << 29 << 3;
        QTest::newRow("last 3") << 20 << 3;
        QTest::newRow("first 2") << 19 << 2;
        QTest::newRow("first 1") << 9 << 1;
        QTest::newRow("last 1") << 1 << 1;
        QTest::newRow("done") << 0 << 0;
    }

    void countdownDigits()
    {
        QFETCH(int, counter);
        QFETCH(int, digit);
        QCOMPARE(QReciprocalDlg::digitFor(counter), digit);
    }

    void countdownClosesAfterThreeSeconds()
    {
        QReciprocalDlg countdown;
        QElapsedTimer clock;
        clock.start();
        const double waitedBefore = testsupport::ownReadyWaitMs();
        countdown.exec();
        const qint64 elapsed = clock.elapsed();
        // Late only by what a busy machine kept the GUI thread waiting for a processor.
        const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
        QCOMPARE(countdown.counter(), 0);
        QVERIFY2(elapsed >= 2900 && elapsed < 3600 + heldBack,
            qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
    }

    void autoStopRules_data()
    {
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("stopMode");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<QDateTime>("stopTime");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<quint64>("elapsed");
        QTest::addColumn<bool>("stops");
        QTest::newRow("length: exactly the length runs on")
            << true << 0 << qint64(10000) << QDateTime() << now << quint64(10000000) << false;
        QTest::newRow("length: first report above it stops")
            << true << 0 << qint64(10000) << QDateTime() << now << quint64(10000001) << true;
        QTest::newRow("length: rule off")
            << false << 0 << qint64(10000) << QDateTime() << now << quint64(20000000) << false;
        QTest::newRow("stop time passed stops at once")
            << true << 1 << qint64(0) << now.addSecs(-60) << now << quint64(1) << true;
        QTest::newRow("stop time reached") << true << 1 << qint64(0) << now << now << quint64(1) << true;
        QTest::newRow("stop time ahead") << true << 1 << qint64(0) << now.addSecs(4) << now << quint64(1) << false;
    }

    void autoStopRules()
    {
        QFETCH(bool, on);
        QFETCH(int, stopMode);
        QFETCH(qint64, lengthMs);
        QFETCH(QDateTime, stopTime);
        QFETCH(QDateTime, now);
        QFETCH(quint64, elapsed);
        QFETCH(bool, stops);
        AutoStopSetting rule;
        rule.bAutoStop = on;
        rule.eStopMode = stopMode;
        rule.nLength = lengthMs;
        rule.dtStopTime = stopTime;
        QCOMPARE(QMainWgt::autoStopReached(rule, elapsed, now), stops);
    }

    // Which action a stop takes and what stays of the rules afterwards.
    void completionAction_data()
    {
        QTest::addColumn<bool>("userOn");
        QTest::addColumn<int>("userMode");
        QTest::addColumn<bool>("userRepeat");
        QTest::addColumn<int>("userAction");
        QTest::addColumn<bool>("oneOff");
        QTest::addColumn<int>("oneOffAction");
        QTest::addColumn<bool>("task");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("userOnAfter");
        QTest::newRow("no rule") << false << 0 << false << 2 << false << 0 << false << 0 << false;
        QTest::newRow("length rule, no repeat: used up")
            << true << 0 << false << 2 << false << 0 << false << 2 << false;
        QTest::newRow("length rule with repeat stays on") << true << 0 << true << 3 << false << 0 << false << 3 << true;
        QTest::newRow("stop-time rule is used up") << true << 1 << true << 1 << false << 0 << false << 1 << false;
        QTest::newRow("one-off rule wins, user's rule untouched")
            << true << 0 << false << 3 << true << 2 << false << 2 << true;
        QTest::newRow("a task's action, whatever the user's rule")
            << true << 0 << true << 1 << true << 3 << true << 3 << true;
    }

    void completionAction()
    {
        QFETCH(bool, userOn);
        QFETCH(int, userMode);
        QFETCH(bool, userRepeat);
        QFETCH(int, userAction);
        QFETCH(bool, oneOff);
        QFETCH(int, oneOffAction);
        QFETCH(bool, task);
        QFETCH(int, action);
        QFETCH(bool, userOnAfter);
        QProjectSetting &s = *settings();
        s.autoStop.bAutoStop = userOn;
        s.autoStop.eStopMode = userMode;
        s.autoStop.bRepeat = userRepeat;
        s.autoStop.eRecordComplete = userAction;
        s.oneOffAutoStop.bOneOffSet = oneOff;
        s.oneOffAutoStop.bAutoStop = oneOff;
        s.oneOffAutoStop.eRecordComplete = oneOffAction;
        s.taskCompletionPending = task;
        bool changed = false;
        QCOMPARE(QMainWgt::consumeCompletionAction(s, &changed), action);
        QCOMPARE(s.autoStop.bAutoStop, userOnAfter);
        QCOMPARE(changed, userOn && !userOnAfter);
        if (!task) {
            // The one-off rule never outlives the stop.
            QVERIFY(!s.oneOffAutoStop.bOneOffSet);
            QVERIFY(!s.oneOffAutoStop.bAutoStop);
            QCOMPARE(QMainWgt::consumeCompletionAction(s, nullptr), userOnAfter ? s.autoStop.eRecordComplete : 0);
        }
        s.taskCompletionPending = false;
    }

    // Copies of the program name their recordings at the same moment: every name is in the file
    // afterwards (each copy reads, changes and writes the file under a lock the others wait for).
    void pendingNamesOfCopiesAtOnceAreAllKept()
    {
        QFile::remove(pendingrecordings::filePath());
        constexpr int kCopies = 4;
        constexpr int kEach = 25;
        std::vector<pid_t> copies;
        for (int copy = 0; copy < kCopies; ++copy)
            copies.push_back(runCopy([copy] {
                for (int i = 0; i < kEach; ++i)
                    pendingrecordings::add(
                        QStringLiteral("/videos/copy%1-%2.mkv").arg(copy).arg(i), "Video", QStringLiteral("mkv"));
            }));
        for (pid_t copy : copies)
            QVERIFY(endedWell(copy));
        QCOMPARE(testsupport::xpath(pendingrecordings::filePath(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")),
            QString::number(kCopies * kEach));
        // Every copy has ended: a start takes them all over, and a second start finds none left.
        QCOMPARE(pendingrecordings::claimLeft().size(), kCopies * kEach);
        QVERIFY(pendingrecordings::claimLeft().isEmpty());
        QStringList all;
        for (int copy = 0; copy < kCopies; ++copy)
            for (int i = 0; i < kEach; ++i)
                all << QStringLiteral("/videos/copy%1-%2.mkv").arg(copy).arg(i);
        pendingrecordings::forget(all);
        QVERIFY(!QFile::exists(pendingrecordings::filePath()));
    }

    // A start takes over only the recordings of copies that have ended: a running copy's stay its
    // own until it is killed, and then exactly one start takes them. The lock file of the killed
    // copy goes then.
    void startTakesOnlyTheRecordingsOfEndedCopies()
    {
        QFile::remove(pendingrecordings::filePath());
        const QString ended = QStringLiteral("/videos/ended.mkv");
        const QString running = QStringLiteral("/videos/running.webm");
        QVERIFY(endedWell(runCopy([&] { pendingrecordings::add(ended, "Video", QStringLiteral("mkv")); })));
        StayingCopy copy([&] { pendingrecordings::add(running, "Video", QStringLiteral("webm")); });
        QVERIFY(copy.ready());
        const pid_t pid = copy.pid();

        const QList<pendingrecordings::Named> first = pendingrecordings::claimLeft();
        QCOMPARE(pathsOf(first), QStringList { ended });
        QCOMPARE(first.first().format, QStringLiteral("mkv"));
        // Taken over by this process, which runs: no other start takes it again.
        QVERIFY(pendingrecordings::claimLeft().isEmpty());
        QVERIFY(endedWell(runCopy([] { ::_exit(pendingrecordings::claimLeft().isEmpty() ? 0 : 1); })));

        QVERIFY(copy.kill());
        const QString owners = QFileInfo(pendingrecordings::filePath()).path() + "/RecordingsPending.owners";
        QCOMPARE(QDir(owners).entryList({ QStringLiteral("%1-*").arg(pid) }, QDir::Files).size(), 1);
        QCOMPARE(pathsOf(pendingrecordings::claimLeft()), QStringList { running });
        QCOMPARE(QDir(owners).entryList({ QStringLiteral("%1-*").arg(pid) }, QDir::Files).size(), 0);
        pendingrecordings::forget({ ended, running });
    }

    // A copy stopped (or hung) while it holds the pending file's lock does not hold up the next
    // recording's start: after a short wait the recording is named all the same.
    void stoppedCopyHoldingTheLockDelaysANameOnlyBriefly()
    {
        QFile::remove(pendingrecordings::filePath());
        const QString lock = pendingrecordings::filePath() + QStringLiteral(".lock");
        StayingCopy copy([&] {
            const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
        });
        QVERIFY(copy.ready());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(pendingrecordings::add(QStringLiteral("/videos/held.mp4"), "Video", QStringLiteral("mp4")));
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(copy.kill());
        QCOMPARE(pathsOf(pendingrecordings::claimLeft()), QStringList());
        pendingrecordings::forget({ QStringLiteral("/videos/held.mp4") });
        QVERIFY(!QFile::exists(pendingrecordings::filePath()));
    }

    // A pending file far larger than the program ever writes is not read whole at every start: it
    // is refused like the other per-user files above their limit and kept aside, and a start goes
    // on with nothing left to take over.
    void oversizedPendingFileIsSetAside()
    {
        const QString path = pendingrecordings::filePath();
        const QDir folder(QFileInfo(path).path());
        for (const QString &kept : folder.entryList({ "RecordingsPending.xml.*.bad" }, QDir::Files))
            QFile::remove(folder.filePath(kept));
        QByteArray big = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<ROOTITEM VERSION=\"1\">\n";
        const QByteArray item = "<HISTORY_ITEM FilePath=\"/videos/a.mkv\" MediaType=\"Video\" FormatType=\"mkv\" />\n";
        while (big.size() < 17 * 1024 * 1024)
            big += item;
        big += "</ROOTITEM>\n";
        QVERIFY(testsupport::writeFile(path, big));
        QVERIFY(pendingrecordings::claimLeft().isEmpty());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(folder.entryList({ "RecordingsPending.xml.*.bad" }, QDir::Files).size(), 1);
    }

    // Stop and Auto-stop stand side by side on the toolbar: their faces must differ. The window
    // list's Refresh icon stays left of the button's text, which starts at x 28.
    void iconsDoNotStandForEachOther()
    {
        QRecordingToolbarWgt toolbar;
        const QImage stop = toolbar.m_btnStop->grab().toImage();
        const QImage autoStop = toolbar.m_btnAutoStop->grab().toImage();
        QCOMPARE(stop.size(), autoStop.size());
        int differing = 0;
        for (int y = 0; y < stop.height(); ++y)
            for (int x = 0; x < stop.width(); ++x)
                differing += stop.pixel(x, y) != autoStop.pixel(x, y);
        QVERIFY2(differing > stop.width() * stop.height() / 20, qPrintable(QString::number(differing)));

        const QImage refresh(resourcePath(QStringLiteral("/image/WindowListWgt/btn_refresh.png")));
        QCOMPARE(refresh.size(), QSize(288, 15));
        int iconLeft = 0, iconUnderText = 0;
        for (int state = 0; state < 4; ++state)
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 72; ++x) {
                    const bool ink = qAlpha(refresh.pixel(state * 72 + x, y)) > 40;
                    (x < 28 ? iconLeft : iconUnderText) += ink;
                }
        QVERIFY(iconLeft > 20);
        QCOMPARE(iconUnderText, 0);
    }

    // A sign means one thing across the program: Cut is not the library's Add, Draw shows the
    // pencil the drawing tools use for drawing by hand (it was a plain dot, like a record light),
    // and the library's Audio tag is a tag, not the numbered marker of the screenshot tools (a
    // circled line, which reads as "information"). Two pictures show one sign when nearly all their
    // ink is shared once each is cut to its ink and brought to one size.
    void iconsSayWhatTheButtonsDo()
    {
        auto sign = [](const char *path) {
            const QImage strip(resourcePath(QString::fromLatin1(path)));
            const QImage frame = strip.copy(0, 0, strip.height(), strip.height());
            QRect ink;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (qAlpha(frame.pixel(x, y)) > 100)
                        ink |= QRect(x, y, 1, 1);
            return frame.copy(ink).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        auto shared = [](const QImage &a, const QImage &b) {
            int both = 0, either = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const bool inA = qAlpha(a.pixel(x, y)) > 100, inB = qAlpha(b.pixel(x, y)) > 100;
                    both += inA && inB;
                    either += inA || inB;
                }
            return either ? double(both) / either : 1.0;
        };
        const struct {
            const char *button, *other;
            bool same;
        } rows[] = {
            { "/image/record_tool_dlg/btn_cut.png", "/image/PlayerImage/btn_add.png", false },
            { "/image/ScreenShot/btn_draw.png", "/image/ScreenShot/btn_path.png", true },
            { "/image/history_dlg/btn_tag.png", "/image/ScreenShot/btn_sortTag.png", false },
        };
        for (const auto &row : rows) {
            const double share = shared(sign(row.button), sign(row.other));
            QVERIFY2(row.same == (share > 0.9),
                qPrintable(QStringLiteral("%1 against %2: %3").arg(row.button, row.other).arg(share)));
        }
    }

    // Pause reads as two bars, in every state of each button and also drawn at twice the size, as
    // on a scaled screen: the middle row through the sign crosses ink twice, with the button's own
    // face between (two thin strokes once merged into one bar on the toolbar's 24 px buttons).
    void pauseSignsShowTwoBars()
    {
        for (const char *path : { "/image/record_tool_dlg/btn_record_pause.png", "/image/PlayerImage/btn_Pause.png",
                 "/image/SettingDlg/btn_pause.png" }) {
            const QImage strip = QImage(resourcePath(QString::fromLatin1(path))).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!strip.isNull(), path);
            const int cell = strip.width() / 4;
            for (int scale : { 1, 2 }) {
                for (int state = 0; state < 4; ++state) {
                    const QImage face = strip.copy(state * cell, 0, cell, strip.height())
                                            .scaled(cell * scale, strip.height() * scale, Qt::IgnoreAspectRatio,
                                                Qt::SmoothTransformation);
                    const int y = face.height() / 2;
                    // The face as it stands beside the sign, a quarter of the way in.
                    const QRgb ground = face.pixel(face.width() / 4, y);
                    auto ink = [&](int x) {
                        const QRgb c = face.pixel(x, y);
                        return qAbs(qRed(c) - qRed(ground)) + qAbs(qGreen(c) - qGreen(ground))
                            + qAbs(qBlue(c) - qBlue(ground)) + qAbs(qAlpha(c) - qAlpha(ground))
                            > 120;
                    };
                    int bars = 0;
                    bool inBar = false;
                    for (int x = face.width() / 4; x < face.width() * 3 / 4; ++x) {
                        if (ink(x) && !inBar)
                            ++bars;
                        inBar = ink(x);
                    }
                    QVERIFY2(bars == 2,
                        qPrintable(QStringLiteral("%1, state %2, scale %3: %4 bars")
                                       .arg(path)
                                       .arg(state)
                                       .arg(scale)
                                       .arg(bars)));
                }
            }
        }
    }
};

QTEST_MAIN(tst_RecordingControls)
#include "tst_RecordingControls.moc"
