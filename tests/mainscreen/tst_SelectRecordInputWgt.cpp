// The audio panel: its meters' smoothing, its microphone list from a device object, and, over a
// private PulseAudio daemon, what the user does with the list and the sliders as pactl sees it.
#include "common/BusyLoops.h"
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "platform/AudioDeviceEnumerator.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVComboBox.h"

#include <QScopeGuard>

using testsupport::PrivatePulseServer;

namespace {

// A device object with fixed devices; an input is (name, volume, mute).
class FakeDevices : public AudioDeviceEnumerator {
public:
    // Stays an aggregate so that tests can write an input as { "Mic", 30, 1 }; the volume is in
    // percent, and a mute other than 0 means muted.
    struct Input {
        QString name;
        int volume = 50, mute = 0;
    };
    struct Device {
        QString name;
        QList<Input> inputs;
    };
    // Public, so a test can prepare the devices before the panel takes the object and read back
    // afterwards what the panel wrote.
    QList<Device> devices;
    // Indexes into devices and into that device's inputs. A negative defaultDevice stands for
    // having no default recorder.
    int defaultDevice = -1, defaultInput = -1;
    int sinkVolume = 80, sinkMute = 0;

    int deviceCount() const override { return devices.size(); }
    // QList::value() answers an index out of range with a default-constructed element, so the
    // reading methods give 0 inputs or an empty name there.
    int inputCount(int d) const override { return devices.value(d).inputs.size(); }
    QString deviceName(int d) const override { return devices.value(d).name; }
    QString inputName(int d, int i) const override { return devices.value(d).inputs.value(i).name; }
    // Both outputs are set to 0 and the last operand of the comma expression, 0, is returned: the
    // system sound is found even when devices is empty.
    int getSystemSoundDevice(int *d, int *i) const override { return *d = 0, *i = 0, 0; }
    int getDefaultRecorder(int *d, int *i) const override
    {
        // On failure the two outputs are left as the caller had them.
        if (defaultDevice < 0)
            return -1;
        *d = defaultDevice, *i = defaultInput;
        return 0;
    }
    int setDefaultRecorder(int d, int i) override { return defaultDevice = d, defaultInput = i, 0; }
    int getSystemVolume(int, int) const override { return sinkVolume; }
    // The fallback element makes a missing input report -1; a plain default-constructed Input
    // would report its initial 50 and look real.
    int getMicVolume(int d, int i) const override { return devices.value(d).inputs.value(i, { {}, -1, 0 }).volume; }
    int getSystemMute(int, int) const override { return sinkMute; }
    int getMicMute(int d, int i) const override { return devices.value(d).inputs.value(i).mute; }
    int setSystemVolume(int, int, int v) override { return sinkVolume = v, 0; }
    // Unlike value() in the getters, operator[] needs indexes that exist: a write to a missing
    // device or input is an error in the test.
    int setMicVolume(int d, int i, int v) override { return devices[d].inputs[i].volume = v, 0; }
    int setSystemMute(int, int, int m) override { return sinkMute = m, 0; }
    int setMicMute(int d, int i, int m) override { return devices[d].inputs[i].mute = m, 0; }
    // No change is ever reported, so a test that alters the fields has to ask the panel for a
    // refresh itself.
    int isDeviceListChanged() const override { return 0; }
    void acknowledgeDeviceListChange() override { }
};

// The row texts in list order, a placeholder row such as "No Mic Device" included.
QStringList entries(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before each test.
// They share one settings object and one daemon, so modules, mutes and volumes changed in one test
// are still there in the next unless they are put back.
class tst_SelectRecordInputWgt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void levelsAreSmoothed();
    void unnamedDevicesAndInputsGetPlaceholderNames();
    void withoutAServerThePanelWorksWithoutDeviceControl();
    void listFollowsTheServer();
    void slidersWriteAndShowTheServersVolumes();
    void devicesComingAndGoingReachTheList();
    void aStoppedServerNeverBlocksTheWindow();
    void withoutAMicrophoneTheBoxSaysSoThroughChanges();
    void galleryAudioPanel();

private:
    QProjectSetting *m_settings = nullptr;
    PrivatePulseServer m_server;
    // The result of starting the daemon. When it is false, the tests that need the server skip and
    // those with a fake or no server still run.
    bool m_serverUp = false;
};

void tst_SelectRecordInputWgt::initTestCase()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    m_settings = new QProjectSetting;
    m_settings->setDefaults();
    CSettingHolder::instance()->setProjectSetting(m_settings);
    m_serverUp = m_server.start();
}

