#pragma once

#include <optional>
#include <type_traits>

namespace ampora {

// Enumerations with raw values: `rawValue(e)` gives the number, `fromRawValue<E>(n)` the case
// for a number, or nothing when no case has it. Each enumeration specialises fromRawValue.
template <typename Enum>
constexpr std::underlying_type_t<Enum> rawValue(Enum value)
{
    return static_cast<std::underlying_type_t<Enum>>(value);
}

template <typename Enum>
std::optional<Enum> fromRawValue(std::underlying_type_t<Enum> raw);

}
