// A PulseAudio daemon of the test's own (own runtime folder and socket, off the session bus), for
// tests that change defaults, load modules or stop the server: the harness's server is shared by
// tests running in parallel. start() points this process's PULSE_SERVER at it; pactl() talks to it.
// Also a recorder of the speaker's monitor, for tests that check what was played.
#pragma once

#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <cstring>

#include <signal.h>

namespace testsupport {

class PrivatePulseServer {
public:
    ~PrivatePulseServer() { stop(); }

    // The daemon with two null sinks, "speaker" (default) and "mic", and a source "microphone"
    // remapped from the mic's monitor as the default source, like the harness's.
    bool start()
    {
        if (!toolExists("pulseaudio") || !m_dir.isValid())
            return false;
        const QString runtime = m_dir.filePath("pulse");
        QDir().mkpath(runtime);
        m_socket = runtime + "/native";
        writeFile(runtime + "/default.pa",
            QString("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                    "load-module module-null-sink sink_name=speaker sink_properties=device.description=Speaker\n"
                    "load-module module-null-sink sink_name=mic sink_properties=device.description=Microphone\n"
                    "set-default-sink speaker\n"
                    "load-module module-remap-source source_name=microphone master=mic.monitor "
                    "source_properties=device.description=Microphone\n"
                    "set-default-source microphone\n")
                .arg(m_socket)
                .toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", runtime);
        env.insert("PULSE_STATE_PATH", runtime);
        env.insert("HOME", m_dir.path());
        env.remove("PULSE_SERVER");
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
        if (!m_server.waitForStarted(5000))
            return false;
        qputenv("PULSE_SERVER", address().toUtf8());
        QElapsedTimer clock;
        clock.start();
        // A server starting beside a busy suite can take many seconds to answer.
        while (clock.elapsed() < 30000) {
            int code = -1;
            pactl({ "info" }, &code);
            if (code == 0)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        resume();
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    void pause() { ::kill(pid_t(m_server.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_server.processId()), SIGCONT); }

    QString address() const { return "unix:" + m_socket; }

    QString pactl(const QStringList &args, int *exitCode = nullptr) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", address());
        process.setProcessEnvironment(env);
        process.start("pactl", args);
        const bool done = process.waitForFinished(5000);
        if (!done) {
            process.kill();
            process.waitForFinished(2000);
        }
        if (exitCode)
            *exitCode = done && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // The names of the sources that are not monitors, in the server's order.
    QStringList inputSources() const
    {
        QStringList names;
        for (const QString &line : pactl({ "list", "short", "sources" }).split('\n', Qt::SkipEmptyParts)) {
            const QString name = line.section('\t', 1, 1);
            if (!name.endsWith(".monitor"))
                names << name;
        }
        return names;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_socket;
};

// The default server's "speaker" monitor for that many seconds, mono 44.1 kHz signed 16-bit,
// started now (ffmpeg runs aside); samples() waits for it to end.
class MonitorRecording {
public:
    explicit MonitorRecording(double seconds)
    {
        m_process.start("ffmpeg",
            { "-v", "error", "-f", "pulse", "-i", "speaker.monitor", "-t", QString::number(seconds), "-f", "s16le",
                "-ac", "1", "-ar", "44100", "-" });
    }
    ~MonitorRecording()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    // Waits until the monitor's first samples come out, so that a sound started afterwards is heard
    // from its beginning; false when none come within the time.
    bool waitUntilListening(int milliseconds = 10000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (m_heard.isEmpty() && !deadline.hasExpired()) {
            if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            m_heard += m_process.readAllStandardOutput();
        }
        return !m_heard.isEmpty();
    }
    QVector<int16_t> samples()
    {
        m_process.waitForFinished(20000);
        const QByteArray out = m_heard + m_process.readAllStandardOutput();
        m_heard.clear();
        QVector<int16_t> values(out.size() / 2);
        memcpy(values.data(), out.constData(), size_t(values.size()) * 2);
        return values;
    }

private:
    QProcess m_process;
    QByteArray m_heard;
};

} // namespace testsupport
