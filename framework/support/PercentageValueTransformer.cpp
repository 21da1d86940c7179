#include "framework/support/PercentageValueTransformer.h"

#include "framework/support/UnsignedShortValue.h"

#include <string>

namespace ampora {

platform::AnyValue PercentageValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    auto level = unsignedShortValue(value);
    if (!level || *level == 0)
        return std::nullopt;
    return platform::Value(std::to_string(*level) + "%");
}

}
