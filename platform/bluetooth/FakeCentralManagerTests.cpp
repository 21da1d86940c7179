/*
 * Runs a central manager, its system and one peripheral on a test queue and compares the short
 * texts that a delegate recorded. Reports are posted to the queue, so the tests call runUntilIdle
 * before they read the events. A connection sets off a chain in which each callback makes the next
 * request: services, then characteristics, then values. The tests cover that whole chain, a radio
 * that is off, power lost during a scan, and a read of something no longer offered.
 */
#include "platform/bluetooth/FakeCentralManager.h"

#include "platform/bluetooth/FakeBluetoothSystem.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

const BluetoothUUID batteryService = *BluetoothUUID::fromString("180F");
const BluetoothUUID batteryLevel = *BluetoothUUID::fromString("2A19");
const BluetoothUUID heartRate = *BluetoothUUID::fromString("180D");
const BluetoothUUID peripheralIdentifier = *BluetoothUUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

// Records every event as a short text, and whether each arrived on the expected queue. Once a
// peripheral is connected it walks down to the battery level, as a client would.
class Recorder final : public CentralManagerDelegate, public PeripheralDelegate, public std::enable_shared_from_this<Recorder> {
public:
    explicit Recorder(std::shared_ptr<DispatchQueue> queue)
        : queue(std::move(queue))
    {
    }

    void centralManagerDidUpdateState(CentralManager& manager) override
    {
        record(manager.state() == CentralManagerState::poweredOn ? "state on" : "state other");
    }
    void didDiscoverPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&, int) override { record("discovered"); }
    // The recorder must be owned by a shared_ptr, or weak_from_this would be empty and the
    // peripheral's results would be dropped. Asking for the battery service alone is why the log
    // says "services 1" although the peripheral offers two.
    void didConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>& peripheral) override
    {
        record("connected");
        peripheral->setDelegate(weak_from_this());
        peripheral->discoverServices(std::vector { batteryService });
    }
    void didDiscoverServices(const std::shared_ptr<Peripheral>& peripheral, const std::optional<Error>&) override
    {
        record("services " + std::to_string(peripheral->services().size()));
        for (auto& service : peripheral->services())
            peripheral->discoverCharacteristics(std::nullopt, service);
    }
    void didDiscoverCharacteristics(const std::shared_ptr<Peripheral>& peripheral, const std::shared_ptr<GATTService>& service, const std::optional<Error>&) override
    {
        record("characteristics " + std::to_string(service->characteristics().size()));
        for (auto& characteristic : service->characteristics()) {
            // Kept so that a test can read the same object again after the peripheral has stopped
            // offering it.
            lastCharacteristic = characteristic;
            peripheral->readValue(characteristic);
        }
    }
    // Logs the first byte only, so { 57, 1 } becomes "value 57"; a missing or empty value becomes
    // "value -1". The error is tested first because a failed read leaves the old value in the
    // characteristic, and the log would otherwise look like a success.
    void didUpdateValue(const std::shared_ptr<Peripheral>&, const std::shared_ptr<GATTCharacteristic>& characteristic, const std::optional<Error>& error) override
    {
        auto value = characteristic->value();
        record(error ? "read failed" : "value " + std::to_string(value && !value->empty() ? value->front() : -1));
    }

    void record(std::string event)
    {
        // Once one event arrives off the queue this stays false, so a single check at the end
        // covers the whole run. It is also true when nothing was recorded, so the events need
        // their own check.
        onQueue = onQueue && queue->isCurrent();
        events.push_back(std::move(event));
    }

    const std::shared_ptr<DispatchQueue> queue;
    std::vector<std::string> events;
    bool onQueue = true;
    std::shared_ptr<GATTCharacteristic> lastCharacteristic;
};

// A powered-off system with one peripheral offering a battery level and a heart rate.
struct CentralWorld {
    CentralWorld()
    {
        peripheral->setOfferedValue(batteryService, batteryLevel, { 57, 1 });
        peripheral->setOfferedValue(heartRate, *BluetoothUUID::fromString("2A37"), { 70 });
        system->setPeripherals({ peripheral });
    }

