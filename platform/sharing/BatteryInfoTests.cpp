/*
 * Checks the battery record conversion with a table of single values for from() and with a round
 * trip, an empty array and two rejected values for listFrom().
 */
#include "platform/sharing/BatteryInfo.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(BatteryInfo, FromDictionary)
{
    struct Case {
        const char* name;
        Value value;
        std::optional<BatteryInfo> expected;
    };
    // Each rejected case breaks one condition: a missing key, text for a number, a fraction for an
    // integer, or an array in place of a dictionary.
    const Case cases[] = {
        { "all three keys", Value::Dictionary { { "batteryType", 2 }, { "batteryLevel", 0.8 }, { "batteryState", 2 } }, BatteryInfo { 2, 0.8, 2 } },
        { "an integer level", Value::Dictionary { { "batteryType", 1 }, { "batteryLevel", 1 }, { "batteryState", 0 } }, BatteryInfo { 1, 1.0, 0 } },
        { "missing state", Value::Dictionary { { "batteryType", 2 }, { "batteryLevel", 0.8 } }, std::nullopt },
        { "text level", Value::Dictionary { { "batteryType", 2 }, { "batteryLevel", "0.8" }, { "batteryState", 0 } }, std::nullopt },
        { "real type", Value::Dictionary { { "batteryType", 2.5 }, { "batteryLevel", 0.8 }, { "batteryState", 0 } }, std::nullopt },
        { "not a dictionary", Value(Value::Array { 2, 0.8, 0 }), std::nullopt },
    };
    for (const auto& testCase : cases) {
        // Names the failing case in the output, since all cases share one expectation.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(BatteryInfo::from(testCase.value), testCase.expected);
    }
}

TEST(BatteryInfo, ListIsAllOrNothing)
{
    const std::vector<BatteryInfo> infos { { 2, 0.8, 0 }, { 3, 0.77, 2 } };
    EXPECT_EQ(BatteryInfo::listFrom(BatteryInfo::listValue(infos)), infos);
    EXPECT_EQ(BatteryInfo::listFrom(Value::Array {}), std::vector<BatteryInfo> {});
    EXPECT_EQ(BatteryInfo::listFrom(Value::Array { infos[0].value(), Value("case") }), std::nullopt);
    // A lone record is a dictionary, so it is not taken as a list of one.
    EXPECT_EQ(BatteryInfo::listFrom(infos[0].value()), std::nullopt);
}

}
}
