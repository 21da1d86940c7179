#include "platform/dispatch/WorkerPool.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSourceTimer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using platform::DispatchQueue;
using platform::Duration;

#ifdef __SANITIZE_THREAD__
// ThreadSanitizer's runtime keeps a thread of its own.
constexpr size_t runtimeThreads = 1;
#else
constexpr size_t runtimeThreads = 0;
#endif

size_t processThreads()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// With the real clock, deadlines wait on the pool's own idle workers: the thread a deadline wakes
// runs the work the timer hands to its queue, and no timer thread exists.
TEST(WorkerPool, TimersFireOnTheWorkerTheirDeadlineWokeWithNoTimerThread)
{
    auto queue = DispatchQueue::create("timers");
    auto other = DispatchQueue::create("scheduling");
    auto timer = platform::DispatchSourceTimer::create(queue);
    std::promise<pid_t> timerFired;
    timer->setEventHandler([&] { timerFired.set_value(gettid()); });
    timer->schedule(Clock::now() + 2ms, std::nullopt, Duration::zero());
    timer->resume();
    // A deadline set by a worker's own task is looked after once the task has ended.
    std::promise<void> delayedRan;
    other->async([&] { queue->asyncAfter(3ms, [&] { delayedRan.set_value(); }); });

    auto fired = timerFired.get_future();
    ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
    EXPECT_NE(fired.get(), gettid());
    ASSERT_EQ(delayedRan.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_LE(processThreads(), 1 + runtimeThreads + platform::WorkerPool::shared().threadCount()) << "only the main thread and the workers";
    timer->cancel();
}

}
