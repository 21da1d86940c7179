/*
 * Runs the nearby-device source against a fake scanner backend and checks its table, the delegate
 * calls, the log and the scanner's life. The usual path is find, change or lose on the backend,
 * then `runUntilIdle()` so that the main queue delivers the event, then a look at
 * `connectedDevices()` and the delegate's count. The fixture offers a source that is not yet
 * started, and three paired peers that found records can match. Tests that run tables of cases
 * make a fresh source for each case, so entries and counts do not carry over.
 */
#include "framework/sources/ble/BLEDeviceProvider.h"

#include "framework/model/FakeDevice.h"
#include "framework/observer/DeviceObserver.h"
#include "framework/observer/FakeDeviceProvider.h"
#include "framework/sources/ble/SFBLEDeviceWrapper.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/sharing/BatteryInfo.h"
#include "platform/sharing/FakeNearbyBackend.h"
#include "platform/workspace/Workspace.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ampora {
namespace {

using platform::BatteryInfo;
using platform::BLEDevice;
using platform::ClassicPeer;
using platform::Value;

// Counts the notices and remembers whether all of them came on the main queue; with no notice at
// all, `onMainQueue` stays true.
class CountingDelegate final : public DeviceProviderDelegate {
public:
    void deviceProviderDidUpdateDeviceList(DeviceProvider&) override
    {
        // The flag is combined with its old value, so one call on another queue leaves it false
        // even if later calls are on the main queue.
        onMainQueue = onMainQueue && platform::DispatchQueue::main()->isCurrent();
        ++count;
    }
    int count = 0;
    bool onMainQueue = true;
};

// One record each for the left bud (2), the right bud (3) and the case (1). The default bud levels
// are close enough to be merged into one row, which the observer test at the end depends on.
Value budsFields(double left = 0.8, double right = 0.78)
{
    return Value::Dictionary { { "model", "Device1,8206" },
        { "batteryInfo", BatteryInfo::listValue({ { 2, left, 0 }, { 3, right, 0 }, { 1, 0.5, 0 } }) } };
}

// Each call makes a new object. The source keys its table by identifier, so two records made for
// "A" stand for the same entry.
std::shared_ptr<BLEDevice> record(const char* identifier, bool paired = true)
{
    return std::make_shared<BLEDevice>(identifier, budsFields(), paired);
}

// An empty `pairingState` makes a peer without that value, which differs from one that holds
// false. The default address is the same for each peer, so tests that compare wrapper identifiers
// must pass addresses of their own.
std::shared_ptr<ClassicPeer> peer(const char* identifier, std::optional<Value> pairingState = Value(true), const char* address = "AA:BB:CC:DD:EE:FF")
{
    return ClassicPeer::create(identifier, address, "Buds", std::move(pairingState));
}

class BLEDeviceProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The addresses differ because wrapper identifiers are built from them, not from "A", "B"
        // and "C".
        backend->setPairedPeers(std::vector { peer("A", Value(true), "AA:AA:AA:AA:AA:AA"), peer("B", Value(true), "BB:BB:BB:BB:BB:BB"),
            peer("C", Value(true), "CC:CC:CC:CC:CC:CC") });
        provider = BLEDeviceProvider::create();
        provider->setDelegate(delegate);
    }

    void startAndSettle()
    {
        // Activation reports its outcome through the main queue, so the queue is run before a test
        // looks at the scanner or the log.
        provider->start();
        environment.runUntilIdle();
    }

    // The records behind the listed wrappers, by identifier.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> identifiers;
        for (const auto& device : provider->connectedDevices())
            identifiers.push_back(*std::dynamic_pointer_cast<const SFBLEDeviceWrapper>(device)->bleDevice()->identifier());
        // Sorting keeps the comparisons independent of the order in which the source lists its
        // entries.
        std::sort(identifiers.begin(), identifiers.end());
        return identifiers;
    }

    // Members are destroyed in reverse order: the source goes first, then the delegate, the
    // override and the backend, and the environment with its queues last. Keep this order when
    // adding members, so that the source does not outlive what it uses.
    platform::TestEnvironment environment;
    std::shared_ptr<platform::FakeNearbyBackend> backend = std::make_shared<platform::FakeNearbyBackend>();
    platform::ScopedOverride<std::shared_ptr<platform::NearbyBackend>> installed { platform::NearbyBackend::backendOverride(), backend };
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<BLEDeviceProvider> provider;
};

