/*
 * Converts by a range check and a cast, which is right only while the raw values run from `case_`
 * to `unique` without gaps.
 */
#include "framework/sources/ble/SFBLEDeviceComponent.h"

namespace ampora {

template <>
std::optional<SFBLEDeviceComponent> fromRawValue<SFBLEDeviceComponent>(std::int64_t raw)
{
    if (raw < rawValue(SFBLEDeviceComponent::case_) || raw > rawValue(SFBLEDeviceComponent::unique))
        return std::nullopt;
    return static_cast<SFBLEDeviceComponent>(raw);
}

}
