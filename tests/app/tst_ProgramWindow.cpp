// The real program's window as a user meets it, driven by xdotool and read back by xwininfo and
// xmllint: a fresh start shows the 900 x 284 window with its tray icon and makes the output
// folder; "Exit" fades it out and ends the process; "Minimize to Tray" with "Don't remind me" is
// remembered, the tray brings the window back, and the tray's Quit ends the process at once with
// the choice written; a second start shows the window hidden to the tray; SIGTERM or the window
// manager's close request in the middle of a recording ends the program as Exit does, with the
// recording finished, entered in the library, and the session's choice kept.
#include "RunningProgram.h"
#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "common/TrayHost.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/OutputPathSetting.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

using namespace program;

// F6, and the program's frozen screen is up: the main window has gone, and the frozen picture and
// the region chooser over it, two windows of the program that were not shown before, cover the
// screen. The capture frame's own layers cover the screen too until F6 takes them away, and a drag
// that starts before the chooser is up is lost on the live desktop or on the picture.
bool openScreenshotEditor(qint64 pid)
{
    const QList<WId> before = shownWindowIdsOf(pid);
    if (!desktop::pressKeys(QStringLiteral("F6")))
        return false;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QTest::qWaitFor(
        [&] {
            if (!shownWindowsSized(QSize(900, 284)).isEmpty())
                return false;
            int covering = 0;
            for (WId id : shownWindowIdsOf(pid))
                covering += !before.contains(id) && desktop::xGeometry(id).contains(screen);
            return covering >= 2;
        },
        testsupport::kDesktopAnswerMs);
}

// The tool box a region gets, from a box built here the same way: it stands 9 pixels below the
// region, its right edge 3 pixels inside the region's.
struct ToolBoxLook {
    QRect place;
    QImage face;
    QPoint save; // the middle of its Save button
};

ToolBoxLook toolBoxFor(const QRect &region)
{
    QLVScreenShotDlg dialog;
    QScreenToolBox *box = dialog.toolBox();
    box->relayout();
    QLVBaseButton *button = box->saveButton();
    const QPoint corner(region.right() - 3 - (box->width() - 1), region.bottom() + 9);
    // Painted over nothing: the box's see-through parts show the frozen picture, its buttons do not.
    QImage face(box->size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    box->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    return { QRect(corner, box->size()), face.convertToFormat(QImage::Format_ARGB32),
        corner + button->mapTo(box, button->rect().center()) };
}

// The screen shows the tool box at its place as it paints itself. Before, the chooser's magnifier
// or a half-done paint may stand where its Save will be, and a click there is lost.
bool toolBoxShown(const ToolBoxLook &box)
{
    return desktop::showsOpaquePixels(box.face, box.place.topLeft());
}

// A saved screenshot is synced to the disk before it takes its name, which a busy disk can hold up
// for seconds.
constexpr int kSavedWithinMs = 60000;

// On the frozen screen: the region is chosen, Save is clicked once the tool box shows under it,
// and the screenshot folder then holds that many files.
bool saveShotOf(const QRect &region, const QString &shots, int count)
{
    const ToolBoxLook box = toolBoxFor(region);
    if (!desktop::drag(region.topLeft(), region.bottomRight() + QPoint(1, 1), 12))
        return false;
    // The program draws the tool box in its own time.
    if (!QTest::qWaitFor([&] { return toolBoxShown(box); }, testsupport::kDesktopAnswerMs) || !clickAt(box.save))
        return false;
    return QTest::qWaitFor([&] { return QDir(shots).entryList(QDir::Files).size() == count; }, kSavedWithinMs);
}

bool nearColor(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString colorText(const QColor &color)
{
    return QStringLiteral("(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// A colour under the screenshot's dimming: black at alpha 128 over it.
QColor dimmed(const QColor &color)
{
    return QColor(color.red() * 127 / 255, color.green() * 127 / 255, color.blue() * 127 / 255);
}

// The size of the window the window manager has made active; empty when there is none.
QSize activeWindowSize()
{
    const QByteArray id = testsupport::runTool(QStringLiteral("xdotool"), { "getactivewindow" }).trimmed();
    return id.isEmpty() ? QSize() : desktop::xGeometry(WId(id.toULongLong())).size();
}

// The program's window and then its new tray icon appear; the close button's choice "Minimize to
// Tray" with "Don't remind me" makes the window go. The icon's place is given back for clicks.
void hideToTrayRemembered(const QList<QRect> &iconsBefore, const ChoicePlaces &places, QRect *icon)
{
    const QRect window = waitForWindowSized(QSize(900, 284));
    QVERIFY(!window.isEmpty());
    *icon = waitForNewTrayIcon(iconsBefore);
    QVERIFY(icon->isValid());
    QVERIFY(clickAt(window.topLeft() + kCloseButton));
    const QRect choice = waitForWindowSized(QSize(315, 170));
    QVERIFY(!choice.isEmpty());
    QVERIFY(clickAt(choice.topLeft() + places.minimize));
    QVERIFY(clickAt(choice.topLeft() + places.note));
    QVERIFY(clickAt(choice.topLeft() + places.ok));
    QTRY_VERIFY(shownWindowsSized(QSize(900, 284)).isEmpty() && shownWindowsSized(QSize(315, 170)).isEmpty());
}

} // namespace

class tst_ProgramWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void freshStartAndExitWithAFade();
    void trayChoiceIsRememberedAndQuitWritesIt();
    void secondStartShowsTheWindowHiddenToTheTray();
    void endingMidRecordingFinishesItAndKeepsTheSession_data();
    void endingMidRecordingFinishesItAndKeepsTheSession();
    void savedScreenshotLeavesTheWindowWhereItStood();
    void screenshotsInARowKeepTheWindowInPlaceAboveTheAreaFrame();
    void areaSizeTypedIsTaken_data();
    void areaSizeTypedIsTaken();
    void frozenScreenshotHidesTheLiveDesktop();
};

void tst_ProgramWindow::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xwininfo", "xmllint", "trayer" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, xwininfo, xmllint and trayer");
    initAppIdentity();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
}

