/*
 * Checks that nested captures record independently and that no message is lost when several
 * threads log at once. Messages go in through a LogHandle and are read back through the capture's
 * queries.
 */
#include "platform/log/LogCapture.h"

#include "platform/log/LogHandle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(LogCapture, QueriesAndLifetime)
{
    LogHandle handle("org.example.test", "Unit");
    LogCapture outer;
    {
        LogCapture inner;
        handle.info("device added: pad");
        handle.info("device added: mouse");
        handle.error("device removed: pad");
        EXPECT_EQ(inner.count("added"), 2u);
        // The first and the third message contain "pad".
        EXPECT_EQ(inner.count("pad"), 2u);
        EXPECT_TRUE(inner.contains("removed"));
        EXPECT_FALSE(inner.contains("keyboard"));
        inner.clear();
        EXPECT_TRUE(inner.entries().empty());
    }
    handle.info("after inner");
    // Clearing and destroying the inner capture leaves the outer one's messages untouched.
    EXPECT_EQ(outer.messages(), (std::vector<std::string> {
        "device added: pad", "device added: mouse", "device removed: pad", "after inner" }));
}

TEST(LogCapture, RecordsFromManyThreads)
{
    LogCapture capture;
    LogHandle handle("org.example.test", "Unit");
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // The thread number is captured by value because the loop goes on changing it; the handle
        // outlives the threads, which are joined below.
        threads.emplace_back([&handle, thread] {
            for (int index = 0; index < 200; ++index)
                handle.info("thread %d message %d", thread, index);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads write 200 messages each, and joining them first ensures that all have been
    // recorded.
    EXPECT_EQ(capture.count("message"), 800u);
    EXPECT_EQ(capture.count("thread 3 "), 200u);
}

} // namespace
} // namespace platform
