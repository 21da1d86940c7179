#include "app/transformers/TransformerInput.h"

#include <cmath>

namespace ampora {

namespace {

std::optional<int64_t> integerOf(const platform::Value& value)
{
    if (auto boolean = value.boolValue())
        return *boolean ? 1 : 0;
    if (auto integer = value.integerValue())
        return integer;
    if (auto unsignedInteger = value.unsignedValue())
        return static_cast<int64_t>(*unsignedInteger);
    if (auto real = value.realValue())
        return std::isfinite(*real) && std::fabs(*real) < 9.0e18 ? static_cast<int64_t>(*real) : 0;
    return std::nullopt;
}

}

std::optional<bool> booleanInput(const platform::AnyValue& input)
{
    const auto* value = input.value();
    if (!value)
        return std::nullopt;
    if (auto real = value->realValue())
        return *real != 0;
    if (auto integer = integerOf(*value))
        return *integer != 0;
    return std::nullopt;
}

std::optional<uint16_t> unsignedShortInput(const platform::AnyValue& input)
{
    const auto* value = input.value();
    if (!value)
        return std::nullopt;
    if (auto integer = integerOf(*value))
        return static_cast<uint16_t>(*integer);
    return std::nullopt;
}

}
