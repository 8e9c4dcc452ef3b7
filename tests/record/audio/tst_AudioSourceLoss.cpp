// A sound server that dies mid-recording: the capture thread ends with a log line and a failure
// signal, the recording goes on, and the file is whole with audio to its end. The test runs a
// private server (its own runtime folder and socket), since others share the harness's.
#include "AudioTestSupport.h"

#include "app/base/Log.h"

using namespace audiotest;

class tst_AudioSourceLoss : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordingOutlivesAKilledServer();

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

void tst_AudioSourceLoss::initTestCase()
{
    if (!testsupport::toolExists("pulseaudio"))
        QSKIP("needs pulseaudio");
    QVERIFY(m_dir.isValid());
    const QString runtime = m_dir.filePath("pulse");
    QVERIFY(QDir().mkpath(runtime));
    const QString socket = runtime + "/native";
    QVERIFY(testsupport::writeFile(runtime + "/default.pa",
        QString("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                "load-module module-null-sink sink_name=speaker\n"
                "set-default-sink speaker\n")
            .arg(socket)
            .toUtf8()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_RUNTIME_PATH", runtime);
    env.insert("PULSE_STATE_PATH", runtime);
    env.insert("HOME", m_dir.path());
    env.remove("PULSE_SERVER");
    // The harness's server holds the session bus name; this one stays off the bus.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // Without a bus address the server asks dbus-launch to find one through the X display, which
    // grabs the display and can wait behind the tests' own windows for many seconds.
    env.remove("DISPLAY");
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_dir.filePath("pulse.log"));
    m_server.start("pulseaudio",
        { "-n", "-F", runtime + "/default.pa", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
            "--use-pid-file=no", "--system=false" });
    QVERIFY(m_server.waitForStarted(5000));
    // This process talks to the private server only.
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            int code = -1;
            testsupport::runTool("pactl", { "info" }, &code, 2000);
            return code == 0;
        }(),
        30000); // a server starting beside a busy suite can take many seconds to answer

    setLogEnabled(true);
    QVERIFY(initLog(m_dir.path().toUtf8().constData(), "log.txt"));
}

void tst_AudioSourceLoss::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

void tst_AudioSourceLoss::recordingOutlivesAKilledServer()
{
    const QString path = m_dir.filePath("lost.m4a");
    Recording recording(true, false);
    QSignalSpy failed(&recording.systemAudio, &QRecordAudioObject::emitAudioRecordFail);
    QSignalSpy finished(&recording.systemAudio, &QRecordAudioObject::sigAudioRecordObjectFinished);
    const auto ended = audiotest::watchEnd(recording.systemAudio);
    QVERIFY(recording.start(path));
    QVERIFY(enginetest::recordFor(recording.recorder, 1.0));
    QVERIFY(!*ended);

    m_server.kill();
    QVERIFY(m_server.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(*ended, 5000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(nxc_recorder_get_state(recording.recorder), NXC_STATE_RUNNING);
    const double lostAt = nxc_recorder_get_time(recording.recorder) / 1e6;
    QVERIFY(enginetest::recordFor(recording.recorder, lostAt + 1.0));
    QVERIFY(recording.stop());

    const enginetest::Inspection file = enginetest::inspect(path);
    QVERIFY2(file.decodeErrors.isEmpty(), file.decodeErrors.constData());
    QVERIFY(!enginetest::streamOf(file.probed, "audio").isEmpty());
    // The engine fills the time after the loss with silence: the audio lasts as long as the recording.
    QVERIFY2(file.played > 1.8 && file.played < 2.6, qPrintable(QString::number(file.played)));

    const QByteArray log = testsupport::readFile(m_dir.filePath("log.txt"));
    QVERIFY2(log.contains("1:pa_context failed") || log.contains("1:pa_stream failed"), log.constData());
    QVERIFY(log.contains("is gone; the recording goes on without it"));
}

QTEST_GUILESS_MAIN(tst_AudioSourceLoss)
#include "tst_AudioSourceLoss.moc"
