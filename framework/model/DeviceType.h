#pragma once

#include "framework/support/RawValue.h"

#include <cstdint>

namespace ampora {

// The kind of a device. The raw value is also the order of kinds wherever devices are sorted.
enum class DeviceType : std::uint64_t {
    mac = 0,
    mobileDevice = 1,
    bleDevice = 2,
    bluetoothHIDDevice = 3,
    bluetoothDevice = 4,
};

template <>
std::optional<DeviceType> fromRawValue<DeviceType>(std::uint64_t raw);

}
