// The camera "Property" dialog over a fake camera whose session records every V4L2 control
// write: rows follow the device's table, the user's drags and clicks (by xdotool) reach the
// device at once, Cancel writes back what the dialog found and OK keeps the changes, absent
// controls stay disabled and untouched, and a camera taken away closes the dialog quietly.
#include "FakeCameraBackend.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "record/base/QLVCamera.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraPropertyPages.h"
#include "webcam/QCameraSettingWgt.h"
#include "webcam/QProSettingDlg.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace fakecamera;

namespace {

// Looks through all descendants, not just direct children, and gives null when no object has both
// this name and this type. Most callers use the result without a check, so renaming a widget in
// the dialog breaks these tests at the point of use.
template <class T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Finds a dialog that the test did not create itself, such as the one opened inside OnBtnProperty,
// by scanning the application's top-level windows. Hidden dialogs are passed over, so null also
// serves as proof that the dialog has closed.
QProSettingDlg *visibleDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProSettingDlg *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The centre is worked out at the moment of the call, so the widget must already be shown at its
// final place. The click comes back through the window system as an ordinary event, which is why
// callers poll for its effect with QTRY checks.
bool clickOn(QWidget *widget)
{
    return desktop::click(desktop::centreOnScreen(widget));
}

} // namespace

// Drives the dialog from outside and judges it by two things in the shared back-end: the log of
// writes and the values the device ends up with. Each test opens a camera, hands its raw pointer
// to a dialog and declares the camera first, so that the dialog is destroyed before it.
class tst_CameraPropertyDlg : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once, while init and cleanup run around
    // each test function and around every row of a _data table. Each row therefore starts from a
    // fresh device.
    void initTestCase();
    void init();
    void cleanup();
    void rowsFollowTheDevice();
    void powerLineBox_data();
    void powerLineBox();
    void draggedBrightnessThenCloseButton_data();
    void draggedBrightnessThenCloseButton();
    void autoOnThenOffWritesNothingBack();
    void absentControlsAreNeverWritten();
    void resetSendsDefaultsIncludingLowLight();
    void noDeviceIgnoresEverything();
    void cameraTakenAwayClosesWithoutRestoring();
    void galleryPropertyDialog();

private:
    std::unique_ptr<QLVCamera> openCamera();
    bool showDialog(QProSettingDlg &dialog);

    // Sessions hold a plain pointer to this object and an index into its device list, so it must
    // outlive every camera, and the list must not be replaced while one is open.
    Backend m_backend;
};

void tst_CameraPropertyDlg::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    // A skip raised in initTestCase skips the test functions as well, so none of them runs without
    // the tool that moves the pointer.
    if (!testsupport::toolExists(QStringLiteral("xdotool")))
        QSKIP("needs xdotool");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    // The signal spy in the reset test stores these enum arguments as QVariant, which needs the
    // types to be registered first.
    qRegisterMetaType<QLVCamera::LVCameraControlProperty>();
    qRegisterMetaType<QLVCamera::LVVideoProcAmpProperty>();
}

void tst_CameraPropertyDlg::init()
{
    // Device values survive the closing of a session, so the table is rebuilt here. Otherwise a
    // test that leaves brightness at 255 would spoil the next one, which expects to find 100.
    m_backend.devices = { typicalWebcam() };
    m_backend.writes.clear();
    setCameraBackend(&m_backend);
}

void tst_CameraPropertyDlg::cleanup()
{
    // Runs after a failed test too, because a failed check only returns from the test function.
    setCameraBackend(nullptr);
}

// Takes the first device, so the list must not be empty. The back-end matches cameras by device
// name, and any change a test makes to the table comes before this call.
std::unique_ptr<QLVCamera> tst_CameraPropertyDlg::openCamera()
{
    return std::make_unique<QLVCamera>(CameraInfo(m_backend.devices.first().description));
}

