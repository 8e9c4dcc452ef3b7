// Screenshots and drawing on the screen from the main screen, as a user makes them under the
// harness: the "Screenshot" entry of the mode combo, a region dragged over a window showing a
// test pattern, shapes and text drawn with the tool box, the picture saved (read back as a PNG by
// ffprobe and pixel by pixel) or copied (read back by xclip), undo, the failures that keep the
// dialog, the device-pixel size at a display scale of 2, drawing over the desktop while a
// recording runs, and the toast closing when a recording or the picking of an area starts.
#include "QuietRecording.h"
#include "common/AreaPanelDriver.h"
#include "common/DesktopDriver.h"
#include "common/SmallDisk.h"
#include "common/TestSupport.h"

#include "app/KeyApplication.h"
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QDrawBorderDlg.h"
#include "screenshot/ui/QDrawScreenWgt.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QLVSelectShapeWgt.h"
#include "screenshot/ui/QScreenShotHintDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/capture/QTransparentWidget.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QElapsedTimer>
#include <QGraphicsTextItem>
#include <QListWidget>
#include <QProcess>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);
const QRgb kRed = qRgb(255, 0, 0);

QProjectSetting *settings()
{
    return currentProjectSetting();
}

// A colour for every device pixel, never near red, repeating only far apart.
QRgb patternAt(int x, int y)
{
    return qRgb(x % 251, y % 241, 100 + ((x / 251) * 7 + (y / 241) * 13) % 120);
}

// A frameless window over the whole screen painting the pattern pixel for pixel, at any scale.
class PatternWindow : public QWidget {
public:
    PatternWindow()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setWindowTitle(QStringLiteral("pattern"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const qreal ratio = devicePixelRatioF();
        m_image = QImage(int(screen.width() * ratio), int(screen.height() * ratio), QImage::Format_RGB32);
        for (int y = 0; y < m_image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x)
                line[x] = patternAt(x, y);
        }
        m_image.setDevicePixelRatio(ratio);
        setGeometry(screen);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

// The pattern over a device-pixel region.
QImage patternImage(const QRect &device)
{
    QImage image(device.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, patternAt(device.x() + x, device.y() + y));
    return image;
}

bool nearColor(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels that differ between the two images outside the masked rectangles; -1 for other sizes.
int differingPixels(const QImage &a, const QImage &b, const QVector<QRect> &masks = {})
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QPoint p(x, y);
            if (std::any_of(masks.begin(), masks.end(), [&](const QRect &m) { return m.contains(p); }))
                continue;
            count += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff);
        }
    return count;
}

QStringList probe(const QString &file, const QString &entries)
{
    int code = -1;
    const QByteArray out = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file }, &code);
    return code == 0 ? QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// The clipboard's PNG as xclip reads it; the event loop keeps turning meanwhile, since this
// process owns the selection and must answer xclip's request.
QImage clipboardPng()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), { "-selection", "clipboard", "-t", "image/png", "-o" });
    QElapsedTimer clock;
    clock.start();
    while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 15000)
        QTest::qWait(20);
    if (xclip.state() != QProcess::NotRunning || xclip.exitCode() != 0)
        return QImage();
    return QImage::fromData(xclip.readAllStandardOutput(), "PNG");
}

// Polls the condition with the event loop turning until it holds or the deadline passes.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class tst_Screenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesTheRegionWithItsAnnotations();
    void undoGivesBackThePatternAndCopyPutsItOnTheClipboard();
    void toolBoxStaysOnTheScreenBesideANarrowSelection();
    void failedSavesKeepTheDialogAndLeaveNoFile();
    void fullDiskIsToldAboveTheFrozenScreen();
    void savesDevicePixelsAtScaleFactorTwo();
    void drawsOnTheScreenWhileRecording();
    void annotationsShowOverTheFrozenPictureAsTheyAreDrawn();
    void textAfterAShapeIsKeptAndSavedWithoutItsFrame_data();
    void textAfterAShapeIsKeptAndSavedWithoutItsFrame();
    void everyWayOutOfTheRegionChoiceEndsTheScreenshot_data();
    void everyWayOutOfTheRegionChoiceEndsTheScreenshot();
    void toastClosesWhenARecordingOrAreaPickingStarts();
    void screenshotShowsTheDesktopWithoutTheProgramsWindows_data();
    void screenshotShowsTheDesktopWithoutTheProgramsWindows();

private:
    bool openMainWindow(const QPoint &at);
    // Picks "Screenshot" in the mode combo with the pointer and drags the region (global,
    // logical = device here); the dialog when it is ready for annotation.
    QLVScreenShotDlg *takeRegion(const QRect &region);
    // Picks "Screenshot" in the mode combo; the dialog once the region selector shows over it.
    QLVScreenShotDlg *openFromModeList();
    bool clickWidget(QWidget *widget);
    // Clicks the tool box's Save; the one file then in the screenshot folder, empty when the
    // screenshot did not end or the folder holds another number of files.
    QString saveTheShot(QLVScreenShotDlg *dialog);
    // This test function's own folder.
    QString caseFolder() const { return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())); }
    bool chooseTool(QLVScreenShotDlg *dialog, int tool);

    QTemporaryDir m_dir;
    // Global hotkeys reach the program through it, as through the application object.
    KeyNativeEventFilter m_hotkeys;
    std::unique_ptr<PatternWindow> m_pattern;
    std::unique_ptr<MainWindow> m_window;
    QMainWgt *m_screen = nullptr;
};

