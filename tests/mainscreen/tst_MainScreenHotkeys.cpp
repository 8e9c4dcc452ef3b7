// The main screen's global hotkeys pressed with xdotool under the harness: a recording started,
// paused, resumed, split and stopped by F7, F8 and Alt+N and its files read back by ffprobe; the
// gates (hotkey page editing, a modal box, the countdown); a hotkey held by another X client
// reported in the log while the other five still work; the hotkeys of an earlier version's
// settings taken over and written to "shortcut.xml" (read by xmllint); the tray's recording menu;
// after a scheduled task, however it ended, F7 records the user's own mode and sound again; trouble
// that a cut or a resume meets while paused (the folder moved away, a full disk) is told then, as
// while recording; a folder moved away is told as gone whether the recording ran or was paused; a
// stop the user made that finds no room for the file's regular copy is told once, as just that.
#include "QuietRecording.h"
#include "common/ChosenFormat.h"
#include "common/ClockReadings.h"
#include "common/DesktopDriver.h"
#include "common/SmallDisk.h"
#include "common/TestSupport.h"
#include "common/TrayHost.h"

#include "app/KeyApplication.h"
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/DefaultSettingStore.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "preferences/QHotkeySettingWgt.h"
#include "record/QRecordObject.h"
#include "record/base/QWndInfo.h"
#include "schedule/QRecordTaskCtrl.h"
#include "schedule/QRecordTaskInfo.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ShownDialogs.h"
#include "ui/style/QLVBaseButton.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

QProjectSetting *settings()
{
    return currentProjectSetting();
}

bool pressKey(const QString &combination)
{
    int code = -1;
    testsupport::runTool(QStringLiteral("xdotool"), { QStringLiteral("key"), combination }, &code);
    return code == 0;
}

QStringList probe(const QString &file, const QString &entries)
{
    int code = -1;
    const QByteArray out = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file }, &code);
    return code == 0 ? QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

QString xpath(const QString &file, const QString &expression)
{
    return QString::fromUtf8(
        testsupport::runTool(QStringLiteral("xmllint"), { "--xpath", expression, file }).trimmed());
}

// The balloons Qt's tray icon shows itself when no notification service takes them.
int balloonCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QBalloonTip") && widget->isVisible())
            ++count;
    return count;
}

// Answers the program's message boxes as soon as they are up, keeping the text of the last and
// counting them; whileUp, when given, runs while the first is up, before it is answered (the box
// waits for its answer in a loop of its own, inside the test's wait).
class ToldBox : public QObject {
public:
    explicit ToldBox(std::function<void()> whileUp = {})
        : m_whileUp(std::move(whileUp))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_box)
                return;
            m_box = box;
            text = box->text();
            ran = true;
            ++shown;
            if (const std::function<void()> whileUp = std::exchange(m_whileUp, {}))
                whileUp();
            if (m_box)
                m_box->done(QLVMessageBox::ResultOk);
        });
        m_poll.start(50);
    }
    bool ran = false;
    int shown = 0;
    QString text;

private:
    QTimer m_poll;
    QPointer<QLVMessageBox> m_box;
    std::function<void()> m_whileUp;
};

// Counts the show events of what it filters.
class ShowCounter : public QObject {
public:
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// The program's log goes to path from now on: a log a window opened from the user's setting gives
// way to the test's own.
bool logInto(const QString &path)
{
    closeLogFile();
    setLogEnabled(true);
    return openLogFile(path.toLocal8Bit().constData(), false, true);
}

// The length ffprobe reads, and the one the library lists for the file, in seconds.
struct ListedLength {
    double read = 0;
    double listed = 0;
    QString text() const { return QStringLiteral("%1 s long, listed %2 s").arg(read).arg(listed); }
};

ListedLength listedLength(const QString &file)
{
    ListedLength length;
    length.read = probe(file, QStringLiteral("format=duration")).value(0).toDouble();
    length.listed = xpath(QMainWgt::historyFilePath(),
                        QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@Duration)").arg(file))
                        .toDouble()
        / 1e6;
    return length;
}

QString folderGoneText(const QString &folder)
{
    return QStringLiteral(
        "The folder of the recording is gone, so the recording has stopped:\n%1\nWhat was recorded went "
        "with the folder.")
        .arg(QDir(folder).absolutePath());
}

} // namespace

class tst_MainScreenHotkeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void legacySettingsGiveTheHotkeysAndTheUserFile();
    void hotkeysRecordPauseSplitAndStop();
    void cutWhilePausedWaitsForTheResume_data();
    void cutWhilePausedWaitsForTheResume();
    void troubleMetByACutWhilePausedIsToldAtTheCut_data();
    void troubleMetByACutWhilePausedIsToldAtTheCut();
    void folderGoneDuringAPauseIsToldAtTheResume_data();
    void folderGoneDuringAPauseIsToldAtTheResume();
    void fullDiskMetByACutWhilePausedIsToldAtTheCut_data();
    void fullDiskMetByACutWhilePausedIsToldAtTheCut();
    void folderMovedAwayIsToldAsTheFolderGone_data();
    void folderMovedAwayIsToldAsTheFolderGone();
    void userStopWithoutRoomToFinishIsToldOnce_data();
    void userStopWithoutRoomToFinishIsToldOnce();
    void gatesKeepHotkeysFromActing();
    void screenshotHotkeyWhileIdleNeedsTheMainWindowShown();
    void aHotkeyHeldElsewhereIsReportedOnce();
    void aChangedHotkeyActsAtOnce();
    void trayShowsTheRecordingMenuWhileRecording();
    void otherDialogsCloseBeforeATask();
    void afterATaskTheStartKeyRecordsTheUserMode_data();
    void afterATaskTheStartKeyRecordsTheUserMode();

private:
    std::unique_ptr<MainWindow> openForRecording(const QString &folder);
    QString userFile() const { return m_home.filePath(QStringLiteral("shortcut.xml")); }
    QTemporaryDir m_home;
    QTemporaryDir m_output;
    KeyNativeEventFilter m_filter;
};

