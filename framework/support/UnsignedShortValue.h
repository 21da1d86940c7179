#pragma once

#include "platform/foundation/AnyValue.h"

#include <cstdint>
#include <optional>

namespace ampora {

// A bound number read as an unsigned 16-bit integer, as the value transformers read levels:
// integers wrap modulo 65536, reals are cut toward zero first, Booleans are 0 or 1. None for
// anything that is not a number, and for reals that are not finite or beyond 64-bit integers.
// Any thread.
std::optional<std::uint16_t> unsignedShortValue(const platform::AnyValue& value);

}
