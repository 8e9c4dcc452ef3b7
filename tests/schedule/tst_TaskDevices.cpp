// Which of a task's sources can be recorded: a task stored with a monitor's name finds that
// monitor again under the test display (names as xrandr lists them), one naming an absent monitor
// does not, and the sound sources follow the settings object's run-time flags.
#include "ScheduleTestSupport.h"
#include "common/TestSupport.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/CameraBackend.h"
#include "record/base/QLVCameraManager.h"
#include "record/base/QMultiMonitorEnumerator.h"
#include "schedule/QRecordTaskManager.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace scheduletest;

namespace {

// Two cameras that are listed but never opened.
class ListedCameras : public CameraBackend {
public:
    QList<CameraDescription> availableCameras() override
    {
        return { { QStringLiteral("/dev/video0"), QStringLiteral("Desk") },
            { QStringLiteral("/dev/video2"), QStringLiteral("Door") } };
    }
    CameraDescription defaultCamera() override { return availableCameras().first(); }
    std::unique_ptr<CameraSession> open(const CameraDescription &) override { return nullptr; }
};

} // namespace

class TestTaskDevices : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;

private slots:
    void initTestCase() { m_systemctl.install(); }

    void storedMonitorNameFindsItsMonitor()
    {
        SKIP_WITHOUT_DISPLAY();
        const QString out
            = QString::fromLatin1(testsupport::runTool(QStringLiteral("xrandr"), { QStringLiteral("--listmonitors") }));
        QStringList listed;
        const QRegularExpression line(
            QStringLiteral("^\\s*\\d+: \\S+ \\S+\\s+(\\S+)\\s*$"), QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();)
            listed.append(it.next().captured(1));
        QVERIFY2(!listed.isEmpty(), qPrintable(out));

        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        QStringList names;
        for (const MonitorInfo *monitor : manager.monitorEnumerator()->getMonitorList())
            names.append(monitor->name);
        QCOMPARE(names, listed);

        // The name goes through the task file and back before it is checked.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("devices.xml"));
        {
            QRecordTaskManager writer;
            writer.loadTaskList(file);
            const struct {
                const char *name;
                QString display;
            } tasks[]
                = { { "present", listed.first() }, { "absent", QStringLiteral("DP-99") }, { "unnamed", QString() } };
            for (const auto &row : tasks) {
                QRecordTaskInfo *task
                    = makeTask(QLatin1String(row.name), QDateTime::currentMSecsSinceEpoch() + 3600000);
                task->recordType = QRecordTaskInfo::RecordScreen;
                task->screenDisplay = row.display;
                writer.addTask(task);
            }
        }
        QVERIFY(manager.loadTaskList(file));
        manager.setTaskFilePath(QString());
        QCOMPARE(manager.taskCount(), 3);
        const int expected[] = { QRecordTaskInfo::RecordScreen, 0, 0 };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                manager.checkTaskDevices(*dynamic_cast<QRecordTaskInfo *>(manager.tasks()[size_t(i)])), expected[i]);
    }

    void soundFollowsTheAvailabilityFlags()
    {
        auto *project = new QProjectSetting;
        CSettingHolder::instance()->setProjectSetting(project);
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        const struct {
            int recordAudio;
            bool system;
            bool microphone;
            int expected;
        } rows[] = {
            { QRecordTaskInfo::AudioSystem, true, false, QRecordTaskInfo::RecordSound },
            { QRecordTaskInfo::AudioSystem, false, true, 0 },
            { QRecordTaskInfo::AudioMicrophone, false, true, QRecordTaskInfo::RecordSound },
            { QRecordTaskInfo::AudioMicrophone, true, false, 0 },
            { QRecordTaskInfo::AudioBoth, true, false, QRecordTaskInfo::RecordSound },
            { QRecordTaskInfo::AudioBoth, false, true, 0 },
            { 7, true, true, 0 },
        };
        for (const auto &row : rows) {
            project->bSystemSoundAvailable = row.system;
            project->bMicrophoneAvailable = row.microphone;
            QRecordTaskInfo task;
            task.recordType = QRecordTaskInfo::RecordSound;
            task.recordAudio = row.recordAudio;
            QCOMPARE(manager.checkTaskDevices(task), row.expected);
        }
    }

    void webcamMatchesByDescriptionAndDevice()
    {
        ListedCameras backend;
        setCameraBackend(&backend);
        setCameraProbeEnabled(false);
        getCameraList(true);
        QRecordTaskManager manager;
        manager.setTaskFilePath(QString());
        const struct {
            const char *name;
            const char *id;
            int expected;
        } rows[] = {
            { "Desk", "/dev/video0", QRecordTaskInfo::RecordWebcam },
            { "Door", "/dev/video2", QRecordTaskInfo::RecordWebcam },
            { "Desk", "/dev/video2", 0 }, // both must belong to one camera
            { "Desk", "", 0 }, // a webcam without both its names is never looked for
            { "", "/dev/video0", 0 },
        };
        for (const auto &row : rows) {
            QRecordTaskInfo task;
            task.recordType = QRecordTaskInfo::RecordWebcam | QRecordTaskInfo::RecordScreen;
            task.screenDisplay = QStringLiteral("no such monitor");
            task.webcamName = QLatin1String(row.name);
            task.webcamId = QLatin1String(row.id);
            QCOMPARE(manager.checkTaskDevices(task), row.expected);
        }
        setCameraBackend(nullptr);
    }
};

QTEST_MAIN(TestTaskDevices)
#include "tst_TaskDevices.moc"