void tst_MainScreenHotkeys::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffprobe", "xmllint", "xwininfo" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffprobe, xmllint and xwininfo");
    setResourceFolder(kStage);
    QVERIFY(m_home.isValid() && m_output.isValid());
    QHotkeySettingWgt::setShortcutFilePath(userFile());
    qApp->installNativeEventFilter(&m_filter);
    // The program's identity, and with it the per-user data folder, is set by the first window.
    {
        MainWindow first;
    }
    QLVAppShortcutManager::release();
}

void tst_MainScreenHotkeys::init()
{
    QFile::remove(userFile());
    QFile::remove(QMainWgt::historyFilePath());
}

void tst_MainScreenHotkeys::cleanup()
{
    QLVAppShortcutManager::release(); // every grab goes with its item
}

std::unique_ptr<MainWindow> tst_MainScreenHotkeys::openForRecording(const QString &folder)
{
    auto window = std::make_unique<MainWindow>();
    window->move(500, 500);
    window->show();
    if (!desktop::waitForShown(window.get())
        || !QTest::qWaitForWindowExposed(window.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    s->outputPath.strSnapshotOPath = folder + QStringLiteral("/shots");
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), true);
    window->mainScreen()->AreaRectChange();
    QLVComboBox *combo = window->mainScreen()->modeCombo();
    combo->setCurrentIndex(combo->findData(int(RecordModeScreen)));
    return window;
}

// Both starts without "shortcut.xml": with an earlier version's settings their hotkeys are taken
// over, with none (the empty defaults file every start leaves) the six defaults; the user's file
// is written either way.
void tst_MainScreenHotkeys::legacySettingsGiveTheHotkeysAndTheUserFile()
{
    struct Case {
        const char *name;
        QByteArray legacy;
        QString startStop;
        QString pause;
    };
    const QList<Case> cases = {
        { "earlier settings",
            "<ROOTITEM><SHORTCUT_SET Stop_shortcut=\"0*16777274\" Pause_shortcut=\"67108864*16777275\"/></ROOTITEM>",
            QStringLiteral("F11"), QStringLiteral("Ctrl + F12") },
        { "empty defaults file", "", QStringLiteral("F7"), QStringLiteral("F8") },
    };
    for (const Case &c : cases) {
        QFile::remove(userFile());
        QFile::remove(appDataPath() + QStringLiteral("/ProjectDatas.xml"));
        QFile legacy(defaultSettingFilePath());
        QVERIFY(QDir().mkpath(QFileInfo(legacy).path()));
        QVERIFY(legacy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        legacy.write(c.legacy);
        legacy.close();
        {
            auto window = std::make_unique<MainWindow>();
            QVERIFY2(!window->mainScreen()->hasHotkeyFailed(), c.name);
            QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(1), c.startStop);
            QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(2), c.pause);
            QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(4), QStringLiteral("Alt + N"));
            QVERIFY2(window->mainScreen()->findChild<QDialog *>(QStringLiteral("QAcceptDialog")), c.name);
        }
        QVERIFY2(QFile::exists(userFile()), c.name);
        QCOMPARE(xpath(userFile(), QStringLiteral("count(/ROOTITEM/st_item)")), QStringLiteral("6"));
        QCOMPARE(xpath(userFile(), QStringLiteral("string(/ROOTITEM/st_item[@id='1']/@keyboard)")), c.startStop);
        QLVAppShortcutManager::release();
    }
    QFile::remove(defaultSettingFilePath());
    QFile::remove(appDataPath() + QStringLiteral("/ProjectDatas.xml"));
}

void tst_MainScreenHotkeys::hotkeysRecordPauseSplitAndStop()
{
    const QString folder = m_output.filePath(QStringLiteral("keys"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(!screen->hasHotkeyFailed());

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(1000); // a second of picture in the first file
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 2);
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QVERIFY(pressKey(QStringLiteral("alt+n")));
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::filesIn(folder).size(), 2, testsupport::kDesktopAnswerMs);
    QCOMPARE(screen->getRecordState(), 1);
    // F6 while recording: a picture of the area in the snapshot folder.
    const QString shots = folder + QStringLiteral("/shots");
    QVERIFY(pressKey(QStringLiteral("F6")));
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::filesIn(shots).size(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(1000); // a second in the second file
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);

    const QStringList files = testsupport::filesIn(folder);
    QCOMPARE(files.size(), 2);
    for (const QString &file : files) {
        QVERIFY2(probe(file, QStringLiteral("stream=codec_type")).contains(QStringLiteral("video")), qPrintable(file));
        QCOMPARE(probe(file, QStringLiteral("stream=width")).value(0).toInt(), 320);
    }
    const QString shot = testsupport::filesIn(shots).first();
    QVERIFY2(
        QRegularExpression(QStringLiteral("/ScreenCapture_\\d{17}\\.jpg$")).match(shot).hasMatch(), qPrintable(shot));
    QCOMPARE(QImage(shot).size(), QSize(320, 240));

    // The library has the two parts and the picture.
    const QString history = QMainWgt::historyFilePath();
    QTRY_VERIFY(QFile::exists(history));
    QTRY_COMPARE(xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM)")), QStringLiteral("3"));
    for (const QString &file : files + QStringList { shot }) {
        const QString media = file == shot ? QStringLiteral("Image") : QStringLiteral("Video");
        QCOMPARE(xpath(history, QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@MediaType)").arg(file)),
            media);
    }
}

void tst_MainScreenHotkeys::cutWhilePausedWaitsForTheResume_data()
{
    QTest::addColumn<QString>("cutBy");
    QTest::newRow("Alt+N") << QStringLiteral("hotkey");
    QTest::newRow("the toolbar's Cut") << QStringLiteral("toolbar");
    QTest::newRow("a scheduled task's cut") << QStringLiteral("task");
}

