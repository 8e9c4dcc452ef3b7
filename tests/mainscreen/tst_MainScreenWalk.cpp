// A walk over every button of the main screen in each recording mode, of the recording toolbar
// while recording, and of the webcam toolbar in the large view, in the program's main window under
// the harness: none is disabled for want of a window or a slot, every window a button opens is
// modal with the area frame stepped aside while it is open; pictures taken reach the library.
#include "QuietRecording.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "record/webcam/WebcamTestSupport.h"

#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QGameTipsDlg.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "preferences/QSettingsDlg.h"
#include "record/QRecordCameraObject.h"
#include "record/QRecordObject.h"
#include "record/base/FileCamera.h"
#include "screenshot/ui/QLVScreenShotDlg.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/QBaseSettingWgt.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraAlignWgt.h"
#include "webcam/QCameraPreviewWgt.h"
#include "webcam/QCameraToolbarWgt.h"
#include "webcam/QCameraViewWgt.h"
#include "webcam/QFloatingCameraViewWgt.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMetaMethod>
#include <QtTest>

#include <memory>

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

void chooseMode(QMainWgt *screen, int mode)
{
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(mode));
}

const char *modeName(int mode)
{
    switch (mode) {
    case RecordModeScreen:
        return "screen area";
    case RecordModeAudio:
        return "audio";
    case RecordModeWebcam:
        return "webcam";
    case RecordModeGame:
        return "game";
    case RecordModeWindow:
        return "window";
    }
    return "?";
}

using testsupport::filesIn;
using testsupport::xpath;

int entriesOfType(const QString &type)
{
    const QString history = QMainWgt::historyFilePath();
    if (!QFile::exists(history))
        return 0;
    return xpath(history, QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@MediaType='%1'])").arg(type)).toInt();
}

// Whether anything listens to a signal of an object, asked the way the object itself may ask.
class SignalListeners : public QObject {
public:
    static bool any(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalListeners::isSignalConnected))(signal);
    }
};

bool hasReceivers(QObject *object, const char *signal)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    return index >= 0 && SignalListeners::any(object, meta->method(index));
}

// A button acts when something hears its press.
bool reachesASlot(QAbstractButton *button)
{
    for (const char *signal : { "clicked(bool)", "toggled(bool)", "pressed()", "released()" })
        if (hasReceivers(button, signal))
            return true;
    return false;
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QString();
    return widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className()) : widget->objectName();
}

QString describe(QAbstractButton *button)
{
    QString name = nameOf(button->parentWidget()) + QLatin1Char('/') + nameOf(button);
    if (!button->text().isEmpty() || !button->toolTip().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().isEmpty() ? button->toolTip() : button->text());
    return name;
}

// The buttons under root that the user can see (in a hidden toolbar: those its mode shows), each
// found disabled or unheard unless excused says why it is so in this state.
QStringList idleButtons(QWidget *root, const std::function<bool(QAbstractButton *)> &excused = {})
{
    QStringList idle;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root) || button->window() != root->window())
            continue;
        // The arrow of a combo box and the handle of a slider are parts of their control.
        QWidget *parent = button->parentWidget();
        if (parent && (parent->inherits("QLVComboBox") || parent->inherits("QLVBaseSlider")))
            continue;
        if (excused && excused(button))
            continue;
        if (!button->isEnabled())
            idle << describe(button) + QStringLiteral(" disabled");
        else if (!reachesASlot(button))
            idle << describe(button) + QStringLiteral(" unheard");
    }
    return idle;
}

// Watches for the next modal dialog and, inside its own event loop, notes what it is and whether
// the area frame was on the screen, runs the optional look, then closes it as Cancel does.
class ModalWatch : public QObject {
public:
    explicit ModalWatch(QMainWgt *screen, std::function<void(QDialog *)> look = {})
        : m_look(std::move(look))
    {
        connect(&m_poll, &QTimer::timeout, this, [this, screen] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !desktop::waitForShown(dialog, 0))
                return;
            m_poll.stop();
            className = QString::fromLatin1(dialog->metaObject()->className());
            modal = dialog->isModal() || dialog->windowModality() != Qt::NonModal;
            frameShown = screen->areaOverlay()->isVisible();
            if (m_look)
                m_look(dialog);
            dialog->reject();
            seen = true;
        });
        m_poll.start(50);
    }
    bool seen = false;
    bool modal = false;
    bool frameShown = true;
    QString className;

