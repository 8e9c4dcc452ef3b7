// A recording whose output folder stops answering, as a network share or USB stick does when its
// server or device goes: the window keeps answering, the stop takes effect at its press, the user
// hears that the file waits for its folder, and once the folder answers again the file is whole
// and listed. The folder is a FUSE mirror whose daemon is stopped (tests/common/stallfs.c), and,
// where FUSE cannot mount, the engine's writes held by its test hook (VIDORRA_HOLD_WRITES). A
// folder that answers, but takes the recording more slowly than it is made (the mirror throttled),
// is told as such while recording, and its stop opens the library as any stop does.
#include "QuietRecording.h"
#include "RecorderOnShare.h"
#include "common/ClockReadings.h"
#include "common/DesktopDriver.h"
#include "common/MirroredShare.h"
#include "common/TestSupport.h"

#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "common/BusyLoops.h"
#include "common/ChosenFormat.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "library/QHistoryChunk.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QHistoryModelEx.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "record/QRecordObject.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How long the folder stays stalled after the stop, while the window is watched.
constexpr int kStalledAfterStopMs = 6000;
// The stop waits up to 2 s for its file's close; the window answers within twice that and more.
constexpr qint64 kAnswerBoundMs = 5000;
// How long the folder stays stalled while a paused, resumed or cut recording is watched.
constexpr int kLongStallMs = 15000;
// The clock window's pictures are all on the screen; a still picture longer than this in a part
// is a stretch of the screen that the recording lost.
constexpr double kLongestStillMs = 1500;
// A program that waits for the folder is let go this long after the stall began, so that the test
// fails rather than hangs; far beyond every bound above.
constexpr int kWatchdogMs = 45000;
// The slow folder's rate, in bytes a second: far below what a recording of the noise window makes
// (megabytes a second), and fast enough that each piece the engine writes (64 KiB at most) goes in
// well within a second, as a folder that answers takes it.
constexpr qint64 kSlowRate = 400000;
// What the slow folder takes to be given every part of a few seconds of noise, with time to spare.
constexpr int kPartsListedMs = 120000;
// A folder slower than its recording is told of once its file lags this much, with time to spare.
constexpr int kLagToldMs = 15000;
// A start waits for a folder that does not answer for moments (a look at it, then its file's
// header), never for the folder itself: the window answers within this.
constexpr qint64 kStartAnswerMs = 3000;

// Stalls and resumes the output folder; resume may come from another thread.
struct Stall {
    std::function<void()> stall;
    std::function<void()> resume;
};

} // namespace

class tst_StalledShare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stopTakesEffectAtThePressWhileTheFolderStalls_data();
    void stopTakesEffectAtThePressWhileTheFolderStalls();
    void resumeTakesEffectWhileTheFolderStalls_data() { stalledFolders(); }
    void resumeTakesEffectWhileTheFolderStalls() { pressWhileTheFolderStalls(QStringLiteral("resume")); }
    void stopWhilePausedTakesEffectWhileTheFolderStalls_data() { stalledFolders(); }
    void stopWhilePausedTakesEffectWhileTheFolderStalls()
    {
        pressWhileTheFolderStalls(QStringLiteral("stop while paused"));
    }
    void cutLosesNothingWhileTheFolderStalls_data() { stalledFolders(); }
    void cutLosesNothingWhileTheFolderStalls() { pressWhileTheFolderStalls(QStringLiteral("cut")); }
    void slowFolderIsToldOnceWhileRecording();
    void slowFolderOpensTheLibraryNamingEveryPartStillWritten();
    void startDoesNotWaitForTheFolder_data();
    void startDoesNotWaitForTheFolder();
    void libraryOpensWhileTheFolderStalls();