void tst_ProgramWindow::freshStartAndExitWithAFade()
{
    TrayHost tray;
    QVERIFY(tray.isUp());
    const int iconsBefore = TrayHost::embeddedIcons().size();
    QFile::remove(settingsFile());
    const QString converted = documentsDataPath() + QStringLiteral("/Converted");
    QDir(converted).removeRecursively();

    Program program;
    QVERIFY(program.process().waitForStarted());
    const QRect window = waitForWindowSized(QSize(900, 284));
    QVERIFY2(!window.isEmpty(), "no 900 x 284 window named Lumivane Vidorra");
    QTRY_VERIFY_WITH_TIMEOUT(TrayHost::embeddedIcons().size() > iconsBefore, testsupport::kDesktopAnswerMs);
    QVERIFY(QFileInfo(converted).isDir());
    // Screen-area mode with the capture frame up: more of the program's windows are shown.
    QTRY_VERIFY(shownWindowsOf(program.process().processId()) > 1);

    QVERIFY(clickAt(window.topLeft() + kCloseButton));
    const QRect choice = waitForWindowSized(QSize(315, 170));
    QVERIFY2(!choice.isEmpty(), "no 315 x 170 close choice");
    // "Exit" is chosen already: OK fades out and ends the program.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(clickAt(choice.topLeft() + choicePlaces().ok));
    QVERIFY(program.process().waitForFinished(2000));
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(testsupport::xpath(settingsFile(), "string(/Root_Item/COMMON/bc_auto_close_min)"), QString("1"));
}