// F7, F8, a cut, two seconds while a clock drawn by another process fills the recorded area, F8,
// F7. The cut ends the first part at the pause and leaves the recording paused: the toolbar keeps
// its resume button and its clock, the tray its resume entry, the area frame its paused look, and
// the next part's time stands. F8 then resumes into the next part, which holds only what came
// after the resume: its first picture shows the clock as it was then, and it lasts as long as the
// recording ran after it.
void tst_MainScreenHotkeys::cutWhilePausedWaitsForTheResume()
{
    QFETCH(QString, cutBy);
    const QString folder = m_output.filePath(QStringLiteral("paused-cut-%1").arg(cutBy));
    QProcess clock;
    clock.start(testsupport::testBinary(QStringLiteral("clock_window")), { "0", "0", "320", "240", "time" });
    QTRY_VERIFY_WITH_TIMEOUT(clock.canReadLine(), testsupport::kDesktopAnswerMs);
    QVERIFY(clock.readLine().startsWith("window "));
    const auto stopClock = qScopeGuard([&] {
        clock.kill();
        clock.waitForFinished(5000);
    });
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    // When the program paused and resumed: the pause key's own slot has acted when this runs.
    QElapsedTimer wall;
    wall.start();
    qint64 pausedAt = -1;
    qint64 resumedAt = -1;
    QLVShortCutItem *pauseKey = QLVAppShortcutManager::instance()->activeSet()->findItem(2);
    QVERIFY(pauseKey);
    connect(pauseKey, &QLVShortCutItem::activated, this, [&] {
        qint64 &moment = screen->getRecordState() == 2 ? pausedAt : resumedAt;
        if (moment < 0)
            moment = wall.elapsed();
    });
    const auto pausedLook = [&] {
        return screen->getRecordState() == 2 && toolbar->m_btnPlay->isVisible() && !toolbar->m_btnPause->isVisible()
            && screen->areaOverlay()->isPaused()
            && screen->trayRecordingMenu()->actions().at(1)->text() == QStringLiteral("Resume      F8");
    };

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_VERIFY(pausedAt >= 0);
    QVERIFY(pausedLook());
    const QString stood = toolbar->timeText();
    if (cutBy == QLatin1String("hotkey")) {
        QVERIFY(pressKey(QStringLiteral("alt+n")));
    } else if (cutBy == QLatin1String("toolbar")) {
        QVERIFY(desktop::waitForShown(toolbar->m_btnCut));
        QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnCut)));
    } else {
        emit screen->taskController()->emitExecTaskCut();
    }
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::filesIn(folder).size(), 2, testsupport::kDesktopAnswerMs);
    QVERIFY(pausedLook());
    QCOMPARE(toolbar->timeText(), stood);
    QTest::qWait(2000); // the clock changes on the screen meanwhile
    QVERIFY(pausedLook());
    QCOMPARE(toolbar->timeText(), stood);
    QCOMPARE(nxc_recorder_get_time(screen->recordObject()->recorder()), int64_t(0));
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_VERIFY(resumedAt >= 0);
    QVERIFY(toolbar->m_btnPause->isVisible() && !toolbar->m_btnPlay->isVisible());
    QVERIFY(!screen->areaOverlay()->isPaused());
    // The clock shows the next part's time from 0.
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() < QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const qint64 stoppedBy = wall.elapsed();
    disconnect(pauseKey, nullptr, this, nullptr);

    const QStringList files = testsupport::filesIn(folder);
    QCOMPARE(files.size(), 2);
    const QString history = QMainWgt::historyFilePath();
    for (const QString &file : files)
        QTRY_COMPARE_WITH_TIMEOUT(
            xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file)),
            QStringLiteral("1"), testsupport::kDesktopAnswerMs);
    const QVector<int> first = clockbars::clockReadings(files[0], QRect(0, 0, 320, 240));
    const QVector<int> second = clockbars::clockReadings(files[1], QRect(0, 0, 320, 240));
    QVERIFY(!first.isEmpty() && !first.contains(-1) && !second.isEmpty() && !second.contains(-1));
    // Nothing of the paused time: the clock moved on by the pause between the parts. Each moment
    // was timed once the pause key's slot had done all its work, a frame or so after the engine
    // paused or resumed on a busy machine; the second part beginning at the cut would miss by the
    // two seconds waited.
    const qint64 pausedMs = resumedAt - pausedAt;
    const int seam = clockbars::clockStep(first.last(), second.first());
    QVERIFY2(seam >= pausedMs - 100,
        qPrintable(QStringLiteral("the clock moves %1 ms across the seam (%2 -> %3) for %4 ms paused")
                       .arg(seam)
                       .arg(first.last())
                       .arg(second.first())
                       .arg(pausedMs)));
    // The second part lasts as long as the recording ran after the resume: the time it is listed
    // with, to within a frame or two, and no longer than from the resume to the stop.
    constexpr double kFrame = 1.0 / 30;
    const double length = probe(files[1], QStringLiteral("format=duration")).value(0).toDouble();
    const double listed
        = xpath(history, QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@Duration)").arg(files[1]))
              .toDouble()
        / 1e6;
    QVERIFY2(qAbs(length - listed) <= 2 * kFrame && length <= (stoppedBy - resumedAt) / 1000.0 + 2 * kFrame,
        qPrintable(QStringLiteral("%1 s long, listed %2 s, %3 s between the resume and the stop")
                       .arg(length)
                       .arg(listed)
                       .arg((stoppedBy - resumedAt) / 1000.0)));
}

void tst_MainScreenHotkeys::troubleMetByACutWhilePausedIsToldAtTheCut_data()
{
    QTest::addColumn<bool>("folderMoved");
    QTest::addColumn<QString>("cutBy");
    for (const bool folderMoved : { true, false })
        for (const char *cutBy : { "hotkey", "toolbar", "task" })
            QTest::newRow(qPrintable(
                QStringLiteral("%1, cut by the %2")
                    .arg(folderMoved ? QStringLiteral("folder moved away") : QStringLiteral("next part's disk full"),
                        QString::fromLatin1(cutBy))))
                << folderMoved << QString::fromLatin1(cutBy);
}

