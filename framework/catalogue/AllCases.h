#pragma once

#include <span>

namespace ampora {

// Enumerations that list their cases: `allCases<E>()` gives every case in declaration order.
// Each such enumeration specialises it.
template<typename Enum>
std::span<const Enum> allCases();

} // namespace ampora
