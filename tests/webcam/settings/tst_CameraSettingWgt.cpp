// The "Webcam" preferences page over a fake camera: the format lists and what a choice emits,
// mirror and rotation seen in the preview's pixels, the chroma-key controls with their restore
// buttons and the screen colour picker (by xdotool on a window of a known colour), the page
// without cameras, and the device properties written back on Cancel.
#include "FakeCameraBackend.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/QLVCamera.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraSettingWgt.h"
#include "webcam/QCameraViewWgt.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace fakecamera;

namespace {

// The fixture and the tests change the project settings through this one pointer, so a value
// stored by one test would reach the next if init() did not put the camera part back.
QProjectSetting *settings()
{
    return currentProjectSetting();
}

// RGB32 is the default because the tests use it as the current pixel format; a format in another
// one, such as the YUYV entry below, is left out of the page's lists.
CameraSettings cameraFormat(int width, int height, int rate, int pixelFormat = QVideoFrame::Format_RGB32)
{
    CameraSettings s;
    s.resolution = QSize(width, height);
    s.frameRate = rate;
    s.pixelFormat = pixelFormat;
    return s;
}

// Turns the fake device's formats into the records the page receives. The rate is the format's
// maximum, cut to a whole number, so 30.0 becomes 30.
QList<CameraSettings> formatsOf(const Device &device)
{
    QList<CameraSettings> list;
    for (const QCameraViewfinderSettings &f : device.formats)
        list.append(
            cameraFormat(f.resolution().width(), f.resolution().height(), int(f.maximumFrameRate()), f.pixelFormat()));
    return list;
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// Each channel may differ by up to the margin, alpha is ignored. With the default of 3, red 203
// matches 200 and red 204 does not. An invalid QColor reads as black here, so a missing picture
// does not match a coloured quarter.
bool near(const QColor &a, const QColor &b, int margin = 3)
{
    return qAbs(a.red() - b.red()) <= margin && qAbs(a.green() - b.green()) <= margin
        && qAbs(a.blue() - b.blue()) <= margin;
}

// Reads the first argument of emission i, counted from 0. The spy can only store it because
// initTestCase() registered the type.
QKeyColorSetting keyOf(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<QKeyColorSetting>();
}

// The colours at the centres of the preview picture's left and right upper quarters.
QPair<QColor, QColor> upperQuarters(const QCameraViewWgt *view)
{
    // The reference follows the view's current picture, so the pixels are read at once and
    // returned by value. Before the first picture both colours are invalid.
    const QImage &f = view->frame();
    if (f.isNull())
        return {};
    // The points come from the picture's own size because a turned picture is fitted differently.
    // For 320x240 they are (80, 60) and (240, 60), well away from the borders between quarters.
    return { f.pixelColor(f.width() / 4, f.height() / 4), f.pixelColor(f.width() * 3 / 4, f.height() / 4) };
}

} // namespace

// Each test builds its own page over the shared fake backend and drives it either by calling its
// slots or by real mouse and key events. Signal spies then show what the page would tell the rest
// of the program.
class tst_CameraSettingWgt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formatsByPixelCountAndRatesOfTheCurrentSize();
    void choosingFormats();
    void rotationAndMirrorInThePreview();
    void tolerancesAndRestoreButtons();
    void colorPickerOnAWindow();
    void colorPickerWithTheKeyOff();
    void withoutCameras();
    void resetWithoutAnyItemDoesNothing();
    void cancelAndResetReachTheDevice();
    void galleryWebcamPage();

private:
    std::unique_ptr<QCameraSettingWgt> makePage(QLVCamera *camera = nullptr);
    bool showPage(QWidget *page);

    // Installed by address, so it has to outlive the pages. It does, being a member of the test
    // object while the pages are locals of the test functions.
    Backend m_backend;
};

void tst_CameraSettingWgt::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    // A skip here skips the whole run, since the clicks and key presses below need the tool.
    if (!testsupport::toolExists(QStringLiteral("xdotool")))
        QSKIP("needs xdotool");
    // The resource folder, the registered types and the project settings have to be in place
    // before the first page is built, because the page and the spies rely on them.
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    registerCameraMetaTypes();
    registerKeyColorSettingType();
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
}

