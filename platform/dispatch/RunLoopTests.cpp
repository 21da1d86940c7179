/*
 * Exercises a run loop in two ways: tasks handed over from another thread, and a pipe watched on
 * the calling thread. The first test gives its loop a thread of its own and stops it through a
 * task; the second pumps the current loop with runUntilIdle() and uses the result to tell whether
 * anything ran.
 */
#include "platform/dispatch/RunLoop.h"


#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

TEST(RunLoop, RunsPerformedTasksInOrderUntilStopped)
{
    std::mutex mutex;
    std::condition_variable condition;
    RunLoop* loop = nullptr;
    std::vector<int> order;
    std::thread thread([&] {
        RunLoop::current().stop();
        RunLoop::current().run(); // a stop before run() ends the next run at once
        {
            // The pointer is published after the first run() has returned, so receiving it already
            // shows that the early stop worked.
            std::lock_guard lock(mutex);
            loop = &RunLoop::current();
            condition.notify_one();
        }
        RunLoop::current().run();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(condition.wait_for(lock, std::chrono::seconds(10), [&] { return loop; }));
    }
    for (int i = 0; i < 100; ++i)
        loop->perform([&, i] { order.push_back(i); });
    // Performed last, so the stop comes after the 100 appends. The vector needs no lock because it
    // is read after join().
    loop->perform([&] { RunLoop::current().stop(); });
    thread.join();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(RunLoop::main().runUntilIdle());
}

TEST(RunLoop, WatchesFileDescriptorsUntilTheWatchIsDestroyed)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string received;
    Subscription watch = RunLoop::current().addFileDescriptor(fds[0], [&] {
        char buffer[16];
        const ssize_t count = read(fds[0], buffer, sizeof buffer);
        received.append(buffer, count > 0 ? count : 0);
        watch.reset();
    });
    EXPECT_FALSE(RunLoop::current().runUntilIdle());
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    EXPECT_TRUE(RunLoop::current().runUntilIdle());
    EXPECT_EQ(received, "ab");
    EXPECT_FALSE(watch);
    // The callback ended its own watch, so this byte stays in the pipe and the loop finds nothing
    // to run.
    ASSERT_EQ(write(fds[1], "c", 1), 1);
    EXPECT_FALSE(RunLoop::current().runUntilIdle());
    EXPECT_EQ(received, "ab");
    close(fds[0]);
    close(fds[1]);
    EXPECT_THROW(RunLoop::current().addFileDescriptor(fds[0], [] { }), std::system_error);
}
