/*
 * Turns a HID object's charge fraction into a whole percent on every read, answering 0 whenever
 * the value is unusable; creation refuses objects that fail the base class's form check.
 */
#include "framework/sources/bluetooth/AppleBluetoothHIDDeviceWrapper.h"

#include "framework/support/Log.h"

#include <algorithm>
#include <cmath>

namespace ampora {

std::shared_ptr<AppleBluetoothHIDDeviceWrapper> AppleBluetoothHIDDeviceWrapper::create(std::shared_ptr<platform::BluetoothHIDDevice> hidDevice, std::string name, std::string identifier)
{
    if (!checkWellFormed(*hidDevice))
        return nullptr;
    return std::shared_ptr<AppleBluetoothHIDDeviceWrapper>(new AppleBluetoothHIDDeviceWrapper(std::move(hidDevice), std::move(name), std::move(identifier)));
}

std::uint16_t AppleBluetoothHIDDeviceWrapper::batteryPercentLevel() const
{
    if (!hidDevice()->isKindOfClass(platform::BluetoothHIDDeviceClass::appleBluetoothHIDDevice)) {
        Log::frameworkLog().error("could not get hidDevice as AppleBluetoothHIDDevice");
        return 0;
    }
    auto batteryPercent = hidDevice()->batteryPercent();
    if (!batteryPercent) {
        Log::frameworkLog().error("could not get battery percent from queriable hidDevice");
        return 0;
    }
    float fraction = *batteryPercent;
    // Without this test NaN would pass the comparison below, and `std::min` would return its first
    // argument, so the level would read 100.
    if (std::isnan(fraction)) {
        Log::frameworkLog().error("batteryPercentFloat is nan");
        return 0;
    }
    if (fraction <= 0)
        return 0;
    // The cap keeps the cast in range, and the cast drops the remainder: 0.758 gives 75.
    return static_cast<std::uint16_t>(std::min(1.0f, fraction) * 100.0f);
}

}