// Runs before every test and undoes what an earlier one left: an emptied device list, the second
// camera as default, a null stored camera, or changed device values. The devices are made anew, so
// brightness starts at 100 again.
void tst_CameraSettingWgt::init()
{
    m_backend.devices = { typicalWebcam(), typicalWebcam(QStringLiteral("/dev/fake1"), QStringLiteral("Second Cam")) };
    m_backend.defaultIndex = 0;
    m_backend.writes.clear();
    // Has to come before makePage(), because the page reads the system's camera list while it is
    // being constructed.
    setCameraBackend(&m_backend);
    settings()->camera.setDefaults();
    // The pictures start unmirrored and unturned, so each step shows on its own.
    settings()->camera.bFlipH = false;
    settings()->camera.bFlipV = false;
    settings()->camera.nAngle = 0;
}

// Runs after a failed test too, so the global backend pointer does not stay set between tests. The
// test's page is already destroyed by then.
void tst_CameraSettingWgt::cleanup()
{
    setCameraBackend(nullptr);
}

// The page gets the camera as a raw pointer, so a caller that passes one must keep it alive longer
// than the page. Without one the page works only on what its slots are given.
std::unique_ptr<QCameraSettingWgt> tst_CameraSettingWgt::makePage(QLVCamera *camera)
{
    auto page = std::make_unique<QCameraSettingWgt>(camera);
    page->resize(600, 463);
    return page;
}

bool tst_CameraSettingWgt::showPage(QWidget *page)
{
    // The fixed place keeps the page clear of the colour swatch in the picker test: it starts at x
    // 60 and is 600 wide, so it ends near 660, while the swatch starts at 700.
    page->move(60, 40);
    page->show();
    // Clicks are sent to screen positions, so they would land on whatever is there if the window
    // were not yet mapped and exposed.
    return desktop::waitForShown(page) && QTest::qWaitForWindowExposed(page, testsupport::kDesktopAnswerMs);
}

void tst_CameraSettingWgt::formatsByPixelCountAndRatesOfTheCurrentSize()
{
    auto page = makePage();
    // The camera list at construction comes from the system's list, with nothing chosen.
    QCOMPARE(itemTexts(page->m_cmbCamera), (QStringList { "Fake Webcam", "Second Cam" }));
    QCOMPARE(page->m_cmbCamera->currentIndex(), -1);

    QList<CameraSettings> formats = formatsOf(m_backend.devices.first());
    formats.append(cameraFormat(800, 600, 20, QVideoFrame::Format_YUYV)); // another pixel format: not listed
    page->setCameraList(
        { CameraInfo(m_backend.devices.at(0).description), CameraInfo(m_backend.devices.at(1).description) }, 0);
    // The current format is given before the supported ones arrive, so that the page can select
    // 640x480 and 30 as it fills the boxes.
    page->setCameraSettings(cameraFormat(640, 480, 30));
    page->OnRecieveSupportedSettings(formats);
    QCOMPARE(page->m_cmbCamera->currentText(), QStringLiteral("Fake Webcam"));
    // The order is by pixel count: 19200, 76800, 307200, 921600. Sorting the texts would put
    // 1280x720 first. A size with several rates still appears once.
    QCOMPARE(itemTexts(page->m_cmbResolution), (QStringList { "160x120", "320x240", "640x480", "1280x720" }));
    QCOMPARE(page->m_cmbResolution->currentText(), QStringLiteral("640x480"));
    QCOMPARE(page->m_cmbResolution->currentData().toSize(), QSize(640, 480));
    QCOMPARE(itemTexts(page->m_cmbFrameRate), (QStringList { "15", "30" }));
    QCOMPARE(page->m_cmbFrameRate->currentData().toInt(), 30);
    // The closed boxes show their choices too.
    QCOMPARE(page->m_cmbCamera->toolTip(), QStringLiteral("Fake Webcam"));
    QCOMPARE(page->m_cmbResolution->toolTip(), QStringLiteral("640x480"));
    QCOMPARE(page->m_cmbFrameRate->toolTip(), QStringLiteral("30"));
}

