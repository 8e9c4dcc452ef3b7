// The real program killed while it records, and its output folder failing or falling silent: the
// next start tells the loss a kill took in full, in every container, with or without a journal on
// the local disk; a folder that fails (its share gone) keeps the recording pending, told, and the
// next start after the folder is back lists it whole; the completing of a recording a killed run
// left on a folder that does not answer holds neither the library's new entries nor its opening.
#include "ProgramRecording.h"
#include "RunningProgram.h"
#include "common/ChosenFormat.h"
#include "common/ClockReadings.h"
#include "common/DesktopDriver.h"
#include "common/MirroredShare.h"
#include "common/SftpShare.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/OutputPathSetting.h"
#include "config/QProjectSetting.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <ctime>

using namespace program;
using namespace programrecording;

namespace {

const QSize kLibraryWindow(1052, 512);
// A share on a slow network, whose writes lag far behind a noisy screen's recording.
constexpr qint64 kSlowShareBytesPerSecond = 64 * 1024;

// The journals the program keeps beside its own files, of one kind (".journal", ".kept").
QStringList journals(const QString &suffix)
{
    return QDir(appDataPath() + QStringLiteral("/PendingWrites")).entryList({ QLatin1Char('*') + suffix }, QDir::Files);
}

// Nothing left by an earlier test: no journal, no pending recording.
void forgetLeftWork()
{
    QDir(appDataPath() + QStringLiteral("/PendingWrites")).removeRecursively();
    QFile::remove(pendingrecordings::filePath());
}

// What the program's log says the next start told lost of file's end: the seconds, -1 for an end of
// unknown length, 0 when it told nothing.
double toldLoss(const QString &file)
{
    const QString log = QString::fromUtf8(testsupport::readFile(programLogFile()));
    const QRegularExpression lost(
        QRegularExpression::escape(file) + QStringLiteral(" lost the last ([0-9.]+) s of its ([0-9.]+) s"));
    const QRegularExpressionMatch match = lost.match(log);
    if (match.hasMatch())
        return match.captured(1).toDouble();
    return log.contains(file + QStringLiteral(" lost its end")) ? -1 : 0;
}

// The clock_window helper's clock over the corner of the recorded area: each recorded picture shows
// when it was on the screen, and the clock's reading at any moment of the test is known.
class ScreenClock {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 48;
    bool show()
    {
        m_clock.start(testsupport::testBinary(QStringLiteral("clock_window")),
            { "0", "0", QString::number(kWidth), QString::number(kHeight), "time" });
        if (!m_clock.waitForStarted(testsupport::kDesktopAnswerMs))
            return false;
        for (const char *word : { "window ", "start " }) {
            if (!QTest::qWaitFor([this] { return m_clock.canReadLine(); }, testsupport::kDesktopAnswerMs))
                return false;
            const QByteArray line = m_clock.readLine().trimmed();
            if (!line.startsWith(word))
                return false;
            m_start = line.mid(int(std::strlen(word))).toLongLong();
        }
        return true;
    }
    ~ScreenClock()
    {
        m_clock.kill();
        m_clock.waitForFinished(5000);
    }
    // The reading the clock shows now.
    int now() const
    {
        timespec at {};
        clock_gettime(CLOCK_MONOTONIC, &at);
        return int((int64_t(at.tv_sec) * 1000 + at.tv_nsec / 1000000 - m_start) & ((1 << clockbars::kClockBits) - 1));
    }
    // The reading of the last picture of file that shows one; -1 when none does.
    static int lastIn(const QString &file)
    {
        const QVector<int> readings
            = clockbars::clockReadings(file, QRect(0, 0, kWidth, kHeight), clockbars::ClockFrames::AsStored);
        for (auto it = readings.crbegin(); it != readings.crend(); ++it)
            if (*it >= 0)
                return *it;
        return -1;
    }

private:
    QProcess m_clock;
    int64_t m_start = 0;
};

// Starts a recording in program as a user does (audio: in the audio mode) and waits for its first
// file in folder to hold something: its path, with *sinceSeen (when given) started when it was
// first seen; empty, with what went wrong in *problem, when either did not come.
QString startRecordingInto(
    Program &program, bool audio, const QString &folder, QElapsedTimer *sinceSeen, QString *problem)
{
    *problem = startRecordingIn(program, audio);
    if (!problem->isEmpty())
        return QString();
    QString file;
    const bool came = QTest::qWaitFor(
        [&] {
            const QStringList files = recordingFilesIn(folder);
            if (files.isEmpty())
                return false;
            if (file.isEmpty()) {
                file = folder + QLatin1Char('/') + files.first();
                if (sinceSeen)
                    sinceSeen->start();
            }
            return QFileInfo(file).size() > 0;
        },
        testsupport::kDesktopAnswerMs);
    if (!came)
        *problem = QStringLiteral("no recording file in %1; ").arg(folder) + programLogTail();
    return came ? file : QString();
}

// Records the noisy screen into folder as a user does, for ms, then gives the running program to
// then, with the time since its file was first seen: the file in *file.
void recordNoiseThen(
    const QString &folder, int ms, QString *file, const std::function<void(Program &, qint64 recordedMs)> &then)
{
    NoiseWindow noise;
    Program program;
    QElapsedTimer sinceSeen;
    QString problem;
    *file = startRecordingInto(program, false, folder, &sinceSeen, &problem);
    QVERIFY2(!file->isEmpty(), qPrintable(problem));
    QTest::qWait(ms);
    then(program, sinceSeen.elapsed());
}

// Records the noisy screen into folder as a user does, and kills the program (SIGKILL) 5 s into
// the recording: its file in *file.
void recordAndKill(const QString &folder, QString *file)
{
    recordNoiseThen(folder, 5000, file, [](Program &program, qint64) {
        ::kill(pid_t(program.process().processId()), SIGKILL);
        QVERIFY(program.process().waitForFinished(10000));
    });
}

// Fresh settings, the log on, that record the screen in MP4 into folder and keep the library shut
// at the stop.
bool recordMp4Into(const QString &folder)
{
    return freshSettingsWithLog([&](QProjectSetting &settings) {
        settings.general.bOpenHistory = false;
        settings.outputPath.strVideoOPath = folder;
    }) && chosenformat::choose(false, QStringLiteral("MP4"));
}

// The mirror's daemon is gone: its mount goes too, so that it can be mounted again.
void unmountGoneShare(const QString &mountPoint)
{
    QProcess::execute(QStringLiteral("fusermount3"), { QStringLiteral("-u"), QStringLiteral("-z"), mountPoint });
}

} // namespace