private:
    QTimer m_poll;
    std::function<void(QDialog *)> m_look;
};

struct WindowButton {
    const char *name;
    QAbstractButton *(*button)(QMainWgt *);
    const char *dialogClass;
};

const QList<WindowButton> kWindowButtons = {
    { "preferences", [](QMainWgt *s) -> QAbstractButton * { return s->settingButton(); }, "QSettingsDlg" },
    { "watermark", [](QMainWgt *s) -> QAbstractButton * { return s->watermarkButton(); }, "QWatermarkDlgEx" },
    { "auto-stop", [](QMainWgt *s) -> QAbstractButton * { return s->autoStopButton(); }, "QAutoStopDlg" },
    { "tasks", [](QMainWgt *s) -> QAbstractButton * { return s->taskButton(); }, "QRecordTaskListDlg" },
    { "library", [](QMainWgt *s) -> QAbstractButton * { return s->historyButton(); }, "QHistoryDlgEx" },
};

} // namespace

class tst_MainScreenWalk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everySignalOfTheButtonsReachesTheScreen();
    void mainScreenButtonsInEachMode();
    void addAreaButtonPicksAnAreaOnTheScreen();
    void recordingToolbarInEachMode();
    void savedScreenshotsKeepTheHistoryDotUntilTheLibraryOpens();
    void webcamButtonsAndTheLargeView();
    void gameTipsLinesStandClearOfEachOther();

private:
    bool openWindow();
    bool clickButton(QWidget *button);
    // Clicks the button and waits for the window it opens: its class, modal, with the area frame
    // stepped aside while it is open (screen-area mode) and back once it closes.
    void opensModally(
        QAbstractButton *button, const QString &dialogClass, int mode, std::function<void(QDialog *)> look = {});
    bool startFromTheRecordButton();

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    QMainWgt *m_screen = nullptr;
    QString m_folder;
};

void tst_MainScreenWalk::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg", "ffprobe", "xmllint" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffmpeg, ffprobe and xmllint");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_dir.isValid());
    // The file camera is the machine's camera.
    const QString clip = webcamtest::makeQuarterClip(m_dir.path(), 640, 480, 30);
    QVERIFY(!clip.isEmpty());
    qputenv(kFileCameraVariable, clip.toUtf8());
}

void tst_MainScreenWalk::init()
{
    QFile::remove(QMainWgt::historyFilePath());
    m_folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(openWindow());
}

void tst_MainScreenWalk::cleanup()
{
    if (m_screen && m_screen->isRecording())
        m_screen->StopRecord(false);
    m_window.reset();
    m_screen = nullptr;
}

bool tst_MainScreenWalk::openWindow()
{
    m_window = std::make_unique<MainWindow>();
    m_window->move(600, 500);
    m_window->show();
    if (!desktop::waitForShown(m_window.get())
        || !QTest::qWaitForWindowExposed(m_window.get(), testsupport::kDesktopAnswerMs))
        return false;
    m_screen = m_window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = m_folder;
    s->outputPath.strAudioOPath = m_folder;
    s->outputPath.strSnapshotOPath = m_folder + QStringLiteral("/shots");
    s->general.strSnapshotFormat = QStringLiteral("PNG");
    s->general.bWarningGameRecording = false; // no tips box when game mode is chosen
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), true);
    m_screen->AreaRectChange();
    chooseMode(m_screen, RecordModeScreen);
    return true;
}

bool tst_MainScreenWalk::clickButton(QWidget *button)
{
    return desktop::waitForShown(button) && desktop::click(desktop::centreOnScreen(button));
}

