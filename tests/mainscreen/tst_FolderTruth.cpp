// What the program knows and tells of a recording's folder, seen by the user of the real program
// recording into the project's FUSE mirror, throttled or stalled: this computer's disk refusing
// the journal of what waits for the folder is told once, in words that claim no keeping; a stop
// with several parts still being written holds the window no longer than its bound, and the box
// over the library tells all that is left to write (an MP4's regular copy too) as it goes down,
// never less than the folder still has to take; a folder that stops answering once a file's writer
// has closed is known as silent, so the library does not open into it; and a start given up before
// it began leaves no judgement of its folder behind for a later start.
#include "RecorderOnShare.h"
#include "common/ChosenFormat.h"
#include "common/MirroredShare.h"
#include "common/SmallDisk.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "engine/nxc_record.h"
#include "library/ui/QHistoryDlgEx.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "record/QRecordObject.h"
#include "record/RecordFolderLag.h"
#include "schedule/QRecordTaskInfo.h"
#include "ui/style/QLVBaseButton.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

// A folder far slower than its recording: it takes a piece (64 KiB at most) well within a second.
constexpr qint64 kSlowRate = 400000;
// The folder of the tester's stop with five parts pending.
constexpr qint64 kThreeMegabytes = 3000000;
// A folder slower than its recording is told of within this, with time to spare.
constexpr int kToldMs = 15000;
// The stop's own bound: what it waits for its file's close, and a look into the folder.
constexpr qint64 kStopBoundMs = 2000;
// What a stop does on the GUI thread beside that wait, however many parts are pending: the
// recording's windows hidden and the idle ones shown, the library window built and shown.
constexpr qint64 kStopWorkMs = 700;
// A program that waits for a stalled folder is let go this long after the stop, so that the test
// fails rather than hangs; far beyond every bound above.
constexpr int kWatchdogMs = 30000;
// What the slow folder takes to be given every part and its copy, with time to spare.
constexpr int kPartsListedMs = 240000;
// The regular copy of an MP4 may be larger than the fragments it is made from by no more than
// this: its index, against the fragments' own headers and their index at the end.
constexpr qint64 kIndexSlack = 16 * 1024;
// The toolbar is unmapped this soon after the stop's press: the press's own way through X and the
// event loop, the hide, and a look of xwininfo; far within the stop's bound.
constexpr qint64 kToolbarGoneMs = 500;

// When a window is first seen unmapped, in ms on clock, as xwininfo asks the X server from a thread
// of its own: the GUI thread may be held meanwhile. -1 until then.
class UnmapWatch {
public:
    UnmapWatch(WId window, const QElapsedTimer &clock)
        : m_thread([this, window, &clock] {
            while (!m_done) {
                const QByteArray info = testsupport::runTool(
                    QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) }, nullptr, 5000);
                if (info.contains("IsUnMapped")) {
                    m_unmappedAt = clock.elapsed();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    ~UnmapWatch()
    {
        m_done = true;
        m_thread.join();
    }
    qint64 unmappedAt() const { return m_unmappedAt; }

private:
    std::atomic<bool> m_done { false };
    std::atomic<qint64> m_unmappedAt { -1 };
    std::thread m_thread;
};

// The figures "(12.3 MB left to write)" of a box's text, by the path each follows.
QHash<QString, qint64> leftToWrite(const QString &text)
{
    QHash<QString, qint64> figures;
    static const QRegularExpression line(
        QStringLiteral("^(\\S+) \\((\\d+(?:\\.\\d+)?) (MB|kB) left to write\\)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const double unit = match.captured(3) == QLatin1String("MB") ? 1e6 : 1e3;
        figures.insert(match.captured(1), qint64(match.captured(2).toDouble() * unit));
    }
    return figures;
}

qint64 sum(const QHash<QString, qint64> &figures)
{
    qint64 total = 0;
    for (qint64 figure : figures)
        total += figure;
    return total;
}

// What the folder holds of the file name in source (the mirror's own folder, read without the
// mirror): the file, and the hidden regular copy being made of it.
qint64 heldOf(const QString &source, const QString &name, qint64 *copy)
{
    *copy = 0;
    for (const QFileInfo &file : QDir(source).entryInfoList(
             { QStringLiteral(".") + name + QStringLiteral(".*.regular") }, QDir::Files | QDir::Hidden))
        *copy += file.size();
    return QFileInfo(source + QLatin1Char('/') + name).size();
}

bool listed(const QString &part)
{
    return testsupport::xpath(
               QMainWgt::historyFilePath(), QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part))
        == QLatin1String("1");
}

} // namespace

class tst_FolderTruth : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void journalRefusedIsToldOnceInTrueWords();
    void stopWithPartsPendingHoldsTheWindowWithinItsBound();
    void regularCopyLeftIsNeverBelowWhatItsFolderHasToTake();
    void stallAfterTheWriterClosedIsASilentFolder();
    void startGivenUpLeavesNoSilentFolderBehind();
    void toolbarGoesAtThePressOfTheStop();
    void secondBoxStandsBesideTheFirst();

private:
    // The folder on the FUSE mirror and the mirror's own folder behind it (source), taking
    // writeRate bytes a second when above 0; empty with the reason in *why when it cannot mount.
    QString mountShare(QString *why, qint64 writeRate, QString *source = nullptr, const QStringList &options = {});
    // The clock window showing noise over size at the screen's corner, until the test ends.
    bool showNoise(const QSize &size);
    // Every box shown from now on, as the test goes (polled off the test's own waits).
    void watchBoxes();
    QTemporaryDir m_dir;
    testsupport::MirroredShare m_share;
    std::unique_ptr<QProcess> m_clock;
    int m_folders = 0;
    QTimer m_boxWatch;
    QHash<QLVMessageBox *, QString> m_seen; // each box seen, with its last text
};