// Uses show() rather than a modal loop, so the test keeps control while the dialog is open.
// Pointer input needs a window that is really on the screen, hence both waits; the result is false
// if either fails.
bool tst_CameraPropertyDlg::showDialog(QProSettingDlg &dialog)
{
    dialog.move(100, 60);
    dialog.show();
    return desktop::waitForShown(&dialog) && QTest::qWaitForWindowExposed(&dialog, testsupport::kDesktopAnswerMs);
}

// Checks only widget state, so the dialog is filled by setCamera and never shown.
void tst_CameraPropertyDlg::rowsFollowTheDevice()
{
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QWidget *vpa = dialog.videoProcAmpPage();
    QWidget *cc = dialog.cameraControlPage();

    struct Row {
        QWidget *page;
        // Suffix shared by the four widgets of a row: "Bri" stands for m_labBri, m_sliderBri,
        // m_leBri and m_chbBri.
        const char *name;
        bool present;
        bool autoEnabled;
        bool autoChecked;
        // The device's current value, not its default: brightness is 100 here although its default
        // is 128.
        int value;
    };
    const Row rows[] = {
        { vpa, "Bri", true, false, false, 100 }, // no automatic brightness on this device
        { vpa, "Con", true, false, false, 50 }, { vpa, "WB", true, true, true, 5000 }, // automatic white balance on
        { vpa, "Gain", false, false, false, 0 }, { vpa, "Hue", false, false, false, 0 },
        { cc, "Focus", true, true, false, 30 }, // automatic focus off
        { cc, "Exposure", true, true, true, 250 }, // aperture priority counts as automatic
        { cc, "Pan", false, false, false, 0 }, { cc, "Roll", false, false, false, 0 }, // V4L2 has no roll
    };
    for (const Row &r : rows) {
        const QByteArray n(r.name);
        auto *label = child<QLabel>(r.page, ("m_lab" + n).constData());
        auto *slider = child<QLVBaseSlider>(r.page, ("m_slider" + n).constData());
        auto *edit = child<QLVLineEdit>(r.page, ("m_le" + n).constData());
        auto *box = child<QLVCheckBox>(r.page, ("m_chb" + n).constData());
        // The row name is the failure message, since the line number alone would not tell which
        // pass of the loop failed.
        QVERIFY2(label && slider && edit && box, r.name);
        QVERIFY2(label->isEnabled() == r.present && slider->isEnabled() == r.present && edit->isEnabled() == r.present,
            r.name);
        QVERIFY2(box->isEnabled() == r.autoEnabled, r.name);
        // For an absent control only the enabled states matter; the false and 0 in its table entry
        // are fillers that are not compared.
        if (!r.present)
            continue;
        QVERIFY2(box->isChecked() == r.autoChecked, r.name);
        // The slider works in floating point, and QCOMPARE wants both sides to have the same type.
        QCOMPARE(int(slider->value()), r.value);
        QCOMPARE(edit->text(), QString::number(r.value));
    }
    auto *bri = child<QLVBaseSlider>(vpa, "m_sliderBri");
    QCOMPARE(bri->minimum(), 0.0);
    QCOMPARE(bri->maximum(), 255.0);
    // Colour enable has no V4L2 control; low light is exposure-auto-priority, on.
    QVERIFY(!child<QLVCheckBox>(vpa, "m_chbColorEnable")->isEnabled());
    QVERIFY(child<QLVCheckBox>(cc, "m_chbLowBri")->isEnabled());
    // The fake holds 1 for this control while its default is 0, so a checked box shows that the
    // current value was read.
    QVERIFY(child<QLVCheckBox>(cc, "m_chbLowBri")->isChecked());
    QVERIFY(dialog.videoProcAmpPage()->resetButton()->isEnabled());
    // The rows are listed in display order.
    QCOMPARE(dialog.cameraControlPage()->rowOrder().first(), int(QLVCamera::CameraControl_Zoom));
    // Filling the rows from the device must not echo the values back as writes.
    QVERIFY(m_backend.writes.isEmpty());
}

