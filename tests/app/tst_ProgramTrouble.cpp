// The real program, started from outside with a fresh home and a sound server of the test's own,
// in the situations a user meets beyond the buttons: left idle, shown or minimised, it sleeps (few
// context switches, a GUI thread that wakes only when something happens, no camera threads without
// a camera); killed at any step of finishing a recording after Stop, it leaves a whole file that
// the library lists at the next start; killed while it records, in any format, the next start
// makes the file whole and lists it with its real length; killed before any media reached the
// file, at the start or a moment after a cut, it leaves no such file; a second copy started on
// another display leaves the first copy's recording alone. Trouble during a recording (a full
// disk, the output folder deleted, the sound server gone) stops it and tells the user what
// happened and what was kept, and so does a disk that fills only as the stop finishes the file;
// what a full disk cut short is made whole once there is room. Asked to end in any way while the
// engine still finishes a part or the start still completes a left recording, it leaves at once
// and ends within its bound, the settings saved and the unfinished work pending for the next start. Trouble at a start
// is told with its reason: a read-only output folder, a ticked microphone that is not there, a scheduled recording that
// comes due while another records.
#include "ProgramRecording.h"
#include "RunningProgram.h"
#include "common/BusyLoops.h"
#include "common/ChosenFormat.h"
#include "common/DesktopDriver.h"
#include "common/MirroredShare.h"
#include "common/ProcessorWait.h"
#include "common/SmallDisk.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/OutputPathSetting.h"
#include "config/QProjectSetting.h"
#include "library/HistoryFileStamp.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "mainscreen/PendingRecordings.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

#include <csignal>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace program;
using namespace programrecording;
using testsupport::ProcessorWait;

namespace {

const QSize kLibraryWindow(1052, 512);

QStringList taskFolders(qint64 pid)
{
    const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
    QStringList tasks;
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        tasks << folder + QLatin1Char('/') + name;
    return tasks;
}

// The threads' names as the system shows them (15 characters at most).
QStringList threadNames(qint64 pid)
{
    QStringList names;
    for (const QString &task : taskFolders(pid))
        names << QString::fromUtf8(testsupport::readFile(task + QStringLiteral("/comm"))).trimmed();
    return names;
}

// Every time one of the process's threads was switched off a processor, so far: it went to sleep
// or was pushed off. A thread that wakes up costs one.
qint64 contextSwitches(qint64 pid)
{
    qint64 total = 0;
    for (const QString &task : taskFolders(pid)) {
        const QString status = QString::fromUtf8(testsupport::readFile(task + QStringLiteral("/status")));
        for (const QString &line : status.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("ctxt_switches:")))
                total += line.section(QLatin1Char(':'), 1).trimmed().toLongLong();
    }
    return total;
}

// The process's state letter from /proc: 'T' once it has stopped itself.
char processState(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat.at(close + 2) : '?';
}

// The GUI thread's sleeps so far: each time it waited for something and was woken.
qint64 guiThreadWakeUps(qint64 pid)
{
    const QString status = QString::fromUtf8(testsupport::readFile(QStringLiteral("/proc/%1/task/%1/status").arg(pid)));
    for (const QString &line : status.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("voluntary_ctxt_switches:")))
            return line.section(QLatin1Char(':'), 1).trimmed().toLongLong();
    return -1;
}

// The fewest wake-ups a second of the GUI thread over two-second spans, watched until one span
// stays under the bound or the time is up: start-up work may go on after the window shows.
double quietestWakeUpsPerSecond(qint64 pid, double bound, int timeoutMs = 20000)
{
    double quietest = std::numeric_limits<double>::max();
    const QDeadlineTimer deadline(timeoutMs);
    while (quietest >= bound && !deadline.hasExpired()) {
        const qint64 before = guiThreadWakeUps(pid);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(2000);
        quietest = std::min(quietest, (guiThreadWakeUps(pid) - before) * 1000.0 / clock.elapsed());
    }
    return quietest;
}

// Answers the program's message box with Return, as a user who read it.
bool answerMessage()
{
    return answerBox(kMainWindow);
}

// The value of an attribute of the library's entry for that file.
QString libraryEntryValue(const QString &file, const QString &key)
{
    return testsupport::xpath(
        libraryFile(), QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@%2)").arg(file, key));
}

// Every file in the folder, hidden ones too.
QStringList everyFileIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The environment of the harness's other desktop (its display and session bus), for a second
// copy of the program; empty when the harness runs one desktop only.
QProcessEnvironment otherDesktop()
{
    const QString state = qEnvironmentVariable("VIDORRA_HARNESS_STATE");
    const QString display = qEnvironmentVariable("DISPLAY");
    for (const QString &name : QDir(state).entryList({ QStringLiteral("desktop-*.env") }, QDir::Files)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QByteArray &line : testsupport::readFile(state + QLatin1Char('/') + name).split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                environment.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        // The test's own sound server, which the first copy uses too.
        environment.insert(QStringLiteral("PULSE_SERVER"), qEnvironmentVariable("PULSE_SERVER"));
        if (!state.isEmpty() && environment.value(QStringLiteral("DISPLAY")) != display)
            return environment;
    }
    return QProcessEnvironment();
}

// Whether a window of the program's title shows on the display of the environment.
bool programWindowOn(const QProcessEnvironment &environment)
{
    QProcess search;
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^" + kTitle + "$" });
    return search.waitForFinished(10000) && search.exitCode() == 0
        && !search.readAllStandardOutput().trimmed().isEmpty();
}

// Empty when the library's entry for the file and ffprobe, GStreamer's discoverer and MediaInfo
// all give the length of the media its packets hold (within a tenth of a second), else what they
// give.
QString lengthProblem(const QString &file)
{
    const double media = testsupport::packetLength(file);
    const double listed = libraryEntryValue(file, QStringLiteral("Duration")).toDouble() / 1e6;
    const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
    const bool agree = media > 0 && qAbs(listed - media) <= 0.1 && qAbs(lengths.ffprobe - media) <= 0.1
        && qAbs(lengths.discoverer - media) <= 0.1 && qAbs(lengths.mediainfo - media) <= 0.1;
    const QString read
        = QStringLiteral("%1: media %2 s, listed %3 s, %4").arg(file).arg(media).arg(listed).arg(lengths.text());
    qInfo("%s", qPrintable(read));
    return agree ? QString() : read;
}

// The program's box over its windows: a shown window of the program's title that is neither the
// main window nor the library; 0 when none shows.
WId shownBox()
{
    for (WId id : desktop::windowsNamed(kTitle)) {
        const QSize size = desktop::xGeometry(id).size();
        if (size.isValid() && size != kMainWindow && size != kLibraryWindow)
            return id;
    }
    return 0;
}

// A recording whose first part (ended by a cut) the engine is held from finishing for as long as
// the hold file is there, as a slow disk holds it; the second part records on. Empty when the
// program got so far, else what went wrong.
struct HeldPart {
    QTemporaryDir holdFolder;
    QString hold;
    QString folder = QDir::cleanPath(OutputPathSetting::defaultVideoPath());

    HeldPart()
        : hold(holdFolder.path() + QStringLiteral("/hold"))
    {
        QFile file(hold);
        (void)file.open(QIODevice::WriteOnly);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VIDORRA_HOLD_FINISHING"), hold);
        return environment;
    }
    QStringList parts() const
    {
        QStringList paths;
        for (const QString &name : recordingFilesIn(folder))
            paths << folder + QLatin1Char('/') + name;
        return paths;
    }
    void release() { QFile::remove(hold); }
    // F7, a second and a half, a cut, and a second of the next part.
    QString recordAndCut(Program &program)
    {
        const QString started = startRecordingIn(program, false);
        if (!started.isEmpty())
            return started;
        if (!QTest::qWaitFor([&] { return parts().size() == 1 && QFileInfo(parts().first()).size() > 0; }, 30000))
            return QStringLiteral("no recording file; ") + programLogTail();
        QTest::qWait(1500);
        if (!desktop::xdotool({ "key", "alt+n" })
            || !QTest::qWaitFor([&] { return parts().size() == 2; }, testsupport::kDesktopAnswerMs))
            return QStringLiteral("no second part after the cut; ") + programLogTail();
        QTest::qWait(1000);
        return QString();
    }
};

// The exit's bound is 2 s for all its waits together (kExitDeadlineMs). The program's windows go
// before anything waits, so they are gone well within twice that on a busy machine; the process
// ends within three times it. A held finishing lasts far longer (it is let go only after the test).
constexpr int kWindowsGoneMs = 4000;
constexpr int kEndedWithinMs = 6000;
// A share on a slow network, and a recording of a noisy screen long enough to hold far more than
// it takes meanwhile, even on busy processors that encode only some of its pictures.
constexpr qint64 kSlowShareBytesPerSecond = 64 * 1024;
constexpr int kSlowShareRecordingMs = 5000;
// The middle of the capture area's width edit in the main window.
const QPoint kWidthEdit(63, 173);

