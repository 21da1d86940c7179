#pragma once

#include "platform/bluetooth/BluetoothSystem.h"
#include "platform/bluetooth/FakeBluetoothSystem.h"
#include "platform/world/WorldStep.h"

#include <map>
#include <mutex>

namespace platform {

class DispatchQueue;
class FakeBluetoothDevice;
class WorldPlayer;

// Bluetooth played from the device world's "bluetooth" section. Each step's state is a
// dictionary; every key is optional:
//
//     { "at": 0, "state": {
//         "radio": "poweredOn",            // the central's state: unknown, resetting, unsupported,
//                                          // unauthorized, poweredOff, poweredOn (the default)
//         "devices": [                     // the paired devices, in this order
//           { "address": "00-1a-7d-da-71-13",  // required; "00:1A:7D:DA:71:13" is accepted too
//             "name": "Buds", "displayName": "Ben's Buds",
//             "connected": true, "multiBattery": true,
//             "batteryLeft": 80, "batteryRight": 70, "batteryCase": 40, "battery": 0,   // 0-255
//             "hid": { "class": "appleBluetoothHIDDevice",   // or bluetoothHIDDevice (the default),
//                                                           // appleBluetoothHIDDeviceGen2
//                      "name": "Magic Keyboard",            // default: the device's name
//                      "charging": false, "mouse": false, "trackpad": false, "keyboard": true,
//                      "batteryPercent": 0.75 },            // the vendor classes' fraction
//             "lowEnergy": { "identifier": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
//                            "batteryLevel": 57 } } ] } }   // the Battery Level byte, if any
//
// The first step holds from the start; each later one replaces the whole state at its time.
// Devices keep their objects across steps by address, peripherals by identifier, so wrappers
// of them follow the changes. A device's name-or-address is its name, else its address. Entries
// that are malformed (a device that is not a dictionary or has no valid address, a value of the
// wrong type or range) are logged and dropped, or their value ignored. Without steps there are
// no devices and the radio is powered on.
//
// Thread-safe.
class BluetoothSystemSimulated final : public BluetoothSystem, public std::enable_shared_from_this<BluetoothSystemSimulated> {
public:
    static std::shared_ptr<BluetoothSystemSimulated> create(std::vector<WorldStep> timeline);

    std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> pairedDevices() const override;
    std::shared_ptr<BluetoothHIDDevice> hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const override;
    std::shared_ptr<CentralManager> makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue) override;

private:
    BluetoothSystemSimulated();
    void apply(const Value& state);
    std::shared_ptr<FakeBluetoothDevice> device(const Value& entry, std::map<std::string, std::shared_ptr<FakeBluetoothDevice>>& devicesByAddress, std::vector<std::shared_ptr<FakePeripheral>>& peripherals);
    std::shared_ptr<FakePeripheral> peripheral(const Value::Dictionary& lowEnergy);

    const std::shared_ptr<FakeBluetoothSystem> m_system;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<FakeBluetoothDevice>> m_devicesByAddress;
    std::map<BluetoothUUID, std::shared_ptr<FakePeripheral>> m_peripheralsByIdentifier;
    std::optional<CentralManagerState> m_radio;
    std::shared_ptr<DispatchQueue> m_queue;
    std::shared_ptr<WorldPlayer> m_player;
};

}
