#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace platform {

// Counts the work that is queued or running on the worker pool and on the main run loop, so that a
// test can tell exactly when everything is idle. Internal to the dispatch layer: the pool and the
// main run loop call add() before a job becomes visible and finish() after it has run and its
// closure has been destroyed. Any thread.
class PendingWork {
public:
    static PendingWork& shared();

    void add();
    void finish();
    // Wakes waiters so that they check their condition again.
    void notify();
    // Blocks until nothing is pending or `ready()` holds (checked under the counter's lock); returns
    // whether nothing is pending.
    bool waitUntilIdleOr(const std::function<bool()>& ready);

private:
    PendingWork() = default;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_count = 0;
};

}
