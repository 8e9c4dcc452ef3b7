// A scheduled recording run by the program itself, started as its timer service starts it: a
// task 15 s ahead records the screen for 3 s into one file that ffprobe reads; the same command
// while the program runs hands over to it and starts nothing. A task of the screen and the webcam
// records the webcam's picture over the screen, with the file camera as the machine's camera.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "record/base/FileCamera.h"
#include "record/webcam/WebcamTestSupport.h"
#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

const QString kProduct = QStringLiteral("Lumivane Vidorra");

QStringList probe(const QString &file, const QString &entries)
{
    int code = -1;
    const QByteArray out = testsupport::runTool(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", file }, &code);
    return code == 0 ? QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// The program's environment with the home folder (and its data, settings and documents) in home.
QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    return env;
}

// Writes the task list the program loads at start with the task, 15 s ahead and 3 s long, named
// and given its command line.
bool writeTaskAhead(const QString &home, const QString &name, QRecordTaskInfo *task)
{
    const QString dataFolder = home + QStringLiteral("/.local/share/") + kProduct;
    if (!QDir().mkpath(dataFolder))
        return false;
    QRecordTaskManager manager;
    manager.setTaskFilePath(dataFolder + QStringLiteral("/record_Task.xml"));
    task->name = name;
    task->startTime = QDateTime::currentMSecsSinceEpoch() + 15000;
    task->stopType = QRecordTaskInfo::StopAfterDuration;
    task->duration = 3000;
    task->stopTime = task->startTime + 3000;
    task->arguments << QStringLiteral("-TASK") << name;
    manager.addTask(task);
    return QFileInfo::exists(manager.taskFilePath());
}

QStringList recordedFiles(const QString &home)
{
    QStringList files;
    QDirIterator it(home, { QStringLiteral("REC_*") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Waits until the task's recording has ended and its file is complete; returns its duration.
double waitForFinishedRecording(const QString &file, const QString &home)
{
    // The task's recording has ended once the library names its file; the file is complete once
    // ffprobe reads the same length twice, half a second apart.
    const QString library = home + QStringLiteral("/.local/share/Lumivane Vidorra/RecordHistory.xml");
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    if (!QTest::qWaitFor([&] { return testsupport::readFile(library).contains(name); }, 30000))
        return -1;
    // The regular form is written beside it under a hidden name until it replaces it.
    const QDir folder = QFileInfo(file).dir();
    if (!QTest::qWaitFor(
            [&] { return folder.entryList({ QStringLiteral("*.regular") }, QDir::Files | QDir::Hidden).isEmpty(); },
            testsupport::kDesktopAnswerMs))
        return -1;
    double duration = 0;
    double previous = -1;
    QElapsedTimer deadline;
    deadline.start();
    while (deadline.elapsed() < 20000) {
        duration = probe(file, QStringLiteral("format=duration")).value(0).toDouble();
        if (duration > 0 && qAbs(duration - previous) < 1e-6)
            break;
        previous = duration;
        QTest::qWait(500);
    }
    return duration;
}

void endProgram(QProcess &app)
{
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(5000);
    }
}

} // namespace

class tst_TaskRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists(QStringLiteral("ffprobe")))
            QSKIP("needs ffprobe");
        QVERIFY(m_home.isValid());
    }

    void taskAheadRecordsOnceForItsLength()
    {
        const QString home = m_home.path();
        const QProcessEnvironment env = homeEnvironment(home);

        // The task list the program loads at start: one screen recording 15 s ahead, 3 s long.
        const QString name = QStringLiteral("VidorraTest{0123456789abcdef0123456789abcdef}");
        auto *task = new QRecordTaskInfo;
        task->title = QStringLiteral("soon");
        task->recordType = QRecordTaskInfo::RecordScreen;
        task->screenDisplay = QGuiApplication::primaryScreen()->name();
        task->screenFull = true;
        QVERIFY(writeTaskAhead(home, name, task));

        const QString program = QStringLiteral(VIDORRA_STAGE_DIR) + QStringLiteral("/vidorra");
        const QStringList arguments { QStringLiteral("-TASK"), name };
        QProcess app;
        app.setProcessEnvironment(env);
        QByteArray log;
        QObject::connect(&app, &QProcess::readyReadStandardError, [&] { log += app.readAllStandardError(); });
        app.start(program, arguments);
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(!desktop::waitForWindowsNamed(kProduct, 1, testsupport::kDesktopAnswerMs).isEmpty());

        // The same command while the program runs: handed over, nothing new starts.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, arguments);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The recording: one file of 3 +- 0.5 s once the task has run.
        QTRY_VERIFY_WITH_TIMEOUT(!recordedFiles(home).isEmpty(), 30000);
        const QString file = recordedFiles(home).first();
        const double duration = waitForFinishedRecording(file, home);
        endProgram(app);
        QCOMPARE(recordedFiles(home).size(), 1);
        QVERIFY2(qAbs(duration - 3.0) <= 0.5, qPrintable(QString::number(duration)));
        QVERIFY(probe(file, QStringLiteral("stream=codec_type")).contains(QStringLiteral("video")));
    }

    // The user's webcam is off; the task asks for the screen and the file camera by its name and
    // device. Its picture, one colour the desktop never shows, is in the recorded frames.
    void screenAndWebcamTaskRecordsTheCameraPicture()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = homeEnvironment(home.path());
        const QColor colour(200, 40, 160);
        const QString clip = home.filePath(QStringLiteral("camera.mp4"));
        int code = -1;
        testsupport::runTool(QStringLiteral("ffmpeg"),
            { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xC828A0:s=320x240:r=30:d=2", "-pix_fmt",
                "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", clip },
            &code);
        QCOMPARE(code, 0);
        env.insert(QString::fromLatin1(kFileCameraVariable), clip);

        const QString name = QStringLiteral("VidorraTest{fedcba9876543210fedcba9876543210}");
        auto *task = new QRecordTaskInfo;
        task->title = QStringLiteral("with the webcam");
        task->recordType = QRecordTaskInfo::RecordScreen | QRecordTaskInfo::RecordWebcam;
        task->screenDisplay = QGuiApplication::primaryScreen()->name();
        task->screenFull = false;
        task->screenRect = QRect(0, 0, 640, 480);
        task->webcamId = QString::fromLatin1(kFileCameraDevice);
        task->webcamName = QString::fromLatin1(kFileCameraName);
        QVERIFY(writeTaskAhead(home.path(), name, task));

        QProcess app;
        app.setProcessEnvironment(env);
        QByteArray log;
        QObject::connect(&app, &QProcess::readyReadStandardError, [&] { log += app.readAllStandardError(); });
        app.start(QStringLiteral(VIDORRA_STAGE_DIR) + QStringLiteral("/vidorra"), { QStringLiteral("-TASK"), name });
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!recordedFiles(home.path()).isEmpty(), 40000);
        const QString file = recordedFiles(home.path()).first();
        const double duration = waitForFinishedRecording(file, home.path());
        endProgram(app);
        QVERIFY2(duration > 2.0, qPrintable(QString::number(duration)));

        // The last half second of the recording, decoded.
        const QString frame = home.filePath(QStringLiteral("frame.png"));
        testsupport::runTool(QStringLiteral("ffmpeg"),
            { "-nostdin", "-v", "error", "-y", "-sseof", "-0.5", "-i", file, "-frames:v", "1", frame }, &code);
        QCOMPARE(code, 0);
        const QImage picture(frame);
        QCOMPARE(picture.size(), QSize(640, 480));
        int camera = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                camera += webcamtest::near(picture.pixelColor(x, y), colour, 30) ? 1 : 0;
        // The picture over the area is at least 80 x 60 of its 640 x 480.
        QVERIFY2(camera >= 80 * 60, qPrintable(QString::number(camera)));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(tst_TaskRecording)
#include "tst_TaskRecording.moc"
