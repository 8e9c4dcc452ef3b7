// A scheduled recording run by the program itself, started as its timer service starts it: a
// task 15 s ahead records the screen for 3 s into one file that ffprobe reads; the same command
// while the program runs hands over to it and starts nothing.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "schedule/QRecordTaskInfo.h"
#include "schedule/QRecordTaskManager.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
        const QString dataFolder = home + QStringLiteral("/.local/share/") + kProduct;
        QVERIFY(QDir().mkpath(dataFolder));

        // The task list the program loads at start: one screen recording 15 s ahead, 3 s long.
        const QString name = QStringLiteral("VidorraTest{0123456789abcdef0123456789abcdef}");
        {
            QRecordTaskManager manager;
            manager.setTaskFilePath(dataFolder + QStringLiteral("/record_Task.xml"));
            auto *task = new QRecordTaskInfo;
            task->name = name;
            task->title = QStringLiteral("soon");
            task->startTime = QDateTime::currentMSecsSinceEpoch() + 15000;
            task->stopType = QRecordTaskInfo::StopAfterDuration;
            task->duration = 3000;
            task->stopTime = task->startTime + 3000;
            task->recordType = QRecordTaskInfo::RecordScreen;
            task->screenDisplay = QGuiApplication::primaryScreen()->name();
            task->screenFull = true;
            task->arguments << QStringLiteral("-TASK") << name;
            manager.addTask(task);
            QVERIFY(QFileInfo::exists(manager.taskFilePath()));
        }

        const QString program = QStringLiteral(VIDORRA_STAGE_DIR) + QStringLiteral("/vidorra");
        const QStringList arguments { QStringLiteral("-TASK"), name };
        QProcess app;
        app.setProcessEnvironment(env);
        QByteArray log;
        QObject::connect(&app, &QProcess::readyReadStandardError, [&] { log += app.readAllStandardError(); });
        app.start(program, arguments);
        QVERIFY(app.waitForStarted(10000));
        QVERIFY(!desktop::waitForWindowsNamed(kProduct, 1, 20000).isEmpty());

        // The same command while the program runs: handed over, nothing new starts.
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, arguments);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The recording: one file of 3 +- 0.5 s once the task has run.
        auto recorded = [&] {
            QStringList files;
            QDirIterator it(home, { QStringLiteral("REC_*") }, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            return files;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!recorded().isEmpty(), 30000);
        const QString file = recorded().first();
        // The task controller reports the end of the task's recording; the file is complete once
        // ffprobe reads the same length twice, half a second apart.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("QRecordTaskCtrl::OnRecordEnd()"), 20000);
        // The regular form is written beside it under a hidden name until it replaces it.
        const QDir folder = QFileInfo(file).dir();
        QTRY_VERIFY_WITH_TIMEOUT(
            folder.entryList({ QStringLiteral("*.regular") }, QDir::Files | QDir::Hidden).isEmpty(), 20000);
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
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished(5000);
        }
        QCOMPARE(recorded().size(), 1);
        QVERIFY2(qAbs(duration - 3.0) <= 0.5, qPrintable(QString::number(duration)));
        QVERIFY(probe(file, QStringLiteral("stream=codec_type")).contains(QStringLiteral("video")));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(tst_TaskRecording)
#include "tst_TaskRecording.moc"
