// The main screen in its main window under the harness: how it starts (screen-area mode, the
// area frame and dimming layer up, the window above the others and still clickable), the capture
// area drawn with the pointer, the record button in each mode, a recording made and stopped from
// the toolbar and read back by ffprobe, the bounded wait for capture threads at exit, and what a
// clean exit leaves on disk (read by xmllint), the frame's flick on a snapshot, the auto-stop
// popup following the main window, and a scheduled task giving the user's settings back. The
// naming and placement rules are table tests.
#include "QuietRecording.h"
#include "common/AreaPanelDriver.h"
#include "common/BusyLoops.h"
#include "common/ClockReadings.h"
#include "common/DesktopDriver.h"
#include "common/LoopWatch.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"
#include "engine/EngineTestSupport.h"
#include "record/audio/AudioTestSupport.h"
#include "record/audio/SteppedTone.h"

#include "app/MainWindow.h"
#include "app/QShowCloseDlg.h"
#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QReciprocalDlg.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/QShutdownTipsDlg.h"
#include "mainscreen/QWndSelectWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "overlay/ui/QTextWatermarkWgt.h"
#include "overlay/ui/QWatermarkDlgEx.h"
#include "platform/PowerControl.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QWndInfo.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/ui/QRecordTaskListDlg.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QCheckboxCombobox.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/controls/QLumpProgress.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

QProjectSetting *settings()
{
    return currentProjectSetting();
}

// One frame of a screen region as ffmpeg's X11 capture records it.
QImage ffmpegGrab(const QRect &region)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("frame.png"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "x11grab", "-video_size",
            QStringLiteral("%1x%2").arg(region.width()).arg(region.height()), "-i",
            QStringLiteral("%1+%2,%3").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))).arg(region.x()).arg(region.y()),
            "-frames:v", "1", out },
        &code, 20000);
    return code == 0 ? QImage(out) : QImage();
}

QByteArray xprop(WId window, const QString &property)
{
    return testsupport::runTool(QStringLiteral("xprop"), { "-id", QString::number(window), property });
}

bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A stream's field as ffprobe reports it ("codec_type", "duration").
QStringList probe(const QString &file, const QString &entries)
{
    int code = -1;
    const QByteArray out = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file }, &code);
    return code == 0 ? QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

int comboMode(QMainWgt *screen)
{
    return screen->modeCombo()->currentData().toInt();
}

void chooseMode(QMainWgt *screen, int mode)
{
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(mode));
}

// The "on" images draw their glyph in cyan (#21f2d7), the "off" ones in grey.
bool showsOnImage(QWidget *button)
{
    const QImage face = button->grab().toImage();
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) {
            const QColor c = face.pixelColor(x, y);
            if (c.red() < 100 && c.green() > 180 && c.blue() > 160)
                return true;
        }
    return false;
}

// Runs the action once on a modal dialog of the given type as soon as it is the program's active
// modal widget and on the screen; the action runs inside the dialog's own event loop.
template <typename Dialog> class ModalDriver : public QObject {
public:
    explicit ModalDriver(std::function<bool(Dialog *)> action)
        : m_action(std::move(action))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !desktop::waitForShown(dialog, 0))
                return;
            m_poll.stop();
            parentWasScreen = dialog->parentWidget() && dialog->parentWidget()->inherits("QMainWgt");
            succeeded = m_action(dialog);
            ran = true;
        });
        m_poll.start(50);
    }
    bool ran = false;
    bool succeeded = false;
    bool parentWasScreen = false;

private:
    QTimer m_poll;
    std::function<bool(Dialog *)> m_action;
};
using WatermarkDialogDriver = ModalDriver<QWatermarkDlgEx>;
using TaskListDriver = ModalDriver<QRecordTaskListDlg>;

// Answers the next message box with a click on the button with that text (the first when
// empty), keeping the box's text.
class BoxAnswer : public ModalDriver<QLVMessageBox> {
public:
    explicit BoxAnswer(const QString &button = QString())
        : ModalDriver<QLVMessageBox>([this, button](QLVMessageBox *box) {
            text = box->text();
            for (QLVBaseButton *candidate : box->buttons())
                if (button.isEmpty() || candidate->text() == button)
                    return desktop::click(desktop::centreOnScreen(candidate));
            return false;
        })
    {
    }
    QString text;
};

// Runs the application's event loop as the program's main() does, until the program ends it
// (closing the main window quits). False when it did not within the time. A window already closed
// has quit with no loop running: the loop then only takes back that quit, which would otherwise
// end every later wait of the tests at once.
bool runUntilTheProgramQuits(QWidget *window, int timeoutMs)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(timeoutMs);
    if (!window->isVisible())
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    return !timedOut;
}

QStringList recordedFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

double durationOf(const QString &file)
{
    return probe(file, QStringLiteral("format=duration")).value(0).toDouble();
}

// How long the file's pictures last, in seconds.
double pictureLengthOf(const QString &file)
{
    const QByteArray out = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=duration", "-of",
            "default=noprint_wrappers=1:nokey=1", file });
    return out.trimmed().toDouble();
}

// Where ffmpeg's silencedetect finds quiet stretches (below -40 dB for 50 ms or more) in a file's
// sound, as (start, end) in seconds of the stream; an end of -1 when the quiet lasts to the end.
QVector<QPair<double, double>> silences(const QString &file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-nostdin", "-v", "info", "-i", file, "-vn", "-af", "silencedetect=n=-40dB:d=0.05", "-f", "null", "-" });
    ffmpeg.waitForFinished(60000);
    QVector<QPair<double, double>> found;
    const QRegularExpression start(QStringLiteral("silence_start: (-?[0-9.]+)"));
    const QRegularExpression end(QStringLiteral("silence_end: (-?[0-9.]+)"));
    for (const QString &line : QString::fromUtf8(ffmpeg.readAllStandardError()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch began = start.match(line);
        if (began.hasMatch())
            found.append({ began.captured(1).toDouble(), -1 });
        const QRegularExpressionMatch ended = end.match(line);
        if (ended.hasMatch() && !found.isEmpty())
            found.last().second = ended.captured(1).toDouble();
    }
    return found;
}

QString describe(const QVector<QPair<double, double>> &stretches)
{
    QStringList texts;
    for (const auto &stretch : stretches)
        texts << QStringLiteral("%1-%2").arg(stretch.first).arg(stretch.second);
    return texts.join(QLatin1String(", "));
}

// The engine's lines go to the program's log, as the main window has them go.
void logEngineLine(void *, const char *line)
{
    writeLog("%s", line);
}

// Notes the moment each release of the mouse button reaches what it filters, before the button
// acts on it: the moment the program received the press.
class PressTimes : public QObject {
public:
    QVector<qint64> at; // microseconds of the program's monotonic clock
    // For each press, how long the GUI thread waited for a processor while ready to run, from the
    // press until the program had handled it (milliseconds): how late a busy machine alone let
    // the program act on it.
    QVector<double> heldBack;
    std::function<void()> onPress;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            at.append(clockMicroseconds());
            const double waited = testsupport::ownReadyWaitMs();
            const int press = heldBack.size();
            heldBack.append(0);
            QTimer::singleShot(
                0, this, [this, press, waited] { heldBack[press] = testsupport::ownReadyWaitMs() - waited; });
            if (onPress)
                onPress();
        }
        return false;
    }
};

// Counts the hide events of what it filters, and notes the moment of the last one before what it
// filters acts on it.
class HideCounter : public QObject {
public:
    int hides = 0;
    qint64 lastAt = -1; // microseconds of the program's monotonic clock

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            ++hides;
            lastAt = clockMicroseconds();
        }
        return false;
    }
};

} // namespace

class tst_MainScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void outputNames_data();
    void outputNames();
    void placementRules();
    void startsInScreenAreaModeWithTheFrameUp();
    void topMostFlipsInPlace();
    void recordButtonFollowsTheTargets();
    void recordsAndStopsFromTheToolbar_data();
    void recordsAndStopsFromTheToolbar();
    void recordingShowsTheDesktopWhereTheWindowStood();
    void exitWaitsAtMostFiveSecondsForCaptureThreads();
    void drawnAreaIsClearAndSavedAtCleanExit();
    void watermarkButtonOpensTheEditorAndShowsWhetherAWatermarkIsOn();
    void taskButtonOpensTheTaskList();
    void closeQuestionIsNotCrossedByTheFrame();
    void countdownPauseAndCutFromTheToolbar();
    void autoStopAfterALengthSwitchesOff();
    void afterRecordingAction_data();
    void afterRecordingAction();
    void failuresEndTheRecordingCleanly();
    void soundServerGoneStopsAnAudioRecording();
    void soundServerGoneIsToldOnceAndTheScreenRecordingGoesOn();
    void closedWindowTargetStopsWithTheWarning();
    void everyStopOffersItsAreaAmongTheRecentRegions_data();
    void everyStopOffersItsAreaAmongTheRecentRegions();
    void soundRunsFromTheFirstFrameAndAcrossASplit_data();
    void soundRunsFromTheFirstFrameAndAcrossASplit();
    void cutsLoseNoPicture();
    void busyWindowFreezesNoPicture_data();
    void busyWindowFreezesNoPicture();
    void cutsLoseNoSound();
    void cutsEndEachPartAtItsPressBesideABusyLoop();
    void firstRecordingAfterTheOutputChangesStartsWithSound();
    void microphoneMeterMovesOnceTicked();
    void metersCaptureOnlyWhileShown_data();
    void metersCaptureOnlyWhileShown();
    void snapshotFlicksTheFrameAndThePopupReturnsWithTheWindow();
    void taskRecordingGivesTheUserSettingsBack();
    void taskOnAnotherMonitorGivesTheUserScreenBack_data();
    void taskOnAnotherMonitorGivesTheUserScreenBack();
    void userMicrophoneSwitchIsSavedAtExit_data();
    void userMicrophoneSwitchIsSavedAtExit();

private:
    std::unique_ptr<MainWindow> openMainWindow();
    // A main window recording a 320 x 240 area into its own folder, no countdown, no rule.
    std::unique_ptr<MainWindow> openForRecording(const QString &folder);
    // Records from the record button, cuts from the toolbar once each part has 1.5 s, and stops
    // the last; beforeClick runs with the part's number before each of these clicks. True once the
    // recording has stopped and its parts are in the library.
    bool recordInParts(
        QMainWgt *screen, const QString &folder, int parts, const std::function<void(int)> &beforeClick = {});
    QTemporaryDir m_output;
};

void tst_MainScreen::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg", "ffprobe", "xmllint", "xprop" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffmpeg, ffprobe, xmllint and xprop");
    setResourceFolder(kStage);
    QVERIFY(m_output.isValid());
}

std::unique_ptr<MainWindow> tst_MainScreen::openMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(500, 500);
    window->show();
    if (!desktop::waitForShown(window.get())
        || !QTest::qWaitForWindowExposed(window.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    // A stop would otherwise open the library window and wait for it to be closed.
    settings()->general.bOpenHistory = false;
    return window;
}

void tst_MainScreen::outputNames_data()
{
    QTest::addColumn<QString>("folderTail");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QString>("expectedName");
    // The folder text with or without its final "/", and how many names are taken already.
    QTest::newRow("free, folder with /") << QStringLiteral("/") << 0 << QStringLiteral("REC_20261214150705042.mp4");
    QTest::newRow("free, folder without /") << QString() << 0 << QStringLiteral("REC_20261214150705042.mp4");
    QTest::newRow("one taken") << QString() << 1 << QStringLiteral("REC_20261214150705042(1).mp4");
    QTest::newRow("three taken") << QStringLiteral("/") << 3 << QStringLiteral("REC_20261214150705042(3).mp4");
}

void tst_MainScreen::outputNames()
{
    QFETCH(QString, folderTail);
    QFETCH(int, taken);
    QFETCH(QString, expectedName);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/out");
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 7, 5, 42));
    for (int i = 0; i < taken; ++i) {
        const QString path = QMainWgt::makeOutputFilePath(folder + folderTail, QStringLiteral("mp4"), now);
        QVERIFY(testsupport::writeFile(path, "x"));
    }
    const QString path = QMainWgt::makeOutputFilePath(folder + folderTail, QStringLiteral("mp4"), now);
    QCOMPARE(path, folder + QLatin1Char('/') + expectedName);
    QVERIFY(!path.contains(QLatin1String("//")));

    // A folder that cannot be made (its parent is a file) gives no name.
    QVERIFY(testsupport::writeFile(dir.filePath(QStringLiteral("file")), "x"));
    QVERIFY(
        QMainWgt::makeOutputFilePath(dir.filePath(QStringLiteral("file/sub")), QStringLiteral("mp4"), now).isEmpty());
}