void tst_MainScreenWalk::opensModally(
    QAbstractButton *button, const QString &dialogClass, int mode, std::function<void(QDialog *)> look)
{
    const QByteArray what = (dialogClass + QStringLiteral(" in ") + QLatin1String(modeName(mode))).toUtf8();
    ModalWatch watch(m_screen, std::move(look));
    QVERIFY2(clickButton(button), what.constData());
    QVERIFY2(QTest::qWaitFor([&] { return watch.seen; }, testsupport::kDesktopAnswerMs), what.constData());
    QCOMPARE(watch.className, dialogClass);
    QVERIFY2(watch.modal, what.constData());
    QVERIFY2(!watch.frameShown, what.constData());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (mode == RecordModeScreen)
        QVERIFY2(QTest::qWaitFor([&] { return m_screen->areaOverlay()->isVisible(); }, testsupport::kDesktopAnswerMs),
            what.constData());
    else
        QVERIFY2(!m_screen->areaOverlay()->isVisible(), what.constData());
}

bool tst_MainScreenWalk::startFromTheRecordButton()
{
    return clickButton(m_screen->recordButton())
        && QTest::qWaitFor([&] { return m_screen->getRecordState() == 1; }, testsupport::kDesktopAnswerMs);
}

// What the panels and toolbars raise when their buttons are pressed is heard by the main screen
// (directly or through a window it owns).
void tst_MainScreenWalk::everySignalOfTheButtonsReachesTheScreen()
{
    struct Raised {
        QObject *from;
        const char *signal;
    };
    const QList<Raised> table = {
        { m_screen->areaPanel(), "emitShowPointAreaDlg()" },
        { m_screen->areaPanel(), "emitOnShowAreaDlg()" },
        { m_screen->areaPanel(), "emitKeepScaleChange(bool)" },
        { m_screen->areaPanel(), "emitAreaChange()" },
        { m_screen->windowPicker(), "emitShowWindowList(QPoint)" },
        { m_screen->gamePicker(), "emitShowGameList(QPoint)" },
        { m_screen->cameraPanel(), "emitSetCamera(CameraInfo,bool)" },
        { m_screen->cameraPanel(), "emitSettingsChanged(CameraSettings)" },
        { m_screen->cameraPanel(), "emitCameraAlignChanged()" },
        { m_screen->cameraPanel(), "emitOpenCameraSetting()" },
        { m_screen->cameraPanel(), "emitSetVideoPreviewHidden(bool)" },
        { m_screen->cameraPreview(), "emitSnapshot()" },
        { m_screen->cameraPreview(), "emitCameraSettingDlg()" },
        { m_screen->cameraToolbar(), "emitSnapshot()" },
        { m_screen->cameraToolbar(), "emitExitCameraLargeView()" },
        { m_screen->recordingToolbar(), "emitContinueRecord()" },
        { m_screen->recordingToolbar(), "emitPauseRecord()" },
        { m_screen->recordingToolbar(), "emitStopRecord()" },
        { m_screen->recordingToolbar(), "emitCutRecord()" },
        { m_screen->recordingToolbar(), "emitSnapshotRecord()" },
        { m_screen->recordingToolbar(), "emitAutoStopRecord()" },
        { m_screen->recordingToolbar(), "emitMinRecord()" },
        { m_screen->recordingToolbar(), "emitDrawScreen()" },
    };
    QStringList unheard;
    for (const Raised &r : table) {
        QVERIFY2(r.from, r.signal);
        if (!hasReceivers(r.from, r.signal))
            unheard << QStringLiteral("%1::%2").arg(
                QLatin1String(r.from->metaObject()->className()), QLatin1String(r.signal));
    }
    QVERIFY2(unheard.isEmpty(), qPrintable(unheard.join(QStringLiteral(", "))));
}

