#pragma once

#include "platform/foundation/AnyValue.h"

#include <cstdint>
#include <optional>

namespace ampora {

// Inputs of the value transformers read as the original platform's number objects read them: a
// Boolean, an integer or a real. Anything else (none, a string, an object) gives nullopt.

// Non-zero is true.
std::optional<bool> booleanInput(const platform::AnyValue&);
// The value cut to 16 bits as an unsigned conversion does (a real is truncated first; a real
// too large for any integer reads as 0).
std::optional<uint16_t> unsignedShortInput(const platform::AnyValue&);

}