void tst_ProgramWindow::trayChoiceIsRememberedAndQuitWritesIt()
{
    TrayHost tray;
    QVERIFY(tray.isUp());
    const QList<QRect> iconsBefore = TrayHost::embeddedIcons();
    QFile::remove(settingsFile());
    const ChoicePlaces places = choicePlaces();

    Program program;
    QVERIFY(program.process().waitForStarted());
    QRect icon;
    // "Minimize to Tray" and "Don't remind me": the window goes.
    hideToTrayRemembered(iconsBefore, places, &icon);
    if (QTest::currentTestFailed())
        return;

    // A click on the tray icon brings it back; the next close hides it without asking.
    QVERIFY(clickAt(icon.center()));
    const QRect back = waitForWindowSized(QSize(900, 284));
    QVERIFY(!back.isEmpty());
    QVERIFY(clickAt(back.topLeft() + kCloseButton));
    QTRY_VERIFY(shownWindowsSized(QSize(900, 284)).isEmpty());
    QVERIFY(shownWindowsSized(QSize(315, 170)).isEmpty());

    // A right click opens only the tray menu (one more shown window); its Quit ends the program
    // at once.
    const int shownBefore = shownWindowsOf(program.process().processId());
    QVERIFY(clickAt(icon.center(), 3));
    QTRY_VERIFY(shownWindowsOf(program.process().processId()) > shownBefore);
    QVERIFY(shownWindowsSized(QSize(900, 284)).isEmpty());
    // At once: late only by what a busy machine kept the program's GUI thread and this one waiting
    // for a processor, as the kernel counts it (read until the program is gone).
    const QString schedstat = QStringLiteral("/proc/%1/schedstat").arg(program.process().processId());
    const double programWaitedBefore = testsupport::readyWaitMsIn(schedstat);
    double programWaited = programWaitedBefore;
    const double waitedBefore = testsupport::ownReadyWaitMs();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(desktop::xdotool({ "key", "q" }));
    QVERIFY(QTest::qWaitFor(
        [&] {
            programWaited = qMax(programWaited, testsupport::readyWaitMsIn(schedstat));
            return program.process().state() == QProcess::NotRunning;
        },
        testsupport::kDesktopAnswerMs));
    const qint64 elapsed = clock.elapsed();
    const double heldBack = programWaited - programWaitedBefore + testsupport::ownReadyWaitMs() - waitedBefore;
    QVERIFY2(elapsed < 1500 + heldBack,
        qPrintable(QStringLiteral("%1 ms, %2 ms of them waiting for a processor").arg(elapsed).arg(heldBack)));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(testsupport::xpath(settingsFile(),
                 "concat(/Root_Item/COMMON/bc_pop_close_message, ':', /Root_Item/COMMON/bc_auto_close_min)"),
        QString("0:0"));
}