// Empty when the program's windows went within kWindowsGoneMs and the process ended within
// kEndedWithinMs of the request (timed by ending), still holding the held part (when one is
// given); else what did not.
// Each is late only by what a busy machine kept the program's GUI thread, or this test, waiting for
// a processor.
QString endedWithinTheExitsBound(Program &program, const QElapsedTimer &ending, const HeldPart *held)
{
    const qint64 pid = program.process().processId();
    ProcessorWait heldBack(pid);
    qint64 goneAt = -1;
    const bool ended = QTest::qWaitFor(
        [&] {
            heldBack.ms();
            const bool over = program.process().state() == QProcess::NotRunning;
            if (goneAt < 0 && (over || shownWindowIdsOf(pid).isEmpty()))
                goneAt = ending.elapsed();
            return over;
        },
        testsupport::kDesktopAnswerMs);
    const qint64 endedAt = ending.elapsed();
    const double late = heldBack.ms();
    qInfo("the windows went %lld ms and the process ended %lld ms after the end was asked (%.0f ms waiting for a "
          "processor)",
        goneAt, endedAt, late);
    if (goneAt < 0 || goneAt > kWindowsGoneMs + late)
        return QStringLiteral("the windows still showed %1 ms after the end was asked; ").arg(goneAt)
            + programLogTail();
    if (!ended || endedAt > kEndedWithinMs + late)
        return QStringLiteral("still running %1 ms after the end was asked; ").arg(endedAt) + programLogTail();
    if (held && !QFile::exists(held->hold))
        return QStringLiteral("the hold was let go before the process ended");
    if (program.process().exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program crashed on the way out");
    return QString();
}

// A start with nothing held: once its window shows, every part is listed exactly once, no longer
// pending, and decodes whole, and nothing half-made is left beside them. Empty when so, else what
// is not.
QString nextStartListsEveryPartWhole(const QStringList &parts, const QString &folder)
{
    {
        Program program;
        if (!program.process().waitForStarted() || waitForWindowSized(kMainWindow).isEmpty())
            return QStringLiteral("no 900 x 284 main window at the next start");
        for (const QString &part : parts)
            if (!QTest::qWaitFor([&] { return libraryEntriesFor(part) == QLatin1String("1"); }, 30000))
                return part + QStringLiteral(" is not listed at the next start; ") + programLogTail();
        if (!program.end(20000))
            return QStringLiteral("the next start did not end");
    }
    // The parts and nothing half-made beside them.
    QStringList inFolder;
    for (const QString &name : recordingFilesIn(folder))
        inFolder << folder + QLatin1Char('/') + name;
    if (inFolder != parts || everyFileIn(folder).size() != parts.size())
        return QStringLiteral("the folder holds %1").arg(everyFileIn(folder).join(QLatin1Char(' ')));
    for (const QString &part : parts) {
        if (libraryEntriesFor(part) != QLatin1String("1") || pendingEntriesFor(part) != QLatin1String("0"))
            return part
                + QStringLiteral(": listed %1 times, pending %2 times")
                      .arg(libraryEntriesFor(part), pendingEntriesFor(part));
        const QString problem = decodeProblem(part, 0.5);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

} // namespace

class tst_ProgramTrouble : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void idleProgramSleeps();
    void idleGuiThreadSleeps_data();
    void idleGuiThreadSleeps();
    void killedAfterStopKeepsTheRecording_data();
    void killedAfterStopKeepsTheRecording();
    void killedWhileRecordingKeepsTheMedia_data();
    void killedWhileRecordingKeepsTheMedia();
    void killedBeforeAnyMediaLeavesNoFile();
    void killedJustAfterACutLeavesNoEmptyPart_data();
    void renameCutShortIsSettledAtTheNextStart_data();
    void renameCutShortIsSettledAtTheNextStart();
    void killedJustAfterACutLeavesNoEmptyPart();
    void cutsQueuedWhileHeldAreEachListed_data();
    void cutsQueuedWhileHeldAreEachListed();
    void secondCopyLeavesTheFirstCopysRecording();
    void heldPartHoldsNeitherTheStopNorTheLibrary_data();
    void heldPartHoldsNeitherTheStopNorTheLibrary();
    void endDuringAHeldPartLeavesItForTheNextStart_data();
    void endDuringAHeldPartLeavesItForTheNextStart();
    void endWithinItsBoundWhileAPartIsHeld_data();
    void endWithinItsBoundWhileAPartIsHeld();
    void endWithinItsBoundWhileALeftRecordingIsCompleted();
    void endOnASlowFolderKeepsWhatWaited_data();
    void endOnASlowFolderKeepsWhatWaited();
    void fullDiskStopsAndKeepsWhatWasRecorded_data();
    void fullDiskStopsAndKeepsWhatWasRecorded();
    void fullDiskDuringCutsKeepsEveryPart();
    void fullDiskFileGivesItsLengthWhileTheDiskStaysFull_data();
    void fullDiskFileGivesItsLengthWhileTheDiskStaysFull();
    void fullDiskAtTheStopKeepsTheLastPart_data();
    void fullDiskAtTheStopKeepsTheLastPart();
    void deletedFolderStopsWithANotice();
    void soundServerGoneStopsAnAudioRecording();
    void readOnlyOutputFolderIsToldWithItsReason();
    void recordingWithoutTheTickedMicrophoneIsTold();
    void taskDueDuringARecordingIsToldAndListedAsNotRun();
};

void tst_ProgramTrouble::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xwininfo", "xmllint", "pulseaudio", "pactl", "ffprobe", "ffmpeg" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, xwininfo, xmllint, pulseaudio, pactl, ffprobe and ffmpeg");
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
}

// Shown and left alone, with no camera on the system and nothing playing: the program's threads
// wake a few dozen times a second at most (the level meter's sound, the device poll), and no
// thread of the webcam pipeline runs.
void tst_ProgramTrouble::idleProgramSleeps()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    const qint64 pid = program.process().processId();

    // Start-up work may go on for a while after the window shows: the quietest two seconds of the
    // first twenty count. A program that polls never has a quiet stretch.
    constexpr double kMostPerSecond = 200;
    double quietest = std::numeric_limits<double>::max();
    const QDeadlineTimer deadline(20000);
    while (quietest >= kMostPerSecond && !deadline.hasExpired()) {
        const qint64 before = contextSwitches(pid);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(2000);
        quietest = std::min(quietest, (contextSwitches(pid) - before) * 1000.0 / clock.elapsed());
    }
    QVERIFY2(quietest < kMostPerSecond, qPrintable(QStringLiteral("%1 context switches a second").arg(quietest)));

    const QStringList names = threadNames(pid);
    QVERIFY2(!names.isEmpty(), "the program's threads cannot be read");
    for (const QString &name : names)
        QVERIFY2(!name.startsWith(QLatin1String("QCamera")), qPrintable(names.join(QLatin1String(", "))));
    QCOMPARE(program.process().state(), QProcess::Running);
}

void tst_ProgramTrouble::idleGuiThreadSleeps_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("shown") << false;
    QTest::newRow("minimised") << true;
}

// Left alone, shown or out of sight, the GUI thread sleeps: no timer polls for tool tips or for
// the sound devices (those tell of their changes), so it wakes only when something happens.
void tst_ProgramTrouble::idleGuiThreadSleeps()
{
    QFETCH(bool, minimised);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    const qint64 pid = program.process().processId();
    if (minimised) {
        const QList<WId> windows = desktop::windowsNamed(kTitle);
        QVERIFY(!windows.isEmpty());
        for (WId id : windows)
            QVERIFY(desktop::xdotool({ "windowminimize", QString::number(id) }));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindowsSized(kMainWindow).isEmpty(), testsupport::kDesktopAnswerMs);
    }
    // A timer of 200 ms alone would wake it five times a second.
    constexpr double kMostPerSecond = 2.5;
    const double quietest = quietestWakeUpsPerSecond(pid, kMostPerSecond);
    qInfo("GUI thread: %.1f wake-ups a second at the quietest", quietest);
    QVERIFY2(quietest < kMostPerSecond, qPrintable(QStringLiteral("%1 wake-ups a second").arg(quietest)));
    QCOMPARE(program.process().state(), QProcess::Running);
}

void tst_ProgramTrouble::killedAfterStopKeepsTheRecording_data()
{
    // The step of finishing the recording at which the program is killed. Whichever it is, the
    // library holds the recording once at the next start, and names no file that is not whole.
    QTest::addColumn<QString>("step");
    QTest::newRow("regular copy written, not yet in place") << QStringLiteral("regular-copy-written");
    QTest::newRow("final file in place") << QStringLiteral("final-file-in-place");
    QTest::newRow("library entry about to be saved") << QStringLiteral("library-entry-saving");
    QTest::newRow("library entry saved") << QStringLiteral("library-entry-saved");
}

// A recording from the Start/Stop key, then Stop; the program is killed (SIGKILL) at a chosen
// step of finishing it. The recording decodes whole, under its own name, and after the next start
// the library is a valid file whose entries name only that recording.
void tst_ProgramTrouble::killedAfterStopKeepsTheRecording()
{
    QFETCH(QString, step);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString videos = OutputPathSetting::defaultVideoPath();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIDORRA_HOLD_AT"), step);
    {
        Program program(QStringList(), environment);
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QStringList files = recordingsIn(videos);
                return files.size() == 1 && QFileInfo(files.first()).size() > 0;
            }(),
            testsupport::kDesktopAnswerMs);
        // A second and more of pictures and sound in the file.
        QTest::qWait(1500);
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        const qint64 pid = program.process().processId();
        QTRY_VERIFY_WITH_TIMEOUT(processState(pid) == 'T', 30000);
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(program.process().waitForFinished(10000));
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
    }

    const QStringList files = recordingsIn(videos);
    QCOMPARE(files.size(), 1);
    const QString file = files.first();
    const QString problem = decodeProblem(file, 0.5);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The next start, ended as the system ends it at log-out.
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        ::kill(pid_t(program.process().processId()), SIGTERM);
        QVERIFY(program.process().waitForFinished(30000));
    }
    QCOMPARE(recordingsIn(videos), files);
    QVERIFY(decodeProblem(file, 0.5).isEmpty());
    // Nothing half-made is left beside it.
    QCOMPARE(everyFileIn(QFileInfo(file).path()), QStringList { QFileInfo(file).fileName() });
    QCOMPARE(testsupport::xmllintStatus(libraryFile()), 0);
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("1"));
    QCOMPARE(testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")), QStringLiteral("1"));
    const double seconds
        = testsupport::xpath(libraryFile(), QStringLiteral("string(/ROOTITEM/HISTORY_ITEM/@Duration)")).toDouble()
        / 1e6;
    QVERIFY2(seconds >= 0.5, qPrintable(QString::number(seconds)));
}