// The "shown" text is expected both as the current text and as the tooltip. Value 0, power line
// filter off, leaves the box disabled and empty, while 3, automatic, keeps both entries on offer
// with neither selected.
void tst_CameraPropertyDlg::powerLineBox_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("shown");
    QTest::newRow("off") << true << 0 << false << 0 << QString();
    QTest::newRow("50 Hz") << true << 1 << true << 2 << QStringLiteral("50 Hz");
    QTest::newRow("60 Hz") << true << 2 << true << 2 << QStringLiteral("60 Hz");
    QTest::newRow("automatic") << true << 3 << true << 2 << QString();
    QTest::newRow("absent") << false << 0 << false << 0 << QString();
}

void tst_CameraPropertyDlg::powerLineBox()
{
    QFETCH(bool, present);
    QFETCH(int, value);
    // The table is altered before the camera is opened, so the dialog sees this row's state from
    // the start. For the absent row the control is removed and the value column goes unused.
    if (present)
        m_backend.devices[0].controls[V4L2_CID_POWER_LINE_FREQUENCY].value = value;
    else
        m_backend.devices[0].controls.remove(V4L2_CID_POWER_LINE_FREQUENCY);
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QLVSDComboBox *box = dialog.videoProcAmpPage()->powerLineCombo();
    // QTEST compares with the named column of the current data row.
    QTEST(box->isEnabled(), "enabled");
    QTEST(box->count(), "items");
    QTEST(box->currentText(), "shown");
    QTEST(box->toolTip(), "shown"); // what the closed box draws
    QVERIFY(m_backend.writes.isEmpty());
}

// The title bar's close button must act as Cancel does; only OK leaves the dragged value in the
// device.
void tst_CameraPropertyDlg::draggedBrightnessThenCloseButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("restored");
    QTest::newRow("Cancel") << QStringLiteral("cancel") << true;
    QTest::newRow("title close") << QStringLiteral("close") << true;
    QTest::newRow("OK") << QStringLiteral("ok") << false;
}

void tst_CameraPropertyDlg::draggedBrightnessThenCloseButton()
{
    QFETCH(QString, button);
    QFETCH(bool, restored);
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QVERIFY(showDialog(dialog));
    auto *slider = child<QLVBaseSlider>(dialog.videoProcAmpPage(), "m_sliderBri");
    auto *edit = child<QLVLineEdit>(dialog.videoProcAmpPage(), "m_leBri");
    // Past the right end, so the drag also tries values beyond the range.
    const QPoint handle = desktop::centreOnScreen(slider->handleButton());
    // The target lies 80 pixels to the right of the slider's end, at half its height. The value
    // must stop at the maximum of 255.
    QVERIFY(desktop::drag(handle, desktop::onScreen(slider, QPoint(slider->width() + 80, slider->height() / 2)), 12));
    QTRY_COMPARE(int(slider->value()), 255);

    const QList<qint32> written = m_backend.writesOf(V4L2_CID_BRIGHTNESS);
    // A slider that reported only its final position would log a single write and fail here.
    QVERIFY(written.size() >= 2); // every step of the drag goes to the device at once
    for (qint32 v : written)
        QVERIFY2(v >= 0 && v <= 255, qPrintable(QString::number(v)));
    QCOMPARE(written.last(), 255);
    QCOMPARE(edit->text(), QStringLiteral("255"));
    QCOMPARE(m_backend.value(0, V4L2_CID_BRIGHTNESS), 255);

    // Marks where the drag's writes end, so that mid(before) below holds only what closing the
    // dialog wrote.
    const int before = m_backend.writes.size();
    // The casts give the branches of the conditional one common type.
    QWidget *target = button == QLatin1String("cancel") ? static_cast<QWidget *>(dialog.cancelButton())
        : button == QLatin1String("close")              ? static_cast<QWidget *>(dialog.closeButton())
                                                        : static_cast<QWidget *>(dialog.okButton());
    QVERIFY(clickOn(target));
    QTRY_VERIFY(!dialog.isVisible());
    // Read only after the dialog has hidden, since the click is handled some time after clickOn
    // returns.
    QCOMPARE(dialog.result(), restored ? int(QDialog::Rejected) : int(QDialog::Accepted));
    const QList<Write> after = m_backend.writes.mid(before);
    if (restored) {
        // Only the changed property is written back, to its initial value.
        QCOMPARE(after, (QList<Write> { { V4L2_CID_BRIGHTNESS, 100 } }));
        QCOMPARE(m_backend.value(0, V4L2_CID_BRIGHTNESS), 100);
    } else {
        QVERIFY(after.isEmpty());
        QCOMPARE(m_backend.value(0, V4L2_CID_BRIGHTNESS), 255);
    }
}

