/*
 * Ignores its input and asks TouchBar again at each call, so no answer is kept here.
 */
#include "app/transformers/TouchBarAvailabilityValueTransformer.h"

#include "platform/touchbar/TouchBar.h"

namespace ampora {

platform::AnyValue TouchBarAvailabilityValueTransformer::transformedValue(const platform::AnyValue&) const
{
    return platform::Value(platform::TouchBar::isTouchBarAvailable());
}

}
