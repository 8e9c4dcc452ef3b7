// The picture queue between pushes and the video thread: every picture put is taken once and in
// order while both sides run at once, a full ring refuses, the end wakes a waiting taker, and lent
// pixels go back to their owner whether they were taken or left queued.
#include "engine/PictureRing.h"

#include <QtTest>

#include <atomic>
#include <thread>

using nxc::PictureItem;
using nxc::PictureRing;

class tst_PictureRing : public QObject {
    Q_OBJECT

private slots:
    void takesEveryPictureOnceInOrder();
    void refusesWhenFullAndHandsLeftoversBack();
    void endWakesAWaitingTaker();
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

QTEST_GUILESS_MAIN(tst_PictureRing)
#include "tst_PictureRing.moc"