void tst_SelectRecordInputWgt::init()
{
    m_settings->record.bSystemAudio = true;
    m_settings->record.bMicAudio = true;
    // An earlier test may have made another source the default; the list tests count on this one
    // being chosen when their panel is built.
    if (m_serverUp)
        m_server.pactl({ "set-default-source", "microphone" });
}

void tst_SelectRecordInputWgt::levelsAreSmoothed()
{
    // 3200 / 32 = 100: each step moves an eighth of the way, (7 x previous + 100) / 8.
    int level = 0;
    // Integer division drops the rest at each step: 100 / 8 = 12, (84 + 100) / 8 = 23, (161 + 100)
    // / 8 = 32, (224 + 100) / 8 = 40.
    QList<int> levels;
    for (int i = 0; i < 4; ++i)
        levels << (level = SelectRecordInputWgt::nextSystemLevel(level, 3200));
    QCOMPARE(levels, (QList<int> { 12, 23, 32, 40 }));
    QCOMPARE(SelectRecordInputWgt::nextSystemLevel(0, 40), 1); // 40 / 32 = 1, raised from 0
    QCOMPARE(SelectRecordInputWgt::nextMicLevel(0, 64), 0); // 64 / 64 = 1, not raised
    // A negative scaled level drops the meter to 0 at once; averaging would have given (350 - 2) /
    // 8 = 43.
    QCOMPARE(SelectRecordInputWgt::nextSystemLevel(50, -64), 0); // x = -2
    // An arithmetic shift instead of the division would give -1 here and drop the meter to 0.
    QCOMPARE(SelectRecordInputWgt::nextSystemLevel(50, -5), 43); // x = 0: -5 / 32 truncates toward zero
    // 500 is cut to 100 before averaging, and 100 / 8 = 12; without the cap the step would reach
    // 62.
    QCOMPARE(SelectRecordInputWgt::nextMicLevel(0, 64 * 500), 12); // capped at 100

    // Through the slots: only a visible panel moves its meters.
    SelectRecordInputWgt panel(nullptr, nullptr);
    panel.systemAudioVolume(3200);
    QCOMPARE(panel.systemLevel(), 0);
    panel.show();
    panel.systemAudioVolume(3200);
    // Two visible steps give 12 and then 23. Had the call before show() counted, this would be the
    // third step, at 32.
    panel.systemAudioVolume(3200);
    panel.MicrophoneAudioVolume(64);
    QCOMPARE(panel.systemLevel(), 23);
    QCOMPARE(panel.micLevel(), 0);
}

