/*
 * Narrows each kind of number to 16 bits, and gives none for other content.
 */
#include "framework/support/UnsignedShortValue.h"

#include <cmath>

namespace ampora {

std::optional<std::uint16_t> unsignedShortValue(const platform::AnyValue& value)
{
    const platform::Value* number = value.value();
    if (!number)
        return std::nullopt;
    switch (number->type()) {
    case platform::Value::Type::integer: return static_cast<std::uint16_t>(*number->integerValue());
    case platform::Value::Type::unsignedInteger: return static_cast<std::uint16_t>(*number->unsignedValue());
    case platform::Value::Type::boolean: return static_cast<std::uint16_t>(*number->boolValue());
    case platform::Value::Type::real: {
        const double real = std::trunc(*number->realValue());
        // Checked before the cast, because converting a NaN, an infinity or a real outside the
        // 64-bit range to an integer is undefined behaviour.
        if (!std::isfinite(real) || std::fabs(real) >= 0x1p63)
            return std::nullopt;
        // Going through a signed 64-bit integer makes negative reals wrap as integers do: -1.5 is
        // cut to -1 and becomes 65535.
        return static_cast<std::uint16_t>(static_cast<std::int64_t>(real));
    }
    default: return std::nullopt;
    }
}

}
