// The real program's end, asked for from outside while the parts of a recording cut several times
// are still being written into a slow folder: however it is asked for (the tray's Quit, the close
// box and Exit, SIGTERM), the process ends within the exit's one bound, and the next start lists
// every part once, whole.
#include "RunningProgram.h"
#include "common/ChosenFormat.h"
#include "common/MirroredShare.h"
#include "common/ProcessorWait.h"

#include "app/base/CAppInfo.h"
#include "app/base/GlobalHelpers.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

using namespace program;

namespace {

const QSize kMainWindow(900, 284);
// The tester's folder: far slower than a full-screen moving picture is recorded.
constexpr qint64 kThreeMegabytes = 3000000;
// Five cuts this far apart: each part holds more than the folder takes meanwhile, so all six are
// still being written at the end.
constexpr int kPartMs = 4000;
constexpr int kCuts = 5;
// What the end does beside its waits, which kExitDeadlineMs bounds together: the windows destroyed,
// the settings saved, the process's own end.
constexpr qint64 kEndWorkMs = 700;
// The next start, on the same folder at full speed, puts back what waited on the local disk and
// lists every part within this.
constexpr int kListedMs = 60000;

} // namespace

class tst_ProgramEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endWithPartsPendingOnASlowFolder_data();
    void endWithPartsPendingOnASlowFolder();
};

void tst_ProgramEnd::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xwininfo", "xmllint", "pulseaudio", "pactl", "ffprobe", "ffmpeg" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, xwininfo, xmllint, pulseaudio, pactl, ffprobe and ffmpeg");
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
}

void tst_ProgramEnd::endWithPartsPendingOnASlowFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tray Quit") << QStringLiteral("tray");
    QTest::newRow("close box, then Exit") << QStringLiteral("close box");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
}

// The tester's steps: a full-screen noisy picture recorded in MP4 into a 3 MB/s folder, F7, five
// Alt+N, F7; then at once the end. The process ends within the exit's bound (kExitDeadlineMs for
// all its waits, and the little work beside them), late only by what a busy machine kept the
// program or this test waiting for a processor. The next start, the folder at full speed, lists
// each of the six parts once, no longer pending, and ffprobe and ffmpeg read each whole.
void tst_ProgramEnd::endWithPartsPendingOnASlowFolder()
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
    QTemporaryDir shares;
    const QString source = shares.filePath(QStringLiteral("source"));
    const QString mountPoint = shares.filePath(QStringLiteral("share"));
    testsupport::MirroredShare share;
    QString why;
    if (!share.mount(source, mountPoint, kThreeMegabytes, &why))
        QSKIP(qPrintable(why));
    const QString folder = mountPoint + QStringLiteral("/recordings");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(freshSettingsWithLog([&](QProjectSetting &settings) {
        settings.general.bOpenHistory = false;
        settings.bc_pop_close_message = true;
        settings.outputPath.strVideoOPath = folder;
    }));
    QVERIFY(chosenformat::choose(false, QStringLiteral("MP4")));
    const auto cleanUp = qScopeGuard([] { chosenformat::forget(); });
    QStringList parts;
    {
        // Noise in every pixel, over the whole screen: far more than the folder takes.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QProcess noise;
        noise.start(testsupport::testBinary(QStringLiteral("clock_window")),
            { "0", "0", QString::number(screen.width()), QString::number(screen.height()), "noise" });
        QVERIFY(noise.waitForStarted(testsupport::kDesktopAnswerMs));
        QVERIFY(QTest::qWaitFor([&] { return noise.canReadLine(); }, testsupport::kDesktopAnswerMs));
        const auto endNoise = qScopeGuard([&] {
            noise.kill();
            noise.waitForFinished(5000);
        });
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window");
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_COMPARE_WITH_TIMEOUT(recordingFilesIn(folder).size(), 1, testsupport::kDesktopAnswerMs);
        for (int cut = 1; cut <= kCuts; ++cut) {
            QTest::qWait(kPartMs);
            QVERIFY(desktop::xdotool({ "key", "alt+n" }));
            QTRY_COMPARE_WITH_TIMEOUT(recordingFilesIn(folder).size(), cut + 1, testsupport::kDesktopAnswerMs);
        }
        QTest::qWait(kPartMs);
        for (const QString &name : recordingFilesIn(folder))
            parts << folder + QLatin1Char('/') + name;
        QVERIFY(desktop::xdotool({ "key", "F7" }));
        QTRY_VERIFY_WITH_TIMEOUT(!shownWindowsSized(kMainWindow).isEmpty(), testsupport::kDesktopAnswerMs);
        const QRect window = shownWindowsSized(kMainWindow).value(0);

        const qint64 pid = program.process().processId();
        const QRect icon = tray ? waitForNewTrayIcon(iconsBefore) : QRect();
        QVERIFY(!tray || icon.isValid());
        QElapsedTimer ending;
        const QString asked = askTheEnd(how, pid, icon, window, ending);
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        testsupport::ProcessorWait heldBack(pid);
        const bool ended = QTest::qWaitFor(
            [&] {
                heldBack.ms();
                return program.process().state() == QProcess::NotRunning;
            },
            testsupport::kDesktopAnswerMs);
        const qint64 endedAt = ending.elapsed();
        const double late = heldBack.ms();
        qInfo("the process ended %lld ms after the end was asked (%.0f ms waiting for a processor)", endedAt, late);
        QVERIFY2(ended && endedAt <= kExitDeadlineMs + kEndWorkMs + late,
            qPrintable(QStringLiteral("still running %1 ms after the end was asked (%2 ms waiting for a processor); ")
                           .arg(endedAt)
                           .arg(late)
                + programLogTail(30)));
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    }
    QCOMPARE(parts.size(), kCuts + 1);
    // The end came while the folder was still taking the parts: they are pending for the next start.
    int pending = 0;
    for (const QString &part : qAsConst(parts))
        pending += pendingEntriesFor(part) == QLatin1String("1") ? 1 : 0;
    qInfo("%d of %d parts pending at the end", pending, int(parts.size()));
    QVERIFY2(pending > 0, qPrintable(programLogTail(30)));

    QVERIFY(share.mount(source, mountPoint, 0, &why));
    {
        Program program;
        QVERIFY(program.process().waitForStarted());
        QVERIFY2(!waitForWindowSized(kMainWindow).isEmpty(), "no 900 x 284 main window at the next start");
        for (const QString &part : qAsConst(parts))
            QVERIFY2(QTest::qWaitFor([&] { return libraryEntriesFor(part) == QLatin1String("1"); }, kListedMs),
                qPrintable(part + QStringLiteral(" is not listed at the next start; ") + programLogTail(30)));
        QVERIFY(program.end());
    }
    QCOMPARE(recordingFilesIn(folder).size(), parts.size());
    for (const QString &part : qAsConst(parts)) {
        QCOMPARE(libraryEntriesFor(part), QStringLiteral("1"));
        QCOMPARE(pendingEntriesFor(part), QStringLiteral("0"));
        const QString problem = decodeProblem(part, 0.5);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

QTEST_MAIN(tst_ProgramEnd)
#include "tst_ProgramEnd.moc"