private:
    // The program log's last lines, for a failure's message.
    QString logTail() const
    {
        const QStringList lines
            = QString::fromUtf8(testsupport::readFile(m_dir.filePath(QStringLiteral("program.log"))))
                  .split(QLatin1Char('\n'));
        return QStringLiteral("the program's log ends:\n") + lines.mid(qMax(0, lines.size() - 40)).join('\n');
    }
    // The folder on the FUSE mirror, taking writeRate bytes a second when above 0, or empty with the
    // reason it cannot mount in *why.
    QString mountShare(QString *why, qint64 writeRate = 0);
    // Shows the clock window at the screen's corner in mode ("time", "noise"), where the recordings
    // of openRecorder are, until the test ends.
    bool showClock(const char *mode);
    // The output folder, on the FUSE mirror or with its writes held in the engine, and how it is
    // stalled; empty with the reason in *why when it cannot be had.
    QString stallableFolder(bool fuse, Stall *stall, QString *why);
    // The rows of the tests below: the folder on the FUSE mirror, and its writes held in the engine.
    void stalledFolders();
    // The folder stalls while the recording is paused, or before a cut ("resume", "stop while
    // paused", "cut"), and the press is watched.
    void pressWhileTheFolderStalls(const QString &action);
    // The program shown, recording the screen's corner into folder.
    std::unique_ptr<MainWindow> openRecorder(const QString &folder);
    // Records into folder a second, cuts, a second, cuts, a second, and leaves the recording running:
    // its three files in *parts. False when a step did not answer.
    bool recordThreeParts(QMainWgt *screen, const QString &folder, QStringList *parts);
    QTemporaryDir m_dir;
    testsupport::MirroredShare m_share;
    std::unique_ptr<QProcess> m_clock;
    int m_folders = 0; // each row records into a folder of its own
};

void tst_StalledShare::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffprobe", "ffmpeg", "xmllint" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffprobe, ffmpeg and xmllint");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
}

void tst_StalledShare::init()
{
    // The program's log, for what a failure shows.
    setLogEnabled(true);
    QVERIFY(openLogFile(m_dir.filePath(QStringLiteral("program.log")).toLocal8Bit().constData(), true, true));
}

void tst_StalledShare::cleanup()
{
    closeLogFile();
    setLogEnabled(false);
    qunsetenv("VIDORRA_HOLD_WRITES");
    if (m_clock) {
        m_clock->kill();
        m_clock->waitForFinished(5000);
        m_clock.reset();
    }
    m_share.unmount();
}

QString tst_StalledShare::mountShare(QString *why, qint64 writeRate)
{
    // A share of its own each time: the last one may still be going.
    const QString source = m_dir.filePath(QStringLiteral("share-source-%1").arg(++m_folders));
    const QString mountPoint = m_dir.filePath(QStringLiteral("share-%1").arg(m_folders));
    if (!m_share.mount(source, mountPoint, writeRate, why))
        return QString();
    const QString folder = mountPoint + QStringLiteral("/recordings");
    return QDir().mkpath(folder) ? folder : QString();
}

QString tst_StalledShare::stallableFolder(bool fuse, Stall *stall, QString *why)
{
    if (fuse) {
        const QString folder = mountShare(why);
        if (folder.isEmpty())
            return QString();
        const pid_t daemon = m_share.daemon();
        stall->stall = [daemon] { ::kill(daemon, SIGSTOP); };
        stall->resume = [daemon] { ::kill(daemon, SIGCONT); };
        return folder;
    }
    const QString flag = m_dir.filePath(QStringLiteral("hold-writes"));
    qputenv("VIDORRA_HOLD_WRITES", QFile::encodeName(flag));
    stall->stall = [flag] { QFile(flag).open(QIODevice::WriteOnly); };
    stall->resume = [flag] { QFile::remove(flag); };
    return m_dir.filePath(QStringLiteral("held-%1").arg(++m_folders));
}

bool tst_StalledShare::showClock(const char *mode)
{
    m_clock = std::make_unique<QProcess>();
    QProcess *clock = m_clock.get();
    clock->start(testsupport::testBinary(QStringLiteral("clock_window")), { "0", "0", "320", "240", mode });
    return clock->waitForStarted(testsupport::kDesktopAnswerMs)
        && QTest::qWaitFor([clock] { return clock->canReadLine(); }, testsupport::kDesktopAnswerMs)
        && clock->readLine().startsWith("window ");
}

std::unique_ptr<MainWindow> tst_StalledShare::openRecorder(const QString &folder)
{
    return openRecorderInto(folder, QSize(320, 240));
}

void tst_StalledShare::stopTakesEffectAtThePressWhileTheFolderStalls_data()
{
    QTest::addColumn<bool>("fuse");
    QTest::addColumn<bool>("library");
    QTest::newRow("share whose daemon is stopped") << true << false;
    QTest::newRow("writes held in the engine") << false << false;
    // The library is set to open after a stop, and lists an earlier recording in the same folder:
    // opened, it would look at that file and wait for the folder with the window.
    QTest::newRow("share whose daemon is stopped, library set to open") << true << true;
}

