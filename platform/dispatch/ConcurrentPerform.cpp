#include "platform/dispatch/ConcurrentPerform.h"

#include "platform/dispatch/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct Iterations {
    Iterations(size_t count, const std::function<void(size_t)>& body)
        : count(count)
        , body(body)
    {
    }

    const size_t count;
    const std::function<void(size_t)>& body;
    std::atomic<size_t> next { 0 };
    std::mutex mutex;
    std::condition_variable allDone;
    size_t done = 0;
};

// Claims and runs iterations until none is left. `body` is touched only after a claim succeeded,
// that is while the caller still waits, so helpers that start late never see a dangling body.
void runIterations(Iterations& iterations) noexcept
{
    for (;;) {
        const size_t index = iterations.next.fetch_add(1);
        if (index >= iterations.count)
            return;
        iterations.body(index);
        std::lock_guard lock(iterations.mutex);
        if (++iterations.done == iterations.count)
            iterations.allDone.notify_all();
    }
}

}

void concurrentPerform(size_t iterations, const std::function<void(size_t)>& body)
{
    if (!iterations)
        return;
    auto shared = std::make_shared<Iterations>(iterations, body);
    const size_t helpers = std::min(iterations, WorkerPool::shared().width()) - 1;
    for (size_t i = 0; i < helpers; ++i)
        WorkerPool::shared().submit([shared] { runIterations(*shared); });
    runIterations(*shared);
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->done == shared->count; });
}

}