// Tray menu, "Hidden", then the program started again: the running window is shown and comes to
// the front, as the README promises of a second start, and the second start ends.
void tst_ProgramWindow::secondStartShowsTheWindowHiddenToTheTray()
{
    TrayHost tray;
    QVERIFY(tray.isUp());
    const QList<QRect> iconsBefore = TrayHost::embeddedIcons();
    QFile::remove(settingsFile());

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY(!waitForWindowSized(QSize(900, 284)).isEmpty());
    const QRect icon = waitForNewTrayIcon(iconsBefore);
    QVERIFY(icon.isValid());
    const qint64 pid = program.process().processId();
    const int shownBefore = shownWindowsOf(pid);
    // Not clickAt: the pointer may stand on the icon already, where "mousemove --sync" waits on.
    QVERIFY(desktop::click(icon.center(), 3));
    QTRY_VERIFY(shownWindowsOf(pid) > shownBefore);
    QVERIFY(desktop::xdotool({ "key", "h" })); // "Hidden (&H)"
    QTRY_VERIFY(shownWindowsSized(QSize(900, 284)).isEmpty());

    Program second;
    QVERIFY(second.process().waitForFinished(15000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY2(!waitForWindowSized(QSize(900, 284)).isEmpty(), "the window hidden to the tray stayed hidden");
    QTRY_COMPARE(activeWindowSize(), QSize(900, 284));
    QCOMPARE(program.process().state(), QProcess::Running);
    QVERIFY(program.end());
}

void tst_ProgramWindow::endingMidRecordingFinishesItAndKeepsTheSession_data()
{
    QTest::addColumn<bool>("closeRequest");
    // What log-out or shut-down does to the program.
    QTest::newRow("SIGTERM") << false;
    // The window manager closes the window (its close button, Alt+F4, a pager).
    QTest::newRow("close request") << true;
}

// The program ends in the middle of a recording. Before it, the user made a choice (hide to the
// tray, don't ask again) and started the recording with the Start/Stop key.
void tst_ProgramWindow::endingMidRecordingFinishesItAndKeepsTheSession()
{
    QFETCH(bool, closeRequest);
    if (!testsupport::toolExists("ffprobe"))
        QSKIP("needs ffprobe");
    TrayHost tray;
    QVERIFY(tray.isUp());
    const QList<QRect> iconsBefore = TrayHost::embeddedIcons();
    QFile::remove(settingsFile());
    const QString library = libraryFile();
    QFile::remove(library);
    const QString videos = OutputPathSetting::defaultVideoPath();
    QDir(videos).removeRecursively();
    const ChoicePlaces places = choicePlaces();

    Program program;
    QVERIFY(program.process().waitForStarted());
    QRect icon;
    hideToTrayRemembered(iconsBefore, places, &icon);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(clickAt(icon.center()));
    QVERIFY(!waitForWindowSized(QSize(900, 284)).isEmpty());

    // F7 starts the recording after its countdown; the file grows.
    QVERIFY(desktop::xdotool({ "key", "F7" }));
    QString file;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QDirIterator it(videos, { "*.mp4" }, QDir::Files, QDirIterator::Subdirectories);
            file = it.hasNext() ? it.next() : QString();
            return !file.isEmpty() && QFileInfo(file).size() > 0;
        }(),
        testsupport::kDesktopAnswerMs);
    // A second and more of pictures and sound in the file.
    QTest::qWait(1500);

    if (closeRequest) {
        // The main window in its recording look, beside the area.
        WId toolbar = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (WId id : desktop::windowsNamed(kTitle))
                    if (desktop::xGeometry(id).size() == QSize(600, 44))
                        toolbar = id;
                return toolbar != 0;
            }(),
            testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::askWindowManagerToClose(toolbar));
    } else {
        ::kill(pid_t(program.process().processId()), SIGTERM);
    }
    QVERIFY(program.process().waitForFinished(30000));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);

    // The file decodes to its end: a regular MP4 with a duration, every packet read without error.
    int code = -1;
    const QByteArray duration = testsupport::runTool(
        "ffprobe", { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file }, &code);
    QCOMPARE(code, 0);
    QVERIFY2(duration.trimmed().toDouble() > 0.5, duration.constData());
    QProcess decode;
    decode.start("ffmpeg", { "-v", "error", "-i", file, "-f", "null", "-" });
    QVERIFY(decode.waitForFinished(60000));
    QCOMPARE(decode.exitCode(), 0);
    QCOMPARE(decode.readAllStandardError(), QByteArray());

    // The library has the file; the choice of the session is in the settings the next start reads.
    QCOMPARE(testsupport::xpath(library, "count(/ROOTITEM/HISTORY_ITEM)"), QString("1"));
    QCOMPARE(testsupport::xpath(library, "string(/ROOTITEM/HISTORY_ITEM/@MediaType)"), QString("Video"));
    QCOMPARE(testsupport::xpath(library, "string(/ROOTITEM/HISTORY_ITEM/@FilePath)"), file);
    QCOMPARE(testsupport::xpath(settingsFile(),
                 "concat(/Root_Item/COMMON/bc_pop_close_message, ':', /Root_Item/COMMON/bc_auto_close_min)"),
        QString("0:0"));
}

// A screenshot taken with the hotkey and saved brings the window back where it stood: the toast of
// the saved file, shown while the window was away, had the window manager place it anew.
void tst_ProgramWindow::savedScreenshotLeavesTheWindowWhereItStood()
{
    const QString shots = documentsDataPath() + QStringLiteral("/Converted/Snapshot");
    QDir(shots).removeRecursively();
    const QRect region(1300, 150, 200, 150);

    Program program;
    QVERIFY(program.process().waitForStarted());
    const QRect window = waitForWindowSized(QSize(900, 284));
    QVERIFY(!window.isEmpty());
    QTRY_VERIFY(shownWindowsOf(program.process().processId()) > 1);
    QVERIFY(openScreenshotEditor(program.process().processId()));
    QVERIFY(saveShotOf(region, shots, 1));
    QCOMPARE(waitForWindowSized(QSize(900, 284)).topLeft(), window.topLeft());
    // The window manager has the last word a moment after the window shows.
    QTest::qWait(500);
    QCOMPARE(waitForWindowSized(QSize(900, 284)).topLeft(), window.topLeft());
}

