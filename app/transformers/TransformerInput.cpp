#include "app/transformers/TransformerInput.h"

namespace ampora {

std::optional<bool> booleanInput(const platform::AnyValue& input)
{
    const auto* value = input.value();
    if (!value)
        return std::nullopt;
    // A real or an integer of either kind.
    if (auto number = value->realValue())
        return *number != 0;
    return value->boolValue();
}

}