    // The caller must keep the result, since the system remembers its managers weakly. The
    // recorder is passed as a weak pointer too, and stays alive through this struct.
    std::shared_ptr<CentralManager> makeManager() { return system->makeCentralManager(recorder, queue); }

    TestEnvironment environment;
    // Members are initialised in the order they are declared: the recorder takes the queue, so the
    // queue has to stand before it. The constructor body runs after them and can use both the
    // system and the peripheral.
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::create("test.central");
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>(queue);
    std::shared_ptr<FakeBluetoothSystem> system = FakeBluetoothSystem::create();
    std::shared_ptr<FakePeripheral> peripheral = FakePeripheral::create(peripheralIdentifier);
};

TEST(FakeCentralManager, EveryCallbackArrivesOnTheManagersQueue)
{
    CentralWorld s;
    s.system->setCentralState(CentralManagerState::poweredOn);
    auto manager = s.makeManager();
    s.environment.runUntilIdle();

    manager->scanForPeripherals(std::nullopt, {});
    // No peripheral has the second identifier, so two identifiers give one result.
    auto retrieved = manager->retrievePeripherals({ peripheralIdentifier, *BluetoothUUID::fromString("1234") });
    ASSERT_EQ(retrieved.size(), 1u);
    manager->connect(retrieved.front());
    s.environment.runUntilIdle();

    // The scan posts "discovered" and connect posts "connected"; each later text comes from a
    // request made in the callback before it.
    EXPECT_EQ(s.recorder->events, (std::vector<std::string> { "state on", "discovered", "connected", "services 1", "characteristics 1", "value 57" }));
    EXPECT_TRUE(s.recorder->onQueue);
    EXPECT_TRUE(manager->isScanning());
    EXPECT_EQ(s.system->centralManagers().front()->connectionRequests(), std::vector { peripheralIdentifier });
}

// The system starts powered off, so the manager's first report is the single event. The scan and
// the connection are turned away by the power check, and discoverServices by the peripheral
// itself, which has no queue yet.
TEST(FakeCentralManager, NothingHappensUnlessPoweredOn)
{
    CentralWorld s;
    auto manager = s.makeManager();
    manager->scanForPeripherals(std::nullopt, {});
    manager->connect(s.peripheral);
    s.peripheral->discoverServices(std::nullopt);
    s.environment.runUntilIdle();

    EXPECT_EQ(s.recorder->events, std::vector<std::string> { "state other" });
    EXPECT_FALSE(manager->isScanning());
    EXPECT_FALSE(s.peripheral->isConnected());
}

TEST(FakeCentralManager, PoweringOffEndsTheScan)
{
    CentralWorld s;
    s.system->setCentralState(CentralManagerState::poweredOn);
    auto manager = s.makeManager();
    manager->scanForPeripherals(std::nullopt, { .allowDuplicates = true });
    ASSERT_TRUE(manager->isScanning());

    // The scan ends inside this call; running the queue afterwards is needed just for the report.
    // Only the last event is compared, as the earlier ones do not matter here.
    s.system->setCentralState(CentralManagerState::poweredOff);
    s.environment.runUntilIdle();

    EXPECT_FALSE(manager->isScanning());
    EXPECT_EQ(s.recorder->events.back(), "state other");
    auto scans = s.system->centralManagers().front()->scanRequests();
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_TRUE(scans.front().options.allowDuplicates);
}

// The first run reads { 57, 1 } into the characteristic. Withdrawing the services does not
// disconnect the peripheral, so the second read is answered with an error instead of being
// ignored, and the bytes stay.
TEST(FakeCentralManager, ReadingAWithdrawnCharacteristicFailsAndKeepsTheValue)
{
    CentralWorld s;
    s.system->setCentralState(CentralManagerState::poweredOn);
    auto manager = s.makeManager();
    manager->connect(s.peripheral);
    s.environment.runUntilIdle();
    ASSERT_TRUE(s.recorder->lastCharacteristic);

    s.peripheral->removeOfferedServices();
    s.peripheral->readValue(s.recorder->lastCharacteristic);
    s.environment.runUntilIdle();

    EXPECT_EQ(s.recorder->events.back(), "read failed");
    EXPECT_EQ(s.recorder->lastCharacteristic->value(), (GATTCharacteristic::Data { 57, 1 }));
}

}
}
