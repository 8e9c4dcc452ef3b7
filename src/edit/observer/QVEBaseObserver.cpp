/*
 * Adds observers to the list once each and updates them in the order they were attached.
 */
#include "edit/observer/QVEBaseObserver.h"

void QVEBaseObserverSubject::attach(QVEBaseObserver *observer)
{
    if (!observer || m_observers.contains(observer))
        return;
    observer->setSubject(this);
    m_observers.append(observer);
}

void QVEBaseObserverSubject::detach(QVEBaseObserver *observer)
{
    if (observer)
        m_observers.removeOne(observer);
}

void QVEBaseObserverSubject::notify()
{
    // Reads size() on each pass, since update() may shorten the list.
    for (int i = 0; i < m_observers.size(); ++i)
        m_observers.at(i)->update();
}