// Three screenshots in a row, each saved: the window comes back where it stood every time, as the
// X server has it, and the area frame of a fresh start (640 x 480 from the screen's corner, its
// band crossing the window's title and mode list) stays under the window, before and after.
void tst_ProgramWindow::screenshotsInARowKeepTheWindowInPlaceAboveTheAreaFrame()
{
    const QString shots = documentsDataPath() + QStringLiteral("/Converted/Snapshot");
    QDir(shots).removeRecursively();
    QFile::remove(settingsFile());
    const QRect region(1300, 150, 200, 150);
    const QColor frameColor(253, 94, 105);

    Program program;
    QVERIFY(program.process().waitForStarted());
    const QRect window = waitForWindowSized(QSize(900, 284));
    QVERIFY(!window.isEmpty());
    QTRY_VERIFY(shownWindowsOf(program.process().processId()) > 1);
    // Where the frame's right and bottom bands would cross the window, inside its see-through
    // shadow.
    const int shadow = 16;
    QList<QPoint> crossings;
    for (int y = window.top() + shadow; y < 478; y += 8)
        crossings << QPoint(641, y);
    for (int x = window.left() + shadow; x < 638; x += 8)
        crossings << QPoint(x, 481);
    QVERIFY2(crossings.size() > 10, "the window does not stand where the frame crosses it");
    const auto frameOverWindow = [&] {
        QStringList over;
        for (const QPoint &p : crossings) {
            const QColor seen = desktop::screenPixel(p);
            if (nearColor(seen, frameColor, 40))
                over << QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(colorText(seen));
        }
        return over.join(QStringLiteral(", "));
    };
    // The frame is up: its band shows beside the window, on the desktop.
    QTRY_VERIFY_WITH_TIMEOUT(
        nearColor(desktop::screenPixel(QPoint(641, window.top() - 20)), frameColor, 40), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(frameOverWindow(), QString(), testsupport::kDesktopAnswerMs);

    for (int shot = 1; shot <= 3; ++shot) {
        QVERIFY(openScreenshotEditor(program.process().processId()));
        QVERIFY(saveShotOf(region, shots, shot));
        QCOMPARE(waitForWindowSized(QSize(900, 284)).topLeft(), window.topLeft());
        QTRY_VERIFY_WITH_TIMEOUT(nearColor(desktop::screenPixel(QPoint(641, window.top() - 20)), frameColor, 40),
            testsupport::kDesktopAnswerMs);
        QTRY_COMPARE_WITH_TIMEOUT(frameOverWindow(), QString(), testsupport::kDesktopAnswerMs);
        QCOMPARE(waitForWindowSized(QSize(900, 284)).topLeft(), window.topLeft());
    }
}

enum class BeforeTyping { Nothing, Recording, Screenshot };
Q_DECLARE_METATYPE(BeforeTyping)

void tst_ProgramWindow::areaSizeTypedIsTaken_data()
{
    QTest::addColumn<BeforeTyping>("before");
    QTest::newRow("fresh start") << BeforeTyping::Nothing;
    // Stopped with its key; the library that opens after it is closed again.
    QTest::newRow("after a recording") << BeforeTyping::Recording;
    // Taken with its key and saved.
    QTest::newRow("after a screenshot") << BeforeTyping::Screenshot;
}

// A width typed into the area panel is taken, as the user sees it: the capture frame of a fresh
// start (640 x 480 from the screen's corner) narrows to it. After a recording the frame's dashes
// kept marching, and each of their paints wrote the frame's old size back into the edit while the
// user typed.
void tst_ProgramWindow::areaSizeTypedIsTaken()
{
    QFETCH(BeforeTyping, before);
    QFile::remove(settingsFile());
    const QString shots = documentsDataPath() + QStringLiteral("/Converted/Snapshot");
    QDir(shots).removeRecursively();
    const QColor frameColor(253, 94, 105);
    // The width edit's middle in the 900 x 284 window.
    const QPoint widthEdit(63, 173);

    Program program;
    QVERIFY(program.process().waitForStarted());
    const QRect window = waitForWindowSized(QSize(900, 284));
    QVERIFY(!window.isEmpty());
    QTRY_VERIFY(shownWindowsOf(program.process().processId()) > 1);
    // The frame's right band beside the window, on the desktop.
    const auto bandAt
        = [&](int x) { return nearColor(desktop::screenPixel(QPoint(x, window.top() - 20)), frameColor, 40); };
    QTRY_VERIFY_WITH_TIMEOUT(bandAt(641), testsupport::kDesktopAnswerMs);

    if (before == BeforeTyping::Recording) {
        QVERIFY(desktop::pressKeys(QStringLiteral("F7")));
        // The recording look: the window is the 600 x 44 bar.
        QVERIFY(!waitForWindowSized(QSize(600, 44), 20000).isEmpty());
        QVERIFY(desktop::pressKeys(QStringLiteral("F7")));
        WId library = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (WId id : desktop::windowsNamed(kTitle))
                    if (desktop::xGeometry(id).width() > 900)
                        library = id;
                return library != 0;
            }(),
            testsupport::kDesktopAnswerMs);
        QVERIFY(desktop::askWindowManagerToClose(library));
    } else if (before == BeforeTyping::Screenshot) {
        const QRect region(1300, 150, 200, 150);
        QVERIFY(openScreenshotEditor(program.process().processId()));
        QVERIFY(saveShotOf(region, shots, 1));
    }
    const QRect back = waitForWindowSized(QSize(900, 284));
    QVERIFY(!back.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(bandAt(641), testsupport::kDesktopAnswerMs);

    QVERIFY(desktop::click(back.topLeft() + widthEdit));
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+a")));
    QVERIFY(desktop::typeText(QStringLiteral("500")));
    QVERIFY(desktop::pressKeys(QStringLiteral("Return")));
    QTRY_VERIFY_WITH_TIMEOUT(bandAt(501) && !bandAt(641), testsupport::kDesktopAnswerMs);
}