void tst_CameraSettingWgt::choosingFormats()
{
    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    page->setCameraSettings(cameraFormat(640, 480, 30));
    page->OnRecieveSupportedSettings(formatsOf(m_backend.devices.first()));
    QVERIFY(showPage(page.get()));
    QSignalSpy emitted(page.get(), &QCameraSettingWgt::emitCurSettingsChanged);

    // One choice in one of the two boxes. The format is compared only when the step emits, so the
    // silent steps leave it empty.
    struct Step {
        const char *what;
        bool resolution; // else the frame rate
        QString item;
        bool emits;
        CameraSettings format;
    };
    // The steps build on each other, starting from 640x480 at 30. 1280x720 has no 30, so the rate
    // falls to 10; 320x240 offers 10 and keeps it; after 30 is chosen there, 160x120 keeps 30.
    const Step steps[] = {
        // 1280x720 has only 10 fps: the lowest rate it offers comes with it.
        { "larger size", true, "1280x720", true, cameraFormat(1280, 720, 10) },
        { "same size again", true, "1280x720", false, {} },
        { "size with the current rate", true, "320x240", true, cameraFormat(320, 240, 10) },
        { "another rate", false, "30", true, cameraFormat(320, 240, 30) },
        { "same rate again", false, "30", false, {} },
        { "smallest size", true, "160x120", true, cameraFormat(160, 120, 30) },
    };
    for (const Step &step : steps) {
        QLVSDComboBox *box = step.resolution ? page->m_cmbResolution : page->m_cmbFrameRate;
        // Looked up anew in each step, because choosing a size refills the rate box and moves its
        // indexes. A missing item gives -1.
        const int index = box->findText(step.item);
        QVERIFY2(index >= 0, step.what);
        const int before = emitted.count();
        // Setting the index in code does not send activated(), which Qt keeps for the user's own
        // choices, so the test sends it itself. Choosing the same item again therefore still
        // reaches the page, which has to stay silent.
        box->setCurrentIndex(index);
        emit box->activated(index);
        QVERIFY2(emitted.count() == before + (step.emits ? 1 : 0), step.what);
        if (step.emits) {
            QCOMPARE(emitted.last().at(0).value<CameraSettings>(), step.format);
            QCOMPARE(page->currentSettings(), step.format);
        }
    }
    // The rates follow the chosen size.
    QCOMPARE(itemTexts(page->m_cmbFrameRate), QStringList { "30" });

    // A report of the format the page holds changes nothing, chroma-key edits included.
    page->OnChromaColorChange(QColor(200, 10, 10));
    page->OnRecieveCameraSettings(page->currentSettings());
    QCOMPARE(page->keyColorSetting().keyColor, QColor(200, 10, 10));
    // Another format reloads the chroma key from the settings.
    page->OnRecieveCameraSettings(cameraFormat(640, 480, 15));
    QCOMPARE(page->keyColorSetting().keyColor, settings()->camera.colorChroma);
    QCOMPARE(page->m_cmbResolution->currentText(), QStringLiteral("640x480"));
    QCOMPARE(page->m_cmbFrameRate->currentText(), QStringLiteral("15"));
}

