#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// Shows a battery level as text: a number read as an unsigned 16-bit integer gives its decimal
// value followed by "%" (not localised); 0, and anything that is not a number, give none. Used by
// the main application and the Today extension, each registering its own instance under
// `name`. Stateless; any thread.
class PercentageValueTransformer : public platform::ValueTransformer {
public:
    static constexpr const char* name = "PercentageValueTransformer";

    ValueClass transformedValueClass() const override { return ValueClass::string; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