// F7, two seconds, F8; then trouble waits for the cut: the output folder is moved away, the part
// so far going with it (an MP4, as it starts), or the next part's disk is full (the always-full
// device, in an MKV, whose header the next part writes while paused). The cut tells it at once,
// without a resume, in the words a running recording is told them, and the recording stops: the
// moved folder is not made again, the part before the cut is whole where it went and the user
// and the log say so (no word of room), or it is listed where it is. F8 afterwards resumes nothing.
void tst_MainScreenHotkeys::troubleMetByACutWhilePausedIsToldAtTheCut()
{
    QFETCH(bool, folderMoved);
    QFETCH(QString, cutBy);
    const QString folder
        = m_output.filePath(QStringLiteral("paused-trouble-%1-%2").arg(folderMoved ? "moved" : "full", cutBy));
    const QString away = folder + QStringLiteral("-away");
    if (!folderMoved)
        QVERIFY(chosenformat::choose(false, QStringLiteral("MKV")));
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    QVERIFY(logInto(logPath));
    const auto cleanUp = qScopeGuard([] {
        QMainWgt::setOutputPathFilter(nullptr);
        chosenformat::forget();
        closeLogFile();
        setLogEnabled(false);
    });
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    bool pauseKeyActed = false;
    QLVShortCutItem *pauseKey = QLVAppShortcutManager::instance()->activeSet()->findItem(2);
    QVERIFY(pauseKey);
    connect(pauseKey, &QLVShortCutItem::activated, this, [&] { pauseKeyActed = true; });
    const auto disconnectKey = qScopeGuard([&] { disconnect(pauseKey, nullptr, this, nullptr); });

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 2);
    const QStringList before = testsupport::filesIn(folder);
    QCOMPARE(before.size(), 1);
    const QString part = before.first();
    if (folderMoved)
        QVERIFY(QDir().rename(folder, away));
    else
        QMainWgt::setOutputPathFilter([](const QString &) { return QStringLiteral("/dev/full"); });

    ToldBox told;
    if (cutBy == QLatin1String("hotkey")) {
        QVERIFY(pressKey(QStringLiteral("alt+n")));
    } else if (cutBy == QLatin1String("toolbar")) {
        QVERIFY(desktop::waitForShown(toolbar->m_btnCut));
        QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnCut)));
    } else {
        emit screen->taskController()->emitExecTaskCut();
    }
    // Told while the recording is still paused: nothing resumed it.
    QTRY_VERIFY_WITH_TIMEOUT(told.ran, testsupport::kDesktopAnswerMs);
    QCOMPARE(told.text,
        folderMoved ? folderGoneText(folder)
                    : QStringLiteral("The disk is full, so the recording has stopped.\nIts last part could not be "
                                     "kept; the part before it is kept in the library:\n%1")
                          .arg(part));
    QTRY_COMPARE(screen->getRecordState(), 0);
    pauseKeyActed = false;
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_VERIFY(pauseKeyActed);
    QCOMPARE(screen->getRecordState(), 0);
    QVERIFY(!toolbar->isVisible());
    QVERIFY(screen->recordButton()->isVisible());

    closeLogFile();
    const QByteArray log = testsupport::readFile(logPath);
    const QString history = QMainWgt::historyFilePath();
    if (folderMoved) {
        QVERIFY2(!QFileInfo::exists(folder), "the moved folder was made again");
        const QString went = away + QLatin1Char('/') + QFileInfo(part).fileName();
        QCOMPARE(testsupport::filesIn(away), QStringList { went });
        QVERIFY2(probe(went, QStringLiteral("format=duration")).value(0).toDouble() > 1.5, qPrintable(went));
        QVERIFY2(log.contains("is gone while recording into it"), log.constData());
        QVERIFY2(!log.contains("no room"), log.constData());
        QCOMPARE(testsupport::xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part)),
            QFileInfo::exists(history) ? QStringLiteral("0") : QStringLiteral("<xmllint failed>"));
    } else {
        QCOMPARE(testsupport::filesIn(folder), QStringList { part });
        QVERIFY2(probe(part, QStringLiteral("format=duration")).value(0).toDouble() > 1.5, qPrintable(part));
        QVERIFY2(log.contains("the recorder failed while recording into /dev/full: No space left on device"),
            log.constData());
        QTRY_COMPARE_WITH_TIMEOUT(
            xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part)),
            QStringLiteral("1"), testsupport::kDesktopAnswerMs);
    }
}

void tst_MainScreenHotkeys::folderGoneDuringAPauseIsToldAtTheResume_data()
{
    QTest::addColumn<QString>("resumeBy");
    QTest::newRow("F8") << QStringLiteral("hotkey");
    QTest::newRow("the toolbar's resume") << QStringLiteral("toolbar");
    QTest::newRow("the tray's resume") << QStringLiteral("tray");
}

