// The observer pattern the output-format views are built on: subjects tell their observers
// to update; an observer remembers the subject it watches.
#pragma once

#include <QList>

class QVEBaseSubject;

class QVEBaseObserver {
public:
    explicit QVEBaseObserver(QVEBaseSubject *subject = nullptr)
        : m_subject(subject)
    {
    }
    virtual ~QVEBaseObserver() = default;

    virtual void update() = 0;
    virtual QVEBaseSubject *subject() const { return m_subject; }
    virtual void setSubject(QVEBaseSubject *subject) { m_subject = subject; }

private:
    QVEBaseSubject *m_subject;
};

class QVEBaseSubject {
public:
    virtual ~QVEBaseSubject() = default;

    virtual void attach(QVEBaseObserver *observer) = 0;
    virtual void detach(QVEBaseObserver *observer) = 0;
    virtual void notify() = 0;
};

// A subject with a list of observers it does not own.
class QVEBaseObserverSubject : public QVEBaseSubject {
public:
    // Ignores a null observer and one already attached; tells the observer its subject.
    void attach(QVEBaseObserver *observer) override;
    // Removes the observer's first occurrence; its subject pointer stays as it is.
    void detach(QVEBaseObserver *observer) override;
    // Updates the observers in order; an observer may detach itself or others meanwhile.
    void notify() override;

    const QList<QVEBaseObserver *> &observers() const { return m_observers; }

private:
    QList<QVEBaseObserver *> m_observers;
};