void tst_Screenshots::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffprobe", "xclip" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffprobe and xclip");
    setResourceFolder(kStage);
    QVERIFY(m_dir.isValid());
    qApp->installNativeEventFilter(&m_hotkeys);
}

void tst_Screenshots::init()
{
    // The pattern stays up from one test to the next: making its picture and waiting until the
    // screen shows every pixel of it was much of each test's time on a busy machine. It is shown
    // again here after the tests that choose their region on the bare desktop.
    if (!m_pattern)
        m_pattern = std::make_unique<PatternWindow>();
    const QByteArray test = QTest::currentTestFunction();
    const bool bareDesktop = test == "everyWayOutOfTheRegionChoiceEndsTheScreenshot"
        || test == "screenshotShowsTheDesktopWithoutTheProgramsWindows";
    if (bareDesktop) {
        m_pattern->hide();
    } else if (!m_pattern->isVisible()) {
        m_pattern->show();
        QVERIFY(desktop::waitForPainted(m_pattern.get()));
    }
    QLVScreenShotDlg::setFailureNotice(nullptr);
}

void tst_Screenshots::cleanup()
{
    QLVScreenShotDlg::setFailureNotice(nullptr);
    m_window.reset();
    m_screen = nullptr;
}

bool tst_Screenshots::openMainWindow(const QPoint &at)
{
    m_window = std::make_unique<MainWindow>();
    m_window->move(at);
    m_window->show();
    if (!desktop::waitForShown(m_window.get())
        || !QTest::qWaitForWindowExposed(m_window.get(), testsupport::kDesktopAnswerMs))
        return false;
    m_screen = m_window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strSnapshotOPath = caseFolder() + QStringLiteral("/shots");
    s->general.strSnapshotFormat = QStringLiteral("PNG");
    return true;
}

bool tst_Screenshots::clickWidget(QWidget *widget)
{
    return desktop::waitForShown(widget) && desktop::click(desktop::centreOnScreen(widget));
}

QString tst_Screenshots::saveTheShot(QLVScreenShotDlg *dialog)
{
    QSignalSpy finished(dialog, &QLVScreenShotDlg::emitScreenShotFinished);
    if (!clickWidget(dialog->toolBox()->saveButton())
        || !QTest::qWaitFor([&] { return finished.count() == 1; }, testsupport::kDesktopAnswerMs))
        return QString();
    const QString folder = settings()->outputPath.strSnapshotOPath;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    return files.size() == 1 ? folder + QLatin1Char('/') + files.first() : QString();
}

bool tst_Screenshots::chooseTool(QLVScreenShotDlg *dialog, int tool)
{
    return clickWidget(dialog->toolBox()->shapeSelector()->toolButton(tool));
}

QLVScreenShotDlg *tst_Screenshots::takeRegion(const QRect &region)
{
    QLVScreenShotDlg *dialog = openFromModeList();
    if (!dialog)
        return nullptr;
    if (!desktop::drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()), 12))
        return nullptr;
    if (!desktop::waitForShown(dialog->toolBox()))
        return nullptr;
    return dialog;
}

QLVScreenShotDlg *tst_Screenshots::openFromModeList()
{
    QLVComboBox *combo = m_screen->modeCombo();
    if (!clickWidget(combo))
        return nullptr;
    QListWidget *list = combo->popupList();
    if (!waitFor([list] { return list && list->isVisible() && desktop::waitForShown(list, 0); }))
        return nullptr;
    const int row = combo->findData(int(RecordModeScreenshot));
    const QRect item = list->visualItemRect(list->item(row));
    const QPoint at = desktop::onScreen(list->viewport(), item.center());
    // A release within the double-click time of the opening click counts as that click's.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    if (!desktop::click(at))
        return nullptr;
    QRecordCropDlg *selector = m_screen->screenshotSelector();
    if (!desktop::waitForShown(selector, testsupport::kDesktopAnswerMs) || !m_screen->screenshotDialog())
        return nullptr;
    QLVScreenShotDlg *dialog = m_screen->screenshotDialog();
    if (!desktop::waitForShown(dialog))
        return nullptr;
    return dialog;
}