// The fake starts with automatic focus off and focus at 30. Switching automatic on and off again
// ends in that same state, so Cancel has nothing to put back.
void tst_CameraPropertyDlg::autoOnThenOffWritesNothingBack()
{
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QVERIFY(showDialog(dialog));
    // Tab 2 holds the camera control page; its rows cannot be clicked until the page is visible.
    QVERIFY(clickOn(dialog.tabButton(2)));
    QTRY_VERIFY(dialog.cameraControlPage()->isVisible());
    QVERIFY(!dialog.videoProcAmpPage()->isVisible());

    auto *focusAuto = child<QLVCheckBox>(dialog.cameraControlPage(), "m_chbFocus");
    QVERIFY(clickOn(focusAuto));
    QTRY_VERIFY(focusAuto->isChecked());
    // Compares the whole log, not just its last entry, so a stray write to another control fails
    // too.
    QTRY_COMPARE(m_backend.writes, (QList<Write> { { V4L2_CID_FOCUS_AUTO, 1 } }));
    QVERIFY(clickOn(focusAuto));
    QTRY_VERIFY(!focusAuto->isChecked());
    // Manual again: automatic focus goes off before the value is written.
    QTRY_COMPARE(m_backend.writes,
        (QList<Write> { { V4L2_CID_FOCUS_AUTO, 1 }, { V4L2_CID_FOCUS_AUTO, 0 }, { V4L2_CID_FOCUS_ABSOLUTE, 30 } }));

    const int before = m_backend.writes.size();
    QVERIFY(clickOn(dialog.cancelButton()));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(m_backend.writes.size(), before);
}

// Proves that something does not happen, so there is no event to wait for. The test drags and
// clicks on disabled rows, then moves a present one and uses its write as the end marker.
void tst_CameraPropertyDlg::absentControlsAreNeverWritten()
{
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QVERIFY(showDialog(dialog));
    auto *gain = child<QLVBaseSlider>(dialog.videoProcAmpPage(), "m_sliderGain");
    QVERIFY(!gain->isEnabled());
    QVERIFY(desktop::drag(desktop::onScreen(gain, QPoint(5, 11)), desktop::onScreen(gain, QPoint(180, 11))));
    QVERIFY(clickOn(child<QLVCheckBox>(dialog.videoProcAmpPage(), "m_chbGain")));
    QVERIFY(clickOn(dialog.tabButton(2)));
    QTRY_VERIFY(dialog.cameraControlPage()->isVisible());
    auto *roll = child<QLVBaseSlider>(dialog.cameraControlPage(), "m_sliderRoll");
    QVERIFY(!roll->isEnabled());
    QVERIFY(desktop::drag(desktop::onScreen(roll, QPoint(5, 11)), desktop::onScreen(roll, QPoint(180, 11))));
    // A present row last: once its write arrives, every earlier event has been handled.
    auto *zoomOrFocus = child<QLVBaseSlider>(dialog.cameraControlPage(), "m_sliderFocus");
    const QPoint handle = desktop::centreOnScreen(zoomOrFocus->handleButton());
    QVERIFY(desktop::drag(handle, handle + QPoint(40, 0), 4));
    QTRY_VERIFY(!m_backend.writes.isEmpty());
    // Moving the focus slider may also touch its automatic switch, so both controls are allowed; a
    // write to any other one fails the test.
    for (const Write &w : qAsConst(m_backend.writes))
        QVERIFY(w.control == V4L2_CID_FOCUS_ABSOLUTE || w.control == V4L2_CID_FOCUS_AUTO);
    QCOMPARE(gain->value(), 0.0);
}

