/*
 * Chooses the process's Bluetooth backend on the first call of shared() and keeps it from then on.
 * A device world wins over the system bus, and a fake system without devices stands in when
 * neither can serve.
 */
#include "platform/bluetooth/BluetoothSystem.h"

#include "platform/bluetooth/BluetoothSystemBlueZ.h"
#include "platform/bluetooth/BluetoothSystemSimulated.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/log/LogHandle.h"
#include "platform/world/DeviceWorld.h"

namespace platform {

namespace {

constexpr std::string_view worldSection = "bluetooth";

std::shared_ptr<BluetoothSystem> emptySystem()
{
    auto empty = FakeBluetoothSystem::create();
    empty->setCentralState(CentralManagerState::unsupported);
    return empty;
}

std::shared_ptr<BluetoothSystem> defaultSystem()
{
    static const LogHandle& log = LogHandle::named("platform", "Bluetooth");
    // A run in a device world never mixes in the computer's own devices.
    if (auto world = DeviceWorld::fromEnvironment()) {
        if (world->hasSection(worldSection)) {
            log.info("Bluetooth comes from the device world");
            return BluetoothSystemSimulated::create(world->timeline(worldSection));
        }
        log.debug("The device world has no Bluetooth: no devices, no radio");
        return emptySystem();
    }
    // A system bus is enough here, even with BlueZ absent from it: that backend watches for BlueZ
    // and fills itself when it appears.
    if (auto bus = DBusConnection::systemBus()) {
        log.debug("Bluetooth comes from BlueZ on the system bus");
        return BluetoothSystemBlueZ::create(std::move(bus));
    }
    log.info("Bluetooth has no system bus to reach BlueZ on: no devices, no radio");
    return emptySystem();
}

}

std::shared_ptr<BluetoothSystem> BluetoothSystem::shared()
{
    // Initialising a local static is thread-safe, so simultaneous first callers get the same
    // backend.
    static const std::shared_ptr<BluetoothSystem> system = defaultSystem();
    return system;
}

}