void tst_Screenshots::savesTheRegionWithItsAnnotations()
{
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    const QRect region(100, 100, 600, 400);
    QLVScreenShotDlg *dialog = takeRegion(region);
    QVERIFY(dialog);
    QCOMPARE(dialog->selectionRect(), region);
    // Below the selection, its right edge 3 pixels left of the selection's.
    QCOMPARE(dialog->toolBox()->geometry(), QRect(699 - 579 - 3, 499 + 9, 580, 80));

    const QPoint empty(650, 470);
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Rect));
    QVERIFY(desktop::drag(QPoint(150, 150), QPoint(350, 300)));
    QVERIFY(desktop::click(empty));
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Arrow));
    QVERIFY(desktop::drag(QPoint(400, 200), QPoint(600, 350)));
    QVERIFY(desktop::click(empty));
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Text));
    QVERIFY(desktop::click(QPoint(200, 400)));
    QVERIFY(desktop::typeText(QStringLiteral("Hi")));
    QVERIFY(desktop::click(empty));
    QTRY_COMPARE(dialog->undoStack()->count(), 3);

    const QString file = saveTheShot(dialog);
    QVERIFY(!file.isEmpty());
    QVERIFY2(QRegularExpression(QStringLiteral("^ScreenCapture_\\d{17}\\.png$"))
                 .match(QFileInfo(file).fileName())
                 .hasMatch(),
        qPrintable(file));
    QCOMPARE(probe(file, QStringLiteral("stream=codec_name,width,height")), QStringList({ "png", "600", "400" }));

    const QImage saved(file);
    QCOMPARE(saved.size(), region.size());
    // Image coordinates are global ones less the region's corner (100, 100).
    for (const QPoint &edge : { QPoint(50, 100), QPoint(250, 100), QPoint(150, 50), QPoint(150, 200) })
        QVERIFY2(nearColor(saved.pixel(edge), kRed, 16), qPrintable(QColor(saved.pixel(edge)).name()));
    for (double t : { 0.2, 0.4, 0.6 }) {
        const QPoint along = QPoint(300, 100) + QPoint(int(200 * t), int(150 * t));
        QVERIFY2(nearColor(saved.pixel(along), kRed, 16), qPrintable(QColor(saved.pixel(along)).name()));
    }
    const QImage pattern = patternImage(region);
    const QRect textBox(95, 295, 80, 40);
    QVERIFY(differingPixels(saved.copy(textBox), pattern.copy(textBox)) > 20);
    const QVector<QRect> annotated = { QRect(44, 44, 212, 162), QRect(280, 80, 240, 190), textBox };
    QCOMPARE(differingPixels(saved, pattern, annotated), 0);
    // Between the rectangle's edges the pattern is untouched too.
    QCOMPARE(differingPixels(saved.copy(QRect(56, 56, 188, 138)), pattern.copy(QRect(56, 56, 188, 138))), 0);

    // The toast shows the saved file; the history button its dot; the main window is back.
    QScreenShotHintDlg *hint = m_screen->screenshotHint();
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(hint->hintKind(), int(QScreenShotHintDlg::SavedKind));
    QCOMPARE(hint->savedPath(), file);
    QCOMPARE(m_screen->historyButton()->count(), 1);
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_screen->modeCombo()->currentData().toInt(), int(RecordModeScreen));
    // Where it stood: a toast shown while it was away made the window manager place it anew.
    QVERIFY(desktop::waitForShown(m_window.get()));
    QTRY_COMPARE(desktop::xGeometry(m_window.get()).topLeft(), QPoint(1000, 700));
}

void tst_Screenshots::undoGivesBackThePatternAndCopyPutsItOnTheClipboard()
{
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    const QRect region(100, 100, 600, 400);
    QLVScreenShotDlg *dialog = takeRegion(region);
    QVERIFY(dialog);
    const QPoint empty(650, 470);
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Rect));
    QVERIFY(desktop::drag(QPoint(150, 150), QPoint(350, 300)));
    QVERIFY(desktop::click(empty));
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Arrow));
    QVERIFY(desktop::drag(QPoint(400, 200), QPoint(600, 350)));
    QVERIFY(desktop::click(empty));
    QTRY_COMPARE(dialog->undoStack()->count(), 2);
    QLVBaseButton *undo = dialog->toolBox()->undoButton();
    QVERIFY(undo->isEnabled());

    // Ctrl+Z until Undo is disabled: the plain pattern again.
    for (int i = 0; i < 5 && undo->isEnabled(); ++i) {
        QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+z")));
        QTest::qWait(0);
    }
    QTRY_VERIFY(!undo->isEnabled());
    QImage composed;
    dialog->composeImage(composed);
    QCOMPARE(differingPixels(composed, patternImage(region)), 0);

    // No redo: an edit after an undo discards the undone records.
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Rect));
    QVERIFY(desktop::drag(QPoint(200, 200), QPoint(300, 260)));
    QVERIFY(desktop::click(empty));
    QTRY_COMPARE(dialog->undoStack()->count(), 1);
    QCOMPARE(dialog->undoStack()->index(), 1);

    QImage expected;
    dialog->composeImage(expected);
    QVERIFY(differingPixels(expected, patternImage(region)) > 0);
    QSignalSpy finished(dialog, &QLVScreenShotDlg::emitScreenShotFinished);
    QVERIFY(clickWidget(dialog->toolBox()->copyButton()));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(differingPixels(clipboardPng(), expected), 0);
    QTRY_VERIFY(m_screen->screenshotHint()->isVisible());
    QCOMPARE(m_screen->screenshotHint()->hintKind(), int(QScreenShotHintDlg::CopiedKind));
    QVERIFY(filesUnder(caseFolder()).isEmpty());
}