void tst_FolderTruth::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffprobe", "ffmpeg", "xmllint" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffprobe, ffmpeg and xmllint");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
    connect(&m_boxWatch, &QTimer::timeout, this, [this] {
        for (QLVMessageBox *box : shownBoxes())
            m_seen.insert(box, box->text());
    });
}

void tst_FolderTruth::init()
{
    QFile::remove(QMainWgt::historyFilePath());
    QVERIFY(chosenformat::choose(false, QStringLiteral("MP4")));
    m_seen.clear();
}

void tst_FolderTruth::cleanup()
{
    m_boxWatch.stop();
    for (QLVMessageBox *box : shownBoxes())
        box->close();
    if (m_clock) {
        m_clock->kill();
        m_clock->waitForFinished(5000);
        m_clock.reset();
    }
    m_share.unmount();
}

QString tst_FolderTruth::mountShare(QString *why, qint64 writeRate, QString *source, const QStringList &options)
{
    const QString from = m_dir.filePath(QStringLiteral("share-source-%1").arg(++m_folders));
    const QString mountPoint = m_dir.filePath(QStringLiteral("share-%1").arg(m_folders));
    if (!m_share.mount(from, mountPoint, writeRate, why, options))
        return QString();
    if (source)
        *source = from + QStringLiteral("/recordings");
    const QString folder = mountPoint + QStringLiteral("/recordings");
    return QDir().mkpath(folder) ? folder : QString();
}

bool tst_FolderTruth::showNoise(const QSize &size)
{
    m_clock = std::make_unique<QProcess>();
    QProcess *clock = m_clock.get();
    clock->start(testsupport::testBinary(QStringLiteral("clock_window")),
        { "0", "0", QString::number(size.width()), QString::number(size.height()), "noise" });
    return clock->waitForStarted(testsupport::kDesktopAnswerMs)
        && QTest::qWaitFor([clock] { return clock->canReadLine(); }, testsupport::kDesktopAnswerMs)
        && clock->readLine().startsWith("window ");
}

void tst_FolderTruth::watchBoxes()
{
    m_boxWatch.start(50);
}

