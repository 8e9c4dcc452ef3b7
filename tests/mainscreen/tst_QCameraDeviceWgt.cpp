// The webcam panel over a camera back-end of the test's own: the camera list as cameras come and
// go, the resolution list from the formats the open camera reports, and the frame-rate choice.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "record/base/CameraBackend.h"
#include "record/base/QLVCameraManager.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/style/QLVBaseButton.h"

namespace {

// Stands in for the camera system: each test fills in the list and the default before building its
// panel. No session is ever opened, so the formats a running camera would report are handed to the
// panel's slots by the tests themselves.
class ListBackend : public CameraBackend {
public:
    QList<CameraDescription> cameras;
    // Set apart from the list and not checked against it, so a test that relies on the default has
    // to fill in both.
    CameraDescription defaultOne;
    QList<CameraDescription> availableCameras() override { return cameras; }
    CameraDescription defaultCamera() override { return defaultOne; }
    std::unique_ptr<CameraSession> open(const CameraDescription &) override { return nullptr; }
};

// The pixel format defaults to 1, so the formats of a test agree in it unless a row says
// otherwise.
CameraSettings format(int width, int height, int rate, int pixelFormat = 1)
{
    CameraSettings settings;
    settings.setResolution(width, height);
    settings.frameRate = rate;
    settings.pixelFormat = pixelFormat;
    return settings;
}

// Reads the texts in display order, so one comparison covers the content, the order and the number
// of entries.
QStringList entries(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Device name first, then description. The two cameras differ in both, which lets the selection
// test mix a name from one with a description from the other.
const CameraDescription kFront { "/dev/video0", "Front Camera" };
const CameraDescription kUsb { "/dev/video2", "USB Camera" };

} // namespace

// Tests the panel through its slots and signals: a test calls the slots the way the camera side or
// the settings page would, then checks the combo boxes, the emitted signals and the stored
// settings. The back-end and the settings object are shared by all tests, so init() resets them in
// part and cleanup() releases the camera manager.
class tst_QCameraDeviceWgt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noCameraDisablesTheControls();
    void resolutionsAreSortedByArea_data();
    void resolutionsAreSortedByArea();
    void frameRateIsKeptWhenOffered();
    void camerasComingAndGoing();
    void theSwitchOnlyWorksInOverlayModes();
    void galleryWebcamPanel();
    void settingsPageSwitchesTheCamera();
    void selectCameraNeedsBothNamesToMatch_data();
    void selectCameraNeedsBothNamesToMatch();

private:
    // The same object CSettingHolder is given, so tests can read here what the panel has stored.
    QProjectSetting *m_settings = nullptr;
    // Handed over by address in initTestCase(), so it has to outlive every use of the back-end; as
    // a member it lasts for the whole run.
    ListBackend m_backend;
};

void tst_QCameraDeviceWgt::initTestCase()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    m_settings = new QProjectSetting;
    m_settings->setDefaults();
    CSettingHolder::instance()->setProjectSetting(m_settings);
    setCameraProbeEnabled(false);
    setCameraBackend(&m_backend);
}

// Runs before each test and each data row. It undoes what others leave behind, such as the camera
// switch flipped by theSwitchOnlyWorksInOverlayModes. The stored camera and format are not reset,
// so a test has to set them before relying on them.
void tst_QCameraDeviceWgt::init()
{
    m_backend.cameras.clear();
    m_backend.defaultOne = CameraDescription();
    m_settings->camera.bCameraOn = true;
    m_settings->camera.strInitDeviceID.clear();
}

// Runs after each test or row, when the test's local panel is already destroyed and the back-end
// is still alive.
void tst_QCameraDeviceWgt::cleanup()
{
    releaseCameraManager();
}