void tst_CameraPropertyDlg::resetSendsDefaultsIncludingLowLight()
{
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QVERIFY(showDialog(dialog));
    QVERIFY(clickOn(dialog.videoProcAmpPage()->resetButton()));
    // Brightness and the power line (60 Hz) go to their defaults; white balance is automatic, so
    // its default only keeps automatic on; contrast is at its default already; gain is absent.
    QTRY_VERIFY(m_backend.writes.contains(Write { V4L2_CID_POWER_LINE_FREQUENCY, 2 }));
    // Checked without waiting, which relies on the brightness write being in the log by the time
    // the power line write is.
    QVERIFY(m_backend.writes.contains(Write { V4L2_CID_BRIGHTNESS, 128 }));
    QVERIFY(m_backend.writesOf(V4L2_CID_CONTRAST).isEmpty());
    QVERIFY(m_backend.writesOf(V4L2_CID_GAIN).isEmpty());
    QCOMPARE(dialog.videoProcAmpPage()->powerLineCombo()->currentText(), QStringLiteral("60 Hz"));

    QVERIFY(clickOn(dialog.tabButton(2)));
    QTRY_VERIFY(dialog.cameraControlPage()->isVisible());
    // Created after the first page's reset and before the second's click, so it holds only signals
    // sent from here on.
    QSignalSpy sent(dialog.cameraControlPage(), &QCameraControlWidget::emitCameraControlParameterChanged);
    QVERIFY(sent.isValid());
    QVERIFY(clickOn(dialog.cameraControlPage()->resetButton()));
    QTRY_VERIFY(!dialog.cameraControlPage()->lowLightBox()->isChecked());
    // The low-light box's default is sent like every row's, so box and device object agree.
    bool lowLightSent = false;
    // The arguments are the property, its value and the automatic flag. One emission with low
    // light, 0 and false is enough, whatever else the reset sends around it.
    for (const QList<QVariant> &args : qAsConst(sent))
        lowLightSent
            |= args.at(0).value<QLVCamera::LVCameraControlProperty>() == QLVCamera::CameraControl_AutoExposurePriority
            && args.at(1).toInt() == 0 && !args.at(2).toBool();
    QVERIFY(lowLightSent);
    QVERIFY(m_backend.writes.contains(Write { V4L2_CID_FOCUS_ABSOLUTE, 0 }));

    // Cancel puts back everything the resets changed.
    QVERIFY(clickOn(dialog.cancelButton()));
    QTRY_VERIFY(!dialog.isVisible());
    // The final device values are compared rather than the log, so the order in which Cancel
    // restores the controls is left open.
    QCOMPARE(m_backend.value(0, V4L2_CID_BRIGHTNESS), 100);
    QCOMPARE(m_backend.value(0, V4L2_CID_POWER_LINE_FREQUENCY), 1);
    QCOMPARE(m_backend.value(0, V4L2_CID_FOCUS_ABSOLUTE), 30);
}

void tst_CameraPropertyDlg::noDeviceIgnoresEverything()
{
    QProSettingDlg dialog;
    dialog.setCamera(nullptr);
    QVERIFY(showDialog(dialog));
    QVERIFY(!dialog.videoProcAmpPage()->resetButton()->isEnabled());
    // The rows stay as built: nothing was read, so nothing can be reset.
    QCOMPARE(dialog.videoProcAmpPage()->powerLineCombo()->count(), 0);
    // Calls the slots directly, because the disabled reset button would not pass a click on to
    // OnReset.
    dialog.OnVideoProcAmpParameterChanged(QLVCamera::VideoProcAmp_Brightness, 10, false);
    dialog.videoProcAmpPage()->OnReset();
    // With no camera the row keeps the enabled state it was built with, so its slider can still
    // change and the dialog has to cope with that.
    QVERIFY(child<QLVBaseSlider>(dialog.videoProcAmpPage(), "m_sliderBri")->isEnabled());
    child<QLVBaseSlider>(dialog.videoProcAmpPage(), "m_sliderBri")->setValue(0.5);
    QVERIFY(clickOn(dialog.cancelButton()));
    QTRY_VERIFY(!dialog.isVisible());
    QVERIFY(m_backend.writes.isEmpty());
}

