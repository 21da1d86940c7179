#include "app/transformers/TouchBarAvailabilityValueTransformer.h"

#include "platform/appkit/StripAvailability.h"

namespace ampora {

platform::AnyValue TouchBarAvailabilityValueTransformer::transformedValue(const platform::AnyValue&) const
{
    return platform::Value(platform::StripAvailability::isStripAvailable());
}

}