// The "+" beside the sizes ("Select Area") lets the user draw the area on the screen, as the size
// menu's "Select area to record" does.
void tst_MainScreenWalk::addAreaButtonPicksAnAreaOnTheScreen()
{
    QLVBaseButton *add = m_screen->areaPanel()->addAreaButton();
    QCOMPARE(add->toolTip(), QStringLiteral("Select Area"));
    QVERIFY(clickButton(add));
    QTRY_VERIFY(!m_window->isVisible());
    QTRY_VERIFY(m_screen->areaOverlay()->isSelecting() && m_screen->areaOverlay()->isVisible());
    QVERIFY(desktop::waitForShown(m_screen->areaOverlay()));
    const QPoint origin = m_screen->recordScreen().topLeft();
    QVERIFY(desktop::drag(origin + QPoint(120, 80), origin + QPoint(420, 280)));
    QTRY_VERIFY(m_window->isVisible());
    QTRY_VERIFY(!m_screen->areaOverlay()->isSelecting());
    QCOMPARE(QRect(settings()->record.posRec, settings()->record.szRec), QRect(120, 80, 300, 200));
}

void tst_MainScreenWalk::mainScreenButtonsInEachMode()
{
    for (int mode : { RecordModeScreen, RecordModeWindow, RecordModeGame, RecordModeWebcam, RecordModeAudio }) {
        chooseMode(m_screen, mode);
        QTRY_COMPARE(m_screen->modeCombo()->currentData().toInt(), mode);
        QTRY_COMPARE(m_screen->areaOverlay()->isVisible(), mode == RecordModeScreen);
        // Without a window or game picked the record button waits for one, and with the webcam
        // switched off its alignment waits for it: states, not gaps.
        const bool needsTarget = mode == RecordModeWindow || mode == RecordModeGame;
        QCameraDeviceWgt *camera = m_screen->cameraPanel();
        // The area panel serves screen-area mode only, the webcam panel the modes that record a
        // picture with the webcam over it; elsewhere their controls show greyed.
        const bool areaApplies = mode == RecordModeScreen;
        const bool webcamApplies = mode == RecordModeScreen || mode == RecordModeWebcam || mode == RecordModeGame;
        QCOMPARE(m_screen->areaPanel()->isEnabled(), areaApplies);
        const QStringList idle = idleButtons(m_screen, [&](QAbstractButton *button) {
            if ((!areaApplies && m_screen->areaPanel()->isAncestorOf(button))
                || (!webcamApplies && camera->isAncestorOf(button)))
                return true;
            if (needsTarget && button == m_screen->recordButton())
                return true;
            return button->parentWidget() == camera && !camera->isCameraOn() && button != camera->cameraButton();
        });
        QVERIFY2(idle.isEmpty(), qPrintable(QLatin1String(modeName(mode)) + QStringLiteral(": ") + idle.join(", ")));
        if (needsTarget)
            QVERIFY(!m_screen->recordButton()->isEnabled());

        for (const WindowButton &entry : kWindowButtons) {
            QAbstractButton *button = entry.button(m_screen);
            QVERIFY2(button->isVisible(), entry.name);
            opensModally(button, QLatin1String(entry.dialogClass), mode);
            if (QTest::currentTestFailed())
                return;
        }
    }
    QVERIFY(desktop::saveScreenshot(
        desktop::xGeometry(m_window.get()), desktop::artifactFolder("mainscreen") + "/walk-audio-mode.png"));
}

