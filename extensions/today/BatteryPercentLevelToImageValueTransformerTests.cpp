/*
 * Compares the transformer's pixels with the factory's own glyphs, and checks that unsuitable
 * input gives none.
 */
#include "extensions/today/BatteryPercentLevelToImageValueTransformer.h"

#include "extensions/today/TodayTestSupport.h"
#include "framework/images/BatteryImageFactory.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::AnyValue;
using platform::Value;

TEST(BatteryPercentLevelToImageValueTransformer, LevelsGiveThePlainGlyphOtherValuesNone)
{
    BatteryPercentLevelToImageValueTransformer transformer;
    // 0 and 255 are the ends of the accepted range; levels above 100 pass too.
    for (int level : { 0, 41, 100, 255 }) {
        SCOPED_TRACE(level);
        auto image = transformer.transformedValue(Value(level));
        ASSERT_TRUE(image.reference<platform::Image>());
        EXPECT_EQ(pixelsOfImageValue(image), pixelsOf(BatteryImageFactory::image(static_cast<std::uint8_t>(level), false, false)));
        // Shows that the pixels do depend on the first flag, so the match above means something.
        EXPECT_NE(pixelsOfImageValue(image), pixelsOf(BatteryImageFactory::image(static_cast<std::uint8_t>(level), true, false)));
    }
    // The first number too large, text that merely looks like a number, and no value.
    for (const AnyValue& input : { AnyValue(Value(256)), AnyValue(Value("40")), AnyValue() }) {
        SCOPED_TRACE(input.description());
        EXPECT_TRUE(transformer.transformedValue(input).isNone());
    }
    EXPECT_FALSE(transformer.allowsReverseTransformation());
    EXPECT_EQ(transformer.transformedValueClass(), platform::ValueTransformer::ValueClass::image);
}

}
}
