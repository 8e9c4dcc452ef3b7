// The thread wrapper: a second start waits for the first body, and stopping waits for it too.
#include "common/BusyLoops.h"
#include "common/TestSupport.h"
#include "record/base/QUtilThread.h"

#include <QtTest>

#include <mutex>

namespace {

// What the bodies did, kept outside the thread object so it outlives it.
struct EventLog {
    mutable std::mutex mutex;
    QStringList events;

    void note(const QString &event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.append(event);
    }
    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

// Each body runs until the stop event.
class RecordingThread : public QUtilThread {
public:
    explicit RecordingThread(EventLog *log)
        : m_log(log)
    {
    }
    ~RecordingThread() override { stopThread(); }

protected:
    void run() override
    {
        const int number = ++m_runs;
        m_log->note(QStringLiteral("start %1").arg(number));
        stopEvent().wait();
        m_log->note(QStringLiteral("end %1").arg(number));
    }

private:
    EventLog *m_log;
    std::atomic<int> m_runs { 0 };
};

} // namespace

class TestUtilThread : public QObject {
    Q_OBJECT
private slots:
    void shouldWaitForFirstBodyOnSecondStart();
    void shouldStopBodyWhenDestroyed();
    void shouldDestroyUnstartedAtOnce();
};

void TestUtilThread::shouldWaitForFirstBodyOnSecondStart()
{
    EventLog log;
    RecordingThread thread(&log);
    QVERIFY(thread.start());
    QTRY_COMPARE(log.all(), QStringList({ "start 1" }));
    QVERIFY(thread.start());
    QCOMPARE(log.all().mid(0, 2), QStringList({ "start 1", "end 1" }));
    QTRY_COMPARE(log.all(), QStringList({ "start 1", "end 1", "start 2" }));
}

void TestUtilThread::shouldStopBodyWhenDestroyed()
{
    EventLog log;
    auto thread = std::make_unique<RecordingThread>(&log);
    QVERIFY(thread->start());
    QTRY_COMPARE(log.all().size(), 1);
    thread.reset();
    QCOMPARE(log.all(), QStringList({ "start 1", "end 1" }));
}

void TestUtilThread::shouldDestroyUnstartedAtOnce()
{
    QElapsedTimer timer;
    timer.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    {
        EventLog log;
        RecordingThread thread(&log);
    }
    // Late only by what a busy machine kept this thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    QVERIFY2(timer.elapsed() < 1000 + heldBack, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestUtilThread)
#include "tst_UtilThread.moc"