// The toolbar of a recording in screen-area mode, pressed button by button; in audio mode the
// buttons it shows there; in the other modes the buttons each shows, all heard.
void tst_MainScreenWalk::recordingToolbarInEachMode()
{
    QRecordingToolbarWgt *toolbar = m_screen->recordingToolbar();
    QVERIFY(startFromTheRecordButton());
    QVERIFY(desktop::waitForShown(toolbar));
    QStringList idle = idleButtons(toolbar);
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(", ")));

    // Snapshot: a picture of the area in the snapshot folder and an "Image" entry.
    QVERIFY(clickButton(toolbar->m_btnSnapshot));
    const QString shots = m_folder + QStringLiteral("/shots");
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(shots).size(), 1, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(entriesOfType(QStringLiteral("Image")), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(xpath(QMainWgt::historyFilePath(),
                 QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@MediaType='Image']/@FilePath)")),
        filesIn(shots).first());
    QCOMPARE(QImage(filesIn(shots).first()).size(), QSize(320, 240));

    QVERIFY(clickButton(toolbar->m_btnPause));
    QTRY_COMPARE(m_screen->getRecordState(), 2);
    QVERIFY(clickButton(toolbar->m_btnPlay));
    QTRY_COMPARE(m_screen->getRecordState(), 1);
    QVERIFY(clickButton(toolbar->m_btnCut));
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(m_folder).size(), 2, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_screen->getRecordState(), 1);

    // Draw switches the drawing tool box on and off; Auto-stop opens and closes its popup.
    QVERIFY(clickButton(toolbar->drawButton()));
    QTRY_VERIFY(m_screen->drawToolBox() && m_screen->drawToolBox()->isVisible());
    QVERIFY(clickButton(toolbar->drawButton()));
    QTRY_VERIFY(!m_screen->drawToolBox()->isVisible());
    QVERIFY(clickButton(toolbar->m_btnAutoStop));
    QTRY_VERIFY(m_screen->recordingAutoStopPopup()->isVisible());
    QVERIFY(clickButton(toolbar->m_btnAutoStop));
    QTRY_VERIFY(!m_screen->recordingAutoStopPopup()->isVisible());
    QVERIFY(desktop::saveScreenshot(
        desktop::xGeometry(m_window.get()), desktop::artifactFolder("mainscreen") + "/walk-recording-toolbar.png"));

    // Minimise hides the toolbar; the tray's entry brings it back.
    QVERIFY(clickButton(toolbar->m_btnMin));
    QTRY_VERIFY(!m_window->isVisible() || m_window->isMinimized());
    m_screen->OnShowMainWindow();
    QVERIFY(desktop::waitForShown(toolbar));
    QVERIFY(clickButton(toolbar->m_btnStop));
    QTRY_COMPARE_WITH_TIMEOUT(m_screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE(entriesOfType(QStringLiteral("Video")), 2);

    // Audio mode: its toolbar has no picture buttons; New file still splits.
    const QString audioFolder = m_folder + QStringLiteral("/audio");
    settings()->outputPath.strAudioOPath = audioFolder;
    chooseMode(m_screen, RecordModeAudio);
    QVERIFY(m_screen->recordButton()->isEnabled());
    QVERIFY(startFromTheRecordButton());
    QVERIFY(desktop::waitForShown(toolbar));
    QVERIFY(!toolbar->m_btnSnapshot->isVisible() && !toolbar->drawButton()->isVisible());
    idle = idleButtons(toolbar);
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(", ")));
    QVERIFY(clickButton(toolbar->m_btnCut));
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(audioFolder).size(), 2, testsupport::kDesktopAnswerMs);
    QVERIFY(clickButton(toolbar->m_btnStop));
    QTRY_COMPARE_WITH_TIMEOUT(m_screen->getRecordState(), 0, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE(entriesOfType(QStringLiteral("Audio")), 2);

    // The window, game and webcam modes show their own sets of the same buttons.
    for (int mode : { RecordModeWindow, RecordModeGame, RecordModeWebcam }) {
        toolbar->setToolbarMode(mode);
        idle = idleButtons(toolbar);
        QVERIFY2(idle.isEmpty(), qPrintable(QLatin1String(modeName(mode)) + QStringLiteral(": ") + idle.join(", ")));
    }
}