// The journal's folder on a full disk: what waits for the slow folder stays in memory. The user
// hears that at once, once, with what it means, and no box says that it is kept on this computer's
// disk; once the disk has room again the journal takes what waits, and the same box says so.
void tst_FolderTruth::journalRefusedIsToldOnceInTrueWords()
{
    QString why;
    const QString folder = mountShare(&why, kSlowRate);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showNoise(QSize(320, 240)));
    auto window = openRecorderInto(folder, QSize(320, 240));
    QVERIFY(window);
    // The full disk holds this test's own journals only: the window gave the engine the user's data
    // folder, shared with every test program running beside this one, so the engine is pointed at a
    // folder of the test's own until the test ends.
    const QString dataDir = m_dir.filePath(QStringLiteral("data-refused"));
    const auto restoreDataDir = qScopeGuard([] { nxc_engine_set_data_dir(appDataPath().toUtf8().constData()); });
    QVERIFY(nxc_engine_set_data_dir(dataDir.toUtf8().constData()));
    const QString journals = dataDir + QStringLiteral("/PendingWrites");
    const testsupport::SmallDisk full(journals, 8 << 20, 0);
    if (!full.mounted())
        QSKIP("a full tmpfs cannot be mounted here (needs root)");
    QMainWgt *screen = window->mainScreen();
    watchBoxes();
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);

    const QString refused = QStringLiteral("does not take what waits for the folder");
    const auto toldRefused = [&] {
        int boxes = 0;
        for (const QString &text : qAsConst(m_seen))
            boxes += text.contains(refused) ? 1 : 0;
        return boxes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toldRefused() > 0, kToldMs);
    // Told while recording, without holding it; then not again as the recording goes on.
    QCOMPARE(screen->getRecordState(), 1);
    QTest::qWait(4000);
    QCOMPARE(toldRefused(), 1);
    for (const QString &text : qAsConst(m_seen)) {
        if (!text.contains(refused))
            continue;
        for (const char *meaning : { "held in memory for a few seconds only", "may lose pictures", "power loss" })
            QVERIFY2(text.contains(QLatin1String(meaning)), qPrintable(text));
    }
    for (const QString &text : qAsConst(m_seen))
        QVERIFY2(!text.contains(QStringLiteral("kept on this computer's disk")), qPrintable(text));

    // Room on the disk again: the engine's journal takes what waits, and the box that said it was
    // in memory alone now says so, with no other box.
    QVERIFY(QFile::remove(journals + QStringLiteral("/.filler")));
    const QString takenAgain = QStringLiteral("takes what waits for the folder %1 again")
                                   .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            for (QLVMessageBox *box : shownBoxes())
                if (box->text().contains(takenAgain))
                    return true;
            return false;
        }(),
        qPrintable(QStringList(m_seen.values()).join(QStringLiteral("\n---\n"))), kToldMs);
    QCOMPARE(m_seen.size(), 1);
    QVERIFY(!QDir(journals).entryList({ QStringLiteral("*.journal") }, QDir::Files).isEmpty());
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
}

// Two boxes told one after the other, as the refusal of the journal and then the folder's lag are:
// the second stands beside the first, and hides none of it.
void tst_FolderTruth::secondBoxStandsBesideTheFirst()
{
    const QString folder = m_dir.filePath(QStringLiteral("boxes"));
    QVERIFY(QDir().mkpath(folder));
    auto window = openRecorderInto(folder, QSize(320, 240));
    QVERIFY(window);
    QMainWgtRecording *recording = window->mainScreen()->recording();
    QLVMessageBox *first = recording->tellWithoutWaiting(QStringLiteral("The first box"), window->mainScreen());
    QVERIFY(desktop::waitForShown(first));
    QLVMessageBox *second = recording->tellWithoutWaiting(QStringLiteral("The second box"), window->mainScreen());
    QVERIFY(desktop::waitForShown(second));
    QTRY_VERIFY2_WITH_TIMEOUT(!first->frameGeometry().intersects(second->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4 and %5,%6 %7x%8")
                       .arg(first->frameGeometry().x())
                       .arg(first->frameGeometry().y())
                       .arg(first->frameGeometry().width())
                       .arg(first->frameGeometry().height())
                       .arg(second->frameGeometry().x())
                       .arg(second->frameGeometry().y())
                       .arg(second->frameGeometry().width())
                       .arg(second->frameGeometry().height())),
        testsupport::kDesktopAnswerMs);
    first->close();
    second->close();
}