void tst_ProgramTrouble::killedWhileRecordingKeepsTheMedia_data()
{
    // Every container of the video page and every format of the audio page, as the pages name
    // them, with the file suffix each records to.
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("mediaType");
    // GStreamer's discoverer reads no length (0) from the program's MPEG-TS files, those of a
    // normal stop too: it is not asked there.
    QTest::addColumn<bool>("discovererReadsLength");
    for (const QString &type : chosenformat::videoTypes())
        QTest::newRow(qPrintable(type)) << false << type << (type != QLatin1String("TS"));
    for (const QString &type : chosenformat::audioTypes())
        QTest::newRow(qPrintable(type)) << true << type << true;
}

// Killed (SIGKILL) while it records, a few seconds in: whatever the format, the next start keeps
// the file, makes it whole as a stop does and lists it once with the length its media has, and
// ffprobe, GStreamer's discoverer and (for sound) mutagen all read that length.
void tst_ProgramTrouble::killedWhileRecordingKeepsTheMedia()
{
    QFETCH(bool, audio);
    QFETCH(QString, mediaType);
    QFETCH(bool, discovererReadsLength);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(chosenformat::choose(audio, mediaType));
    const QString folder
        = QDir::cleanPath(audio ? OutputPathSetting::defaultAudioPath() : OutputPathSetting::defaultVideoPath());
    QDir(folder).removeRecursively();
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });

    QString file;
    {
        Program program;
        const QString started = startRecordingIn(program, audio);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QStringList files = recordingFilesIn(folder);
                return files.size() == 1 && QFileInfo(folder + QLatin1Char('/') + files.first()).size() > 0;
            }(),
            testsupport::kDesktopAnswerMs);
        file = folder + QLatin1Char('/') + recordingFilesIn(folder).first();
        // A few seconds of media: more than the last unfinished cluster or fragment.
        QTest::qWait(3000);
        ::kill(pid_t(program.process().processId()), SIGKILL);
        QVERIFY(program.process().waitForFinished(10000));
    }
    QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));

    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
        QVERIFY(program.end());
    }
    QCOMPARE(recordingFilesIn(folder), QStringList { QFileInfo(file).fileName() });
    QCOMPARE(everyFileIn(folder), QStringList { QFileInfo(file).fileName() });
    QCOMPARE(testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")), QStringLiteral("1"));
    const double listed
        = testsupport::xpath(libraryFile(), QStringLiteral("string(/ROOTITEM/HISTORY_ITEM/@Duration)")).toDouble()
        / 1e6;
    const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
    const QString read = QStringLiteral("%1: listed %2 s, ffprobe %3, discoverer %4, mutagen %5")
                             .arg(QFileInfo(file).fileName())
                             .arg(listed)
                             .arg(lengths.ffprobe)
                             .arg(lengths.discoverer)
                             .arg(lengths.mutagen);
    qInfo("%s", qPrintable(read));
    // Some muxers hold the last second or two until their page or cluster is full (Ogg).
    QVERIFY2(listed >= 0.5, qPrintable(read));
    QVERIFY2(qAbs(lengths.ffprobe - listed) <= 0.5, qPrintable(read));
    if (discovererReadsLength)
        QVERIFY2(qAbs(lengths.discoverer - listed) <= 0.5, qPrintable(read));
    if (audio)
        QVERIFY2(qAbs(lengths.mutagen - listed) <= 0.5, qPrintable(read));
    const QString problem = decodeProblem(file, 0.5);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Killed just after the recording's file was made, before the first second of media reached it:
// the file holds a header alone, which no player opens. At the next start it is gone, and the
// library does not name it.
void tst_ProgramTrouble::killedBeforeAnyMediaLeavesNoFile()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    const QString videos = OutputPathSetting::defaultVideoPath();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIDORRA_HOLD_AT"), QStringLiteral("recording-file-made"));
    QString file;
    {
        Program program(QStringList(), environment);
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        const qint64 pid = program.process().processId();
        QTRY_VERIFY_WITH_TIMEOUT(processState(pid) == 'T', 30000);
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(program.process().waitForFinished(10000));
        const QStringList files = recordingsIn(videos);
        QCOMPARE(files.size(), 1);
        file = files.first();
        QVERIFY2(!decodeProblem(file, 0.1).isEmpty(), "the file holds media already");
    }
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(file), testsupport::kDesktopAnswerMs);
        ::kill(pid_t(program.process().processId()), SIGTERM);
        QVERIFY(program.process().waitForFinished(30000));
    }
    QCOMPARE(everyFileIn(videos), QStringList());
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("0"));
}

void tst_ProgramTrouble::renameCutShortIsSettledAtTheNextStart_data()
{
    // Where the rename of a library entry's file is killed, and the name the file keeps.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("nameOnDisk");
    QTest::newRow("rename noted, file not yet renamed")
        << QStringLiteral("library-rename-noted") << QStringLiteral("take.mp4");
    QTest::newRow("file renamed, library not yet saved")
        << QStringLiteral("library-rename-file-renamed") << QStringLiteral("v1.2 final.cut.mp4");
}

