// The worker pool: slice counts, every item once, slices truly at once, reuse and priority.
#include "record/base/CParallelTask.h"

#include "common/BusyLoops.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// What one run saw: every slice's index, count and thread, and how often each pixel was touched.
struct StripeJob {
    int width = 0;
    int height = 0;
    // Atomic, so that two slices overlapping on a pixel count as 2 instead of losing an increment.
    std::vector<std::atomic<int>> touched;
    // Guards slices and callerIndex, which the slices write from several threads.
    std::mutex mutex;
    std::vector<std::pair<int, int>> slices; // index, count
    std::thread::id callerSliceThread;
    int callerIndex = -1;
    // Taken at construction, so a job has to be made on the thread that calls run().
    std::thread::id caller = std::this_thread::get_id();

    StripeJob(int w, int h)
        : width(w)
        , height(h)
        , touched(std::size_t(w) * h)
    {
    }

    static void blend(void *user, int index, int count)
    {
        auto *job = static_cast<StripeJob *>(user);
        const auto rows = CParallelTask::sliceRange(job->height, index, count);
        for (int y = rows.first; y < rows.second; ++y) {
            for (int x = 0; x < job->width; ++x)
                job->touched[std::size_t(y) * job->width + x]++;
        }
        // Taken only after the pixels are done, so the slices do not hold each other up while they
        // work.
        std::lock_guard<std::mutex> lock(job->mutex);
        job->slices.emplace_back(index, count);
        if (std::this_thread::get_id() == job->caller)
            job->callerIndex = index;
    }
};

void countCall(void *user, int, int)
{
    static_cast<std::atomic<int> *>(user)->fetch_add(1);
}

} // namespace

class TestParallelTask : public QObject {
    Q_OBJECT
private slots:
    void shouldCapSlicesAtFour_data();
    void shouldCapSlicesAtFour();
    void shouldProcessEveryPixelOnce_data();
    void shouldProcessEveryPixelOnce();
    void shouldRunSlicesAtOnce();
    void shouldRefuseSecondRunWithoutReuse();
    void shouldReuseWorkersForNewJobs();
    void shouldApplyPriorityToWorkers();
    void shouldDestroyUnusedPoolAtOnce();
};

void TestParallelTask::shouldCapSlicesAtFour_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("slices");
    QTest::newRow("eight") << 8 << 4;
    QTest::newRow("four") << 4 << 4;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("zero") << 0 << 1;
}

void TestParallelTask::shouldCapSlicesAtFour()
{
    QFETCH(int, asked);
    QFETCH(int, slices);
    CParallelTask pool(asked, 0);
    QCOMPARE(pool.slices(), slices);
    // The calling thread works on one slice itself, so 8 asked gives 4 slices and 3 workers, and 0
    // asked gives 1 slice and no worker.
    QCOMPARE(pool.workers(), slices - 1);
}

void TestParallelTask::shouldProcessEveryPixelOnce_data()
{
    QTest::addColumn<int>("slices");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // With fewer rows than slices some slices get an empty range, but all four must still be
    // called.
    QTest::newRow("one row, four slices") << 4 << 7 << 1;
    QTest::newRow("two rows, four slices") << 4 << 5 << 2;
    QTest::newRow("three rows, four slices") << 4 << 3 << 3;
    QTest::newRow("four rows, four slices") << 4 << 2 << 4;
    QTest::newRow("odd rows, four slices") << 4 << 9 << 7;
    QTest::newRow("full HD, eight asked") << 8 << 1920 << 1080;
    QTest::newRow("two rows, three slices") << 3 << 4 << 2;
    QTest::newRow("single slice") << 1 << 16 << 5;
}

void TestParallelTask::shouldProcessEveryPixelOnce()
{
    QFETCH(int, slices);
    QFETCH(int, width);
    QFETCH(int, height);
    CParallelTask pool(slices, 0);
    StripeJob job(width, height);
    // The checks below read job.slices without its mutex, which relies on run() returning only
    // when the slices are done.
    QVERIFY(pool.run(&StripeJob::blend, &job));

    const int expected = std::min(slices, CParallelTask::kMaxSlices);
    QCOMPARE(int(job.slices.size()), expected);
    std::set<int> indexes;
    for (const auto &slice : job.slices) {
        QCOMPARE(slice.second, expected);
        indexes.insert(slice.first);
    }
    // As many distinct indexes as slices, the lowest 0 and the highest expected - 1, leave no gap
    // and no repeat.
    QCOMPARE(int(indexes.size()), expected);
    QCOMPARE(*indexes.begin(), 0);
    QCOMPARE(*indexes.rbegin(), expected - 1);
    // The last slice is the one the calling thread runs; the priority case uses this to tell it
    // from the workers.
    QCOMPARE(job.callerIndex, expected - 1);
    // Full HD has 2073600 pixels, so a message is built only for a wrong one.
    for (std::size_t i = 0; i < job.touched.size(); ++i) {
        if (job.touched[i] != 1)
            QFAIL(qPrintable(QStringLiteral("pixel %1 touched %2 times").arg(i).arg(job.touched[i].load())));
    }
}