void tst_MainScreen::placementRules()
{
    const QRect screen(0, 0, 1920, 1080);
    // The window list ends inside the screen it opens on.
    QCOMPARE(QMainWgt::placeInside(QPoint(100, 100), QSize(600, 400), screen), QPoint(100, 100));
    QCOMPARE(QMainWgt::placeInside(QPoint(1500, 900), QSize(600, 400), screen), QPoint(1320, 680));
    QCOMPARE(QMainWgt::placeInside(QPoint(1320, 680), QSize(600, 400), screen), QPoint(1320, 680));
    // The magnifier: 18 px right and below, -184 / -180 where its box would leave the screen.
    QCOMPARE(QMainWgt::magnifierOffset(QPoint(100, 100), screen), QPoint(18, 18));
    QCOMPARE(QMainWgt::magnifierOffset(QPoint(1735, 100), screen), QPoint(18, 18));
    QCOMPARE(QMainWgt::magnifierOffset(QPoint(1736, 100), screen), QPoint(-184, 18));
    QCOMPARE(QMainWgt::magnifierOffset(QPoint(100, 899), screen), QPoint(18, 18));
    QCOMPARE(QMainWgt::magnifierOffset(QPoint(100, 900), screen), QPoint(18, -180));
}

void tst_MainScreen::startsInScreenAreaModeWithTheFrameUp()
{
    // Whatever mode was used last, the program starts in screen-area mode.
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QCOMPARE(settings()->eRecordMode, int(RecordModeScreen));
    QCOMPARE(comboMode(screen), int(RecordModeScreen));
    QList<int> rows;
    for (int i = 0; i < screen->modeCombo()->count(); ++i)
        rows << screen->modeCombo()->itemData(i).toInt();
    QCOMPARE(rows, QList<int>({ 0, 1, 2, 4, 3, 5 }));
    QVERIFY(screen->isAreaOverlayWanted());
    QTRY_VERIFY(screen->areaOverlay()->isVisible() && screen->dimmingLayer()->isVisible());
    QVERIFY(QDir(documentsDataPath() + QStringLiteral("/Screenshots")).exists());

    // The recorded screen is the one the main window stands on, by the name the area panel lists.
    const QScreen *under = QGuiApplication::screenAt(desktop::xGeometry(window.get()).topLeft());
    QVERIFY(under);
    QCOMPARE(screen->recordScreen(), under->geometry());
    QCOMPARE(getCurrentRecordScreenName(), under->name());
    QCOMPARE(screen->areaPanel()->screenList()->currentText(), under->name());

    // The main window is in the always-on-top band.
    QTRY_VERIFY(xprop(window->winId(), QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_ABOVE"));

    // The frame band at the stored area, as a screen recorder sees it.
    const QRect area(settings()->record.posRec, settings()->record.szRec);
    const QRect onScreen = area.translated(screen->recordScreen().topLeft());
    QVERIFY(desktop::waitForPainted(screen->areaOverlay()));
    const QImage picture = ffmpegGrab(screen->recordScreen());
    QVERIFY(!picture.isNull());
    const QPoint band(onScreen.center().x() + 40, onScreen.top());
    const QColor frame(253, 94, 105);
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
        found = near(picture.pixelColor(band + QPoint(0, dy)), frame, 30);
    QVERIFY2(found, qPrintable(picture.pixelColor(band).name()));

    // A click on the mode combo reaches it through the dimming layer and the frame.
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->modeCombo())));
    QTRY_VERIFY(screen->modeCombo()->popupList() && screen->modeCombo()->popupList()->isVisible());
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(!screen->modeCombo()->popupList()->isVisible());
}

void tst_MainScreen::topMostFlipsInPlace()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    const WId id = window->winId();
    QTRY_VERIFY(xprop(id, QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_ABOVE"));
    HideCounter counter;
    window->installEventFilter(&counter);

    // The overlay goes away and the window leaves the band, and back: never unmapped.
    screen->OnShowAraeRecordDlg();
    QTRY_VERIFY(!xprop(id, QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_ABOVE"));
    QVERIFY(!screen->areaOverlay()->isVisible());
    QVERIFY(!settings()->record.bDlgTop);
    screen->OnShowAraeRecordDlg();
    QTRY_VERIFY(xprop(id, QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_ABOVE"));
    QVERIFY(settings()->record.bDlgTop);
    QCOMPARE(window->winId(), id);
    QCOMPARE(counter.hides, 0);
    QVERIFY(window->isVisible());
    window->removeEventFilter(&counter);
}

void tst_MainScreen::recordButtonFollowsTheTargets()
{
    QProcess helper;
    helper.start(testsupport::testBinary(QStringLiteral("picker_helper_window")),
        { QStringLiteral("target:60,60,400,300:#00ff00") });
    QVERIFY(helper.waitForStarted(10000));
    QVERIFY(!desktop::waitForWindowsNamed(QStringLiteral("target")).isEmpty());

    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->record.windowInfo.setWindow(0);
    settings()->record.posRec = QPoint(100, 50);
    settings()->record.szRec = QSize(200, 150);

    // Window mode: disabled until a window is picked in the list.
    chooseMode(screen, RecordModeWindow);
    QCOMPARE(settings()->eRecordMode, int(RecordModeWindow));
    QVERIFY(!screen->recordButton()->isEnabled());
    QVERIFY(screen->windowPicker()->isVisible());
    QVERIFY(!screen->areaOverlay()->isVisible());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->windowPicker()->m_btnWnds)));
    QWndSelectWgt *list = screen->windowList();
    QTRY_VERIFY(list->isVisible());
    QVERIFY(!list->isGameMode());
    QModelIndex target;
    QAbstractItemModel *model = list->listView()->model();
    QTRY_VERIFY([&] {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == QLatin1String("target"))
                target = model->index(row, 0);
        return target.isValid();
    }());
    list->listView()->setCurrentIndex(target);
    QVERIFY(desktop::click(desktop::centreOnScreen(list->m_btnOK)));
    QTRY_VERIFY(screen->recordButton()->isEnabled());
    QVERIFY(settings()->record.windowInfo.window() != 0);

    // Audio mode records only with a source switched on.
    settings()->record.bSystemAudio = false;
    settings()->record.bMicAudio = false;
    chooseMode(screen, RecordModeAudio);
    QVERIFY(!screen->recordButton()->isEnabled());
    QVERIFY(!screen->isVideoMode());
    settings()->record.bMicAudio = true;
    screen->OnVolumeDeviceStateChanged();
    QVERIFY(screen->recordButton()->isEnabled());

    // Back in screen-area mode the area drawn before the detour returns.
    chooseMode(screen, RecordModeScreen);
    QCOMPARE(QRect(settings()->record.posRec, settings()->record.szRec), QRect(100, 50, 200, 150));
    QVERIFY(screen->recordButton()->isEnabled());
    QTRY_VERIFY(screen->areaOverlay()->isVisible());

    // "Screenshot" is never stored: it takes a screenshot, and the combo returns to the mode in
    // use when the screenshot is over.
    chooseMode(screen, RecordModeScreenshot);
    QCOMPARE(settings()->eRecordMode, int(RecordModeScreen));
    QVERIFY(desktop::waitForShown(screen->screenshotSelector()));
    QVERIFY(desktop::drag(QPoint(100, 100), QPoint(300, 250)));
    QVERIFY(screen->screenshotDialog());
    QLVBaseButton *close = screen->screenshotDialog()->toolBox()->closeButton();
    QVERIFY(desktop::waitForShown(close));
    QVERIFY(desktop::click(desktop::centreOnScreen(close)));
    QTRY_VERIFY(!screen->screenshotDialog());
    QCOMPARE(settings()->eRecordMode, int(RecordModeScreen));
    QCOMPARE(comboMode(screen), int(RecordModeScreen));

    helper.kill();
    helper.waitForFinished(5000);
}

void tst_MainScreen::recordsAndStopsFromTheToolbar_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("stream");
    QTest::newRow("screen area") << int(RecordModeScreen) << QStringLiteral("mp4") << QStringLiteral("video");
    QTest::newRow("audio") << int(RecordModeAudio) << QStringLiteral("mp3") << QStringLiteral("audio");
}

void tst_MainScreen::recordsAndStopsFromTheToolbar()
{
    QFETCH(int, mode);
    QFETCH(QString, suffix);
    QFETCH(QString, stream);
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    const QString folder = m_output.filePath(QString::number(mode));
    settings()->outputPath.strVideoOPath = folder;
    settings()->outputPath.strAudioOPath = folder;
    settings()->record.posRec = QPoint(0, 0);
    settings()->record.szRec = QSize(320, 240);
    settings()->record.bSystemAudio = true;
    settings()->record.bMicAudio = false;
    screen->AreaRectChange();
    chooseMode(screen, mode);
    QVERIFY(screen->recordButton()->isEnabled());

    QSignalSpy switched(screen, &QMainWgt::sigMainwindowSwitchUI);
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), true);
    QVERIFY(!screen->recordButton()->isVisible() && !screen->historyButton()->isVisible());
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QTRY_VERIFY(toolbar->isVisible());
    QTRY_COMPARE(window->size(), QSize(600, 44));
    if (mode == RecordModeScreen)
        QTRY_VERIFY(screen->areaOverlay()->isRecording());

    // Three seconds of recording, as the toolbar's clock shows them.
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:03"), testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE(screen->getRecordState(), 0);
    QTRY_VERIFY(screen->recordButton()->isVisible() && screen->historyButton()->isVisible());
    QTRY_COMPARE(window->size(), QSize(900, 284));
    QVERIFY(!toolbar->isVisible());

    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^REC_\\d{17}\\.%1$").arg(suffix)).match(files.first()).hasMatch(),
        qPrintable(files.first()));
    const QString file = folder + QLatin1Char('/') + files.first();
    QCOMPARE(screen->lastRecordFile(), file);
    QVERIFY(probe(file, QStringLiteral("stream=codec_type")).contains(stream));
    const double duration = probe(file, QStringLiteral("format=duration")).value(0).toDouble();
    QVERIFY2(duration > 2.0 && duration < 10.0, qPrintable(QString::number(duration)));
}

// The area to record takes in the place of the main window, which stands there from before the
// recording and shrinks to the toolbar when it starts: the recording shows the desktop there as
// ffmpeg's x11grab shows it where no window is (the compositor's plain fill on the harness), not
// black, under the full-screen layers the program leaves out of it, and under the toolbar too.
void tst_MainScreen::recordingShowsTheDesktopWhereTheWindowStood()
{
    const QString folder = m_output.filePath(QStringLiteral("desktop"));
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->outputPath.strVideoOPath = folder;
    // Where the X server has the window: Qt's record of its place can trail the window manager.
    const QRect main = desktop::xGeometry(window.get()).translated(-screen->recordScreen().topLeft());
    QVERIFY(!main.isEmpty());
    const QRect area(main.topLeft() - QPoint(100, 100), QSize(320, 240));
    setQuietRecording(settings(), area.topLeft(), area.size(), false);
    screen->AreaRectChange();
    chooseMode(screen, RecordModeScreen);
    // Where the desktop shows inside the area, and where the window stands.
    const QPoint bare(20, 20);
    const QList<QPoint> windowPlaces { main.topLeft() - area.topLeft() + QPoint(120, 110),
        main.topLeft() - area.topLeft() + QPoint(20, 10) };
    QColor desktopColour;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage picture = ffmpegGrab(area.translated(screen->recordScreen().topLeft()));
            desktopColour = picture.isNull() ? QColor() : picture.pixelColor(bare);
            return desktopColour.isValid() && !near(picture.pixelColor(windowPlaces.first()), desktopColour);
        }(),
        testsupport::kDesktopAnswerMs);

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE(screen->getRecordState(), 0);

    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QTemporaryDir frames;
    const QString frame = frames.filePath(QStringLiteral("frame.png"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-sseof", "-1", "-i", folder + QLatin1Char('/') + files.first(), "-frames:v", "1",
            frame },
        &code, 20000);
    QCOMPARE(code, 0);
    const QImage recorded(frame);
    QCOMPARE(recorded.size(), area.size());
    for (const QPoint &at : QList<QPoint> { bare } + windowPlaces)
        QVERIFY2(near(recorded.pixelColor(at), desktopColour),
            qPrintable(QStringLiteral("(%1,%2) is %3, the desktop %4")
                           .arg(at.x())
                           .arg(at.y())
                           .arg(recorded.pixelColor(at).name(), desktopColour.name())));
}

