// Subjects and observers: attach once, detach safely, notify in order.
#include "edit/observer/QVEBaseObserver.h"

#include <QtTest>

namespace {
// Appends its name to a log shared by the observers of a test, so the log shows who was notified
// and in which order. With detachOnUpdate set, it also leaves that subject from inside its own
// update().
struct CountingObserver : QVEBaseObserver {
    QStringList *log;
    QString name;
    QVEBaseObserverSubject *detachOnUpdate = nullptr;
    CountingObserver(QStringList *l, QString n)
        : log(l)
        , name(std::move(n))
    {
    }
    void update() override
    {
        *log << name;
        if (detachOnUpdate)
            detachOnUpdate->detach(this);
    }
};
} // namespace

// Drives a subject with CountingObserver objects and reads the outcome from their log and from the
// subject's list.
class TestObservers : public QObject {
    Q_OBJECT
private slots:
    void attachesOnceAndNotifiesInOrder()
    {
        QStringList log;
        QVEBaseObserverSubject subject;
        CountingObserver a(&log, "a"), b(&log, "b");
        subject.attach(&a);
        // The repeated attach must not count: otherwise the log would read a, a, b.
        subject.attach(&a);
        subject.attach(&b);
        subject.attach(nullptr);
        QCOMPARE(a.subject(), static_cast<QVEBaseSubject *>(&subject));
        subject.notify();
        QCOMPARE(log, (QStringList { "a", "b" }));
    }

    void detachingIsSafe()
    {
        QStringList log;
        QVEBaseObserverSubject subject;
        CountingObserver a(&log, "a"), b(&log, "b"), stranger(&log, "x");
        subject.attach(&a);
        subject.attach(&b);
        // Detaching an observer that was never attached, or null, leaves both entries in place.
        subject.detach(&stranger);
        subject.detach(nullptr);
        QCOMPARE(subject.observers().size(), 2);
        // An observer that leaves while being notified does not break the round.
        a.detachOnUpdate = &subject;
        // Here a detaches itself while the subject is still notifying, so the list shrinks from
        // two to one during the round.
        subject.notify();
        QCOMPARE(subject.observers().size(), 1);
        QCOMPARE(a.subject(), static_cast<QVEBaseSubject *>(&subject)); // left as it was
        QVERIFY(log.contains("a"));
    }
};

QTEST_GUILESS_MAIN(TestObservers)
#include "tst_Observers.moc"