// Each slice waits for all the others: slices run one after another would never all arrive.
void TestParallelTask::shouldRunSlicesAtOnce()
{
    struct Barrier {
        std::atomic<int> arrived { 0 };
        std::atomic<int> sawAll { 0 };
    } barrier;
    CParallelTask pool(4, 0);
    const auto meet = [](void *user, int, int count) {
        auto *b = static_cast<Barrier *>(user);
        b->arrived++;
        // Without the limit, a pool that ran its slices in turn would hang the test. With it, the
        // first three give up and the last alone sees 4 arrived, which leaves sawAll at 1 instead
        // of 4.
        QDeadlineTimer deadline(5000);
        while (b->arrived < count && !deadline.hasExpired())
            std::this_thread::yield();
        if (b->arrived == count)
            b->sawAll++;
    };
    QVERIFY(pool.run(meet, &barrier));
    QCOMPARE(barrier.sawAll.load(), 4);
}

void TestParallelTask::shouldRefuseSecondRunWithoutReuse()
{
    CParallelTask pool(4, 0);
    std::atomic<int> calls { 0 };
    QVERIFY(pool.run(countCall, &calls));
    QCOMPARE(calls.load(), 4);
    QVERIFY(!pool.run(countCall, &calls));
    QVERIFY(!pool.run(countCall, &calls));
    // A refused run must not call any slice, not even on the calling thread.
    QCOMPARE(calls.load(), 4);
}

void TestParallelTask::shouldReuseWorkersForNewJobs()
{
    CParallelTask pool(4, 0);
    pool.setReuseThreads(true);
    std::atomic<int> calls { 0 };
    QVERIFY(pool.run(countCall, &calls));
    for (int round = 0; round < 3; ++round) {
        // A new job on the stack each round: a worker still holding the earlier function or
        // pointer would leave pixels untouched or raise calls.
        StripeJob job(3, 4);
        QVERIFY(pool.run(&StripeJob::blend, &job));
        QCOMPARE(int(job.slices.size()), 4);
        for (const auto &count : job.touched)
            QCOMPARE(count.load(), 1);
    }
    QCOMPARE(calls.load(), 4);
}

void TestParallelTask::shouldApplyPriorityToWorkers()
{
    if (geteuid() != 0)
        QSKIP("raising a thread's priority needs privileges");
    struct Nice {
        std::mutex mutex;
        std::vector<int> levels;
    } nice;
    CParallelTask pool(3, 2);
    QVERIFY(pool.run(
        [](void *user, int index, int count) {
            // This is the calling thread's slice, and the check is on the workers alone.
            if (index == count - 1)
                return;
            auto *n = static_cast<Nice *>(user);
            // On Linux the nice level belongs to the thread, so it is asked for by thread id, not
            // process id.
            const int level = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
            std::lock_guard<std::mutex> lock(n->mutex);
            n->levels.push_back(level);
        },
        &nice));
    // Three slices mean two workers, and priority 2 shows up in each as nice level -10.
    QCOMPARE(nice.levels, std::vector<int>({ -10, -10 }));
}

void TestParallelTask::shouldDestroyUnusedPoolAtOnce()
{
    QElapsedTimer timer;
    timer.start();
    const double waitedBefore = testsupport::ownReadyWaitMs();
    {
        // The pool is destroyed at the end of this block while its workers have never been given a
        // job, so they must be ended without one.
        CParallelTask pool(4, 0);
    }
    // Late only by what a busy machine kept this thread waiting for a processor.
    const double heldBack = testsupport::ownReadyWaitMs() - waitedBefore;
    QVERIFY2(timer.elapsed() < 1000 + heldBack, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestParallelTask)
#include "tst_ParallelTask.moc"