// F7, F8, the output folder moved away, then a resume: the folder is found gone before anything
// runs again, told in the words of a running recording, and the recording stops. The toolbar never
// shows a running recording meanwhile (its pause button does not come back).
void tst_MainScreenHotkeys::folderGoneDuringAPauseIsToldAtTheResume()
{
    QFETCH(QString, resumeBy);
    const QString folder = m_output.filePath(QStringLiteral("paused-gone-%1").arg(resumeBy));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 2);
    QVERIFY(desktop::waitForShown(toolbar->m_btnPlay));
    QVERIFY(QDir().rename(folder, folder + QStringLiteral("-away")));
    ShowCounter pauseButton;
    toolbar->m_btnPause->installEventFilter(&pauseButton);

    ToldBox told;
    if (resumeBy == QLatin1String("hotkey"))
        QVERIFY(pressKey(QStringLiteral("F8")));
    else if (resumeBy == QLatin1String("toolbar"))
        QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnPlay)));
    else
        screen->trayRecordingMenu()->actions().at(1)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(told.ran, testsupport::kDesktopAnswerMs);
    QCOMPARE(told.text, folderGoneText(folder));
    QTRY_COMPARE(screen->getRecordState(), 0);
    QCOMPARE(pauseButton.shows, 0);
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_MainScreenHotkeys::fullDiskMetByACutWhilePausedIsToldAtTheCut_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("nextKey");
    for (const char *container : { "MP4", "MKV" })
        for (const char *nextKey : { "F8", "F7", "" })
            QTest::newRow(qPrintable(QStringLiteral("%1, then %2")
                                         .arg(QString::fromLatin1(container),
                                             *nextKey ? QString::fromLatin1(nextKey) : QStringLiteral("no key"))))
                << QString::fromLatin1(container) << QString::fromLatin1(nextKey);
}

// F7, two seconds, F8; the output folder's small disk is filled to its last byte; Alt+N. What the
// part so far still held (its last fragment or cluster) finds no room as the cut finishes it, or
// fits in what its file's last block left (which a busy machine's timing decides); the disk has no
// block left, and the next part's file none either (an MP4's writes nothing before its first
// picture, which waits for the resume).
// The user is told at the cut, before any other key, in the words of a full disk during a
// recording, and the recording stops. The key the user presses next (the resume, the stop, or
// none) comes while the box is up and changes nothing: no second box, no new recording. The part
// before the cut is listed with the length of the media its file holds.
void tst_MainScreenHotkeys::fullDiskMetByACutWhilePausedIsToldAtTheCut()
{
    QFETCH(QString, container);
    QFETCH(QString, nextKey);
    const QString folder = m_output.filePath(QStringLiteral("full-cut-%1-%2").arg(container, nextKey));
    testsupport::SmallDisk disk(folder, 8 << 20, 6 << 20);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");
    QVERIFY(chosenformat::choose(false, container));
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    QVERIFY(logInto(logPath));
    const auto cleanUp = qScopeGuard([] {
        chosenformat::forget();
        closeLogFile();
        setLogEnabled(false);
    });
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 2);
    const QStringList before = testsupport::filesIn(folder);
    QVERIFY2(before.size() == 1, qPrintable(before.join(QLatin1Char(' '))));
    const QString part = before.first();
    QVERIFY2(part.endsWith(QLatin1Char('.') + container.toLower()), qPrintable(part));
    QVERIFY(testsupport::SmallDisk::fill(folder, 0));

    // The key the user presses next comes while the box is up; its slot has acted once this is set.
    bool acted = nextKey.isEmpty();
    QLVShortCutItem *key = QLVAppShortcutManager::instance()->activeSet()->findItem(nextKey == "F7" ? 1 : 2);
    QVERIFY(key);
    connect(key, &QLVShortCutItem::activated, this, [&] { acted = true; });
    const auto disconnectKey = qScopeGuard([&] { disconnect(key, nullptr, this, nullptr); });
    bool pressed = true;
    ToldBox told([&] {
        if (nextKey.isEmpty())
            return;
        // Checked below, once the box has gone.
        pressed = pressKey(nextKey) && QTest::qWaitFor([&] { return acted; }, testsupport::kDesktopAnswerMs);
    });
    QVERIFY(pressKey(QStringLiteral("alt+n")));
    if (!QTest::qWaitFor([&] { return told.ran; }, testsupport::kDesktopAnswerMs))
        qInfo().noquote() << "the program's log:\n" << testsupport::readFile(logPath);
    QVERIFY(told.ran);
    QVERIFY(pressed && acted);
    QCOMPARE(told.text,
        QStringLiteral("The disk is full, so the recording has stopped.\nIts last part could not be kept; the part "
                       "before it is kept in the library:\n%1")
            .arg(part));
    QTRY_COMPARE(screen->getRecordState(), 0);
    QVERIFY(!toolbar->isVisible());

    const QString history = QMainWgt::historyFilePath();
    QTRY_COMPARE_WITH_TIMEOUT(xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(part)),
        QStringLiteral("1"), testsupport::kDesktopAnswerMs);
    QCOMPARE(told.shown, 1);
    QCOMPARE(screen->getRecordState(), 0);
    QCOMPARE(testsupport::filesIn(folder), QStringList { part });
    // Listed with what its file holds, not with the time recorded into it before the full disk
    // took its end: within a frame or two of what ffprobe reads.
    const ListedLength length = listedLength(part);
    QVERIFY2(length.read > 1.0 && qAbs(length.read - length.listed) <= 0.1, qPrintable(length.text()));
}

void tst_MainScreenHotkeys::folderMovedAwayIsToldAsTheFolderGone_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("while recording") << false;
    QTest::newRow("while paused, told at the resume") << true;
}

// F7, a second, (F8,) the output folder renamed, the recording's file moving with it; (F8.) The
// user is told that the folder is gone and what was recorded went with it, whether the recording
// ran or was paused: never that the file was deleted, while it plays where its folder went. The
// moved folder is not made again.
void tst_MainScreenHotkeys::folderMovedAwayIsToldAsTheFolderGone()
{
    QFETCH(bool, paused);
    const QString folder = m_output.filePath(QStringLiteral("moved-%1").arg(paused ? "paused" : "running"));
    const QString away = folder + QStringLiteral("-away");
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    if (paused) {
        QVERIFY(pressKey(QStringLiteral("F8")));
        QTRY_COMPARE(screen->getRecordState(), 2);
    }
    const QStringList before = testsupport::filesIn(folder);
    QCOMPARE(before.size(), 1);
    ToldBox told;
    QVERIFY(QDir().rename(folder, away));
    if (paused)
        QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_VERIFY_WITH_TIMEOUT(told.ran, testsupport::kDesktopAnswerMs);
    QCOMPARE(told.text, folderGoneText(folder));
    QTRY_COMPARE(screen->getRecordState(), 0);
    QVERIFY(!QFileInfo::exists(folder));
    const QString went = away + QLatin1Char('/') + QFileInfo(before.first()).fileName();
    QVERIFY2(probe(went, QStringLiteral("format=duration")).value(0).toDouble() > 0.5, qPrintable(went));
    QCOMPARE(told.shown, 1);
}