class tst_ProgramReplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // What a test left on the local disk is no later test's (nor another program's).
    void cleanup() { forgetLeftWork(); }
    void killTellsTheLossInFull_data();
    void killTellsTheLossInFull();
    void failedFolderKeepsTheRecordingForItsReturn();
    void endNotPutBackIsToldAndKeptAside_data();
    void endNotPutBackIsToldAndKeptAside();
    void shareNotMountedWaitsForItsReturn_data();
    void shareNotMountedWaitsForItsReturn();
    void silentFolderHoldsNeitherTheLibraryNorItsEntries();
};

void tst_ProgramReplay::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xwininfo", "xmllint", "pulseaudio", "pactl", "ffprobe", "fusermount3" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, xwininfo, xmllint, pulseaudio, pactl, ffprobe and fusermount3");
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
}

void tst_ProgramReplay::killTellsTheLossInFull_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("mediaType");
    // The output folder on a share that takes 64 KB a second: what waits for it is on the local
    // disk (the journal holds records), not only the length noted.
    QTest::addColumn<bool>("slowShare");
    for (const char *type : { "MP4", "MOV", "MKV", "WEBM", "AVI" })
        QTest::addRow("%s", type) << false << QString::fromLatin1(type) << false;
    for (const char *type : { "M4A", "OGG", "WAV", "MP3" })
        QTest::addRow("%s", type) << true << QString::fromLatin1(type) << false;
    QTest::newRow("MP4 on a slow share") << false << QStringLiteral("MP4") << true;
}