// OnBtnProperty does not return until its dialog closes, so the steps that act on the dialog are
// queued beforehand and run inside its event loop.
void tst_CameraPropertyDlg::cameraTakenAwayClosesWithoutRestoring()
{
    auto camera = openCamera();
    QCameraSettingWgt page(camera.get());
    page.setCameraList({ CameraInfo(m_backend.devices.first().description) }, 0);
    page.move(80, 40);
    page.show();
    QVERIFY(desktop::waitForShown(&page));

    bool sawDialog = false;
    // Stays at -1 if the queued steps stop early, which the later check for more than 0 writes
    // catches.
    int writesWhenGone = -1;
    QTimer::singleShot(0, [&] {
        QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
        QProSettingDlg *dialog = nullptr;
        // The timer may fire before the dialog is on the screen, so this polls every 20 ms until
        // it appears or the deadline passes.
        while (!(dialog = visibleDialog()) && !deadline.hasExpired())
            QTest::qWait(20);
        if (!dialog || !QTest::qWaitForWindowExposed(dialog, testsupport::kDesktopAnswerMs))
            return;
        sawDialog = true;
        auto *slider = child<QLVBaseSlider>(dialog->videoProcAmpPage(), "m_sliderBri");
        const QPoint handle = desktop::centreOnScreen(slider->handleButton());
        desktop::drag(handle, handle + QPoint(60, 0), 6);
        desktop::syncWithX();
        QDeadlineTimer moved(testsupport::kDesktopAnswerMs);
        while (m_backend.writes.isEmpty() && !moved.hasExpired())
            QTest::qWait(20);
        // Handles events still pending from the drag, so that the count taken next is not raised
        // afterwards by a late slider move.
        QCoreApplication::processEvents();
        writesWhenGone = m_backend.writes.size();
        // An empty list with index -1 means no camera is left, and this has to end the dialog that
        // is still running.
        page.OnUpdateCameraList({}, -1); // unplugged
    });
    QSignalSpy quit(&page, &QCameraSettingWgt::emitQuitPropertySetting);
    page.OnBtnProperty(); // runs the dialog until it closes
    QVERIFY(sawDialog);
    QVERIFY(writesWhenGone > 0);
    QCOMPARE(quit.count(), 1);
    QVERIFY(!visibleDialog());
    // An unchanged count shows that closing wrote nothing, unlike Cancel, and the device still has
    // the dragged brightness instead of 100.
    QCOMPARE(m_backend.writes.size(), writesWhenGone);
    QVERIFY(m_backend.value(0, V4L2_CID_BRIGHTNESS) != 100);
}

// Saves one picture of each page for people to look at; nothing is compared with a reference
// image.
void tst_CameraPropertyDlg::galleryPropertyDialog()
{
    SKIP_UNLESS_NAMED();
    const QString folder = desktop::artifactFolder("webcam");
    auto camera = openCamera();
    QProSettingDlg dialog;
    dialog.setCamera(camera.get());
    QVERIFY(showDialog(dialog));
    QVERIFY(desktop::waitForPainted(&dialog));
    QVERIFY(dialog.grab().save(folder + "/camera-property-video.png"));
    // Switches the page by a direct call, so no click has to be awaited before the next grab.
    dialog.OnSwitchTag(2);
    QVERIFY(dialog.grab().save(folder + "/camera-property-camera.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_CameraPropertyDlg)
#include "tst_CameraPropertyDlg.moc"