void tst_StalledShare::stopTakesEffectAtThePressWhileTheFolderStalls()
{
    QFETCH(bool, fuse);
    QFETCH(bool, library);
    QFile::remove(QMainWgt::historyFilePath());
    Stall stall;
    QString why;
    const QString folder = stallableFolder(fuse, &stall, &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    auto window = openRecorder(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QString earlier;
    if (library) {
        QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
        QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
        QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
        QCOMPARE(testsupport::filesIn(folder).size(), 1);
        earlier = testsupport::filesIn(folder).first();
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::xpath(QMainWgt::historyFilePath(),
                                      QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(earlier)),
            QStringLiteral("1"), testsupport::kDesktopAnswerMs);
        currentProjectSetting()->general.bOpenHistory = true;
        QVERIFY(desktop::waitForShown(screen->recordButton()));
    }

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);
    QStringList made = testsupport::filesIn(folder);
    made.removeAll(earlier);
    QCOMPARE(made.size(), 1);
    const QString file = made.first();

    // The folder stops answering; the recording runs on for two seconds of its own time, then the
    // stop is pressed. The GUI thread's timers are watched from the stall on.
    AnswerProbe probe;
    probe.start();
    stall.stall();
    // Whatever fails, the folder answers again before the window goes.
    const auto resumed = qScopeGuard([&stall] { stall.resume(); });
    Watchdog watchdog(kWatchdogMs, stall.resume);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QElapsedTimer stalled;
    stalled.start();
    while (stalled.elapsed() < 2000)
        QTest::qWait(50);
    // The press lies between this reading and the moment the window shows the stop.
    const double pressedAt = nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6;
    QElapsedTimer sinceStop;
    sinceStop.start();
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const qint64 stopTookMs = sinceStop.elapsed();
    const double stoppedBy = pressedAt + stopTookMs / 1e3;
    QVERIFY2(!watchdog.fired, "the program waited for the stalled folder until the test let it go");
    QVERIFY2(stopTookMs < kAnswerBoundMs, qPrintable(QStringLiteral("the stop took %1 ms").arg(stopTookMs)));
    // The user is told that the file waits for its folder, by a box that waits for no answer.
    QTRY_VERIFY_WITH_TIMEOUT(!shownBoxes().isEmpty(), testsupport::kDesktopAnswerMs);
    QVERIFY2(shownBoxes().first()->text().contains(QStringLiteral("does not answer")),
        qPrintable(shownBoxes().first()->text()));
    QVERIFY(!QApplication::activeModalWidget());
    while (sinceStop.elapsed() < kStalledAfterStopMs)
        QTest::qWait(50);
    const qint64 longest = probe.longestMs();
    QVERIFY2(!watchdog.fired, "the program waited for the stalled folder until the test let it go");
    QVERIFY2(longest < kAnswerBoundMs, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    // The library writer, not the window, waits for the file meanwhile.
    const QString query = QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file);
    QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(), query).toInt(), 0);
    stall.resume();

    // Once the folder answers, the file is finished whole and listed once.
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::xpath(QMainWgt::historyFilePath(), query), QStringLiteral("1"), 60000);
    const QByteArray errors = decodeErrors(file);
    QVERIFY2(errors.isEmpty(), errors.constData());
    // It holds the time until the press, not until the folder came back: the pictures and sound on
    // their way at the press add less than half a second.
    const double length = testsupport::mediaLengths(file).ffprobe;
    QVERIFY2(length > pressedAt - 0.5 && length < stoppedBy + 0.5,
        qPrintable(QStringLiteral("%1 s recorded, stopped between %2 s and %3 s (the recording's time: %4 s)")
                       .arg(length)
                       .arg(pressedAt)
                       .arg(stoppedBy)
                       .arg(screen->recordObject()->recordedTime() / 1e6)));
    QTRY_VERIFY(window->isVisible());
    for (QLVMessageBox *box : shownBoxes())
        box->close();
}

void tst_StalledShare::stalledFolders()
{
    QTest::addColumn<bool>("fuse");
    QTest::newRow("share whose daemon is stopped") << true;
    QTest::newRow("writes held in the engine") << false;
}

