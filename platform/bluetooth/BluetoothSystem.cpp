#include "platform/bluetooth/BluetoothSystem.h"

#include "platform/bluetooth/BluetoothSystemSimulated.h"
#include "platform/log/LogHandle.h"
#include "platform/world/DeviceWorld.h"

namespace platform {

namespace {

constexpr std::string_view worldSection = "bluetooth";

std::shared_ptr<BluetoothSystem> defaultSystem()
{
    static const LogHandle& log = LogHandle::named("platform", "Bluetooth");
    if (auto world = DeviceWorld::fromEnvironment(); world && world->hasSection(worldSection)) {
        log.info("Bluetooth comes from the device world");
        return BluetoothSystemSimulated::create(world->timeline(worldSection));
    }
    log.debug("Bluetooth has no backend on this system: no devices, no radio");
    auto empty = FakeBluetoothSystem::create();
    empty->setCentralState(CentralManagerState::unsupported);
    return empty;
}

}

std::shared_ptr<BluetoothSystem> BluetoothSystem::shared()
{
    static const std::shared_ptr<BluetoothSystem> system = defaultSystem();
    return system;
}

}