void tst_SelectRecordInputWgt::unnamedDevicesAndInputsGetPlaceholderNames()
{
    auto fake = std::make_unique<FakeDevices>();
    fake->devices = { { "", { { "", 40, 0 }, { "Line In", 70, 0 } } }, { "USB", { { "Mic", 30, 1 } } } };
    fake->defaultDevice = 1;
    fake->defaultInput = 0;
    // The panel takes ownership below, so this plain pointer is the test's only way to the fake
    // and is valid only while the panel lives.
    FakeDevices *devices = fake.get();
    SelectRecordInputWgt panel(nullptr, std::move(fake));
    const QComboBox *combo = panel.micCombo();
    QCOMPARE(
        entries(combo), (QStringList { "Noname Recorder (Noname Device)", "Line In (Noname Device)", "Mic (USB)" }));
    // The values fit device x 65536 + input: the second input of device 0 is 1, and the first
    // input of device 1 is 65536.
    QCOMPARE(combo->itemData(0).toInt(), 0);
    QCOMPARE(combo->itemData(1).toInt(), 1);
    QCOMPARE(combo->itemData(2).toInt(), 65536);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(panel.micSlider()->value(), 0.0); // the default input is muted
    QVERIFY(m_settings->record.bMicAudioUsable);
    QVERIFY(m_settings->bMicrophoneAvailable);

    // A muted system device at 80 shows 0, and its volume for recording is 0.
    devices->sinkMute = 1;
    // The fake changed silently; this call makes the panel read the volume and mute again.
    panel.refreshRecordVolume();
    QCOMPARE(panel.systemSlider()->value(), 0.0);
    QCOMPARE(panel.systemVolumePercent(), 0.0);

    // The slider at 0.456 unmutes the chosen input, then sets 46.
    QSignalSpy changed(&panel, &SelectRecordInputWgt::emitMicDeviceChange);
    // 1 is both the row and the item data of "Line In", that is device 0, input 1.
    panel.MicDeviceChange(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(devices->defaultDevice, 0);
    QCOMPARE(devices->defaultInput, 1);
    // The signal carries a fraction of 1, the device takes whole percent: 45.6 is rounded to 46,
    // where truncation would give 45.
    emit panel.micSlider()->sendProgressValue(0.456);
    QCOMPARE(devices->devices[0].inputs[1].volume, 46);
}

void tst_SelectRecordInputWgt::withoutAServerThePanelWorksWithoutDeviceControl()
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    QTemporaryDir dir;
    // A socket path inside a new, empty folder: nothing listens there, so the connection has to
    // fail.
    qputenv("PULSE_SERVER", "unix:" + dir.filePath("none").toUtf8());
    QElapsedTimer clock;
    clock.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    SelectRecordInputWgt panel;
    const qint64 spent = clock.elapsed();
    // What a busy machine alone held the GUI thread: waiting for a processor while ready to run.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    // Put back before the first check, because a failing check returns at once and would leave the
    // later tests with the dead address.
    qputenv("PULSE_SERVER", saved);
    // The time spent waiting for a processor is added to the limit: with 400 ms of such waiting, a
    // build of 1800 ms still passes, as the limit is then 1900.
    QVERIFY2(spent < 1500 + heldBack,
        qPrintable(QString("built in %1 ms, %2 ms of them waiting for a processor").arg(spent).arg(heldBack)));
    QCOMPARE(entries(panel.micCombo()), QStringList { "No Mic Device" });
    // With no server to ask, the volume counts as full rather than as silence.
    QCOMPARE(panel.systemVolumePercent(), 100.0);
    QVERIFY(!m_settings->record.bMicAudioUsable);
    panel.RefreshRecDevTimer(); // does nothing, crashes nothing
}

void tst_SelectRecordInputWgt::listFollowsTheServer()
{
    if (!m_serverUp)
        QSKIP("needs pulseaudio");
    SelectRecordInputWgt panel;
    QCOMPARE(m_server.inputSources(), QStringList { "microphone" });
    // The description given to the source serves as both the input's and the device's name, hence
    // the same word twice.
    QCOMPARE(entries(panel.micCombo()), QStringList { "Microphone (Microphone)" });
    QCOMPARE(panel.micCombo()->currentIndex(), 0);
}

