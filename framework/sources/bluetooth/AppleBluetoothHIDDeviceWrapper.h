#pragma once

#include "framework/sources/bluetooth/BluetoothHIDDeviceWrapper.h"

namespace ampora {

// The HID wrapper for objects of the vendor classes, which report their charge as a fraction of
// one: the level is that fraction in percent (0.75 gives 75, 1 or more gives 100, 0 or less
// gives 0), read on every access. A value that cannot be read gives 0 and an error log, on every
// read.
//
// Immutable; any thread.
class AppleBluetoothHIDDeviceWrapper final : public BluetoothHIDDeviceWrapper {
public:
    // None, with an error log, when the object is not well formed (see isWellFormed).
    static std::shared_ptr<AppleBluetoothHIDDeviceWrapper> create(std::shared_ptr<platform::BluetoothHIDDevice> hidDevice, std::string name, std::string identifier);

    std::uint16_t batteryPercentLevel() const override;

private:
    using BluetoothHIDDeviceWrapper::BluetoothHIDDeviceWrapper;
};

}
