#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// A number read as an unsigned 16-bit level: none for 0, else the level and "%" ("20%"); none
// for anything but a number.
// Registered as "PercentageValueTransformer"; does not reverse. Any thread.
class PercentageValueTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::string; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
