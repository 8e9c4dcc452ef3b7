// The real program, started from outside with a fresh home and a sound server of the test's own,
// in the situations a user meets beyond the buttons: left idle, shown or minimised, it sleeps (few
// context switches, a GUI thread that wakes only when something happens,
// no camera threads without a camera); killed at any step of finishing a recording after Stop, it
// leaves a whole file and a library that agrees with it at the next start.
#include "RunningProgram.h"
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/OutputPathSetting.h"

#include <QDirIterator>
#include <QtTest>

#include <limits>

#include <csignal>

using namespace program;

namespace {

const QSize kMainWindow(900, 284);

QString settingsFile()
{
    return appDataPath() + QStringLiteral("/ProjectDatas.xml");
}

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

QString libraryFile()
{
    return appDataPath() + QStringLiteral("/RecordHistory.xml");
}

// The process's state letter from /proc: 'T' once it has stopped itself.
char processState(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() ? stat.at(close + 2) : '?';
}

// ffmpeg reads every packet of the file without a word, and the file lasts that long at least.
QString decodeProblem(const QString &file, double leastSeconds)
{
    int code = -1;
    const QByteArray duration = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file }, &code);
    if (code != 0 || duration.trimmed().toDouble() < leastSeconds)
        return QStringLiteral("%1: duration \"%2\"").arg(file, QString::fromUtf8(duration.trimmed()));
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), { "-nostdin", "-v", "error", "-i", file, "-f", "null", "-" });
    if (!decode.waitForFinished(60000) || decode.exitCode() != 0)
        return file + QStringLiteral(": ffmpeg failed");
    const QByteArray errors = decode.readAllStandardError();
    return errors.isEmpty() ? QString() : file + QStringLiteral(": ") + QString::fromUtf8(errors);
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
    testsupport::PrivatePulseServer pulse;
    QVERIFY(pulse.start());
    QFile::remove(settingsFile());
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
    testsupport::PrivatePulseServer pulse;
    QVERIFY(pulse.start());
    QFile::remove(settingsFile());
    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
    const qint64 pid = program.process().processId();
    if (minimised) {
        const QList<WId> windows = desktop::windowsNamed(kTitle);
        QVERIFY(!windows.isEmpty());
        for (WId id : windows)
            QVERIFY(desktop::xdotool({ "windowminimize", QString::number(id) }));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindowsSized(kMainWindow).isEmpty(), 10000);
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
    // The step of finishing the recording at which the program is killed, and whether the
    // library must hold the recording at the next start (before its entry is saved it may or may
    // not, as the steps run on two threads; it never names a file that is not whole).
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("entryKept");
    QTest::newRow("regular copy written, not yet in place") << QStringLiteral("regular-copy-written") << false;
    QTest::newRow("final file in place") << QStringLiteral("final-file-in-place") << false;
    QTest::newRow("library entry about to be saved") << QStringLiteral("library-entry-saving") << false;
    QTest::newRow("library entry saved") << QStringLiteral("library-entry-saved") << true;
}

// A recording from the Start/Stop key, then Stop; the program is killed (SIGKILL) at a chosen
// step of finishing it. The recording decodes whole, under its own name, and after the next start
// the library is a valid file whose entries name only that recording.
void tst_ProgramTrouble::killedAfterStopKeepsTheRecording()
{
    QFETCH(QString, step);
    QFETCH(bool, entryKept);
    testsupport::PrivatePulseServer pulse;
    QVERIFY(pulse.start());
    QFile::remove(settingsFile());
    QFile::remove(libraryFile());
    const QString videos = OutputPathSetting::defaultVideoPath();
    QDir(videos).removeRecursively();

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
            20000);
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
    const QString kept = QFile::exists(libraryFile())
        ? testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file))
        : QStringLiteral("0");
    if (QFile::exists(libraryFile())) {
        QCOMPARE(testsupport::xmllintStatus(libraryFile()), 0);
        QCOMPARE(testsupport::xpath(libraryFile(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")), kept);
    }
    qInfo("killed at %s: the library holds %s entry for the recording", qPrintable(step), qPrintable(kept));
    if (entryKept)
        QCOMPARE(kept, QStringLiteral("1"));
    else
        QVERIFY2(kept == QLatin1String("0") || kept == QLatin1String("1"), qPrintable(kept));
}

QTEST_MAIN(tst_ProgramTrouble)
#include "tst_ProgramTrouble.moc"
