#pragma once

#include "platform/foundation/ValueTransformer.h"

namespace ampora {

// A Today row's battery glyph: a number read as an unsigned 16-bit integer and at most 255 gives
// BatteryImageFactory's plain glyph for that level (never a bolt or plug, whatever the device's
// charging state); a larger number, or anything that is not a number, gives none. Registered by
// the Today view under `name`. Stateless; any thread.
class BatteryPercentLevelToImageValueTransformer : public platform::ValueTransformer {
public:
    static constexpr const char* name = "BatteryPercentLevelToImageValueTransformer";

    ValueClass transformedValueClass() const override { return ValueClass::image; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;
};

}