void tst_MainScreen::exitWaitsAtMostFiveSecondsForCaptureThreads()
{
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    setLogEnabled(true);
    QVERIFY(openLogFile(logPath.toLocal8Bit().constData(), false, true));
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    // A capture thread that announced its start and never reports its end.
    screen->AddRunningThreadCnt();
    QElapsedTimer timer;
    timer.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    window.reset();
    const qint64 elapsed = timer.elapsed();
    // Late only by what a busy machine kept the GUI thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    closeLogFile();
    setLogEnabled(false);
    QVERIFY2(elapsed >= QMainWgt::kThreadWaitMs - 200 && elapsed < QMainWgt::kThreadWaitMs + 2000 + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
    const QByteArray log = testsupport::readFile(logPath);
    QVERIFY2(log.contains("1 capture thread(s) still running after 5000 ms"), log.constData());
}

void tst_MainScreen::drawnAreaIsClearAndSavedAtCleanExit()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QTRY_VERIFY(screen->areaOverlay()->isVisible());

    // "Select area to record" in the area panel's size menu, then a drag on the screen.
    QVERIFY(desktop::pickSelectAreaToRecord(screen->areaPanel()));
    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(screen->areaOverlay()->isSelecting() && screen->areaOverlay()->isVisible());
    QVERIFY(desktop::waitForShown(screen->areaOverlay()));
    const QPoint origin = screen->recordScreen().topLeft();
    QVERIFY(desktop::drag(origin + QPoint(300, 200), origin + QPoint(100, 50)));

    // The main window returns above a screen dimmed everywhere but the drawn rectangle.
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(!screen->areaOverlay()->isSelecting());
    QCOMPARE(QRect(settings()->record.posRec, settings()->record.szRec), QRect(100, 50, 200, 150));
    QCOMPARE(screen->dimmingLayer()->clearRect(), QRect(100, 50, 200, 150));
    QVERIFY(desktop::waitForShown(window.get()));
    QTRY_VERIFY(xprop(window->winId(), QStringLiteral("_NET_WM_STATE")).contains("_NET_WM_STATE_ABOVE"));
    // The desktop behind both points is the same plain background; the compositor may show the
    // new clear rectangle a little later, so the picture is taken until it does.
    QColor inside, outside;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            const QImage picture = ffmpegGrab(screen->recordScreen());
            if (picture.isNull())
                return false;
            inside = picture.pixelColor(200, 125);
            outside = picture.pixelColor(picture.width() - 20, 125);
            return inside.lightness() > outside.lightness() + 10;
        }(),
        qPrintable(inside.name() + QStringLiteral(" / ") + outside.name()), testsupport::kDesktopAnswerMs);

    // A clean exit: the main screen saves the formats, the process saves the settings.
    window.reset();
    CSettingHolder::release();
    const QString project = appDataPath() + QStringLiteral("/ProjectDatas.xml");
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//q_record.posRec)")), QStringLiteral("100,50"));
    QVERIFY(
        testsupport::xpath(project, QStringLiteral("string(//q_record.szRec)")).startsWith(QLatin1String("200,150")));

    const struct {
        const char *file;
        const char *mediaType;
    } formats[] = { { "FormatCurrent.xml", "MP4" }, { "AFormatCurrent.xml", "MP3" } };
    for (const auto &format : formats) {
        const QString path = appDataPath() + QStringLiteral("/format/") + QLatin1String(format.file);
        int code = -1;
        testsupport::runTool(QStringLiteral("xmllint"), { "--noout", path }, &code);
        QCOMPARE(code, 0);
        QCOMPARE(testsupport::xpath(path, QStringLiteral("string(//Current/format/@mediaType)")),
            QString::fromLatin1(format.mediaType));
        QCOMPARE(testsupport::xpath(path, QStringLiteral("string(//Current/format/@encoder)")),
            QStringLiteral("Same as source"));
    }
}

void tst_MainScreen::watermarkButtonOpensTheEditorAndShowsWhetherAWatermarkIsOn()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->textWatermark.strText.clear();
    settings()->imageWatermark.strImagePath.clear();
    screen->updateWatermarkButton();
    QLVBaseButton *button = screen->watermarkButton();
    QVERIFY(button->isEnabled());
    QVERIFY(desktop::waitForShown(button));
    QVERIFY(!showsOnImage(button));
    QVERIFY(screen->areaOverlay()->isVisible());

    // A text typed in the editor and kept with OK switches the watermark on.
    bool frameSteppedAside = false;
    WatermarkDialogDriver typing([&](QWatermarkDlgEx *dialog) {
        frameSteppedAside = !screen->areaOverlay()->isVisible();
        QLVTextEdit *edit = dialog->m_wgtTextWMParams->m_teText;
        return desktop::click(desktop::centreOnScreen(edit)) && desktop::typeText(QStringLiteral("Mark"))
            && QTest::qWaitFor(
                [&] { return edit->textEdit()->toPlainText() == QLatin1String("Mark"); }, testsupport::kDesktopAnswerMs)
            && desktop::click(desktop::centreOnScreen(dialog->m_btnOK));
    });
    QVERIFY(desktop::click(desktop::centreOnScreen(button)));
    QTRY_VERIFY_WITH_TIMEOUT(typing.ran, testsupport::kDesktopAnswerMs);
    QVERIFY(typing.succeeded);
    QVERIFY(typing.parentWasScreen);
    QVERIFY(frameSteppedAside);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(settings()->textWatermark.strText, QStringLiteral("Mark"));
    QTRY_VERIFY(showsOnImage(button));
    QTRY_VERIFY(screen->areaOverlay()->isVisible());

    // "Remove all" and OK switch it off again.
    WatermarkDialogDriver removing([&](QWatermarkDlgEx *dialog) {
        return desktop::click(desktop::centreOnScreen(dialog->m_btnRemove))
            && QTest::qWaitFor([&] { return dialog->m_wgtTextWMParams->textSetting()->strText.isEmpty(); },
                testsupport::kDesktopAnswerMs)
            && desktop::click(desktop::centreOnScreen(dialog->m_btnOK));
    });
    QVERIFY(desktop::click(desktop::centreOnScreen(button)));
    QTRY_VERIFY_WITH_TIMEOUT(removing.ran, testsupport::kDesktopAnswerMs);
    QVERIFY(removing.succeeded);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(settings()->textWatermark.strText.isEmpty());
    QTRY_VERIFY(!showsOnImage(button));
}

void tst_MainScreen::taskButtonOpensTheTaskList()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QLVBaseButton *button = screen->taskButton();
    QVERIFY(button->isEnabled());
    QVERIFY(desktop::waitForShown(button));
    QVERIFY(screen->areaOverlay()->isVisible());

    // The list opens window-modal over the main screen with the area frame out of the way, and
    // Escape closes it, bringing the frame back.
    bool frameSteppedAside = false;
    bool windowModal = false;
    TaskListDriver closing([&](QRecordTaskListDlg *dialog) {
        frameSteppedAside = !screen->areaOverlay()->isVisible();
        windowModal = dialog->windowModality() == Qt::WindowModal;
        // Its middle holds the empty list's "add" picture, so the keyboard is given, not clicked.
        dialog->activateWindow();
        return QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, testsupport::kDesktopAnswerMs)
            && desktop::pressKeys(QStringLiteral("Escape"));
    });
    QVERIFY(desktop::click(desktop::centreOnScreen(button)));
    QTRY_VERIFY_WITH_TIMEOUT(closing.ran, testsupport::kDesktopAnswerMs);
    QVERIFY(closing.succeeded);
    QVERIFY(closing.parentWasScreen);
    QVERIFY(frameSteppedAside);
    QVERIFY(windowModal);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(screen->areaOverlay()->isVisible());
}

std::unique_ptr<MainWindow> tst_MainScreen::openForRecording(const QString &folder)
{
    auto window = openMainWindow();
    if (!window)
        return nullptr;
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    s->outputPath.strAudioOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), true);
    window->mainScreen()->AreaRectChange();
    chooseMode(window->mainScreen(), RecordModeScreen);
    return window;
}

bool tst_MainScreen::recordInParts(
    QMainWgt *screen, const QString &folder, int parts, const std::function<void(int)> &beforeClick)
{
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    const auto recorded = [screen] { return nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6; };
    if (!desktop::click(desktop::centreOnScreen(screen->recordButton())))
        return false;
    if (!QTest::qWaitFor([screen] { return screen->getRecordState() == 1; }, testsupport::kDesktopAnswerMs))
        return false;
    // The buttons are found once: asking the X server where they are holds the event loop. The
    // clicks go in while it turns, so the frame ticks go on as they would for a user's click.
    if (!desktop::waitForShown(toolbar->m_btnCut) || !desktop::waitForShown(toolbar->m_btnStop))
        return false;
    const QPoint cut = desktop::centreOnScreen(toolbar->m_btnCut);
    const QPoint stop = desktop::centreOnScreen(toolbar->m_btnStop);
    for (int part = 1; part <= parts; ++part) {
        const bool partRecorded = QTest::qWaitFor(
            [&] { return recordedFiles(folder).size() == part && recorded() >= 1.5; }, testsupport::kDesktopAnswerMs);
        if (partRecorded && beforeClick)
            beforeClick(part);
        // xdotool waits before it clicks: its own start, which holds the event loop, is then
        // over well before the cut.
        const QPoint at = part < parts ? cut : stop;
        if (!partRecorded
            || !desktop::xdotoolWhileTurning(
                { "sleep", "0.5", "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1" }))
            return false;
    }
    if (!QTest::qWaitFor([screen] { return screen->getRecordState() == 0; }, testsupport::kDesktopAnswerMs))
        return false;
    screen->finishHistoryWrites();
    return true;
}

// The close question is centred on the main window; the area frame's band runs right through
// that place, and no frame colour may show on the question.
void tst_MainScreen::closeQuestionIsNotCrossedByTheFrame()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->bc_pop_close_message = true;
    QTRY_VERIFY(screen->areaOverlay()->isVisible());
    // Where the X server has the window: Qt's record of its place can trail the window manager.
    const QRect main = desktop::xGeometry(window.get()).translated(-screen->recordScreen().topLeft());
    const QRect area(main.left() - 40, main.center().y(), main.width() + 80, 200);
    screen->areaOverlay()->setFrameRect(area.x(), area.y(), area.width(), area.height());
    screen->recordDlgToArea(area);
    QVERIFY(desktop::waitForPainted(screen->areaOverlay()));

    const QColor frame(253, 94, 105);
    int framePixels = -1;
    bool ran = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QShowCloseDlg *>(QApplication::activeModalWidget());
        if (!dialog || !desktop::waitForShown(dialog, 0))
            return;
        poll.stop();
        ran = true;
        (void)desktop::waitForPainted(dialog);
        const QRect placed = desktop::xGeometry(dialog);
        const QImage picture = desktop::grabScreen(placed);
        framePixels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                framePixels += near(picture.pixelColor(x, y), frame, 30);
        (void)desktop::saveScreenshot(
            placed.adjusted(-60, -60, 60, 60), desktop::artifactFolder("mainscreen") + "/close-question.png");
        (void)desktop::click(desktop::centreOnScreen(dialog->closeButton()));
    });
    poll.start(30);
    QVERIFY(desktop::click(desktop::centreOnScreen(window->closeButton())));
    QTRY_VERIFY_WITH_TIMEOUT(ran && !QApplication::activeModalWidget(), testsupport::kDesktopAnswerMs);
    QCOMPARE(framePixels, 0);
    // Dismissed: the window stays and so does the frame.
    QVERIFY(window->isVisible());
    QTRY_VERIFY(screen->areaOverlay()->isVisible());
}