// Killed (SIGKILL) 5 s into a recording of a moving, noisy screen with its sound: the next start
// lists the file and tells what the kill took. The figure it tells is never below what the kill
// took, by more than 0.2 s, measured from outside: for a screen recording the time from the screen
// clock its last picture shows to the kill; for a sound recording what the file lacks (as ffprobe
// reads it) of the time from its file's first showing to the kill.
void tst_ProgramReplay::killTellsTheLossInFull()
{
    QFETCH(bool, audio);
    QFETCH(QString, mediaType);
    QFETCH(bool, slowShare);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    forgetLeftWork();
    QTemporaryDir shares;
    testsupport::MirroredShare share;
    QString folder
        = QDir::cleanPath(audio ? OutputPathSetting::defaultAudioPath() : OutputPathSetting::defaultVideoPath());
    QString why;
    if (slowShare) {
        if (!share.mount(shares.filePath(QStringLiteral("source")), shares.filePath(QStringLiteral("share")),
                kSlowShareBytesPerSecond, &why))
            QSKIP(qPrintable(why));
        folder = shares.filePath(QStringLiteral("share/recordings"));
        QVERIFY(QDir().mkpath(folder));
    }
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(freshSettingsWithLog([&](QProjectSetting &settings) {
        settings.general.bOpenHistory = false;
        if (slowShare)
            settings.outputPath.strVideoOPath = folder;
    }));
    // After the settings: a first start's settings name the page's own format.
    QVERIFY(chosenformat::choose(audio, mediaType));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });

    QString file;
    qint64 ranMs = 0;
    ScreenClock clock;
    int killedAt = -1; // the screen clock's reading at the kill
    {
        NoiseWindow noise;
        if (!audio)
            QVERIFY(clock.show());
        Program program;
        QElapsedTimer sinceSeen;
        QString problem;
        file = startRecordingInto(program, audio, folder, &sinceSeen, &problem);
        QVERIFY2(!file.isEmpty(), qPrintable(problem));
        QTest::qWait(5000);
        ::kill(pid_t(program.process().processId()), SIGKILL);
        killedAt = clock.now();
        ranMs = sinceSeen.elapsed();
        QVERIFY(program.process().waitForFinished(10000));
    }
    if (slowShare)
        QVERIFY(
            share.mount(shares.filePath(QStringLiteral("source")), shares.filePath(QStringLiteral("share")), 0, &why));
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY2_WITH_TIMEOUT(libraryEntriesFor(file) == QLatin1String("1"),
            qPrintable(file + QLatin1Char(' ') + programLogTail()), 60000);
        // The box that tells the loss comes from the event loop after the listing.
        QTest::qWait(1000);
        QVERIFY(program.end());
    }
    const double kept = testsupport::packetLength(file);
    // A screen recording's loss is the time from its last picture's clock to the kill's; a sound
    // recording's, what the file lacks of the time from its file's first showing to the kill (which
    // counts the start's own moments as lost too).
    double lost = ranMs / 1000.0 - kept;
    QString measured = QStringLiteral("ran %1 s until the kill, %2 s in the file").arg(ranMs / 1000.0).arg(kept);
    if (!audio) {
        const int last = ScreenClock::lastIn(file);
        QVERIFY2(last >= 0, qPrintable(file + QStringLiteral(": no picture shows the screen's clock")));
        lost = ((killedAt - last) & ((1 << clockbars::kClockBits) - 1)) / 1000.0;
        measured = QStringLiteral("the last picture shows the clock %1 s before the kill, %2 s in the file")
                       .arg(lost)
                       .arg(kept);
    }
    const double told = toldLoss(file);
    const QString figures = QStringLiteral("%1: %2: %3 s lost, %4 told")
                                .arg(QFileInfo(file).fileName(), measured)
                                .arg(lost)
                                .arg(told < 0 ? QStringLiteral("an end of unknown length") : QString::number(told));
    qInfo("%s", qPrintable(figures));
    QVERIFY2(told >= 0, qPrintable(figures + QLatin1Char(' ') + programLogTail()));
    QVERIFY2(told >= lost - 0.2, qPrintable(figures));
    QVERIFY2(told <= lost + 0.5, qPrintable(figures));
    if (told > 0)
        QVERIFY2(toldUser().contains(file), qPrintable(toldUser()));
    QVERIFY2(
        journals(QStringLiteral(".journal")).isEmpty(), qPrintable(journals(QStringLiteral(".journal")).join(' ')));
}

