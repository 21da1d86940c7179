/*
 * Chooses the test by class: name and address suffice for other objects, while one of the Apple
 * class also needs a battery value in range.
 */
#include "framework/sources/bluetooth/IsWellFormed.h"

namespace ampora {

namespace {

bool hasAddressAndName(const platform::BluetoothHIDDevice& hidDevice)
{
    // Presence is enough; an empty name or address passes.
    return hidDevice.addressString() && hidDevice.name();
}

}

bool isWellFormed(const platform::BluetoothHIDDevice& hidDevice)
{
    if (!hidDevice.isKindOfClass(platform::BluetoothHIDDeviceClass::appleBluetoothHIDDevice))
        return hasAddressAndName(hidDevice);
    auto batteryPercent = hidDevice.batteryPercent();
    return hasAddressAndName(hidDevice) && batteryPercent && *batteryPercent >= 0 && *batteryPercent <= 100;
}

}