void tst_MainScreen::countdownPauseAndCutFromTheToolbar()
{
    const QString folder = m_output.filePath(QStringLiteral("session"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->general.bShowCount = true;
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();

    // The countdown, watched from inside its own modal run: the digits it shows, in order, and
    // its ticks, never more than one per 100 ms. A busy machine may make it last longer; nothing
    // may make it shorter.
    QElapsedTimer clock;
    QVector<int> digits;
    qint64 countdownMs = -1;
    QString aheadOfTime;
    // The countdown's end, noted as it hides: the recording starts only after it.
    HideCounter countdownEnd;
    QPointer<QReciprocalDlg> watched;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QReciprocalDlg *countdown = screen->countdownDialog();
        if (countdown && countdown->isVisible()) {
            if (watched != countdown) {
                watched = countdown;
                countdown->installEventFilter(&countdownEnd);
            }
            const int digit = QReciprocalDlg::digitFor(countdown->counter());
            if (digit != 0 && (digits.isEmpty() || digits.last() != digit))
                digits.append(digit);
            // The clock started before the click, so it is never behind the countdown's own
            // timer; coarse timers may fire up to 5 % early.
            const int ticks = QReciprocalDlg::kTicks - countdown->counter();
            if (aheadOfTime.isEmpty() && ticks * QReciprocalDlg::kTickMs * 95 / 100 > clock.elapsed())
                aheadOfTime = QStringLiteral("%1 ticks after %2 ms").arg(ticks).arg(clock.elapsed());
        } else if (!digits.isEmpty() && countdownMs < 0) {
            countdownMs = clock.elapsed();
        }
    });
    watch.start(20);
    clock.start();
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_VERIFY_WITH_TIMEOUT(countdownMs >= 0 && screen->getRecordState() == 1, testsupport::kDesktopAnswerMs);
    watch.stop();
    QCOMPARE(digits, QVector<int>({ 3, 2, 1 }));
    QVERIFY2(aheadOfTime.isEmpty(), qPrintable(aheadOfTime));
    QVERIFY2(countdownMs >= 2900, qPrintable(QString::number(countdownMs)));
    QCOMPARE(countdownEnd.hides, 1);
    const qint64 startedAfter = countdownEnd.lastAt;
    QTRY_VERIFY(toolbar->isVisible());
    QVERIFY(desktop::waitForShown(toolbar->m_btnPause));
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);

    // Pause for a second: the clock stands, the meters fall to 0 within five of their steps (250 ms,
    // which a busy machine may stretch).
    QSignalSpy falls(toolbar->fallTimer(), &QTimer::timeout);
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnPause)));
    QTRY_COMPARE(screen->getRecordState(), 2);
    // Seen after the program paused: the pause began no later.
    const qint64 pausedBefore = clockMicroseconds();
    QVERIFY(screen->areaOverlay()->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->meter(0)->percentValue() == 0 && toolbar->meter(1)->percentValue() == 0,
        testsupport::kDesktopAnswerMs);
    QVERIFY2(falls.count() <= 5, qPrintable(QString::number(falls.count())));
    const QString stood = toolbar->timeText();
    QTest::qWait(1000); // the pause itself
    QCOMPARE(toolbar->timeText(), stood);
    // What the clock reads the moment the recording resumes, before any new time report.
    QString atResume;
    const QMetaObject::Connection resumed = connect(toolbar, &QRecordingToolbarWgt::emitContinueRecord, this,
        [&] { atResume = screen->getRecordState() == 1 ? toolbar->timeText() : QStringLiteral("not resumed"); });
    // The resume's press as the program receives it, before it resumes.
    PressTimes resumes;
    toolbar->m_btnPlay->installEventFilter(&resumes);
    QVERIFY(desktop::waitForShown(toolbar->m_btnPlay));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnPlay)));
    QTRY_COMPARE(screen->getRecordState(), 1);
    toolbar->m_btnPlay->removeEventFilter(&resumes);
    disconnect(resumed);
    QCOMPARE(atResume, stood);
    QCOMPARE(resumes.at.size(), 1);
    // No longer than the pause the recording made.
    const qint64 pauseUs = resumes.at.first() - pausedBefore;
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:03"), testsupport::kDesktopAnswerMs);

    // Cut: the first file ends, the recording goes on in a second one.
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnCut)));
    // The clock starts again with the new file, once the first one is closed.
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() < QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    // Seen after the program cut: the first part ended no later.
    const qint64 firstUs = clockMicroseconds() - startedAfter;
    QCOMPARE(recordedFiles(folder).size(), 2);
    QCOMPARE(screen->getRecordState(), 1);
    const QString first = screen->lastRecordFile();
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);

    // Cut from a pause: the new file is made and waits, paused, for the resume; the toolbar keeps
    // its resume button and its clock until then.
    QVERIFY(desktop::waitForShown(toolbar->m_btnPause));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnPause)));
    QTRY_COMPARE(screen->getRecordState(), 2);
    const QString stoodAtCut = toolbar->timeText();
    QVERIFY(desktop::waitForShown(toolbar->m_btnCut));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnCut)));
    QTRY_COMPARE_WITH_TIMEOUT(recordedFiles(folder).size(), 3, testsupport::kDesktopAnswerMs);
    QCOMPARE(screen->getRecordState(), 2);
    QVERIFY(toolbar->m_btnPlay->isVisible() && !toolbar->m_btnPause->isVisible());
    QVERIFY(screen->areaOverlay()->isPaused());
    QCOMPARE(toolbar->timeText(), stoodAtCut);
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnPlay)));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QVERIFY(toolbar->m_btnPause->isVisible() && !toolbar->m_btnPlay->isVisible());
    QVERIFY(!screen->areaOverlay()->isPaused());
    // The clock starts again with the new file.
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() < QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE(screen->getRecordState(), 0);

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 3);
    for (const QString &name : files) {
        const QString file = folder + QLatin1Char('/') + name;
        QVERIFY2(probe(file, QStringLiteral("stream=codec_name")).contains(QStringLiteral("h264")), qPrintable(name));
        QCOMPARE(probe(file, QStringLiteral("stream=width")).value(0).toInt(), 320);
        QVERIFY2(durationOf(file) > 0.5, qPrintable(name));
    }
    // The first file leaves the pause out: it is no longer than the time from the countdown's end
    // to the moment the test saw the cut, less the time from the moment the test saw the pause to
    // the resume's press. Each of those moments lies on the safe side of the program's own (the
    // recording starts after the countdown hides, the test sees a pause or a cut only after the
    // program made it, and the program resumes only after it received the press), so a busy
    // machine can only make the bound longer. It holds the three seconds the toolbar's clock
    // showed before the cut.
    const double expected = (firstUs - pauseUs) / 1e6;
    const double duration = durationOf(first);
    QVERIFY2(duration < expected + 0.6 && duration > 2.7,
        qPrintable(QStringLiteral("%1 s recorded, at most %2 s expected").arg(duration).arg(expected)));
}

void tst_MainScreen::autoStopAfterALengthSwitchesOff()
{
    const QString folder = m_output.filePath(QStringLiteral("autostop"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    AutoStopSetting &rule = settings()->autoStop;
    rule.bAutoStop = true;
    rule.eStopMode = 0;
    rule.nLength = 3000;
    rule.bRepeat = false;
    rule.eRecordComplete = 0;
    screen->updateAutoStopButton();
    QVERIFY(screen->autoStopButton()->isEnabled());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QVERIFY(screen->recordingToolbar()->isAutoStopOn());
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 1);
    const double duration = durationOf(folder + QLatin1Char('/') + files.first());
    QVERIFY2(duration >= 3.0 && duration <= 3.3, qPrintable(QString::number(duration)));
    // A length rule without repeat is used up.
    QVERIFY(!rule.bAutoStop);
}

void tst_MainScreen::afterRecordingAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("ran");
    QTest::newRow("sleep") << 2 << QStringLiteral("Sleep") << QStringLiteral("suspend");
    QTest::newRow("sleep cancelled") << 2 << QStringLiteral("Cancel") << QString();
    QTest::newRow("shut down") << 3 << QStringLiteral("Shut down") << QStringLiteral("poweroff");
    QTest::newRow("quit") << 1 << QString() << QString();
}

void tst_MainScreen::afterRecordingAction()
{
    QFETCH(int, action);
    QFETCH(QString, answer);
    QFETCH(QString, ran);
    QStringList powered;
    setPowerActionRunner([&](PowerAction what) {
        powered << (what == PowerAction::Suspend ? QStringLiteral("suspend") : QStringLiteral("poweroff"));
        return true;
    });
    const QString folder = m_output.filePath(QStringLiteral("action%1%2").arg(action).arg(answer));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QSignalSpy exits(screen, &QMainWgt::sigExit);
    // The main window quits the application on it, which would end every later modal run of
    // this test program at once.
    QObject::disconnect(screen, &QMainWgt::sigExit, qApp, nullptr);
    AutoStopSetting &rule = settings()->autoStop;
    rule.bAutoStop = true;
    rule.eStopMode = 0;
    rule.nLength = 1000;
    rule.bRepeat = true;
    rule.eRecordComplete = action;
    ModalDriver<QShutdownTipsDlg> notice([&](QShutdownTipsDlg *box) {
        for (QLVBaseButton *button : box->buttons())
            if (button->text() == answer)
                return desktop::click(desktop::centreOnScreen(button));
        return false;
    });
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    if (action == 1) {
        QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, testsupport::kDesktopAnswerMs);
        QVERIFY(!notice.ran);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(notice.ran, testsupport::kDesktopAnswerMs);
        QVERIFY(notice.succeeded);
        QVERIFY(notice.parentWasScreen);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(exits.count(), 0);
    }
    QTRY_COMPARE(screen->getRecordState(), 0);
    QCOMPARE(powered, ran.isEmpty() ? QStringList() : QStringList { ran });
    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 1);
    QVERIFY(durationOf(folder + QLatin1Char('/') + files.first()) > 0.9);
    // The repeating rule stays on; a stop that failed takes no action.
    QVERIFY(rule.bAutoStop);
    rule.bAutoStop = false;
    setPowerActionRunner(nullptr);
}

