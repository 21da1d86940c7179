#pragma once

#include "platform/bluetooth/BluetoothHIDDevice.h"

namespace ampora {

// Whether an HID object is complete enough to be shown: it has an address and a name. An object
// of a vendor class must also report a battery value from 0 to 100 (read first; a value it does
// not report, or NaN, fails).
bool isWellFormed(const platform::BluetoothHIDDevice& hidDevice);

}
