#pragma once

#include "framework/support/RawValue.h"

#include <cstdint>

namespace ampora {

// One battery of a nearby audio device; the raw value is the advertised battery type.
enum class SFBLEDeviceComponent : std::int64_t {
    case_ = 1, // the charging case ("case" is a keyword)
    left = 2,
    right = 3,
    unique = 4, // the only battery of a one-battery device
};

// The case for 1-4, none otherwise.
template <>
std::optional<SFBLEDeviceComponent> fromRawValue<SFBLEDeviceComponent>(std::int64_t raw);

}