void tst_MainScreen::failuresEndTheRecordingCleanly()
{
    // An output folder below a regular file cannot be made: nothing starts, nothing is written.
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("plain"));
    QVERIFY(testsupport::writeFile(regular, "x"));
    auto window = openForRecording(regular + QStringLiteral("/videos"));
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    {
        BoxAnswer box;
        QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
        QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
        QCOMPARE(box.text,
            QStringLiteral("The output path is invalid!\nThe folder %1/videos cannot be made (Not a directory).")
                .arg(regular));
        QCOMPARE(screen->getRecordState(), 0);
        QVERIFY(!screen->recordingToolbar()->isVisible());
    }
    // A folder that exists but takes no file, even for root: refused before the countdown too.
    settings()->outputPath.strVideoOPath = QStringLiteral("/proc/self");
    {
        BoxAnswer box;
        QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
        QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
        // With the reason the system gave (procfs's differs between kernels).
        QVERIFY2(
            box.text.startsWith(QStringLiteral("The output path is invalid!\nFiles cannot be written in /proc/self (")),
            qPrintable(box.text));
        QCOMPARE(screen->getRecordState(), 0);
        QVERIFY(!screen->recordingToolbar()->isVisible());
    }

    // A write that fails mid-recording (the always-full device): the engine's failure stops the
    // recording with the message, and the screen is idle again. An MP4's first write comes with its
    // first packets, so the recording starts and the full disk is told as such.
    const QString folder = m_output.filePath(QStringLiteral("full"));
    settings()->outputPath.strVideoOPath = folder;
    QMainWgt::setOutputPathFilter([](const QString &) { return QStringLiteral("/dev/full"); });
    {
        BoxAnswer box;
        QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
        QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
        QCOMPARE(
            box.text, QStringLiteral("The disk is full, so the recording has stopped.\nNothing of it could be kept."));
        QTRY_COMPARE(screen->getRecordState(), 0);
        QVERIFY(!screen->recordingToolbar()->isVisible());
        QTRY_VERIFY(screen->recordButton()->isVisible());
    }
    QMainWgt::setOutputPathFilter(nullptr);
    QVERIFY(recordedFiles(folder).isEmpty());

    // The output folder deleted during the recording: the writes would go on into nothing, so
    // the recording stops, the user is told the folder is gone, the log says why, and the library
    // gets no entry.
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("log.txt"));
    setLogEnabled(true);
    QVERIFY(openLogFile(logPath.toLocal8Bit().constData(), false, true));
    const QString doomed = m_output.filePath(QStringLiteral("doomed"));
    settings()->outputPath.strVideoOPath = doomed;
    {
        BoxAnswer box;
        QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
        QVERIFY(QDir(doomed).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
        QCOMPARE(box.text,
            QStringLiteral("The folder of the recording is gone, so the recording has stopped:\n%1\nWhat was recorded "
                           "went with the folder.")
                .arg(QDir(doomed).absolutePath()));
        QTRY_COMPARE(screen->getRecordState(), 0);
    }
    closeLogFile();
    setLogEnabled(false);
    const QByteArray log = testsupport::readFile(logPath);
    QVERIFY2(log.contains("is gone while recording into it"), log.constData());
    const QString history = QMainWgt::historyFilePath();
    for (const QString &gone : { QStringLiteral("/dev/full"), doomed }) {
        QCOMPARE(testsupport::xpath(
                     history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[starts-with(@FilePath,'%1')])").arg(gone)),
            QFileInfo::exists(history) ? QStringLiteral("0") : QStringLiteral("<xmllint failed>"));
    }
}

void tst_MainScreen::closedWindowTargetStopsWithTheWarning()
{
    QProcess helper;
    helper.start(testsupport::testBinary(QStringLiteral("picker_helper_window")),
        { QStringLiteral("doomed:600,60,320,240:#2040ff") });
    QVERIFY(helper.waitForStarted(10000));
    const QList<WId> found = desktop::waitForWindowsNamed(QStringLiteral("doomed"));
    QVERIFY(!found.isEmpty());

    const QString folder = m_output.filePath(QStringLiteral("window"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(settings()->record.windowInfo.fillFromWindow(found.first()));
    chooseMode(screen, RecordModeWindow);
    QTRY_VERIFY(screen->recordButton()->isEnabled());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);

    BoxAnswer box;
    helper.kill();
    helper.waitForFinished(5000);
    QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
    QVERIFY2(box.text.startsWith(QStringLiteral("Recording has automatically stopped because the locked recording")),
        qPrintable(box.text));
    QTRY_COMPARE(screen->getRecordState(), 0);
    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 1);
    QVERIFY(durationOf(folder + QLatin1Char('/') + files.first()) > 1.5);
    chooseMode(screen, RecordModeScreen);
}

void tst_MainScreen::everyStopOffersItsAreaAmongTheRecentRegions_data()
{
    QTest::addColumn<int>("mode");
    // Window mode takes the same way through the stop as game mode.
    QTest::newRow("game") << int(RecordModeGame);
}

// A window's or a game's area, once recorded and stopped, is offered first in the area panel's
// recently used regions, as a screen area is.
void tst_MainScreen::everyStopOffersItsAreaAmongTheRecentRegions()
{
    QFETCH(int, mode);
    QProcess helper;
    helper.start(testsupport::testBinary(QStringLiteral("picker_helper_window")),
        { QStringLiteral("recent-target:700,200,400,300:#40a040") });
    QVERIFY(helper.waitForStarted(10000));
    const auto endHelper = qScopeGuard([&] {
        helper.kill();
        helper.waitForFinished(5000);
    });
    const QList<WId> found = desktop::waitForWindowsNamed(QStringLiteral("recent-target"));
    QVERIFY(!found.isEmpty());

    const QString folder = m_output.filePath(QStringLiteral("recent%1").arg(mode));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->general.bWarningGameRecording = false;
    s->record.lstRecent = { { QStringLiteral("320*240"), QRect(0, 0, 320, 240) } };
    screen->areaPanel()->rebuildRecentMenu();
    QWndInfo &target = mode == RecordModeGame ? s->record.gameWindowInfo : s->record.windowInfo;
    QVERIFY(target.fillFromWindow(found.first()));
    const auto forgetTarget = qScopeGuard([&] {
        settings()->record.gameWindowInfo.setWindow(0);
        settings()->record.windowInfo.setWindow(0);
    });
    chooseMode(screen, mode);
    QTRY_VERIFY(screen->recordButton()->isEnabled());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    const QRect recorded = getWindowCaptureRect(found.first()).translated(-screen->recordScreen().topLeft());
    QVERIFY(recorded.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::waitForShown(screen->recordingToolbar()->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordingToolbar()->m_btnStop)));
    QTRY_COMPARE(screen->getRecordState(), 0);
    QCOMPARE(recordedFiles(folder).size(), 1);

    // First in the list, before the area recorded earlier, and so in the panel's menu.
    const QString text = QStringLiteral("%1x%2").arg(recorded.width()).arg(recorded.height());
    QCOMPARE(s->record.lstRecent.size(), 2);
    QCOMPARE(s->record.lstRecent.first().rect, recorded);
    QCOMPARE(s->record.lstRecent.first().text, text);
    const QList<QAction *> entries = screen->areaPanel()->recentMenu()->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first()->text(), text);
    QCOMPARE(entries.first()->data().toRect(), recorded);
    chooseMode(screen, RecordModeScreen);
}

// The sound server goes away in the middle of an audio recording of system sound and microphone:
// the recording stops at once (nothing more to record), the user is told, the file decodes to its
// end with the sound up to the loss, and the library has it.
void tst_MainScreen::soundServerGoneStopsAnAudioRecording()
{
    const QByteArray harnessServer = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", harnessServer); });
    testsupport::PrivatePulseServer pulse;
    QVERIFY(pulse.start());
    const QString folder = m_output.filePath(QStringLiteral("soundgone"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->record.bMicAudio = true;
    chooseMode(screen, RecordModeAudio);
    screen->OnVolumeDeviceStateChanged();
    QTRY_VERIFY(screen->recordButton()->isEnabled());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:02"), testsupport::kDesktopAnswerMs);

    int stateWhenTold = -1;
    QString told;
    ModalDriver<QLVMessageBox> box([&](QLVMessageBox *shown) {
        told = shown->text();
        stateWhenTold = screen->getRecordState();
        return desktop::click(desktop::centreOnScreen(shown->buttons().value(0)));
    });
    pulse.stop();
    QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
    QCOMPARE(told, QStringLiteral("There's a problem with your audio device. You cannot operate recording properly!"));
    QCOMPARE(stateWhenTold, 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTRY_VERIFY(screen->recordButton()->isVisible());

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 1);
    const QString file = folder + QLatin1Char('/') + files.first();
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), { "-nostdin", "-v", "error", "-i", file, "-f", "null", "-" });
    QVERIFY(decode.waitForFinished(60000));
    QCOMPARE(decode.exitCode(), 0);
    QCOMPARE(decode.readAllStandardError(), QByteArray());
    QVERIFY2(durationOf(file) > 1.5, qPrintable(QString::number(durationOf(file))));
    window->mainScreen()->finishHistoryWrites();
    QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(),
                 QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file)),
        QStringLiteral("1"));
    chooseMode(screen, RecordModeScreen);
}

// With system sound and the microphone recorded, the sound server goes away during a screen
// recording: the recording goes on, and the user is told once (in a box that does not hold the
// recording) that the sound is no longer recorded, though both sources failed.
void tst_MainScreen::soundServerGoneIsToldOnceAndTheScreenRecordingGoesOn()
{
    const QByteArray harnessServer = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", harnessServer); });
    testsupport::PrivatePulseServer pulse;
    QVERIFY(pulse.start());
    const QString folder = m_output.filePath(QStringLiteral("soundgonescreen"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    settings()->record.bMicAudio = true;
    screen->OnVolumeDeviceStateChanged();
    QTRY_VERIFY(screen->recordButton()->isEnabled());
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE(screen->getRecordState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), testsupport::kDesktopAnswerMs);

    const auto shownBoxes = [] {
        QList<QLVMessageBox *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QLVMessageBox *>(widget); box && box->isVisible())
                shown << box;
        return shown;
    };
    pulse.stop();
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, testsupport::kDesktopAnswerMs);
    QLVMessageBox *box = shownBoxes().first();
    QCOMPARE(box->text(),
        QStringLiteral("An audio device is gone, so its sound is no longer recorded.\nThe recording goes on."));
    QVERIFY(!QApplication::activeModalWidget());
    // The recording goes on under the box, and the second source's loss adds no second box.
    const QString before = screen->recordingToolbar()->timeText();
    QTRY_VERIFY_WITH_TIMEOUT(screen->recordingToolbar()->timeText() > before, testsupport::kDesktopAnswerMs);
    QCOMPARE(screen->getRecordState(), 1);
    QCOMPARE(shownBoxes().size(), 1);
    QVERIFY(desktop::click(desktop::centreOnScreen(box->buttons().value(0))));
    QTRY_COMPARE(shownBoxes().size(), 0);
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordingToolbar()->m_btnStop)));
    QTRY_COMPARE(screen->getRecordState(), 0);
    QCOMPARE(recordedFiles(folder).size(), 1);
}

void tst_MainScreen::soundRunsFromTheFirstFrameAndAcrossASplit_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("screen area, MP4") << int(RecordModeScreen);
    QTest::newRow("audio, MP3") << int(RecordModeAudio);
}

// A tone plays all through; the countdown runs, as it does for a new user. Both parts of a split
// recording hold the tone from their first moment.
void tst_MainScreen::soundRunsFromTheFirstFrameAndAcrossASplit()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(int, mode);
    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("speaker"), audiotest::makeTone(tones, 440, 60));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
        testsupport::kDesktopAnswerMs);
    const QString folder = m_output.filePath(QStringLiteral("sound%1").arg(mode));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    chooseMode(screen, mode);
    settings()->general.bShowCount = true;
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();

    // The engine's own clock of the file being recorded, in seconds.
    const auto recorded = [screen] { return nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6; };
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->getRecordState() == 1 && !screen->countdownDialog(), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(recorded() >= 3.0, testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::waitForShown(toolbar->m_btnCut));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnCut)));
    QTRY_VERIFY_WITH_TIMEOUT(recordedFiles(folder).size() == 2, testsupport::kDesktopAnswerMs);
    // The engine's clock is the second part's from the cut on.
    QTRY_VERIFY_WITH_TIMEOUT(recorded() >= 3.0, testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE(screen->getRecordState(), 0);

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 2);
    for (const QString &name : files) {
        const QString file = folder + QLatin1Char('/') + name;
        const double duration = durationOf(file);
        QVERIFY2(duration > 2.5, qPrintable(QStringLiteral("%1: %2 s").arg(name).arg(duration)));
        // The sound starts with the picture.
        if (mode == RecordModeScreen) {
            const double video = probe(file, QStringLiteral("stream=start_time")).value(0).toDouble();
            const double audio = probe(file, QStringLiteral("stream=start_time")).value(1).toDouble();
            QVERIFY2(
                qAbs(audio - video) < 0.05, qPrintable(QStringLiteral("%1 %2 %3").arg(name).arg(video).arg(audio)));
        }
        // The file begins with the tone: no quiet stretch at its start (a busy machine may drop a
        // moment later on, which is not what this is about).
        const auto quiet = silences(file);
        const bool begins
            = std::none_of(quiet.begin(), quiet.end(), [](const QPair<double, double> &q) { return q.first < 0.25; });
        QVERIFY2(
            begins, qPrintable(QStringLiteral("%1 (%2 s): quiet %3").arg(name).arg(duration).arg(describe(quiet))));
    }
}

