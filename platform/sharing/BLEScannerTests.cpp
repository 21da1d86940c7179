/*
 * Runs scanners against a FakeNearbyBackend and checks which events come out, in which order and
 * on which queue. The fixture's handlers and activation completion append text to one shared list,
 * so completions and device events can be compared as a single sequence. Handlers run from
 * dispatch queues, so a test first sets up the whole scenario, then calls
 * environment.runUntilIdle(), and only then looks at the results.
 */
#include "platform/sharing/BLEScanner.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/sharing/FakeNearbyBackend.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class BLEScannerTest : public testing::Test {
protected:
    // Without a queue the setter is not called at all, so the scanner keeps its default queue,
    // which the first test depends on.
    std::shared_ptr<BLEScanner> makeScanner(std::shared_ptr<DispatchQueue> queue = nullptr)
    {
        auto scanner = BLEScanner::create(7, backend);
        if (queue)
            scanner->setDispatchQueue(queue);
        auto record = [this](const char* event) {
            // The returned lambda keeps only the pointer to the event name, so record() must be
            // given text that outlives the scanner, such as the literals below.
            return [this, event](const std::shared_ptr<BLEDevice>& device) {
                // Once one handler has run off the main queue this stays false, so a single check
                // at the end covers all recorded events.
                onMainQueue = onMainQueue && DispatchQueue::main()->isCurrent();
                events.push_back(std::string(event) + " " + device->identifier().value_or("-"));
            };
        };
        scanner->setDeviceFoundHandler(record("found"));
        scanner->setDeviceChangedHandler(record("changed"));
        scanner->setDeviceLostHandler(record("lost"));
        return scanner;
    }

    void activate(const std::shared_ptr<BLEScanner>& scanner)
    {
        // Success is recorded as "activated" and an error as "failed " plus its text, in the same
        // list as the device events.
        scanner->activate([this](const std::optional<Error>& error) {
            events.push_back(error ? "failed " + error->localizedDescription() : "activated");
        });
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TestEnvironment environment;
    std::shared_ptr<FakeNearbyBackend> backend = std::make_shared<FakeNearbyBackend>();
    std::vector<std::string> events;
    bool onMainQueue = true;
};

// A is in range before activation, so its "found" comes from the backend's replay just after the
// completion; B arrives later and takes the ordinary reporting path. That fixes the order
// "activated", "found A", "found B".
TEST_F(BLEScannerTest, ReportsOnTheMainQueueByDefault)
{
    auto inRange = std::make_shared<BLEDevice>("A");
    backend->find(inRange);
    auto scanner = makeScanner();
    scanner->setChangeFlags(~std::uint64_t { 0 });
    activate(scanner);
    auto arriving = std::make_shared<BLEDevice>("B");
    backend->find(arriving);
    backend->change(arriving);
    backend->lose(inRange);
    environment.runUntilIdle();

    EXPECT_EQ(events, (std::vector<std::string> { "activated", "found A", "found B", "changed B", "lost A" }));
    EXPECT_TRUE(onMainQueue);
    EXPECT_EQ(scanner->type(), 7);
    EXPECT_EQ(scanner->changeFlags(), ~std::uint64_t { 0 });
    EXPECT_EQ(backend->activeScanners(), std::vector { scanner });
}

TEST_F(BLEScannerTest, RunsHandlersOnItsQueue)
{
    auto queue = DispatchQueue::create("scanner.test");
    auto scanner = BLEScanner::create(7, backend);
    scanner->setDispatchQueue(queue);
    // Starts false, so the test also fails when the handler does not run at all.
    bool onQueue = false;
    scanner->setDeviceFoundHandler([&](const std::shared_ptr<BLEDevice>&) { onQueue = queue->isCurrent(); });
    scanner->activate({});
    backend->find(std::make_shared<BLEDevice>("A"));
    environment.runUntilIdle();
    EXPECT_TRUE(onQueue);
}

TEST_F(BLEScannerTest, NothingAfterInvalidateOrRelease)
{
    auto device = std::make_shared<BLEDevice>("A");
    auto invalidated = makeScanner();
    activate(invalidated);
    backend->find(device);
    invalidated->invalidate(); // the queued "activated" and "found A" are dropped as well
    auto released = makeScanner();
    activate(released);
    // The fake holds scanners weakly, so it does not keep this one alive. The queued "activated"
    // must not run either, or the list would not be empty.
    released.reset();
    backend->change(device);
    environment.runUntilIdle();

    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(backend->activeScanners().empty());
}

// The fake counts the failed attempt but does not add the scanner to its list, so the later find()
// has nobody to report to: one event, one activation, no active scanner.
TEST_F(BLEScannerTest, FailedActivationGetsTheErrorAndNoEvents)
{
    backend->setActivationError(Error(Error::posixDomain, EBUSY));
    auto scanner = makeScanner();
    activate(scanner);
    backend->find(std::make_shared<BLEDevice>("A"));
    environment.runUntilIdle();

    // An assertion rather than an expectation, because events[0] may not be read from an empty
    // list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "failed " + Error(Error::posixDomain, EBUSY).localizedDescription());
    EXPECT_EQ(backend->activationCount(), 1);
    EXPECT_TRUE(backend->activeScanners().empty());
}

// Uses the base NearbyBackend directly, whose activation reports ENOTSUP and whose paired peers
// are nothing rather than an empty list.
TEST_F(BLEScannerTest, WithoutTheFacilityActivationFails)
{
    auto scanner = BLEScanner::create(7, std::make_shared<NearbyBackend>());
    std::optional<Error> error;
    scanner->activate([&](const std::optional<Error>& received) { error = received; });
    environment.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), Error::posixDomain);
    EXPECT_EQ(error->code(), ENOTSUP);
    EXPECT_EQ(std::make_shared<NearbyBackend>()->pairedPeers(), std::nullopt);
}

}
}