void tst_Screenshots::toolBoxStaysOnTheScreenBesideANarrowSelection()
{
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    // From (100, 100) to (400, 300): the box, 580 wide, would end 3 pixels left of 400.
    QLVScreenShotDlg *dialog = takeRegion(QRect(100, 100, 300, 200));
    QVERIFY(dialog);
    const QRect screen = dialog->screen()->geometry();
    const QRect box(desktop::onScreen(dialog->toolBox(), QPoint(0, 0)), dialog->toolBox()->size());
    QVERIFY2(screen.contains(box),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    // Every drawing tool is taken by a click on it, and draws.
    int items = 0;
    for (int tool : { ScreenDrawItemType::Rect, ScreenDrawItemType::Ellipse, ScreenDrawItemType::Line,
             ScreenDrawItemType::Arrow }) {
        QLVBaseButton *button = dialog->toolBox()->shapeSelector()->toolButton(tool);
        QVERIFY(clickWidget(button));
        QTRY_VERIFY2(button->isChecked(), qPrintable(QString::number(tool, 16)));
        const int y = 130 + 40 * items;
        QVERIFY(desktop::drag(QPoint(130, y), QPoint(250, y + 30)));
        QVERIFY(chooseTool(dialog, tool));
        ++items;
        QTRY_COMPARE(dialog->undoStack()->count(), items);
    }
    QVERIFY(clickWidget(dialog->toolBox()->closeButton()));
}

void tst_Screenshots::failedSavesKeepTheDialogAndLeaveNoFile()
{
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    QStringList notices;
    QLVScreenShotDlg::setFailureNotice([&](QWidget *, const QString &text) { notices << text; });
    const QString blocker = caseFolder() + QStringLiteral("/a-file");
    QVERIFY(QDir().mkpath(caseFolder()));
    QVERIFY(testsupport::writeFile(blocker, "not a folder"));
    QLVScreenShotDlg *dialog = takeRegion(QRect(100, 100, 300, 200));
    QVERIFY(dialog);
    QSignalSpy saved(dialog, &QLVScreenShotDlg::emitSaveFileFinish);
    QSignalSpy finished(dialog, &QLVScreenShotDlg::emitScreenShotFinished);

    const QStringList folders = { QString(), blocker + QStringLiteral("/shots") };
    for (const QString &folder : folders) {
        settings()->outputPath.strSnapshotOPath = folder;
        notices.clear();
        QVERIFY(clickWidget(dialog->toolBox()->saveButton()));
        QTRY_COMPARE(notices, QStringList({ "Export failed!" }));
        QVERIFY(dialog->isVisible());
    }
    QCOMPARE(saved.count(), 0);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(filesUnder(caseFolder()), QStringList({ blocker }));
    QCOMPARE(testsupport::readFile(blocker), QByteArray("not a folder"));

    // Keys never end the dialog; only its tool box does.
    for (const char *key : { "Escape", "Return" }) {
        QVERIFY(desktop::pressKeys(QString::fromLatin1(key)));
        QVERIFY(desktop::syncWithX());
        QVERIFY(dialog->isVisible());
    }
    QVERIFY(clickWidget(dialog->toolBox()->closeButton()));
    QTRY_COMPARE(finished.count(), 1);
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(!m_screen->screenshotHint()->isVisible());
}

// A save onto a full disk, told by the program's own box: it shows above the frozen screen (which
// stands above every managed window), says the disk is full, and takes the user's click; the
// selection is then still there to save elsewhere.
void tst_Screenshots::fullDiskIsToldAboveTheFrozenScreen()
{
    const QString full = caseFolder() + QStringLiteral("/full");
    testsupport::SmallDisk disk(full, 64 << 10, 0);
    if (!disk.mounted())
        QSKIP("needs to mount a tmpfs (root)");
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    QLVScreenShotDlg *dialog = takeRegion(QRect(100, 100, 300, 200));
    QVERIFY(dialog);
    settings()->outputPath.strSnapshotOPath = full;

    // The box is modal: it is looked at and answered from the event loop it runs.
    QString text;
    bool answeredByClick = false;
    QTimer look;
    look.setInterval(200);
    QElapsedTimer waited;
    waited.start();
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || box == dialog || !box->isVisible())
            return;
        QAbstractButton *ok = box->findChild<QAbstractButton *>();
        if (waited.elapsed() > testsupport::kDesktopAnswerMs) {
            box->reject(); // never reached by the click: the test fails below
            return;
        }
        if (!ok || !desktop::waitForShown(box, 0) || !desktop::waitForPainted(box, 0))
            return;
        if (auto *message = dynamic_cast<QLVMessageBox *>(box))
            text = message->text();
        look.stop();
        answeredByClick = desktop::click(desktop::centreOnScreen(ok));
        QTimer::singleShot(10000, box, [box, &answeredByClick] {
            answeredByClick = false;
            box->reject();
        });
    });
    look.start();
    QVERIFY(clickWidget(dialog->toolBox()->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!look.isActive() || waited.elapsed() > 16000, testsupport::kDesktopAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), testsupport::kDesktopAnswerMs);
    QVERIFY2(answeredByClick, "the box did not take the click on its button");
    QVERIFY2(text.contains(QStringLiteral("disk is full")), qPrintable(text));
    QVERIFY(dialog->isVisible());

    settings()->outputPath.strSnapshotOPath = caseFolder() + QStringLiteral("/shots");
    const QString saved = saveTheShot(dialog);
    QVERIFY(!saved.isEmpty());
    QCOMPARE(QImage(saved).size(), QSize(300, 200));
}

// Run with QT_SCALE_FACTOR=2 (its own ctest entry): logical pixels are two device pixels.
void tst_Screenshots::savesDevicePixelsAtScaleFactorTwo()
{
    if (qgetenv("QT_SCALE_FACTOR") != "2")
        QSKIP("runs under QT_SCALE_FACTOR=2 only");
    QVERIFY(openMainWindow(QPoint(30, 250)));
    auto device = [](const QPoint &logical) { return logical * 2; };
    m_screen->modeCombo()->setCurrentIndex(m_screen->modeCombo()->findData(int(RecordModeScreenshot)));
    QRecordCropDlg *selector = m_screen->screenshotSelector();
    QVERIFY(desktop::waitForShown(selector, testsupport::kDesktopAnswerMs));
    QLVScreenShotDlg *dialog = m_screen->screenshotDialog();
    QVERIFY(dialog && desktop::waitForShown(dialog));
    // 300 x 200 logical pixels from (20, 20).
    QVERIFY(desktop::drag(device(QPoint(20, 20)), device(QPoint(320, 220)), 12));
    QTRY_COMPARE(dialog->selectionRect(), QRect(20, 20, 300, 200));
    QLVBaseButton *save = dialog->toolBox()->saveButton();
    QVERIFY(desktop::waitForShown(save));
    QSignalSpy finished(dialog, &QLVScreenShotDlg::emitScreenShotFinished);
    QVERIFY(desktop::click(device(save->mapToGlobal(save->rect().center()))));
    QTRY_COMPARE(finished.count(), 1);
    const QString folder = settings()->outputPath.strSnapshotOPath;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString file = folder + QLatin1Char('/') + files.first();
    QCOMPARE(probe(file, QStringLiteral("stream=width,height")), QStringList({ "600", "400" }));
    QCOMPARE(differingPixels(QImage(file), patternImage(QRect(40, 40, 600, 400))), 0);
}