// A clock drawn by another process fills the recorded area; the recording is cut twice from the
// toolbar. The next part takes the pictures from the moment the current one stops taking them:
// the clock moves from the last picture of a part to the first of the next by no more than one
// output frame (and the frame tick that grabs it), or, on a machine so busy that the frames
// themselves come further apart, by no more than it mostly does between two frames inside the
// parts. Each part is a whole file with its own library entry.
void tst_MainScreen::cutsLoseNoPicture()
{
    const QString folder = m_output.filePath(QStringLiteral("seams"));
    const QSize area(320, 240);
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
    constexpr int kParts = 3;
    // The cuts leave the windows as they are: hiding and showing the main window again would hold
    // the GUI thread, which grabs the pictures, for the window manager's round trips.
    HideCounter counter;
    int hides = -1;
    QVERIFY(recordInParts(screen, folder, kParts, [&](int part) {
        if (part == 1)
            window->installEventFilter(&counter);
        if (part == kParts) {
            window->removeEventFilter(&counter);
            hides = counter.hides;
        }
    }));
    QCOMPARE(hides, 0);

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), kParts);
    QVector<QVector<int>> parts;
    QVector<int> steps;
    for (const QString &name : files) {
        const QString file = folder + QLatin1Char('/') + name;
        QCOMPARE(probe(file, QStringLiteral("stream=width")).value(0).toInt(), area.width());
        QVERIFY2(durationOf(file) > 1.4, qPrintable(name));
        QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(),
                     QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file)),
            QStringLiteral("1"));
        const QVector<int> readings = clockbars::clockReadings(file, QRect(QPoint(0, 0), area));
        QVERIFY2(!readings.isEmpty() && !readings.contains(-1),
            qPrintable(name + QStringLiteral(": the clock does not read")));
        for (int i = 1; i < readings.size(); ++i)
            steps.append(clockbars::clockStep(readings[i - 1], readings[i]));
        parts.append(readings);
    }
    // 30 frames a second: consecutive frames are a frame apart. An output frame shows the first
    // picture grabbed within it (a frame tick every 10 ms), and the switch may fall late in the
    // last frame of a part: a frame more. The next part's first picture waits for its tick, and
    // on a busy machine as long again as the frames inside the parts come late (nine in ten of
    // their steps are at most that long).
    constexpr int kFrameMs = 34;
    constexpr int kTickMs = 10;
    std::sort(steps.begin(), steps.end());
    const int lateness = qMax(kFrameMs, steps.value(steps.size() * 9 / 10)) - kFrameMs;
    const int allowedSeam = 2 * kFrameMs + kTickMs + lateness;
    QStringList seams;
    bool held = true;
    for (int part = 0; part + 1 < kParts; ++part) {
        const QVector<int> &before = parts[part];
        const QVector<int> &after = parts[part + 1];
        const int seam = clockbars::clockStep(before.last(), after.first());
        seams << QStringLiteral("%1 -> %2 (%3 ms)").arg(before.last()).arg(after.first()).arg(seam);
        held = held && seam <= allowedSeam;
    }
    QVERIFY2(
        held, qPrintable(QStringLiteral("%1; %2 ms allowed").arg(seams.join(QLatin1String(", "))).arg(allowedSeam)));
}

// The pictures are taken at their frames' times whatever the window does: a GUI thread held busy
// (a slow repaint, a dialog) freezes no picture in the file. The first picture is the screen at
// the recording's start, although the program's own windows that appear with it (the drawing layer
// over the whole screen, the area's frame) are still unpainted then.
void tst_MainScreen::busyWindowFreezesNoPicture_data()
{
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("record button") << false;
    QTest::newRow("scheduled task") << true;
}

void tst_MainScreen::busyWindowFreezesNoPicture()
{
    QFETCH(bool, scheduled);
    const QString folder = m_output.filePath(scheduled ? QStringLiteral("busy-task") : QStringLiteral("busy"));
    const QSize area(320, 240);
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
    const auto recorded = [screen] { return nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6; };
    // A scheduled task records the same area, its own settings in place of the user's.
    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000061}");
    task.recordType = QRecordTaskInfo::RecordScreen;
    task.screenDisplay = QGuiApplication::primaryScreen()->name();
    task.screenFull = false;
    task.screenRect = QRect(QPoint(0, 0), area);
    task.stopType = QRecordTaskInfo::StopByHand;
    if (scheduled)
        screen->StartRecordTask(&task);
    else
        QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    const QPoint stop = desktop::centreOnScreen(toolbar->m_btnStop);
    QTRY_VERIFY_WITH_TIMEOUT(recorded() >= 0.5, testsupport::kDesktopAnswerMs);
    constexpr int kHeldMs = 300;
    for (int held = 0; held < 3; ++held) {
        QThread::msleep(kHeldMs);
        const double at = recorded();
        QTRY_VERIFY_WITH_TIMEOUT(recorded() >= at + 0.3, testsupport::kDesktopAnswerMs);
    }
    // The engine's account: pictures taken, and output frames that showed the last one again.
    nxc_recorder_stats engine {};
    nxc_recorder_get_stats(screen->recordObject()->recorder(), &engine);
    // How long the capture thread, ready to take a frame, waited for a processor: a busy machine's
    // doing. One that waited for the GUI thread waited asleep, which is not counted here.
    const double readyMs = testsupport::readyWaitMs(RecordCaptureThread::kThreadName);
    QVERIFY(desktop::click(stop));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    screen->finishHistoryWrites();
    // The capture thread's own account: a frame it began a whole frame or more after its time (a
    // machine too busy to run the thread at once) is counted late.
    const RecordCaptureThread::Stats capture = screen->recordObject()->captureStats();

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 1);
    const QVector<int> readings
        = clockbars::clockReadings(folder + QLatin1Char('/') + files.first(), QRect(QPoint(0, 0), area));
    QVERIFY2(readings.size() > 60 && !readings.contains(-1), "the clock does not read");
    // 30 frames a second. The holds begin half a second in, once the program's own windows have
    // changed for the recording: from there on a picture that stands for more than three frames
    // was not taken in time (held on the GUI thread, it stood for the whole hold).
    constexpr double kFrameMs = 1000.0 / 30;
    const QVector<int> held = readings.mid(15);
    const clockbars::Pacing pacing = clockbars::pacingOf(held, 30);
    // A capture thread that got no processor for a while (a busy machine, not the held GUI
    // thread) says so in its account: a picture may stand that much longer.
    const double lateMs = capture.late > 0 ? capture.longestLateUs / 1000.0 : 0;
    // On a busy machine the clock window itself (or the X server) may get no processor for a
    // while: its reading then stands on the screen, and every picture taken meanwhile shows it
    // again. The window says where the screen stood still; only the repeats beyond those are the
    // capture's. Of those, a capture thread that got no processor skips a frame for each frame's
    // time it waited for one. A picture held for the GUI thread repeats a reading the window
    // replaced within a few milliseconds, taken by a thread that waited asleep.
    clock.waitForReadyRead(50);
    const QVector<clockbars::Stop> stops = clockbars::screenStops(clock.readAllStandardOutput());
    const clockbars::CaptureRepeats own = clockbars::captureRepeatsOf(held, 30, stops);
    const int starved = int(std::ceil(readyMs / kFrameMs));
    const QString figures = pacing.text() + QStringLiteral("; whole file: ") + clockbars::pacingOf(readings, 30).text()
        + QStringLiteral("; capture thread: latest frame %1 ms late, %2 ms waiting for a processor; beyond the "
                         "screen's own stops (%3 repeats): %4 repeats, longest frozen %5 ms; engine: %6 pictures, "
                         "%7 frames repeated, %8 unchanged")
              .arg(lateMs, 0, 'f', 1)
              .arg(readyMs, 0, 'f', 1)
              .arg(own.screenRepeats)
              .arg(own.repeats)
              .arg(own.longestFrozenMs, 0, 'f', 0)
              .arg(engine.frames_accepted)
              .arg(engine.frames_repeated)
              .arg(engine.frames_reused);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(own.longestFrozenMs < 3.5 * kFrameMs + lateMs, qPrintable(figures));
    QVERIFY2(own.repeats <= 6 + starved, qPrintable(figures));
    // The first picture stored is the screen at the recording's start: its clock lies within a
    // frame of where the pictures after it put the start, and it does not stand still into the
    // third picture. A picture of the screen as it was before the start stands for several
    // frames, then the clock jumps. Each stored picture is read once: a player stretches the first
    // over the file's first time stamps. A capture thread that reports frames begun late (it did
    // not get a processor in time) may have taken the first picture that much later: it then also
    // stands for the frames it missed, but it is never older than the start.
    const QVector<int> stored = clockbars::clockReadings(
        folder + QLatin1Char('/') + files.first(), QRect(QPoint(0, 0), area), clockbars::ClockFrames::AsStored);
    QVERIFY2(stored.size() > 60 && !stored.contains(-1), "the clock does not read in the stored pictures");
    const clockbars::Pacing whole = clockbars::pacingOf(stored, 30);
    // So may one the screen itself held still (see the stops above).
    const int firstRun
        = int(std::find_if(stored.begin(), stored.end(), [&](int r) { return r != stored[0]; }) - stored.begin());
    const int screenHeld = clockbars::captureRepeatsOf(stored.mid(0, firstRun), 30, stops).screenRepeats;
    const int missed = qMin(int(std::ceil(lateMs / kFrameMs)) + screenHeld, stored.size() - 3);
    const QString start = QStringLiteral("first pictures' clock %1 %2 %3 %4 ms; %5; capture thread: %6 of %7 frames "
                                         "late, the latest %8 ms; %9 of its repeats the screen's own")
                              .arg(stored[0])
                              .arg(stored[1])
                              .arg(stored[2])
                              .arg(stored[3])
                              .arg(whole.text())
                              .arg(capture.late)
                              .arg(capture.frames)
                              .arg(capture.longestLateUs / 1000.0, 0, 'f', 1)
                              .arg(screenHeld);
    QVERIFY2(whole.firstFrameOffsetMs >= -kFrameMs && whole.firstFrameOffsetMs <= kFrameMs + lateMs, qPrintable(start));
    QVERIFY2(stored[2 + missed] != stored[0], qPrintable(start));
    qInfo("%s", qPrintable(start));
}

// A tone that steps to the next pitch every 100 ms plays all through; the recording is cut three
// times from the toolbar. Read across each cut, the tone goes on where it left off: nothing of it
// is missing at a seam, and nothing is in both parts, beyond one audio block (an AAC frame of 1024
// samples) and the two windows the steps are read in.
void tst_MainScreen::cutsLoseNoSound()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("speaker"), steppedtone::make(tones, 60));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
        testsupport::kDesktopAnswerMs);
    const QString folder = m_output.filePath(QStringLiteral("soundseams"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QVERIFY(settings()->record.bSystemAudio);
    constexpr int kParts = 4;
    QVERIFY(recordInParts(screen, folder, kParts));

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), kParts);
    QVector<QVector<int>> parts;
    for (const QString &name : files)
        parts.append(steppedtone::read(folder + QLatin1Char('/') + name));
    constexpr double kBlockMs = 1024 * 1000.0 / 48000;
    constexpr double kAllowedMs = kBlockMs + 2 * steppedtone::kWindowMs;
    QStringList gaps;
    bool whole = true;
    for (int part = 0; part + 1 < kParts; ++part) {
        const double gap = steppedtone::seamGapMs(parts[part], parts[part + 1]);
        gaps << QString::number(gap, 'f', 0);
        whole = whole && std::abs(gap) <= kAllowedMs;
    }
    QVERIFY2(whole,
        qPrintable(QStringLiteral("tone missing (+) or doubled (-) at the seams, ms: %1; %2 allowed")
                       .arg(gaps.join(QLatin1String(", ")))
                       .arg(kAllowedMs, 0, 'f', 1)));
}