TEST_F(BLEDeviceProviderTest, StartSetsUpTheScanner)
{
    // The capture has to exist before the start, because the message is logged while the scanner
    // activates.
    platform::LogCapture capture;
    startAndSettle();
    auto scanners = backend->activeScanners();
    ASSERT_EQ(scanners.size(), 1u);
    EXPECT_EQ(scanners[0]->type(), 7);
    EXPECT_EQ(scanners[0]->changeFlags(), ~std::uint64_t { 0 });
    EXPECT_EQ(scanners[0]->dispatchQueue(), platform::DispatchQueue::main());
    EXPECT_TRUE(capture.contains("did activate scanner"));
}

// Calls `handleFoundDevice()` directly, without a scanner. Table and delegate are checked straight
// afterwards without running the queue, so the update and the notice must both be finished when
// the call returns.
TEST_F(BLEDeviceProviderTest, FoundRecordsNeedAPairedPeerOfTheSameIdentifier)
{
    struct Case {
        const char* name;
        // No value means that the manager cannot give a list, which is a different case from an
        // empty list; both must leave the table empty.
        std::optional<std::vector<std::shared_ptr<ClassicPeer>>> peers;
        std::shared_ptr<BLEDevice> found;
        bool listed;
    };
    // Two cases are easy to break. `Value(1)` must not be taken for true, and with two peers "A",
    // the first false and the second true, only the first is consulted, so nothing is listed.
    const Case cases[] = {
        { "a paired peer of the same identifier", std::vector { peer("X"), peer("A") }, record("A"), true },
        { "no peer of the identifier", std::vector { peer("X") }, record("A"), false },
        { "no peers at all", std::vector<std::shared_ptr<ClassicPeer>> {}, record("A"), false },
        { "the manager cannot tell", std::nullopt, record("A"), false },
        { "pairing state false", std::vector { peer("A", Value(false)) }, record("A"), false },
        { "pairing state not a Boolean", std::vector { peer("A", Value(1)) }, record("A"), false },
        { "no pairing state", std::vector { peer("A", std::nullopt) }, record("A"), false },
        { "later peers of the identifier are not tried", std::vector { peer("A", Value(false)), peer("A") }, record("A"), false },
        { "a record without identifier", std::vector { peer("A") }, std::make_shared<BLEDevice>(std::nullopt, budsFields(), true), false },
        { "the record's paired flag does not matter here", std::vector { peer("A") }, record("A", false), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto fresh = BLEDeviceProvider::create();
        auto counter = std::make_shared<CountingDelegate>();
        fresh->setDelegate(counter);
        // Set after the source was created: peers are looked up when a record is found, not
        // remembered from creation.
        backend->setPairedPeers(testCase.peers);
        fresh->handleFoundDevice(testCase.found);
        EXPECT_EQ(fresh->connectedDevices().size(), testCase.listed ? 1u : 0u);
        EXPECT_EQ(counter->count, testCase.listed ? 1 : 0);
    }
}

// Plays event sequences through a started scanner and compares the final table and the number of
// notices.
TEST_F(BLEDeviceProviderTest, FoundChangedAndLostSequences)
{
    enum class Event { find, change, lose, loseUnpaired };
    struct Case {
        const char* name;
        std::vector<std::pair<Event, const char*>> events;
        std::vector<std::string> listed;
        int told;
    };
    using enum Event;
    // In the third case the notices are find A, find B and lose A, so 3, and "B" remains. A loss
    // with the paired flag set is told even when the record was never listed; with the flag clear
    // it is neither told nor applied.
    const Case cases[] = {
        { "found then changed: one entry, told twice", { { find, "A" }, { change, "A" } }, { "A" }, 2 },
        { "changed alone lists it", { { change, "A" } }, { "A" }, 1 },
        { "lost with paired set removes it", { { find, "A" }, { find, "B" }, { lose, "A" } }, { "B" }, 3 },
        { "lost with paired set, never listed: told, nothing removed", { { find, "B" }, { lose, "A" } }, { "B" }, 2 },
        { "lost with paired clear changes nothing", { { find, "A" }, { loseUnpaired, "A" } }, { "A" }, 1 },
        { "an unmatched record is ignored", { { find, "Z" }, { change, "Z" } }, {}, 0 },
        { "three records, three entries", { { find, "A" }, { find, "B" }, { find, "C" } }, { "A", "B", "C" }, 3 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A backend for each case keeps events away from the scanners of earlier cases. It has to
        // be installed before the source is created and started, and the override ends with the
        // loop body.
        auto fake = std::make_shared<platform::FakeNearbyBackend>();
        fake->setPairedPeers(backend->pairedPeers());
        platform::ScopedOverride replaced(platform::NearbyBackend::backendOverride(), fake);
        auto fresh = BLEDeviceProvider::create();
        auto counter = std::make_shared<CountingDelegate>();
        fresh->setDelegate(counter);
        fresh->start();
        // Holds one record per identifier, so that a change or loss acts on the very object that
        // was found before.
        std::map<std::string, std::shared_ptr<BLEDevice>> records;
        for (const auto& [event, identifier] : testCase.events) {
            auto& device = records[identifier];
            if (!device)
                device = record(identifier);
            switch (event) {
            case find:
                fake->find(device);
                break;
            case change:
                fake->change(device);
                break;
            case lose:
            case loseUnpaired:
                // The flag is set just before the loss, because it is what decides whether the
                // source removes the entry.
                device->setPaired(event == lose);
                fake->lose(device);
                break;
            }
            // Each event is delivered before the next one is prepared; otherwise a later
            // `setPaired()` could alter a record whose earlier event is still waiting.
            environment.runUntilIdle();
        }
        std::vector<std::string> identifiers;
        for (const auto& device : fresh->connectedDevices())
            identifiers.push_back(*std::dynamic_pointer_cast<const SFBLEDeviceWrapper>(device)->bleDevice()->identifier());
        std::sort(identifiers.begin(), identifiers.end());
        EXPECT_EQ(identifiers, testCase.listed);
        EXPECT_EQ(counter->count, testCase.told);
        EXPECT_TRUE(counter->onMainQueue);
    }
}

// The table keeps pairs, not wrappers, so two calls give different objects for the same entries.
TEST_F(BLEDeviceProviderTest, ConnectedDevicesAreNewWrappersOfEachPair)
{
    startAndSettle();
    for (const char* identifier : { "A", "B", "C" })
        backend->find(record(identifier));
    environment.runUntilIdle();

    auto first = provider->connectedDevices();
    auto second = provider->connectedDevices();
    ASSERT_EQ(first.size(), 3u);
    std::vector<std::string> identifiers;
    for (size_t index = 0; index < first.size(); ++index) {
        auto wrapper = std::dynamic_pointer_cast<const SFBLEDeviceWrapper>(first[index]);
        ASSERT_TRUE(wrapper);
        EXPECT_NE(first[index], second[index]);
        // Shows that each record was stored with its own peer and not with another paired one.
        EXPECT_EQ(wrapper->peer()->identifier(), *wrapper->bleDevice()->identifier());
        identifiers.push_back(wrapper->identifier());
    }
    std::sort(identifiers.begin(), identifiers.end());
    // The peer address "AA:AA:AA:AA:AA:AA" becomes "aa-aa-aa-aa-aa-aa": lower case, with hyphens
    // for colons.
    EXPECT_EQ(identifiers, (std::vector<std::string> { "aa-aa-aa-aa-aa-aa", "bb-bb-bb-bb-bb-bb", "cc-cc-cc-cc-cc-cc" }));
}

TEST_F(BLEDeviceProviderTest, StopKeepsTheTableAndAWakeAfterStopDoesNothing)
{
    startAndSettle();
    backend->find(record("A"));
    environment.runUntilIdle();
    provider->stop();
    EXPECT_TRUE(backend->activeScanners().empty());
    EXPECT_EQ(listed(), std::vector<std::string> { "A" });

    // The source is still registered for wakes after `stop()`, but holds no scanner to restart, so
    // the activation count stays at the 1 from the start.
    platform::Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_TRUE(backend->activeScanners().empty());
    EXPECT_EQ(backend->activationCount(), 1);

    // With no active scanner the loss reaches nobody, and "A" stays listed although its paired
    // flag is set.
    backend->lose(record("A"));
    environment.runUntilIdle();
    EXPECT_EQ(listed(), std::vector<std::string> { "A" }) << "a stopped source hears nothing";
    // A second `stop()` must be accepted while no scanner is held.
    provider->stop();
}

// A wake must swap the scanner without emptying the table.
TEST_F(BLEDeviceProviderTest, WakeWhileStartedReplacesTheScanner)
{
    // This source is registered for wakes as well; it is kept alive through the test to show that
    // a wake does not start it.
    auto neverStarted = BLEDeviceProvider::create();
    startAndSettle();
    auto a = record("A");
    backend->find(a);
    environment.runUntilIdle();
    // Keeping the old scanner here lets the test look at it after the source has let go of it.
    auto before = backend->activeScanners();
    ASSERT_EQ(before.size(), 1u);
    const int toldBefore = delegate->count;

    platform::Workspace::shared().postDidWake();
    environment.runUntilIdle();
    auto after = backend->activeScanners();
    ASSERT_EQ(after.size(), 1u) << "only the started source makes a scanner";
    EXPECT_NE(after[0], before[0]);
    EXPECT_TRUE(before[0]->isInvalidated());
    // One activation comes from the start and one from the wake; a reaction by the source that was
    // never started would make it 3.
    EXPECT_EQ(backend->activationCount(), 2);
    EXPECT_EQ(listed(), std::vector<std::string> { "A" });
    // The table is keyed by identifier, so finding "A" again adds one notice but no second entry.
    EXPECT_EQ(delegate->count, toldBefore + 1) << "the new scanner finds the device again";

    backend->lose(a);
    environment.runUntilIdle();
    EXPECT_TRUE(listed().empty()) << "the new scanner's events update the table";
}

// A failed activation leaves the scanner held, and that is what allows the next wake to try again.
TEST_F(BLEDeviceProviderTest, FailedActivationIsLoggedAndTheSourceStaysStarted)
{
    platform::LogCapture capture;
    const platform::Error error(platform::Error::posixDomain, EBUSY);
    backend->setActivationError(error);
    startAndSettle();
    auto entries = capture.entries();
    auto failure = std::find_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.message.starts_with("failed to activate scanner"); });
    ASSERT_NE(failure, entries.end());
    EXPECT_EQ(failure->level, platform::LogLevel::error);
    EXPECT_EQ(failure->message, "failed to activate scanner: " + error.localizedDescription());
    EXPECT_EQ(backend->activationCount(), 1) << "no retry";

    // Cleared before the wake so that the second activation can succeed.
    backend->setActivationError(std::nullopt);
    platform::Workspace::shared().postDidWake();
    environment.runUntilIdle();
    EXPECT_EQ(backend->activationCount(), 2) << "a wake restarts the failed scanner";
    EXPECT_EQ(backend->activeScanners().size(), 1u);
}

