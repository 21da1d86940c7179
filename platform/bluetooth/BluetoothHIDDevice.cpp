/*
 * Builds the log text of a HID object from its virtual answers, with placeholders for a missing
 * address or name, as in <BluetoothHIDDevice (no address) "(no name)">.
 */
#include "platform/bluetooth/BluetoothHIDDevice.h"

namespace platform {

namespace {

const char* className(BluetoothHIDDeviceClass hidDeviceClass)
{
    switch (hidDeviceClass) {
    case BluetoothHIDDeviceClass::bluetoothHIDDevice:
        return "BluetoothHIDDevice";
    case BluetoothHIDDeviceClass::appleBluetoothHIDDevice:
        return "AppleBluetoothHIDDevice";
    case BluetoothHIDDeviceClass::appleBluetoothHIDDeviceGen2:
        return "AppleBluetoothHIDDeviceGen2";
    }
    // Reached only by a value outside the enumerators; it keeps the function from ending without a
    // result.
    return "BluetoothHIDDevice";
}

}

std::string BluetoothHIDDevice::description() const
{
    return std::string("<") + className(hidDeviceClass()) + " " + addressString().value_or("(no address)") + " \""
        + name().value_or("(no name)") + "\">";
}

}
