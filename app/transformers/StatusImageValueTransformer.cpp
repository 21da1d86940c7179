/*
 * Chooses between two system status images by way of booleanInput; input it cannot read gives no
 * image rather than the "unavailable" one.
 */
#include "app/transformers/StatusImageValueTransformer.h"

#include "app/transformers/TransformerInput.h"
#include "platform/graphics/NamedImages.h"

namespace ampora {

platform::AnyValue StatusImageValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    auto isOn = booleanInput(value);
    if (!isOn)
        return {};
    return platform::NamedImages::image(*isOn ? platform::NamedImages::statusAvailable : platform::NamedImages::statusUnavailable);
}

}
