// The picture queue between pushes and the video thread: every picture put is taken once and in
// order while both sides run at once, a full ring refuses, the end wakes a waiting taker, and lent
// pixels go back to their owner whether they were taken or left queued. And the audio thread's
// wait on its guarded inbox: it takes what was pushed in the same lock its wait ended in.
#include "engine/Guarded.h"
#include "engine/PictureRing.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <numeric>
#include <thread>
#include <vector>

using nxc::PictureItem;
using nxc::PictureRing;

class tst_PictureRing : public QObject {
    Q_OBJECT

private slots:
    void takesEveryPictureOnceInOrder();
    void refusesWhenFullAndHandsLeftoversBack();
    void endWakesAWaitingTaker();
    void restartOfTheSameSizeKeepsItsPool();
    void guardedWaitEndsWithTheDataStillLocked();
};

namespace {

void countBack(void *user)
{
    ++*static_cast<std::atomic<int> *>(user);
}

} // namespace

void tst_PictureRing::takesEveryPictureOnceInOrder()
{
    PictureRing ring;
    ring.start(3, 16);
    const int count = 20000;
    std::atomic<int> returned { 0 };
    std::vector<int64_t> seen;
    std::thread taker([&] {
        while (PictureItem *item = ring.take()) {
            seen.push_back(item->index);
            ring.done();
        }
    });
    for (int i = 0; i < count;) {
        PictureItem *item = ring.freePlace();
        if (!item) {
            std::this_thread::yield(); // the taker is behind
            continue;
        }
        item->index = i++;
        item->data = ring.freeBuffer().data();
        item->release = &countBack;
        item->owner = &returned;
        ring.put();
    }
    ring.end();
    taker.join();
    QCOMPARE(int(seen.size()), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(seen[i], int64_t(i));
    QCOMPARE(returned.load(), count);
    QCOMPARE(ring.waiting(), size_t(0));
}

void tst_PictureRing::refusesWhenFullAndHandsLeftoversBack()
{
    PictureRing ring;
    std::atomic<int> returned { 0 };
    ring.start(2, 16);
    QCOMPARE(ring.freeBuffer().size(), size_t(16));
    for (int i = 0; i < 2; ++i) {
        PictureItem *item = ring.freePlace();
        QVERIFY(item);
        item->release = &countBack;
        item->owner = &returned;
        ring.put();
    }
    QVERIFY(!ring.hasRoom());
    QVERIFY(!ring.freePlace());
    QVERIFY(ring.take());
    ring.done();
    QCOMPARE(returned.load(), 1);
    QVERIFY(ring.hasRoom());
    ring.clear(); // the one still queued goes back too
    QCOMPARE(returned.load(), 2);
    QVERIFY(!ring.freePlace());
}

void tst_PictureRing::endWakesAWaitingTaker()
{
    PictureRing ring;
    ring.start(2, 16);
    std::atomic<bool> ended { false };
    std::thread taker([&] { ended = ring.take() == nullptr; });
    ring.end();
    taker.join();
    QVERIFY(ended.load());
}

// A split closes one recording and opens the next at the same size at once: its pool is taken
// again, not mapped and filled anew (a 1080p pool took over a second on a busy machine, with no
// picture taken meanwhile). A pool of another size is made new.
void tst_PictureRing::restartOfTheSameSizeKeepsItsPool()
{
    constexpr size_t kBytes = 64;
    nxc::PictureRing ring;
    ring.start(3, kBytes);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(ring.freePlace());
        ring.freeBuffer().assign(kBytes, uint8_t(0xA0 + i));
        ring.put();
    }
    ring.clear();
    ring.start(3, kBytes);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(ring.freePlace());
        QCOMPARE(ring.freeBuffer().size(), kBytes);
        QCOMPARE(int(ring.freeBuffer().front()), 0xA0 + i);
        ring.put();
    }
    ring.clear();
    ring.start(3, kBytes * 2);
    QVERIFY(ring.freePlace());
    QCOMPARE(ring.freeBuffer().size(), kBytes * 2);
    QCOMPARE(int(ring.freeBuffer().front()), 0);
}

void tst_PictureRing::guardedWaitEndsWithTheDataStillLocked()
{
    Guarded<std::vector<int>> inbox;
    std::condition_variable wake;
    auto waiting = [](const std::vector<int> &blocks) { return !blocks.empty(); };
    // Nothing pushed: the wait ends at its time-out, and the data comes all the same.
    QVERIFY(inbox.lockAfterWait(wake, std::chrono::milliseconds(1), waiting)->empty());

    constexpr int kBlocks = 2000;
    std::thread pusher([&] {
        for (int n = 1; n <= kBlocks; ++n) {
            inbox.lock()->push_back(n);
            wake.notify_one();
        }
    });
    std::vector<int> taken;
    QElapsedTimer clock;
    clock.start();
    while (int(taken.size()) < kBlocks && clock.elapsed() < 60000) {
        const auto blocks = inbox.lockAfterWait(wake, std::chrono::seconds(10), waiting);
        taken.insert(taken.end(), blocks->begin(), blocks->end());
        blocks->clear();
    }
    pusher.join();
    std::vector<int> expected(kBlocks);
    std::iota(expected.begin(), expected.end(), 1);
    QVERIFY(taken == expected);
}

QTEST_GUILESS_MAIN(tst_PictureRing)
#include "tst_PictureRing.moc"
