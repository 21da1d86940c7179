#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Clang's thread-safety annotations (checked by the clang build with -Wthread-safety; other
// compilers ignore them), and a mutex the analysis understands.
//
//     Mutex m_mutex;
//     int m_count PLATFORM_GUARDED_BY(m_mutex);
//     void bumpLocked() PLATFORM_REQUIRES(m_mutex);
//     void bump() { MutexLocker lock(m_mutex); bumpLocked(); }
#if defined(__clang__)
#define PLATFORM_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define PLATFORM_THREAD_ANNOTATION(x)
#endif

#define PLATFORM_CAPABILITY(x) PLATFORM_THREAD_ANNOTATION(capability(x))
#define PLATFORM_SCOPED_CAPABILITY PLATFORM_THREAD_ANNOTATION(scoped_lockable)
#define PLATFORM_GUARDED_BY(x) PLATFORM_THREAD_ANNOTATION(guarded_by(x))
#define PLATFORM_PT_GUARDED_BY(x) PLATFORM_THREAD_ANNOTATION(pt_guarded_by(x))
#define PLATFORM_REQUIRES(...) PLATFORM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define PLATFORM_ACQUIRE(...) PLATFORM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define PLATFORM_RELEASE(...) PLATFORM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define PLATFORM_EXCLUDES(...) PLATFORM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace platform {

// std::mutex as a capability. Not recursive.
class PLATFORM_CAPABILITY("mutex") Mutex {
public:
    void lock() PLATFORM_ACQUIRE() { m_mutex.lock(); }
    void unlock() PLATFORM_RELEASE() { m_mutex.unlock(); }

private:
    friend class MutexLocker;
    std::mutex m_mutex;
};

// Holds a Mutex from construction to destruction; it may be released and taken again in between,
// and a condition variable may be waited on with it (the mutex is released while waiting and
// held again when the wait returns).
class PLATFORM_SCOPED_CAPABILITY MutexLocker {
public:
    explicit MutexLocker(Mutex& mutex) PLATFORM_ACQUIRE(mutex)
        : m_lock(mutex.m_mutex)
    {
    }
    ~MutexLocker() PLATFORM_RELEASE() { }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

    void lock() PLATFORM_ACQUIRE() { m_lock.lock(); }
    void unlock() PLATFORM_RELEASE() { m_lock.unlock(); }

    // One wait, which may end spuriously: callers test their condition in a loop.
    void wait(std::condition_variable& condition) { condition.wait(m_lock); }
    // False when the deadline passed.
    bool waitUntil(std::condition_variable& condition, std::chrono::steady_clock::time_point deadline)
    {
        return condition.wait_until(m_lock, deadline) == std::cv_status::no_timeout;
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace platform