void tst_SelectRecordInputWgt::slidersWriteAndShowTheServersVolumes()
{
    if (!m_serverUp)
        QSKIP("needs pulseaudio");
    // Muted first, so that the unmuting done by the slider's write can be seen on the server.
    m_server.pactl({ "set-source-mute", "microphone", "1" });
    SelectRecordInputWgt panel;
    emit panel.micSlider()->sendProgressValue(0.456);
    // The server is asked repeatedly, since the write may arrive after the emit has returned. The
    // blanks around 46% keep a value such as 146% from matching.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server.pactl({ "get-source-volume", "microphone" }).contains(" 46% "), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server.pactl({ "get-source-mute", "microphone" }), QString("Mute: no"), testsupport::kDesktopAnswerMs);

    m_server.pactl({ "set-sink-volume", "speaker", "80%" });
    m_server.pactl({ "set-sink-mute", "speaker", "1" });
    // No refresh is called here: the panel has to learn of the server's change by itself. Muting
    // shows 0 but keeps the 80, which returns with the unmute below.
    QTRY_COMPARE_WITH_TIMEOUT(panel.systemVolumePercent(), 0.0, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(panel.systemSlider()->value(), 0.0, testsupport::kDesktopAnswerMs);
    m_server.pactl({ "set-sink-mute", "speaker", "0" });
    QTRY_COMPARE_WITH_TIMEOUT(panel.systemVolumePercent(), 80.0, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        panel.systemSlider()->value(), 80.0, testsupport::kDesktopAnswerMs); // the slider holds percent
}

void tst_SelectRecordInputWgt::devicesComingAndGoingReachTheList()
{
    if (!m_serverUp)
        QSKIP("needs pulseaudio");
    SelectRecordInputWgt panel;
    QSignalSpy changed(&panel, &SelectRecordInputWgt::emitMicDeviceChange);
    int code = -1;
    // pactl prints the index of the loaded module, which is kept for unloading exactly this one
    // later.
    const QString sink = m_server.pactl({ "load-module", "module-null-sink", "sink_name=usb" }, &code);
    QCOMPARE(code, 0);
    // The sink has to be loaded first: its monitor, usb.monitor, is the master that this source is
    // made from.
    const QString module = m_server.pactl({ "load-module", "module-remap-source", "source_name=usbmic",
                                              "master=usb.monitor", "source_properties=device.description=USB" },
        &code);
    QCOMPARE(code, 0);
    QTRY_VERIFY_WITH_TIMEOUT(entries(panel.micCombo()).contains("USB (USB)"), testsupport::kDesktopAnswerMs);
    QVERIFY(changed.count() >= 1);

    // Choosing it makes it the server's default source.
    const int usb = entries(panel.micCombo()).indexOf("USB (USB)");
    panel.micCombo()->setCurrentIndex(usb);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // test emits it.
    emit panel.micCombo()->activated(usb);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server.pactl({ "get-default-source" }), QString("usbmic"), testsupport::kDesktopAnswerMs);
    QCOMPARE(panel.micCombo()->currentIndex(), usb);

    // Unloading the default leaves no selection (or the server's new default) at the next tick.
    changed.clear();
    m_server.pactl({ "unload-module", module });
    QTRY_VERIFY_WITH_TIMEOUT(!entries(panel.micCombo()).contains("USB (USB)"), testsupport::kDesktopAnswerMs);
    QVERIFY(changed.count() >= 1);
    // Which source becomes the default is the server's decision, so the expected selection follows
    // its answer.
    const QString fallback = m_server.pactl({ "get-default-source" });
    if (fallback == "microphone")
        QCOMPARE(panel.micCombo()->currentText(), QString("Microphone (Microphone)"));
    else
        QCOMPARE(panel.micCombo()->currentIndex(), -1);
    m_server.pactl({ "unload-module", sink });
}