void tst_MainScreenHotkeys::userStopWithoutRoomToFinishIsToldOnce_data()
{
    QTest::addColumn<QString>("container");
    QTest::newRow("MP4") << QStringLiteral("MP4");
    QTest::newRow("MOV") << QStringLiteral("MOV");
}

// A recording written as fragments runs some seconds on a small disk, is paused (it writes
// nothing more), and the disk is filled but for room for its last fragment, not for its regular
// copy; F7. The user stopped it, and all of it is in the file, which plays as it is: the user is
// told once that the disk has no room to finish it, that it is kept and completed once there is
// room; the log never says it stopped without the user. It is listed with its length and waits
// for room.
void tst_MainScreenHotkeys::userStopWithoutRoomToFinishIsToldOnce()
{
    QFETCH(QString, container);
    const QString folder = m_output.filePath(QStringLiteral("no-room-%1").arg(container));
    testsupport::SmallDisk disk(folder, 16 << 20, 12 << 20);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");
    QVERIFY(chosenformat::choose(false, container));
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    QVERIFY(logInto(logPath));
    const auto cleanUp = qScopeGuard([] {
        chosenformat::forget();
        closeLogFile();
        setLogEnabled(false);
    });
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:05"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 2);
    const QStringList before = testsupport::filesIn(folder);
    QCOMPARE(before.size(), 1);
    const QString file = before.first();
    QVERIFY2(file.endsWith(QLatin1Char('.') + container.toLower()), qPrintable(file));
    // Room for the fragment the pause left in memory (a second of a still area, a few kilobytes
    // after the four it follows), half of what the file's regular copy needs.
    const qint64 room = QFileInfo(file).size() / 2;
    QVERIFY(testsupport::SmallDisk::fill(folder, room));

    ToldBox told;
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_VERIFY_WITH_TIMEOUT(told.ran, testsupport::kDesktopAnswerMs);
    QCOMPARE(told.text,
        QStringLiteral("The disk has no room to finish the recording:\n%1\nWhat was recorded is kept in the library "
                       "and plays as it is. It is completed once the disk has room, or at the next start.")
            .arg(file));
    QTRY_COMPARE(screen->getRecordState(), 0);
    const QString history = QMainWgt::historyFilePath();
    QTRY_COMPARE_WITH_TIMEOUT(xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file)),
        QStringLiteral("1"), testsupport::kDesktopAnswerMs);
    QCOMPARE(told.shown, 1);
    const ListedLength length = listedLength(file);
    QVERIFY2(length.read > 4.5 && qAbs(length.read - length.listed) <= 0.1, qPrintable(length.text()));
    closeLogFile();
    const QByteArray log = testsupport::readFile(logPath);
    QCOMPARE(log.count("the user is told: "), 1);
    QVERIFY2(!log.contains("stopped without the user"), log.constData());
}

void tst_MainScreenHotkeys::gatesKeepHotkeysFromActing()
{
    const QString folder = m_output.filePath(QStringLiteral("gates"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();

    // The hotkey page edits (its field has the focus): the hotkey only tells the page.
    QSignalSpy used(screen, &QMainWgt::emitHotkeyHasBeenUsed);
    screen->OnHotkeyEditing(false);
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE(used.count(), 1);
    screen->OnHotkeyEditing(true);

    // A modal box is open: F7 starts nothing.
    bool pressedInside = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        pressedInside = pressKey(QStringLiteral("F7"));
        QTest::qWait(500); // the time the press needs to come back, were it to act
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->done(0);
    });
    QLVMessageBox::exec(
        screen, QStringLiteral("modal"), QStringLiteral("Vidorra"), QLVMessageBox::NoIcon, QLVMessageBox::OkButton);
    QVERIFY(pressedInside);
    QCOMPARE(screen->getRecordState(), 0);
    QCOMPARE(testsupport::filesIn(folder).size(), 0);

    // During the countdown F7 does not stop: the recording starts when it ends.
    settings()->general.bShowCount = true;
    bool pressedInCountdown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pressedInCountdown && screen->countdownDialog() && screen->countdownDialog()->isVisible())
            pressedInCountdown = pressKey(QStringLiteral("F7"));
    });
    watch.start(50);
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    watch.stop();
    QVERIFY(pressedInCountdown);
    QTest::qWait(500);
    QCOMPARE(screen->getRecordState(), 1);
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QCOMPARE(testsupport::filesIn(folder).size(), 1);
}

