/*
 * Runs the percentage transformer over a table of inputs, covering each kind of number, the
 * wrapping at 16 bits and the inputs that give no text.
 */
#include "framework/support/PercentageValueTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ampora {
namespace {

using platform::AnyValue;
using platform::Value;

TEST(PercentageValueTransformer, NumbersReadAsUnsignedShortsBecomePercentages)
{
    // An empty AnyValue as `expected` means no text. Numeric text such as "20" is not parsed, and
    // a shared pointer to an int is an object rather than a number, so both give none. -1 wraps to
    // 65535, while NaN has no integer value at all.
    const struct {
        AnyValue input;
        AnyValue expected;
    } cases[] = {
        { Value(20), Value("20%") },
        { Value(100u), Value("100%") },
        { Value(41.9), Value("41%") },
        { Value(0), AnyValue() },
        // Wrapped modulo 65536 as an unsigned 16-bit read does: 65536 is 0, 65557 is 21.
        { Value(65536), AnyValue() },
        { Value(65557), Value("21%") },
        { Value(-1), Value("65535%") },
        { Value(true), Value("1%") },
        { Value(std::nan("")), AnyValue() },
        { Value("20"), AnyValue() },
        { AnyValue(), AnyValue() },
        { AnyValue(std::make_shared<int>(20)), AnyValue() },
    };
    PercentageValueTransformer transformer;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input.description());
        EXPECT_EQ(transformer.transformedValue(testCase.input), testCase.expected);
    }
    EXPECT_FALSE(transformer.allowsReverseTransformation());
    EXPECT_EQ(transformer.transformedValueClass(), platform::ValueTransformer::ValueClass::string);
}

}
}