// The folder stops answering while the recording is paused, or before a cut: the resume, the stop
// and the cut take effect at their press, the window answers all along, the user is told at once
// that the folder does not answer (by a box that goes by itself once the file is listed), and once
// the folder answers every part is listed once, decodes, and shows the screen's clock moving over
// the whole stall.
void tst_StalledShare::pressWhileTheFolderStalls(const QString &action)
{
    QFETCH(bool, fuse);
    QFile::remove(QMainWgt::historyFilePath());
    Stall stall;
    QString why;
    const QString folder = stallableFolder(fuse, &stall, &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showClock("time"));
    auto window = openRecorder(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    const auto press = [](QWidget *button) {
        return desktop::waitForShown(button) && desktop::click(desktop::centreOnScreen(button));
    };

    QVERIFY(press(screen->recordButton()));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);
    QCOMPARE(testsupport::filesIn(folder).size(), 1);
    const QString first = testsupport::filesIn(folder).first();
    const bool paused = action != QLatin1String("cut");
    if (paused) {
        QVERIFY(press(toolbar->m_btnPause));
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 2, testsupport::kDesktopAnswerMs);
    }

    AnswerProbe probe;
    probe.start();
    QElapsedTimer stalled;
    stalled.start();
    stall.stall();
    const auto resumed = qScopeGuard([&stall] { stall.resume(); });
    Watchdog watchdog(kWatchdogMs, stall.resume);
    QTest::qWait(2000);
    // What the user pressed takes effect at the press, each within far less than the stall.
    QElapsedTimer sincePress;
    double pressedAt = 0;
    if (action == QLatin1String("resume")) {
        QVERIFY(press(toolbar->m_btnPlay));
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
        QVERIFY2(!watchdog.fired, "the resume waited for the stalled folder until the test let it go");
        QTest::qWait(3000);
    } else if (action == QLatin1String("cut")) {
        const nxc_recorder *before = screen->recordObject()->recorder();
        QVERIFY(press(toolbar->m_btnCut));
        QTRY_VERIFY_WITH_TIMEOUT(screen->recordObject()->recorder() != before, testsupport::kDesktopAnswerMs);
        QCOMPARE(screen->getRecordState(), 1);
        QVERIFY2(!watchdog.fired, "the cut waited for the stalled folder until the test let it go");
        QTest::qWait(3000);
    }
    pressedAt = nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6;
    sincePress.start();
    QVERIFY(press(toolbar->m_btnStop));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const qint64 stopTookMs = sincePress.elapsed();
    const double stoppedBy = pressedAt + stopTookMs / 1e3;
    QVERIFY2(!watchdog.fired, "the stop waited for the stalled folder until the test let it go");
    QVERIFY2(stopTookMs < kAnswerBoundMs, qPrintable(QStringLiteral("the stop took %1 ms").arg(stopTookMs)));
    // Told at once, by a box that waits for no answer.
    QTRY_VERIFY2_WITH_TIMEOUT(!shownBoxes().isEmpty(), qPrintable(logTail()), kAnswerBoundMs);
    QVERIFY2(shownBoxes().last()->text().contains(QStringLiteral("does not answer")),
        qPrintable(shownBoxes().last()->text()));
    QVERIFY(!QApplication::activeModalWidget());
    while (stalled.elapsed() < kLongStallMs)
        QTest::qWait(50);
    const qint64 longest = probe.longestMs();
    QVERIFY2(!watchdog.fired, "the program waited for the stalled folder until the test let it go");
    QVERIFY2(longest < kAnswerBoundMs,
        qPrintable(
            QStringLiteral("the window did not answer for %1 ms of a %2 ms stall").arg(longest).arg(kLongStallMs)));
    stall.resume();

    // Every part is listed once and decodes; the last one ends at the stop's press.
    const int partCount = action == QLatin1String("cut") ? 2 : 1;
    QElapsedTimer made;
    made.start();
    while (testsupport::filesIn(folder).size() != partCount && made.elapsed() < 30000)
        QTest::qWait(100);
    const QStringList parts = testsupport::filesIn(folder);
    QVERIFY2(parts.size() == partCount, qPrintable(parts.join(QLatin1Char(' '))));
    QCOMPARE(parts.first(), first);
    for (const QString &part : parts) {
        const QString query = QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part);
        QTRY_COMPARE_WITH_TIMEOUT(testsupport::xpath(QMainWgt::historyFilePath(), query), QStringLiteral("1"), 60000);
        const QByteArray errors = decodeErrors(part);
        QVERIFY2(errors.isEmpty(), errors.constData());
        // The screen's clock moves in every stretch of it: nothing the screen showed was lost.
        const clockbars::Pacing pacing = clockbars::pacingOf(clockbars::clockReadings(part, QRect(0, 0, 320, 240)), 30);
        QVERIFY2(
            pacing.frames > 0 && pacing.longestFrozenMs < kLongestStillMs, qPrintable(part + ": " + pacing.text()));
    }
    const double length = testsupport::mediaLengths(parts.last()).ffprobe;
    QVERIFY2(length > pressedAt - 0.5 && length < stoppedBy + 0.5,
        qPrintable(
            QStringLiteral("%1 s recorded, stopped between %2 s and %3 s").arg(length).arg(pressedAt).arg(stoppedBy)));
    // The box that told of the folder went by itself once the files were listed.
    QTRY_VERIFY_WITH_TIMEOUT(shownBoxes().isEmpty(), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY(window->isVisible());
}

