#pragma once

#include "platform/bluetooth/BluetoothDevice.h"
#include "platform/bluetooth/BluetoothHIDDevice.h"
#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/CentralManagerDelegate.h"
#include "platform/base/Subscription.h"

#include <functional>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class DispatchQueue;

// The computer's Bluetooth: its paired classic devices, their HID side and the low-energy
// central role. One backend serves the process (shared()); tests make a FakeBluetoothSystem and
// hand it to the code under test.
//
// Every member may be called from any thread.
class BluetoothSystem {
public:
    // The process's backend, chosen once: in a run with a device world, its "bluetooth" section
    // (BluetoothSystemSimulated), or nothing when it has none; else BlueZ on the system bus
    // (BluetoothSystemBlueZ) when there is a system bus; else a system without devices or radio
    // (the central's state is `unsupported`).
    static std::shared_ptr<BluetoothSystem> shared();

    virtual ~BluetoothSystem() = default;

    // The paired devices in the system's order; nothing when the system cannot list them.
    virtual std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> pairedDevices() const = 0;
    // The device's HID object when it has one of class `hidDeviceClass` or of a subclass of it;
    // none otherwise.
    virtual std::shared_ptr<BluetoothHIDDevice> hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const = 0;
    // A central manager that reports to `delegate` (held weakly) on `queue`; it reports its first
    // state soon after.
    virtual std::shared_ptr<CentralManager> makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue) = 0;
    // Calls `changed` on the main thread soon after the paired devices or their answers changed,
    // until the Subscription goes, for backends that learn of changes on their own (the others
    // never call it). Called on the main thread.
    [[nodiscard]] virtual Subscription addChangeObserver(std::function<void()> changed)
    {
        (void)changed;
        return {};
    }
};

}