void tst_QCameraDeviceWgt::noCameraDisablesTheControls()
{
    QCameraDeviceWgt panel;
    QVERIFY(!panel.loadCameraList());
    // The list is never blank: the placeholder takes one entry, so the combo's count doesn't tell
    // whether there is a camera. hasCameras() does.
    QCOMPARE(entries(panel.cameraCombo()), QStringList { "No Camera" });
    QSignalSpy devices(&panel, &QCameraDeviceWgt::emitCameraDevicesChanged);
    // An empty list arriving while there is already no camera is still announced, once and with
    // false, and doesn't add a second placeholder.
    panel.OnCameraListChanged({});
    QCOMPARE(devices.count(), 1);
    QCOMPARE(devices.at(0).at(0).toBool(), false);
    QCOMPARE(entries(panel.cameraCombo()), QStringList { "No Camera" });
    QVERIFY(!panel.cameraCombo()->isEnabled());
    QVERIFY(!panel.resolutionCombo()->isEnabled());
    QVERIFY(!panel.hasCameras());
}

void tst_QCameraDeviceWgt::resolutionsAreSortedByArea_data()
{
    QTest::addColumn<int>("currentFormat");
    QTest::addColumn<QList<CameraSettings>>("offered");
    QTest::addColumn<QStringList>("listed");
    // The areas are 76800, 307200 and 921600. 1280x720 comes at two rates but makes one entry, as
    // rates are not part of the list.
    QTest::newRow("repeats once, by area") << 1
                                           << QList<CameraSettings> { format(640, 480, 30), format(1280, 720, 30),
                                                  format(320, 240, 30), format(1280, 720, 15) }
                                           << QStringList { "320x240", "640x480", "1280x720" };
    // Both areas are 921600, so only a stable order gives this result. 640x480 is not offered
    // here, so the expected selection is -1, which indexOf() and currentIndex() both use for none.
    QTest::newRow("equal areas keep the camera's order")
        << 1 << QList<CameraSettings> { format(1280, 720, 30), format(960, 960, 30) }
        << QStringList { "1280x720", "960x960" };
    // The larger size exists only in format 2 while the camera runs in format 1, so it is left
    // out.
    QTest::newRow("only the current pixel format")
        << 1 << QList<CameraSettings> { format(1920, 1080, 30, 2), format(640, 480, 30, 1) }
        << QStringList { "640x480" };
    // The same offer as in the row above, but a current format of 0 switches the filter off and
    // both sizes appear, sorted.
    QTest::newRow("pixel format 0 takes every format")
        << 0 << QList<CameraSettings> { format(1920, 1080, 30, 2), format(640, 480, 30, 1) }
        << QStringList { "640x480", "1920x1080" };
}

void tst_QCameraDeviceWgt::resolutionsAreSortedByArea()
{
    QFETCH(int, currentFormat);
    QFETCH(QList<CameraSettings>, offered);
    QFETCH(QStringList, listed);
    QCameraDeviceWgt panel;
    // The current settings go in first, because their pixel format decides which of the offered
    // sizes are listed.
    panel.OnRecieveCameraSettings(format(640, 480, 30, currentFormat));
    panel.OnRecieveSupportedSettings(offered);
    QCOMPARE(entries(panel.resolutionCombo()), listed);
    // The current size is selected; a list without it has no selection.
    QCOMPARE(panel.resolutionCombo()->currentIndex(), listed.indexOf("640x480"));
    // The reported format is stored as it came, even in the row where its size is not in the list.
    QCOMPARE(m_settings->camera.curFormat, format(640, 480, 30, currentFormat));
}

void tst_QCameraDeviceWgt::frameRateIsKeptWhenOffered()
{
    // Moves from 640x480 at 30 to 1280x720, first when that size has only 15 and 10, then when it
    // has 30 as well. The first pass ends at 15, the nearest to the old rate; the second keeps 30.
    for (const bool offers30 : { false, true }) {
        QCameraDeviceWgt panel;
        QList<CameraSettings> offered { format(640, 480, 30), format(1280, 720, 15), format(1280, 720, 10) };
        // Added at the end, so 30 can't be picked merely for being the first rate of that size.
        if (offers30)
            offered << format(1280, 720, 30);
        panel.OnRecieveCameraSettings(format(640, 480, 30));
        panel.OnRecieveSupportedSettings(offered);
        // Created after the two calls above, so the count covers only what choosing a resolution
        // emits.
        QSignalSpy changed(&panel, &QCameraDeviceWgt::emitSettingsChanged);
        // Looked up by text, since sorting by area decides the index, not the order of the offer.
        const int index = entries(panel.resolutionCombo()).indexOf("1280x720");
        panel.OnActivateResolution(index);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(panel.currentCameraSettings(), format(1280, 720, offers30 ? 30 : 15));
        QCOMPARE(m_settings->camera.curFormat, panel.currentCameraSettings());
        panel.OnActivateResolution(index); // the same entry again: nothing
        QCOMPARE(changed.count(), 1);
    }
}