void tst_SelectRecordInputWgt::aStoppedServerNeverBlocksTheWindow()
{
    if (!m_serverUp)
        QSKIP("needs pulseaudio");
    SelectRecordInputWgt panel;
    // Paused only after the panel is built, so that the panel has a working connection which then
    // stops answering.
    m_server.pause();
    // Ten polls with a slider write among them; an event posted meanwhile is handled promptly.
    QTimer probe;
    probe.setSingleShot(true);
    QElapsedTimer clock;
    clock.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    for (int tick = 0; tick < 10; ++tick) {
        emit panel.micSlider()->sendProgressValue(0.3);
        panel.RefreshRecDevTimer();
    }
    bool handled = false;
    // A queued call runs only when control is back in the event loop, so the flag shows that the
    // ten ticks returned and the loop turns.
    QMetaObject::invokeMethod(
        &probe, [&] { handled = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(handled, testsupport::kDesktopAnswerMs);
    // Taken before the wait below, whose 300 ms would otherwise count as blocking.
    const qint64 spent = clock.elapsed();
    // What a busy machine alone held the GUI thread: waiting for a processor while ready to run.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    QTest::qWait(300); // a real poll tick or two while the server sleeps
    // Resumed before the time is checked, because a failing check leaves the function at once.
    m_server.resume();
    QVERIFY2(spent < 300 + heldBack,
        qPrintable(QString("the loop was held %1 ms, %2 ms of them waiting for a processor").arg(spent).arg(heldBack)));
}

// No microphone at all (the server's default source is a monitor): the box says "No Mic Device"
// from the start, and still after the server tells of a change that is not about microphones.
void tst_SelectRecordInputWgt::withoutAMicrophoneTheBoxSaysSoThroughChanges()
{
    if (!m_serverUp)
        QSKIP("needs pulseaudio");
    int code = -1;
    m_server.pactl({ "unload-module", "module-remap-source" }, &code);
    QCOMPARE(code, 0);
    // Runs on every way out, failed checks included, so later tests find their microphone again.
    // It is set up after the unloading is confirmed, so a failed unload does not lead to a second
    // microphone.
    const auto restore = qScopeGuard([&] {
        m_server.pactl({ "load-module", "module-remap-source", "source_name=microphone", "master=mic.monitor",
            "source_properties=device.description=Microphone" });
        m_server.pactl({ "set-default-source", "microphone" });
    });
    // The panel reads the list when it is built, so the server must have dropped the source before
    // that.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.inputSources(), QStringList(), testsupport::kDesktopAnswerMs);
    // A known start value makes the later step to 50% a real change, whatever an earlier test
    // left.
    m_server.pactl({ "set-sink-volume", "speaker", "80%" });
    SelectRecordInputWgt panel;
    QCOMPARE(entries(panel.micCombo()), QStringList { "No Mic Device" });
    QCOMPARE(panel.micCombo()->currentText(), QString("No Mic Device"));
    QVERIFY(!m_settings->record.bMicAudioUsable);
    // A change of the system sound's volume reaches the panel; the box is as it was.
    m_server.pactl({ "set-sink-volume", "speaker", "50%" });
    // Once the slider shows 50 the panel has handled the server's news, so the check of the box
    // that follows does not come too early.
    QTRY_COMPARE_WITH_TIMEOUT(panel.systemSlider()->value(), 50.0, testsupport::kDesktopAnswerMs);
    QCOMPARE(panel.micCombo()->currentText(), QString("No Mic Device"));
    panel.RefreshRecDevTimer();
    QCOMPARE(panel.micCombo()->currentText(), QString("No Mic Device"));
}

void tst_SelectRecordInputWgt::galleryAudioPanel()
{
    SKIP_UNLESS_NAMED();
    auto fake = std::make_unique<FakeDevices>();
    fake->devices = { { "Built-in Audio", { { "Microphone", 65, 0 } } } };
    fake->defaultDevice = 0;
    fake->defaultInput = 0;
    SelectRecordInputWgt panel(nullptr, std::move(fake));
    panel.resize(330, 141);
    panel.show();
    // The meters move only on a visible panel and close in step by step: 2400 / 32 = 75, and
    // twelve steps bring the system meter from 0 to 57.
    for (int i = 0; i < 12; ++i) {
        panel.systemAudioVolume(2400);
        panel.MicrophoneAudioVolume(2600);
    }
    const QString folder = desktop::artifactFolder("mainscreen");
    QVERIFY(panel.grab().save(folder + "/audio-panel.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

QTEST_MAIN(tst_SelectRecordInputWgt)
#include "tst_SelectRecordInputWgt.moc"