// The tester's stop: five parts cut from a heavy picture, each still being written into a 3 MB/s
// folder. The stop holds the window no longer than its bound (what a busy machine kept the GUI
// thread from a processor aside), and the box over the library names every part with all that its
// folder has still to take of it: what waits, and the regular copy of each MP4, which goes through
// the folder again; its figures go down as the folder takes them.
void tst_FolderTruth::stopWithPartsPendingHoldsTheWindowWithinItsBound()
{
    QString why;
    QString source;
    const QString folder = mountShare(&why, kThreeMegabytes, &source);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    const QSize area(640, 480);
    QVERIFY(showNoise(area));
    auto window = openRecorderInto(folder, area);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    currentProjectSetting()->general.bOpenHistory = true;
    const auto press = [](QWidget *button) {
        return desktop::waitForShown(button) && desktop::click(desktop::centreOnScreen(button));
    };
    QVERIFY(press(screen->recordButton()));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    for (int cut = 0; cut < 5; ++cut) {
        QTest::qWait(2500);
        const nxc_recorder *before = screen->recordObject()->recorder();
        QVERIFY(press(toolbar->m_btnCut));
        QTRY_VERIFY_WITH_TIMEOUT(screen->recordObject()->recorder() != before, testsupport::kDesktopAnswerMs);
    }
    QTest::qWait(2500);

    // Seen from within the library's own event loop: the box over it, its figures then and a few
    // seconds later, with what the folder held of each part at those moments.
    const QString writing = QStringLiteral("still being finished");
    QElapsedTimer sinceStop;
    QHash<QString, qint64> first, later;
    QHash<QString, qint64> heldFirst, copyFirst;
    QStringList wrong;
    bool done = false;
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
        if (!dialog && sinceStop.elapsed() < testsupport::kDesktopAnswerMs)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) {
            wrong << QStringLiteral("the library did not open");
            done = true;
            return;
        }
        if (!QTest::qWaitFor([&] { return !shownSaying(writing).isEmpty(); }, testsupport::kDesktopAnswerMs)) {
            wrong << QStringLiteral("no box names the parts still being written");
        } else {
            first = leftToWrite(shownSaying(writing).first());
            for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
                qint64 copy = 0;
                heldFirst.insert(it.key(), heldOf(source, QFileInfo(it.key()).fileName(), &copy));
                copyFirst.insert(it.key(), copy);
            }
            QTest::qWait(4000);
            if (!shownSaying(writing).isEmpty())
                later = leftToWrite(shownSaying(writing).first());
        }
        dialog->reject();
        done = true;
    });
    // The pointer rests on the stop button before the probe starts; the click comes while the
    // event loop turns, so that the probe sees the program's own hold alone.
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(toolbar->m_btnStop)));
    AnswerProbe probe;
    probe.start();
    poll->start();
    sinceStop.start();
    QVERIFY(desktop::xdotoolWhileTurning({ QStringLiteral("click"), QStringLiteral("1") }));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    const qint64 longest = probe.longestMs();
    const qint64 heldBack = probe.heldBackMs();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    qInfo("the stop held the window %lld ms at most (%lld ms a busy machine's); %d parts named, %lld bytes left to "
          "write, %lld bytes 4 s later",
        static_cast<long long>(longest), static_cast<long long>(heldBack), int(first.size()),
        static_cast<long long>(sum(first)), static_cast<long long>(sum(later)));
    QVERIFY2(longest <= kStopBoundMs + kStopWorkMs + heldBack,
        qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    QVERIFY2(first.size() >= 2, "the box named fewer than two parts with what is left to write");
    // Kept current as it stands: the folder took some of it meanwhile.
    QVERIFY2(!later.isEmpty() && sum(later) < sum(first),
        qPrintable(QStringLiteral("%1 bytes, then %2").arg(sum(first)).arg(sum(later))));

    // Once every part is written and made regular, what was left of each at the box's first figure
    // is known from outside: the rest of the file, and its regular copy whole less what the copy
    // held then. The figure told all of it (within what rounding and an index's size change).
    const QStringList parts = first.keys();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(parts.begin(), parts.end(), listed), kPartsListedMs);
    for (const QString &part : parts) {
        const qint64 final = QFileInfo(part).size();
        const qint64 left = (final - heldFirst.value(part)) + (final - copyFirst.value(part));
        const qint64 told = first.value(part);
        QVERIFY2(told >= left * 9 / 10 && told <= left * 11 / 10 + 100000,
            qPrintable(QStringLiteral("%1: told %2 bytes left to write, %3 were (file of %4 bytes, %5 in the folder)")
                           .arg(part)
                           .arg(told)
                           .arg(left)
                           .arg(final)
                           .arg(heldFirst.value(part))));
    }
}

