/*
 * Writes a non-zero level as text, so 20 gives "20%"; zero gives no value, just like input that
 * cannot be read.
 */
#include "app/transformers/PercentageValueTransformer.h"

#include "app/transformers/TransformerInput.h"

#include <string>

namespace ampora {

platform::AnyValue PercentageValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    auto level = unsignedShortInput(value);
    if (!level || *level == 0)
        return {};
    return platform::Value(std::to_string(*level) + "%");
}

}
