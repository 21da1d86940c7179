/*
 * Checks that each index runs once and that calls made from a fully occupied worker pool still
 * finish.
 */
#include "platform/dispatch/ConcurrentPerform.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <vector>

using namespace platform;

TEST(ConcurrentPerform, RunsEveryIterationExactlyOnce)
{
    // Zero returns before any work is shared out, and one leaves no helpers, so the caller runs it
    // alone.
    for (size_t iterations : { 0, 1, 7, 1000 }) {
        SCOPED_TRACE(iterations);
        std::vector<std::atomic<int>> calls(iterations);
        concurrentPerform(iterations, [&](size_t index) { ++calls[index]; });
        for (auto& count : calls)
            EXPECT_EQ(count, 1);
    }
}

TEST(ConcurrentPerform, FinishesWhenCalledFromEveryWorker)
{
    const size_t width = WorkerPool::shared().width();
    std::latch allRunning(static_cast<std::ptrdiff_t>(width));
    std::atomic<size_t> calls = 0;
    std::vector<std::shared_ptr<DispatchQueue>> queues;
    for (size_t i = 0; i < width; ++i) {
        queues.push_back(DispatchQueue::create("caller"));
        queues.back()->async([&] {
            // No caller goes on until all of them hold a worker, which leaves none free to help at
            // that moment.
            allRunning.arrive_and_wait();
            concurrentPerform(50, [&](size_t) { ++calls; });
        });
    }
    // Each sync returns only after that queue's async task, so the count is final when it is read.
    for (auto& queue : queues)
        queue->sync([] { });
    EXPECT_EQ(calls, width * 50);
}
