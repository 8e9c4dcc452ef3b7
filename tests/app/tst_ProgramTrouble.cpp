// The real program, started from outside with a fresh home and a sound server of the test's own,
// in the situations a user meets beyond the buttons: left idle, it sleeps (few context switches,
// no camera threads without a camera).
#include "RunningProgram.h"
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"

#include <QtTest>

#include <limits>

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

} // namespace

class tst_ProgramTrouble : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void idleProgramSleeps();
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

QTEST_MAIN(tst_ProgramTrouble)
#include "tst_ProgramTrouble.moc"
