#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// A number read as a Boolean: the system's "available" status image for true, "unavailable"
// for false; none for anything else (or when the image does not exist).
// Registered as "StatusImageValueTransformer"; does not reverse. Any thread.
class StatusImageValueTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::image; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