// A folder that answers, but takes the recording more slowly than it is made: the user is told
// while recording, once, which folder it is and what it does to the recording, in a box that waits
// for no answer, and the log says it too; the recording runs on.
bool tst_StalledShare::recordThreeParts(QMainWgt *screen, const QString &folder, QStringList *parts)
{
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    const auto press = [](QWidget *button) {
        return desktop::waitForShown(button) && desktop::click(desktop::centreOnScreen(button));
    };
    if (!press(screen->recordButton())
        || !QTest::qWaitFor([screen] { return screen->getRecordState() == 1; }, testsupport::kDesktopAnswerMs))
        return false;
    for (int cut = 0; cut < 2; ++cut) {
        QTest::qWait(1000);
        const nxc_recorder *before = screen->recordObject()->recorder();
        if (!press(toolbar->m_btnCut)
            || !QTest::qWaitFor([screen, before] { return screen->recordObject()->recorder() != before; },
                testsupport::kDesktopAnswerMs))
            return false;
    }
    QTest::qWait(1000);
    if (!QTest::qWaitFor([&folder] { return testsupport::filesIn(folder).size() == 3; }, testsupport::kDesktopAnswerMs))
        return false;
    *parts = testsupport::filesIn(folder);
    return true;
}

void tst_StalledShare::slowFolderIsToldOnceWhileRecording()
{
    QFile::remove(QMainWgt::historyFilePath());
    QString why;
    const QString folder = mountShare(&why, kSlowRate);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showClock("noise"));
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    closeLogFile();
    setLogEnabled(true);
    QVERIFY(openLogFile(logPath.toLocal8Bit().constData(), false, true));
    const auto logOff = qScopeGuard([] {
        closeLogFile();
        setLogEnabled(false);
    });
    auto window = openRecorder(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);

    const QString slow = QStringLiteral("more slowly than it is made");
    QTRY_VERIFY_WITH_TIMEOUT(!shownSaying(slow).isEmpty(), kLagToldMs);
    const QString told = shownSaying(slow).first();
    QVERIFY2(told.contains(QDir::toNativeSeparators(folder)), qPrintable(told));
    QVERIFY2(!told.contains(QStringLiteral("does not answer")), qPrintable(told));
    // Told without holding anything: the recording and its toolbar run on.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(screen->getRecordState(), 1);
    const QString timeAtNotice = toolbar->timeText();
    QTest::qWait(3000);
    QVERIFY(toolbar->timeText() > timeAtNotice);
    QCOMPARE(shownSaying(slow).size(), 1);
    QVERIFY2(testsupport::readFile(logPath).contains("takes the recording more slowly than it is made"),
        testsupport::readFile(logPath).right(2000).constData());
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    for (QLVMessageBox *box : shownBoxes())
        box->close();
}