void tst_MainScreenWalk::savedScreenshotsKeepTheHistoryDotUntilTheLibraryOpens()
{
    const QString shots = m_folder + QStringLiteral("/shots");
    for (int i = 0; i < 2; ++i) {
        chooseMode(m_screen, RecordModeScreenshot);
        QVERIFY(desktop::waitForShown(m_screen->screenshotSelector(), testsupport::kDesktopAnswerMs));
        QVERIFY(m_screen->screenshotDialog());
        QVERIFY(desktop::drag(QPoint(100, 100), QPoint(300 + 20 * i, 250)));
        QLVScreenShotDlg *dialog = m_screen->screenshotDialog();
        QVERIFY(desktop::waitForShown(dialog->toolBox()));
        QVERIFY(clickButton(dialog->toolBox()->saveButton()));
        QTRY_VERIFY(!m_screen->screenshotDialog());
        QTRY_COMPARE(filesIn(shots).size(), i + 1);
        QTRY_COMPARE(entriesOfType(QStringLiteral("Image")), i + 1);
        QCOMPARE(m_screen->historyButton()->count(), 1);
        QTRY_VERIFY(m_window->isVisible());
    }
    for (const QString &shot : filesIn(shots))
        QCOMPARE(xpath(QMainWgt::historyFilePath(),
                     QStringLiteral("string(/ROOTITEM/HISTORY_ITEM[@FilePath='%1']/@MediaType)").arg(shot)),
            QStringLiteral("Image"));
    QVERIFY(desktop::waitForShown(m_screen->historyButton()));
    QCOMPARE(m_screen->historyButton()->count(), 1);

    // The library opens: the dot goes.
    opensModally(m_screen->historyButton(), QStringLiteral("QHistoryDlgEx"), RecordModeScreen);
    QCOMPARE(m_screen->historyButton()->count(), 0);
}

