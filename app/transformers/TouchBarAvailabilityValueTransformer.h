#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// Whatever its input: a Boolean, whether this session can show the Touch Bar strip
// (platform::TouchBar::isTouchBarAvailable). Apply it on the main thread.
// Registered as "TouchBarAvailabilityValueTransformer"; does not reverse. Any thread.
class TouchBarAvailabilityValueTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::number; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