void tst_QCameraDeviceWgt::camerasComingAndGoing()
{
    m_backend.cameras = { kFront };
    m_backend.defaultOne = kFront;
    QCameraDeviceWgt panel;
    // Both spies are in place before the list is loaded, because loading already emits
    // emitSetCamera for the default camera.
    QSignalSpy setCamera(&panel, &QCameraDeviceWgt::emitSetCamera);
    QSignalSpy devices(&panel, &QCameraDeviceWgt::emitCameraDevicesChanged);
    QVERIFY(panel.loadCameraList());
    QCOMPARE(setCamera.count(), 1);
    QCOMPARE(panel.currentCamera().deviceName(), kFront.deviceName);

    // A second camera: the chosen one stays, nothing is opened anew.
    panel.OnCameraListChanged({ CameraInfo(kFront), CameraInfo(kUsb) });
    // Still the one signal from loading. The later counts build on it: 2 after the user's choice,
    // 3 after the fallback.
    QCOMPARE(setCamera.count(), 1);
    QCOMPARE(entries(panel.cameraCombo()), (QStringList { "Front Camera", "USB Camera" }));
    QCOMPARE(panel.cameraCombo()->currentIndex(), 0);
    QCOMPARE(devices.last().at(0).toBool(), true);

    // The user takes the USB camera, then unplugs it: the default comes back, switched on.
    panel.OnActivateCamera(1);
    QCOMPARE(setCamera.count(), 2);
    QCOMPARE(m_settings->camera.cameraInfo.deviceName(), kUsb.deviceName);
    // A list without the chosen camera makes the panel fall back to the back-end's default. The
    // signal carries that camera and true for switched on, and the combo box and the stored camera
    // have to follow it.
    panel.OnCameraListChanged({ CameraInfo(kFront) });
    QCOMPARE(setCamera.count(), 3);
    QCOMPARE(setCamera.last().at(0).value<CameraInfo>().deviceName(), kFront.deviceName);
    QCOMPARE(setCamera.last().at(1).toBool(), true);
    QCOMPARE(panel.cameraCombo()->currentIndex(), 0);
    QCOMPARE(m_settings->camera.cameraInfo.deviceName(), kFront.deviceName);
}

void tst_QCameraDeviceWgt::settingsPageSwitchesTheCamera()
{
    m_backend.cameras = { kFront, kUsb };
    m_backend.defaultOne = kFront;
    QCameraDeviceWgt panel;
    QVERIFY(panel.loadCameraList());
    // Attached after loading, so the signal for the default camera is not counted and the tests
    // below start from 0.
    QSignalSpy setCamera(&panel, &QCameraDeviceWgt::emitSetCamera);
    // The camera already shown, a negative index and one past the list change nothing.
    for (int ignored : { 0, -1, 2 })
        panel.OnSettingDlgCameraChanged(ignored);
    // The overload taking a camera looks it up in the list; one that isn't there is ignored like a
    // bad index.
    panel.OnSettingDlgCameraChanged(CameraInfo(CameraDescription { "/dev/video9", "Gone" }));
    QCOMPARE(setCamera.count(), 0);

    panel.OnSettingDlgCameraChanged(CameraInfo(kUsb));
    QCOMPARE(setCamera.count(), 1);
    QCOMPARE(setCamera.at(0).at(0).value<CameraInfo>().deviceName(), kUsb.deviceName);
    QCOMPARE(setCamera.at(0).at(1).toBool(), true);
    QCOMPARE(panel.cameraCombo()->currentIndex(), 1);
    // Index 1 is the USB camera just chosen through the other overload, so both share one idea of
    // the current camera and nothing is emitted.
    panel.OnSettingDlgCameraChanged(1);
    QCOMPARE(setCamera.count(), 1);
}