// The output folder is a share that takes 64 KB a second, and a noisy screen is recorded into it in
// MP4. 5 s in, the share's server goes (the mirror's daemon is killed): the recording stops, and the
// user is told that what the folder did not take is kept for its return; then SIGTERM. The
// recording stays pending and its journal stays, with every byte the folder did not take. With the
// share back, the next start writes it in and lists the recording whole: as long as it had run when
// the share went, short of what the muxer itself still held.
void tst_ProgramReplay::failedFolderKeepsTheRecordingForItsReturn()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    forgetLeftWork();
    QTemporaryDir shares;
    const QString source = shares.filePath(QStringLiteral("source"));
    const QString mountPoint = shares.filePath(QStringLiteral("share"));
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(source, mountPoint, kSlowShareBytesPerSecond, &why))
        QSKIP(qPrintable(why));
    const QString folder = mountPoint + QStringLiteral("/recordings");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(recordMp4Into(folder));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    QString file;
    qint64 ranMs = 0;
    {
        NoiseWindow noise;
        Program program;
        QElapsedTimer sinceSeen;
        QString problem;
        file = startRecordingInto(program, false, folder, &sinceSeen, &problem);
        QVERIFY2(!file.isEmpty(), qPrintable(problem));
        QTest::qWait(5000);
        ::kill(share.daemon(), SIGKILL);
        ranMs = sinceSeen.elapsed();
        QTRY_VERIFY2_WITH_TIMEOUT(toldUser().contains(QLatin1String("folder of the recording failed")),
            qPrintable(programLogTail()), testsupport::kDesktopAnswerMs);
        QVERIFY2(toldUser().contains(file), qPrintable(toldUser()));
        ::kill(pid_t(program.process().processId()), SIGTERM);
        QVERIFY(program.process().waitForFinished(20000));
    }
    QCOMPARE(journals(QStringLiteral(".journal")).size(), 1);
    QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("0"));

    unmountGoneShare(mountPoint);
    QVERIFY(share.mount(source, mountPoint, 0, &why));
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 60000);
        QVERIFY(program.end());
    }
    QCOMPARE(pendingEntries(), QStringLiteral("0"));
    QCOMPARE(journals(QStringLiteral(".journal")), QStringList());
    const double kept = testsupport::packetLength(file);
    const QString figures
        = QStringLiteral("%1 s in the file of %2 s recorded when the share went").arg(kept).arg(ranMs / 1000.0);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(kept >= ranMs / 1000.0 - 2.0, qPrintable(figures + QLatin1Char(' ') + programLogTail()));
}

void tst_ProgramReplay::endNotPutBackIsToldAndKeptAside_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("deleted") << QStringLiteral("deleted");
    QTest::newRow("moved") << QStringLiteral("moved");
    QTest::newRow("a link in its place") << QStringLiteral("link");
}

// A killed run left a recording on a slow share with its end waiting on the local disk. Before the
// next start the user deletes the file, moves it away, or puts a link to a file of their own in its
// place. The next start makes no file, writes nothing through the link, tells the user which
// recording's end could not be put back and keeps that end aside, not removed; a recording whose
// file is gone stays pending, for a later start to put its end back should the file come back.
void tst_ProgramReplay::endNotPutBackIsToldAndKeptAside()
{
    QFETCH(QString, change);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    forgetLeftWork();
    QTemporaryDir shares;
    const QString source = shares.filePath(QStringLiteral("source"));
    const QString mountPoint = shares.filePath(QStringLiteral("share"));
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(source, mountPoint, kSlowShareBytesPerSecond, &why))
        QSKIP(qPrintable(why));
    const QString folder = mountPoint + QStringLiteral("/recordings");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(recordMp4Into(folder));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    QString file;
    recordAndKill(folder, &file);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(journals(QStringLiteral(".journal")).size(), 1);
    QVERIFY(share.mount(source, mountPoint, 0, &why));
    const QString usersOwn = shares.filePath(QStringLiteral("own.mp4"));
    const QByteArray ownBytes("the user's own file");
    QVERIFY(testsupport::writeFile(usersOwn, ownBytes));
    const QString movedTo = shares.filePath(QStringLiteral("moved.mp4"));
    if (change == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(file));
    } else {
        QVERIFY(QFile::rename(file, movedTo));
        // Made where the share keeps its files: the mirror shows it as the share's.
        if (change == QLatin1String("link"))
            QVERIFY(QFile::link(usersOwn, source + QStringLiteral("/recordings/") + QFileInfo(file).fileName()));
    }
    const QByteArray moved = testsupport::readFile(movedTo);
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY2_WITH_TIMEOUT(
            toldUser().contains(QLatin1String("could not be put back")), qPrintable(programLogTail()), 30000);
        QVERIFY2(toldUser().contains(file), qPrintable(toldUser()));
        QVERIFY(program.end());
    }
    QCOMPARE(journals(QStringLiteral(".journal")), QStringList());
    QCOMPARE(journals(QStringLiteral(".kept")).size(), 1);
    // A file gone or moved may come back: the recording stays named for the starts that look again.
    QCOMPARE(pendingEntries(), change == QLatin1String("link") ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("0"));
    QCOMPARE(testsupport::readFile(usersOwn), ownBytes);
    if (change == QLatin1String("link"))
        QVERIFY(QFileInfo(file).isSymLink());
    else
        QVERIFY(!QFileInfo::exists(file));
    if (change != QLatin1String("deleted"))
        QCOMPARE(testsupport::readFile(movedTo), moved);
    if (change != QLatin1String("moved"))
        return;

    // A start while the file is still away tells nothing again; once the user moves it back, the
    // next start puts its end back and lists it whole.
    const auto toldAside = [] {
        return QString::fromUtf8(testsupport::readFile(programLogFile())).count(QLatin1String("could not be put back"));
    };
    QCOMPARE(toldAside(), 1);
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(testsupport::readFile(programLogFile()))
                                      .contains(QLatin1String("is gone (deleted or moved)")),
            qPrintable(programLogTail()), 30000);
        QVERIFY(program.end());
    }
    QCOMPARE(toldAside(), 1);
    QCOMPARE(journals(QStringLiteral(".kept")).size(), 1);
    QVERIFY(QFile::rename(movedTo, file));
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY2_WITH_TIMEOUT(libraryEntriesFor(file) == QLatin1String("1"), qPrintable(programLogTail(30)), 60000);
        QVERIFY(program.end());
    }
    QCOMPARE(journals(QStringLiteral(".kept")), QStringList());
    QCOMPARE(pendingEntries(), QStringLiteral("0"));
    QVERIFY2(decodeProblem(file, 2.0).isEmpty(), qPrintable(decodeProblem(file, 0)));
}