// An MP4 made regular into a slow folder goes through the folder again as its copy. Whenever the
// program tells what is left to write of it, the folder has no more than that still to take:
// looked at in the mirror's own folder right after each telling, as the copy goes, and reckoned
// once the file is final. A copy's bytes held in memory on their way to the folder are left.
void tst_FolderTruth::regularCopyLeftIsNeverBelowWhatItsFolderHasToTake()
{
    QString why;
    QString source;
    const QString folder = mountShare(&why, kSlowRate, &source);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showNoise(QSize(320, 240)));
    auto window = openRecorderInto(folder, QSize(320, 240));
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    currentProjectSetting()->general.bOpenHistory = false;
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(3000);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const QString part = testsupport::filesIn(folder).value(0);
    QVERIFY(!part.isEmpty());
    const QString name = QFileInfo(part).fileName();

    struct Look {
        qint64 told, held, copy;
    };
    QVector<Look> looks;
    QElapsedTimer waited;
    waited.start();
    while (!listed(part) && waited.elapsed() < kPartsListedMs) {
        Look look;
        look.told = folderlag::leftToWrite(folderlag::pendingWrites(), part);
        look.held = heldOf(source, name, &look.copy);
        if (look.copy > 0)
            looks << look;
        QTest::qWait(20);
    }
    QVERIFY2(listed(part), "the recording was not listed once its folder took it");
    QVERIFY2(looks.size() >= 10, qPrintable(QStringLiteral("%1 looks while the copy was made").arg(looks.size())));
    const qint64 final = QFileInfo(part).size();
    for (const Look &look : qAsConst(looks)) {
        const qint64 left = (final - look.held) + (final - look.copy);
        QVERIFY2(look.told + kIndexSlack >= left,
            qPrintable(QStringLiteral("told %1 bytes left to write, %2 were (file of %3 bytes, %4 in the folder, a "
                                      "copy of %5)")
                           .arg(look.told)
                           .arg(left)
                           .arg(final)
                           .arg(look.held)
                           .arg(look.copy)));
    }
}

// The stop's file is closed, and the folder stops answering as its MP4 is copied into a regular
// file there (the mirror's daemon stops itself as the copy opens the file): that folder does not answer,
// though no writer of the engine waits for it any more. The library does not open into it, the
// user is told that the recording waits for its folder, and the window answers meanwhile.
void tst_FolderTruth::stallAfterTheWriterClosedIsASilentFolder()
{
    QString why;
    const QString folder = mountShare(&why, 0, nullptr, { QStringLiteral("--stop-on-open"), QStringLiteral(".mp4") });
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showNoise(QSize(320, 240)));
    auto window = openRecorderInto(folder, QSize(320, 240));
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    currentProjectSetting()->general.bOpenHistory = true;
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(3000);
    bool libraryOpened = false;
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        if (auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget())) {
            libraryOpened = true;
            dialog->reject();
        }
    });
    const auto stopPoll = qScopeGuard([poll] { delete poll; });
    poll->start();
    // A program that waits for the folder on its GUI thread is let go, so that the test fails
    // rather than hangs.
    const pid_t daemon = m_share.daemon();
    Watchdog watchdog(kWatchdogMs, [daemon] { ::kill(daemon, SIGCONT); });
    AnswerProbe probe;
    probe.start();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const QString silent = QStringLiteral("does not answer");
    QTRY_VERIFY_WITH_TIMEOUT(!shownSaying(silent).isEmpty() || libraryOpened, testsupport::kDesktopAnswerMs);
    QTest::qWait(1000);
    QVERIFY2(!watchdog.fired, "the window waited for the folder");
    QVERIFY2(!libraryOpened, "the library opened into a folder that does not answer");
    QVERIFY(!shownSaying(silent).isEmpty());
    const qint64 longest = probe.longestMs();
    QVERIFY2(longest <= kStopBoundMs + kStopWorkMs + probe.heldBackMs(),
        qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longest)));
    // Once the folder answers again, the recording is made regular and listed.
    ::kill(m_share.daemon(), SIGCONT);
    const QString part = testsupport::filesIn(folder).value(0);
    QVERIFY(!part.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(listed(part), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(shownSaying(silent).isEmpty(), testsupport::kDesktopAnswerMs);
}

// A start given up before it began (its window gone), asked while the folder did not answer; then
// the folder answers again, and a scheduled task starts a recording, which does not pass the record
// button's look: that start looks at the folder afresh, and says nothing of a folder that answers.
void tst_FolderTruth::startGivenUpLeavesNoSilentFolderBehind()
{
    QString why;
    const QString folder = mountShare(&why, 0);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showNoise(QSize(320, 240)));
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    setLogEnabled(true);
    QVERIFY(openLogFile(logPath.toLocal8Bit().constData(), false, true));
    const auto logOff = qScopeGuard([] {
        closeLogFile();
        setLogEnabled(false);
    });
    auto window = openRecorderInto(folder, QSize(320, 240));
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = currentProjectSetting();
    constexpr WId kNoWindow = 0x3ffffff;
    s->record.windowInfo.setWindow(kNoWindow);
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeWindow)));
    // The start finds its window gone and says so in a box, which is answered.
    bool goneTold = false;
    auto *answer = new QTimer;
    answer->setInterval(50);
    QObject::connect(answer, &QTimer::timeout, answer, [&] {
        for (QLVMessageBox *box : shownBoxes())
            if (box->text().contains(QStringLiteral("does not exist"))) {
                goneTold = true;
                box->done(0);
            }
    });
    const auto stopAnswer = qScopeGuard([answer] { delete answer; });
    answer->start();
    ::kill(m_share.daemon(), SIGSTOP);
    screen->OnBtnRecord();
    ::kill(m_share.daemon(), SIGCONT);
    QTRY_VERIFY_WITH_TIMEOUT(goneTold, testsupport::kDesktopAnswerMs);
    QCOMPARE(screen->getRecordState(), 0);
    // The folder answers again, and its late look has ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder), testsupport::kDesktopAnswerMs);
    QTest::qWait(1000);

    watchBoxes();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeScreen)));
    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000099}");
    task.recordType = QRecordTaskInfo::RecordScreen;
    task.screenDisplay = QGuiApplication::primaryScreen()->name();
    task.screenFull = false;
    task.screenRect = QRect(0, 0, 320, 240);
    task.stopType = QRecordTaskInfo::StopByHand;
    screen->StartRecordTask(&task);
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(1500);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    for (const QString &text : qAsConst(m_seen))
        QVERIFY2(!text.contains(QStringLiteral("does not answer")), qPrintable(text));
    const QByteArray log = testsupport::readFile(logPath);
    QVERIFY2(!log.contains("without a look into it"), log.right(3000).constData());
    screen->finishHistoryWrites();
}