void tst_Screenshots::drawsOnTheScreenWhileRecording()
{
    const QString probeProgram = testsupport::testBinary(QStringLiteral("click_probe_window"));
    QProcess clickProbe;
    clickProbe.start(probeProgram, { "300", "600", "200", "150" });
    QTRY_VERIFY_WITH_TIMEOUT(clickProbe.canReadLine(), testsupport::kDesktopAnswerMs);
    QVERIFY(clickProbe.readLine().startsWith("window "));
    auto probeEnd = qScopeGuard([&] {
        clickProbe.kill();
        clickProbe.waitForFinished(5000);
    });

    QVERIFY(openMainWindow(QPoint(1000, 100)));
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = caseFolder() + QStringLiteral("/videos");
    setQuietRecording(s, QPoint(100, 400), QSize(800, 500), false);
    m_screen->AreaRectChange();
    QVERIFY(clickWidget(m_screen->recordButton()));
    QTRY_COMPARE(m_screen->getRecordState(), 1);
    QRecordingToolbarWgt *toolbar = m_screen->recordingToolbar();
    QLVBaseButton *draw = toolbar->drawButton();
    QTRY_VERIFY(draw->isVisible() && draw->isEnabled());
    QDrawScreenDlg *passive = m_screen->drawDialogPassive();
    QDrawScreenDlg *input = m_screen->drawDialogInput();
    QTRY_VERIFY(passive->isVisible());
    QCOMPARE(passive->contentWidget(), m_screen->drawWidget());

    // Drawing on: the input window takes the drawing and the mouse; the tool box shows.
    QVERIFY(clickWidget(draw));
    QTRY_VERIFY(input->isVisible() && !passive->isVisible());
    QScreenToolBox *box = m_screen->drawToolBox()->toolBox();
    QVERIFY(desktop::waitForShown(m_screen->drawToolBox()));
    QVERIFY(clickWidget(box->shapeSelector()->toolButton(ScreenDrawItemType::Path)));
    const int y = 500;
    QVERIFY(desktop::drag(QPoint(150, y), QPoint(650, y), 20));
    QUndoStack *undo = m_screen->drawWidget()->undoStack();
    QTRY_COMPARE(undo->count(), 1);
    // Escape does not end drawing.
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QVERIFY(desktop::syncWithX());
    QVERIFY(input->isVisible());
    // The tool box follows the main window: right edges aligned, 2 pixels below it; there and
    // back. Both places as the X server has them: Qt's record can trail the window manager.
    const QPoint home = desktop::xGeometry(m_window.get()).topLeft();
    for (const QPoint &at : { home + QPoint(-120, 60), home }) {
        m_window->move(at);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QRect main = desktop::xGeometry(m_window.get());
                const QRect tools = desktop::xGeometry(m_screen->drawToolBox());
                return main.topLeft() == at && tools.right() == main.right() && tools.top() == main.bottom() + 1 + 2;
            }(),
            testsupport::kDesktopAnswerMs);
    }

    // Moved by the window manager while drawing, into the recorded area (where strokes go): the
    // drawing window leaves out the place it went to, so its Draw button still ends drawing.
    const auto moveMainWindow = [&](const QPoint &to) {
        return desktop::xdotool({ QStringLiteral("windowmove"), QString::number(m_window->winId()),
                   QString::number(to.x()), QString::number(to.y()) })
            && QTest::qWaitFor(
                [&] { return desktop::xGeometry(m_window.get()).topLeft() == to; }, testsupport::kDesktopAnswerMs)
            && desktop::syncWithX();
    };
    const auto strokeAcross = [](const QRect &place) {
        return desktop::drag(
            QPoint(place.left() + 10, place.center().y()), QPoint(place.right() - 10, place.center().y()), 10);
    };
    QVERIFY(moveMainWindow(QPoint(200, 600)));
    const QRect inArea = desktop::xGeometry(m_window.get());
    QVERIFY(QRect(100, 400, 800, 500).contains(inArea));
    QVERIFY(clickWidget(draw));
    QTRY_VERIFY(passive->isVisible() && !input->isVisible());
    QTRY_VERIFY(!m_screen->drawToolBox()->isVisible());
    QVERIFY(!draw->isChecked());
    QVERIFY(clickWidget(draw));
    QTRY_VERIFY(input->isVisible() && !passive->isVisible());
    QVERIFY(desktop::waitForShown(m_screen->drawToolBox()));
    // Hidden (the show-toolbar hotkey hides it while recording), it needs no hole.
    m_window->hide();
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(desktop::syncWithX());
    QVERIFY(strokeAcross(inArea));
    QTRY_COMPARE(undo->count(), 2);
    QVERIFY(clickWidget(box->undoButton()));
    QTRY_COMPARE(undo->index(), 1);
    m_window->show();
    QVERIFY(desktop::waitForShown(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(desktop::xGeometry(m_window.get()) == inArea, testsupport::kDesktopAnswerMs);
    // Moved out again, the place it left takes strokes.
    QVERIFY(moveMainWindow(QPoint(1920 - inArea.width() - 40, 650)));
    QVERIFY(strokeAcross(inArea));
    QTRY_COMPARE(undo->index(), 2);
    QVERIFY(clickWidget(box->undoButton()));
    QTRY_COMPARE(undo->index(), 1);

    // Drawing off, by the Draw button where the main window now stands: the stroke stays on the
    // screen, and a click reaches the window beneath.
    QVERIFY(clickWidget(draw));
    QTRY_VERIFY(passive->isVisible() && !input->isVisible());
    QTRY_VERIFY(!m_screen->drawToolBox()->isVisible());
    QVERIFY(!draw->isChecked());
    const QList<QPoint> stroke = { QPoint(200, y), QPoint(400, y), QPoint(600, y) };
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(stroke.begin(), stroke.end(),
                                 [](const QPoint &p) { return nearColor(desktop::screenPixel(p).rgb(), kRed, 24); }),
        testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::click(QPoint(400, 680)));
    QTRY_VERIFY_WITH_TIMEOUT(clickProbe.canReadLine(), testsupport::kDesktopAnswerMs);
    QCOMPARE(clickProbe.readLine().trimmed(), QByteArray("click 100 80"));

    // Erasing clears the older stroke where the eraser passed.
    QVERIFY(clickWidget(draw));
    QTRY_VERIFY(input->isVisible());
    QVERIFY(desktop::waitForShown(m_screen->drawToolBox()));
    QVERIFY(clickWidget(box->shapeSelector()->toolButton(ScreenDrawItemType::Eraser)));
    QVERIFY(desktop::drag(QPoint(300, y), QPoint(500, y), 20));
    QTRY_COMPARE(undo->count(), 2);
    QVERIFY(clickWidget(draw));
    QTRY_VERIFY(passive->isVisible() && !input->isVisible());
    // Where it passed the desktop beneath shows (through the drawing window's nearly invisible
    // fill); before and after it the stroke stays.
    QTRY_VERIFY_WITH_TIMEOUT(nearColor(desktop::screenPixel(QPoint(400, y)).rgb(), patternAt(400, y), 2)
            && nearColor(desktop::screenPixel(QPoint(200, y)).rgb(), kRed, 24)
            && nearColor(desktop::screenPixel(QPoint(600, y)).rgb(), kRed, 24),
        testsupport::kDesktopAnswerMs);

    QVERIFY(clickWidget(toolbar->m_btnStop));
    QTRY_COMPARE(m_screen->getRecordState(), 0);
    QTRY_VERIFY(!passive->isVisible() && !input->isVisible());
    QCOMPARE(undo->count(), 0);
}