void tst_CameraSettingWgt::rotationAndMirrorInThePreview()
{
    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    QVERIFY(showPage(page.get()));
    QCameraViewWgt *view = page->m_wgtPreview;
    QVERIFY(view && view->isVisible());
    const QImage picture = quarterImage(QSize(320, 240));

    // The expected state after this step and all earlier ones, not the change made by this step
    // alone.
    struct Step {
        const char *what;
        QLVBaseButton *button;
        bool flipH, flipV;
        int angle;
        QColor left, right; // upper quarters of the preview
    };
    // Quarters: red top-left, blue top-right, green bottom-left, white bottom-right. Mirroring
    // comes before turning, so after a quarter turn the mirror has to flip the picture's
    // vertical axis to swap left and right on screen.
    const Step steps[] = {
        { "as it comes", nullptr, false, false, 0, kTopLeft, kTopRight },
        { "mirrored", page->m_btnFlipH, true, false, 0, kTopRight, kTopLeft },
        { "turned once", page->m_btnRotate, true, false, 90, kBottomRight, kTopRight },
        { "mirrored after a turn", page->m_btnFlipH, true, true, 90, kTopRight, kBottomRight },
        { "turned twice", page->m_btnRotate, true, true, 180, kTopLeft, kTopRight },
        { "three times", page->m_btnRotate, true, true, 270, kBottomLeft, kTopLeft },
        { "four times", page->m_btnRotate, true, true, 0, kBottomRight, kBottomLeft },
    };
    // Traced for "turned once": mirroring gives blue, red above white, green. A clockwise quarter
    // turn moves the lower left to the upper left and the upper left to the upper right, so white
    // and blue are expected. With both mirrors on, a half turn cancels them and the picture looks
    // as it came.
    for (const Step &step : steps) {
        if (step.button)
            QVERIFY(desktop::click(desktop::centreOnScreen(step.button)));
        // The click travels through the window system, so the angle is waited for. Once it has
        // arrived, the mirror flags can be compared directly.
        QTRY_COMPARE(page->rotation(), step.angle);
        QCOMPARE(page->flipH(), step.flipH);
        QCOMPARE(page->flipV(), step.flipV);
        // A picture already under way may still carry the old mirror and angle. The same frame is
        // therefore sent again every 30 ms, with the event loop running, until both colours fit or
        // the time is up.
        QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
        QPair<QColor, QColor> seen;
        while (!deadline.hasExpired()) {
            page->OnUpdateFrame(picture);
            QTest::qWait(30);
            seen = upperQuarters(view);
            if (near(seen.first, step.left) && near(seen.second, step.right))
                break;
        }
        // Tests the last colours once more, so that a timeout fails with the step's name and what
        // was really seen.
        QVERIFY2(near(seen.first, step.left) && near(seen.second, step.right),
            qPrintable(QStringLiteral("%1: %2 %3").arg(step.what, seen.first.name(), seen.second.name())));
    }
}