void tst_ProgramReplay::shareNotMountedWaitsForItsReturn_data()
{
    QTest::addColumn<bool>("sftp");
    QTest::newRow("the mirror") << false;
    QTest::newRow("the mirror over sshfs") << true;
}

// The output folder is the root of a share that takes 64 KB a second (the mirror, or the mirror of
// an sshfs mount, which numbers its files afresh at each mount). A noisy screen is recorded into
// it in MP4 for 3 s, stopped, and the program killed (SIGKILL) 3 s after the stop, its end waiting
// on the local disk. The next start finds the share not mounted, its mount point left as an empty
// folder: it tells that the recording waits for its folder, sets nothing aside and makes nothing
// in the mount point. Once the share is mounted again, the next start puts the end back and lists
// the recording whole, as long as it was recorded.
void tst_ProgramReplay::shareNotMountedWaitsForItsReturn()
{
    QFETCH(bool, sftp);
    FreshStart fresh;
    QVERIFY(fresh.ready());
    forgetLeftWork();
    QTemporaryDir shares;
    const QString source = shares.filePath(QStringLiteral("source"));
    const QString served = shares.filePath(QStringLiteral("served"));
    const QString mountPoint = shares.filePath(QStringLiteral("share"));
    testsupport::SftpShare sftpShare;
    testsupport::MirroredShare share;
    QString why;
    const auto mount = [&](qint64 rate) {
        if (sftp && !sftpShare.mount(source, served, &why))
            return false;
        return share.mount(sftp ? served : source, mountPoint, rate, &why);
    };
    if (!mount(kSlowShareBytesPerSecond))
        QSKIP(qPrintable(why));
    QVERIFY(recordMp4Into(mountPoint));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    QString file;
    qint64 recordedMs = 0;
    recordNoiseThen(mountPoint, 3000, &file, [&](Program &program, qint64 ranMs) {
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        recordedMs = ranMs;
        QTest::qWait(3000);
        ::kill(pid_t(program.process().processId()), SIGKILL);
        QVERIFY(program.process().waitForFinished(10000));
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(journals(QStringLiteral(".journal")).size(), 1);
    QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
    share.unmount();
    sftpShare.unmount();
    QVERIFY(QDir(mountPoint).exists() && QDir(mountPoint).isEmpty());
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_VERIFY2_WITH_TIMEOUT(toldUser().contains(QLatin1String("wait for their folder")),
            qPrintable(programLogTail()), testsupport::kDesktopAnswerMs);
        QVERIFY2(toldUser().contains(file), qPrintable(toldUser()));
        QVERIFY2(!toldUser().contains(QLatin1String("could not be put back")), qPrintable(toldUser()));
        QVERIFY(program.end());
    }
    QCOMPARE(journals(QStringLiteral(".kept")), QStringList());
    QCOMPARE(journals(QStringLiteral(".journal")).size(), 1);
    QCOMPARE(pendingEntriesFor(file), QStringLiteral("1"));
    QCOMPARE(libraryEntriesFor(file), QStringLiteral("0"));
    QCOMPARE(QDir(mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    QVERIFY2(mount(0), qPrintable(why));
    // A file manager looks at another file first: sshfs numbers the recording after it.
    QVERIFY(testsupport::writeFile(source + QStringLiteral("/other.txt"), "another file"));
    QVERIFY(QFileInfo(mountPoint + QStringLiteral("/other.txt")).isFile());
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(file), QStringLiteral("1"), 60000);
        QVERIFY(program.end());
    }
    QCOMPARE(pendingEntriesFor(file), QStringLiteral("0"));
    QCOMPARE(journals(QStringLiteral(".journal")), QStringList());
    QCOMPARE(journals(QStringLiteral(".kept")), QStringList());
    const double kept = testsupport::packetLength(file);
    const QString figures = QStringLiteral("%1 s in the file of %2 s recorded").arg(kept).arg(recordedMs / 1000.0);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(kept >= recordedMs / 1000.0 - 1.0, qPrintable(figures + QLatin1Char(' ') + programLogTail()));
    QVERIFY2(decodeProblem(file, recordedMs / 1000.0 - 1.0).isEmpty(), qPrintable(decodeProblem(file, 0)));
}

// A killed run left a recording on a share whose journal waits on the local disk, and the share's
// server stops answering (its daemon stopped with SIGSTOP) before the next start. That start
// completes the recording beside the library: a recording made meanwhile into a local folder is
// entered in the library at its stop, and the library opens at once with it; the share's recording
// is listed whole once the share answers again.
void tst_ProgramReplay::silentFolderHoldsNeitherTheLibraryNorItsEntries()
{
    FreshStart fresh;
    QVERIFY(fresh.ready());
    forgetLeftWork();
    QTemporaryDir shares;
    const QString source = shares.filePath(QStringLiteral("source"));
    const QString mountPoint = shares.filePath(QStringLiteral("share"));
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(source, mountPoint, kSlowShareBytesPerSecond, &why))
        QSKIP(qPrintable(why));
    const QString folder = mountPoint + QStringLiteral("/recordings");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(recordMp4Into(folder));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    QString left;
    recordAndKill(folder, &left);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(journals(QStringLiteral(".journal")).size(), 1);
    QVERIFY(share.mount(source, mountPoint, 0, &why));
    ::kill(share.daemon(), SIGSTOP);
    const auto goOn = qScopeGuard([&] { ::kill(share.daemon(), SIGCONT); });

    const QString local = QDir::cleanPath(OutputPathSetting::defaultVideoPath());
    QDir(local).removeRecursively();
    QVERIFY(freshSettingsWithLog([&](QProjectSetting &settings) {
        settings.general.bOpenHistory = true;
        settings.outputPath.strVideoOPath = local;
    }));
    Program program;
    QString problem;
    const QString made = startRecordingInto(program, false, local, nullptr, &problem);
    QVERIFY2(!made.isEmpty(), qPrintable(problem));
    QTest::qWait(2000);
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    // The stop waits for its file and the library writer within its bounds: the library opens with
    // the new entry saved while the share's recording is still being completed.
    QVERIFY2(
        !waitForWindowSized(kLibraryWindow, testsupport::kDesktopAnswerMs).isEmpty(), qPrintable(programLogTail()));
    QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(made), QStringLiteral("1"), testsupport::kDesktopAnswerMs);
    QCOMPARE(libraryEntriesFor(left), QStringLiteral("0"));
    QCOMPARE(pendingEntriesFor(left), QStringLiteral("1"));

    ::kill(share.daemon(), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(libraryEntriesFor(left), QStringLiteral("1"), 60000);
    QVERIFY(closeWindowsSized(kLibraryWindow));
    QVERIFY(program.end());
    QCOMPARE(pendingEntries(), QStringLiteral("0"));
}

QTEST_MAIN(tst_ProgramReplay)
#include "tst_ProgramReplay.moc"
