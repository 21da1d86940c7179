/*
 * Drives the notifier through a fake source whose state the tests set, and runs the main queue by
 * hand, so nothing is reported until runUntilIdle(). The fixture's handlers append one word per
 * report to a list, which the tests compare in order. A last test uses the kernel-backed source
 * instead.
 */
#include "platform/network/NetworkReachability.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/network/FakeNetworkStatusSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class NetworkReachability : public testing::Test {
protected:
    void SetUp() override
    {
        reachability = platform::NetworkReachability::create(source);
        reachability->setReachableHandler([this](platform::NetworkReachability::Connection connection) {
            reports.push_back(connection == platform::NetworkReachability::Connection::wifi ? "wifi" : "other");
        });
        reachability->setUnreachableHandler([this] { reports.push_back("unreachable"); });
    }

    // Declared first and so destroyed last, after the reachability object that queues work in it.
    platform::TestEnvironment environment;
    std::shared_ptr<platform::FakeNetworkStatusSource> source = std::make_shared<platform::FakeNetworkStatusSource>();
    std::shared_ptr<platform::NetworkReachability> reachability;
    std::vector<std::string> reports; // touched on the main queue only
};

TEST_F(NetworkReachability, ReportsTheStartStateThenEachChangeOnTheQueue)
{
    source->setStatus({ true, false });
    ASSERT_TRUE(reachability->startNotifier(platform::DispatchQueue::main()));
    environment.runUntilIdle();
    EXPECT_EQ(reports, std::vector<std::string> { "other" });

    source->setStatus({ true, false });
    // Both updates come before the queue runs, so a report reads only the second one and the list
    // gains a single "wifi".
    source->setStatus({ true, true });
    environment.runUntilIdle();
    source->setStatus({ false, false });
    // The queue must run between "wifi" and "unreachable"; otherwise report() would see just the
    // final state.
    environment.runUntilIdle();
    EXPECT_EQ(reports, (std::vector<std::string> { "other", "wifi", "unreachable" })) << "an unchanged state is not reported";

    EXPECT_FALSE(reachability->startNotifier(platform::DispatchQueue::main())) << "already running";
}

TEST_F(NetworkReachability, StopDropsQueuedReportsAndRestartReportsAgain)
{
    ASSERT_TRUE(reachability->startNotifier(platform::DispatchQueue::main()));
    environment.runUntilIdle();
    source->setStatus({ true, true });
    // The Wi-Fi report is still queued here. Stopping raises the generation, so report() drops it
    // and "wifi" never appears in the list.
    reachability->stopNotifier();
    environment.runUntilIdle();
    source->setStatus({ true, false });
    environment.runUntilIdle();
    EXPECT_EQ(reports, std::vector<std::string> { "unreachable" });

    // The state was set to { true, false } while stopped, and the restart reports it as "other"
    // without a further change.
    ASSERT_TRUE(reachability->startNotifier(platform::DispatchQueue::main()));
    environment.runUntilIdle();
    EXPECT_EQ(reports, (std::vector<std::string> { "unreachable", "other" }));
}

TEST_F(NetworkReachability, StartFailsWhenTheNetworkCannotBeWatched)
{
    source->setStartFails(true);
    EXPECT_FALSE(reachability->startNotifier(platform::DispatchQueue::main()));
    environment.runUntilIdle();
    // startNotifier() returns before it queues its own first report, so even the start state stays
    // unreported.
    EXPECT_TRUE(reports.empty());
}

TEST_F(NetworkReachability, KernelBackedMonitorReportsThisMachinesState)
{
    auto real = platform::NetworkReachability::create();
    ASSERT_TRUE(real);
    int reportCount = 0;
    // Both handlers count, because the machine running the test may or may not have a default
    // route; either way the start gives one report.
    real->setReachableHandler([&](platform::NetworkReachability::Connection) { ++reportCount; });
    real->setUnreachableHandler([&] { ++reportCount; });
    ASSERT_TRUE(real->startNotifier(platform::DispatchQueue::main()));
    environment.runUntilIdle();
    real->stopNotifier();
    EXPECT_EQ(reportCount, 1);
}

}
