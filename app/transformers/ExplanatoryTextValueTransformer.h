#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// Whatever its input: the localised note on which devices low-battery notifications cover.
// Registered as "ExplanatoryTextValueTransformer"; does not reverse. Any thread.
class ExplanatoryTextValueTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::string; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