void tst_CameraSettingWgt::tolerancesAndRestoreButtons()
{
    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    page->setCameraSettings(cameraFormat(640, 480, 30));
    QVERIFY(showPage(page.get()));
    QSignalSpy emitted(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    QVERIFY(desktop::click(desktop::centreOnScreen(page->m_chbChromaKey)));
    QTRY_COMPARE(emitted.count(), 1);
    QVERIFY(keyOf(emitted, 0).enabled);
    QVERIFY(page->m_sliderTolerance->isEnabled());

    // Stored: tolerance 5, thickness 10.
    struct Pair {
        // Tolerance and thickness follow the same rules, so one loop checks both; the member
        // pointer picks the value to read from the page's key setting.
        const char *what;
        QLVBaseSlider *slider;
        QLVDoubleSpinBox *spin;
        QLVBaseButton *restore;
        int stored;
        int QKeyColorSetting::*field;
    };
    const Pair pairs[] = {
        { "tolerance", page->m_sliderTolerance, page->m_spinTolerance, page->m_btnRestoreTolerance, 5,
            &QKeyColorSetting::tolerance },
        { "thickness", page->m_sliderThickness, page->m_spinThickness, page->m_btnRestoreThickness, 10,
            &QKeyColorSetting::edgeThickness },
    };
    // Two ways lead back to the stored value: typing it, which hides the restore button by itself,
    // and clicking that button.
    for (const Pair &p : pairs) {
        QVERIFY2(!p.restore->isVisible(), p.what);
        const int before = emitted.count();
        p.slider->setValue(40.7);
        QCOMPARE(p.spin->value(), 40.0); // truncated
        QVERIFY2(p.restore->isVisible(), p.what);
        // Slider and spin box move each other, yet one change emits only once. A second emission
        // would mean the two echo each other.
        QCOMPARE(emitted.count(), before + 1);
        QCOMPARE(page->keyColorSetting().*p.field, 40);
        p.spin->setValue(p.stored);
        QCOMPARE(p.slider->value(), double(p.stored));
        QVERIFY2(!p.restore->isVisible(), p.what); // back at the stored value
        QCOMPARE(emitted.count(), before + 2);
        // Goes away from the stored value again so that the restore button is visible and can take
        // a real click.
        p.spin->setValue(77);
        QVERIFY(desktop::click(desktop::centreOnScreen(p.restore)));
        QTRY_VERIFY2(!p.restore->isVisible(), p.what);
        QCOMPARE(p.slider->value(), double(p.stored));
        QCOMPARE(page->keyColorSetting().*p.field, p.stored);
    }
    // Colour: another colour shows its restore button, which puts the stored colour back.
    page->OnChromaColorChange(QColor(10, 20, 30));
    QVERIFY(page->m_btnRestoreColor->isVisible());
    QCOMPARE(page->m_btnColor->color(), QColor(10, 20, 30));
    // Counted anew, as the colour change above has emitted too. Only the restore should add one.
    const int before = emitted.count();
    page->OnBtnRestoreColor();
    QVERIFY(!page->m_btnRestoreColor->isVisible());
    QCOMPARE(emitted.count(), before + 1);
    QCOMPARE(keyOf(emitted, before).keyColor, QColor(0, 255, 0));
    // The same colour again emits nothing.
    page->OnChromaColorChange(QColor(0, 255, 0));
    QCOMPARE(emitted.count(), before + 1);
    // Key off: its controls are disabled.
    QVERIFY(desktop::click(desktop::centreOnScreen(page->m_chbChromaKey)));
    QTRY_VERIFY(!page->m_sliderTolerance->isEnabled());
    QVERIFY(!keyOf(emitted, emitted.count() - 1).enabled);
}

void tst_CameraSettingWgt::colorPickerOnAWindow()
{
    // Far from the stored green in every channel, so a picked colour cannot be mistaken for the
    // old one within the margin of 3.
    const QColor known(200, 40, 160);
    QWidget swatch;
    swatch.setWindowTitle(QStringLiteral("camera-settings-swatch"));
    swatch.setAutoFillBackground(true);
    QPalette palette = swatch.palette();
    palette.setColor(QPalette::Window, known);
    swatch.setPalette(palette);
    swatch.setGeometry(700, 80, 200, 200);
    swatch.show();
    QVERIFY(desktop::waitForShown(&swatch) && QTest::qWaitForWindowExposed(&swatch, testsupport::kDesktopAnswerMs));

    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    page->setCameraSettings(cameraFormat(640, 480, 30));
    QVERIFY(showPage(page.get()));
    // An exposed window may not have its pixels on screen yet. The picker reads the screen, so the
    // test waits until the swatch's centre really shows the colour.
    QTRY_VERIFY(near(desktop::screenPixel(desktop::centreOnScreen(&swatch)), known));
    QVERIFY(desktop::click(desktop::centreOnScreen(page->m_chbChromaKey)));
    // The picker button works only with the key on, so the click on it has to wait for this.
    QTRY_VERIFY(page->keyColorSetting().enabled);

    // Created after the key is switched on, so that emission 0 is the one made by opening the
    // picker.
    QSignalSpy emitted(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    QVERIFY(desktop::click(desktop::centreOnScreen(page->m_btnColorPicker)));
    QTRY_VERIFY(page->colorPicker()->isPicking());
    // The picker has to be on screen before the next click, otherwise the swatch window would take
    // the click itself.
    QVERIFY(desktop::waitForShown(page->colorPicker()));
    QCOMPARE(emitted.count(), 1);
    QVERIFY(!keyOf(emitted, 0).enabled); // the preview shows the unkeyed picture meanwhile
    QCOMPARE(keyOf(emitted, 0).keyColor, QColor(0, 255, 0));

    QVERIFY(desktop::click(desktop::centreOnScreen(&swatch)));
    // One successful pick emits three times: key off while picking, key on again with the old
    // green, then key on with the picked colour. The restored state comes first, so the new colour
    // is a change of its own.
    QTRY_COMPARE(emitted.count(), 3);
    QVERIFY(!page->colorPicker()->isPicking());
    QVERIFY(keyOf(emitted, 1).enabled);
    QCOMPARE(keyOf(emitted, 1).keyColor, QColor(0, 255, 0));
    QVERIFY(keyOf(emitted, 2).enabled);
    QVERIFY2(near(keyOf(emitted, 2).keyColor, known), qPrintable(keyOf(emitted, 2).keyColor.name()));
    QVERIFY(near(page->m_btnColor->color(), known));
    QVERIFY(page->m_btnRestoreColor->isVisible());
}

void tst_CameraSettingWgt::colorPickerWithTheKeyOff()
{
    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    page->setCameraSettings(cameraFormat(640, 480, 30));
    QVERIFY(showPage(page.get()));
    QVERIFY(!page->keyColorSetting().enabled);
    // With the key off the picker button is disabled; the picker is opened as the button would
    // open it and left with Escape.
    QSignalSpy emitted(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    // This signal comes at the end of a pick as well as at its start, so one cancelled pick counts
    // 2.
    QSignalSpy picking(page->colorPicker(), &QLVColorPickerTool::emitStartPick);
    page->OnBtnColorPicker();
    QTRY_VERIFY(page->colorPicker()->isPicking());
    QVERIFY(desktop::waitForShown(page->colorPicker()));
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(!page->colorPicker()->isPicking());
    QCOMPARE(picking.count(), 2);
    // With the key already off there is nothing to switch off for the pick or to switch back after
    // it, and Escape brings no colour.
    QCOMPARE(emitted.count(), 0);
}

// Fills the page completely first, so that losing the cameras has lists, a format, a picture and a
// rotation to clear.
void tst_CameraSettingWgt::withoutCameras()
{
    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    page->setCameraSettings(cameraFormat(640, 480, 30));
    page->OnRecieveSupportedSettings(formatsOf(m_backend.devices.first()));
    QVERIFY(showPage(page.get()));
    page->OnUpdateFrame(quarterImage(QSize(320, 240)));
    QTRY_VERIFY(page->m_wgtPreview->hasFrame());
    QVERIFY(desktop::click(desktop::centreOnScreen(page->m_btnRotate)));
    QTRY_COMPARE(page->rotation(), 90);

    QSignalSpy quit(page.get(), &QCameraSettingWgt::emitQuitPropertySetting);
    // An empty list with index -1 is how the page learns that the last camera is gone. It puts in
    // a "No Camera" item, so the box is not empty afterwards.
    page->OnUpdateCameraList({}, -1);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(itemTexts(page->m_cmbCamera), QStringList { "No Camera" });
    QCOMPARE(page->m_cmbResolution->count(), 0);
    QCOMPARE(page->m_cmbFrameRate->count(), 0);
    QCOMPARE(page->currentSettings(), CameraSettings());
    const QWidget *controls[] = { page->m_cmbCamera, page->m_cmbResolution, page->m_cmbFrameRate, page->m_cmbShape,
        page->m_btnFlipH, page->m_btnRotate, page->m_btnProperty, page->resetButton(), page->m_chbChromaKey,
        page->m_chbAutoChroma, page->m_btnColor, page->m_btnColorPicker, page->m_sliderTolerance, page->m_spinTolerance,
        page->m_sliderThickness, page->m_spinThickness, page->m_labCamera, page->m_labColor };
    for (const QWidget *w : controls)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The preview shows the notice.
    QTRY_VERIFY(!page->m_wgtPreview->hasFrame());

    // Reset works on the "No Camera" item: mirror and rotation back, one default record.
    QSignalSpy emitted(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    QSignalSpy cameraChosen(page.get(), &QCameraSettingWgt::emitCurCameraChanged);
    // The placeholder counts as an item, so reset goes ahead here, unlike in the test with an
    // empty box. It asks for no camera change, as there is none to choose.
    page->ResetDefault();
    QCOMPARE(page->rotation(), 0);
    QVERIFY(!page->flipH());
    QVERIFY(!page->flipV());
    QCOMPARE(emitted.count(), 1);
    QVERIFY(keyOf(emitted, 0) == QKeyColorSetting());
    QCOMPARE(cameraChosen.count(), 0);

    // OK stores a null camera.
    settings()->camera.cameraInfo = CameraInfo(m_backend.devices.at(0).description);
    page->apply();
    QVERIFY(settings()->camera.cameraInfo.isNull());
    QCOMPARE(settings()->camera.nAngle, 0);

    // Cameras come back: the page opens the camera and enables itself again.
    QSignalSpy open(page.get(), &QCameraSettingWgt::emitOpenCamera);
    // The same slot handles the return: a list with a chosen index emits the open signal with
    // true, without the user choosing anything.
    page->OnUpdateCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    QCOMPARE(open.count(), 1);
    QVERIFY(open.first().at(0).toBool());
    QVERIFY(page->m_cmbCamera->isEnabled());
    QCOMPARE(page->m_cmbCamera->currentText(), QStringLiteral("Fake Webcam"));
}

void tst_CameraSettingWgt::resetWithoutAnyItemDoesNothing()
{
    // Has to precede makePage(). With no system cameras at construction the box stays empty,
    // without the "No Camera" item that a later empty list brings.
    m_backend.devices.clear();
    auto page = makePage();
    QCOMPARE(page->m_cmbCamera->count(), 0);
    // Leaves a mark that reset would remove. The angle still being 90 afterwards shows that reset
    // did nothing at all.
    page->OnBtnRotate();
    QSignalSpy emitted(page.get(), &QCameraSettingWgt::emitKeyColorSettingChanged);
    page->ResetDefault();
    QCOMPARE(page->rotation(), 90);
    QCOMPARE(emitted.count(), 0);
}

void tst_CameraSettingWgt::cancelAndResetReachTheDevice()
{
    // Declared before the page so that it is destroyed after it.
    QLVCamera camera(CameraInfo(m_backend.devices.first().description));
    auto page = makePage(&camera);
    page->setCameraList(
        { CameraInfo(m_backend.devices.at(0).description), CameraInfo(m_backend.devices.at(1).description) }, 0);
    // Changes made elsewhere (the property dialog) while the page is open...
    QVERIFY(camera.setVideoProcAmpProperty(QLVCamera::VideoProcAmp_Brightness, 200, false));
    QVERIFY(camera.setCameraControlProperty(QLVCamera::CameraControl_Focus, 0, true));
    // Drops the writes of the two changes above, so that the list holds only what cancel writes.
    m_backend.writes.clear();
    // ...are put back by the page's cancel, and nothing the device lacks is written.
    page->cancel();
    QCOMPARE(m_backend.value(0, V4L2_CID_BRIGHTNESS), 100);
    QCOMPARE(m_backend.value(0, V4L2_CID_FOCUS_AUTO), 0);
    QCOMPARE(m_backend.value(0, V4L2_CID_FOCUS_ABSOLUTE), 30);
    QVERIFY(m_backend.writesOf(V4L2_CID_GAIN).isEmpty());
    // Exactly one write of 100: the value is not passed through the default of 128 first.
    QVERIFY(m_backend.writesOf(V4L2_CID_BRIGHTNESS) == QList<qint32> { 100 });

    // Reset puts the device's defaults, the shape and the mirror back; the default camera is
    // the one already chosen, so no camera change is asked for.
    page->m_cmbShape->setCurrentIndex(1);
    QSignalSpy cameraChosen(page.get(), &QCameraSettingWgt::emitCurCameraChanged);
    page->ResetDefault();
    QCOMPARE(page->m_cmbShape->currentIndex(), 0);
    // 128 is the device's default, against the 100 that cancel restored, so the two ways back can
    // be told apart.
    QCOMPARE(m_backend.value(0, V4L2_CID_BRIGHTNESS), 128);
    QCOMPARE(cameraChosen.count(), 0);
    // With the other camera as the system default, reset chooses it.
    m_backend.defaultIndex = 1;
    // The system's default camera is asked for at each reset, so the changed index takes effect on
    // the same page.
    page->ResetDefault();
    QCOMPARE(cameraChosen.count(), 1);
    QCOMPARE(cameraChosen.first().at(0).toInt(), 1);
}

void tst_CameraSettingWgt::galleryWebcamPage()
{
    SKIP_UNLESS_NAMED();
    const QString folder = desktop::artifactFolder("webcam");
    auto page = makePage();
    page->setCameraList({ CameraInfo(m_backend.devices.at(0).description) }, 0);
    page->setCameraSettings(cameraFormat(640, 480, 30));
    page->OnRecieveSupportedSettings(formatsOf(m_backend.devices.first()));
    page->retranslateUi();
    QVERIFY(showPage(page.get()));
    page->m_chbChromaKey->click();
    page->OnChromaColorChange(QColor(30, 200, 60));
    QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
    // The picture arrives some time after it is pushed, so frames are sent until the first one is
    // there or the time is up.
    while (!page->m_wgtPreview->hasFrame() && !deadline.hasExpired()) {
        page->OnUpdateFrame(quarterImage(QSize(640, 480)));
        QTest::qWait(30);
    }
    // grab() draws the widget itself and not the screen, so other windows do not show in the
    // picture.
    QVERIFY(page->grab().save(folder + "/webcam-settings-page.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

// Supplies main() with a QApplication. The test class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_MAIN(tst_CameraSettingWgt)
#include "tst_CameraSettingWgt.moc"