void tst_QCameraDeviceWgt::selectCameraNeedsBothNamesToMatch_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("selected");
    QTest::newRow("both match") << kUsb.deviceName << kUsb.description << true;
    // An empty string is no wildcard: this row and the next each leave out one name, and the other
    // alone is not enough.
    QTest::newRow("empty device name") << QString() << kUsb.description << false;
    QTest::newRow("empty description") << kUsb.deviceName << QString() << false;
    // Both names exist in the list but belong to different cameras, so they have to match on the
    // same entry.
    QTest::newRow("another description") << kUsb.deviceName << kFront.description << false;
    QTest::newRow("unknown device") << "/dev/video7" << kUsb.description << false;
}

void tst_QCameraDeviceWgt::selectCameraNeedsBothNamesToMatch()
{
    QFETCH(QString, deviceName);
    QFETCH(QString, description);
    QFETCH(bool, selected);
    m_backend.cameras = { kFront, kUsb };
    m_backend.defaultOne = kFront;
    QCameraDeviceWgt panel;
    QVERIFY(panel.loadCameraList());
    // Loading has selected the front camera at index 0, so a refused call must leave index 0 and
    // that camera in place, while a match moves both to the USB camera.
    QCOMPARE(panel.selectCamera(deviceName, description), selected);
    QCOMPARE(panel.cameraCombo()->currentIndex(), selected ? 1 : 0);
    QCOMPARE(panel.currentCamera().deviceName(), selected ? kUsb.deviceName : kFront.deviceName);
}

void tst_QCameraDeviceWgt::theSwitchOnlyWorksInOverlayModes()
{
    m_backend.cameras = { kFront };
    QCameraDeviceWgt panel;
    panel.loadCameraList();
    panel.OnCameraListChanged({ CameraInfo(kFront) });
    // init() has set this to true, so the click that counts turns the camera off.
    const bool before = m_settings->camera.bCameraOn;
    panel.setOverlayMode(false); // audio or window mode
    QSignalSpy on(&panel, &QCameraDeviceWgt::emitVideoCameraOn);
    // With overlay mode off, a click neither changes the stored switch nor emits the signal.
    panel.cameraButton()->click();
    QCOMPARE(m_settings->camera.bCameraOn, before);
    QCOMPARE(on.count(), 0);
    panel.setOverlayMode(true);
    panel.cameraButton()->click();
    // The same click now flips the setting once and emits once, and the panel's own state agrees
    // with the setting.
    QCOMPARE(m_settings->camera.bCameraOn, !before);
    QCOMPARE(on.count(), 1);
    QCOMPARE(panel.isCameraOn(), !before);
}

// Makes a picture for a person to look at; the only thing checked is that the file could be saved.
void tst_QCameraDeviceWgt::galleryWebcamPanel()
{
    SKIP_UNLESS_NAMED();
    m_backend.cameras = { kFront, kUsb };
    m_backend.defaultOne = kFront;
    QCameraDeviceWgt panel;
    panel.resize(160, 141);
    panel.loadCameraList();
    panel.setCameraOn(true);
    // Same order as in the tests above, here with 1280x720 as the current size, so the picture
    // shows the second resolution selected.
    panel.OnRecieveCameraSettings(format(1280, 720, 30));
    panel.OnRecieveSupportedSettings({ format(640, 480, 30), format(1280, 720, 30) });
    panel.show();
    const QString folder = desktop::artifactFolder("mainscreen");
    QVERIFY(panel.grab().save(folder + "/webcam-panel.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

// Supplies main(). The class is declared in a source file, so the moc output has to be included
// below it for the slots to be found and run.
QTEST_MAIN(tst_QCameraDeviceWgt)
#include "tst_QCameraDeviceWgt.moc"