// The desktop changes under the frozen picture: what the screen shows is the frozen picture with
// the annotations on it, never the live desktop.
void tst_Screenshots::annotationsShowOverTheFrozenPictureAsTheyAreDrawn()
{
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    const QRect region(100, 100, 600, 400);
    QLVScreenShotDlg *dialog = takeRegion(region);
    QVERIFY(dialog);
    m_pattern->hide();
    QVERIFY(desktop::syncWithX());
    const QPoint inside(620, 150);
    const QPoint outside(900, 300);
    // Inside the region the frozen picture as it was, outside it dimmed by half.
    QTRY_VERIFY_WITH_TIMEOUT(
        nearColor(desktop::screenPixel(inside).rgb(), patternAt(620, 150), 3), testsupport::kDesktopAnswerMs);
    const QRgb frozen = patternAt(outside.x(), outside.y());
    const QRgb dimmed = qRgb(qRed(frozen) / 2, qGreen(frozen) / 2, qBlue(frozen) / 2);
    QTRY_VERIFY2_WITH_TIMEOUT(nearColor(desktop::screenPixel(outside).rgb(), dimmed, 4),
        qPrintable(desktop::screenPixel(outside).name() + QLatin1Char(' ') + QColor(dimmed).name()),
        testsupport::kDesktopAnswerMs);

    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Rect));
    QVERIFY(desktop::drag(QPoint(150, 150), QPoint(350, 300)));
    QTRY_VERIFY_WITH_TIMEOUT(
        nearColor(desktop::screenPixel(QPoint(250, 150)).rgb(), kRed, 24), testsupport::kDesktopAnswerMs);
    QVERIFY(nearColor(desktop::screenPixel(QPoint(250, 220)).rgb(), patternAt(250, 220), 3));
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Text));
    QVERIFY(desktop::click(QPoint(200, 400)));
    QVERIFY(desktop::typeText(QStringLiteral("Hi")));
    // The text's place read in one picture of the screen, not pixel by pixel.
    const QRect typedPlace(195, 395, 65, 45);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shown = desktop::grabScreen(typedPlace);
            if (shown.size() != typedPlace.size())
                return false;
            int changed = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    changed += !nearColor(shown.pixel(x, y), patternAt(typedPlace.x() + x, typedPlace.y() + y), 8);
            return changed > 20;
        }(),
        testsupport::kDesktopAnswerMs);
}

void tst_Screenshots::textAfterAShapeIsKeptAndSavedWithoutItsFrame_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("saved while typing") << QStringLiteral("Hi");
    QTest::newRow("saved with an empty text box") << QString();
}

