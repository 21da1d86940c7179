/*
 * Drives the simulated nearby world through whole states and checks what comes out: the device
 * events a scanner reports, the peer list and the log. The fixture connects a BLEScanner to the
 * backend, and its handlers turn each event into a short text in a shared list. The fixture's
 * apply() empties that list, hands over a state, lets the queues run dry and returns what arrived,
 * so each expectation covers one step measured against the step before.
 */
#include "platform/sharing/SimulatedNearbyBackend.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/sharing/BLEScanner.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Repeated calls with one identifier differ only in level and paired flag, so a test decides
// exactly what the backend can see as a difference.
Value record(const char* identifier, double level, bool paired = true)
{
    Value::Dictionary fields { { "model", "Device1,8206" },
        { "batteryInfo", Value::Array { Value::Dictionary { { "batteryType", 4 }, { "batteryLevel", level }, { "batteryState", 0 } } } } };
    return Value::Dictionary { { "identifier", identifier }, { "paired", paired }, { "advertisementFields", fields } };
}

// Both keys are present even when the arrays are empty, so state({}) is a well-formed world with
// nothing in it.
Value state(Value::Array records, Value::Array peers = {})
{
    return Value::Dictionary { { "records", std::move(records) }, { "peers", std::move(peers) } };
}

class SimulatedNearbyBackendTest : public testing::Test {
protected:
    void SetUp() override
    {
        scanner = BLEScanner::create(7, backend);
        auto record = [this](const char* event) {
            return [this, event](const std::shared_ptr<BLEDevice>& device) {
                // The paired flag is read while the handler runs, so for a lost device the text
                // shows the last flag it had.
                events.push_back(std::string(event) + " " + *device->identifier() + (device->paired() ? " paired" : ""));
            };
        };
        scanner->setDeviceFoundHandler(record("found"));
        scanner->setDeviceChangedHandler(record("changed"));
        scanner->setDeviceLostHandler(record("lost"));
        scanner->activate({});
    }

    std::vector<std::string> apply(const Value& state)
    {
        // Without this, events of the previous step would be counted again in this one.
        events.clear();
        backend->apply(state);
        // Events reach the handlers through queues, so they are complete only once the environment
        // is idle.
        environment.runUntilIdle();
        return events;
    }

    TestEnvironment environment;
    std::shared_ptr<SimulatedNearbyBackend> backend = std::make_shared<SimulatedNearbyBackend>();
    std::shared_ptr<BLEScanner> scanner;
    std::vector<std::string> events;
};

TEST_F(SimulatedNearbyBackendTest, StepsBecomeFoundChangedAndLost)
{
    using Events = std::vector<std::string>;
    EXPECT_EQ(apply(state({ record("A", 0.5), record("B", 0.9, false) })), (Events { "found A paired", "found B" }));
    EXPECT_EQ(apply(state({ record("A", 0.5), record("B", 0.9, false) })), Events {});
    // A differs in its battery level (0.5 to 0.4) and B only in its paired flag; either difference
    // is enough for a change event.
    EXPECT_EQ(apply(state({ record("A", 0.4), record("B", 0.9, true) })), (Events { "changed A paired", "changed B paired" }));
    // Holding the pointer keeps the old A alive after it is lost, so a new device cannot get the
    // same address and make the comparison below meaningless.
    auto a = backend->devicesInRange().front();
    EXPECT_EQ(apply(state({ record("B", 0.9, true) })), (Events { "lost A paired" }));
    // The exact order counts here: the step's found event comes before its lost event.
    EXPECT_EQ(apply(state({ record("A", 0.4) })), (Events { "found A paired", "lost B paired" }));
    EXPECT_NE(backend->devicesInRange().front(), a) << "a device that comes back is a new record";
    // A dictionary without "records" empties the world, just as an empty array does.
    EXPECT_EQ(apply(Value::Dictionary {}), (Events { "lost A paired" }));
}

TEST_F(SimulatedNearbyBackendTest, PlaysTheTimelineOnTheClock)
{
    auto played = SimulatedNearbyBackend::play({ { 0, state({ record("A", 0.5) }) }, { 10, state({}) } });
    auto scanner = BLEScanner::create(7, played);
    std::vector<std::string> seen;
    scanner->setDeviceFoundHandler([&](const std::shared_ptr<BLEDevice>& device) { seen.push_back("found " + *device->identifier()); });
    scanner->setDeviceLostHandler([&](const std::shared_ptr<BLEDevice>& device) { seen.push_back("lost " + *device->identifier()); });
    // Runs the step at 0 before the scanner is activated, so A has to be reported although it came
    // into range earlier.
    environment.runUntilIdle();
    scanner->activate({});
    // Nine seconds stay short of the step at 10; the one second added below reaches it exactly.
    environment.advanceBy(seconds(9));
    EXPECT_EQ(seen, std::vector<std::string> { "found A" });
    environment.advanceBy(seconds(1));
    EXPECT_EQ(seen, (std::vector<std::string> { "found A", "lost A" }));
}

TEST_F(SimulatedNearbyBackendTest, PeersAreUpdatedInPlace)
{
    auto peer = [](const char* identifier, Value pairingState, const char* name) {
        return Value::Dictionary { { "identifier", identifier }, { "addressString", "AA:BB:CC:DD:EE:FF" }, { "name", name }, { "pairingState", pairingState } };
    };
    apply(state({}, { peer("A", true, "Buds"), peer("B", false, "Other") }));
    auto peers = *backend->pairedPeers();
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[0]->name(), "Buds");
    EXPECT_EQ(peers[1]->valueForKey("pairingState"), Value(false));

    // B is left out and goes, while A keeps its object and takes the new name. The pairing state
    // turns from a Boolean into text, which has to come back unchanged.
    apply(state({}, { peer("A", "maybe", "Renamed") }));
    auto later = *backend->pairedPeers();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0], peers[0]);
    EXPECT_EQ(later[0]->name(), "Renamed");
    EXPECT_EQ(later[0]->valueForKey("pairingState"), Value("maybe"));
    EXPECT_EQ(later[0]->addressString(), "AA:BB:CC:DD:EE:FF");
}

TEST_F(SimulatedNearbyBackendTest, MalformedInputIsLoggedAndSkipped)
{
    LogCapture capture;
    apply(state({ record("A", 0.5) }));
    EXPECT_TRUE(apply(Value("not a state")).empty()) << "the world stays as it was";

    // Only C is news. A repeats its known fields, the text and the numeric identifier give the two
    // "without identifier" lines, and the second A is skipped, so its level of 0.1 causes no
    // change event.
    Value::Array records { record("A", 0.5), Value("text"), Value::Dictionary { { "identifier", 5 } }, record("A", 0.1), record("C", 0.2) };
    EXPECT_EQ(apply(state(records)), std::vector<std::string> { "found C paired" });
    // A "records" value of the wrong type counts as no records, unlike a state of the wrong type,
    // which changes nothing.
    EXPECT_EQ(apply(Value::Dictionary { { "records", "none" } }), (std::vector<std::string> { "lost A paired", "lost C paired" }));
    EXPECT_TRUE(capture.contains("a state is not a dictionary"));
    EXPECT_EQ(capture.count("without identifier"), 2u);
    EXPECT_TRUE(capture.contains("a second entry of \"records\" for A"));
    EXPECT_TRUE(capture.contains("\"records\" is not an array"));
}

}
}
