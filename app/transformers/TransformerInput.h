#pragma once

#include "platform/foundation/AnyValue.h"

#include <optional>

namespace ampora {

// The Boolean input of a value transformer, read as the original platform's number objects read
// one: a Boolean, an integer or a real, where non-zero is true. Anything else (none, a string, an
// object) gives nullopt.
std::optional<bool> booleanInput(const platform::AnyValue&);

}
