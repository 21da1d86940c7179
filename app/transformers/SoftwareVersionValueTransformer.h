#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// A version string as "v%@" (localised format): "1.0" gives "v1.0"; none for anything but
// a string.
// Registered as "SoftwareVersionValueTransformer"; does not reverse. Any thread.
class SoftwareVersionValueTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::string; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