// Cuts pressed on the toolbar a second apart and then in a burst, beside a busy loop on every
// processor, while each next part's opening is held back for longer than the time between two
// presses (as a machine too busy to open the encoders holds it). Each part lasts from the press
// that began it to the press that ended it, whatever the pace and the load; and no press waits
// for an opening: the GUI thread is never held for more than a fraction of one, whatever this
// machine's speed.
void tst_MainScreen::cutsEndEachPartAtItsPressBesideABusyLoop()
{
    constexpr int kHeldMs = 2000;
    constexpr int kEverySecond = 5;
    constexpr int kBurst = 4;
    const QString folder = m_output.filePath(QStringLiteral("busycuts"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    const testsupport::BusyLoops busy;
    QVERIFY(busy.count() > 0);
    // The first recording of the run opens as it starts; the next parts' openings are held.
    enginetest::HeldOpens held(1, kHeldMs, &logEngineLine);
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnCut));
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    const QPoint cut = desktop::centreOnScreen(toolbar->m_btnCut);
    const QPoint stop = desktop::centreOnScreen(toolbar->m_btnStop);
    QTRY_VERIFY_WITH_TIMEOUT(
        nxc_recorder_get_time(screen->recordObject()->recorder()) >= 1000000, testsupport::kDesktopAnswerMs);

    // One xdotool run presses them all, at its own pace; each press is timed as it reaches the
    // program. The watch runs from the first press to the stop's.
    LoopWatch watch;
    PressTimes cuts;
    PressTimes stops;
    cuts.onPress = [&] {
        if (cuts.at.size() == 1)
            watch.start();
    };
    double heldMs = 0;
    stops.onPress = [&] { heldMs = watch.stop(); };
    toolbar->m_btnCut->installEventFilter(&cuts);
    toolbar->m_btnStop->installEventFilter(&stops);
    QStringList presses { "mousemove", QString::number(cut.x()), QString::number(cut.y()), "sleep", "0.3" };
    for (int press = 0; press < kEverySecond + kBurst; ++press)
        presses << "click"
                << "1"
                << "sleep" << (press + 1 < kEverySecond ? "1" : "0.25");
    presses << "sleep"
            << "0.75"
            << "mousemove" << QString::number(stop.x()) << QString::number(stop.y()) << "click"
            << "1";
    QVERIFY(desktop::xdotoolWhileTurning(presses, 60000));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    toolbar->m_btnCut->removeEventFilter(&cuts);
    toolbar->m_btnStop->removeEventFilter(&stops);
    screen->finishHistoryWrites();
    nxc_recorder_wait_files();
    QCOMPARE(cuts.at.size(), kEverySecond + kBurst);
    QCOMPARE(stops.at.size(), 1);
    QCOMPARE(held.held(), kEverySecond + kBurst);

    // An opening waited for would hold the GUI thread for the rest of it: a second at the pace of
    // a cut a second, more in the burst.
    QVERIFY2(heldMs < kHeldMs / 4, qPrintable(QStringLiteral("held %1 ms").arg(heldMs)));
    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), kEverySecond + kBurst + 1);
    // A part lasts as long as the time between the presses that bound it (cuts, and the stop for
    // the last), however long the cut took to name and make the next file, to within the output
    // frame (30 a second) that the press fell in: its pictures end with that frame, or with the one
    // before when no picture came for it. A press is timed a moment before the program marks it.
    // (The sound's stream reads longer by the encoder's opening block and its last whole block.)
    // A busy machine may keep the GUI thread off the processors between a press and its mark: a
    // press is marked that much later, and a part's two ends may move apart by the larger.
    constexpr double kFrameMs = 1000.0 / 30;
    constexpr double kMarkedMs = 2;
    QStringList lengths;
    bool each = true;
    const QVector<qint64> pressedAt = cuts.at + stops.at;
    const QVector<double> heldBack = cuts.heldBack + stops.heldBack;
    for (int part = 1; part < pressedAt.size(); ++part) {
        const double interval = double(pressedAt[part] - pressedAt[part - 1]) / 1000;
        const double length = pictureLengthOf(folder + QLatin1Char('/') + files[part]) * 1000;
        const double late = std::max(heldBack[part - 1], heldBack[part]);
        lengths << QStringLiteral("%1 ms for %2 ms (held back %3 ms)")
                       .arg(length, 0, 'f', 0)
                       .arg(interval, 0, 'f', 0)
                       .arg(late, 0, 'f', 0);
        each = each && std::abs(length - interval) <= kFrameMs + kMarkedMs + late;
    }
    qInfo().noquote() << lengths.join(QLatin1String(", "));
    QVERIFY2(each, qPrintable(lengths.join(QLatin1String(", "))));
}

// A new output is loaded and made the default while the program shows its meters: the system
// sound's meter moves to its monitor. A tone plays to it (paplay buffers two seconds: with no
// short-latency reader of its monitor, the sink renders that far ahead). An audio recording
// started then, with no countdown, holds the tone from its first moment.
void tst_MainScreen::firstRecordingAfterTheOutputChangesStartsWithSound()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    const QString folder = m_output.filePath(QStringLiteral("newoutput"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    chooseMode(screen, RecordModeAudio);
    int code = -1;
    const QByteArray module = testsupport::runTool("pactl",
        { "load-module", "module-null-sink", "sink_name=headset", "sink_properties=device.description=Headset" },
        &code);
    QCOMPARE(code, 0);
    const auto unload = qScopeGuard([&] {
        testsupport::runTool("pactl", { "set-default-sink", "speaker" });
        testsupport::runTool("pactl", { "unload-module", QString::fromLatin1(module.trimmed()) });
    });
    testsupport::runTool("pactl", { "set-default-sink", "headset" }, &code);
    QCOMPARE(code, 0);
    // The system sound's meter moves to the new output's monitor.
    const auto headsetMonitorRead = [] {
        QString monitor;
        for (const QString &line :
            QString::fromUtf8(testsupport::runTool("pactl", { "list", "short", "sources" })).split(QLatin1Char('\n')))
            if (line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("headset.monitor"))
                monitor = line.section(QLatin1Char('\t'), 0, 0);
        for (const QString &line :
            QString::fromUtf8(testsupport::runTool("pactl", { "list", "short", "source-outputs" }))
                .split(QLatin1Char('\n')))
            if (!monitor.isEmpty() && line.section(QLatin1Char('\t'), 1, 1) == monitor)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(headsetMonitorRead(), testsupport::kDesktopAnswerMs);
    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("headset"), audiotest::makeTone(tones, 440, 30));
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::runTool("pactl", { "list", "short", "sink-inputs" }).count('\n') >= 1,
        testsupport::kDesktopAnswerMs);
    // The sink has rendered its first two seconds ahead by now.
    QTest::qWait(1000);

    const auto recorded = [screen] { return nxc_recorder_get_time(screen->recordObject()->recorder()) / 1e6; };
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(recorded() >= 2.0, testsupport::kDesktopAnswerMs);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);

    const QStringList files = recordedFiles(folder);
    QCOMPARE(files.size(), 1);
    const QString file = folder + QLatin1Char('/') + files.first();
    const auto quiet = silences(file);
    const bool begins
        = std::none_of(quiet.begin(), quiet.end(), [](const QPair<double, double> &q) { return q.first < 0.25; });
    QVERIFY2(
        begins, qPrintable(QStringLiteral("%1 (%2 s): quiet %3").arg(file).arg(durationOf(file)).arg(describe(quiet))));
    chooseMode(screen, RecordModeScreen);
}

// A tone plays into the microphone; its meter moves as soon as the microphone is ticked.
void tst_MainScreen::microphoneMeterMovesOnceTicked()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QTemporaryDir tones;
    const audiotest::Player tone(QStringLiteral("mic"), audiotest::makeTone(tones, 1000, 30));
    auto window = openMainWindow();
    QVERIFY(window);
    SelectRecordInputWgt *panel = window->mainScreen()->inputPanel();
    QVERIFY(desktop::waitForShown(panel->micButton()));
    if (settings()->record.bMicAudio) {
        QVERIFY(desktop::click(desktop::centreOnScreen(panel->micButton())));
        QTRY_VERIFY(!settings()->record.bMicAudio);
        QTRY_COMPARE_WITH_TIMEOUT(panel->micLevel(), 0, testsupport::kDesktopAnswerMs);
    }
    QVERIFY(desktop::click(desktop::centreOnScreen(panel->micButton())));
    QTRY_VERIFY(settings()->record.bMicAudio);
    QTRY_VERIFY_WITH_TIMEOUT(panel->micLevel() > 0, testsupport::kDesktopAnswerMs);
    // Unticked, it falls still again.
    QVERIFY(desktop::click(desktop::centreOnScreen(panel->micButton())));
    QTRY_VERIFY(!settings()->record.bMicAudio);
    QTRY_COMPARE_WITH_TIMEOUT(panel->micLevel(), 0, testsupport::kDesktopAnswerMs);
}

void tst_MainScreen::metersCaptureOnlyWhileShown_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::newRow("hidden") << false;
    QTest::newRow("minimised") << true;
}

// With the microphone ticked, the idle program captures sound (a stream on the system sound's
// monitor and one on the microphone) only while its meters are on the screen: hidden or minimised,
// it has no capture stream open, and once the window shows again the system sound's meter moves
// within half a second. A tone that swells and fades twice a second plays all through, so the
// meter moves whenever it hears.
void tst_MainScreen::metersCaptureOnlyWhileShown()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the harness's sound server");
    QFETCH(bool, minimise);
    QTemporaryDir tones;
    const QString swelling = tones.filePath(QStringLiteral("swell.wav"));
    int made = -1;
    testsupport::runTool("ffmpeg",
        { "-y", "-v", "error", "-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*t)^2*sin(2*PI*440*t):s=48000:d=60", "-ac",
            "2", swelling },
        &made);
    QCOMPARE(made, 0);
    // Played with a short buffer: a null sink with no reader of its monitor renders as far ahead
    // as its players buffer (paplay's default is two seconds), and a monitor opened then hears
    // nothing until the sink renders again, which no reader can hasten.
    QProcess tone;
    tone.start(QStringLiteral("paplay"), { "--device=speaker", "--latency-msec=50", swelling });
    QVERIFY(tone.waitForStarted(5000));
    const auto stopTone = qScopeGuard([&] {
        tone.kill();
        tone.waitForFinished(5000);
    });
    // The program's own: the harness's microphone is a remapped source with a stream of its own.
    const auto captureStreams = [] {
        return testsupport::runTool("pactl", { "list", "source-outputs" })
            .count("application.name = \"Lumivane Vidorra\"");
    };
    auto window = openMainWindow();
    QVERIFY(window);
    SelectRecordInputWgt *panel = window->mainScreen()->inputPanel();
    QVERIFY(desktop::waitForShown(panel->micButton()));
    if (!settings()->record.bMicAudio) {
        QVERIFY(desktop::click(desktop::centreOnScreen(panel->micButton())));
        QTRY_VERIFY(settings()->record.bMicAudio);
    }
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), 2, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(panel->systemLevel() > 0, testsupport::kDesktopAnswerMs);

    if (minimise)
        window->showMinimized();
    else
        window->hide();
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), 0, testsupport::kDesktopAnswerMs);
    const int heldLevel = panel->systemLevel();

    QElapsedTimer shown;
    shown.start();
    if (minimise)
        window->showNormal();
    else
        window->show();
    QTRY_VERIFY_WITH_TIMEOUT(panel->systemLevel() != heldLevel, testsupport::kDesktopAnswerMs);
    const qint64 moved = shown.elapsed();
    QVERIFY2(moved <= 500, qPrintable(QStringLiteral("the meter moved %1 ms after the window showed").arg(moved)));
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), 2, testsupport::kDesktopAnswerMs);
}