// The library list renames an entry's file as the user does (the library test program started as a
// child for it) and is killed at a step of the rename, its note beside the library file. The next
// start of the program, before anything opens the library, leaves the library file naming the file
// as it is on disk, and the note gone.
void tst_ProgramTrouble::renameCutShortIsSettledAtTheNextStart()
{
    QFETCH(QString, step);
    QFETCH(QString, nameOnDisk);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString take = folder.filePath(QStringLiteral("take.mp4"));
    const QString renamed = folder.filePath(QStringLiteral("v1.2 final.cut.mp4"));
    QVERIFY(testsupport::writeFile(take, QByteArray(4096, '\0')));
    {
        QHistoryManager library;
        library.load(libraryFile(), true);
        auto *entry = new QHistoryChunk;
        entry->setValue(QStringLiteral("FilePath"), take);
        entry->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
        // As listed: the list that renames has nothing of its own to write.
        entry->setFileStamp(HistoryFileStamp::of(take));
        library.addChunk(entry, false);
    }
    const QString note = libraryFile() + QStringLiteral(".rename");
    QFile::remove(note);

    QProcess renamer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIDORRA_TEST_RENAME_FROM"), take);
    environment.insert(QStringLiteral("VIDORRA_TEST_RENAME_TO"), QStringLiteral("v1.2 final.cut"));
    environment.insert(QStringLiteral("VIDORRA_TEST_RENAME_AS_PROGRAM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("VIDORRA_HOLD_AT"), step);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    renamer.setProcessEnvironment(environment);
    renamer.setProcessChannelMode(QProcess::ForwardedChannels);
    renamer.start(testsupport::testBinary(QStringLiteral("tst_HistoryListLoad")), QStringList());
    QVERIFY(renamer.waitForStarted());
    const qint64 pid = renamer.processId();
    QTRY_VERIFY_WITH_TIMEOUT(processState(pid) == 'T' || renamer.state() == QProcess::NotRunning, 60000);
    QVERIFY2(renamer.state() == QProcess::Running,
        qPrintable(QStringLiteral("the rename ended (%1) without reaching %2").arg(renamer.exitCode()).arg(step)));
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(renamer.waitForFinished(10000));
    QCOMPARE(renamer.exitStatus(), QProcess::CrashExit);
    // The kill left the rename noted and the library naming the old file.
    QVERIFY(QFileInfo::exists(note));
    QCOMPARE(libraryEntriesFor(take), QStringLiteral("1"));
    const QString onDisk = folder.filePath(nameOnDisk);
    QVERIFY(QFileInfo::exists(onDisk));
    QVERIFY(!QFileInfo::exists(onDisk == take ? renamed : take));

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    // The window is up and the library never opened: the start itself settled the rename.
    QVERIFY(!QFileInfo::exists(note));
    QCOMPARE(testsupport::xmllintStatus(libraryFile()), 0);
    QCOMPARE(testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")), QStringLiteral("1"));
    QCOMPARE(libraryEntriesFor(onDisk), QStringLiteral("1"));
    QVERIFY(program.end());
    QCOMPARE(libraryEntriesFor(onDisk), QStringLiteral("1"));
    QVERIFY(QFileInfo::exists(onDisk));
}

void tst_ProgramTrouble::killedJustAfterACutLeavesNoEmptyPart_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("mediaType");
    // Formats whose header alone FFmpeg does not open.
    QTest::newRow("WEBM") << false << QStringLiteral("WEBM");
    QTest::newRow("OGG") << true << QStringLiteral("OGG");
}

// Killed a moment after a cut (Alt+N), before the first second of the next part reached its file:
// that file holds its container's header alone. The next start removes it, and says so in the
// log; the part before the cut is kept, whole, and listed.
void tst_ProgramTrouble::killedJustAfterACutLeavesNoEmptyPart()
{
    QFETCH(bool, audio);
    QFETCH(QString, mediaType);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    QVERIFY(chosenformat::choose(audio, mediaType));
    const QString folder
        = QDir::cleanPath(audio ? OutputPathSetting::defaultAudioPath() : OutputPathSetting::defaultVideoPath());
    QDir(folder).removeRecursively();
    const auto cleanUp = qScopeGuard([] { QDir(appDataPath() + QStringLiteral("/format")).removeRecursively(); });
    const auto fileIn = [&folder](int index) {
        const QStringList files = recordingFilesIn(folder);
        return files.size() > index ? folder + QLatin1Char('/') + files.at(index) : QString();
    };

    QString first;
    QString next;
    {
        Program program;
        const QString started = startRecordingIn(program, audio);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTRY_VERIFY_WITH_TIMEOUT(
            !fileIn(0).isEmpty() && QFileInfo(fileIn(0)).size() > 0, testsupport::kDesktopAnswerMs);
        first = fileIn(0);
        // More than a cluster or page of media in the first part.
        QTest::qWait(2500);
        QVERIFY(desktop::xdotool({ "key", "alt+n" }));
        // The next part's header is written as its file is made; its first media a second later.
        QVERIFY(QTest::qWaitFor(
            [&] { return !fileIn(1).isEmpty() && QFileInfo(fileIn(1)).size() > 0; }, testsupport::kDesktopAnswerMs));
        ::kill(pid_t(program.process().processId()), SIGKILL);
        QVERIFY(program.process().waitForFinished(10000));
        next = fileIn(1);
        QVERIFY2(!decodeProblem(next, 0.1).isEmpty(), "the next part holds media already");
    }
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(next), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(
            libraryEntriesFor(first) == QStringLiteral("1"), qPrintable(programLogTail(40)), 30000);
        QVERIFY(program.end());
    }
    QVERIFY2(QString::fromUtf8(testsupport::readFile(programLogFile()))
                 .contains(QStringLiteral("Removed %1: the last run ended before any media reached it").arg(next)),
        qPrintable(programLogTail()));
    QCOMPARE(everyFileIn(folder), QStringList { QFileInfo(first).fileName() });
    const QString firstProblem = decodeProblem(first, 1.0);
    QVERIFY2(firstProblem.isEmpty(), qPrintable(firstProblem));
    QCOMPARE(libraryEntriesFor(next), QStringLiteral("0"));
    QCOMPARE(pendingEntriesFor(next), QStringLiteral("0"));
}

void tst_ProgramTrouble::cutsQueuedWhileHeldAreEachListed_data()
{
    QTest::addColumn<int>("cuts");
    QTest::newRow("two cuts") << 2;
    QTest::newRow("three cuts") << 3;
}

// A recording started with F7 is cut two or three times while the program is held (SIGSTOP), as
// a GUI thread busy for a moment takes the presses back to back; then F7 stops it. The library
// opens after the stop and lists every part once, each a file that ffprobe reads and ffmpeg decodes
// whole, with its picture and its sound; SIGTERM then ends the program within a few seconds.
void tst_ProgramTrouble::cutsQueuedWhileHeldAreEachListed()
{
    QFETCH(int, cuts);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString folder = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    const auto partsIn = [&folder] {
        QStringList paths;
        for (const QString &name : recordingFilesIn(folder))
            paths << folder + QLatin1Char('/') + name;
        return paths;
    };
    Program program;
    const QString started = startRecordingIn(program, false);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const pid_t pid = pid_t(program.process().processId());
    QTRY_VERIFY2_WITH_TIMEOUT(partsIn().size() == 1 && QFileInfo(partsIn().first()).size() > 0,
        qPrintable(partsIn().join(QLatin1String(", ")) + QLatin1Char(' ') + programLogTail()), 30000);
    QTest::qWait(1500);
    ::kill(pid, SIGSTOP);
    QTRY_COMPARE_WITH_TIMEOUT(processState(pid), 'T', testsupport::kDesktopAnswerMs);
    for (int cut = 0; cut < cuts; ++cut)
        QVERIFY(desktop::xdotool({ "key", "alt+n" }));
    ::kill(pid, SIGCONT);
    QTRY_VERIFY2_WITH_TIMEOUT(
        partsIn().size() == cuts + 1, qPrintable(programLogTail()), testsupport::kDesktopAnswerMs);
    // The last part records for a while before the stop.
    QTest::qWait(1000);
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QVERIFY2(!waitForWindowSized(kLibraryWindow, 30000).isEmpty(),
        qPrintable(QStringLiteral("no library window after the stop; ") + programLogTail()));

    const QStringList parts = partsIn();
    QCOMPARE(parts.size(), cuts + 1);
    for (const QString &part : parts) {
        QVERIFY2(libraryEntriesFor(part) == QLatin1String("1"), qPrintable(part + QLatin1Char(' ') + programLogTail()));
        QCOMPARE(pendingEntriesFor(part), QStringLiteral("0"));
        const QString problem = decodeProblem(part, 0);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        int code = -1;
        const QByteArray streams = testsupport::runTool(QStringLiteral("ffprobe"),
            { "-v", "error", "-count_packets", "-show_entries", "stream=codec_type,nb_read_packets", "-of", "csv=p=0",
                part },
            &code);
        QCOMPARE(code, 0);
        QVERIFY2(streams.contains("video,") && streams.contains("audio,") && !streams.contains(",0\n"),
            qPrintable(part + QStringLiteral(": ") + QString::fromUtf8(streams)));
    }

    // Within five seconds, late only by what a busy machine kept the program or this test waiting
    // for a processor.
    ProcessorWait waited(pid);
    QElapsedTimer ending;
    ending.start();
    ::kill(pid, SIGTERM);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     waited.ms();
                     return program.process().state() == QProcess::NotRunning;
                 },
                 testsupport::kDesktopAnswerMs),
        qPrintable(programLogTail()));
    const qint64 elapsed = ending.elapsed();
    const double heldBack = waited.ms();
    QVERIFY2(elapsed < 5000 + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
}

void tst_ProgramTrouble::heldPartHoldsNeitherTheStopNorTheLibrary_data()
{
    // How the box naming the held part goes: answered by the user while the library is open, or
    // by itself once the part is listed.
    QTest::addColumn<bool>("answered");
    QTest::newRow("answered with the library open") << true;
    QTest::newRow("closed once the part is listed") << false;
}

