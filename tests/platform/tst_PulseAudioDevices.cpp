// The device list over a private PulseAudio daemon: what it lists is what pactl lists, what it
// writes reaches the server, changes made by others raise the change flag, and a stopped or
// missing server never blocks the caller.
#include "common/BusyLoops.h"
#include "common/PrivatePulseServer.h"
#include "platform/PulseAudioDevices.h"

using testsupport::PrivatePulseServer;

namespace {

// Where an input of the list sits, by the server's source name.
struct Place {
    int device = -1, input = -1;
};

// The list's inputs as "source name" in order, read back through the descriptions pactl sets.
QStringList inputDescriptions(const AudioDeviceEnumerator &devices)
{
    QStringList names;
    for (int d = 0; d < devices.deviceCount(); ++d) {
        for (int i = 0; i < devices.inputCount(d); ++i)
            names << devices.inputName(d, i);
    }
    return names;
}

Place placeOf(const AudioDeviceEnumerator &devices, const QString &description)
{
    for (int d = 0; d < devices.deviceCount(); ++d) {
        for (int i = 0; i < devices.inputCount(d); ++i) {
            if (devices.inputName(d, i) == description)
                return { d, i };
        }
    }
    return {};
}

} // namespace

class tst_PulseAudioDevices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheServersInputsAndDefaults();
    void writesReachTheServer();
    void othersChangesAreSeen();
    void devicesComingAndGoingRaiseTheChangeFlag();
    void aStoppedServerNeverBlocks();
    void losingAndRegainingTheServerRaiseTheChangeFlag();
    void noServerGivesNoDeviceObjectWithinASecond();

private:
    PrivatePulseServer m_server;
    std::unique_ptr<AudioDeviceEnumerator> m_devices;
};

void tst_PulseAudioDevices::initTestCase()
{
    if (!m_server.start())
        QSKIP("needs pulseaudio");
    m_devices = createAudioDeviceEnumerator(5000);
    QVERIFY(m_devices);
}

void tst_PulseAudioDevices::listsTheServersInputsAndDefaults()
{
    // The daemon's only input is the remapped "microphone"; the monitors are left out.
    QCOMPARE(m_server.inputSources(), QStringList { "microphone" });
    QCOMPARE(inputDescriptions(*m_devices), QStringList { "Microphone" });
    QCOMPARE(m_devices->deviceName(0), QString("Microphone")); // a source without a card is its own device
    int device = -1, input = -1;
    QCOMPARE(m_devices->getDefaultRecorder(&device, &input), 0);
    QCOMPARE(m_devices->inputName(device, input), QString("Microphone"));
    QCOMPARE(m_devices->getSystemSoundDevice(&device, &input), 0);
    QVERIFY(m_devices->getSystemVolume(device, input) >= 0);
    // Out-of-range indexes answer "unknown", never crash.
    QCOMPARE(m_devices->getMicVolume(7, 0), -1);
    QCOMPARE(m_devices->inputName(-1, 3), QString());
    QCOMPARE(m_devices->setMicVolume(0, 9, 50), -1);
}

void tst_PulseAudioDevices::writesReachTheServer()
{
    m_server.pactl({ "set-source-mute", "microphone", "1" });
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->getMicMute(0, 0), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_devices->setMicMute(0, 0, 0), 0);
    QCOMPARE(m_devices->setMicVolume(0, 0, 46), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server.pactl({ "get-source-volume", "microphone" }).contains(" 46% "), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server.pactl({ "get-source-mute", "microphone" }), QString("Mute: no"), testsupport::kDesktopAnswerMs);
    QCOMPARE(m_devices->getMicVolume(0, 0), 46);

    int device = -1, input = -1;
    QCOMPARE(m_devices->getSystemSoundDevice(&device, &input), 0);
    QCOMPARE(m_devices->setSystemMute(device, input, 0), 0);
    QCOMPARE(m_devices->setSystemVolume(device, input, 35), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server.pactl({ "get-sink-volume", "speaker" }).contains(" 35% "), testsupport::kDesktopAnswerMs);
}

void tst_PulseAudioDevices::othersChangesAreSeen()
{
    m_server.pactl({ "set-sink-volume", "speaker", "80%" });
    m_server.pactl({ "set-sink-mute", "speaker", "1" });
    int device = -1, input = -1;
    QCOMPARE(m_devices->getSystemSoundDevice(&device, &input), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->getSystemMute(device, input), 1, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->getSystemVolume(device, input), 80, testsupport::kDesktopAnswerMs);
    // Volume and mute are no change of the list.
    m_devices->acknowledgeDeviceListChange();
    m_server.pactl({ "set-source-volume", "microphone", "30%" });
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->getMicVolume(0, 0), 30, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_devices->isDeviceListChanged(), 0);
    m_server.pactl({ "set-sink-mute", "speaker", "0" });
}