// A slow folder that answers all along is no folder that does not answer: its stop opens the library
// as after any stop, with a box over it naming every part still being written (the parts cut before
// too), which closes by itself once they are all listed. As after any stop: the same recording on
// the mirror at full speed, just before, shows how long this machine, as busy as it is now, takes
// from the stop to the library; the slow folder may add the stop's bounded wait for its file to
// that, never a wait for the parts, which are all still being written when the library opens.
void tst_StalledShare::slowFolderOpensTheLibraryNamingEveryPartStillWritten()
{
    QFile::remove(QMainWgt::historyFilePath());
    QVERIFY(showClock("noise"));
    QString why;
    const QString fast = mountShare(&why);
    if (fast.isEmpty())
        QSKIP(qPrintable(why));
    auto window = openRecorder(fast);
    QVERIFY(window);
    currentProjectSetting()->general.bOpenHistory = true;
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    qint64 fastOpenedAfterMs = -1;
    {
        QStringList fastParts;
        QVERIFY(recordThreeParts(screen, fast, &fastParts));
        QElapsedTimer sinceStop;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
            if (!dialog || !desktop::waitForShown(dialog))
                return;
            poll.stop();
            fastOpenedAfterMs = sinceStop.elapsed();
            dialog->reject();
        });
        poll.start();
        sinceStop.start();
        QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
        QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
        QTRY_VERIFY_WITH_TIMEOUT(fastOpenedAfterMs >= 0, kPartsListedMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), testsupport::kDesktopAnswerMs);
        for (QLVMessageBox *box : shownBoxes())
            box->close();
    }

    // The same recording, by the same window, into the slow folder. Written as it goes, with no
    // regular copy to make at the end through the slow folder.
    const QString folder = mountShare(&why, kSlowRate);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    currentProjectSetting()->outputPath.strVideoOPath = folder;
    QStringList parts;
    QVERIFY(recordThreeParts(screen, folder, &parts));
    const QString shareDisk = m_dir.filePath(QStringLiteral("share-source-%1/recordings").arg(m_folders));

    // What the library shows and what is over it, seen from within its own event loop.
    QElapsedTimer sinceStop;
    AnswerProbe probe;
    qint64 openedAfterMs = -1;
    qint64 heldBackMs = 0;
    QDateTime openedAt;
    QStringList listedAtOpening;
    QString namedOver;
    QStringList wrong;
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
        if (!dialog && sinceStop.elapsed() < testsupport::kDesktopAnswerMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog || !desktop::waitForShown(dialog)) {
            wrong << QStringLiteral("the library did not open");
            return;
        }
        openedAfterMs = sinceStop.elapsed();
        heldBackMs = probe.heldBackMs();
        // What the library lists as it opens (nothing when there is no library file yet).
        openedAt = QDateTime::currentDateTime();
        const bool libraryWritten = QFileInfo::exists(QMainWgt::historyFilePath());
        for (const QString &part : parts) {
            if (!libraryWritten)
                break;
            const QString listed = testsupport::xpath(
                QMainWgt::historyFilePath(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part));
            if (listed != QLatin1String("0"))
                listedAtOpening << part + QStringLiteral(" (") + listed + QLatin1Char(')');
        }
        const QString writing = QStringLiteral("still being finished");
        if (!QTest::qWaitFor([&] { return !shownSaying(writing).isEmpty(); }, testsupport::kDesktopAnswerMs))
            wrong << QStringLiteral("no box names the parts still being written");
        else
            namedOver = shownSaying(writing).first();
        if (!shownSaying(QStringLiteral("does not answer")).isEmpty())
            wrong << shownSaying(QStringLiteral("does not answer")).first();
        // Once every part is listed, the box has nothing more to say.
        const auto allListed = [&parts] {
            for (const QString &part : parts)
                if (testsupport::xpath(QMainWgt::historyFilePath(),
                        QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part))
                    != QLatin1String("1"))
                    return false;
            return true;
        };
        if (!QTest::qWaitFor(allListed, kPartsListedMs)) {
            QStringList sizes;
            for (const QString &part : parts)
                sizes << QString::number(QFileInfo(part).size());
            wrong << QStringLiteral("the parts were not all listed once (%1 bytes)").arg(sizes.join(QLatin1Char(' ')));
        } else if (!QTest::qWaitFor([&] { return shownSaying(writing).isEmpty(); }, testsupport::kDesktopAnswerMs))
            wrong << QStringLiteral("the box stayed once every part was listed");
        dialog->reject();
    });
    poll->start();
    probe.start();
    sinceStop.start();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(openedAfterMs >= 0 || !wrong.isEmpty(), 180000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 180000);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    qInfo("The library opened %lld ms after the stop on the slow folder, %lld ms after it on the fast one",
        static_cast<long long>(openedAfterMs), static_cast<long long>(fastOpenedAfterMs));
    // Opened as after the stop on the fast folder, with at most the stop's wait for its file added,
    // and before any part was written whole.
    QVERIFY2(openedAfterMs < fastOpenedAfterMs + kAnswerBoundMs + heldBackMs,
        qPrintable(QStringLiteral("opened %1 ms after the stop, %2 ms after it on the fast folder, %3 ms of them "
                                  "waiting for a processor")
                       .arg(openedAfterMs)
                       .arg(fastOpenedAfterMs)
                       .arg(heldBackMs)));
    QVERIFY2(listedAtOpening.isEmpty(), qPrintable(listedAtOpening.join(QLatin1Char(' '))));
    // Each part was still written to the share's own disk after the library opened.
    for (const QString &part : parts) {
        const QDateTime written = QFileInfo(shareDisk + QLatin1Char('/') + QFileInfo(part).fileName()).lastModified();
        QVERIFY2(written > openedAt,
            qPrintable(QStringLiteral("%1 was last written at %2, the library opened at %3")
                           .arg(part, written.toString(Qt::ISODateWithMs), openedAt.toString(Qt::ISODateWithMs))));
    }
    // The box over it named every one of them as still being written.
    // Named with what their folder has still to take.
    QVERIFY2(namedOver.contains(QStringLiteral("left to write")), qPrintable(namedOver));
    for (const QString &part : parts)
        QVERIFY2(namedOver.contains(QDir::toNativeSeparators(part)), qPrintable(namedOver));
    for (const QString &part : parts) {
        const QByteArray errors = decodeErrors(part);
        QVERIFY2(errors.isEmpty(), errors.constData());
    }
    for (QLVMessageBox *box : shownBoxes())
        box->close();
}

