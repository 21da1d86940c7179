/*
 * Turns a number into a glyph by way of the factory's 8-bit level.
 */
#include "extensions/today/BatteryPercentLevelToImageValueTransformer.h"

#include "framework/images/BatteryImageFactory.h"
#include "framework/support/UnsignedShortValue.h"

namespace ampora {

platform::AnyValue BatteryPercentLevelToImageValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    auto level = unsignedShortValue(value);
    // Tested before the cast, which would turn 256 into 0.
    if (!level || *level > 255)
        return std::nullopt;
    return BatteryImageFactory::image(static_cast<std::uint8_t>(*level), false, false);
}

}