void tst_PulseAudioDevices::devicesComingAndGoingRaiseTheChangeFlag()
{
    m_devices->acknowledgeDeviceListChange();
    int code = -1;
    m_server.pactl({ "load-module", "module-null-sink", "sink_name=usb" }, &code);
    QCOMPARE(code, 0);
    const QString module = m_server.pactl({ "load-module", "module-remap-source", "source_name=usbmic",
                                              "master=usb.monitor", "source_properties=device.description=USB" },
        &code);
    QCOMPARE(code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->isDeviceListChanged(), 1, testsupport::kDesktopAnswerMs);
    m_devices->acknowledgeDeviceListChange();
    QCOMPARE(m_devices->isDeviceListChanged(), 0);
    QCOMPARE(inputDescriptions(*m_devices).size(), m_server.inputSources().size());
    const Place usb = placeOf(*m_devices, "USB");
    QVERIFY(usb.device >= 0);

    // Choosing it as the default recorder reaches the server and is answered at once.
    QCOMPARE(m_devices->setDefaultRecorder(usb.device, usb.input), 0);
    int device = -1, input = -1;
    QCOMPARE(m_devices->getDefaultRecorder(&device, &input), 0);
    QCOMPARE(device, usb.device);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server.pactl({ "get-default-source" }), QString("usbmic"), testsupport::kDesktopAnswerMs);

    // Unloading the default leaves no default recorder among the inputs, and flags the change.
    m_devices->acknowledgeDeviceListChange();
    m_server.pactl({ "unload-module", module });
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->isDeviceListChanged(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(placeOf(*m_devices, "USB").device, -1);
    if (m_server.pactl({ "get-default-source" }) != "microphone")
        QCOMPARE(m_devices->getDefaultRecorder(&device, &input), -1);
    m_server.pactl({ "set-default-source", "microphone" });
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->getDefaultRecorder(&device, &input), 0, testsupport::kDesktopAnswerMs);
}

void tst_PulseAudioDevices::aStoppedServerNeverBlocks()
{
    m_server.pause();
    QElapsedTimer clock;
    clock.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    for (int round = 0; round < 20; ++round) {
        int device = -1, input = -1;
        m_devices->getDefaultRecorder(&device, &input);
        m_devices->getMicVolume(0, 0);
        m_devices->setMicVolume(0, 0, 20 + round);
        m_devices->setMicMute(0, 0, 0);
        m_devices->setDefaultRecorder(0, 0);
        m_devices->isDeviceListChanged();
    }
    const qint64 spent = clock.elapsed();
    // Late only by what a busy machine kept this thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    m_server.resume();
    QVERIFY2(spent < 200 + heldBack,
        qPrintable(QString("100 calls took %1 ms, %2 ms of them waiting for a processor").arg(spent).arg(heldBack)));
    // The writes made while it slept arrive once it wakes.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server.pactl({ "get-source-volume", "microphone" }).contains(" 39% "), testsupport::kDesktopAnswerMs);
}

void tst_PulseAudioDevices::losingAndRegainingTheServerRaiseTheChangeFlag()
{
    m_devices->acknowledgeDeviceListChange();
    m_server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->isDeviceListChanged(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_devices->deviceCount(), 0);
    int device = -1, input = -1;
    QCOMPARE(m_devices->getSystemSoundDevice(&device, &input), -1);
    QCOMPARE(m_devices->setMicVolume(0, 0, 50), -1); // nothing to write to, and no wait
    m_devices->acknowledgeDeviceListChange();

    // The layer tries again about once a second; the server's return is a change of its own.
    QVERIFY(m_server.start());
    QTRY_COMPARE_WITH_TIMEOUT(m_devices->isDeviceListChanged(), 1, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        inputDescriptions(*m_devices), QStringList { "Microphone" }, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_devices->getDefaultRecorder(&device, &input), 0);
}

void tst_PulseAudioDevices::noServerGivesNoDeviceObjectWithinASecond()
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", "unix:" + dir.filePath("none").toUtf8());
    QElapsedTimer clock;
    clock.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    auto devices = createAudioDeviceEnumerator();
    const qint64 spent = clock.elapsed();
    // Late only by what a busy machine kept this thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;

    qputenv("PULSE_SERVER", saved);
    QVERIFY(!devices);
    // The second's wait, and half a second for setting up and ending the sound thread (longer in
    // a slower sanitized build).
    const int scale = qMax(1, qEnvironmentVariableIntValue("VIDORRA_TEST_TIMEOUT_SCALE"));
    QVERIFY2(spent < 1000 + 500 * scale + heldBack,
        qPrintable(QString("gave up after %1 ms, %2 ms of them waiting for a processor").arg(spent).arg(heldBack)));
}

QTEST_GUILESS_MAIN(tst_PulseAudioDevices)
#include "tst_PulseAudioDevices.moc"
