#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// A number read as a Boolean: "Low Battery Notifications: On" or "... Off", localised; none for
// anything else.
// Registered as "LowBatteryNotificationStatusInformativeTextValueTransformer"; does not reverse. Any thread.
class LowBatteryNotificationStatusInformativeTextValueTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::string; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
