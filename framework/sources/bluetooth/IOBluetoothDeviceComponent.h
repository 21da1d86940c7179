#pragma once

#include <cstdint>
#include <string_view>

namespace ampora {

// Which separately powered part of a classic Bluetooth device a wrapper shows.
enum class IOBluetoothDeviceComponent : std::uint8_t {
    left,   // left earbud
    right,  // right earbud
    single, // the device as a whole, or both buds shown as one
    case_,  // charging case
};

// What the part appends to the device's address to form its identifier: "-(left)", "-(right)",
// "-(case)", nothing for `single`.
std::string_view identifierSuffix(IOBluetoothDeviceComponent component);

}
