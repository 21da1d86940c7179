#pragma once

#include "platform/bluetooth/BluetoothHIDDeviceClass.h"

#include <optional>
#include <string>

namespace platform {

// The HID side of a paired keyboard, mouse or trackpad (see BluetoothSystem::hidDevice). Each
// object belongs to one class of BluetoothHIDDeviceClass; the vendor classes add a battery value.
// Every member asks the backend anew.
//
// Backends answer every member from any thread.
class BluetoothHIDDevice {
public:
    virtual ~BluetoothHIDDevice() = default;

    virtual BluetoothHIDDeviceClass hidDeviceClass() const = 0;
    bool isKindOfClass(BluetoothHIDDeviceClass ancestor) const { return platform::isKindOfClass(hidDeviceClass(), ancestor); }

    virtual std::optional<std::string> name() const = 0;
    // In the form of BluetoothDevice::addressString().
    virtual std::optional<std::string> addressString() const = 0;
    virtual bool isCharging() const = 0;
    virtual bool isMouseDevice() const = 0;
    virtual bool isTrackpadDevice() const = 0;
    virtual bool isKeyboardDevice() const = 0;

    // The vendor classes' charge as the device reports it, taken as it comes (nominally a
    // fraction of one). Nothing from an object that does not answer it, which includes every
    // object that is not an appleBluetoothHIDDevice.
    virtual std::optional<float> batteryPercent() const = 0;

    // For logs: the class, the address and the name.
    std::string description() const;
};

}