// A recording cut once and stopped a second later while the engine is held from finishing the
// part the cut ended (as a slow disk holds it). The stop returns and the library opens within a
// few seconds, listing the stop's own part; the box names the held part alone and can be answered
// while the library is open. Once the part is let go, it is listed once, whole, no longer pending,
// and a box the user left open closes by itself.
void tst_ProgramTrouble::heldPartHoldsNeitherTheStopNorTheLibrary()
{
    QFETCH(bool, answered);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    HeldPart held;
    Program program(QStringList(), held.environment());
    const auto release = qScopeGuard([&] { held.release(); });
    const QString recorded = held.recordAndCut(program);
    QVERIFY2(recorded.isEmpty(), qPrintable(recorded));
    const QStringList parts = held.parts();
    QCOMPARE(parts.size(), 2);

    QElapsedTimer stop;
    stop.start();
    ProcessorWait waited(program.process().processId());
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    // The program waits 5 s for the part and 3 s more for the library file at most: twice that,
    // late only by what a busy machine kept the program or this test waiting for a processor.
    const bool opened = !waitForWindowSized(kLibraryWindow, testsupport::kDesktopAnswerMs).isEmpty();
    const qint64 openedAt = stop.elapsed();
    const double late = waited.ms();
    QVERIFY2(opened && openedAt < 16000 + late,
        qPrintable(QStringLiteral("no library window %1 ms after the stop (%2 ms waiting for a processor); ")
                       .arg(openedAt)
                       .arg(late)
            + programLogTail()));
    qInfo("the library opened %lld ms after the stop while a part was held (%.0f ms waiting for a processor)", openedAt,
        late);
    QCOMPARE(libraryEntriesFor(parts.at(1)), QStringLiteral("1"));
    QCOMPARE(libraryEntriesFor(parts.at(0)), QStringLiteral("0"));
    QCOMPARE(pendingEntriesFor(parts.at(0)), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(shownBox() != 0, testsupport::kDesktopAnswerMs);
    const QString told = toldUser();
    QVERIFY2(told.contains(QLatin1String("still being finished")) && told.contains(parts.at(0))
            && !told.contains(parts.at(1)),
        qPrintable(told));

    if (answered) {
        const QString box = QString::number(shownBox());
        QVERIFY(desktop::xdotool({ "windowactivate", "--sync", box }));
        QVERIFY(desktop::xdotool({ "key", "Return" }));
        QTRY_COMPARE_WITH_TIMEOUT(shownBox(), WId(0), testsupport::kDesktopAnswerMs);
        QVERIFY(!shownWindowsSized(kLibraryWindow).isEmpty());
    }
    held.release();
    // The part is listed as soon as it is finished, while the library window stays open, and a box
    // left open goes by itself then.
    QTRY_VERIFY2_WITH_TIMEOUT(libraryEntriesFor(parts.at(0)) == QLatin1String("1"), qPrintable(programLogTail()),
        testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(pendingEntriesFor(parts.at(0)), QStringLiteral("0"), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(shownBox(), WId(0), testsupport::kDesktopAnswerMs);
    QVERIFY(closeWindowsSized(kLibraryWindow));
    for (const QString &part : parts) {
        const QString problem = decodeProblem(part, 0.5);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(libraryEntryValue(part, QStringLiteral("FileSize")).toLongLong(), QFileInfo(part).size());
    }
    QVERIFY(program.end(20000));
}

void tst_ProgramTrouble::endDuringAHeldPartLeavesItForTheNextStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGTERM with the library open after the stop") << QStringLiteral("library");
    QTest::newRow("SIGTERM while the next part records") << QStringLiteral("recording");
    QTest::newRow("main window closed after the stop") << QStringLiteral("close");
}

// The program ends while the engine is held from finishing the part a cut ended: by SIGTERM with
// the library open after the stop, by SIGTERM while the next part records, or by closing the main
// window after a stop that opened no library. It ends within a few seconds, leaving the held part
// named as pending and out of the library, with no box on the way. The next start makes it whole
// and lists it once; every part decodes whole.
void tst_ProgramTrouble::endDuringAHeldPartLeavesItForTheNextStart()
{
    QFETCH(QString, how);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog([&](QProjectSetting &settings) {
        if (how == QLatin1String("close"))
            settings.general.bOpenHistory = false;
    }));
    HeldPart held;
    QStringList parts;
    {
        Program program(QStringList(), held.environment());
        const auto release = qScopeGuard([&] { held.release(); });
        const QString recorded = held.recordAndCut(program);
        QVERIFY2(recorded.isEmpty(), qPrintable(recorded));
        parts = held.parts();
        if (how == QLatin1String("library")) {
            QVERIFY(desktop::xdotool({ "key", "F7" }));
            QVERIFY2(!waitForWindowSized(kLibraryWindow, testsupport::kDesktopAnswerMs).isEmpty(),
                qPrintable(programLogTail()));
        } else if (how == QLatin1String("close")) {
            QVERIFY(desktop::xdotool({ "key", "F7" }));
            // Back at its idle size once the stop is through.
            QTRY_VERIFY_WITH_TIMEOUT(!shownWindowsSized(kMainWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        }
        QElapsedTimer ending;
        ending.start();
        if (how == QLatin1String("close"))
            QVERIFY(closeWindowsSized(kMainWindow));
        else
            ::kill(pid_t(program.process().processId()), SIGTERM);
        // The exit's waits take 2 s together at most (endWithinItsBoundWhileAPartIsHeld holds it to
        // that); here only its end is awaited.
        QVERIFY2(program.process().waitForFinished(20000),
            qPrintable(QStringLiteral("still running %1 ms after the end was asked; ").arg(ending.elapsed())
                + programLogTail()));
        qInfo("the program ended %lld ms after it was asked while a part was held", ending.elapsed());
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(!toldUser().contains(QLatin1String("still being finished")) || how == QLatin1String("library"),
            qPrintable(toldUser()));
    }
    QCOMPARE(parts.size(), 2);
    QCOMPARE(libraryEntriesFor(parts.at(0)), QStringLiteral("0"));
    QCOMPARE(pendingEntriesFor(parts.at(0)), QStringLiteral("1"));
    const QString next = nextStartListsEveryPartWhole(parts, held.folder);
    QVERIFY2(next.isEmpty(), qPrintable(next));
}

void tst_ProgramTrouble::endWithinItsBoundWhileAPartIsHeld_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tray Quit") << QStringLiteral("tray");
    QTest::newRow("close box, then Exit") << QStringLiteral("close box");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
}

// A recording cut once and stopped while the engine is held from finishing the part the cut ended
// (as a slow disk holds it, for as long as the test likes); then the capture area's width is typed
// and at once the end is asked for: by the tray's Quit, by the close box and Exit in its choice,
// or by SIGTERM. The windows go at once and the process ends within the exit's bound while the
// part is still held; the width just typed is in the settings file. The held part stays pending,
// out of the library, and the next start makes it whole and lists every part once.
void tst_ProgramTrouble::endWithinItsBoundWhileAPartIsHeld()
{
    QFETCH(QString, how);
    bool noTrayer = false;
    const std::unique_ptr<TrayHost> tray = trayFor(how, &noTrayer);
    if (noTrayer)
        QSKIP("needs trayer");
    QVERIFY(!tray || tray->isUp());
    const QList<QRect> iconsBefore = TrayHost::embeddedIcons();
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog([](QProjectSetting &settings) {
        settings.general.bOpenHistory = false;
        settings.bc_pop_close_message = true;
    }));
    HeldPart held;
    QStringList parts;
    {
        Program program(QStringList(), held.environment());
        const auto release = qScopeGuard([&] { held.release(); });
        const QString recorded = held.recordAndCut(program);
        QVERIFY2(recorded.isEmpty(), qPrintable(recorded));
        parts = held.parts();
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        // Back at its idle size once the stop is through.
        QTRY_VERIFY_WITH_TIMEOUT(!shownWindowsSized(kMainWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        const QRect window = shownWindowsSized(kMainWindow).value(0);
        QRect icon;
        if (tray) {
            icon = waitForNewTrayIcon(iconsBefore);
            QVERIFY(icon.isValid());
        }
        QVERIFY(desktop::click(window.topLeft() + kWidthEdit));
        QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+a")));
        QVERIFY(desktop::typeText(QStringLiteral("500")));
        QVERIFY(desktop::pressKeys(QStringLiteral("Return")));

        QElapsedTimer ending;
        const QString asked = askTheEnd(how, program.process().processId(), icon, window, ending);
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        const QString ended = endedWithinTheExitsBound(program, ending, &held);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }
    QCOMPARE(
        testsupport::xpath(settingsFile(), QStringLiteral("string(//q_record.szRec)")).section(QLatin1Char(','), 0, 0),
        QStringLiteral("500"));
    QCOMPARE(parts.size(), 2);
    QCOMPARE(libraryEntriesFor(parts.at(0)), QStringLiteral("0"));
    QCOMPARE(pendingEntriesFor(parts.at(0)), QStringLiteral("1"));
    const QString next = nextStartListsEveryPartWhole(parts, held.folder);
    QVERIFY2(next.isEmpty(), qPrintable(next));
}

// A recording left pending (the program ended while a cut part was held) is being completed at the
// next start, and the completion is held as a slow disk holds it, when SIGTERM comes: the window
// goes at once and the process ends within the exit's bound while the completion is still held,
// leaving the recording pending. The start after makes every part whole and lists it once.
void tst_ProgramTrouble::endWithinItsBoundWhileALeftRecordingIsCompleted()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    HeldPart held;
    const auto release = qScopeGuard([&] { held.release(); });
    QStringList parts;
    {
        Program program(QStringList(), held.environment());
        const QString recorded = held.recordAndCut(program);
        QVERIFY2(recorded.isEmpty(), qPrintable(recorded));
        parts = held.parts();
        ::kill(pid_t(program.process().processId()), SIGTERM);
        QVERIFY2(program.process().waitForFinished(30000), qPrintable(programLogTail()));
    }
    QCOMPARE(parts.size(), 2);
    QCOMPARE(pendingEntriesFor(parts.at(0)), QStringLiteral("1"));
    {
        // The hold is still there: this start's completion of the left parts waits on it.
        Program program(QStringList(), held.environment());
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTest::qWait(1000);
        QCOMPARE(libraryEntriesFor(parts.at(0)), QStringLiteral("0"));
        QElapsedTimer ending;
        ending.start();
        ::kill(pid_t(program.process().processId()), SIGTERM);
        const QString ended = endedWithinTheExitsBound(program, ending, &held);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }
    QCOMPARE(libraryEntriesFor(parts.at(0)), QStringLiteral("0"));
    QCOMPARE(pendingEntriesFor(parts.at(0)), QStringLiteral("1"));
    held.release();
    const QString next = nextStartListsEveryPartWhole(parts, held.folder);
    QVERIFY2(next.isEmpty(), qPrintable(next));
}

void tst_ProgramTrouble::endOnASlowFolderKeepsWhatWaited_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cut"); // in its middle, so that two parts are written at once
    QTest::newRow("tray Quit") << QStringLiteral("tray") << false;
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM") << false;
    QTest::newRow("SIGTERM after a cut") << QStringLiteral("SIGTERM") << true;
    QTest::newRow("SIGKILL at the stop") << QStringLiteral("SIGKILL") << false;
    QTest::newRow("SIGKILL while recording") << QStringLiteral("SIGKILL while recording") << false;
}

// The output folder is a share whose writes crawl (a slow network's 64 KB/s), and a full-screen
// noisy picture is recorded in MP4 for a few seconds (cut in two, or not), far more than the share
// takes meanwhile.
// Right after the stop the end comes: the tray's Quit, SIGTERM or SIGKILL; or SIGKILL while it
// records. The process ends within the exit's bound all the same (Quit, SIGTERM), and what the
// share had not taken waits on the local disk. The next start, on the same share at full speed,
// lists each part once, whole and decoding without an error: as long as it was recorded, or
// after a kill short of no more than 3 s, which the user is told with the recording when it is
// half a second or more.
void tst_ProgramTrouble::endOnASlowFolderKeepsWhatWaited()
{
    QFETCH(QString, how);
    QFETCH(bool, cut);
    const bool killed = how.startsWith(QLatin1String("SIGKILL"));
    bool noTrayer = false;
    const std::unique_ptr<TrayHost> tray = trayFor(how, &noTrayer);
    if (noTrayer)
        QSKIP("needs trayer");
    QVERIFY(!tray || tray->isUp());
    const QList<QRect> iconsBefore = TrayHost::embeddedIcons();
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QTemporaryDir shares;
    const QString source = shares.filePath(QStringLiteral("source"));
    const QString mountPoint = shares.filePath(QStringLiteral("share"));
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(source, mountPoint, kSlowShareBytesPerSecond, &why))
        QSKIP(qPrintable(why));
    const QString folder = mountPoint + QStringLiteral("/recordings");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(freshSettingsWithLog([&](QProjectSetting &settings) {
        settings.general.bOpenHistory = false;
        settings.outputPath.strVideoOPath = folder;
    }));
    QVERIFY(chosenformat::choose(false, QStringLiteral("MP4")));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    const QString journals = appDataPath() + QStringLiteral("/PendingWrites");
    QStringList files;
    double recordedFor = 0;
    {
        NoiseWindow noise;
        Program program;
        const QString started = startRecordingIn(program, false);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // The file is made as the recording begins.
        QTRY_COMPARE_WITH_TIMEOUT(recordingFilesIn(folder).size(), 1, testsupport::kDesktopAnswerMs);
        QElapsedTimer recording;
        recording.start();
        if (cut) {
            QTest::qWait(kSlowShareRecordingMs / 2);
            QVERIFY(desktop::xdotool({ "key", "alt+n" }));
            QTRY_COMPARE_WITH_TIMEOUT(recordingFilesIn(folder).size(), 2, testsupport::kDesktopAnswerMs);
        }
        QTest::qWait(cut ? kSlowShareRecordingMs / 2 : kSlowShareRecordingMs);
        for (const QString &name : recordingFilesIn(folder))
            files << folder + QLatin1Char('/') + name;
        const qint64 pid = program.process().processId();
        if (how != QLatin1String("SIGKILL while recording"))
            QVERIFY(desktop::xdotool({ "key", "F7" }));
        recordedFor = recording.elapsed() / 1000.0;
        if (!killed)
            QTRY_VERIFY_WITH_TIMEOUT(!shownWindowsSized(kMainWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        QElapsedTimer ending;
        if (how == QLatin1String("tray")) {
            const QRect icon = waitForNewTrayIcon(iconsBefore);
            QVERIFY(icon.isValid());
            QVERIFY(quitFromTray(pid, icon, ending));
        } else {
            ending.start();
            ::kill(pid_t(pid), killed ? SIGKILL : SIGTERM);
        }
        if (killed) {
            QVERIFY(program.process().waitForFinished(10000));
        } else {
            const QString ended = endedWithinTheExitsBound(program, ending, nullptr);
            QVERIFY2(ended.isEmpty(), qPrintable(ended));
        }
    }
    // The share had taken a part of the file only: the rest waits on the local disk.
    qint64 waiting = 0;
    for (const QFileInfo &journal : QDir(journals).entryInfoList(QDir::Files))
        waiting += journal.size();
    qint64 onTheShare = 0;
    for (const QString &file : files)
        onTheShare += QFileInfo(file).size();
    qInfo(
        "%lld bytes on the share, %lld waiting beside the library, %.1f s recorded", onTheShare, waiting, recordedFor);
    QVERIFY2(waiting > kSlowShareBytesPerSecond, qPrintable(programLogTail()));

    QVERIFY(share.mount(source, mountPoint, 0, &why));
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        for (const QString &file : files)
            QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
        // A box that names what was lost comes from the event loop after the listing.
        if (killed)
            QTest::qWait(1000);
        QVERIFY(program.end());
    }
    QVERIFY2(QDir(journals).entryList(QDir::Files).isEmpty(),
        qPrintable(
            QDir(journals).entryList(QDir::Files).join(QLatin1Char(' ')) + QLatin1Char(' ') + programLogTail(40)));
    QCOMPARE(pendingEntries(), QStringLiteral("0"));
    QCOMPARE(recordingFilesIn(folder).size(), files.size());
    double media = 0;
    double everyStream = 0; // what every stream holds: the loss told is the stream's that lost most
    for (const QString &file : files) {
        double streams = 0;
        media += testsupport::packetLength(file, &streams);
        everyStream += streams;
        const QString problem = decodeProblem(file, 0.5);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    const QString file = files.last();
    // What the next start said was lost, from its log: "... lost the last 1.2 s of its 6.0 s".
    const QByteArray log = testsupport::readFile(programLogFile());
    const QRegularExpression lostLine(
        QRegularExpression::escape(file) + QStringLiteral(" lost the last ([0-9.]+) s of its ([0-9.]+) s"));
    const QRegularExpressionMatch lost = lostLine.match(QString::fromUtf8(log));
    qInfo("%.2f s in the file, %.1f s recorded; %s", media, recordedFor,
        lost.hasMatch() ? qPrintable(lost.captured(0)) : "nothing told lost");
    // The time the test measured is the recording's within the moments its stop takes.
    if (!killed) {
        QVERIFY2(!lost.hasMatch(), qPrintable(lost.captured(0)));
        QVERIFY2(media >= recordedFor - 0.7, qPrintable(programLogTail()));
        return;
    }
    QVERIFY2(media >= recordedFor - 3.0 - 0.7, qPrintable(programLogTail()));
    if (media < recordedFor - 1.2)
        QVERIFY2(lost.hasMatch(), "the user was not told what the kill took");
    if (lost.hasMatch()) {
        QVERIFY2(lost.captured(1).toDouble() <= 3.0, qPrintable(lost.captured(0)));
        QVERIFY2(qAbs(lost.captured(2).toDouble() - lost.captured(1).toDouble() - everyStream) < 0.3,
            qPrintable(lost.captured(0) + QStringLiteral(" (every stream holds %1 s)").arg(everyStream)));
        QVERIFY2(toldUser().contains(file), qPrintable(toldUser()));
    }
}

// One user, two displays, one home: a copy records (in Matroska, whose unfinished file gives no
// length) when a second copy starts on the other display. The second copy's start leaves the
// recording alone: the file stays the one being written and grows on. After the first copy's
// stop the library lists it exactly once, whole.
void tst_ProgramTrouble::secondCopyLeavesTheFirstCopysRecording()
{
    const QProcessEnvironment other = otherDesktop();
    if (other.isEmpty())
        QSKIP("needs the harness's second desktop");
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(chosenformat::choose(false, QStringLiteral("MKV")));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    const QString folder = QDir::cleanPath(OutputPathSetting::defaultVideoPath());

    Program first;
    QVERIFY(first.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList files = recordingFilesIn(folder);
            return files.size() == 1 && QFileInfo(folder + QLatin1Char('/') + files.first()).size() > 0;
        }(),
        testsupport::kDesktopAnswerMs);
    const QString file = folder + QLatin1Char('/') + recordingFilesIn(folder).first();
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);

    {
        Program second(QStringList(), other);
        QVERIFY(second.process().waitForStarted());
        // A start on two busy processors took just over 20 s: the bound is for a start that never
        // comes, not for the machine's speed.
        QTRY_VERIFY_WITH_TIMEOUT(programWindowOn(other), 60000);
        // Its start's work is done once it has ended as at log-out.
        QVERIFY(second.end());
    }
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("0"));
    // The first copy still writes it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > after.st_size, testsupport::kDesktopAnswerMs);

    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
    QVERIFY(first.end());
    QCOMPARE(testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")), QStringLiteral("1"));
    QCOMPARE(recordingFilesIn(folder), QStringList { QFileInfo(file).fileName() });
    const QString problem = decodeProblem(file, 1.0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_ProgramTrouble::fullDiskStopsAndKeepsWhatWasRecorded_data()
{
    // When the disk has room again: while the program runs on, or only once it has ended.
    QTest::addColumn<bool>("roomAtNextStart");
    QTest::newRow("room while it runs") << false;
    QTest::newRow("room at the next start") << true;
}

// The output folder is a small disk that a screen recording fills: the recording stops, the user
// is told so and that what was recorded is kept, and the file, cut back to its last whole
// fragment, is in the library. It stays named as pending until there is room to make it whole:
// then (once the library window the stop opened is closed, or at the next start) it is made
// whole, and ffprobe, GStreamer's discoverer and MediaInfo all read the length its library entry
// gives, with the file's size; it decodes to its end without a word from ffmpeg.
void tst_ProgramTrouble::fullDiskStopsAndKeepsWhatWasRecorded()
{
    QFETCH(bool, roomAtNextStart);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    constexpr qint64 kDisk = 8 << 20;
    constexpr qint64 kRoom = 128 << 10; // some seconds of the recording
    testsupport::SmallDisk disk(videos, kDisk, kRoom);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");
    const QString filler = videos + QStringLiteral("/.filler");

    QString file;
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(!toldUser().isEmpty(), 120000);
        QCOMPARE(toldUser(),
            QStringLiteral("The disk is full, so the recording has stopped. What was recorded until then is kept in "
                           "the library."));
        QVERIFY(answerMessage());
        const QStringList files = recordingsIn(videos);
        QCOMPARE(files.size(), 1);
        file = files.first();
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
        // The library window shows what was kept; the user frees room meanwhile, then closes it.
        QVERIFY2(!waitForWindowSized(kLibraryWindow).isEmpty(), "no library window after the stop");
        if (!roomAtNextStart)
            QVERIFY(QFile::remove(filler));
        QVERIFY(closeWindowsSized(kLibraryWindow));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindowsSized(kLibraryWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        if (!roomAtNextStart)
            QTRY_COMPARE_WITH_TIMEOUT(pendingEntriesFor(file), QStringLiteral("0"), 30000);
        QVERIFY(program.end());
    }
    if (roomAtNextStart) {
        // Still named: the next start finishes the job.
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
        QVERIFY(QFile::remove(filler));
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_COMPARE_WITH_TIMEOUT(pendingEntriesFor(file), QStringLiteral("0"), 30000);
        QVERIFY(program.end());
    }

    QCOMPARE(libraryEntriesFor(file), QStringLiteral("1"));
    QCOMPARE(libraryEntryValue(file, QStringLiteral("FileSize")), QString::number(QFileInfo(file).size()));
    const double listed = libraryEntryValue(file, QStringLiteral("Duration")).toDouble() / 1e6;
    const testsupport::MediaLengths lengths = testsupport::mediaLengths(file);
    const QString read = QStringLiteral("listed %1 s, %2").arg(listed).arg(lengths.text());
    qInfo("%s", qPrintable(read));
    QVERIFY2(listed >= 1.5, qPrintable(read));
    QVERIFY2(qAbs(lengths.ffprobe - listed) <= 0.5, qPrintable(read));
    QVERIFY2(qAbs(lengths.discoverer - listed) <= 0.5, qPrintable(read));
    QVERIFY2(qAbs(lengths.mediainfo - listed) <= 0.5, qPrintable(read));
    const QString problem = decodeProblem(file, 0.5);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The output folder is a small disk that a screen recording fills while the user cuts it every
// half second, so that the disk fills while the engine still finishes the parts cut before. The
// recording stops and the user is told what was kept: never that nothing was while parts are kept
// and listed. Every part kept is listed; once room is freed every one is made whole (none stays in
// fragments, also not the ones the engine was finishing when the disk filled), and ffprobe,
// GStreamer's discoverer and MediaInfo read the length of its media, which its entry gives.
void tst_ProgramTrouble::fullDiskDuringCutsKeepsEveryPart()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    testsupport::SmallDisk disk(videos, 8 << 20, 160 << 10);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_VERIFY_WITH_TIMEOUT(!recordingsIn(videos).isEmpty(), testsupport::kDesktopAnswerMs);
    QElapsedTimer cutting;
    cutting.start();
    while (toldUser().isEmpty() && cutting.elapsed() < 180000) {
        QVERIFY(desktop::xdotool({ "key", "alt+n" }));
        QTest::qWait(500);
    }
    QVERIFY2(!toldUser().isEmpty(), qPrintable(programLogTail()));
    const QString told = toldUser();
    QStringList files = recordingsIn(videos);
    files.sort();
    qInfo("%lld parts kept; told: %s", qint64(files.size()), qPrintable(told));
    QVERIFY2(files.size() >= 2, qPrintable(programLogTail()));
    const QString full = QStringLiteral("The disk is full, so the recording has stopped. ");
    if (told != full + QStringLiteral("What was recorded until then is kept in the library.")) {
        const QString kept = files.size() == 1
            ? QStringLiteral("the part before it is kept in the library: %1").arg(files.last())
            : QStringLiteral("the %1 parts before it are kept in the library, the last of them: %2")
                  .arg(files.size())
                  .arg(files.last());
        QCOMPARE(told, full + QStringLiteral("Its last part could not be kept; ") + kept);
    }
    QVERIFY(answerMessage());
    for (const QString &file : files)
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
    // Room is freed while the library window the stop opened shows; it is closed then.
    QVERIFY(QFile::remove(videos + QStringLiteral("/.filler")));
    QVERIFY2(!waitForWindowSized(kLibraryWindow).isEmpty(), "no library window after the stop");
    QVERIFY(closeWindowsSized(kLibraryWindow));
    QTRY_VERIFY_WITH_TIMEOUT(shownWindowsSized(kLibraryWindow).isEmpty(), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(pendingEntries(), QStringLiteral("0"), 60000);
    QVERIFY(program.end());

    QCOMPARE(recordingsIn(videos).size(), files.size());
    for (const QString &file : files) {
        QVERIFY2(!testsupport::isFragmentedMp4(file), qPrintable(file + QStringLiteral(" stays in fragments")));
        QCOMPARE(libraryEntryValue(file, QStringLiteral("FileSize")), QString::number(QFileInfo(file).size()));
        const QString problem = lengthProblem(file);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void tst_ProgramTrouble::fullDiskFileGivesItsLengthWhileTheDiskStaysFull_data()
{
    QTest::addColumn<QString>("mediaType");
    QTest::newRow("MP4") << QStringLiteral("MP4");
    QTest::newRow("MKV") << QStringLiteral("MKV");
    QTest::newRow("AVI") << QStringLiteral("AVI");
    QTest::newRow("WMV") << QStringLiteral("WMV");
}

// A screen recording fills its small disk and the disk stays full: the file waits for room to be
// made whole, and meanwhile its library entry and every reader (ffprobe, GStreamer's discoverer,
// MediaInfo) give the length of the media it holds, after the stop, after the program has ended
// and after a new start; a Matroska file's readers find its segment's size and take it for whole
// (testsupport::cutFileProblem), as a copy taken off the disk before the next start is.
void tst_ProgramTrouble::fullDiskFileGivesItsLengthWhileTheDiskStaysFull()
{
    QFETCH(QString, mediaType);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    QVERIFY(chosenformat::choose(false, mediaType));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    testsupport::SmallDisk disk(videos, 8 << 20, 128 << 10);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");

    QString file;
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(!toldUser().isEmpty(), 120000);
        QVERIFY(answerMessage());
        const QStringList files = recordingFilesIn(videos);
        QCOMPARE(files.size(), 1);
        file = videos + QLatin1Char('/') + files.first();
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
        QVERIFY2(!waitForWindowSized(kLibraryWindow).isEmpty(), "no library window after the stop");
        QVERIFY(closeWindowsSized(kLibraryWindow));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindowsSized(kLibraryWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        const QString problem = lengthProblem(file) + testsupport::cutFileProblem(file);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after the stop: ") + problem));
        QVERIFY(program.end());
    }
    QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
    QString problem = lengthProblem(file) + testsupport::cutFileProblem(file);
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after the program ended: ") + problem));
    {
        const QString waits = QStringLiteral("%1 waits for room on its disk to be made whole").arg(file);
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(testsupport::readFile(programLogFile())).contains(waits),
            qPrintable(programLogTail()), 30000);
        QVERIFY(program.end());
    }
    QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
    problem = lengthProblem(file) + testsupport::cutFileProblem(file);
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after a new start: ") + problem));
}

void tst_ProgramTrouble::fullDiskAtTheStopKeepsTheLastPart_data()
{
    QTest::addColumn<QString>("mediaType");
    // The room left on the disk at the stop.
    QTest::addColumn<qint64>("roomAtTheStop");
    // When the disk has room again: while the program runs on, or only once it has ended.
    QTest::addColumn<bool>("roomAtNextStart");
    QTest::newRow("MP4, no room for its end") << QStringLiteral("MP4") << qint64(0) << false;
    // Its end fits (at most a second of media and its index), its regular copy does not.
    QTest::newRow("MP4, no room for its regular copy") << QStringLiteral("MP4") << qint64(1536 << 10) << false;
    QTest::newRow("MKV, room while it runs") << QStringLiteral("MKV") << qint64(0) << false;
    QTest::newRow("MKV, room at the next start") << QStringLiteral("MKV") << qint64(0) << true;
}

// A screen recording has room on its small disk, but what its stop writes does not fit: the user
// pauses it (so that it writes nothing more), the disk is filled but for some room, and F7 stops
// it. The stop's own writes (the fragment or cluster held in memory, the index, an MP4's regular
// copy) find the disk full: the user is told so and that what was recorded is kept (or, when only
// the regular copy found no room, that the file is kept as it is and completed once there is
// room), and the file
// is listed and named as pending; once room is freed (while the program runs, or at the next
// start) it is made whole, and its entry, ffprobe, GStreamer's discoverer and MediaInfo give the
// length of its media. No file holding media goes.
void tst_ProgramTrouble::fullDiskAtTheStopKeepsTheLastPart()
{
    QFETCH(QString, mediaType);
    QFETCH(qint64, roomAtTheStop);
    QFETCH(bool, roomAtNextStart);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    QVERIFY(chosenformat::choose(false, mediaType));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    testsupport::SmallDisk disk(videos, 32 << 20, 28 << 20);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");
    const auto recorded = [&videos] {
        QStringList files;
        for (const QString &name : recordingFilesIn(videos))
            files << videos + QLatin1Char('/') + name;
        return files;
    };
    const auto freeRoom = [&videos] {
        return QFile::remove(videos + QStringLiteral("/.filler"))
            && QFile::remove(videos + QStringLiteral("/.filler-rest"));
    };

    QString file;
    double onDisk = 0;
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        auto noise = std::make_unique<NoiseWindow>();
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(recorded().size() == 1, testsupport::kDesktopAnswerMs);
        file = recorded().first();
        // Some seconds of media reach the file, a fragment or cluster at a time (one a second; a
        // busy machine writes one in several pieces, so the file's growth does not count them);
        // the pause comes within the next one, which the muxer then holds.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::packetLength(file) >= 4.0, 60000);
        QTest::qWait(300);
        QVERIFY(desktop::xdotool({ "key", "F8" }));
        // Paused, the file stops growing.
        qint64 size = -1;
        QElapsedTimer still;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (QFileInfo(file).size() != size) {
                    size = QFileInfo(file).size();
                    still.start();
                }
                return still.elapsed() >= 2500;
            }(),
            30000);
        noise.reset();
        QVERIFY(toldUser().isEmpty());
        // What reached the file before the stop is whole fragments or clusters: all of it stays.
        onDisk = testsupport::packetLength(file);
        QVERIFY2(onDisk >= 4.0, qPrintable(QStringLiteral("%1 s on the disk before the stop").arg(onDisk)));
        QVERIFY(testsupport::SmallDisk::fill(videos, roomAtTheStop));
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY2_WITH_TIMEOUT(!toldUser().isEmpty(), qPrintable(programLogTail()), 60000);
        // The user stopped it: a file that lacks only the room for its regular copy holds all of it.
        QCOMPARE(toldUser(),
            roomAtTheStop > 0
                ? QStringLiteral("The disk has no room to finish the recording: %1 What was recorded is kept in the "
                                 "library and plays as it is. It is completed once the disk has room, or at the next "
                                 "start.")
                      .arg(file)
                : QStringLiteral("The disk is full, so the recording has stopped. What was recorded until then is "
                                 "kept in the library."));
        QVERIFY(answerMessage());
        QCOMPARE(recorded(), QStringList { file });
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
        // The library window shows what was kept; the user frees room meanwhile, then closes it.
        QVERIFY2(!waitForWindowSized(kLibraryWindow).isEmpty(), "no library window after the stop");
        if (!roomAtNextStart)
            QVERIFY(freeRoom());
        QVERIFY(closeWindowsSized(kLibraryWindow));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindowsSized(kLibraryWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        if (!roomAtNextStart)
            QTRY_COMPARE_WITH_TIMEOUT(pendingEntriesFor(file), QStringLiteral("0"), 30000);
        QVERIFY(program.end());
    }
    if (roomAtNextStart) {
        // Still named: the next start finishes the job.
        QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
        QVERIFY(freeRoom());
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_COMPARE_WITH_TIMEOUT(pendingEntriesFor(file), QStringLiteral("0"), 30000);
        QVERIFY(program.end());
    }

    QCOMPARE(recorded(), QStringList { file });
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("1"));
    QVERIFY2(!testsupport::isFragmentedMp4(file), qPrintable(file + QStringLiteral(" stays in fragments")));
    QCOMPARE(libraryEntryValue(file, QStringLiteral("FileSize")), QString::number(QFileInfo(file).size()));
    QString problem = lengthProblem(file);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = decodeProblem(file, onDisk - 0.2);
    QVERIFY2(problem.isEmpty(),
        qPrintable(
            QStringLiteral("%1 (%2 s on the disk before the stop)\n").arg(problem).arg(onDisk) + programLogTail(60)));
}

// The output folder, with an older recording in it, is deleted during a recording: the recording
// stops, the user is told that its folder is gone, and the main window comes back at once (no
// library opens to ask about the older recording that went with the folder).
void tst_ProgramTrouble::deletedFolderStopsWithANotice()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    QVERIFY(QDir().mkpath(videos));
    const QString older = videos + QStringLiteral("/REC_20240101120000000.mp4");
    QVERIFY(testsupport::writeFile(older, QByteArray(4096, '\0')));
    {
        QHistoryManager library;
        library.load(libraryFile(), true);
        auto *entry = new QHistoryChunk;
        entry->setValue(QStringLiteral("FilePath"), older);
        entry->setValue(QStringLiteral("MediaType"), QStringLiteral("Video"));
        library.addChunk(entry, false);
    }
    QCOMPARE(libraryEntriesFor(older), QStringLiteral("1"));

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_VERIFY_WITH_TIMEOUT(recordingsIn(videos).size() == 2, testsupport::kDesktopAnswerMs);
    QTest::qWait(1500);
    QVERIFY(QDir(videos).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!toldUser().isEmpty(), testsupport::kDesktopAnswerMs);
    QVERIFY2(
        toldUser().startsWith(QStringLiteral("The folder of the recording is gone, so the recording has stopped: ")),
        qPrintable(toldUser()));
    QVERIFY2(toldUser().contains(QDir(videos).absolutePath()), qPrintable(toldUser()));
    QVERIFY(answerMessage());
    QVERIFY2(!waitForWindowSized(kMainWindow, testsupport::kDesktopAnswerMs).isEmpty(),
        "the main window does not come back");
    QCOMPARE(program.process().state(), QProcess::Running);
}