// The three events are sent before the queue runs, so all of them are delivered in one go.
TEST_F(BLEDeviceProviderTest, EventsAreLoggedAtDebugLevel)
{
    platform::LogCapture capture;
    startAndSettle();
    auto a = record("A");
    backend->find(a);
    backend->change(a);
    backend->lose(a);
    environment.runUntilIdle();
    for (const char* text : { "did find device ", "device did change ", "did lose device " }) {
        SCOPED_TRACE(text);
        auto entries = capture.entries();
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.message.starts_with(text); });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(entry->level, platform::LogLevel::debug);
        // The message is the fixed text followed directly by the record's description; the text
        // therefore ends in a space.
        EXPECT_EQ(entry->message, text + a->description());
    }
}

// Joins two sources in one observer to check which device is kept when both report the same
// identifier.
TEST_F(BLEDeviceProviderTest, TheNearbyDeviceWinsOverAClassicDeviceOfTheSameIdentifier)
{
    auto observer = DeviceObserver::create();
    auto classic = std::make_shared<FakeDeviceProvider>();
    classic->setDevices({ FakeDevice::create({ .identifier = "aa-aa-aa-aa-aa-aa", .deviceName = "Buds", .batteryPercentLevel = 90,
        .type = DeviceType::bluetoothDevice }) });
    // The classic source is registered first and the queue is run before the nearby device is
    // found, so the nearby one cannot win merely by being earlier.
    observer->registerDeviceProvider(classic);
    // Registering makes the observer the source's delegate in place of the fixture's counting one.
    observer->registerDeviceProvider(provider);
    observer->start();
    environment.runUntilIdle();
    backend->find(record("A"));
    environment.runUntilIdle();

    std::vector<std::string> identifiers;
    for (const auto& device : observer->allConnectedDevices()) {
        EXPECT_EQ(device->type(), DeviceType::bleDevice);
        identifiers.push_back(device->identifier());
    }
    // The merged buds row carries the plain device identifier, the same as the classic device's;
    // the case row adds its suffix. The type check above shows that the classic device is not
    // among them.
    EXPECT_EQ(identifiers, (std::vector<std::string> { "aa-aa-aa-aa-aa-aa", "aa-aa-aa-aa-aa-aa-(case)" }));
    observer->stop();
}

}
}
