#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A paired classic Bluetooth device, as the system's device list reports it. Every member asks
// the backend anew, so answers follow the device without a refresh.
//
// Backends answer every member from any thread.
class BluetoothDevice {
public:
    // Key of valueForKey: the device's low-energy peripheral, a std::shared_ptr<Peripheral>.
    static constexpr std::string_view peripheralKey = "peripheral";

    virtual ~BluetoothDevice() = default;

    // Lower-case hexadecimal pairs joined by "-" ("00-1a-7d-da-71-13"); nothing when unknown.
    virtual std::optional<std::string> addressString() const = 0;
    virtual std::optional<std::string> name() const = 0;
    // The name, or the address when the device has no name.
    virtual std::optional<std::string> nameOrAddress() const = 0;
    // The name the system shows for the device (a name the user gave it, for instance).
    virtual std::optional<std::string> getDisplayName() const = 0;
    virtual bool isConnected() const = 0;

    // Devices with separately powered parts (two earbuds and a case) report each part's charge;
    // others report one charge as `batteryPercentSingle`. Percentages; 0 means no reading.
    virtual bool isMultiBatteryDevice() const = 0;
    virtual std::uint8_t batteryPercentLeft() const = 0;
    virtual std::uint8_t batteryPercentRight() const = 0;
    virtual std::uint8_t batteryPercentCase() const = 0;
    virtual std::uint8_t batteryPercentSingle() const = 0;

    // A related object by key (see the keys above); an empty value for a key the device does not
    // have, or when the device has no such object.
    virtual std::any valueForKey(std::string_view key) const = 0;
};

}