// F6 while idle: with the main window hidden in the tray it takes nothing (no screenshot flow, no
// picture); shown, the same key opens the screenshot flow, which shows the press gets through.
void tst_MainScreenHotkeys::screenshotHotkeyWhileIdleNeedsTheMainWindowShown()
{
    const QString folder = m_output.filePath(QStringLiteral("idle-shot"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QLVShortCutItem *screenshotKey = QLVAppShortcutManager::instance()->activeSet()->findItem(3);
    QVERIFY(screenshotKey && screenshotKey->isRegistered());
    QSignalSpy pressed(screenshotKey, &QLVShortCutItem::activated);
    const QString shots = folder + QStringLiteral("/shots");

    window->hide();
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(pressKey(QStringLiteral("F6")));
    QTRY_COMPARE(pressed.count(), 1);
    QCoreApplication::processEvents(); // anything the slot queued
    QVERIFY(!screen->screenshotDialog());
    QVERIFY(!screen->screenshotSelector() || !screen->screenshotSelector()->isVisible());
    QVERIFY(!window->isVisible());
    QCOMPARE(screen->getRecordState(), 0);
    QCOMPARE(testsupport::filesIn(shots).size(), 0);

    window->show();
    QVERIFY(desktop::waitForShown(window.get()));
    QVERIFY(pressKey(QStringLiteral("F6")));
    QTRY_COMPARE(pressed.count(), 2);
    QTRY_VERIFY(screen->screenshotDialog());
    QVERIFY(desktop::waitForShown(screen->screenshotSelector(), testsupport::kDesktopAnswerMs));
    // Out of the flow again by the dialog's close button once a region is picked.
    QVERIFY(desktop::drag(QPoint(100, 100), QPoint(300, 250)));
    QLVBaseButton *close = screen->screenshotDialog()->toolBox()->closeButton();
    QVERIFY(desktop::waitForShown(close));
    QVERIFY(desktop::click(desktop::centreOnScreen(close)));
    QTRY_VERIFY(!screen->screenshotDialog());
    QCOMPARE(testsupport::filesIn(shots).size(), 0);
}

void tst_MainScreenHotkeys::aHotkeyHeldElsewhereIsReportedOnce()
{
    const QString log = m_home.filePath(QStringLiteral("hotkeys.log"));
    QVERIFY(openLogFile(log.toUtf8().constData(), false, true));
    setLogEnabled(true);
    QProcess grabber;
    grabber.start(testsupport::testBinary(QStringLiteral("hotkey_grabber")), { QString::number(0xffc5) }); // F8
    QVERIFY(grabber.waitForReadyRead(10000));
    QCOMPARE(grabber.readAllStandardOutput().trimmed(), QByteArray("grabbed"));

    // A tray to show the balloon in, up (its selection seen by Qt) before the main window makes
    // its icon: an icon made before the tray has no balloon to show.
    TrayHost tray;
    if (tray.isUp())
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), testsupport::kDesktopAnswerMs);
    const QString folder = m_output.filePath(QStringLiteral("taken"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(screen->hasHotkeyFailed());
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).count(QStringLiteral("[UI] Warning: Some shortcut regist failed.")), 1);
    // With a tray, one balloon is asked for; without one (no trayer) the log line is all. Qt
    // draws the balloon only once the icon is embedded, which a busy tray host can leave until
    // after the balloon's time, so what is on screen is checked only for never being two.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        QCOMPARE(screen->hotkeyBalloonRequests(), 1);
        QVERIFY(balloonCount() <= 1);
    }

    // The other five still act: F7 starts and stops.
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("alt+n")));
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::filesIn(folder).size(), 2, testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    setLogEnabled(false);

    grabber.closeWriteChannel();
    QVERIFY(grabber.waitForFinished(5000));
}