// A rectangle, then at once the text tool, a click and typing (no click between), then Save.
void tst_Screenshots::textAfterAShapeIsKeptAndSavedWithoutItsFrame()
{
    QFETCH(QString, typed);
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    settings()->outputPath.strSnapshotOPath = caseFolder() + (typed.isEmpty() ? "/empty" : "/typed");
    const QRect region(100, 100, 600, 400);
    QLVScreenShotDlg *dialog = takeRegion(region);
    QVERIFY(dialog);
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Rect));
    QVERIFY(desktop::drag(QPoint(150, 150), QPoint(350, 300)));
    QTRY_COMPARE(dialog->undoStack()->count(), 1);
    QVERIFY(chooseTool(dialog, ScreenDrawItemType::Text));
    QVERIFY(desktop::click(QPoint(200, 400)));
    QGraphicsItem *text = nullptr;
    QTRY_VERIFY([&] {
        for (QGraphicsItem *item : dialog->canvas()->scene()->items())
            if (item->type() == ScreenDrawItemType::Text)
                text = item;
        return text != nullptr;
    }());
    if (!typed.isEmpty()) {
        QVERIFY(desktop::typeText(typed));
        QTRY_COMPARE(static_cast<QGraphicsTextItem *>(text)->toPlainText(), typed);
    }
    // The text box's outline, in image coordinates (the region starts at (100, 100)).
    const QRect box = text->sceneBoundingRect().toAlignedRect().translated(-region.topLeft());
    const QString file = saveTheShot(dialog);
    QVERIFY(!file.isEmpty());
    const QImage saved(file);
    const QImage pattern = patternImage(region);
    QVERIFY(!saved.isNull());
    const QRect rectangle(44, 44, 212, 162);
    const QRect frame = box.adjusted(-2, -2, 2, 2);
    if (typed.isEmpty()) {
        // Only the rectangle: no box, no caret.
        QCOMPARE(differingPixels(saved, pattern, { rectangle }), 0);
    } else {
        QVERIFY(differingPixels(saved.copy(box), pattern.copy(box)) > 20);
        // The box's edges and the band just inside them hold no dotted frame.
        const QRect inner = box.adjusted(3, 3, -3, -3);
        QImage outlineOnly = saved.copy(frame);
        QImage patternOutline = pattern.copy(frame);
        QPainter(&outlineOnly).fillRect(inner.translated(-frame.topLeft()), Qt::black);
        QPainter(&patternOutline).fillRect(inner.translated(-frame.topLeft()), Qt::black);
        QCOMPARE(differingPixels(outlineOnly, patternOutline), 0);
        QCOMPARE(differingPixels(saved, pattern, { rectangle, frame }), 0);
    }
}

void tst_Screenshots::everyWayOutOfTheRegionChoiceEndsTheScreenshot_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("right-click on the empty desktop") << "right-click";
    QTest::newRow("click on the empty desktop") << "click";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("the screenshot hotkey again") << "F6";
}

// Nothing under the pointer: the desktop is empty where the region would be chosen.
void tst_Screenshots::everyWayOutOfTheRegionChoiceEndsTheScreenshot()
{
    QFETCH(QString, way);
    QVERIFY(openMainWindow(QPoint(1000, 700)));
    QLVComboBox *combo = m_screen->modeCombo();
    const QImage face = combo->grab().toImage();
    QVERIFY(openFromModeList());
    const QPoint empty(300, 300);
    QVERIFY(desktop::movePointer(empty));
    // The magnifier follows the pointer and holds the keyboard while the region is chosen.
    QTRY_VERIFY(m_screen->screenshotMagnifier()->isPicking());

    if (way == "right-click")
        QVERIFY(desktop::click(empty, 3));
    else if (way == "click")
        QVERIFY(desktop::click(empty));
    else
        QVERIFY(desktop::pressKeys(way));
    QTRY_VERIFY(!m_screen->screenshotDialog());
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(!m_screen->screenshotSelector()->isVisible());
    QVERIFY(!m_screen->screenshotMagnifier()->isPicking());

    // Clicks reach the desktop's windows again.
    QWidget target(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    target.setGeometry(200, 200, 200, 150);
    class PressSpy : public QObject {
    public:
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } spy;
    target.installEventFilter(&spy);
    target.show();
    QVERIFY(desktop::waitForPainted(&target));
    QVERIFY(desktop::click(QPoint(300, 275)));
    QTRY_COMPARE(spy.presses, 1);

    // The mode list shows the stored mode again, as it did before the screenshot.
    QCOMPARE(combo->currentData().toInt(), int(RecordModeScreen));
    QTRY_COMPARE(combo->grab().toImage(), face);
    QVERIFY(filesUnder(caseFolder()).isEmpty());
}

// The toast of the last screenshot lies over the screen for 8 seconds; a recording or the
// picking of a new area closes it at once.
void tst_Screenshots::toastClosesWhenARecordingOrAreaPickingStarts()
{
    QVERIFY(openMainWindow(QPoint(1000, 100)));
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = caseFolder() + QStringLiteral("/videos");
    setQuietRecording(s, QPoint(100, 400), QSize(320, 240), false);
    m_screen->AreaRectChange();
    QScreenShotHintDlg *hint = m_screen->screenshotHint();
    auto showToast = [&] {
        hint->setHintKind(QScreenShotHintDlg::SavedKind);
        hint->setSavedPath(caseFolder() + QStringLiteral("/shot.png"));
        hint->showHint();
        return desktop::waitForShown(hint);
    };

    QVERIFY(showToast());
    QVERIFY(clickWidget(m_screen->recordButton()));
    QTRY_COMPARE(m_screen->getRecordState(), 1);
    QVERIFY(!hint->isVisible());
    QVERIFY(hint->savedPath().isEmpty());
    QRecordingToolbarWgt *toolbar = m_screen->recordingToolbar();
    QVERIFY(clickWidget(toolbar->m_btnStop));
    QTRY_COMPARE(m_screen->getRecordState(), 0);

    // "Select area to record" in the area panel's size menu.
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(showToast());
    QVERIFY(desktop::pickSelectAreaToRecord(m_screen->areaPanel()));
    QTRY_VERIFY(m_screen->areaOverlay()->isSelecting() && m_screen->areaOverlay()->isVisible());
    QVERIFY(!hint->isVisible());
    QVERIFY(desktop::waitForShown(m_screen->areaOverlay()));
    const QPoint origin = m_screen->recordScreen().topLeft();
    QVERIFY(desktop::drag(origin + QPoint(300, 200), origin + QPoint(100, 50)));
    QTRY_VERIFY(!m_screen->areaOverlay()->isSelecting());
    QTRY_VERIFY(m_window->isVisible());
}

void tst_Screenshots::screenshotShowsTheDesktopWithoutTheProgramsWindows_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("F6, saved as PNG") << "F6"
                                      << "PNG" << 2;
    QTest::newRow("mode list, saved as JPEG") << "mode list"
                                              << "JPG" << 6;
}