// The sound server goes away during an audio recording of the real program: the recording stops
// and the user is told, with the message for a failed audio device, and the file keeps the sound
// up to the loss.
void tst_ProgramTrouble::soundServerGoneStopsAnAudioRecording()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString audio = QDir::cleanPath(OutputPathSetting::defaultAudioPath());
    QDir(audio).removeRecursively();

    Program program;
    const QString started = startRecordingIn(program, true);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList files = testsupport::filesIn(audio);
            return files.size() == 1 && QFileInfo(files.first()).size() > 0;
        }(),
        testsupport::kDesktopAnswerMs);
    QTest::qWait(2000);
    fresh.soundServer().stop();
    QTRY_VERIFY_WITH_TIMEOUT(!toldUser().isEmpty(), testsupport::kDesktopAnswerMs);
    QCOMPARE(
        toldUser(), QStringLiteral("There's a problem with your audio device. You cannot operate recording properly!"));
    QVERIFY(answerMessage());
    const QStringList files = testsupport::filesIn(audio);
    QCOMPARE(files.size(), 1);
    const QString file = files.first();
    QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
    ::kill(pid_t(program.process().processId()), SIGTERM);
    QVERIFY(program.process().waitForFinished(30000));
    const QString problem = decodeProblem(file, 1.0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The output folder is on a read-only disk: F7 starts nothing, and the user is told the path is
// invalid and why, with the folder; the log has the same words.
void tst_ProgramTrouble::readOnlyOutputFolderIsToldWithItsReason()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    testsupport::SmallDisk disk(videos, 1 << 20, 0, testsupport::SmallDisk::ReadOnly);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_VERIFY_WITH_TIMEOUT(!toldUser().isEmpty(), testsupport::kDesktopAnswerMs);
    QCOMPARE(toldUser(),
        QStringLiteral("The output path is invalid! Files cannot be written in %1 (Read-only file system).")
            .arg(videos));
    QVERIFY(answerMessage());
    QVERIFY2(!waitForWindowSized(kMainWindow, testsupport::kDesktopAnswerMs).isEmpty(), "the main window is not there");
    QCOMPARE(everyFileIn(videos), QStringList());
    QVERIFY(program.end());
}

