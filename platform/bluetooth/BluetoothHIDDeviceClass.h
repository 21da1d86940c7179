#pragma once

namespace platform {

// The classes of HID objects, from the most general. Each class is a kind of the ones before it.
enum class BluetoothHIDDeviceClass {
    bluetoothHIDDevice,
    appleBluetoothHIDDevice,
    appleBluetoothHIDDeviceGen2,
};

// Whether an object of class `objectClass` is an instance of `ancestor` or of one of its
// subclasses.
constexpr bool isKindOfClass(BluetoothHIDDeviceClass objectClass, BluetoothHIDDeviceClass ancestor)
{
    return objectClass >= ancestor;
}

}
