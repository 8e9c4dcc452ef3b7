// Data that threads share, kept with its mutex: the data is reached only through a lock, so no
// caller can forget it. Plain C++ on purpose: it lives in the engine, the lowest library, so the
// engine, the platform layers and every subsystem share this one holder; and its std::mutex is
// one that thread checkers follow (Qt's own mutex waits on futexes they cannot see).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

template <typename T> class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value)
        : m_value(std::move(value))
    {
    }
    Guarded(const Guarded &) = delete;
    Guarded &operator=(const Guarded &) = delete;

    // The data while the returned object lives; the lock is released when it goes.
    class Access {
    public:
        Access(std::mutex &mutex, T &value)
            : m_lock(mutex)
            , m_value(value)
        {
        }
        Access(std::unique_lock<std::mutex> lock, T &value)
            : m_lock(std::move(lock))
            , m_value(value)
        {
        }
        T *operator->() const { return &m_value; }
        T &operator*() const { return m_value; }

    private:
        std::unique_lock<std::mutex> m_lock;
        T &m_value;
    };
    class ConstAccess {
    public:
        ConstAccess(std::mutex &mutex, const T &value)
            : m_lock(mutex)
            , m_value(value)
        {
        }
        const T *operator->() const { return &m_value; }
        const T &operator*() const { return m_value; }

    private:
        std::unique_lock<std::mutex> m_lock;
        const T &m_value;
    };

    Access lock() { return Access(m_mutex, m_value); }
    ConstAccess lock() const { return ConstAccess(m_mutex, m_value); }

    // Waits on the condition until the predicate holds for the data; the predicate runs under the
    // lock. Whoever changes the data notifies the condition after.
    template <typename Predicate> void wait(std::condition_variable &condition, Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        condition.wait(lock, [&] { return predicate(const_cast<const T &>(m_value)); });
    }

    // Waits on the condition until the predicate holds for the data or the time is up; the
    // predicate runs under the lock. Whoever changes the data notifies the condition after.
    template <typename Rep, typename Period, typename Predicate>
    bool waitFor(std::condition_variable &condition, std::chrono::duration<Rep, Period> timeout, Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return condition.wait_for(lock, timeout, [&] { return predicate(const_cast<const T &>(m_value)); });
    }

    // Waits as waitFor does, then gives the data with the lock still held, whether the predicate
    // holds or the time is up.
    template <typename Rep, typename Period, typename Predicate>
    Access lockAfterWait(
        std::condition_variable &condition, std::chrono::duration<Rep, Period> timeout, Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        condition.wait_for(lock, timeout, [&] { return predicate(const_cast<const T &>(m_value)); });
        return Access(std::move(lock), m_value);
    }

    // A copy taken under the lock.
    T get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
    }
    // Reads and empties in one step.
    T take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        T value = std::move(m_value);
        m_value = T();
        return value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value {};
};
