/*
 * Turns a raw integer into a device kind, or into nothing when no kind has that value.
 */
#include "framework/model/DeviceType.h"

namespace ampora {

template <>
std::optional<DeviceType> fromRawValue<DeviceType>(std::uint64_t raw)
{
    // Relies on the enumerators running from 0 without gaps and on `bluetoothDevice` being the
    // last: 4 converts, 5 gives nullopt.
    if (raw > rawValue(DeviceType::bluetoothDevice))
        return std::nullopt;
    return static_cast<DeviceType>(raw);
}

}