// Webcam mode with the file camera on: the picture's buttons, the alignment popup's "Webcam"
// opening the preferences on that page, and the large view with its toolbar, whose Snapshot adds
// an "Image" entry and whose Return brings the main screen back.
void tst_MainScreenWalk::webcamButtonsAndTheLargeView()
{
    QCameraDeviceWgt *panel = m_screen->cameraPanel();
    QVERIFY(panel->hasCameras());

    // Over the area: the webcam switched on, its alignment comes to life, and "Webcam" in the
    // alignment popup opens the preferences on the webcam page.
    if (!panel->isCameraOn())
        QVERIFY(clickButton(panel->cameraButton()));
    QTRY_VERIFY(panel->isCameraOn());
    QLVBaseButton *align = panel->alignButton();
    QTRY_VERIFY(align->isEnabled());
    QVERIFY(clickButton(align));
    QCameraAlignWgt *popup = panel->alignPopup();
    QVERIFY(desktop::waitForShown(popup));
    // The grid's cell of the alignment in use is the one that cannot be chosen again.
    int chosenCells = 0;
    QStringList idle = idleButtons(popup, [&chosenCells](QAbstractButton *button) {
        const bool chosen = !button->isEnabled() && button->parentWidget()->inherits("QNineGridsAlignmentWgt");
        chosenCells += chosen ? 1 : 0;
        return chosen;
    });
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(", ")));
    QVERIFY(chosenCells <= 1);
    QString page;
    opensModally(popup->settingsButton(), QStringLiteral("QSettingsDlg"), RecordModeScreen, [&page](QDialog *dialog) {
        auto *preferences = static_cast<QSettingsDlg *>(dialog);
        const int index = preferences->currentIndex();
        if (index >= 0 && index < preferences->pages().size())
            page = QLatin1String(preferences->pages().at(index)->metaObject()->className());
    });
    QCOMPARE(page, QStringLiteral("QCameraSettingWgt"));
    popup->hide();

    // Webcam mode: the picture's buttons all act.
    chooseMode(m_screen, RecordModeWebcam);
    QCameraPreviewWgt *picture = m_screen->cameraPreview();
    QVERIFY(
        QTest::qWaitFor([&] { return picture->isVisible() && picture->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QRecordCameraObject *camera = m_screen->recordObject()->getCameraObject();
    idle = idleButtons(m_screen);
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(", ")));

    // The large view and its toolbar.
    QVERIFY(
        QTest::qWaitFor([&] { return picture->isVisible() && picture->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QLVBaseButton *large = picture->findChild<QLVBaseButton *>(QStringLiteral("m_btnCameraDlg"));
    QVERIFY(clickButton(large));
    QCameraToolbarWgt *toolbar = m_screen->cameraToolbar();
    QVERIFY(desktop::waitForShown(toolbar, testsupport::kDesktopAnswerMs));
    QFloatingCameraViewWgt *view = m_screen->floatingCameraView();
    QVERIFY(
        QTest::qWaitFor([&] { return view->isVisible() && view->view()->hasFrame(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(m_screen->isCameraLargeView());
    idle = idleButtons(toolbar);
    QVERIFY2(idle.isEmpty(), qPrintable(idle.join(", ")));
    QVERIFY(desktop::saveScreenshot(
        QRect(QPoint(0, 0), QSize(1920, 1080)), desktop::artifactFolder("mainscreen") + "/walk-webcam-large-view.png"));
    QVERIFY(clickButton(toolbar->findChild<QLVBaseButton *>(QStringLiteral("m_btnSnapshot"))));
    const QString shots = m_folder + QStringLiteral("/shots");
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(shots).size(), 1, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(entriesOfType(QStringLiteral("Image")), 1, testsupport::kDesktopAnswerMs);
    QVERIFY(clickButton(toolbar->findChild<QLVBaseButton *>(QStringLiteral("m_btnReturn"))));
    QTRY_VERIFY(!toolbar->isVisible() && !view->isVisible());
    QVERIFY(!m_screen->isCameraLargeView());
    QVERIFY(desktop::waitForShown(m_window.get()));

    // The picture's own Snapshot adds a second one.
    QVERIFY(clickButton(picture->findChild<QLVBaseButton *>(QStringLiteral("m_btnSnapshot"))));
    QTRY_COMPARE_WITH_TIMEOUT(entriesOfType(QStringLiteral("Image")), 2, testsupport::kDesktopAnswerMs);
    camera->releaseCamera();
}

QTEST_MAIN(tst_MainScreenWalk)
// Game mode chosen with the tips still wanted: the tips box, read from the screen row by row, has
// its four lines of text whole and apart (the three of the second tip touched), all above the
// bottom band with the box and the button.
void tst_MainScreenWalk::gameTipsLinesStandClearOfEachOther()
{
    settings()->general.bWarningGameRecording = true;
    QList<testsupport::InkRun> lines;
    int textBottom = -1;
    int bandTop = -1;
    QTimer look;
    look.setInterval(30);
    connect(&look, &QTimer::timeout, [&] {
        auto *tips = qobject_cast<QGameTipsDlg *>(QApplication::activeModalWidget());
        if (!tips || !desktop::waitForPainted(tips, 0))
            return;
        look.stop();
        QLabel *text = tips->m_labText;
        // The label and a few rows below it, over the dialog's own colour.
        const QImage shot = desktop::grabScreen(
            QRect(desktop::onScreen(text, QPoint(0, 0)), QSize(text->width(), text->height() + 4)));
        const QColor dialog = desktop::screenPixel(desktop::onScreen(text, QPoint(0, -3)));
        lines = testsupport::inkRuns(shot, dialog);
        textBottom = text->y() + (lines.isEmpty() ? 0 : lines.last().last);
        bandTop = tips->height() - 50;
        tips->accept();
    });
    look.start();
    chooseMode(m_screen, RecordModeGame);
    QTRY_VERIFY_WITH_TIMEOUT(textBottom >= 0, testsupport::kDesktopAnswerMs);
    QString rows;
    for (const testsupport::InkRun &line : lines)
        rows += QStringLiteral(" %1-%2").arg(line.first).arg(line.last);
    QVERIFY2(lines.size() == 4, qPrintable(rows));
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(lines[i].first - lines[i - 1].last > 1, qPrintable(rows));
    // The lines of one paragraph carry the same ascenders and descenders (W, h, l over y, p).
    QVERIFY2(lines[1].size() == lines[2].size() && lines[2].size() == lines[3].size(), qPrintable(rows));
    QVERIFY2(textBottom < bandTop, qPrintable(QStringLiteral("%1 to %2:%3").arg(textBottom).arg(bandTop).arg(rows)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

#include "tst_MainScreenWalk.moc"