// The folder stops answering just before the toolbar's stop is pressed, while it is still known to
// answer: the stop waits its bound for the file's close. The toolbar goes at the press all the
// same, unmapped on the X server long before that wait is over, so that the user sees the stop
// taken and presses nothing of a recording that has ended.
void tst_FolderTruth::toolbarGoesAtThePressOfTheStop()
{
    QString why;
    const QString folder = mountShare(&why, 0);
    if (folder.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(showNoise(QSize(320, 240)));
    auto window = openRecorderInto(folder, QSize(320, 240));
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    currentProjectSetting()->general.bOpenHistory = false;
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(2000);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(toolbar->m_btnStop)));
    const pid_t daemon = m_share.daemon();
    Watchdog watchdog(kWatchdogMs, [daemon] { ::kill(daemon, SIGCONT); });
    const double waitedBefore = testsupport::ownReadyWaitMs();
    ::kill(daemon, SIGSTOP);
    QElapsedTimer sincePress;
    sincePress.start();
    UnmapWatch watch(toolbar->winId(), sincePress);
    QVERIFY(desktop::xdotoolWhileTurning({ QStringLiteral("click"), QStringLiteral("1") }));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const qint64 stoppedAt = sincePress.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(watch.unmappedAt() >= 0, testsupport::kDesktopAnswerMs);
    const qint64 heldBack = qint64(testsupport::ownReadyWaitMs() - waitedBefore);
    ::kill(daemon, SIGCONT);
    qInfo("the toolbar was unmapped %lld ms after the press, the stop returned after %lld ms (%lld ms waiting for a "
          "processor)",
        static_cast<long long>(watch.unmappedAt()), static_cast<long long>(stoppedAt),
        static_cast<long long>(heldBack));
    // The stop did wait for the folder: the toolbar went while it waited.
    QVERIFY2(stoppedAt >= kStopBoundMs / 2, qPrintable(QStringLiteral("the stop waited only %1 ms").arg(stoppedAt)));
    QVERIFY2(watch.unmappedAt() <= kToolbarGoneMs + heldBack,
        qPrintable(QStringLiteral("the toolbar was unmapped %1 ms after the press").arg(watch.unmappedAt())));
    QVERIFY(watch.unmappedAt() < stoppedAt);
    const QString part = testsupport::filesIn(folder).value(0);
    QVERIFY(!part.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(listed(part), kPartsListedMs);
}

QTEST_MAIN(tst_FolderTruth)
#include "tst_FolderTruth.moc"