// The microphone is ticked, and the sound server has no microphone: the recording starts with the
// system sound, and the user is told that it has no sound from the microphone.
void tst_ProgramTrouble::recordingWithoutTheTickedMicrophoneIsTold()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog([](QProjectSetting &settings) {
        settings.record.bSystemAudio = true;
        settings.record.bMicAudio = true;
    }));
    int code = -1;
    fresh.soundServer().pactl({ "unload-module", "module-remap-source" }, &code);
    QCOMPARE(code, 0);
    QCOMPARE(fresh.soundServer().inputSources(), QStringList());
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_VERIFY_WITH_TIMEOUT(!toldUser().isEmpty(), testsupport::kDesktopAnswerMs);
    QCOMPARE(toldUser(),
        QStringLiteral("There is no microphone to record from, so this recording has no sound from the microphone."));
    // The recording goes on meanwhile; the notice waits for no answer.
    QTRY_VERIFY_WITH_TIMEOUT(recordingsIn(videos).size() == 1 && QFileInfo(recordingsIn(videos).first()).size() > 0,
        testsupport::kDesktopAnswerMs);
    QVERIFY(answerMessage());
    QTest::qWait(1000);
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    const QString file = recordingsIn(videos).value(0);
    QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 30000);
    QVERIFY(program.end());
    const QString problem = decodeProblem(file, 0.5);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// A scheduled recording comes due while the user records by hand: that run is skipped and not