void tst_StalledShare::startDoesNotWaitForTheFolder_data()
{
    QTest::addColumn<bool>("stalled");
    // A Matroska header is hundreds of bytes: at 5 bytes a second its folder takes minutes for it.
    QTest::newRow("folder that takes 5 bytes a second") << false;
    QTest::newRow("share whose daemon is stopped") << true;
}

// The start on a folder that is slow or does not answer: the window answers all along, the recording
// runs from the press (what the screen shows from then on is in it), and a folder that does not
// answer is told of at once.
void tst_StalledShare::startDoesNotWaitForTheFolder()
{
    QFETCH(bool, stalled);
    QFile::remove(QMainWgt::historyFilePath());
    QString why;
    const QString folder = mountShare(&why, stalled ? 0 : 5);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    const pid_t daemon = m_share.daemon();
    // Matroska writes its header at the start (an MP4 of the program delays it to its first
    // fragment). The program's data folder, where the format is kept, takes its name from the first
    // main window.
    openRecorder(folder).reset();
    QVERIFY(chosenformat::choose(false, QStringLiteral("MKV")));
    const auto formatBack = qScopeGuard([] { chosenformat::forget(); });
    auto window = openRecorder(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    const std::function<void()> resume = [daemon] { ::kill(daemon, SIGCONT); };
    const auto resumed = qScopeGuard(resume);
    Watchdog watchdog(kWatchdogMs, resume);
    if (stalled)
        ::kill(daemon, SIGSTOP);
    QVERIFY(desktop::waitForShown(screen->recordButton()));
    AnswerProbe probe;
    probe.start();
    QElapsedTimer sincePress;
    sincePress.start();
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(screen->recordObject()->recorder(), testsupport::kDesktopAnswerMs);
    const qint64 startedAfterMs = sincePress.elapsed();
    QVERIFY2(!watchdog.fired, "the start waited for the folder until the test let it go");
    if (stalled) {
        QTRY_VERIFY_WITH_TIMEOUT(!shownSaying(QStringLiteral("does not answer")).isEmpty(), kStartAnswerMs);
        QVERIFY2(shownSaying(QStringLiteral("does not answer")).first().contains(QDir::toNativeSeparators(folder)),
            qPrintable(shownSaying(QStringLiteral("does not answer")).first()));
        QVERIFY(!QApplication::activeModalWidget());
    }
    // The recording's clock runs from the press, whatever the folder does.
    QTest::qWait(2000);
    const double recorded = nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6;
    const qint64 longest = probe.longestMs();
    QVERIFY2(longest < kStartAnswerMs + probe.heldBackMs(),
        qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    QVERIFY2(recorded > (sincePress.elapsed() - startedAfterMs) / 1e3 - 0.5 && recorded > 1.5,
        qPrintable(
            QStringLiteral("%1 s recorded in the %2 ms since the press").arg(recorded).arg(sincePress.elapsed())));
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QVERIFY2(probe.longestMs() < kAnswerBoundMs, qPrintable(QStringLiteral("%1 ms").arg(probe.longestMs())));
    for (QLVMessageBox *box : shownBoxes())
        box->close();
}

// The library opened while the folder of its entries does not answer: the window is there at once,
// its rows show what the library file holds, and once the folder answers they show what is there
// (here: the file was deleted behind the share's back before it stalled, so its row is marked).
void tst_StalledShare::libraryOpensWhileTheFolderStalls()
{
    QFile::remove(QMainWgt::historyFilePath());
    QString why;
    const QString folder = mountShare(&why);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    const pid_t daemon = m_share.daemon();
    auto window = openRecorder(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QCOMPARE(testsupport::filesIn(folder).size(), 1);
    const QString file = testsupport::filesIn(folder).first();
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::xpath(QMainWgt::historyFilePath(),
                                  QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file)),
        QStringLiteral("1"), testsupport::kDesktopAnswerMs);
    // Gone from the share's own disk, which its mirror shows once it answers.
    QVERIFY(QFile::remove(m_dir.filePath(
        QStringLiteral("share-source-%1/recordings/%2").arg(m_folders).arg(QFileInfo(file).fileName()))));
    QVERIFY(desktop::waitForShown(screen->historyButton()));

    const std::function<void()> resume = [daemon] { ::kill(daemon, SIGCONT); };
    const auto resumed = qScopeGuard(resume);
    Watchdog watchdog(kWatchdogMs, resume);
    ::kill(daemon, SIGSTOP);
    AnswerProbe probe;
    probe.start();
    QElapsedTimer sinceClick;
    qint64 openedAfterMs = -1;
    qint64 heldBackMs = 0;
    qint64 longestBeforeAnswer = -1;
    bool markedWhileStalled = true;
    bool toldGoneWhileStalled = false;
    bool markedOnceAnswered = false;
    QStringList rows;
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
        if (!dialog && sinceClick.elapsed() < testsupport::kDesktopAnswerMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog || !desktop::waitForShown(dialog))
            return;
        openedAfterMs = sinceClick.elapsed();
        heldBackMs = probe.heldBackMs();
        const QHistorySortModelEx *sorted = dialog->historyList()->sortModel();
        const auto entry = [&]() -> const QHistoryChunk * {
            for (int row = 0; row < sorted->rowCount(); ++row)
                if (const QHistoryChunk *chunk = QHistoryModelEx::chunkOf(sorted->mapToSource(sorted->index(row, 0)));
                    chunk && chunk->filePath() == file)
                    return chunk;
            return nullptr;
        };
        for (int row = 0; row < sorted->rowCount(); ++row)
            rows << QHistoryModelEx::chunkOf(sorted->mapToSource(sorted->index(row, 0)))->filePath();
        QTest::qWait(1000);
        // The file shown while its folder is silent is never said to be gone.
        toldGoneWhileStalled = dialog->isFileMissing() && !dialog->isFolderSilent();
        markedWhileStalled = entry() && entry()->isHighlighted();
        longestBeforeAnswer = probe.longestMs();
        resume();
        markedOnceAnswered
            = QTest::qWaitFor([&] { return entry() && entry()->isHighlighted(); }, testsupport::kDesktopAnswerMs);
        dialog->reject();
    });
    poll->start();
    sinceClick.start();
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->historyButton())));
    QTRY_VERIFY_WITH_TIMEOUT(openedAfterMs >= 0, kWatchdogMs + testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), testsupport::kDesktopAnswerMs);
    QVERIFY2(!watchdog.fired, "the library waited for the stalled folder until the test let it go");
    QVERIFY2(!toldGoneWhileStalled, "the library said a file in the silent folder might be gone");
    QVERIFY2(openedAfterMs < kStartAnswerMs + heldBackMs,
        qPrintable(QStringLiteral("opened %1 ms after the click, %2 ms of them waiting for a processor")
                       .arg(openedAfterMs)
                       .arg(heldBackMs)));
    QVERIFY2(longestBeforeAnswer < kStartAnswerMs + probe.heldBackMs(),
        qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longestBeforeAnswer)));
    QVERIFY2(rows.contains(file), qPrintable(rows.join(QLatin1Char(' '))));
    QVERIFY2(!markedWhileStalled, "the row was marked before its folder answered");
    QVERIFY2(markedOnceAnswered, "the row did not show its file gone once its folder answered");
}

QTEST_MAIN(tst_StalledShare)
#include "tst_StalledShare.moc"