// While a screen-area recording runs: a snapshot makes the frame around the area flick; the
// auto-stop popup goes with the main window (the show-toolbar hotkey) and comes back with it.
void tst_MainScreen::snapshotFlicksTheFrameAndThePopupReturnsWithTheWindow()
{
    const QString folder = m_output.filePath(QStringLiteral("flick"));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->general.bShowBoundary = true;
    s->general.bHideToolBar = false;
    s->outputPath.strSnapshotOPath = folder + QStringLiteral("/shots");
    s->general.strSnapshotFormat = QStringLiteral("PNG");
    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QRecordCropDlg *frame = screen->areaOverlay();
    QTRY_VERIFY(frame->isVisible() && frame->flickVisible());

    QVERIFY(desktop::waitForShown(toolbar->m_btnSnapshot));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnSnapshot)));
    QTRY_VERIFY_WITH_TIMEOUT(!frame->flickVisible(), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY(frame->flickVisible());
    QTRY_COMPARE_WITH_TIMEOUT(
        QDir(folder + QStringLiteral("/shots")).entryList({ "*.png" }).size(), 1, testsupport::kDesktopAnswerMs);

    QVERIFY(desktop::waitForShown(toolbar->m_btnAutoStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnAutoStop)));
    QWidget *popup = screen->recordingAutoStopPopup();
    QTRY_VERIFY(popup->isVisible());
    screen->OnHotkeyShowToolbar();
    QTRY_VERIFY(!window->isVisible());
    QTRY_VERIFY(!popup->isVisible());
    screen->OnHotkeyShowToolbar();
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(popup->isVisible());
    // On the screen, as the X server has both windows.
    QTRY_VERIFY([&] {
        const QRect main = desktop::xGeometry(window.get());
        const QRect shown = desktop::xGeometry(popup);
        return !main.isEmpty() && shown.right() == main.right() && shown.top() == main.bottom() + 1 + 2;
    }());

    screen->StopRecord(true);
    QTRY_VERIFY(!popup->isVisible());
}

// A scheduled task of the full screen without sound records just that; the user's 640 x 480 area,
// system sound and camera switch come back when it stops, and when the program closes during it.
void tst_MainScreen::taskRecordingGivesTheUserSettingsBack()
{
    const QString folder = m_output.filePath(QStringLiteral("task"));
    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000060}");
    task.recordType = QRecordTaskInfo::RecordScreen;
    task.screenDisplay = QGuiApplication::primaryScreen()->name();
    task.screenFull = true;
    task.stopType = QRecordTaskInfo::StopByHand;
    const QRect user(40, 30, 640, 480);
    auto userSettings = [&] {
        QProjectSetting *s = settings();
        s->record.posRec = user.topLeft();
        s->record.szRec = user.size();
        s->record.bSystemAudio = true;
        s->camera.bCameraOn = false;
    };
    auto hasUserSettings = [&] {
        const QProjectSetting *s = settings();
        return QRect(s->record.posRec, s->record.szRec) == user && s->record.bSystemAudio && !s->camera.bCameraOn;
    };

    for (const bool closeDuringTask : { false, true }) {
        auto window = openForRecording(folder);
        QVERIFY(window);
        QMainWgt *screen = window->mainScreen();
        userSettings();
        screen->AreaRectChange();
        chooseMode(screen, RecordModeScreen);
        QVERIFY2(hasUserSettings(),
            qPrintable(QStringLiteral("%1,%2 %3x%4 system %5 mic %6 camera %7")
                           .arg(settings()->record.posRec.x())
                           .arg(settings()->record.posRec.y())
                           .arg(settings()->record.szRec.width())
                           .arg(settings()->record.szRec.height())
                           .arg(settings()->record.bSystemAudio)
                           .arg(settings()->record.bMicAudio)
                           .arg(settings()->camera.bCameraOn)));
        screen->StartRecordTask(&task);
        QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
        QVERIFY(screen->isTaskRecording());
        const QProjectSetting *s = settings();
        QCOMPARE(QRect(s->record.posRec, s->record.szRec), QRect(QPoint(0, 0), screen->recordScreen().size()));
        QVERIFY(!s->record.bSystemAudio && !s->record.bMicAudio);
        QTest::qWait(500); // the recording runs
        if (closeDuringTask) {
            window.reset();
            QVERIFY2(hasUserSettings(), "closed during the task");
            continue;
        }
        screen->StopRecord(true);
        QCOMPARE(screen->getRecordState(), 0);
        QVERIFY2(hasUserSettings(), "after the task");
        // The screen shows them again: the clear rectangle, the system sound's volume.
        QCOMPARE(screen->dimmingLayer()->clearRect(), user);
        QVERIFY(screen->inputPanel()->systemSlider()->isEnabled());
    }
}

void tst_MainScreen::taskOnAnotherMonitorGivesTheUserScreenBack_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("stopped") << QStringLiteral("stop");
    QTest::newRow("start failed") << QStringLiteral("fail");
    QTest::newRow("closed during the task") << QStringLiteral("close");
}

// Two monitors: the desktop's own, where the user records, and a second one over its right half.
// A task of the second one records there (the area panel, the recorded screen and the area frame
// move to it); when it stops, when it cannot start and when the program closes during it, the
// user's screen comes back as the user left it.
void tst_MainScreen::taskOnAnotherMonitorGivesTheUserScreenBack()
{
    QFETCH(QString, ending);
    const QString side = QStringLiteral("MAINSIDE");
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    const QRect sideRect(desk.x() + desk.width() / 2, desk.y(), desk.width() - desk.width() / 2, desk.height());
    const desktop::ExtraMonitor monitor(side, sideRect);
    if (!monitor.added())
        QSKIP("xrandr could not add a monitor to the test display");
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("plain"));
    QVERIFY(testsupport::writeFile(regular, "x"));
    // A folder below a regular file cannot be made: the task's recording cannot start.
    const QString folder
        = ending == QLatin1String("fail") ? regular + QStringLiteral("/videos") : m_output.filePath("monitor");
    QVERIFY(desktop::movePointer(desk.topLeft() + QPoint(100, 100)));
    auto window = openForRecording(folder);
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QCheckboxCombobox *list = screen->areaPanel()->screenList();
    QVERIFY2(list->count() == 2 && list->findText(side) >= 0, qPrintable(QString::number(list->count())));
    const QString user = QGuiApplication::primaryScreen()->name();
    const int userIndex = list->findText(user);
    QVERIFY(userIndex >= 0);
    auto shows = [&](int index, const QString &name, const QRect &rect) {
        const QString seen = QStringLiteral("panel %1 %2, current %3 %4,%5 %6x%7, recorded %8,%9 %10x%11")
                                 .arg(list->currentIndex())
                                 .arg(list->currentText(), getCurrentRecordScreenName())
                                 .arg(getCurrentRecordScreenRect().x())
                                 .arg(getCurrentRecordScreenRect().y())
                                 .arg(getCurrentRecordScreenRect().width())
                                 .arg(getCurrentRecordScreenRect().height())
                                 .arg(screen->recordScreen().x())
                                 .arg(screen->recordScreen().y())
                                 .arg(screen->recordScreen().width())
                                 .arg(screen->recordScreen().height());
        const bool same = list->currentIndex() == index && list->currentText() == name
            && getCurrentRecordScreenName() == name && getCurrentRecordScreenRect() == rect
            && screen->recordScreen() == rect && screen->areaOverlay()->geometry() == rect;
        return same ? QString() : seen;
    };
    QCOMPARE(shows(userIndex, user, desk), QString());

    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000061}");
    task.recordType = QRecordTaskInfo::RecordScreen;
    task.screenDisplay = side;
    task.screenFull = true;
    task.stopType = QRecordTaskInfo::StopByHand;
    const int sideIndex = list->findText(side);
    // Where the main window is told the recorded screen went (it follows it).
    QSignalSpy moves(screen, &QMainWgt::sigScreenChanged);
    auto movedTo = [&moves] {
        QList<QRect> rects;
        for (const QList<QVariant> &move : moves)
            rects << move.at(0).toRect();
        return rects;
    };
    if (ending == QLatin1String("fail")) {
        BoxAnswer box;
        screen->StartRecordTask(&task);
        QTRY_VERIFY_WITH_TIMEOUT(box.ran, testsupport::kDesktopAnswerMs);
        QCOMPARE(box.text,
            QStringLiteral("The output path is invalid!\nThe folder %1/videos cannot be made (Not a directory).")
                .arg(regular));
        QCOMPARE(movedTo(), QList<QRect>({ sideRect, desk }));
        QCOMPARE(screen->getRecordState(), 0);
        QVERIFY(!screen->isTaskRecording());
        QCOMPARE(shows(userIndex, user, desk), QString());
        return;
    }
    screen->StartRecordTask(&task);
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(shows(sideIndex, side, sideRect), QString());
    QCOMPARE(movedTo(), QList<QRect>({ sideRect }));
    QCOMPARE(QRect(settings()->record.posRec, settings()->record.szRec), QRect(QPoint(0, 0), sideRect.size()));
    QTest::qWait(500); // the recording runs
    if (ending == QLatin1String("close")) {
        window.reset();
        QCOMPARE(getCurrentRecordScreenName(), user);
        QCOMPARE(getCurrentRecordScreenRect(), desk);
        return;
    }
    screen->StopRecord(true);
    QCOMPARE(screen->getRecordState(), 0);
    QCOMPARE(shows(userIndex, user, desk), QString());
    QCOMPARE(movedTo(), QList<QRect>({ sideRect, desk }));
    QCOMPARE(QRect(settings()->record.posRec, settings()->record.szRec), QRect(0, 0, 320, 240));
    QTRY_VERIFY(recordedFiles(folder).size() == 1);
}

void tst_MainScreen::userMicrophoneSwitchIsSavedAtExit_data()
{
    QTest::addColumn<bool>("userSwitch");
    QTest::addColumn<bool>("exitDuringTask");
    QTest::newRow("on, exit during the task") << true << true;
    QTest::newRow("on, exit after the task") << true << false;
    QTest::newRow("off, exit during the task") << false << true;
}

// The microphone switch as the user last set it is the one saved when the program exits. Here
// something else switches it afterwards (these tests' own set-up, writing straight into the
// settings), then a task with other sound runs until the program's Exit, or ends before the user
// closes the window.
void tst_MainScreen::userMicrophoneSwitchIsSavedAtExit()
{
    QFETCH(bool, userSwitch);
    QFETCH(bool, exitDuringTask);
    auto window = openForRecording(m_output.filePath(QStringLiteral("microphone")));
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QWidget *micButton = screen->inputPanel()->micButton();
    QVERIFY(desktop::waitForShown(micButton));
    // The user's clicks: off to on, and on to off again for a switch left off.
    for (const bool on : { true, false }) {
        QVERIFY(desktop::click(desktop::centreOnScreen(micButton)));
        QTRY_COMPARE(settings()->record.bMicAudio, on);
        if (on == userSwitch)
            break;
    }
    settings()->record.bMicAudio = !userSwitch; // not the user's toggle
    settings()->bc_pop_close_message = false;
    settings()->bc_auto_close_min = true; // the close button exits

    // A task of the screen only switches the microphone off; one with the microphone on.
    QRecordTaskInfo task;
    task.name = QStringLiteral("VidorraTest{00000000000000000000000000000062}");
    task.recordType = QRecordTaskInfo::RecordScreen | (userSwitch ? 0 : QRecordTaskInfo::RecordSound);
    task.recordAudio = QRecordTaskInfo::AudioMicrophone;
    task.screenDisplay = QGuiApplication::primaryScreen()->name();
    task.screenFull = true;
    task.stopType = QRecordTaskInfo::StopByHand;
    screen->StartRecordTask(&task);
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, testsupport::kDesktopAnswerMs);
    QTest::qWait(500); // the recording runs
    if (exitDuringTask) {
        window->OnExit();
    } else {
        screen->StopRecord(true);
        QVERIFY(desktop::waitForShown(window->closeButton()));
        QVERIFY(desktop::click(desktop::centreOnScreen(window->closeButton())));
    }
    // As in the program: its event loop runs until the window has faded out and closed, which
    // ends the loop; then the window is deleted and the settings are saved.
    QVERIFY(runUntilTheProgramQuits(window.get(), 15000));
    QVERIFY(!window->isVisible());
    window.reset();
    CSettingHolder::release();
    const QString project = appDataPath() + QStringLiteral("/ProjectDatas.xml");
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//COMMON/q_record.bMicAudio)")),
        QString::number(int(userSwitch)));
}

QTEST_MAIN(tst_MainScreen)
#include "tst_MainScreen.moc"