// made later, the user is told when it was due that it did not run and why, and the task list,
// as saved at exit, marks it as not run rather than as done.
void tst_ProgramTrouble::taskDueDuringARecordingIsToldAndListedAsNotRun()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    QVERIFY(freshSettingsWithLog());
    const QString videos = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    const QString taskFile = QRecordTaskManager::defaultTaskFilePath();
    const auto removeTask = qScopeGuard([&] {
        QRecordTaskManager leftover;
        leftover.loadTaskList(taskFile);
        leftover.removeAllTasks();
        QFile::remove(taskFile);
    });
    {
        QRecordTaskManager manager;
        QFile::remove(taskFile);
        manager.setTaskFilePath(taskFile);
        auto *task = new QRecordTaskInfo;
        task->name = QStringLiteral("VidorraTest{0000000000000000000000000000080a}");
        task->title = QStringLiteral("meeting");
        task->recordType = QRecordTaskInfo::RecordScreen;
        task->screenDisplay = QGuiApplication::primaryScreen()->name();
        // Far enough ahead for the program to start and be recording by then, on a busy machine.
        task->startTime = QDateTime::currentMSecsSinceEpoch() + 40000;
        task->stopType = QRecordTaskInfo::StopAfterDuration;
        task->duration = 3000;
        manager.addTask(task);
        QVERIFY(QFileInfo::exists(taskFile));
    }

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_VERIFY_WITH_TIMEOUT(recordingsIn(videos).size() == 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY2_WITH_TIMEOUT(!toldUser().isEmpty(), qPrintable(programLogTail()), 60000);
    QCOMPARE(toldUser(),
        QStringLiteral(
            "The scheduled recording \"meeting\" did not run: another recording was in progress when it was due."));
    QVERIFY(answerMessage());
    // The user's recording went on; after its stop nothing records in the task's place.
    QCOMPARE(recordingsIn(videos).size(), 1);
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(recordingsIn(videos).first()), QStringLiteral("1"), 30000);
    QTest::qWait(4000); // longer than the task would have recorded
    QCOMPARE(recordingsIn(videos).size(), 1);
    QVERIFY(program.end());
    QCOMPARE(testsupport::xpath(taskFile, QStringLiteral("string(/TaskList/Task/@StateType)")), QStringLiteral("3"));
}

QTEST_MAIN(tst_ProgramTrouble)
#include "tst_ProgramTrouble.moc"