// A screenshot with the area frame and the dimming layer up and the main window standing where
// the region is chosen: the saved picture shows the desktop there as the screen shows it without
// the program's windows (the compositor's plain fill on the harness), neither dimmed, nor the
// main window's shadow, nor black where the window stood.
void tst_Screenshots::screenshotShowsTheDesktopWithoutTheProgramsWindows()
{
    QFETCH(QString, start);
    QFETCH(QString, format);
    QFETCH(int, tolerance);
    // Two windows meeting: the region takes in the main window's lower left part and the dimmed
    // desktop beside and below it.
    const QPoint mainAt(900, 420);
    const QRect region(640, 560, 600, 400);
    QVERIFY(desktop::syncWithX());
    QImage desktopAlone;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            desktopAlone = desktop::grabScreen(region).convertToFormat(QImage::Format_RGB32);
            return desktopAlone.size() == region.size();
        }(),
        testsupport::kDesktopAnswerMs);

    QVERIFY(openMainWindow(mainAt));
    QProjectSetting *s = settings();
    s->outputPath.strSnapshotOPath = caseFolder() + QLatin1Char('/') + format;
    s->general.strSnapshotFormat = format;
    s->record.posRec = QPoint(60, 60);
    s->record.szRec = QSize(400, 300);
    m_screen->AreaRectChange();
    QTRY_VERIFY(m_screen->dimmingLayer()->isVisible() && m_screen->areaOverlay()->isVisible());
    const QRect main = desktop::xGeometry(m_window.get());
    QVERIFY2(region.intersects(main) && !region.contains(main) && !main.contains(region),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(main.x()).arg(main.y()).arg(main.width()).arg(main.height())));
    // The dimming lies over the desktop where the region leaves the window.
    const QPoint dimmed = region.topLeft() + QPoint(20, 20);
    QTRY_VERIFY_WITH_TIMEOUT(
        !nearColor(desktop::screenPixel(dimmed).rgb(), desktopAlone.pixel(dimmed - region.topLeft()), 8),
        testsupport::kDesktopAnswerMs);

    QLVScreenShotDlg *dialog = nullptr;
    if (start == "F6") {
        QVERIFY(desktop::pressKeys(start));
        QVERIFY(desktop::waitForShown(m_screen->screenshotSelector(), testsupport::kDesktopAnswerMs));
        dialog = m_screen->screenshotDialog();
        QVERIFY(dialog && desktop::waitForShown(dialog));
    } else {
        dialog = openFromModeList();
        QVERIFY(dialog);
    }
    QVERIFY(desktop::drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()), 12));
    QVERIFY(desktop::waitForShown(dialog->toolBox()));
    QCOMPARE(dialog->selectionRect(), region);
    const QString file = saveTheShot(dialog);
    QVERIFY(!file.isEmpty());
    QVERIFY2(file.endsWith(QLatin1Char('.') + format.toLower()), qPrintable(file));
    const QImage saved = QImage(file).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved.size(), region.size());

    // Every pixel, counted apart where the window stood and where only the dimming lay.
    const QRect windowPlace = main.intersected(region).translated(-region.topLeft());
    int wrong[2] = { 0, 0 }; // where the window stood, elsewhere
    QString firstWrong[2];
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            if (nearColor(saved.pixel(x, y), desktopAlone.pixel(x, y), tolerance))
                continue;
            const int zone = windowPlace.contains(x, y) ? 0 : 1;
            if (wrong[zone]++ == 0)
                firstWrong[zone] = QStringLiteral(" (%1,%2) is %3, the desktop %4;")
                                       .arg(x)
                                       .arg(y)
                                       .arg(QColor(saved.pixel(x, y)).name(), QColor(desktopAlone.pixel(x, y)).name());
        }
    QVERIFY2(wrong[0] == 0 && wrong[1] == 0,
        qPrintable(QStringLiteral("%1 pixels wrong where the window stood,%2 %3 elsewhere,%4")
                       .arg(wrong[0])
                       .arg(firstWrong[0])
                       .arg(wrong[1])
                       .arg(firstWrong[1])));
    // The windows are back as before the screenshot.
    QTRY_VERIFY(m_window->isVisible());
    QTRY_VERIFY(m_screen->dimmingLayer()->isVisible() && m_screen->areaOverlay()->isVisible());
}

QTEST_MAIN(tst_Screenshots)
#include "tst_Screenshots.moc"