// A hotkey changed on the Hotkeys page acts at once: F11 instead of F7, F7 no more.
void tst_MainScreenHotkeys::aChangedHotkeyActsAtOnce()
{
    const QString folder = m_output.filePath(QStringLiteral("changed"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QHotkeySettingWgt page;
    QVERIFY(page.applyShortcutText(1, QStringLiteral("0*%1").arg(int(Qt::Key_F11))));
    page.apply();
    QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(1), QStringLiteral("F11"));
    QCOMPARE(xpath(userFile(), QStringLiteral("string(/ROOTITEM/st_item[@id='1']/@keyboard)")), QStringLiteral("F11"));
    QVERIFY(pressKey(QStringLiteral("F11")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F11")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QCOMPARE(testsupport::filesIn(folder).size(), 1);
}

void tst_MainScreenHotkeys::trayShowsTheRecordingMenuWhileRecording()
{
    TrayHost tray;
    if (!tray.isUp())
        QSKIP("needs trayer for a system tray");
    const QString folder = m_output.filePath(QStringLiteral("tray"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QTRY_VERIFY_WITH_TIMEOUT(!TrayHost::embeddedIcons().isEmpty(), testsupport::kDesktopAnswerMs);
    QSystemTrayIcon *icon = window->findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    QMenu *normal = icon->contextMenu();

    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(icon->contextMenu(), screen->trayRecordingMenu());
    QStringList texts;
    for (QAction *action : screen->trayRecordingMenu()->actions())
        texts << action->text();
    QCOMPARE(texts,
        QStringList({ QStringLiteral("Show Recording Toolbar"), QStringLiteral("Pause       F8"),
            QStringLiteral("Stop        F7") }));
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 2);
    QCOMPARE(screen->trayRecordingMenu()->actions().at(1)->text(), QStringLiteral("Resume      F8"));
    QVERIFY(pressKey(QStringLiteral("F8")));
    QTRY_COMPARE(screen->getRecordState(), 1);

    // A right click on the icon opens the menu; Down three times and Return stop.
    const QRect iconRect = TrayHost::embeddedIcons().first();
    QVERIFY(desktop::click(iconRect.center(), 3));
    QTRY_VERIFY(screen->trayRecordingMenu()->isVisible());
    for (int i = 0; i < 3; ++i)
        QVERIFY(pressKey(QStringLiteral("Down")));
    QVERIFY(pressKey(QStringLiteral("Return")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QCOMPARE(icon->contextMenu(), normal);
    const QStringList files = testsupport::filesIn(folder);
    QCOMPARE(files.size(), 1);
    QVERIFY(probe(files.first(), QStringLiteral("stream=codec_type")).contains(QStringLiteral("video")));
}

// The application object lists the dialogs it sees shown; here they are listed by hand.
void tst_MainScreenHotkeys::otherDialogsCloseBeforeATask()
{
    auto window = std::make_unique<MainWindow>();
    QMainWgt *screen = window->mainScreen();
    QDialog first(window.get());
    QDialog second(window.get());
    first.show();
    second.show();
    shownDialogs() = { &first, &second };
    screen->OnCloseOtherDlgs();
    QVERIFY(!first.isVisible() && !second.isVisible());
    shownDialogs().clear();
}

void tst_MainScreenHotkeys::afterATaskTheStartKeyRecordsTheUserMode_data()
{
    QTest::addColumn<int>("userMode");
    QTest::addColumn<bool>("windowLost");
    QTest::newRow("audio") << int(RecordModeAudio) << false;
    QTest::newRow("window") << int(RecordModeWindow) << false;
    QTest::newRow("window, the task ended by a lost window") << int(RecordModeWindow) << true;
}

// The user has chosen sound only, or a window, with system sound and no microphone; a scheduled
// task records the screen and the microphone meanwhile. It stops, or it ends as a recording whose
// followed window went (the recording object's signal: the stop that tells the user the window
// was lost). Afterwards the user's mode and sound are back and the mode list shows the mode
// (entry, text and icon) as before the task: F7 records sound only, or the user's window, and the
// screen area waiting behind the window mode is the user's.
void tst_MainScreenHotkeys::afterATaskTheStartKeyRecordsTheUserMode()
{
    QFETCH(int, userMode);
    QFETCH(bool, windowLost);
    QProcess helper;
    const auto endHelper = qScopeGuard([&] {
        helper.kill();
        helper.waitForFinished(5000);
    });
    const QRect userArea(40, 30, 320, 240);
    const QString folder
        = m_output.filePath(QStringLiteral("usermode%1%2").arg(userMode).arg(windowLost ? "lost" : ""));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strAudioOPath = folder;
    s->record.posRec = userArea.topLeft();
    s->record.szRec = userArea.size();
    screen->AreaRectChange();
    const auto forgetTarget = qScopeGuard([] { settings()->record.windowInfo.setWindow(0); });
    QList<WId> found;
    if (userMode == RecordModeWindow) {
        helper.start(testsupport::testBinary(QStringLiteral("picker_helper_window")),
            { QStringLiteral("user-target:700,200,400,300:#a04040") });
        QVERIFY(helper.waitForStarted(10000));
        found = desktop::waitForWindowsNamed(QStringLiteral("user-target"));
        QVERIFY(!found.isEmpty());
        QVERIFY(s->record.windowInfo.fillFromWindow(found.first()));
    }
    QLVComboBox *list = screen->modeCombo();
    list->setCurrentIndex(list->findData(userMode));
    QTRY_VERIFY(screen->recordButton()->isEnabled());
    const QString userText = list->itemText(list->findData(userMode));
    QCOMPARE(list->text(), userText);
    // The icon at the list's left end, as the list is drawn now.
    const QRect iconPlace(0, 0, 30, list->height());
    const QImage userIcon = list->grab(iconPlace).toImage();

    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000063}");
    task.recordType = QRecordTaskInfo::RecordScreen | QRecordTaskInfo::RecordSound;
    task.recordAudio = QRecordTaskInfo::AudioMicrophone;
    task.screenDisplay = QGuiApplication::primaryScreen()->name();
    task.screenFull = true;
    task.stopType = QRecordTaskInfo::StopByHand;
    QVERIFY(s->record.bSystemAudio && !s->record.bMicAudio);
    screen->StartRecordTask(&task);
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    // While the task records, the list says what records: the screen, with the task's sound.
    QCOMPARE(list->currentData().toInt(), int(RecordModeScreen));
    QCOMPARE(list->text(), list->itemText(list->findData(int(RecordModeScreen))));
    QVERIFY(!s->record.bSystemAudio && s->record.bMicAudio);
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    if (windowLost) {
        // The warning is answered as soon as it is on the screen.
        QString told;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            told = box->text();
            box->done(QLVMessageBox::ResultOk);
        });
        answer.start(50);
        emit screen->recordObject()->emitAccidentStop();
        answer.stop();
        QVERIFY2(told.startsWith(QStringLiteral("Recording has automatically stopped because the locked recording")),
            qPrintable(told));
    } else {
        screen->StopRecord(true);
    }
    QCOMPARE(screen->getRecordState(), 0);
    QVERIFY(!screen->isTaskRecording());
    QCOMPARE(testsupport::filesIn(folder).size(), 1);

    QCOMPARE(s->eRecordMode, userMode);
    QCOMPARE(list->currentData().toInt(), userMode);
    QCOMPARE(list->text(), userText);
    QCOMPARE(list->grab(iconPlace).toImage(), userIcon);
    QVERIFY(s->record.bSystemAudio && !s->record.bMicAudio);
    if (userMode == RecordModeWindow && !windowLost) {
        list->setCurrentIndex(list->findData(int(RecordModeScreen)));
        QCOMPARE(QRect(s->record.posRec, s->record.szRec), userArea);
        return;
    }
    // F7 records what the list shows: sound, into an MP3 without pictures; or the user's window,
    // with the system sound alone.
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(pressKey(QStringLiteral("F7")));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const QString file = screen->lastRecordFile();
    list->setCurrentIndex(list->findData(int(RecordModeScreen)));
    if (userMode == RecordModeAudio) {
        QVERIFY2(file.endsWith(QLatin1String(".mp3")), qPrintable(file));
        QCOMPARE(probe(file, QStringLiteral("stream=codec_type")), QStringList({ QStringLiteral("audio") }));
        return;
    }
    const QSize target = getWindowCaptureRect(found.first()).size();
    const QStringList size = probe(file, QStringLiteral("stream=width,height"));
    QVERIFY2(size.size() == 2 && qAbs(size.at(0).toInt() - target.width()) <= 1
            && qAbs(size.at(1).toInt() - target.height()) <= 1,
        qPrintable(QStringLiteral("%1 recorded, the window %2x%3")
                       .arg(size.join(QLatin1Char('x')))
                       .arg(target.width())
                       .arg(target.height())));
    QCOMPARE(probe(file, QStringLiteral("stream=codec_type")),
        QStringList({ QStringLiteral("video"), QStringLiteral("audio") }));
    QCOMPARE(QRect(s->record.posRec, s->record.szRec), userArea);
}

QTEST_MAIN(tst_MainScreenHotkeys)
#include "tst_MainScreenHotkeys.moc"