// Another program's window under the region keeps changing, as a clock does, and is moved while
// the region is chosen and annotated: the screen keeps showing the frozen picture, opaque, inside
// the region as it was and dimmed by half outside it; the saved file holds what the screen showed.
void tst_ProgramWindow::frozenScreenshotHidesTheLiveDesktop()
{
    const QString shots = documentsDataPath() + QStringLiteral("/Converted/Snapshot");
    QDir(shots).removeRecursively();
    const QColor navy(0x20, 0x30, 0x50);
    QProcess clock;
    clock.start(testsupport::testBinary(QStringLiteral("clock_window")), { "200", "200", "500", "300" });
    QTRY_VERIFY_WITH_TIMEOUT(clock.canReadLine(), testsupport::kDesktopAnswerMs);
    const QByteArray shown = clock.readLine();
    QVERIFY(shown.startsWith("window "));
    const QString clockWindow = QString::fromLatin1(shown.mid(7).trimmed());
    auto clockEnd = qScopeGuard([&] {
        clock.kill();
        clock.waitForFinished(5000);
    });
    // Waits until the clock has painted its face anew that many times.
    const auto ticks = [&clock](int count) {
        int seen = 0;
        return QTest::qWaitFor(
            [&] {
                while (clock.canReadLine())
                    seen += clock.readLine().startsWith("tick ");
                return seen >= count;
            },
            testsupport::kDesktopAnswerMs);
    };

    Program program;
    QVERIFY(program.process().waitForStarted());
    QVERIFY(!waitForWindowSized(QSize(900, 284)).isEmpty());
    QTRY_VERIFY(shownWindowsOf(program.process().processId()) > 1);
    // The clock window spans about (200, 200) to (699, 499) (the window manager's title bar may
    // push it down a little), its band the middle third; the region takes its right part.
    QVERIFY(desktop::xdotool({ "windowraise", clockWindow }));
    QTRY_VERIFY_WITH_TIMEOUT(nearColor(desktop::screenPixel(QPoint(300, 230)), navy, 2), testsupport::kDesktopAnswerMs);
    const QRect region(450, 250, 500, 350);
    const QPoint navyIn(600, 270), bandIn(600, 350), navyOut(300, 230), bandOut(300, 350);
    QVERIFY(openScreenshotEditor(program.process().processId()));
    QVERIFY(desktop::drag(region.topLeft(), region.bottomRight() + QPoint(1, 1), 12));
    // The region is taken once its tool box shows. The screen may still show the chooser's dimming
    // or the frozen picture half drawn for a moment: it is settled when the clock's band, one face
    // across the whole clock, shows a face inside the region and that face dimmed outside it.
    const ToolBoxLook box = toolBoxFor(region);
    QVERIFY(QTest::qWaitFor([&] { return toolBoxShown(box); }, testsupport::kDesktopAnswerMs));
    const QColor faces[] = { QColor(0xf0d020), QColor(0x20e090), QColor(0xf060c0) };
    const auto settled = [&] {
        const QColor inside = desktop::screenPixel(bandIn);
        const QColor outside = desktop::screenPixel(bandOut);
        const bool face = std::any_of(
            std::begin(faces), std::end(faces), [&](const QColor &each) { return nearColor(inside, each, 6); });
        return face && nearColor(outside, dimmed(inside), 4)
            && nearColor(desktop::screenPixel(navyOut), dimmed(navy), 3);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(settled(),
        qPrintable(QStringLiteral("band %1 inside, %2 outside, navy %3 outside")
                       .arg(colorText(desktop::screenPixel(bandIn)), colorText(desktop::screenPixel(bandOut)),
                           colorText(desktop::screenPixel(navyOut)))),
        testsupport::kDesktopAnswerMs);
    const QColor bandInFrozen = desktop::screenPixel(bandIn);
    const QColor bandOutFrozen = desktop::screenPixel(bandOut);
    const QPoint movedTo(700, 420);
    const QPoint underMove(800, 560);
    const QColor underMoveFrozen = desktop::screenPixel(underMove);
    const auto frozenOnScreen = [&] {
        const struct {
            QPoint at;
            QColor expected;
        } probes[] = { { navyIn, navy }, { navyOut, dimmed(navy) }, { bandIn, bandInFrozen },
            { bandOut, bandOutFrozen }, { underMove, underMoveFrozen } };
        QStringList wrong;
        for (const auto &probe : probes) {
            const QColor seen = desktop::screenPixel(probe.at);
            if (!nearColor(seen, probe.expected, 3))
                wrong << QStringLiteral("(%1,%2) is %3, not %4")
                             .arg(probe.at.x())
                             .arg(probe.at.y())
                             .arg(colorText(seen), colorText(probe.expected));
        }
        return wrong.join(QStringLiteral("; "));
    };
    for (int round = 0; round < 3; ++round) {
        QVERIFY(ticks(2));
        QCOMPARE(frozenOnScreen(), QString());
    }
    // The window manager keeps its frame around the window: the window lands near the place.
    const QRect beforeMove = desktop::xGeometry(WId(clockWindow.toULongLong()));
    QVERIFY(
        desktop::xdotool({ "windowmove", clockWindow, QString::number(movedTo.x()), QString::number(movedTo.y()) }));
    QTRY_VERIFY_WITH_TIMEOUT(desktop::xGeometry(WId(clockWindow.toULongLong())).topLeft() != beforeMove.topLeft(),
        testsupport::kDesktopAnswerMs);
    QVERIFY(ticks(3));
    QCOMPARE(frozenOnScreen(), QString());

    QVERIFY(QTest::qWaitFor([&] { return toolBoxShown(box); }, testsupport::kDesktopAnswerMs));
    QVERIFY(clickAt(box.save));
    QTRY_COMPARE_WITH_TIMEOUT(QDir(shots).entryList(QDir::Files).size(), 1, kSavedWithinMs);
    const QImage saved(shots + QLatin1Char('/') + QDir(shots).entryList(QDir::Files).first());
    QCOMPARE(saved.size(), region.size());
    // JPEG by default: near, not exact.
    QVERIFY(nearColor(saved.pixelColor(navyIn - region.topLeft()), navy, 8));
    QVERIFY2(nearColor(saved.pixelColor(bandIn - region.topLeft()), bandInFrozen, 8),
        qPrintable(colorText(saved.pixelColor(bandIn - region.topLeft()))));
}

QTEST_MAIN(tst_ProgramWindow)
#include "tst_ProgramWindow.moc"
